/*
 * Shows one page at a time under a strip of checkable buttons that wraps onto further rows, and
 * presents that strip to screen readers as page tabs. A page's index in the stack is also its
 * button's id in the exclusive group and its place in the tab and help context lists, so these
 * must stay in step. Clicks and accessibility actions check a button, whose toggle leads to
 * SetActivePageIndex; arrow keys and outside callers go there directly. That method switches the
 * page, checks the button, moves the Tab stop and then runs OnChange.
 */
#include "simulator/ui/page_control_misc.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/ui/accessible_caption.h"
#include "simulator/misc_pages.h"

namespace tidewell {

// ---- TFlowLayout

TFlowLayout::TFlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
  setSpacing(spacing);
  setContentsMargins(0, 0, 0, 0);
}

TFlowLayout::~TFlowLayout() {
  // The layout owns its items until takeAt hands one over to the caller.
  for (QLayoutItem* item : FItems) delete item;
}

void TFlowLayout::addItem(QLayoutItem* item) { FItems.push_back(item); }

int TFlowLayout::count() const { return static_cast<int>(FItems.size()); }

QLayoutItem* TFlowLayout::itemAt(int index) const {
  // Null past the end is the answer by which Qt's loops over a layout know to stop.
  return index >= 0 && index < count() ? FItems[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = FItems[static_cast<size_t>(index)];
  FItems.erase(FItems.begin() + index);
  return item;
}

int TFlowLayout::heightForWidth(int width) const { return DoLayout(QRect(0, 0, width, 0), false); }

// The largest item in each direction, not the sum, so the strip can shrink to its widest tab:
// visible items of 40x20 and 70x22 without margins give 70x22.
QSize TFlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : FItems)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const { return minimumSize(); }

void TFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  DoLayout(rect, true);
}

// Measuring and placing share this walk, so the height promised by heightForWidth matches what
// setGeometry uses. For three items 60, 50 and 40 wide and 20 high, spacing 2, no margins and rows
// 0, 0, 1, the places are (0,0), (62,0) and (0,22), and the height is 22 + 20 = 42. With no
// visible item only the margins remain.
int TFlowLayout::DoLayout(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  // Hidden tabs take no room. The row numbers below therefore index this filtered list, not
  // FItems.
  std::vector<QLayoutItem*> shown;
  std::vector<int> widths;
  for (QLayoutItem* item : FItems)
    if (!item->isEmpty()) {
      shown.push_back(item);
      widths.push_back(item->sizeHint().width());
    }
  const std::vector<int> rows = FlowRows(widths, area.width(), spacing());
  int x = area.x(), y = area.y(), rowHeight = 0, row = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (rows[i] != row) {
      row = rows[i];
      x = area.x();
      y += rowHeight + spacing();
      rowHeight = 0;
    }
    const QSize hint = shown[i]->sizeHint();
    if (apply) shown[i]->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + spacing();
    rowHeight = std::max(rowHeight, hint.height());
  }
  const QMargins m = contentsMargins();
  return y + rowHeight - rect.y() + m.bottom();
}

// ---- what a screen reader reads

namespace {

class TPageTabStripAccessible : public QAccessibleWidget {
 public:
  explicit TPageTabStripAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::PageTabList) {}
  QString text(QAccessible::Text t) const override {
    // A name set explicitly on the widget wins over this default.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return QStringLiteral("Pages");
    return QAccessibleWidget::text(t);
  }
};

class TPageTabButtonAccessible : public QAccessibleWidget {
 public:
  explicit TPageTabButtonAccessible(TPageTabButton* b) : QAccessibleWidget(b, QAccessible::PageTab) {}
  TPageTabButton* Button() const { return static_cast<TPageTabButton*>(widget()); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return WithoutMnemonic(Button()->text());
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    s.selected = Button()->isChecked();
    return s;
  }
  // The press action is added by hand because QAccessibleWidget offers none of its own for a
  // button.
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action == pressAction())
      Button()->click();
    else
      QAccessibleWidget::doAction(action);
  }
};

// Qt asks with the class name of the object and then of its base classes; null lets it go on to
// the next name or factory. The names differ from QWidget and QToolButton only because both
// classes carry Q_OBJECT.
QAccessibleInterface* PageTabsAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String(TPageTabButton::staticMetaObject.className()))
    if (auto* b = qobject_cast<TPageTabButton*>(object)) return new TPageTabButtonAccessible(b);
  if (key == QLatin1String(TPageTabStrip::staticMetaObject.className()))
    if (auto* w = qobject_cast<TPageTabStrip*>(object)) return new TPageTabStripAccessible(w);
  return nullptr;
}

}  // namespace

// ---- TPageControlMisc

TPageControlMisc::TPageControlMisc(QWidget* parent) : QWidget(parent) {
  QAccessible::installFactory(PageTabsAccessibleFactory);
  setObjectName("PageControlMisc");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  FTabArea = new TPageTabStrip(this);
  FTabArea->setObjectName("TabButtons");
  new TFlowLayout(FTabArea);
  FTabArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  FButtons = new QButtonGroup(this);
  FButtons->setExclusive(true);
  FPages = new QStackedWidget(this);
  layout->addWidget(FTabArea);
  layout->addWidget(FPages, 1);
  // The page follows its button's state, however the button got checked: a click, a key, or the accessibility
  // bus's "Toggle" (which checks the button without clicking it).
  connect(FButtons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // SetActivePageIndex switches the page before it checks the button, so the toggle it causes
    // finds id equal to the active index and stops here; OnChange then runs once. A click on tab 2
    // while page 0 shows arrives with 2 against 0 and goes through.
    if (checked && id != ActivePageIndex()) SetActivePageIndex(id);
  });
}

void TPageControlMisc::AddPage(QWidget* Page, const QString& Caption, int HelpContext, bool TabVisible) {
  const int index = FPages->addWidget(Page);
  auto* button = new TPageTabButton(FTabArea);
  button->setText(Caption);
  button->setCheckable(true);
  button->setAutoRaise(false);
  // The page needs its object name before it is added, since the tab's name is derived from it
  // once.
  button->setObjectName("Tab" + Page->objectName());
  FTabArea->layout()->addWidget(button);
  button->setVisible(TabVisible);
  // A tab added to a shown control: the rows are laid out again and may need more height.
  FTabArea->layout()->invalidate();
  FTabArea->updateGeometry();
  FButtons->addButton(button, index);
  FTabButtons.push_back(button);
  FHelpContexts.push_back(HelpContext);
  Page->installEventFilter(this);
  button->installEventFilter(this);
  // The first page added becomes current in the stack by itself, so its button is checked to
  // match. The toggle handler sees equal indexes, and OnChange is not run.
  if (index == FPages->currentIndex()) button->setChecked(true);
  UpdateTabStops();
}

void TPageControlMisc::UpdateTabStops() {
  // TabFocus rather than StrongFocus: a mouse click on a tab does not take the keyboard focus.
  for (QToolButton* b : FTabButtons) b->setFocusPolicy(b->isChecked() ? Qt::TabFocus : Qt::NoFocus);
}

int TPageControlMisc::PageCount() const { return FPages->count(); }

QWidget* TPageControlMisc::Page(int Index) const { return FPages->widget(Index); }

int TPageControlMisc::PageIndex(const QWidget* Page) const { return FPages->indexOf(const_cast<QWidget*>(Page)); }

int TPageControlMisc::HelpContext(int Index) const {
  return Index >= 0 && Index < static_cast<int>(FHelpContexts.size()) ? FHelpContexts[static_cast<size_t>(Index)]
                                                                      : 0;
}

QToolButton* TPageControlMisc::TabButton(int Index) const {
  return Index >= 0 && Index < static_cast<int>(FTabButtons.size()) ? FTabButtons[static_cast<size_t>(Index)]
                                                                    : nullptr;
}

int TPageControlMisc::ActivePageIndex() const { return FPages->currentIndex(); }

QWidget* TPageControlMisc::ActivePage() const { return FPages->currentWidget(); }

void TPageControlMisc::SetActivePageIndex(int Index) {
  if (Index < 0 || Index >= PageCount()) return;
  FPages->setCurrentIndex(Index);
  FTabButtons[static_cast<size_t>(Index)]->setChecked(true);
  UpdateTabStops();
  // Runs even when the requested page was already showing, so a handler must bear repeated calls.
  if (OnChange) OnChange();
}

int TPageControlMisc::TabAt(const QPoint& Pos) const {
  for (size_t i = 0; i < FTabButtons.size(); ++i) {
    const QToolButton* b = FTabButtons[i];
    // Button geometry is relative to the strip, hence the mapping from the control's coordinates.
    // Gaps between tabs and hidden tabs give -1.
    if (b->isVisible() && b->geometry().contains(FTabArea->mapFrom(this, Pos))) return static_cast<int>(i);
  }
  return -1;
}

void TPageControlMisc::contextMenuEvent(QContextMenuEvent* event) {
  // Runs before FPopupMenu is read, so the handler can choose the menu for this point with
  // SetPopupMenu.
  if (OnContextPopup) OnContextPopup(event->pos());
  if (FPopupMenu) {
    // popup() returns without waiting for a choice, which lets the items be checked right after
    // aboutToShow has had its chance to change them.
    FPopupMenu->popup(event->globalPos());
    // Its items may come in as it opens; a menu whose items are all hidden ("Add tab" in the running program) is
    // not left on the screen as an empty box.
    bool shown = false;
    for (QAction* a : FPopupMenu->actions()) shown = shown || (a->isVisible() && !a->isSeparator());
    if (!shown) FPopupMenu->hide();
    event->accept();
  } else {
    // Without a menu the event is passed on to the parent widget.
    event->ignore();
  }
}

bool TPageControlMisc::event(QEvent* event) {
  if (event->type() == QEvent::Enter && OnMouseEnter) OnMouseEnter();
  return QWidget::event(event);
}

bool TPageControlMisc::eventFilter(QObject* watched, QEvent* event) {
  const auto tab = std::find(FTabButtons.begin(), FTabButtons.end(), watched);
  if (tab != FTabButtons.end()) {
    // The arrows go from tab to tab, showing each page as they come to it.
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int step = key == Qt::Key_Left || key == Qt::Key_Up      ? -1
                     : key == Qt::Key_Right || key == Qt::Key_Down ? 1
                                                                   : 0;
    if (step == 0) return false;
    const int count = static_cast<int>(FTabButtons.size());
    int i = static_cast<int>(tab - FTabButtons.begin());
    for (int tried = 0; tried < count; ++tried) {
      // Adding count keeps the remainder from going negative: with three tabs, left from 0 gives
      // (0 - 1 + 3) % 3 = 2, and right from 2 gives 0. Hidden tabs are stepped over; if no other
      // tab is visible, the walk ends after count steps where it began.
      i = (i + step + count) % count;
      if (FTabButtons[static_cast<size_t>(i)]->isVisibleTo(this)) break;
    }
    // The page is switched first, so the tab is already the Tab stop when it takes the focus.
    SetActivePageIndex(i);
    FTabButtons[static_cast<size_t>(i)]->setFocus(Qt::TabFocusReason);
    // The key is used up here, so the button does not handle the arrow a second time.
    return true;
  }
  // What remains comes from the pages: the mouse entering one is reported like entering the
  // control itself, which event() handles.
  if (event->type() == QEvent::Enter && OnMouseEnter) OnMouseEnter();
  return QWidget::eventFilter(watched, event);
}

}  // namespace tidewell
