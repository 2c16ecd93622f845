/*
 * Builds menu entries at positions the caller chooses by index. Each entry comes from NewEntry,
 * which marks it with the tag property; the Add functions then insert it and, except for
 * AddSubMenu, return the index to pass to the next call.
 */
#include "node/ui/info_item.h"

#include <QAction>
#include <QMenu>

namespace tidewell {

namespace {

// The entry now at Index, or null to append.
QAction* EntryAt(QMenu* Menu, int Index) {
  const auto actions = Menu->actions();
  return Index >= 0 && Index < actions.size() ? actions[Index] : nullptr;
}

QAction* NewEntry(QMenu* Menu, const std::string& Caption, std::function<void()> OnClick) {
  auto* a = new QAction(QString::fromStdString(Caption), Menu);
  if (Caption == "-") a->setSeparator(true);
  a->setProperty(kInfoItemTagProperty, 1);
  if (OnClick) QObject::connect(a, &QAction::triggered, a, [f = std::move(OnClick)] { f(); });
  return a;
}

}  // namespace

// A null popup still advances the index, so a chain of calls needs no check. Past the end the
// index just grows: with 3 entries, 10 appends and returns 11, and the next call appends after it.
int TInfoItem::AddMenuItem(int AddBefore, QMenu* Popup, const std::string& ItemCaption, std::function<void()> OnClick) {
  if (!Popup) return AddBefore + 1;
  Popup->insertAction(EntryAt(Popup, AddBefore), NewEntry(Popup, ItemCaption, std::move(OnClick)));
  return AddBefore + 1;
}

int TInfoItem::AddSeparator(int AddBefore, QMenu* Popup) {
  return AddMenuItem(AddBefore, Popup, "-", {});
}

QMenu* TInfoItem::AddSubMenu(int AddBefore, QMenu* Popup, const std::string& ItemCaption) {
  if (!Popup) return nullptr;
  QAction* entry = NewEntry(Popup, ItemCaption, {});
  // Created without a parent, and QAction::setMenu takes no ownership, so the destroyed handler
  // below is what frees it.
  auto* sub = new QMenu(QString::fromStdString(ItemCaption));
  entry->setMenu(sub);
  // The window deletes the entry before the next opening; the sub-menu (a parentless widget) goes with it.
  QObject::connect(entry, &QObject::destroyed, sub, [sub] { delete sub; });
  Popup->insertAction(EntryAt(Popup, AddBefore), entry);
  return sub;
}

int TInfoItem::AddSubMenuItem(int AddBefore, QMenu* SubMenu, const std::string& ItemCaption,
                              std::function<void()> OnClick) {
  if (!SubMenu) return AddBefore + 1;
  const int count = static_cast<int>(SubMenu->actions().size());
  QAction* a = NewEntry(SubMenu, ItemCaption, std::move(OnClick));
  // With 3 entries, -1 appends and returns 4, and passing that 4 on appends again.
  if (AddBefore < 0 || AddBefore >= count) {
    SubMenu->addAction(a);
    return count + 1;
  }
  SubMenu->insertAction(SubMenu->actions()[AddBefore], a);
  return AddBefore + 1;
}

}  // namespace tidewell
