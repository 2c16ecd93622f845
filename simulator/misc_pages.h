#pragma once

// The rules of the main window's equipment pages (the page control at its right): the design pages with their
// help contexts, the names of the control tabs a user adds at run time, the dialogue that asks for such a tab's
// name, where an item goes into a pop-up menu, and how the tab buttons wrap onto rows.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// One design page, in the page control's order.
struct TMiscPage {
  const char* Name;     // component name of the sheet
  const char* Caption;  // tab caption
  int HelpContext;      // help topic while the page is active
  bool TabVisible;      // "System" is an empty page without a tab
};
const std::vector<TMiscPage>& MiscPages();
// The help context of page `Index` among the design pages; 0 for a user tab or an index out of range.
int MiscPageHelpContext(int Index);

// The suffix S of a user control tab's names: Suffix when given, else the caption made name-safe with every
// option (": \ / | * < > ? % ! and the double quote, blanks, & ( ) [ ] { }, dots and underscores are dropped,
// the accented letters Å Ä Ö Ü å ä ö ü É é Á á become plain ones).
std::string UserControlTabSuffix(std::string_view Caption, std::string_view Suffix = {});
// "TabSheet" + S and "TabPanel" + S.
std::string UserTabSheetName(std::string_view Suffix);
std::string UserTabPanelName(std::string_view Suffix);
// A component name: an ASCII letter or '_' first, then letters, digits and '_' only.
bool IsValidComponentName(std::string_view Name);

// What adding a user control tab gave.
enum class TAddUserTabResult { Created = 0, Exists = 1, Failed = 2 };
// Name "<Name>" already exists! Use another name.
std::string UserTabExistsText(std::string_view Name);
inline constexpr const char* kAddUserTabErrorText = "Error adding new control tab.";
inline constexpr const char* kAddUserTabCaption = "Add user control tab";
inline constexpr const char* kAddUserTabInfo = "Given name for new user control tab";
inline constexpr int kAddUserTabMinLength = 3;

// The "Add tab" dialogue: the prompt (true for OK, the text in and out) until a tab is made or the user gives
// up; a name in use is reported and asked again with the text that was typed, a failure is reported and ends it.
struct TAddUserTabSteps {
  std::function<bool(std::string& Text)> Prompt;
  std::function<TAddUserTabResult(const std::string& Caption)> Add;
  std::function<void()> ActivateNewTab;
  std::function<void(const std::string& Text)> Message;
};
void RunAddUserTab(const TAddUserTabSteps& Steps);

// Where AddPopupMenuItem puts an item into a menu of Count items: appended for a negative Position or one beyond
// Count (Result: the new item count), else inserted at Position (Result: Position + 1).
struct TMenuItemPlace {
  int Index;
  int Result;
};
TMenuItemPlace PopupMenuItemPlace(int Position, int Count);

// Tab buttons of the given widths laid out left to right on rows of Available pixels with Spacing between
// buttons: the row of each button (a button wider than a row gets a row of its own).
std::vector<int> FlowRows(const std::vector<int>& Widths, int Available, int Spacing);

}  // namespace tidewell
