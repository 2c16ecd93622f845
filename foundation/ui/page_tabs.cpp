#include "foundation/ui/page_tabs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>

#include <map>
#include <utility>

#include "foundation/ui/accessible_caption.h"
#include "foundation/ui/accessible_leaf.h"

namespace tidewell {

namespace {

class TPageTabAccessible : public TAccessibleLeaf<QTabBar>, public QAccessibleActionInterface {
 public:
  TPageTabAccessible(QTabBar* bar, int index) : TAccessibleLeaf(bar), FIndex(index) {}

  bool isValid() const override { return FOwner && FIndex < FOwner->count(); }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return WithoutMnemonic(FOwner->tabText(FIndex));
    if (t == QAccessible::Description) return FOwner->tabToolTip(FIndex);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = FOwner->tabRect(FIndex);
    return QRect(FOwner->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const bool current = FOwner->currentIndex() == FIndex;
    s.selectable = s.focusable = true;
    s.selected = current;
    s.focused = current && FOwner->hasFocus();
    s.disabled = !FOwner->isEnabled() || !FOwner->isTabEnabled(FIndex);
    s.invisible = !FOwner->isVisible() || !FOwner->isTabVisible(FIndex);
    s.offscreen = s.invisible || !FOwner->rect().intersects(FOwner->tabRect(FIndex));
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction() && isValid()) FOwner->setCurrentIndex(FIndex);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  int FIndex;
};

class TPageTabBarAccessible : public QAccessibleWidget {
 public:
  explicit TPageTabBarAccessible(TPageTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
  ~TPageTabBarAccessible() override {
    for (const auto& [index, id] : FTabs) QAccessible::deleteAccessibleInterface(id);
  }
  QTabBar* Bar() const { return static_cast<QTabBar*>(widget()); }
  int childCount() const override { return Bar()->count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= Bar()->count()) return nullptr;
    if (auto it = FTabs.find(index); it != FTabs.end())
      if (QAccessibleInterface* tab = QAccessible::accessibleInterface(it->second)) return tab;
    auto* tab = new TPageTabAccessible(Bar(), index);
    FTabs[index] = QAccessible::registerAccessibleInterface(tab);
    return tab;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [index, id] : FTabs)
      if (QAccessible::accessibleInterface(id) == child) return index;
    return -1;
  }
  QAccessibleInterface* focusChild() const override {
    return Bar()->hasFocus() && Bar()->currentIndex() >= 0 ? child(Bar()->currentIndex()) : nullptr;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // The focus is on its current tab.
    s.focused = false;
    return s;
  }
  // The list is named by its page control (a fixed name: the current page is the selected tab, and a reader
  // that keeps names would hold on to a name that followed it).
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      auto* pages = qobject_cast<QTabWidget*>(widget()->parentWidget());
      return pages ? pages->accessibleName() : QString();
    }
    return QAccessibleWidget::text(t);
  }

 private:
  mutable std::map<int, QAccessible::Id> FTabs;
};

// The page control: a panel that hands the focus to its tab strip.
class TPageTabWidgetAccessible : public QAccessibleWidget {
 public:
  explicit TPageTabWidgetAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Pane) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = s.focused = false;
    return s;
  }
};

QAccessibleInterface* PageTabsFactory(const QString& key, QObject* object) {
  if (key == QLatin1String(TPageTabBar::staticMetaObject.className()))
    if (auto* bar = qobject_cast<TPageTabBar*>(object)) return new TPageTabBarAccessible(bar);
  if (key == QLatin1String(TPageTabWidget::staticMetaObject.className()))
    if (auto* w = qobject_cast<TPageTabWidget*>(object)) return new TPageTabWidgetAccessible(w);
  return nullptr;
}

}  // namespace

TPageTabBar::TPageTabBar(QWidget* parent) : QTabBar(parent) {
  QAccessible::installFactory(PageTabsFactory);
  connect(this, &QTabBar::currentChanged, this, [this](int index) {
    // The tab shown is kept also while no reader listens: one that comes later must hear it unselected.
    const int shown = std::exchange(FShown, index);
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(this);
    if (!bar) return;
    // The tab that was shown and the one shown now change their selected state.
    QAccessible::State selected;
    selected.selected = true;
    for (int changed : {shown, index})
      if (QAccessibleInterface* tab = changed >= 0 ? bar->child(changed) : nullptr) {
        QAccessibleStateChangeEvent event(tab, selected);
        QAccessible::updateAccessibility(&event);
      }
    // A reader follows the tab the keys move to.
    if (hasFocus()) TellFocus();
  });
}

void TPageTabBar::focusInEvent(QFocusEvent* e) {
  QTabBar::focusInEvent(e);
  // The strip takes the focus to its current tab: the reader hears that tab, after Qt told it of the strip.
  if (QAccessible::isActive())
    QMetaObject::invokeMethod(
        this, [this] { TellFocus(); }, Qt::QueuedConnection);
}

void TPageTabBar::TellFocus() {
  if (!QAccessible::isActive() || currentIndex() < 0 || !hasFocus()) return;
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(this);
  if (QAccessibleInterface* tab = bar ? bar->child(currentIndex()) : nullptr) {
    QAccessibleEvent focus(tab, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
}

TPageTabWidget::TPageTabWidget(QWidget* parent) : QTabWidget(parent) {
  QAccessible::installFactory(PageTabsFactory);
  setTabBar(new TPageTabBar(this));
}

void TPageTabWidget::keyPressEvent(QKeyEvent* e) {
  const bool ctrlTab = (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) &&
                       e->modifiers().testFlag(Qt::ControlModifier) && !e->modifiers().testFlag(Qt::AltModifier);
  if (!ctrlTab) {
    QTabWidget::keyPressEvent(e);
    return;
  }
  // A page control inside a page of another leaves the key to that one: one key, one list.
  for (QWidget* w = parentWidget(); w && !w->isWindow(); w = w->parentWidget())
    if (qobject_cast<QTabWidget*>(w)) {
      e->ignore();
      return;
    }
  e->accept();
  const int step = e->key() == Qt::Key_Backtab || e->modifiers().testFlag(Qt::ShiftModifier) ? -1 : 1;
  const int n = count();
  int page = currentIndex();
  for (int pass = 0; pass < n; ++pass) {
    page = (page + step + n) % n;
    if (isTabEnabled(page) && isTabVisible(page)) break;
  }
  if (page < 0 || page == currentIndex()) return;
  // The tab first, then the page: the focus leaves the page it was in before that page hides (which would
  // otherwise hand it to a control of the new page), and the reader hears the tab of the page now shown.
  tabBar()->setFocus(Qt::TabFocusReason);
  setCurrentIndex(page);
}

}  // namespace tidewell
