/*
 * Shows the bus's devices as a hand-painted grid that holds no rows of its own: what it draws,
 * counts and selects comes from the view object, and user input goes back to it through hooks set
 * by the window. A device notice may arrive on another thread, so it is queued in the view and
 * posted as a message; the GUI thread then starts a short timer whose tick refreshes the rows.
 * After a change the window brings the scroll bar, the total, the screen reader and the painting
 * back in line with the view. The highlight rules are one set shared by the open windows and kept
 * in the settings.
 */
#include "node/ui/form_device_list.h"

#include "foundation/settings.h"
#include "foundation/ui/accessible_table.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/save_pos.h"
#include "node/io_wiring.h"
#include "node/ui/info_dock.h"
#include "node/ui/n2k_device_info_item.h"
#include "node/ui/ui_services.h"
#include "platform/ui/posted_message.h"

#include <QAccessible>
#include <QAction>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

namespace tidewell {

namespace {

// SaveHighlights and LoadHighlights must use the same section and item. Changing either string
// makes rules already stored on a machine unreachable.
constexpr const char* kHighlightsSection = "FormMessageConsole-Params";
constexpr const char* kHighlightsItem = "ItemHighlights";
constexpr const char* kParamsSection = "FormDeviceList-Params";
constexpr const char* kInfoWidthItem = "ItemInfoWidth";
constexpr double kDefaultInfoWidth = 710;

QColor ToQColor(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// The highlight rules every device list window shares.
std::shared_ptr<TDeviceHighlights> SharedHighlights() {
  // Only a weak reference is kept here, so the set lives as long as some window holds it. After
  // the last window is gone the next one gets a fresh set, which LoadHighlights fills at its first
  // show. The check and the store are not guarded by a lock, so calls belong on the GUI thread.
  static std::weak_ptr<TDeviceHighlights> shared;
  auto h = shared.lock();
  if (!h) {
    h = std::make_shared<TDeviceHighlights>();
    shared = h;
  }
  return h;
}

// The grid as a screen reader reads it: a table of the devices the window counts ("Total devices"), a row a
// device (its list position and the device at it), the selected device's source holding the focus and described
// by its model. A device the screen does not show yet (one that has only claimed its address, until the next
// refresh) is not read either; a row on screen reads the texts the screen shows.
class TDeviceListGridAccessible final : public TAccessibleTable {
 public:
  explicit TDeviceListGridAccessible(TDeviceListGrid* grid) : TAccessibleTable(grid) {}
  TDeviceListGrid* Grid() const { return static_cast<TDeviceListGrid*>(widget()); }
  TDeviceListView& View() const { return Grid()->View(); }
  // Rows outside the counted list give null without asking the device list, so callers test the
  // result instead of checking the range themselves.
  TN2kBusDevicePtr DeviceAt(int row) const {
    return row >= 0 && row < Rows() ? View().Devices().GetDevice(row) : nullptr;
  }
  // The texts of a row: those on screen for a shown row, else the device's own.
  std::array<std::string, DeviceListColumnCount> RowTexts(int row) const {
    // Turns a list row into a screen row. With ten devices shown from position 20, row 23 is
    // screen row 3 and gets the painted texts, while row 35 gives 15 and is read from its device.
    const int64_t onScreen = row - View().Position();
    if (onScreen >= 0 && onScreen < static_cast<int64_t>(View().ViewDevices().size()))
      return View().RowTexts(static_cast<int>(onScreen));
    // A row without a device still yields a full array of empty texts, so callers may index any
    // column without a check.
    const TN2kBusDevicePtr d = DeviceAt(row);
    return d ? DeviceRowTexts(*d) : std::array<std::string, DeviceListColumnCount>{};
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return QStringLiteral("Devices");
    return TAccessibleTable::text(t);
  }
  int Rows() const override { return static_cast<int>(std::clamp<int64_t>(View().Total(), 0, INT_MAX)); }
  int Columns() const override { return DeviceListColumnCount; }
  // A key joins the row with the address of its device, so a reader's remembered row counts as the
  // same one only while the same device stands there. The address is compared, never followed.
  TAccessibleRowKey RowKey(int row) const override {
    const TN2kBusDevicePtr d = DeviceAt(row);
    return d ? TAccessibleRowKey{row, static_cast<int64_t>(reinterpret_cast<intptr_t>(d.get()))} : TAccessibleRowKey{};
  }
  int RowOfKey(const TAccessibleRowKey& key) const override {
    // The range test comes before the narrowing to int; a key too large for int would otherwise
    // wrap onto some other row. A device that has moved to another row gives -1.
    return key.Key >= 0 && key.Key < INT_MAX && RowKey(static_cast<int>(key.Key)) == key ? static_cast<int>(key.Key)
                                                                                         : -1;
  }
  QString Heading(int column) const override {
    return QString::fromStdString(DeviceListColumns()[static_cast<size_t>(column)].GetCaption());
  }
  QString CellText(int row, int column) const override {
    return QString::fromStdString(RowTexts(row)[static_cast<size_t>(column)]);
  }
  QString CellDescription(int row, int column) const override {
    // The description hangs on the source cell alone, so the model and manufacturer are not
    // repeated for the other cells of the row.
    if (column != FocusColumn() || !DeviceAt(row)) return {};
    const auto texts = RowTexts(row);
    return QString::fromStdString(texts[ColModelID] + ", " + texts[ColManufacturer]);
  }
  // Works in the grid's own pixels and must match the geometry of paintEvent. A negative row means
  // the header, and a row not on screen gives an empty rectangle. Screen row 2 starts at 28 + 1 +
  // 2 * 15 = 59.
  QRect CellRect(int row, int column) const override {
    const std::vector<int> widths = Grid()->ColumnWidths();
    int x = 0;
    for (int c = 0; c < column; ++c) x += widths[static_cast<size_t>(c)] + TDeviceListGrid::GridLineWidth;
    const int w = widths[static_cast<size_t>(column)];
    if (row < 0) return QRect(x, 0, w, Grid()->HeaderHeight());
    const int64_t onScreen = row - View().Position();
    if (onScreen < 0 || onScreen >= static_cast<int64_t>(View().ViewDevices().size())) return {};
    const int y = Grid()->HeaderHeight() + TDeviceListGrid::GridLineWidth +
                  static_cast<int>(onScreen) * (TDeviceListGrid::DefaultRowHeight + TDeviceListGrid::GridLineWidth);
    return QRect(x, y, w, TDeviceListGrid::DefaultRowHeight) & Grid()->rect();
  }
  // The reverse of CellRect: at y 59 with the view at position 20, screen row 2 becomes list row
  // 22. A grid line counts with the column to its left, so there is no gap between cells. The
  // answer is false right of the last column and below the shown devices; the header is a hit with
  // row -1.
  bool CellAt(const QPoint& at, int& row, int& column) const override {
    const std::vector<int> widths = Grid()->ColumnWidths();
    column = -1;
    for (int c = 0, x = 0; c < static_cast<int>(widths.size()); ++c) {
      if (at.x() >= x && at.x() < x + widths[static_cast<size_t>(c)] + TDeviceListGrid::GridLineWidth) column = c;
      x += widths[static_cast<size_t>(c)] + TDeviceListGrid::GridLineWidth;
    }
    const int dataRow = Grid()->DataRowAt(at.y());
    row = dataRow < 0 ? -1 : static_cast<int>(dataRow + View().Position());
    return column >= 0 && (dataRow < 0 || dataRow < static_cast<int>(View().ViewDevices().size()));
  }
  bool IsRowSelected(int row) const override {
    const TDeviceListView& v = View();
    // The range from start to end counts only while something is selected, that is with an index
    // of zero or more. The last test accepts the selected row by itself, provided a device is
    // still there.
    return v.AllSelected() || (v.SelIndex() >= 0 && v.SelStart() <= row && row <= v.SelEnd()) ||
           (row == v.SelIndex() && DeviceAt(row));
  }
  // Selecting from a reader takes the path of a plain left click, so the selection, the
  // information page, the scroll bar and the painting follow as they do for the mouse. It fails
  // when the row has no device or the hook is not set.
  bool SelectOneRow(int row) override {
    if (!DeviceAt(row) || !Grid()->OnMouseDown) return false;
    // The click handler expects a screen row, so a row out of view is scrolled in first. The
    // screen row is then worked out from the position after the scrolling, not before it.
    if (row < View().Position() || row >= View().Position() + View().VisibleLines()) View().ScrollTo(row);
    Grid()->OnMouseDown(static_cast<int>(row - View().Position()), Qt::LeftButton, false);
    return true;
  }
  int FocusRow() const override {
    const int64_t row = View().SelIndex();
    // A selection index alone is not enough: it must lie within the counted rows and still have a
    // device, else no row has the focus.
    return row >= 0 && row < Rows() && View().SelectedDevice() ? static_cast<int>(row) : -1;
  }
  // The source address: of the cells of a row, the one that tells it from the others.
  int FocusColumn() const override { return ColSource; }
};

// Qt asks with class names and takes null as "not mine", going on to its other factories. The
// interface returned here belongs to Qt from then on.
QAccessibleInterface* DeviceListGridAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String(TDeviceListGrid::staticMetaObject.className()))
    if (auto* grid = qobject_cast<TDeviceListGrid*>(object)) return new TDeviceListGridAccessible(grid);
  return nullptr;
}

}  // namespace

// ---- TDeviceListGrid --------------------------------------------------------------------------------------------

TDeviceListGrid::TDeviceListGrid(TDeviceListView& View, QWidget* parent) : QWidget(parent), FView(View) {
  setObjectName("StringGrid1");
  // The minimum width is the sum of the columns with their lines, so a narrow window makes the
  // surrounding scroll area scroll sideways instead of squeezing the columns.
  int columnsWidth = 0;
  for (const auto& c : DeviceListColumns()) columnsWidth += c.Width + GridLineWidth;
  setMinimumSize(std::max(240, columnsWidth), 64);
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background before painting, so paintEvent has to cover the whole
  // widget itself; its first fill does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QFont f("Tahoma");
  f.setPixelSize(11);
  setFont(f);
  // Runs for every grid built; Qt ignores a factory it already has.
  QAccessible::installFactory(DeviceListGridAccessibleFactory);
}

void TDeviceListGrid::TellReaders() {
  // The table is looked up only while accessibility is active, so frequent refreshes cost nothing
  // when no reader runs.
  if (TAccessibleTable* table = QAccessible::isActive() ? TAccessibleTable::Of(this) : nullptr) table->TellReaders();
}

void TDeviceListGrid::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The reader hears the device the keys start from.
  TAccessibleTable::TellFocusAfterFocusIn(this);
}

int TDeviceListGrid::DataRowAt(int y) const {
  // The header is 28 pixels and its line one, so y below 29 gives -1. From 29 to 43 is row 0, with
  // the line under the row counted as part of it, and 44 starts row 1. There is no upper bound: a
  // point under the last device gives a row number without a device, which the caller must expect.
  if (y < HeaderHeight() + GridLineWidth) return -1;
  return (y - HeaderHeight() - GridLineWidth) / (DefaultRowHeight + GridLineWidth);
}

int TDeviceListGrid::VisibleLinesFor(int clientHeight) const {
  return clientHeight / (GridLineWidth + DefaultRowHeight) - FixedRows + 1;
}

std::vector<int> TDeviceListGrid::ColumnWidths() const {
  std::vector<int> widths;
  for (const auto& c : DeviceListColumns()) widths.push_back(c.Width);
  // The last column reaches to the grid's width.
  int left = 0;
  // Sums every column but the last. Writing the test as i + 1 keeps the unsigned size from
  // wrapping below zero.
  for (size_t i = 0; i + 1 < widths.size(); ++i) left += widths[i] + GridLineWidth;
  // The last column only ever grows: with 300 pixels taken by the others, a grid 500 wide gives it
  // 200, or its own width if that is more.
  widths.back() = std::max(widths.back(), width() - left);
  return widths;
}

void TDeviceListGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const std::vector<int> widths = ColumnWidths();
  const auto& columns = DeviceListColumns();
  const QColor lineColor(0xC0, 0xC0, 0xC0);
  // Read once per painting, so all rows are judged by age against the same moment.
  const TDateTime now = Now ? Now() : LocalTimeNow();
  // Paints one cell, background first and then text, with whatever font the painter has at the
  // time. Its outline has the colour of the fill, and the rectangle is cut by one pixel because
  // drawRect's outline adds one; the result covers exactly the cell and leaves the line pixels
  // free.
  auto cell = [&](const QRect& r, const QColor& bg, const QColor& fg, const QString& text, bool wrap) {
    p.setPen(bg);
    p.setBrush(bg);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(fg);
    const QRect textRect = r.adjusted(4, 0, -2, 0);
    // A cell text wider than its column ends with an ellipsis, so that a cut text is seen to be cut.
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | (wrap ? Qt::TextWordWrap : 0),
               wrap ? text : p.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
  };
  // Header row: bold, white, word-wrapped into its doubled height.
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  int x = 0;
  for (size_t c = 0; c < widths.size(); ++c) {
    cell(QRect(x, 0, widths[c], HeaderHeight()), Qt::white, Qt::black, QString::fromStdString(columns[c].GetCaption()),
         true);
    x += widths[c] + GridLineWidth;
  }
  // Back to the normal font before the rows: the ellipsis is measured with the painter's current
  // font, and bold metrics would cut texts too early.
  p.setFont(font());
  const int rows = FView.VisibleLines();
  for (int r = 0; r < rows; ++r) {
    const int y = HeaderHeight() + GridLineWidth + r * (DefaultRowHeight + GridLineWidth);
    // The view's line count can reach past the bottom edge: VisibleLinesFor gives 26 for a height
    // of 400, and row 25 would begin at y 404.
    if (y > height()) break;
    const TRowColors colors = FView.RowColors(r, now);
    const auto texts = FView.RowTexts(r);
    x = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
      cell(QRect(x, y, widths[c], DefaultRowHeight), ToQColor(colors.Background), ToQColor(colors.Text),
           QString::fromStdString(texts[c]), false);
      x += widths[c] + GridLineWidth;
    }
  }
  // Grid lines.
  p.setPen(lineColor);
  // The lines go into the one-pixel gaps left between the cells. They run the full height, also
  // below the last row.
  x = 0;
  for (int w : widths) {
    x += w;
    p.drawLine(x, 0, x, height());
    x += GridLineWidth;
  }
  p.drawLine(0, HeaderHeight(), width(), HeaderHeight());
  for (int r = 0; r < rows; ++r) {
    // Same row start as in the cell loop plus the row height, so the first line lies at 43,
    // directly under row 0. The two formulas have to change together.
    const int y = HeaderHeight() + GridLineWidth + r * (DefaultRowHeight + GridLineWidth) + DefaultRowHeight;
    p.drawLine(0, y, width(), y);
  }
}

void TDeviceListGrid::mousePressEvent(QMouseEvent* event) {
  setFocus();
  // A press on the header is passed on too, with row -1; it is for the handler to tell it apart.
  if (OnMouseDown)
    OnMouseDown(DataRowAt(static_cast<int>(event->position().y())), event->button(),
                event->modifiers().testFlag(Qt::ShiftModifier));
  event->accept();
}

void TDeviceListGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the first press of a double click as an ordinary press, so the row is already
  // selected when this hook runs and no row needs to be passed.
  if (event->button() == Qt::LeftButton && OnDoubleClick) OnDoubleClick();
  event->accept();
}

void TDeviceListGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (OnResize) OnResize();
}

void TDeviceListGrid::wheelEvent(QWheelEvent* event) {
  // Whole rows, what is left of a turn kept for the next one.
  const int rows = FWheel.Take(event->angleDelta().y());
  // The sign turns because Qt counts a turn away from the user as positive, while that must move
  // towards the top of the list. A notch of 120 over rows of 14 is 8 rows, passed as -8, with 8
  // units left over.
  if (OnExtScroll && rows != 0) OnExtScroll(-rows);
  event->accept();  // handled in every case: the grid never scrolls itself
}

// ---- TFormDeviceList --------------------------------------------------------------------------------------------

TFormDeviceList::TFormDeviceList(TN2kDevices& ADevices, std::function<int()> RequestSource, QWidget* AOwner)
    : QWidget(AOwner, Qt::Window), FDevices(ADevices), FView(ADevices), FHighlights(SharedHighlights()) {
  setObjectName("FormDeviceList");
  setWindowTitle("Device list");
  resize(1027, 400);
  // The view receives a bare pointer; ownership stays with FHighlights, which this window holds
  // for its lifetime.
  FView.SetHighlights(FHighlights.get());
  // The limit applies to the shared set, so the two allowed rules are a total over all device list
  // windows, not two for each.
  FHighlights->SetMaxMatch(FMaxHighLights);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  SplitterMessageInfo = new QSplitter(Qt::Horizontal, this);
  SplitterMessageInfo->setObjectName("SplitterMessageInfo");
  auto* panelMessageList = new QWidget(SplitterMessageInfo);
  panelMessageList->setObjectName("PanelMessageList");
  auto* listLayout = new QHBoxLayout(panelMessageList);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  // The grid scrolls sideways only; its rows are scrolled by SBMessages.
  auto* gridArea = new QScrollArea(panelMessageList);
  gridArea->setObjectName("GridArea");
  gridArea->setFrameShape(QFrame::NoFrame);
  gridArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the grid fill the area when there is room, which is what allows its last column to
  // stretch, but not shrink below its minimum size.
  gridArea->setWidgetResizable(true);
  // The keys go to the grid: the area around it is no stop of its own.
  gridArea->setFocusPolicy(Qt::NoFocus);
  StringGrid1 = new TDeviceListGrid(FView, gridArea);
  gridArea->setWidget(StringGrid1);
  SBMessages = new QScrollBar(Qt::Vertical, panelMessageList);
  SBMessages->setObjectName("SBMessages");
  listLayout->addWidget(gridArea, 1);
  listLayout->addWidget(SBMessages);
  FPanelDock = new QWidget(SplitterMessageInfo);
  FPanelDock->setObjectName("PanelDock");
  auto* dockLayout = new QVBoxLayout(FPanelDock);
  dockLayout->setContentsMargins(0, 0, 0, 0);
  SplitterMessageInfo->addWidget(panelMessageList);
  SplitterMessageInfo->addWidget(FPanelDock);
  // Extra width goes to the list when the window grows, and the docked page keeps its width.
  SplitterMessageInfo->setStretchFactor(0, 1);
  SplitterMessageInfo->setStretchFactor(1, 0);
  // The dock does not know the settings: it gets one function to read the kept width and one to
  // write it. The width is stored as a floating-point number and rounded to whole pixels when
  // read.
  FInfoDock = std::make_unique<TInfoDock>(
      SplitterMessageInfo, FPanelDock,
      [] {
        return static_cast<int>(std::lround(ReadSettingFloat("", kParamsSection, kInfoWidthItem, kDefaultInfoWidth)));
      },
      static_cast<int>(kDefaultInfoWidth),
      [](int width) { WriteSettingFloat("", kParamsSection, kInfoWidthItem, width, 0); });
  layout->addWidget(SplitterMessageInfo, 1);

  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(33);
  auto* bottom = new QHBoxLayout(panel1);
  FLabelPromptTotalItems = new QLabel(panel1);
  FLabelPromptTotalItems->setObjectName("LabelPromptTotalItems");
  FLabelTotalItems = new QLabel("0", panel1);
  FLabelTotalItems->setObjectName("LabelTotalItems");
  FLabelTotalItems->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FLabelTotalItems->setMinimumWidth(60);
  bottom->addWidget(FLabelPromptTotalItems);
  bottom->addWidget(FLabelTotalItems);
  bottom->addStretch(1);
  layout->addWidget(panel1);

  // Actions and the popup. "Copy", "Select all", "Find" and "Find again" have nothing to do here and are
  // not offered.
  auto action = [this](const char* name, const char* caption, void (TFormDeviceList::*f)()) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, f] { (this->*f)(); });
    return a;
  };
  ActionClearMessages = action("ActionClearMessages", "Clear", &TFormDeviceList::ClearMessages);
  // Built apart from the helper, whose slots take no argument: this action has to pass true so
  // that the page opens even when it is hidden.
  ActionShowMessageInfo = new QAction("Show details...", this);
  ActionShowMessageInfo->setObjectName("ActionShowMessageInfo");
  connect(ActionShowMessageInfo, &QAction::triggered, this, [this] { ShowSelectedInfo(true); });
  ActionHighlightThis = action("ActionHighlightThis", "Highlight this...", &TFormDeviceList::HighlightThis);
  ActionRemoveHighlight =
      action("ActionRemoveHighlight", "Remove highlight from this", &TFormDeviceList::RemoveHighlight);
  ActionClearHighlights = action("ActionClearHighlights", "Clear highlights", &TFormDeviceList::ClearHighlights);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  PopupMenu1->addAction(ActionClearMessages);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(ActionShowMessageInfo);
  PopupMenu1->addAction(ActionHighlightThis);
  PopupMenu1->addAction(ActionRemoveHighlight);
  PopupMenu1->addAction(ActionClearHighlights);
  // The enabled states depend on the device last clicked and on rules that another window may have
  // changed, so they are worked out each time the menu is about to open.
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { UpdateActions(); });

  FTimerAddStrings = new QTimer(this);
  FTimerAddStrings->setObjectName("TimerAddStrings");
  FTimerAddStrings->setInterval(250);
  // Never early (a coarse timer may fire 5% early): at most four refreshes a second.
  FTimerAddStrings->setTimerType(Qt::PreciseTimer);
  // Connected but not started: the timer runs only after a device notice, see event().
  connect(FTimerAddStrings, &QTimer::timeout, this, [this] { TimerAddStringsTimer(); });
  FTimerInvalidate = new QTimer(this);
  FTimerInvalidate->setObjectName("TimerInvalidate");
  FTimerInvalidate->setInterval(5000);
  // Rows change colour by age without any message arriving, so they need a repaint of their own.
  // The view's data is not refreshed here.
  connect(FTimerInvalidate, &QTimer::timeout, StringGrid1, [this] { StringGrid1->update(); });
  FTimerInvalidate->start();

  SavePos1 = new TSavePos(this);
  SavePos1->setObjectName("SavePos1");
  // The window comes back where the user left it (its design size until then).
  ComponentsLoaded(SavePos1);

  // FormCreate
  DefCaption = "Device list";
  FDeviceInfoItem = std::make_shared<TN2kDeviceInfoItem>();
  FDeviceInfoItem->RequestSource = std::move(RequestSource);
  FFormItemInfo = CreateMessageInfoWindow(this);
  // The window can do without an information window; later uses of this pointer test it for null
  // as well.
  if (FFormItemInfo) {
    FFormItemInfo->SelectHtml();
    FDeviceInfoItem->SetPosRefControl(FFormItemInfo->PanelBackground());
    FFormItemInfo->SetDockParent(FPanelDock);
    FFormItemInfo->SetOnDockingChanged([this] { InfoDockingChanged(); });
    FFormItemInfo->SetOnClose([] {});
    // The info window keeps its own place and size when it floats: its components load with it.
    if (QWidget* window = FFormItemInfo->Window()) ComponentsLoaded(window);
  }
  StringGrid1->OnExtScroll = [this](int n) { ExtScroll(n); };
  // The view decides from the click whether the page should follow the selection. The menu comes
  // last, because opening it reads the clicked device that MouseDown has just settled.
  StringGrid1->OnMouseDown = [this](int r, Qt::MouseButton b, bool shift) {
    if (FView.MouseDown(r, b == Qt::LeftButton, shift)) ShowSelectedInfo(false);
    SyncScrollBar();
    StringGrid1->update();
    if (b == Qt::RightButton && r >= 0) PopupMenu1->popup(QCursor::pos());
  };
  StringGrid1->OnDoubleClick = [this] { ShowSelectedInfo(true); };
  StringGrid1->OnResize = [this] { GridResized(); };
  connect(SBMessages, &QScrollBar::valueChanged, this, [this](int v) {
    // SyncScrollBar changes the bar itself, and those changes arrive here too. Without this test
    // they would scroll the view again and pull the keyboard focus to the grid on every refresh.
    if (FSyncing) return;
    FView.ScrollTo(v);
    SyncScrollBar();
    StringGrid1->update();
    StringGrid1->setFocus();
  });
  // The page's item follows the selection even when that is now empty, but the page is redrawn
  // only when there is a device to show.
  FView.OnRefreshPage = [this] {
    const TN2kBusDevicePtr selected = FView.SelectedDevice();
    FDeviceInfoItem->SetDevice(selected);
    if (selected && FFormItemInfo) FFormItemInfo->UpdateHtml(false);
  };
  FView.ClearSelection();
  FLabelPromptTotalItems->setText("Total devices");
  SyncScrollBar();
}

TFormDeviceList::~TFormDeviceList() {
  // The information window's panel may sit in our dock panel: the window goes first.
  FFormItemInfo.reset();
}

void TFormDeviceList::UpdateDevice(const TN2kBusDevicePtr&, uint32_t index) {
  // Queued before the message is posted, so the position is there when the GUI thread reacts. No
  // widget or timer is touched here, since the caller may be on a receive thread.
  FView.UpdateDevice(index);
  PostMessage(this, WM_DEVICEUPDATE, 0, static_cast<intptr_t>(index));
}

void TFormDeviceList::UpdateCaption() {
  setWindowTitle(QString::fromStdString(MakeCaption(DefCaption)));
}

bool TFormDeviceList::event(QEvent* event) {
  if (event->type() == TPostedMessageEvent::EventType()) {
    auto* m = static_cast<TPostedMessageEvent*>(event);
    // Starting a running timer would set it back, and a steady flow of notices could then hold off
    // the refresh forever. Leaving it alone means the first notice fixes the tick 250 ms later and
    // the others join it.
    if (m->Msg == WM_DEVICEUPDATE && !FTimerAddStrings->isActive()) FTimerAddStrings->start();
    return true;
  }
  return QWidget::event(event);
}

void TFormDeviceList::SyncScrollBar() {
  // The flag spans all the setters, because a new minimum or maximum can move the value and raise
  // valueChanged just as setValue does.
  FSyncing = true;
  SBMessages->setMinimum(static_cast<int>(FView.SBMin()));
  // A Qt scroll bar's maximum is the last start position, not the last row: for rows 0 to 99 and a
  // page of 20 it is 99 - 20 + 1 = 80. When everything fits on a page the result would drop below
  // the minimum, so it is held there.
  SBMessages->setMaximum(static_cast<int>(std::max(FView.SBMin(), FView.SBMax() - FView.SBPageSize() + 1)));
  SBMessages->setPageStep(static_cast<int>(FView.SBPageSize()));
  SBMessages->setValue(static_cast<int>(FView.Position()));
  FLabelTotalItems->setText(QString::fromStdString(FView.TotalText()));
  FSyncing = false;
  StringGrid1->TellReaders();
}

void TFormDeviceList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Done once per window and not when it is shown again. The rules are loaded before the refresh
  // below, so the first rows already carry their highlights.
  if (FirstShow) {
    FirstShow = false;
    // Docked without being shown: the panel takes its kept width once a device's page is asked for.
    if (FFormItemInfo) FFormItemInfo->SetDockedShow(true, false);
    LoadHighlights();
    if (FFormItemInfo) FFormItemInfo->AddHtml(FDeviceInfoItem, false);
  }
  // Devices may have come while the window was closed (a claim alone sends no notice): count them afresh.
  FView.UpdateCounts();
  FView.RefreshView(FView.Position(), true);
  SyncScrollBar();
  UpdateCaption();
}

void TFormDeviceList::GridResized() {
  // The height decides how many rows the view serves, and the scroll bar's page and maximum depend
  // on that count, so it is set first.
  FView.SetVisibleLines(StringGrid1->VisibleLinesFor(StringGrid1->height()));
  SyncScrollBar();
}

void TFormDeviceList::InfoDockingChanged() {
  // Runs before the panel moves: the dock shows while the panel is (about to be) docked with a page.
  FInfoDock->DockingChanged(FFormItemInfo && FFormItemInfo->Docked(), FFormItemInfo && FFormItemInfo->Visible());
}

void TFormDeviceList::TimerAddStringsTimer() {
  FView.TimerTick();
  SyncScrollBar();
  StringGrid1->update();
  // Makes the timer fire once per burst. A notice posted during the tick waits in the event queue
  // until this method returns, then finds the timer stopped and starts it again, so it is not
  // lost.
  FTimerAddStrings->stop();
}

void TFormDeviceList::ShowSelectedInfo(bool ForceShow) {
  // A plain selection updates the page only if it is docked or visible; ForceShow, used by the
  // double click and the menu, brings it up in any case. With no device selected the page is
  // emptied instead of keeping the previous device.
  if (FFormItemInfo && (ForceShow || FFormItemInfo->Docked() || FFormItemInfo->Visible())) {
    const TN2kBusDevicePtr selected = FView.SelectedDevice();
    FDeviceInfoItem->SetDevice(selected);
    if (selected) {
      FFormItemInfo->AddHtml(FDeviceInfoItem, ForceShow);
      FInfoDock->PageShown();
    } else {
      FFormItemInfo->Clear();
      FInfoDock->PageCleared();
    }
  }
  StringGrid1->setFocus();
}

void TFormDeviceList::ExtScroll(int n) {
  FView.ExtScroll(n);
  SyncScrollBar();
  StringGrid1->update();
  StringGrid1->setFocus();
}

void TFormDeviceList::ClearMessages() {
  // The page's item lets go of its device first; otherwise it would keep holding and showing one
  // after the list was emptied.
  FDeviceInfoItem->SetDevice(nullptr);
  if (FFormItemInfo) FFormItemInfo->Clear();
  FInfoDock->PageCleared();
  FView.Clear();
  SyncScrollBar();
  StringGrid1->update();
}

void TFormDeviceList::UpdateActions() {
  const TN2kBusDevicePtr& clicked = FView.ClickedDevice();
  // With the limit of 2, adding is offered at none or one rule and greyed at two until one is
  // removed.
  ActionHighlightThis->setEnabled(clicked && FHighlights->Count() < FMaxHighLights);
  ActionRemoveHighlight->setEnabled(clicked && FHighlights->IsHighlighted(clicked));
  ActionClearHighlights->setEnabled(FHighlights->Count() > 0);
}

void TFormDeviceList::HighlightThis() {
  // A copy, not a reference: the colour dialog runs its own event loop, and the view's clicked
  // device could change before it returns. The limit is tested again since this method can be
  // called without the menu.
  const TN2kBusDevicePtr clicked = FView.ClickedDevice();
  if (!clicked || FHighlights->Count() >= FMaxHighLights) return;
  TColor color = 0;
  bool ok = false;
  if (ChooseColor) {
    ok = ChooseColor(color);
  } else {
    const QColor c = QColorDialog::getColor(Qt::yellow, this);
    // A cancelled dialog returns an invalid colour, and the rules then stay as they were.
    ok = c.isValid();
    if (ok) color = MakeColor(c.red(), c.green(), c.blue());
  }
  if (ok) {
    FHighlights->Add(clicked, color);
    SaveHighlights();
    // Repaints this window only. Other open device lists share the rule and show it at their next
    // repaint, at the latest with their 5 s timer.
    StringGrid1->update();
  }
  // Also done after a cancel: the clicked device is used up, so highlighting needs a new click on
  // a row.
  FView.SetClickedDevice(nullptr);
}

void TFormDeviceList::RemoveHighlight() {
  const TN2kBusDevicePtr clicked = FView.ClickedDevice();
  if (!clicked || !FHighlights->IsHighlighted(clicked)) return;
  FHighlights->Remove(clicked);
  SaveHighlights();
  StringGrid1->update();
}

void TFormDeviceList::ClearHighlights() {
  FHighlights->Clear();
  SaveHighlights();
  StringGrid1->update();
}

void TFormDeviceList::SaveHighlights() {
  // Called after each change of the rules, because a window opened later loads this text into the
  // same shared set at its first show.
  WriteSetting("", kHighlightsSection, kHighlightsItem, FHighlights->SaveText());
}

void TFormDeviceList::LoadHighlights() {
  FHighlights->LoadText(ReadSetting("", kHighlightsSection, kHighlightsItem, ""));
}

}  // namespace tidewell
