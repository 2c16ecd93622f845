#pragma once

// What the message information window needs of an info item: an object that writes its own page and adds its
// own entries to the window's popup menu. The node's windows (device list, device information page) hand
// such items to the window; until their shared base lands in node/ui, this interface is declared here.

#include <memory>
#include <string>

class QMenu;
class QWidget;

namespace tidewell {

class IInfoItem {
 public:
  virtual ~IInfoItem() = default;
  // Appends the item's HTML page.
  virtual void GetAsHtml(std::string* ParsedData) = 0;
  // Adds the item's own entries to the popup; each entry it adds carries the dynamic property "Tag" = 1, so
  // that the window can remove them before the next opening.
  virtual void FillPopup(QMenu* Popup) = 0;
  // The control that popup positions refer to.
  virtual void SetPosRefControl(QWidget* AControl) = 0;
};
using IInfoItemPtr = std::shared_ptr<IInfoItem>;

// The marker of popup entries that belong to an info item.
inline constexpr const char* kInfoItemTagProperty = "Tag";

}  // namespace tidewell
