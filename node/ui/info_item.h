#pragma once

// A page for the message information window: an object that writes its own HTML page and adds its own entries
// to the window's popup menu. Messages and bus devices provide them; the window (a higher layer) only calls
// this interface. TInfoItem is the base of the items, with the menu helpers that put their entries at the
// positions they choose.

#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace tidewell {

class IInfoItem {
 public:
  virtual ~IInfoItem() = default;
  // Writes the item's HTML page into the stream.
  virtual void GetAsHtml(std::string* ParsedData) = 0;
  // Adds the item's own entries to the popup; each entry it adds carries the dynamic property "Tag" = 1, so
  // that the window can remove them before the next opening.
  virtual void FillPopup(QMenu* Popup) = 0;
  // The control that popup positions (and dialogs opened from the popup) refer to.
  virtual void SetPosRefControl(QWidget* AControl) = 0;
};
using IInfoItemPtr = std::shared_ptr<IInfoItem>;

// The marker of popup entries that belong to an info item.
inline constexpr const char* kInfoItemTagProperty = "Tag";

class TInfoItem : public IInfoItem {
 public:
  TInfoItem() = default;
  ~TInfoItem() override = default;
  TInfoItem(const TInfoItem&) = delete;
  TInfoItem& operator=(const TInfoItem&) = delete;

  void SetPosRefControl(QWidget* AControl) override { FPosRefControl = AControl; }
  QWidget* PosRefControl() const { return FPosRefControl; }

  // Inserts a new entry at index AddBefore of the popup (appends when AddBefore is past the end); returns
  // AddBefore + 1, the index for the next entry.
  static int AddMenuItem(int AddBefore, QMenu* Popup, const std::string& ItemCaption, std::function<void()> OnClick);
  // A separator entry, as AddMenuItem.
  static int AddSeparator(int AddBefore, QMenu* Popup);
  // Inserts a captioned entry with a sub-menu at AddBefore and returns the sub-menu, for its entries. The
  // sub-menu goes with its entry.
  static QMenu* AddSubMenu(int AddBefore, QMenu* Popup, const std::string& ItemCaption);
  // Appends when AddBefore < 0 or not below the sub-menu's count and returns the new count; else inserts at
  // AddBefore and returns AddBefore + 1.
  static int AddSubMenuItem(int AddBefore, QMenu* SubMenu, const std::string& ItemCaption,
                            std::function<void()> OnClick);

 private:
  QWidget* FPosRefControl = nullptr;
};

}  // namespace tidewell
