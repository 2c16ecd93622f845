/*
 * Shows one page at a time in one of two views that share a panel, an HTML viewer and a read-only
 * text editor; FHtmlSelected tells which is on display. The Add methods load a page at once, while
 * updates through a stream callback fill DataStream, set FUpdateData and leave the loading to
 * TimerUpdateTimer, which asks FPacer whether it is time. Updates given as lines edit the text in
 * place when the line count allows. Docking moves the panel, not the window, between this window
 * and FDockParent, so both views travel with their content.
 */
#include "console/message_info.h"

#include "foundation/ui/component_tree.h"
#include "foundation/ui/save_pos.h"
#include "platform/clock.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

namespace tidewell {

namespace {

// Newlines go between lines and not after the last: "a" and "b" give two blocks in the editor, the
// match that UpdateInfo counts on. An empty list gives an empty string.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace

TFormMessageInfo::TFormMessageInfo(QWidget* owner, const THtmlViewFactory& htmlViewFactory)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
  setObjectName("FormMessageInfo");
  setWindowTitle("Message info");
  resize(526, 344);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  FPanelBackground = new QFrame(this);
  FPanelBackground->setObjectName("PanelBackground");
  FPanelBackground->setFrameStyle(QFrame::Panel | QFrame::Raised);
  FPanelBackground->setLineWidth(2);
  auto* panelLayout = new QVBoxLayout(FPanelBackground);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(FPanelBackground);

  RichEdit1 = new QTextEdit(FPanelBackground);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setReadOnly(true);
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont mono("Courier New");
  // The hint lets Qt fall back to another fixed-pitch font where Courier New is missing, so
  // columns stay aligned.
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(14);
  RichEdit1->setFont(mono);
  panelLayout->addWidget(RichEdit1);

  FDocViewer = htmlViewFactory ? htmlViewFactory(FPanelBackground) : MakeDefaultHtmlView(FPanelBackground);
  panelLayout->addWidget(FDocViewer->Widget());
  // The editor is the view on display at first, in step with FHtmlSelected starting as false.
  FDocViewer->Widget()->hide();
  // The page is read from the keyboard too: Tab reaches it, and a screen reader reads its text there.
  FDocViewer->Widget()->setFocusPolicy(Qt::StrongFocus);
  RichEdit1->setAccessibleName(windowTitle());
  FDocViewer->OnMouseDown = [this] { DisableUpdate = true; };
  FDocViewer->OnMouseUp = [this] { DisableUpdate = false; };

  FActionDocked = new QAction("Docked", this);
  FActionDocked->setObjectName("ActionDocked");
  FActionDocked->setCheckable(true);
  FActionDocked->setVisible(false);
  // The triggered signal comes from the user's choice and not from setChecked, so SetDockedShow
  // can set the check mark without being entered again from here.
  connect(FActionDocked, &QAction::triggered, this, [this](bool checked) { SetDocked(checked); });
  FActionCopy = new QAction("Copy", this);
  FActionCopy->setObjectName("ActionCopy");
  FActionCopy->setShortcut(QKeySequence("Ctrl+C"));
  FActionCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(FActionCopy, &QAction::triggered, this, [this] {
    if (FHtmlSelected)
      FDocViewer->CopyToClipboard();
    else
      RichEdit1->copy();
  });
  FActionSelectAll = new QAction("Select all", this);
  FActionSelectAll->setObjectName("ActionSelectAll");
  FActionSelectAll->setShortcut(QKeySequence("Ctrl+A"));
  FActionSelectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(FActionSelectAll, &QAction::triggered, this, [this] {
    if (FHtmlSelected)
      FDocViewer->SelectAll();
    else
      RichEdit1->selectAll();
  });
  // Bound to the panel and not to the window, the shortcuts follow the views into a dock parent
  // and act while the focus is inside the panel.
  FPanelBackground->addAction(FActionCopy);
  FPanelBackground->addAction(FActionSelectAll);
  for (QMenu** menu : {&FPopupMenuHtml, &FPopupMenuRichEdit}) {
    *menu = new QMenu(this);
    (*menu)->addAction(FActionDocked);
    (*menu)->addSeparator();
    (*menu)->addAction(FActionCopy);
    (*menu)->addAction(FActionSelectAll);
  }
  FPopupMenuHtml->setObjectName("PopupMenuHtml");
  FPopupMenuRichEdit->setObjectName("PopupMenuRichEdit");
  connect(FPopupMenuHtml, &QMenu::aboutToShow, this, [this] { PopupHtmlAboutToShow(); });
  // The menu opens on the press and takes the release: the page never hears the button come up. Once the
  // menu is gone no button is held in the page, so the refresh may go on.
  connect(FPopupMenuHtml, &QMenu::aboutToHide, this, [this] { DisableUpdate = false; });
  FDocViewer->SetPopupMenu(FPopupMenuHtml);
  RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(RichEdit1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { FPopupMenuRichEdit->exec(RichEdit1->mapToGlobal(p)); });

  TimerUpdate = new QTimer(this);
  TimerUpdate->setObjectName("TimerUpdate");
  TimerUpdate->setInterval(50);
  connect(TimerUpdate, &QTimer::timeout, this, [this] { TimerUpdateTimer(); });

  SavePos1 = new TSavePos(this);
  SavePos1->setObjectName("SavePos1");
}

TFormMessageInfo::~TFormMessageInfo() {
  // The panel may sit in the owner's dock panel: it and the views in it go with this window.
  if (FPanelBackground && FPanelBackground->parentWidget() != this) delete FPanelBackground;
}

// Seconds with their fraction: 500 ticks at 1000 ticks per second give 0.5. Casting before the
// division keeps the part that an integer division would drop.
double TFormMessageInfo::Now() const {
  const IClock& clock = ProcessClock();
  return static_cast<double>(clock.Counter()) / static_cast<double>(clock.CounterFrequency());
}

// A minimised window is restored even when ForceShow is false. Otherwise ForceShow opens the
// window only if it is hidden and not docked, since a docked panel is displayed elsewhere.
void TFormMessageInfo::ShowRule(bool ForceShow) {
  if ((ForceShow && !Docked() && !isVisible()) || isMinimized()) {
    if (isMinimized())
      showNormal();
    else
      show();
  }
}

// Loads without asking the pacer but reports the load to it, so that later requests are paced from
// here. DataStream also holds the waiting page, which is overwritten, so FUpdateData has to drop
// too; a timer still running then finds nothing to load and stops itself.
void TFormMessageInfo::AddHtml(bool ForceShow, const TGetMessagesInfoCB2& Callback) {
  SelectHtml();
  DataStream.clear();
  if (Callback) Callback(DataStream);
  FDocViewer->LoadFromStream(DataStream);
  FPacer.Loaded(Now());
  ShowRule(ForceShow);
  FUpdateData = false;
}

// Remembers the item for UpdateHtml(ForceShow) and for the HTML popup menu. A null item is
// accepted and gives an empty page.
void TFormMessageInfo::AddHtml(const IInfoItemPtr& AInfoItem, bool ForceShow) {
  FInfoItem = AInfoItem;
  AddHtml(ForceShow, [item = AInfoItem](std::string& s) {
    if (item) item->GetAsHtml(&s);
  });
}

// The callback runs here and not at the tick, so the page holds the data as of the request. The
// view is not switched: the tick loads into whichever one is selected by then.
void TFormMessageInfo::UpdateHtml(bool ForceShow, const TGetMessagesInfoCB2& Callback) {
  // The newest page always replaces a waiting one; the timer shows it as soon as the pacing allows.
  DataStream.clear();
  if (Callback) Callback(DataStream);
  FPacer.Request();
  FUpdateData = true;
  TimerUpdate->start();
  ShowRule(ForceShow);
}

void TFormMessageInfo::UpdateHtml(bool ForceShow) {
  if (!FInfoItem) {
    Clear();
    return;
  }
  UpdateHtml(ForceShow, [item = FInfoItem](std::string& s) { item->GetAsHtml(&s); });
}

void TFormMessageInfo::SetTabStops() {
  // Starting from the current option changes only the tab list and leaves its other settings
  // alone.
  QTextOption option = RichEdit1->document()->defaultTextOption();
  QList<QTextOption::Tab> tabs;
  tabs.append(QTextOption::Tab(15, QTextOption::LeftTab));
  tabs.append(QTextOption::Tab(150, QTextOption::LeftTab));
  option.setTabs(tabs);
  RichEdit1->document()->setDefaultTextOption(option);
}

void TFormMessageInfo::LoadRichText(const std::string& text) {
  RichEdit1->setPlainText(QString::fromStdString(text));
  SetTabStops();
}

void TFormMessageInfo::AddInfo(const std::vector<std::string>& Data, bool ForceShow) {
  SelectRichEdit();
  // While FUpdating is set closeEvent refuses to close, so the window stays open until the page is
  // in.
  FUpdating = true;
  LoadRichText(JoinLines(Data));
  // A new page is read from its top, unlike a refresh, which puts the reader's place back.
  RichEdit1->moveCursor(QTextCursor::Start);
  FPacer.Loaded(Now());
  ShowRule(ForceShow);
  FUpdating = false;
  FUpdateData = false;
}

void TFormMessageInfo::AddInfo(bool ForceShow, const TGetMessagesInfoCB& Callback) {
  std::vector<std::string> lines;
  if (Callback) Callback(lines);
  AddInfo(lines, ForceShow);
}

void TFormMessageInfo::AddInfo(bool ForceShow, const TGetMessagesInfoCB2& Callback) {
  SelectRichEdit();
  DataStream.clear();
  if (Callback) Callback(DataStream);
  FUpdating = true;
  LoadRichText(DataStream);
  RichEdit1->moveCursor(QTextCursor::Start);
  FPacer.Loaded(Now());
  ShowRule(ForceShow);
  FUpdating = false;
  FUpdateData = false;
}

// Text and HTML share one waiting page and one timer; the selected view decides how the tick loads
// it.
void TFormMessageInfo::UpdateInfo(bool ForceShow, const TGetMessagesInfoCB2& Callback) {
  UpdateHtml(ForceShow, Callback);
}

void TFormMessageInfo::UpdateInfo(bool ForceShow, const TGetMessagesInfoCB& Callback) {
  std::vector<std::string> lines;
  if (Callback) Callback(lines);
  UpdateInfo(lines, ForceShow);
}

void TFormMessageInfo::UpdateInfo(const std::vector<std::string>& Data, bool ForceShow) {
  // Lines are matched to blocks one to one, so in-place editing needs equal counts: 3 lines over 3
  // blocks are edited, 4 lines reload the page from the top. An empty list also reloads, because a
  // document has at least one block.
  if (static_cast<int>(Data.size()) != RichEdit1->document()->blockCount() || FHtmlSelected) {
    AddInfo(Data, ForceShow);
    return;
  }
  FUpdating = true;
  const QTextCursor old = RichEdit1->textCursor();
  const int anchor = old.anchor(), pos = old.position();
  const int scroll = RichEdit1->verticalScrollBar()->value();
  QTextCursor c(RichEdit1->document());
  // Groups the line edits into one, so the document is laid out once at the end and not after each
  // line.
  c.beginEditBlock();
  QTextBlock block = RichEdit1->document()->firstBlock();
  for (const std::string& line : Data) {
    QTextCursor lc(block);
    lc.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    const QString text = QString::fromStdString(line);
    // Only lines that differ are rewritten; insertText replaces the selected old line.
    if (lc.selectedText() != text) lc.insertText(text);
    block = lc.block().next();
  }
  c.endEditBlock();
  // The count includes the final block separator, so the last valid position is one less: "ab"
  // counts 3 and ends at 2. An old caret at 10 is then brought back to 2, as Qt refuses a position
  // out of range.
  const int end = RichEdit1->document()->characterCount() - 1;
  QTextCursor restored(RichEdit1->document());
  // The first call moves anchor and caret together; KeepAnchor then moves the caret alone, which
  // rebuilds the selection in its old direction.
  restored.setPosition(std::min(anchor, end));
  restored.setPosition(std::min(pos, end), QTextCursor::KeepAnchor);
  RichEdit1->setTextCursor(restored);
  // Comes after setTextCursor, which can scroll to bring the caret into view.
  RichEdit1->verticalScrollBar()->setValue(scroll);
  ShowRule(ForceShow);
  FUpdating = false;
}

// Empties both views, whichever is selected. FInfoItem stays, so UpdateHtml(ForceShow) can still
// bring its page back.
void TFormMessageInfo::Clear() {
  RichEdit1->clear();
  FDocViewer->Clear();
  // A page still waiting for the timer would otherwise fill the window again right after it was emptied.
  FPacer.Cancel();
  FUpdateData = false;
}

void TFormMessageInfo::SelectHtml() {
  if (FHtmlSelected) return;
  FHtmlSelected = true;
  RichEdit1->hide();
  FDocViewer->Widget()->show();
}

void TFormMessageInfo::SelectRichEdit() {
  // Asking for visibility relative to the panel gives the right answer even while the window
  // itself is hidden.
  if (!FHtmlSelected && RichEdit1->isVisibleTo(FPanelBackground)) return;
  FHtmlSelected = false;
  FDocViewer->Widget()->hide();
  RichEdit1->show();
}

// The first two returns leave the timer running, so the page is tried again; past them it is
// stopped until the next request. With a load at 10.00 s and a request at 10.10 s, the ticks near
// 10.15 and 10.20 find it too early and the first one past the 0.25 s window loads the page.
void TFormMessageInfo::TimerUpdateTimer() {
  if (DisableUpdate) return;  // the reader is dragging: try again on the next tick
  const double now = Now();
  if (FUpdateData && !FPacer.Due(now)) return;  // wait for the end of the pacing window
  TimerUpdate->stop();
  // While the window is neither docked nor visible, the page stays in DataStream and is still
  // marked as waiting.
  if (!FUpdateData || !(Docked() || isVisible())) return;
  if (FHtmlSelected) {
    // Loading replaces the page, so the reader's place is read before it and put back after it,
    // the scroll position last.
    const int position = FDocViewer->Position();
    const int caret = FDocViewer->CaretPos();
    const int selStart = FDocViewer->SelStart();
    const int selLength = FDocViewer->SelLength();
    FDocViewer->LoadFromStream(DataStream);
    FDocViewer->SetCaretPos(caret);
    // A selection made left to right has its caret at its end, so its length is negative.
    if (selLength != 0) {
      FDocViewer->SetSelStart(selStart);
      FDocViewer->SetSelLength(selLength);
    }
    FDocViewer->SetPosition(position);
  } else {
    const QTextCursor old = RichEdit1->textCursor();
    const int anchor = old.anchor(), pos = old.position();
    const int scroll = RichEdit1->verticalScrollBar()->value();
    LoadRichText(DataStream);
    // The new text may be shorter: a caret at 120 lands on 80 if the text now ends there.
    const int end = RichEdit1->document()->characterCount() - 1;
    QTextCursor restored(RichEdit1->document());
    restored.setPosition(std::min(anchor, end));
    restored.setPosition(std::min(pos, end), QTextCursor::KeepAnchor);
    RichEdit1->setTextCursor(restored);
    RichEdit1->verticalScrollBar()->setValue(scroll);
  }
  FPacer.Loaded(now);
  FUpdateData = false;
}

// The action's check mark is the only record of the docked state, so menu and code cannot
// disagree.
bool TFormMessageInfo::Docked() const {
  return FActionDocked->isChecked();
}

void TFormMessageInfo::PanelInto(QWidget* parent, bool docked) {
  // Moving the panel keeps the views and their pages; the scroll position is put back because the new
  // size may re-lay the page out.
  const int position = FDocViewer->Position();
  const int richScroll = RichEdit1->verticalScrollBar()->value();
  FPanelBackground->setParent(parent);
  if (parent->layout()) parent->layout()->addWidget(FPanelBackground);
  FPanelBackground->setFrameStyle(docked ? QFrame::NoFrame : (QFrame::Panel | QFrame::Raised));
  FPanelBackground->setLineWidth(docked ? 1 : 2);
  // Qt hides a widget when its parent changes, so the panel has to be shown again.
  FPanelBackground->show();
  FDocViewer->SetPosition(position);
  RichEdit1->verticalScrollBar()->setValue(richScroll);
}

// The check mark is set first, so Docked() already gives the new state inside FOnDockingChanged,
// which runs before the panel moves. Without a dock parent only the check mark changes.
void TFormMessageInfo::SetDockedShow(bool val, bool ShowIfUndocked) {
  FActionDocked->setChecked(val);
  if (!FDockParent) return;
  if (FOnDockingChanged) FOnDockingChanged();
  if (val) {
    PanelInto(FDockParent, true);
    hide();
  } else {
    PanelInto(this, false);
    if (ShowIfUndocked) show();
  }
}

// The Docked entry is offered only while there is a parent to dock into; null brings the panel
// back into this window.
void TFormMessageInfo::SetDockParent(QWidget* p) {
  if (p) {
    FDockParent = p;
    PanelInto(p, true);
    FActionDocked->setVisible(true);
  } else {
    FDockParent = nullptr;
    PanelInto(this, false);
    FActionDocked->setVisible(false);
  }
}

// Entries tagged 1 are removed before the current item adds its own, so those of an earlier
// opening do not pile up. The loop walks the list that actions() returned, which removeAction does
// not alter.
void TFormMessageInfo::PopupHtmlAboutToShow() {
  for (QAction* a : FPopupMenuHtml->actions()) {
    if (a->property(kInfoItemTagProperty).toInt() == 1) {
      FPopupMenuHtml->removeAction(a);
      // The window's own three actions are spared, as the other menu and the shortcuts use them
      // too.
      if (a->parent() != this || (a != FActionDocked && a != FActionCopy && a != FActionSelectAll)) a->deleteLater();
    }
  }
  if (FInfoItem) FInfoItem->FillPopup(FPopupMenuHtml);
}

// An ignored event leaves the window open, and FOnClose is called only for a close that goes
// through.
void TFormMessageInfo::closeEvent(QCloseEvent* event) {
  if (FUpdating || FDisableClose) {
    event->ignore();
    return;
  }
  event->accept();
  if (FOnClose) FOnClose();
}

}  // namespace tidewell
