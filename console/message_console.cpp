#include "console/message_console.h"

#include "console/form_find_message.h"
#include "console/form_message_filters.h"
#include "console/form_progress.h"
#include "foundation/number_text.h"
#include "foundation/settings.h"
#include "foundation/ui/accessible_windows.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/save_pos.h"
#include "messages/message_logs.h"
#include "node/ui/info_dock.h"
#include "platform/resources.h"
#include "platform/ui/font_aliases.h"
#include "platform/ui/painter_canvas.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <array>

namespace tidewell {

namespace {

// The consoles alive. The setting holders of one key (the same item in the same section: highlights, the common
// filters, the dialogs' folders and choices) belong to several consoles at once; each holds the last text any of
// them wrote, so that whichever holder a save of every setting writes last, it writes the current value.
std::vector<TFormMessageConsole*>& ConsolesSharingSettings() {
  static std::vector<TFormMessageConsole*> consoles;
  return consoles;
}

// Hands the keys to the grid when the watched control is pressed, and lets the press go on to it.
class TKeysToGridOnPress : public QObject {
 public:
  TKeysToGridOnPress(QWidget* grid, QObject* owner) : QObject(owner), FGrid(grid) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
      FGrid->setFocus(Qt::MouseFocusReason);
    return false;
  }

 private:
  QWidget* FGrid;
};

// The docked information panel's width in the settings before the user drags it ("EditMessageInfoWidth").
constexpr int kConsoleDefaultInfoWidth = 550;

QFont GridFont(bool bold) {
  QFont f(FontAlias("Tahoma"));
  f.setPointSize(8);
  f.setBold(bold);
  // Message texts need no shaping; skipping it makes a full repaint several times cheaper.
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

// The messages' scroll bar repaints only when what it shows moves: over a large store its value changes with
// every refresh while the slider moves by a pixel every few thousand rows.
class TMessagesScrollBar final : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  void sliderChange(SliderChange change) override {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    const std::array<int, 7> shown{slider.x(), slider.y(), slider.width(), slider.height(),
                                   value() == minimum(), value() == maximum(), minimum() == maximum()};
    if (FPainted && shown == FShown) return;
    FPainted = true;
    FShown = shown;
    QScrollBar::sliderChange(change);
  }

  // The groove fills the bar's whole length, and the raster engine hands a shaded fill that long to helper
  // threads, whose wake-ups cost more than the fill: the groove is drawn once into a picture kept for the
  // bar's size and look, and only the arrows and the slider are drawn each time.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    opt.subControls = QStyle::SC_ScrollBarGroove;
    opt.activeSubControls = QStyle::SC_None;
    const qreal ratio = devicePixelRatioF();
    const QString key = QString("%1x%2@%3 %4 %5 %6")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(static_cast<int>(opt.state))
                            .arg(palette().cacheKey())
                            .arg(reinterpret_cast<quintptr>(style()));
    if (key != FGrooveKey) {
      QPixmap groove(size() * ratio);
      groove.setDevicePixelRatio(ratio);
      groove.fill(palette().color(QPalette::Window));
      QPainter g(&groove);
      style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &g, this);
      FGroove = groove;
      FGrooveKey = key;
    }
    p.drawPixmap(0, 0, FGroove);
    opt.subControls = QStyle::SubControls(QStyle::SC_All).setFlag(QStyle::SC_ScrollBarGroove, false);
    if (FPressed != QStyle::SC_None) {
      opt.activeSubControls = FPressed;
      opt.state |= QStyle::State_Sunken;
    } else if (underMouse()) {
      opt.activeSubControls =
          style()->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, mapFromGlobal(QCursor::pos()), this);
    }
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
  }
  void mousePressEvent(QMouseEvent* e) override {
    QScrollBar::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    FPressed = style()->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, e->position().toPoint(), this);
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QScrollBar::mouseReleaseEvent(e);
    FPressed = QStyle::SC_None;
    update();
  }

 private:
  bool FPainted = false;
  std::array<int, 7> FShown{};
  QPixmap FGroove;
  QString FGrooveKey;
  QStyle::SubControl FPressed = QStyle::SC_None;
};

// The toolbar's image list: one strip of 24 x 24 images, the resource "ConsoleToolbar" (PNG).
enum TToolbarImage {
  kImagePrevious = 0,
  kImageNext,
  kImagePageUp,
  kImagePageDown,
  kImageFindPrevious,
  kImageFindNext,
  kImageAutoScroll,
  kImageLoad,
  kImageSaveAll,
  kImageFind,
  kImageFindAgain,
  kImagePlay,
  kImageStep,
  kImagePause,
  kImageStop,
  kImageRepeat = 15,
  kImageRepeatOn = 16,
};
constexpr int kToolbarImageSize = 24;

QImage ToolbarImageStrip() {
  QImage strip;
  if (const auto bytes = FindResource("ConsoleToolbar", "PNG"))
    strip.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "PNG");
  return strip;
}

// Image number `index` of the strip; null past its end or without it.
QImage ToolbarTile(const QImage& strip, int index) {
  const QRect tile(index * kToolbarImageSize, 0, kToolbarImageSize, kToolbarImageSize);
  return strip.isNull() || index < 0 || !strip.rect().contains(tile) ? QImage() : strip.copy(tile);
}

// An action's image, its index kept as the action's "ImageIndex"; without the picture the button shows the
// caption.
void SetActionImage(QAction* action, const QImage& strip, int index) {
  if (!action) return;
  action->setProperty("ImageIndex", index);
  const QImage tile = ToolbarTile(strip, index);
  if (!tile.isNull()) action->setIcon(QIcon(QPixmap::fromImage(tile)));
}

QEvent::Type ShowInfoEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

// ---- grid ------------------------------------------------------------------------------------------------

TConsoleGrid::TConsoleGrid(TFormMessageConsole* console, QWidget* parent) : QWidget(parent), FConsole(console) {
  setObjectName("StringGrid1");
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumHeight(2 * (DefaultRowHeight + GridLineWidth));
  InstallConsoleGridAccessibility();
}

int TConsoleGrid::TotalWidth() const {
  int w = 0;
  for (const TStringGridCol& c : FConsole->FColumns)
    if (c.Width > 0) w += c.Width + GridLineWidth;
  return w;
}

int TConsoleGrid::ColAt(int x) const {
  int left = -FHOffset;
  const auto& cols = FConsole->FColumns;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (cols[i].Width <= 0) continue;  // a hidden column takes no grid line either
    const int right = left + cols[i].Width + GridLineWidth;
    if (x >= left && x < right) return static_cast<int>(i);
    left = right;
  }
  return -1;
}

QRect TConsoleGrid::RowRect(int row) const {
  return QRect(0, row * (DefaultRowHeight + GridLineWidth), width(), DefaultRowHeight);
}

QRect TConsoleGrid::CellRect(int col, int row) const {
  int left = -FHOffset;
  const auto& cols = FConsole->FColumns;
  for (int i = 0; i < col; ++i)
    if (cols[i].Width > 0) left += cols[i].Width + GridLineWidth;
  return QRect(left, row * (DefaultRowHeight + GridLineWidth), cols[col].Width, DefaultRowHeight);
}

void TConsoleGrid::SetHorizontalOffset(int v) {
  v = std::max(0, v);
  if (v == FHOffset) return;
  FHOffset = v;
  update();
}

void TConsoleGrid::ScrollRows(int rows) {
  // The data rows move in the picture already painted; only the rows that come into view are painted.
  const int h = DefaultRowHeight + GridLineWidth;
  const QRect data = QRect(0, h, width(), FConsole->FVisibleLines * h) & rect();
  if (data.isEmpty() || std::abs(rows) * h >= data.height()) {
    update();
    return;
  }
  scroll(0, -rows * h, data);
}

void TConsoleGrid::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const int rows = FConsole->FVisibleLines + 1;
  for (int row = 0; row < rows; ++row) {
    const QRect r = RowRect(row);
    if (!r.intersects(e->rect())) continue;
    FConsole->DrawRow(p, row, r);
  }
  // Below the last row: the grid's empty background.
  const int below = rows * (DefaultRowHeight + GridLineWidth);
  if (below < height()) p.fillRect(QRect(0, below, width(), height() - below), QColor(0xF0, 0xF0, 0xF0));
}

void TConsoleGrid::wheelEvent(QWheelEvent* e) {
  // Whole rows only, as many as the wheel turned (120 a notch and rows of 14 give 8 rows, every notch). Smaller
  // turns (a touchpad, a high-resolution wheel) add up to the rows of the notch they make.
  const int rows = FWheel.Take(e->angleDelta().y());
  if (OnExtScroll && rows != 0) OnExtScroll(-rows);
  e->accept();
}

void TConsoleGrid::mousePressEvent(QMouseEvent* e) {
  setFocus();
  FConsole->GridMouseDown(RowAt(e->position().toPoint().y()), ColAt(e->position().toPoint().x()), e->button(),
                          e->modifiers());
}

void TConsoleGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  // The double click's second press reaches only this handler: on the header it is a header click of its own,
  // so two quick clicks on a column sort it and then reverse it, as two slow ones do, and open no page.
  if (RowAt(e->position().toPoint().y()) == 0) {
    mousePressEvent(e);
    return;
  }
  FConsole->ShowSelectedInfo(true);
  FConsole->OpenMessageInfoOnActivate = true;
}

void TConsoleGrid::contextMenuEvent(QContextMenuEvent* e) {
  // From the keyboard (the menu key, where the platform turns it into this event) the menu opens at the
  // selection; from the mouse where the pointer is, on the row the press made the clicked one.
  if (e->reason() == QContextMenuEvent::Keyboard)
    FConsole->PopupFromKeyboard();
  else
    FConsole->PopupMenu1->exec(e->globalPos());
  e->accept();
}

void TConsoleGrid::keyPressEvent(QKeyEvent* e) {
  // The menu key and Shift+F10 open the grid's menu wherever the platform does not make them a menu event.
  if (AsksForMenu(e)) {
    FConsole->PopupFromKeyboard();
    e->accept();
    return;
  }
  if (FConsole->HandleKey(e->key(), e->modifiers()))
    e->accept();
  else
    QWidget::keyPressEvent(e);
}

void TConsoleGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FConsole->GridResized();
}

void TConsoleGrid::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // The reader speaks the row the keys start from.
  TellFocusedRow();
}

QList<int> TConsoleGrid::ShownColumns() const {
  QList<int> shown;
  const auto& cols = FConsole->FColumns;
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].Width > 0) shown << static_cast<int>(i);
  return shown;
}

// ---- console ---------------------------------------------------------------------------------------------

TFormMessageConsole::TFormMessageConsole(TRawMessages* AMessages, QWidget* AOwner, bool AListMode,
                                         const std::string& AExtName, const std::string& ACaption,
                                         const THtmlViewFactory& htmlViewFactory)
    : QWidget(AOwner, Qt::Window), FListMode(AListMode), FExtName(AExtName) {
  setObjectName("FormMessageConsole");
  resize(902, 463);
  setFont(GridFont(false));
  FCellLayout = std::make_unique<TGridTextLayout>(GridFont(false));
  FHeaderLayout = std::make_unique<TGridTextLayout>(GridFont(true));
  if (AMessages) {
    FMessages = AMessages;
  } else {
    FMessages = new TRawMessages(10000);
    FOwnsMessages = true;
    FMessages->SetMaxMessages(FMaxMessages);
    FMessages->SetMaxFilters(1);
  }
  FScroll.SetMinSBMessagesMax(5);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setIconSize(QSize(24, 24));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  layout->addWidget(ToolBar1);

  SplitterMessageInfo = new QSplitter(Qt::Horizontal, this);
  SplitterMessageInfo->setObjectName("SplitterMessageInfo");
  layout->addWidget(SplitterMessageInfo, 1);
  auto* gridArea = new QWidget(SplitterMessageInfo);
  auto* gridLayout = new QHBoxLayout(gridArea);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setSpacing(0);
  auto* gridColumn = new QVBoxLayout;
  gridColumn->setSpacing(0);
  FGrid = new TConsoleGrid(this, gridArea);
  FHScroll = new QScrollBar(Qt::Horizontal, gridArea);
  FHScroll->setObjectName("GridHorzScrollBar");
  gridColumn->addWidget(FGrid, 1);
  gridColumn->addWidget(FHScroll);
  gridLayout->addLayout(gridColumn, 1);
  FSBMessages = new TMessagesScrollBar(Qt::Vertical, gridArea);
  FSBMessages->setObjectName("SBMessages");
  // A press on either scroll bar gives the keys to the grid, also when it moves nothing. The bars themselves
  // take no focus at all: a screen reader finds no nameless stop on them, and Tab passes them by.
  for (QScrollBar* bar : {static_cast<QScrollBar*>(FSBMessages), FHScroll}) {
    bar->setFocusPolicy(Qt::NoFocus);
    bar->installEventFilter(new TKeysToGridOnPress(FGrid, bar));
  }
  FSBMessages->hide();
  gridLayout->addWidget(FSBMessages);
  FPanelDock = new QWidget(SplitterMessageInfo);
  FPanelDock->setObjectName("PanelDock");
  auto* dockLayout = new QVBoxLayout(FPanelDock);
  dockLayout->setContentsMargins(0, 0, 0, 0);
  SplitterMessageInfo->setStretchFactor(0, 1);
  SplitterMessageInfo->setStretchFactor(1, 0);
  FInfoDock = std::make_unique<TInfoDock>(
      SplitterMessageInfo, FPanelDock,
      [this] { return StrToIntDef(EditMessageInfoWidth->text().toStdString(), kConsoleDefaultInfoWidth); },
      kConsoleDefaultInfoWidth, [this](int width) { EditMessageInfoWidth->setText(QString::number(width)); });

  auto* status = new QWidget(this);
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(4, 1, 4, 1);
  auto* totalCaption = new QLabel("Total messages", status);
  LabelTotalMessages = new QLabel("0", status);
  LabelTotalMessages->setObjectName("LabelTotalMessages");
  PanelFiltered = new QWidget(status);
  PanelFiltered->setObjectName("PanelFiltered");
  PanelFiltered->setAutoFillBackground(true);
  QPalette red = PanelFiltered->palette();
  red.setColor(QPalette::Window, Qt::red);
  PanelFiltered->setPalette(red);
  auto* filteredLayout = new QHBoxLayout(PanelFiltered);
  filteredLayout->setContentsMargins(4, 0, 4, 0);
  filteredLayout->addWidget(new QLabel("Filtered messages", PanelFiltered));
  LabelFilteredMessages = new QLabel("0", PanelFiltered);
  LabelFilteredMessages->setObjectName("LabelFilteredMessages");
  filteredLayout->addWidget(LabelFilteredMessages);
  PanelFiltered->hide();
  statusLayout->addWidget(totalCaption);
  statusLayout->addWidget(LabelTotalMessages);
  statusLayout->addWidget(PanelFiltered);
  statusLayout->addStretch(1);
  layout->addWidget(status);

  // Settings holders: never shown, saved under the console's own name.
  EditMessageInfoWidth = new TEditIni(this);
  EditMessageInfoWidth->setObjectName("EditMessageInfoWidth");
  EditMessageInfoWidth->setText(QString::number(kConsoleDefaultInfoWidth));
  EditMessageInfoWidth->hide();
  CBMessageInfoDocked = new TCheckBoxIni(this);
  CBMessageInfoDocked->setObjectName("CBMessageInfoDocked");
  CBMessageInfoDocked->setChecked(true);
  CBMessageInfoDocked->hide();
  SavePos1 = new TSavePos(this);
  SavePos1->setObjectName("SavePos1");

  auto makeAction = [this](const char* name, const char* caption, const char* shortcut) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (shortcut) {
      a->setShortcut(QKeySequence(shortcut));
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    addAction(a);
    connect(a, &QAction::triggered, this, [this] { HidePopupMenus(); });
    return a;
  };
  FActionAutoScroll = makeAction("ActionAutoScroll", "Auto scroll", nullptr);
  FActionAutoScroll->setCheckable(true);
  ActionCopy = makeAction("ActionCopy", "Copy", "Ctrl+C");
  ActionSelectAll = makeAction("ActionSelectAll", "Select all", "Ctrl+A");
  // Ctrl+C and Ctrl+A act on the messages while the keys are with the grid; the docked page beside it has the
  // same keys for its own text, and both bound to the whole window would leave the keys doing nothing.
  for (QAction* a : {ActionCopy, ActionSelectAll}) {
    removeAction(a);
    gridArea->addAction(a);
  }
  ActionClear = makeAction("ActionClear", "Clear", nullptr);
  ActionShowDetails = makeAction("ActionShowDetails", "Show details...", nullptr);
  QAction* next = makeAction("ActionNextMessage", "Next message", nullptr);
  QAction* prev = makeAction("ActionPreviousMessage", "Previous message", nullptr);
  QAction* pageDown = makeAction("ActionPageDown", "Page down", nullptr);
  QAction* pageUp = makeAction("ActionPageUp", "Page up", nullptr);
  QAction* findNext = makeAction("ActionFindNextLikeThis", "Find next like this", "Alt+Down");
  QAction* findPrev = makeAction("ActionFindPreviousLikeThis", "Find previous like this", "Alt+Up");
  connect(ActionCopy, &QAction::triggered, this, [this] { CopySelection(); });
  connect(ActionSelectAll, &QAction::triggered, this, [this] { SelectAll(); });
  connect(ActionClear, &QAction::triggered, this, [this] { ClearMessages(); });
  connect(ActionShowDetails, &QAction::triggered, this, [this] {
    // From the row menu: the row it was opened on, which a right click does not select; the menu opened from the
    // keyboard, or on no row, shows the selected message.
    ShowMessageInfo(FClickedMessage ? FClickedMessage : FSelectedMessage, true);
    OpenMessageInfoOnActivate = true;
  });
  connect(next, &QAction::triggered, this, [this] { HandleKey(Qt::Key_Down, {}); });
  connect(prev, &QAction::triggered, this, [this] { HandleKey(Qt::Key_Up, {}); });
  connect(pageDown, &QAction::triggered, this, [this] { HandleKey(Qt::Key_PageDown, {}); });
  connect(pageUp, &QAction::triggered, this, [this] { HandleKey(Qt::Key_PageUp, {}); });
  connect(findNext, &QAction::triggered, this, [this] { HandleKey(Qt::Key_Down, Qt::AltModifier); });
  connect(findPrev, &QAction::triggered, this, [this] { HandleKey(Qt::Key_Up, Qt::AltModifier); });
  for (QAction* a : {prev, next, pageUp, pageDown, findPrev, findNext, FActionAutoScroll}) ToolBar1->addAction(a);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  for (QAction* a : {ActionShowDetails, FActionAutoScroll, ActionCopy, ActionSelectAll, ActionClear})
    PopupMenu1->addAction(a);

  TimerAddStrings = new QTimer(this);
  TimerAddStrings->setObjectName("TimerAddStrings");
  TimerAddStrings->setInterval(250);
  connect(TimerAddStrings, &QTimer::timeout, this, [this] { TimerAddStringsTimer(); });
  TimerInvalidate = new QTimer(this);
  TimerInvalidate->setObjectName("TimerInvalidate");
  TimerInvalidate->setInterval(5000);
  connect(TimerInvalidate, &QTimer::timeout, this, [this] {
    // Stale list entries turn silver without traffic; the plain console has nothing that ages.
    if (FListMode)
      FGrid->update();
    else
      TimerInvalidate->stop();
  });
  TimerInvalidate->start();
  TimerInfoActivate = new QTimer(this);
  TimerInfoActivate->setObjectName("TimerInfoActivate");
  TimerInfoActivate->setSingleShot(true);
  TimerInfoActivate->setInterval(100);
  connect(TimerInfoActivate, &QTimer::timeout, this, [this] {
    if (!FFormMessageInfo->Docked()) FFormMessageInfo->show();
  });

  // Columns.
  ColSource = AddColumn("Interface", "", 109);
  ColTimeStamp = AddColumn("Time", "", 101);
  ColPeriod = AddColumn("Period", "", 50);
  ColSender = AddColumn("Source", "", 50);
  ColDestination = AddColumn("Destination", "Dest.", 50);
  ColPriority = AddColumn("Priority", "Pri.", 29);
  ColMessage = AddColumn("Message", "", 93);
  ColDescription = AddColumn("Description", "", 140);
  ColData = AddColumn("Data", "", 0);
  if (!FListMode) FColumns[ColPeriod].Width = 0;

  // The information window, switched to its HTML view.
  FFormMessageInfo = new TFormMessageInfo(this, htmlViewFactory);
  FFormMessageInfo->SetOnClose([this] { OpenMessageInfoOnActivate = false; });
  FFormMessageInfo->SelectHtml();

  // Names for settings.
  const std::string ext = FListMode ? "List" + FExtName : FExtName;
  const std::string base = FListMode ? "FormMessage" : "FormMessageConsole";
  FCaption = !ACaption.empty() ? ACaption : (FListMode ? "Message list" : "Message console");
  if (!ext.empty()) {
    FFormMessageInfo->setObjectName(QString::fromStdString("FormMessage" + ext + "Info"));
    setObjectName(QString::fromStdString(base + ext));
  }
  setWindowTitle(QString::fromStdString(FCaption));

  FFormMessageInfo->SetDockParent(FPanelDock);
  FFormMessageInfo->SetOnDockingChanged([this] { InfoDockingChanged(); });

  FGrid->OnExtScroll = [this](int n) { ExtScroll(n); };
  connect(FSBMessages, &QScrollBar::valueChanged, this, [this](int v) { ScrollBarMoved(v); });
  connect(FHScroll, &QScrollBar::valueChanged, FGrid, &TConsoleGrid::SetHorizontalOffset);

  // The live console follows the newest messages; the list and a recorded console stand still.
  FActionAutoScroll->setChecked(!FListMode && !FOwnsMessages);
  if (FOwnsMessages) FActionAutoScroll->setVisible(false);
  ToolBar1->setVisible(!FListMode);
  ApplyScrollBar();
  ClearSelection();
  CreateToolActions();
  ComponentsLoaded(this);
  LoadMessagesInitialDir() = LoadMessagesInitialDir().empty() ? EditLoadMessagesInitialDir->text().toStdString()
                                                              : LoadMessagesInitialDir();
  SaveMessagesInitialDir() = SaveMessagesInitialDir().empty() ? EditSaveMessagesInitialDir->text().toStdString()
                                                              : SaveMessagesInitialDir();
  if (LoadMessagesInitialDir().empty()) LoadMessagesInitialDir() = SaveMessagesInitialDir();
  if (SaveMessagesInitialDir().empty()) SaveMessagesInitialDir() = LoadMessagesInitialDir();
  // The recorded console keeps filters of its own.
  if (FOwnsMessages && !FListMode) SetUseCommonFilters(false);
  ConsolesSharingSettings().push_back(this);
}

TFormMessageConsole::~TFormMessageConsole() {
  std::erase(ConsolesSharingSettings(), this);
  TimerAddStrings->stop();
  TimerActions->stop();
  FPlayback.reset();  // stopped and detached from the store before the store goes
  FFormLoadProgress.reset();
  delete FFormMessageInfo;
  FFormMessageInfo = nullptr;
  if (FOwnsMessages) delete FMessages;
}

int TFormMessageConsole::AddColumn(const std::string& Name, const std::string& Caption, int Width) {
  FColumns.push_back(TStringGridCol{Name, Caption, Width, static_cast<int>(FColumns.size())});
  return static_cast<int>(FColumns.size()) - 1;
}

void TFormMessageConsole::SetMaxMessages(int32_t value) {
  FMaxMessages = value;
  FMessages->SetMaxMessages(value);
}

void TFormMessageConsole::UpdateCaption() {
  setWindowTitle(QString::fromStdString(MakeCaption(FCaption)));
}

void TFormMessageConsole::HideMessageInfo() {
  if (!FFormMessageInfo->Docked()) FFormMessageInfo->hide();
}

void TFormMessageConsole::SetFollowMessage(const IRawMessagePtr& msg) {
  FQueue.SetFollowMessage(msg);
  FFormMessageInfo->SetDisableClose(msg != nullptr);
  if (!msg) LastFollowID = -1;
}

// ---- new-message road ------------------------------------------------------------------------------------

void TFormMessageConsole::NewMessage(const IRawMessagePtr& msg, int64_t index) {
  if (FQueue.Add(msg, index)) QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(WM_NEWMESSAGES)));
}

void TFormMessageConsole::NewMessage(int64_t Index) {
  IRawMessagePtr msg;
  if (FQueue.Following()) msg = FMessages->GetMessage(Index);  // the store's lock only, never DataLock with it
  NewMessage(msg, Index);
}

bool TFormMessageConsole::event(QEvent* e) {
  if (e->type() == static_cast<QEvent::Type>(WM_NEWMESSAGES)) {
    if (!TimerAddStrings->isActive()) TimerAddStrings->start();
    return true;
  }
  if (e->type() == ShowInfoEventType()) {
    FInfoPending = false;
    ShowSelectedInfo(true);
    return true;
  }
  return QWidget::event(e);
}

void TFormMessageConsole::TimerAddStringsTimer() {
  // From here on a new arrival posts again; what came before is read below.
  FQueue.EventHandled();
  TTickInput in;
  in.PositionBefore = FScroll.Position();
  UpdateCounts(false);
  in.Position = FScroll.Position();
  in.ScrollMaximum = FScroll.Maximum();
  in.VisibleLines = FVisibleLines;
  in.AutoScroll = FActionAutoScroll->isChecked();
  in.Following = FollowingKind();
  in.ListMode = FListMode;
  if (!in.AutoScroll && in.Following) {
    IRawMessagePtr followed;
    FQueue.TakeFollow(in.NewFollowIndex, followed);
    if (followed) {
      FFormMessageInfo->UpdateHtml(false, [followed](std::string& s) { followed->GetAsHtml(&s); });
      LastFollowID = followed->GetID();
    }
  }
  TTickDecision d = FPlanner.Tick(in);
  if (d.CheckOrder && !FMessages->CheckOrder(std::max(d.Top, FScroll.Minimum()), &FViewMessages)) d.Full = true;
  {
    // New messages scroll the picture; a followed kind also changes which row is gray.
    const TScrollPicture scrolling(*this, !in.Following && !FListMode);
    RefreshView(d.Top, d.Full);
  }
  TimerAddStrings->stop();
  ++FTickCount;
}

void TFormMessageConsole::UpdateCounts(bool Force) {
  int64_t mn = 0, mx = 0, total = 0;
  FMessages->GetViewMinMax(mn, mx, total);
  const int64_t oldPosition = FScroll.Position();
  const bool minMoved = FScroll.SetCounts(mn, mx, FVisibleLines);
  ApplyScrollBar();
  if ((minMoved || Force) && oldPosition < FScroll.Minimum()) RefreshView(FScroll.Minimum(), false);
  FTotalMessages = total;
  LabelTotalMessages->setText(QString::number(FTotalMessages));
  if (FMessages->GetFilteringEnabled()) {
    if (mx - mn != FFilteredMessages) {
      FFilteredMessages = mx - mn;
      LabelFilteredMessages->setText(QString::number(FFilteredMessages));
      PanelFiltered->show();
    }
  } else {
    PanelFiltered->hide();
    FFilteredMessages = FTotalMessages;
  }
  const bool show = FScroll.Minimum() > 0 || FVisibleLines < FFilteredMessages;
  if (FSBMessages->isVisibleTo(this) != show) FSBMessages->setVisible(show);
  UpdateSelectionActions();
}

void TFormMessageConsole::UpdateSelectionActions() {
  if (!ActionCopy) return;  // views refreshed while the window is still being built
  ActionCopy->setEnabled(FSel.SelIndex >= 0);
  ActionSelectAll->setEnabled(FFilteredMessages > 0);
}

void TFormMessageConsole::ApplyScrollBar() {
  FUpdatingBar = true;
  FSBMessages->setRange(0, FScroll.BarMaximum());
  FSBMessages->setPageStep(static_cast<int>(std::min<int64_t>(FScroll.PageSize(), 1 << 30)));
  FSBMessages->setValue(FScroll.BarValue());
  FUpdatingBar = false;
}

void TFormMessageConsole::RefreshView(int64_t AStart, bool Full) {
  AStart = std::max(AStart, FScroll.Minimum());
  const int64_t oldPosition = FScroll.Position();
  const bool autoScroll = FActionAutoScroll->isChecked();
  const int64_t n = Full ? 0 : FMessages->GetMessagesCount(AStart, FVisibleLines);
  int64_t shifted = 0;  // rows the picture on screen moves up by, when that is all that changes
  if (NeedsFullRefill(Full, n, static_cast<int64_t>(FViewMessages.size()), autoScroll, FollowingKind())) {
    int64_t skipped = 0;
    FMessages->GetMessages(AStart, FVisibleLines, &FViewMessages, skipped, nullptr, nullptr, true);
    FQueue.ClearItems();
    std::vector<std::shared_ptr<TRowTexts>> previous;
    previous.swap(FRowTexts);
    FRowTexts.resize(FVisibleLines);
    for (size_t row = 0; row < FViewMessages.size() && row < FRowTexts.size(); ++row) {
      const IRawMessagePtr& msg = FViewMessages[row];
      // In the plain store a message's texts never change: a row still on screen keeps its layout.
      if (!FListMode && msg) {
        auto same = std::find_if(previous.begin(), previous.end(), [&](const std::shared_ptr<TRowTexts>& r) {
          return r && r->Msg == msg.get() && r->ID == msg->GetID();
        });
        if (same != previous.end()) {
          FRowTexts[row] = *same;
          continue;
        }
      }
      FillRow(static_cast<int>(row), msg);
    }
    if (FScrollPicture) shifted = PictureShift(previous, AStart - oldPosition);
  } else if (FListMode) {
    // Replaced list entries: rewrite their rows in place.
    int64_t index = 0;
    while (FQueue.TakeItem(index)) {
      IRawMessagePtr msg = FMessages->GetMessage(index);
      if (!msg) continue;
      if (FSelectedMessage && msg->GetMsgID() == FSelectedMessage->GetMsgID()) {
        FSel.SelIndex = index;
        FSelectedMessage = msg;
        FFormMessageInfo->UpdateHtml(false, [msg](std::string& s) { msg->GetAsHtml(&s); });
      }
      const int64_t row = index - AStart;
      if (row >= 0 && row < static_cast<int64_t>(FViewMessages.size())) {
        FViewMessages[row] = msg;
        FillRow(static_cast<int>(row), msg);
      }
    }
  } else {
    // The rows on screen are unchanged; the positions announced meanwhile are of no further use.
    FQueue.ClearItems();
  }
  FScroll.SetPosition(AStart);
  ApplyScrollBar();
  if (shifted != 0)
    FGrid->ScrollRows(static_cast<int>(shifted));
  else
    FGrid->update();
  UpdateSelectionActions();
  FGrid->TellReaders();
}

int64_t TFormMessageConsole::PictureShift(const std::vector<std::shared_ptr<TRowTexts>>& previous, int64_t moved) const {
  // Every row still on screen must show what the row `moved` below it showed, and something must stay.
  const auto rows = static_cast<int64_t>(FRowTexts.size());
  if (moved == 0 || moved >= rows || -moved >= rows || static_cast<int64_t>(previous.size()) != rows) return 0;
  for (int64_t row = 0; row < rows; ++row) {
    const int64_t from = row + moved;
    if (from < 0 || from >= rows) continue;
    if (!FRowTexts[row] || FRowTexts[row] != previous[from]) return 0;
  }
  return moved;
}

void TFormMessageConsole::FillRow(int row, const IRawMessagePtr& msg) {
  if (row < 0 || row >= static_cast<int>(FRowTexts.size())) return;
  auto texts = std::make_shared<TRowTexts>();
  FRowTexts[row] = texts;
  texts->Cells.resize(FColumns.size());
  if (!msg) return;
  texts->Msg = msg.get();
  texts->ID = msg->GetID();
  for (int col : {ColSource, ColTimeStamp, ColPeriod, ColSender, ColDestination, ColPriority, ColMessage,
                  ColDescription, ColData})
    if (col != ColPeriod || FListMode) texts->Cells[col] = FCellLayout->Make(MessageCellText(*msg, col));
}

std::string TFormMessageConsole::MessageCellText(const IRawMessage& msg, int col) const {
  if (col == ColSource) return msg.GetSource();
  if (col == ColTimeStamp) return msg.GetLocalTimeString();
  if (col == ColPeriod) return FListMode ? PeriodText(msg.GetPeriod()) : std::string();
  if (col == ColSender) return msg.GetSender();
  if (col == ColDestination) return msg.GetDestination();
  if (col == ColPriority) return msg.GetPriority();
  if (col == ColMessage) return msg.GetMessage();
  if (col == ColDescription) return msg.GetDescription();
  if (col == ColData) return msg.GetData();
  return {};
}

std::string TFormMessageConsole::CellText(int row, int col) const {
  return CellLayoutText(row, col).Text().toStdString();
}

bool TFormMessageConsole::SelectPosition(int64_t pos) {
  if (!FMessages->GetMessage(pos)) return false;
  if (pos < FScroll.Position() || pos >= FScroll.Position() + FVisibleLines) {
    // Off screen: it comes into view as the found message of a find does.
    int64_t mn = 0, mx = 0, total = 0;
    FMessages->GetViewMinMax(mn, mx, total);
    TNavState s;
    s.Top = FScroll.Position();
    s.ViewMin = mn;
    s.ViewMax = mx;
    s.ScrollMin = FScroll.Minimum();
    s.VisibleLines = FVisibleLines;
    RefreshView(pos < FScroll.Position() ? TopForFoundUp(pos, s) : TopForFoundDown(pos, s), true);
  }
  GridMouseDown(static_cast<int>(pos - FScroll.Position()) + 1, 0, Qt::LeftButton, {});
  return true;
}

void TFormMessageConsole::GridResized() {
  const int h = FGrid->height();
  FVisibleLines = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) /
                                                          (TConsoleGrid::GridLineWidth + TConsoleGrid::DefaultRowHeight))) -
                                  1);
  FColumns[ColPeriod].Width = FListMode ? 50 : 0;
  FColumns[ColData].Width = FGrid->width();
  FHScroll->setRange(0, std::max(0, FGrid->TotalWidth() - FGrid->width()));
  FHScroll->setPageStep(FGrid->width());
  int64_t mn = 0, mx = 0, total = 0;
  FMessages->GetViewMinMax(mn, mx, total);
  FScroll.SetCounts(mn, mx, FVisibleLines);
  FSBMessages->setVisible(FScroll.Minimum() > 0 || FVisibleLines < FFilteredMessages);
  const int64_t pos = std::max<int64_t>(0, std::min(FScroll.Position(), mx - FVisibleLines + 1));
  RefreshView(pos, true);
}

void TFormMessageConsole::DrawRow(QPainter& p, int row, const QRect& rowRect) {
  QColor background = Qt::white;
  QColor text = Qt::black;
  const bool header = row == 0;
  const int dataRow = row - 1;
  IRawMessagePtr msg;
  if (!header && dataRow < static_cast<int>(FViewMessages.size())) msg = FViewMessages[dataRow];
  // The header row is drawn as the data rows are, on white; only its font (bold) sets it apart.
  if (!header) {
    const int64_t pos = RowPosition(dataRow);
    if (FSel.IsSelected(pos, msg != nullptr)) {
      background = palette().color(QPalette::Active, QPalette::Highlight);
      text = palette().color(QPalette::Active, QPalette::HighlightedText);
    } else if (msg && msg->GetID() == LastFollowID) {
      background = ToQColor(clGray);
    } else if (msg && FListMode && msg->GetPeriod() != 0 &&
               IsStaleMessage(msg->GetPeriod(), (UtcNow() - msg->GetUTCTimeStamp()) * 86400.0)) {
      background = ToQColor(clSilver);
    } else if (msg && FHighlights->Count() > 0) {
      const TColor c = FHighlights->GetColor(msg.get(), clWhite);
      background = ToQColor(c);
      text = ToQColor(ContrastTextColor(c));
    }
  }
  const TGridTextLayout& layout = header ? *FHeaderLayout : *FCellLayout;
  p.setFont(layout.Font());
  // One fill for the row, 1-pixel grid lines between the cells and below the row, then the texts, each
  // clipped to its cell where it is wider.
  p.fillRect(rowRect, background);
  const QColor line(0xF0, 0xF0, 0xF0);
  p.fillRect(QRect(rowRect.left(), rowRect.bottom() + 1, rowRect.width(), TConsoleGrid::GridLineWidth), line);
  p.setPen(text);
  for (size_t col = 0; col < FColumns.size(); ++col) {
    if (FColumns[col].Width <= 0) continue;
    QRect cell = FGrid->CellRect(static_cast<int>(col), row);
    const bool last = col + 1 == FColumns.size();
    if (last) cell.setRight(std::max(cell.right(), rowRect.right()));
    if (cell.right() < 0 || cell.left() > rowRect.right()) continue;
    if (!last) p.fillRect(QRect(cell.right() + 1, cell.top(), TConsoleGrid::GridLineWidth, cell.height()), line);
    const TGridCellText& s =
        header ? HeaderCaption(static_cast<int>(col)) : CellLayoutText(dataRow, static_cast<int>(col));
    if (s.Empty()) continue;
    const QPoint at(cell.left() + 4, cell.top());
    // What shows of the cell: up to its column's edge, or the grid's where that comes first. A text cut there
    // ends with an ellipsis.
    const int room = std::min(cell.right(), rowRect.right()) + 1 - at.x();
    const bool inside = cell.left() >= 0 && s.Width() <= room;
    if (inside) {
      if (p.hasClipping()) p.setClipping(false);
      layout.Draw(p, at, s);
    } else {
      p.setClipRect(cell);
      layout.DrawElided(p, at, s, room);
    }
  }
  p.setClipping(false);
}

const TGridCellText& TFormMessageConsole::HeaderCaption(int col) {
  if (FHeaderTexts.size() != FColumns.size()) {
    FHeaderTexts.clear();
    for (const TStringGridCol& c : FColumns) FHeaderTexts.push_back(FHeaderLayout->Make(c.GetCaption()));
  }
  return FHeaderTexts[col];
}

const TGridCellText& TFormMessageConsole::CellLayoutText(int row, int col) const {
  static const TGridCellText empty;
  if (row < 0 || row >= static_cast<int>(FRowTexts.size()) || !FRowTexts[row]) return empty;
  const auto& t = FRowTexts[row]->Cells;
  return col >= 0 && col < static_cast<int>(t.size()) ? t[col] : empty;
}

// ---- selection, mouse and keys ---------------------------------------------------------------------------

void TFormMessageConsole::ClearSelection() {
  FSelectedMessage.reset();
  FSel.Clear();
  UpdateSelectionActions();
}

void TFormMessageConsole::GridMouseDown(int row, int col, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  // A press on the header is on no message: the menu a right press there opens must not act on a row pressed
  // earlier.
  FClickedMessage.reset();
  if (row == 0) {
    HeaderClick(col);
    return;
  }
  const int dataRow = row - 1;
  // The grid is seldom a whole number of rows high: a press in the strip below the last row on screen is on no
  // row, and the store position past the screen it would stand for must not become the selection. The menu it
  // may open then acts on no message.
  if (dataRow < 0 || dataRow >= FVisibleLines) return;
  if (dataRow < static_cast<int>(FViewMessages.size())) FClickedMessage = FViewMessages[dataRow];
  // Only the left button selects: the right one leaves the selection (and "Auto scroll") alone, and the menu it
  // opens acts on the clicked message.
  if (button != Qt::LeftButton) return;
  const int64_t pos = RowPosition(dataRow);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier) && FSel.SelIndex >= 0;
  FSel.Click(pos, shift);
  if (!shift) {
    FSelectedMessage = FClickedMessage;
    ShowSelectedInfo(false);
  }
  RefreshView(FScroll.Position(), true);
}

void TFormMessageConsole::PopupFromKeyboard() {
  // The menu's commands act on the selected message, as on the clicked one after a right click; it opens below
  // the selected row when that is on screen, else at the first row.
  FClickedMessage = FSelectedMessage;
  const int64_t row = FSelectedMessage ? FSel.SelIndex - FScroll.Position() : -1;
  const QRect r = FGrid->RowRect(row >= 0 && row < FVisibleLines ? static_cast<int>(row) + 1 : 1);
  // As a menu opened from the keyboard does, it opens on its first command: the keys and a screen reader start
  // there.
  QTimer::singleShot(0, PopupMenu1, [menu = PopupMenu1] {
    for (QAction* a : menu->actions())
      if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
        menu->setActiveAction(a);
        break;
      }
  });
  PopupMenu1->exec(FGrid->mapToGlobal(QPoint(r.left() + 20, r.bottom() + 1)));
}

void TFormMessageConsole::HidePopupMenus() {
  for (QMenu* menu : {MenuMessageFilters, MenuPlayback, PopupMenu1})
    if (menu && menu->isVisible()) menu->hide();
}

void TFormMessageConsole::HeaderClick(int col) {
  if (col < 0) return;
  FMessages->Sort(col);
  RefreshView(FScroll.Position(), true);
  FSel.SelIndex = -1;
  if (FListMode && FSelectedMessage) {
    int64_t index = -1;
    if (FMessages->Find(FSelectedMessage->GetMsgID(), index, true)) FSel.SelIndex = index;
  }
  UpdateSelectionActions();
  FGrid->update();
  FGrid->TellReaders();
}

void TFormMessageConsole::ShowSelectedInfo(bool ForceShow) {
  ShowMessageInfo(FSelectedMessage, ForceShow);
}

void TFormMessageConsole::ShowMessageInfo(const IRawMessagePtr& msg, bool ForceShow) {
  FActionAutoScroll->setChecked(false);
  if ((ForceShow || FFormMessageInfo->Docked() || FFormMessageInfo->isVisible()) && msg) {
    FFormMessageInfo->AddHtml(ForceShow, [msg](std::string& s) { msg->GetAsHtml(&s); });
    FInfoDock->PageShown();
  }
  FGrid->setFocus();
}

bool TFormMessageConsole::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  TNavKey nav;
  switch (key) {
    case Qt::Key_Up: nav = TNavKey::Up; break;
    case Qt::Key_Down: nav = TNavKey::Down; break;
    case Qt::Key_PageUp: nav = TNavKey::PageUp; break;
    case Qt::Key_PageDown: nav = TNavKey::PageDown; break;
    case Qt::Key_Home: nav = TNavKey::Home; break;
    case Qt::Key_End: nav = TNavKey::End; break;
    default: return false;
  }
  UpdateCounts(false);
  int64_t mn = 0, mx = 0, total = 0;
  FMessages->GetViewMinMax(mn, mx, total);
  TNavState s;
  s.SelIndex = FSelectedMessage ? FSel.SelIndex : -1;
  s.Top = FScroll.Position();
  s.ViewMin = mn;
  s.ViewMax = mx;
  s.ScrollMin = FScroll.Minimum();
  s.VisibleLines = FVisibleLines;
  if (s.SelIndex < 0) {
    const TNavResult r = NavigateKey(nav, s);
    if (r.Moved) {
      FSel.Clear();
      FSel.SelIndex = r.SelIndex;
      FSelectedMessage = FMessages->GetMessage(r.SelIndex);
      // The top row on screen: the view does not move.
      UpdateSelectionActions();
      FGrid->update();
      FGrid->TellReaders();
      // The first selection is one as any key makes it: its page is shown.
      ShowSelectedInfoSoon();
    }
    return true;
  }
  if (modifiers.testFlag(Qt::AltModifier) && nav != TNavKey::Up && nav != TNavKey::Down) {
    // Alt with another key moves nothing, and ends as every navigation key does below.
    RefreshView(FScroll.Position(), true);
  } else if (modifiers.testFlag(Qt::AltModifier)) {
    int64_t index = FSel.SelIndex;
    // No other message of the kind: the selection stays, and the key ends as every navigation key does below.
    IRawMessagePtr found = FMessages->Find(FSelectedMessage->GetMsgID(), index, nav == TNavKey::Down);
    if (found) {
      const int64_t top = nav == TNavKey::Up ? TopForFoundUp(index, s) : TopForFoundDown(index, s);
      FSel.Clear();
      FSel.SelIndex = index;
      // The message first, so that the view's refresh tells a reader of the message the selection is on.
      FSelectedMessage = found;
      RefreshView(top, true);
    } else {
      RefreshView(FScroll.Position(), true);
    }
  } else {
    // A key that cannot move (Down on the newest, Up on the oldest) leaves the selection where it is and still
    // ends as every navigation key does: the page of the selection shown, "Auto scroll" off.
    const TNavResult r = NavigateKey(nav, s);
    if (r.Moved) {
      const int64_t anchor = r.SelIndex;
      FSel.Clear();
      FSel.SelIndex = anchor;
      FSelectedMessage = FMessages->GetMessage(anchor);
      RefreshView(r.Top, true);
    } else {
      RefreshView(FScroll.Position(), true);
    }
  }
  if (FSel.SelIndex >= 0) {
    // A selection the store has dropped since (Up on it moves nothing) keeps its message: the page still shows it.
    if (IRawMessagePtr now = FMessages->GetMessage(FSel.SelIndex)) FSelectedMessage = now;
    ShowSelectedInfoSoon();
  }
  return true;
}

void TFormMessageConsole::ShowSelectedInfoSoon() {
  // The rows move at once; the page of the new selection is written right after they are painted, so a held
  // key moves the grid at the pace of its rows rather than of the pages.
  FActionAutoScroll->setChecked(false);
  FGrid->setFocus();
  if (FInfoPending) return;
  FInfoPending = true;
  // Low priority, like the grid's paint request posted before it: the rows are painted first.
  QCoreApplication::postEvent(this, new QEvent(ShowInfoEventType()), Qt::LowEventPriority);
}

void TFormMessageConsole::ExtScroll(int count) {
  const TScrollPicture scrolling(*this);
  UpdateCounts(false);
  const int64_t top = std::min(FScroll.Maximum() - FVisibleLines + 1, FScroll.Position() + count);
  RefreshView(top, true);
  FGrid->setFocus();
}

void TFormMessageConsole::ScrollBarMoved(int value) {
  if (FUpdatingBar) return;
  int64_t mn = 0, mx = 0, total = 0;
  FMessages->GetViewMinMax(mn, mx, total);
  const int64_t pos = std::min(FScroll.FromBar(value), mx - FVisibleLines + 1);
  const TScrollPicture scrolling(*this);
  UpdateCounts(false);
  RefreshView(pos, true);
  FGrid->setFocus();
}

// ---- commands --------------------------------------------------------------------------------------------

void TFormMessageConsole::CopySelection() {
  if (FSel.SelIndex < 0) return;
  std::string text;
  if (FSel.AllSelected) {
    TRawStrings lines;
    FMessages->GetAllRawStrings(&lines, 0);
    text = JoinCopyLines(lines);
  } else if (FSel.HasRange()) {
    UpdateCounts(false);
    TRawStrings lines;
    int64_t start = FSel.SelStart;
    FMessages->GetRawStrings(start, FSel.SelEnd - FSel.SelStart + 1, &lines, true);
    // The store may have dropped the start of the range: the copy then starts at the oldest message kept, and
    // still ends at the range's end (none when the whole range is gone), never at messages the user did not select.
    const int64_t kept = std::max<int64_t>(0, FSel.SelEnd - start + 1);
    if (static_cast<int64_t>(lines.size()) > kept) lines.resize(static_cast<size_t>(kept));
    text = JoinCopyLines(lines);
  } else if (FSelectedMessage) {
    text = FSelectedMessage->GetRawString();
  }
  if (!text.empty()) QApplication::clipboard()->setText(QString::fromStdString(text));
}

void TFormMessageConsole::SelectAll() {
  if (FFilteredMessages <= 0) return;
  int64_t mn = 0, mx = 0, total = 0;
  FMessages->GetViewMinMax(mn, mx, total);
  FSel.SelectAll(mn, mx);
  UpdateSelectionActions();
  FGrid->update();
  FGrid->TellReaders();
}

void TFormMessageConsole::ClearMessages() {
  if (FBusy || Playing()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FMessages->Clear();
  FViewMessages.clear();
  FRowTexts.assign(FVisibleLines, nullptr);
  FQueue.ClearItems();
  ClearSelection();
  FScroll.Reset();
  ApplyScrollBar();
  FSBMessages->hide();
  UpdateCounts(false);
  RefreshView(0, true);
  FFormMessageInfo->Clear();
  FInfoDock->PageCleared();
  FGrid->update();
  QApplication::restoreOverrideCursor();
}

// ---- showing, docking, activation ------------------------------------------------------------------------

void TFormMessageConsole::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (FirstShow) {
    FirstShow = false;
    // Docked (or not) without being shown: the dock takes its kept width once a page is asked for.
    FFormMessageInfo->SetDockedShow(CBMessageInfoDocked->isChecked(), false);
    InfoDockingChanged();
    // Another console may have written these since this one was built: read them afresh.
    for (TEditIni* e : {EditMessageHighlights, EditMessageDismissFilters, EditMessageAcceptFilters}) e->Ini()->Read();
    LoadHighlights();
    LoadFilters();
  }
  if (FListMode) findChild<QAction*>("ActionFollowThis")->setVisible(false);
  TimerActions->start();
  UpdateActions();
  UpdateCaption();
}

void TFormMessageConsole::InfoDockingChanged() {
  const bool docked = FFormMessageInfo->Docked();
  CBMessageInfoDocked->setChecked(docked);
  FInfoDock->DockingChanged(docked, FFormMessageInfo->isVisible());
  // Docked, the message's page is the stop after the grid.
  QWidget* page = FFormMessageInfo->DocViewer()->Widget();
  if (docked && page->window() == FGrid->window()) QWidget::setTabOrder(FGrid, page);
}

void TFormMessageConsole::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
    if (FollowingKind() || (OpenMessageInfoOnActivate && FSelectedMessage)) TimerInfoActivate->start();
  }
}

// ---- tools: actions and enable rules ---------------------------------------------------------------------

namespace {

// Owned by the console that first asked; the guarded pointers go null with it.
QPointer<TFormFindMessage>& SharedFindDialog() {
  static QPointer<TFormFindMessage> dialog;
  return dialog;
}
QPointer<TFormMessageFilters>& SharedFiltersDialog() {
  static QPointer<TFormMessageFilters> dialog;
  return dialog;
}

TEditIni* SettingHolder(QWidget* owner, const char* name, const char* text, const std::string& section) {
  auto* e = new TEditIni(owner);
  e->setObjectName(name);
  e->setText(text);
  e->hide();
  if (!section.empty()) e->Ini()->SetIniSection(section);
  return e;
}

}  // namespace

std::string& TFormMessageConsole::LoadMessagesInitialDir() {
  static std::string dir;
  return dir;
}

std::string& TFormMessageConsole::SaveMessagesInitialDir() {
  static std::string dir;
  return dir;
}

TFormFindMessage* TFormMessageConsole::FormFindMessage() { return SharedFindDialog(); }
TFormMessageFilters* TFormMessageConsole::FormMessageFilters() { return SharedFiltersDialog(); }

void TFormMessageConsole::FreeSharedDialogs() {
  delete SharedFindDialog();
  SharedFindDialog() = nullptr;
  delete SharedFiltersDialog();
  SharedFiltersDialog() = nullptr;
}

QAction* TFormMessageConsole::ActionByName(const char* name) const { return findChild<QAction*>(name); }

void TFormMessageConsole::SetSharedSetting(TEditIni* Holder, const std::string& Text) {
  const QString text = QString::fromStdString(Text);
  const std::string section = Holder->Ini()->GetSection();
  TSettingsSavePass pass;  // one rewrite of the settings file for all of them
  Holder->setText(text);
  for (TFormMessageConsole* c : ConsolesSharingSettings()) {
    if (c == this) continue;
    auto* other = c->findChild<TEditIni*>(Holder->objectName(), Qt::FindDirectChildrenOnly);
    if (other && other->Ini()->GetSection() == section) other->setText(text);
  }
}

QImage TFormMessageConsole::ToolbarImage(int index) { return ToolbarTile(ToolbarImageStrip(), index); }

std::string TFormMessageConsole::ConsoleSettingsName() const { return objectName().toStdString(); }

void TFormMessageConsole::CreateToolActions() {
  FHighlights = MessageHighlights();
  FHighlights->SetMaxMatch(FMaxHighLights);
  FPlayback = std::make_unique<TConsolePlayback>();
  const std::string params = "FormMessageConsole-Params";
  EditMessageHighlights = SettingHolder(this, "EditMessageHighlights", "", params);
  EditMessageAcceptFilters = SettingHolder(this, "EditMessageAcceptFilters", "", params);
  EditMessageDismissFilters = SettingHolder(this, "EditMessageDismissFilters", "", params);
  EditLoadMessagesInitialDir = SettingHolder(this, "EditLoadMessagesInitialDir", "", params);
  EditSaveMessagesInitialDir = SettingHolder(this, "EditSaveMessagesInitialDir", "", params);
  EditLoadMessagesFileFilterIndex = SettingHolder(this, "EditLoadMessagesFileFilterIndex", "1", params);
  EditFormatFilter = SettingHolder(this, "EditFormatFilter", "", params);

  auto make = [this](const char* name, const char* caption, const char* shortcut, auto fn) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (shortcut) {
      a->setShortcut(QKeySequence(shortcut));
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    addAction(a);
    connect(a, &QAction::triggered, this, [this] { HidePopupMenus(); });
    connect(a, &QAction::triggered, this, fn);
    return a;
  };
  QAction* find = make("ActionFind", "Find...", "Ctrl+F", [this] { Find(); });
  QAction* findAgain = make("ActionFindAgain", "Find again", "F3", [this] { FindAgain(); });
  QAction* follow = make("ActionFollowThis", "Follow this", nullptr, [this] { FollowThis(); });
  QAction* stopFollow = make("ActionStopFollow", "Stop follow", nullptr, [this] { StopFollow(); });
  QAction* highlight = make("ActionHighlightThis", "Highlight this...", nullptr, [this] { HighlightThis(); });
  QAction* removeHighlight =
      make("ActionRemoveHighlight", "Remove highlight from this", nullptr, [this] { RemoveHighlight(); });
  QAction* clearHighlights = make("ActionClearHighlights", "Clear highlights", nullptr, [this] { ClearHighlights(); });
  QAction* filtersEnabled = make("ActionFiltersEnabled", "Filters enabled", nullptr, [this](bool on) {
    SetFiltersEnabled(on);
  });
  filtersEnabled->setCheckable(true);
  QAction* dismiss = make("ActionDismissFilters", "Dismiss", nullptr, [this] { EditFilters(true); });
  QAction* accept = make("ActionAcceptFilters", "Accept", nullptr, [this] { EditFilters(false); });
  QAction* load = make("ActionLoadMessages", "Load messages...", "Ctrl+O", [this] { LoadMessages(); });
  QAction* saveAll = make("ActionSaveAllMessages", "Save all messages as...", "Shift+Ctrl+S",
                          [this] { SaveMessagesAs(false, false); });
  saveAll->setToolTip("Save all messages without filtering");
  QAction* save = make("ActionSaveMessages", "Save messages as...", nullptr, [this] { SaveMessagesAs(true, false); });
  save->setToolTip("Save only filtered messages.");
  QAction* exportAs = make("ActionExportMessages", "Export messages as...", nullptr, [this] {
    SaveMessagesAs(ActionByName("ActionFiltersEnabled")->isChecked(), true);
  });
  exportAs->setToolTip("Export messages in other format");
  QAction* play = make("ActionPlay", "Play", nullptr, [this] { Play(); });
  play->setToolTip("Start sending recorded messages");
  QAction* step = make("ActionStep", "Step", nullptr, [this] { Step(); });
  step->setToolTip("Send next recorded message.");
  QAction* pause = make("ActionPause", "Pause", nullptr, [this] { Pause(); });
  pause->setToolTip("Pause sending recorded messages");
  QAction* stop = make("ActionStop", "Stop", nullptr, [this] { StopPlayback(); });
  stop->setToolTip("Stop sending recorded messages. Message index will be reset.");
  QAction* repeat = make("ActionRepeat", "Repeat", nullptr, [this](bool on) { FPlayback->SetRepeat(on); });
  repeat->setCheckable(true);
  repeat->setToolTip("Repeat. When checked playback starts automatically from beginning.");

  MenuMessageFilters = new QMenu("Message filters", this);
  MenuMessageFilters->setObjectName("MenuMessageFilters");
  MenuMessageFilters->addAction(dismiss);
  MenuMessageFilters->addAction(accept);
  MenuPlayback = new QMenu("Playback", this);
  MenuPlayback->setObjectName("MenuPlayback");
  for (QAction* a : {play, step, pause, stop, repeat}) MenuPlayback->addAction(a);
  PopupMenu1->addSeparator();
  for (QAction* a : {find, findAgain, ActionByName("ActionFindNextLikeThis"), ActionByName("ActionFindPreviousLikeThis")})
    PopupMenu1->addAction(a);
  PopupMenu1->addSeparator();
  for (QAction* a : {follow, stopFollow, highlight, removeHighlight, clearHighlights}) PopupMenu1->addAction(a);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(filtersEnabled);
  PopupMenu1->addMenu(MenuMessageFilters);
  PopupMenu1->addSeparator();
  for (QAction* a : {load, saveAll, save, exportAs}) PopupMenu1->addAction(a);
  QAction* playbackMenu = PopupMenu1->addMenu(MenuPlayback);
  playbackMenu->setObjectName("ActionPlaybackMenu");
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { UpdateActions(); });

  // The toolbar: the playback buttons only on the recorded console.
  ToolBar1->addSeparator();
  for (QAction* a : {load, saveAll, find, findAgain}) ToolBar1->addAction(a);
  if (FOwnsMessages && !FListMode) {
    ToolBar1->addSeparator();
    for (QAction* a : {play, step, pause, stop, repeat}) ToolBar1->addAction(a);
  }
  // The images of the toolbar's buttons (the menus show the captions); "Repeat" shows whether it is on.
  const QImage strip = ToolbarImageStrip();
  const std::pair<QAction*, int> images[] = {
      {ActionByName("ActionPreviousMessage"), kImagePrevious},
      {ActionByName("ActionNextMessage"), kImageNext},
      {ActionByName("ActionPageUp"), kImagePageUp},
      {ActionByName("ActionPageDown"), kImagePageDown},
      {ActionByName("ActionFindPreviousLikeThis"), kImageFindPrevious},
      {ActionByName("ActionFindNextLikeThis"), kImageFindNext},
      {FActionAutoScroll, kImageAutoScroll},
      {load, kImageLoad},
      {saveAll, kImageSaveAll},
      {find, kImageFind},
      {findAgain, kImageFindAgain},
      {play, kImagePlay},
      {step, kImageStep},
      {pause, kImagePause},
      {stop, kImageStop},
      {repeat, kImageRepeat},
  };
  for (const auto& [action, index] : images) SetActionImage(action, strip, index);
  connect(repeat, &QAction::toggled, this, [repeat, strip](bool on) {
    SetActionImage(repeat, strip, on ? kImageRepeatOn : kImageRepeat);
  });
  // The buttons are Tab stops: a user without a pointer reaches each command, not only those with a shortcut
  // (Space presses the button that has the focus).
  for (QAction* a : ToolBar1->actions())
    if (QWidget* button = ToolBar1->widgetForAction(a); button && !a->isSeparator()) {
      button->setFixedSize(28, 30);
      button->setFocusPolicy(Qt::TabFocus);
    }
  // A console owning its store follows nothing and saves everything it has through "Save messages as...".
  if (FOwnsMessages) {
    follow->setVisible(false);
    stopFollow->setVisible(false);
    saveAll->setVisible(false);
  }
  if (FListMode) {
    follow->setVisible(false);
    stopFollow->setVisible(false);
  }
  playbackMenu->setVisible(FOwnsMessages && !FListMode);

  TimerActions = new QTimer(this);
  TimerActions->setObjectName("TimerActions");
  TimerActions->setInterval(250);
  connect(TimerActions, &QTimer::timeout, this, [this] { UpdateActions(); });
}

void TFormMessageConsole::UpdateActions() {
  TConsoleActionInput in;
  in.HasStore = FMessages != nullptr;
  in.StoreCount = FMessages ? FMessages->CountAll() : 0;
  in.TotalMessages = FTotalMessages;
  in.FilteredMessages = FFilteredMessages;
  in.Busy = FBusy;
  in.Playing = Playing();
  in.MemoryLow = IsMemoryLow();
  in.OwnsStore = FOwnsMessages;
  in.ListMode = FListMode;
  in.RowClicked = FClickedMessage != nullptr;
  in.ClickedHighlighted = FHighlights->IsHighlighted(FClickedMessage.get());
  in.Following = FQueue.Following();
  in.HighlightCount = FHighlights->Count();
  in.MaxHighLights = FMaxHighLights;
  const TConsoleActionStates s = ConsoleActionStates(in);
  auto set = [this](const char* name, bool on) {
    if (QAction* a = ActionByName(name)) a->setEnabled(on);
  };
  set("ActionClear", s.Clear);
  set("ActionLoadMessages", s.Load);
  set("ActionSaveAllMessages", s.SaveAll);
  set("ActionExportMessages", s.Export);
  set("ActionSaveMessages", s.SaveFiltered);
  set("ActionPlay", s.Play);
  set("ActionStep", s.Step);
  set("ActionPause", s.Pause);
  set("ActionStop", s.Stop);
  set("ActionFiltersEnabled", s.FiltersEnabled);
  MenuMessageFilters->setEnabled(s.FiltersEnabled);
  set("ActionFind", s.Find && !FBusy);
  set("ActionFindAgain", s.FindAgain && !FBusy);
  set("ActionFollowThis", s.FollowThis);
  set("ActionStopFollow", s.StopFollow);
  set("ActionHighlightThis", s.HighlightThis);
  set("ActionRemoveHighlight", s.RemoveHighlight);
  set("ActionClearHighlights", s.ClearHighlights);
  UpdateSelectionActions();
  int64_t mn = 0, mx = 0, total = 0;
  FMessages->GetViewMinMax(mn, mx, total);
  const bool selected = FSelectedMessage != nullptr;
  set("ActionFindNextLikeThis", selected && FSel.SelIndex < mx - 1);
  set("ActionFindPreviousLikeThis", selected && FSel.SelIndex > mn);
}

// ---- find ------------------------------------------------------------------------------------------------

void TFormMessageConsole::Find() {
  if (FBusy || FFilteredMessages <= 0) return;
  if (!SharedFindDialog()) SharedFindDialog() = new TFormFindMessage(this);
  TFormFindMessage* dialog = SharedFindDialog();
  TDateTime first = 0, last = 0;
  FMessages->GetTimeMinMax(first, last);
  dialog->SetDefStartEndTime(first, last);
  if (dialog->exec() != QDialog::Accepted) return;
  FFoundIndex = FSel.SelIndex;
  FFindForward = dialog->FindForward();
  FindAgain();
}

void TFormMessageConsole::FindAgain() {
  if (FBusy || !SharedFindDialog()) return;
  // The shared dialog keeps the last rule, so any console repeats the last search.
  const TFindAgainResult r = tidewell::FindAgain(*FMessages, SharedFindDialog()->GetRawFind(), FFoundIndex, FFindForward);
  FFoundIndex = r.FoundIndex;
  if (!r.Msg) {
    ClearSelection();
    FGrid->update();
    FGrid->TellReaders();
    return;
  }
  FSel.Clear();
  FSel.SelIndex = r.FoundIndex;
  FSelectedMessage = r.Msg;
  IRawMessagePtr msg = r.Msg;
  FFormMessageInfo->UpdateHtml(false, [msg](std::string& s) { msg->GetAsHtml(&s); });
  RefreshView(r.Top, true);
}

// ---- follow ----------------------------------------------------------------------------------------------

void TFormMessageConsole::FollowThis() {
  if (!FClickedMessage || FQueue.Following() || FListMode || FOwnsMessages) return;
  FActionAutoScroll->setChecked(false);  // the followed row stands still only without auto scroll
  SetFollowMessage(FClickedMessage);
  if (!FFormMessageInfo->Docked()) FFormMessageInfo->show();
  FInfoDock->PageShown();  // docked, the followed message's page shows beside the grid
  FClickedMessage.reset();
  UpdateActions();
}

void TFormMessageConsole::StopFollow() {
  if (!FQueue.Following()) return;
  SetFollowMessage(nullptr);
  int64_t index = 0;
  IRawMessagePtr msg;
  FQueue.TakeFollow(index, msg);  // NewFollowIndex back to 0
  FGrid->update();
  UpdateActions();
}

// ---- highlights ------------------------------------------------------------------------------------------

void TFormMessageConsole::SetMaxHighLights(int32_t value) {
  FMaxHighLights = value;
  FHighlights->SetMaxMatch(value);
}

void TFormMessageConsole::HighlightThis() {
  IRawMessagePtr clicked = FClickedMessage;
  FClickedMessage.reset();
  if (!clicked || FHighlights->Count() >= FMaxHighLights) return;
  QColorDialog dialog(Qt::red, this);
  dialog.setObjectName("ColorDialog");
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return;
  const QColor c = dialog.selectedColor();
  FHighlights->Add(*clicked, static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16)));
  SaveHighlights();
  FGrid->update();
  UpdateActions();
}

void TFormMessageConsole::RemoveHighlight() {
  if (!FClickedMessage) return;
  FHighlights->Remove(FClickedMessage.get());
  SaveHighlights();
  FGrid->update();
  UpdateActions();
}

void TFormMessageConsole::ClearHighlights() {
  FHighlights->Clear();
  SaveHighlights();
  FGrid->update();
  UpdateActions();
}

void TFormMessageConsole::SaveHighlights() {
  SetSharedSetting(EditMessageHighlights, FHighlights->SaveText());
}

void TFormMessageConsole::LoadHighlights() { FHighlights->LoadText(EditMessageHighlights->text().toStdString()); }

// ---- filters ---------------------------------------------------------------------------------------------

void TFormMessageConsole::SetMaxFilters(int32_t value) {
  FMaxFilters = value;
  if (FOwnsMessages) {
    FMessages->SetMaxFilters(value);
    LoadFilters();
  }
}

void TFormMessageConsole::SetUseCommonFilters(bool value) {
  if (!FFilterSets.SetUseCommonFilters(value)) return;
  const std::string section = TConsoleFilterSets::SettingsSection(value, ConsoleSettingsName());
  for (TEditIni* e : {EditMessageAcceptFilters, EditMessageDismissFilters}) {
    // Only read from the other section: what the holder held belongs to the section it leaves, and saving the
    // text cleared for a missing entry would wipe the filters kept in the new one.
    TIniSave* ini = e->Ini();
    const bool autoSave = ini->AutoSave();
    ini->SetAutoSave(false);
    ini->SetIniSection(section);
    e->setText("");
    ini->Read();
    ini->SaveOld(e->text().toStdString());
    ini->SetAutoSave(autoSave);
  }
  LoadFilters();
}

void TFormMessageConsole::LoadFilters() {
  FFilterSets.LoadFilters(EditMessageDismissFilters->text().toStdString(),
                          EditMessageAcceptFilters->text().toStdString(), *FMessages);
}

void TFormMessageConsole::StoreFilters() {
  if (const TMessageFilters* d = FFilterSets.Dismiss()) SetSharedSetting(EditMessageDismissFilters, d->GetFilters());
  if (const TMessageFilters* a = FFilterSets.Accept()) SetSharedSetting(EditMessageAcceptFilters, a->GetFilters());
}

IRawMessagePtr TFormMessageConsole::TopMessage() const {
  return FViewMessages.empty() ? nullptr : FViewMessages.front();
}

void TFormMessageConsole::EditFilters(bool Dismiss) {
  if (FBusy || Playing()) return;
  if (!SharedFiltersDialog()) SharedFiltersDialog() = new TFormMessageFilters(this);
  TFormMessageFilters* dialog = SharedFiltersDialog();
  TDateTime first = 0, last = 0;
  FMessages->GetTimeMinMax(first, last);
  dialog->SetDefStartEndTime(first, last);
  dialog->setWindowTitle(Dismiss ? "Dismiss filters" : "Accept filters");
  // The dialog edits copies of the rules: the set changes only on OK.
  const TMessageFilters none;
  const TMessageFilters* current = Dismiss ? FFilterSets.Dismiss() : FFilterSets.Accept();
  if (dialog->Edit(current ? *current : none) != QDialog::Accepted) return;
  TMessageFilters& set = Dismiss ? FFilterSets.EnsureDismissFilters() : FFilterSets.EnsureAcceptFilters();
  dialog->GetFilters(&set);
  const IRawMessagePtr top = TopMessage();
  ActionByName("ActionFiltersEnabled")->setChecked(true);
  if (Dismiss)
    FMessages->SetDismissFilters(set.GetFilters());
  else
    FMessages->SetAcceptFilters(set.GetFilters());
  StoreFilters();
  ApplyFiltering(top);
}

void TFormMessageConsole::SetFiltersEnabled(bool on) {
  if (Playing()) return;
  QAction* a = ActionByName("ActionFiltersEnabled");
  if (a->isChecked() != on) a->setChecked(on);
  ApplyFiltering(TopMessage());
}

void TFormMessageConsole::ApplyFiltering(const IRawMessagePtr& top) {
  const bool on = ActionByName("ActionFiltersEnabled")->isChecked();
  const int64_t pos = ApplyFilteringKeepingTop(*FMessages, on, top);
  FFilteredMessages = -1;
  UpdateCounts(true);
  RefreshView(pos >= 0 ? pos : FScroll.Minimum(), true);
  FGrid->update();
  UpdateActions();
}

// ---- load and save ---------------------------------------------------------------------------------------

void TFormMessageConsole::StartLoadSave(bool ALoading) {
  FLoading = ALoading;
  FBusy = true;
  if (!FFormLoadProgress) FFormLoadProgress = std::make_unique<TFormProgress>(nullptr);
  FFormLoadProgress->Logic().SetOnProgress([this](double) { return LoadSaveProgress(); });
  FFormLoadProgress->Start(x() + 50, y() + 100, ALoading ? "Start loading messages..." : "Start saving messages...",
                           ALoading ? "Message loading progress" : "Message saving progress", 10000, 50);
  FFormLoadProgress->Logic().ShowCancel(true);
  UpdateActions();
}

void TFormMessageConsole::EndLoadSave() {
  FBusy = false;
  FLoading = false;
  UpdateActions();
}

bool TFormMessageConsole::LoadSaveProgress() {
  UpdateCounts(false);
  // The first page fills while the file loads.
  if (FLoading && static_cast<int>(FViewMessages.size()) < FVisibleLines) {
    RefreshView(0, true);
    FGrid->repaint();
  }
  return true;
}

void TFormMessageConsole::LoadMessages() {
  if (FBusy || Playing() || IsMemoryLow()) return;
  const auto pairs = SplitFileFilter(kLoadMessagesFilter);
  QStringList filters;
  for (const TFileFilterPair& p : pairs) filters << QString::fromStdString(DialogFilterText(p));
  QFileDialog dialog(this, "Load messages", QString::fromStdString(LoadMessagesInitialDir()));
  dialog.setObjectName("LoadMessagesDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  const int index = LoadFilterIndexFromText(EditLoadMessagesFileFilterIndex->text().toStdString());
  if (index >= 1 && index <= filters.size()) dialog.selectNameFilter(filters[index - 1]);
  const bool ok = dialog.exec() == QDialog::Accepted;
  // The chosen filter is kept whether the dialog was confirmed or not.
  const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (chosen >= 1) SetSharedSetting(EditLoadMessagesFileFilterIndex, std::to_string(chosen));
  if (!ok || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().first();
  const std::string folder = QFileInfo(file).absolutePath().toStdString();
  if (folder != LoadMessagesInitialDir()) {
    LoadMessagesInitialDir() = folder;
    SetSharedSetting(EditLoadMessagesInitialDir, folder);
  }
  LoadFile(file.toStdString());
}

void TFormMessageConsole::LoadFile(const std::string& FileName) {
  if (FBusy || Playing()) return;
  ClearMessages();
  StartLoadSave(true);
  FFormLoadProgress->ProcessMessages();
  try {
    const TLogLoadReport report = LoadMessageFile(FileName, *FMessages, FFormLoadProgress->ProgressInterface());
    // A file with more messages than the store holds: the store kept the newest; the user learns how many
    // were read and how many kept (the last pass closed the window, so it opens again for this).
    const int64_t read = FMessages->TotalAll(), kept = FMessages->CountAll();
    if (read > kept && !report.Cancelled) {
      FFormLoadProgress->Start(x() + 50, y() + 100, "", "Message loading progress", 10000, 0);
      FFormLoadProgress->Logic().EndProgress(LoadKeptText(read, kept, report.Skipped), std::chrono::milliseconds(10000),
                                             true);
    }
  } catch (const std::exception& e) {
    // The store keeps what was read; the user sees why the load ended.
    FFormLoadProgress->Logic().EndProgressError(e.what(), std::chrono::milliseconds(10000), true);
  }
  UpdateCounts(false);
  RefreshView(0, true);
  FGrid->update();
  EndLoadSave();
}

void TFormMessageConsole::SaveMessagesAs(bool Filtered, bool Export) {
  // Saving only reads the store, as the playback does: it may run while playing.
  if (FBusy) return;
  if (Export && !FExcelTested) {
    FHasExcel = IsExcelAvailable();
    FExcelTested = true;
  }
  const std::string filter = Export ? ExportMessagesFilter(FHasExcel) : kSaveMessagesFilter;
  const auto pairs = SplitFileFilter(filter);
  QStringList filters;
  for (const TFileFilterPair& p : pairs) filters << QString::fromStdString(DialogFilterText(p));
  const int index = Export ? ExportFilterIndex(pairs, EditFormatFilter->text().toStdString()) : 1;
  const std::string name =
      DefaultLogFileName(UtcToLocal(UtcNow()), Export ? "_Tidewell_export" : "_Tidewell_log");
  QFileDialog dialog(this, Export ? "Export messages" : "Save messages",
                     QString::fromStdString(SaveMessagesInitialDir()));
  dialog.setObjectName("SaveMessagesDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters[index - 1]);
  dialog.selectFile(QString::fromStdString(name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const int chosen = std::max<int>(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
  TSaveMessagesFormat format = tmsf_Simulator;
  if (Export) {
    format = ExportFormatForIndex(chosen);
    SetSharedSetting(EditFormatFilter, pairs[chosen - 1].Description);
  }
  const std::string file =
      FileNameWithExtension(dialog.selectedFiles().first().toStdString(), pairs[chosen - 1].Mask);
  SaveMessagesInitialDir() = QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
  SetSharedSetting(EditSaveMessagesInitialDir, SaveMessagesInitialDir());
  SaveToFile(file, format, Filtered);
}

void TFormMessageConsole::SaveToFile(const std::string& FileName, TSaveMessagesFormat Format, bool Filtered) {
  if (FBusy) return;
  StartLoadSave(false);
  FFormLoadProgress->ProcessMessages();
  try {
    FMessages->SaveMessages(FileName, Format, FFormLoadProgress->ProgressInterface(), Filtered);
  } catch (const std::exception& e) {
    FFormLoadProgress->Logic().EndProgressError(e.what(), std::chrono::milliseconds(10000), true);
  }
  EndLoadSave();
}

// ---- playback --------------------------------------------------------------------------------------------

bool TFormMessageConsole::Playing() const { return FPlayback && FPlayback->Playing(); }

// While a log loads too: the playback takes the messages from the store under its lock and goes on with those
// that arrive.
void TFormMessageConsole::Play() {
  if (!FOwnsMessages) return;
  FPlayback->Play(FMessages, ActionByName("ActionRepeat")->isChecked());
  UpdateActions();
}

void TFormMessageConsole::Step() {
  if (!FOwnsMessages) return;
  FPlayback->Step(FMessages);
  UpdateActions();
}

void TFormMessageConsole::Pause() {
  FPlayback->Pause();
  UpdateActions();
}

void TFormMessageConsole::StopPlayback() {
  FPlayback->Stop();
  UpdateActions();
}

}  // namespace tidewell
