/*
 * Holds the rules behind the equipment pages: page data, names of user tabs, menu positions and
 * the rows of the tab buttons. Apart from one constant page table, built on first use, the
 * functions keep no state and depend only on their arguments. The add-tab dialogue touches the
 * window solely through the callbacks it is given.
 */
#include "simulator/misc_pages.h"

#include "messages/safe_names.h"

namespace tidewell {

const std::vector<TMiscPage>& MiscPages() {
  static const std::vector<TMiscPage> pages = {
      {"TabSheetGPS", "GPS", 1, true},
      {"TabSheetEnvironmental", "Environmental", 12, true},
      {"TabSheetBoat", "Boat", 11, true},
      {"TabSheetBatteries", "Batteries", 20, true},
      {"TabSheetEngines", "Engines", 9, true},
      {"TabTanks", "Tanks", 15, true},
      {"TabSheetSystem", "System", 0, false},
      {"TabSheetMisc", "Binary", 14, true},
      {"TabDCAndCharge", "DC and Charge", 13, true},
      {"TabSheetAC", "AC", 3, true},
      {"TabSheetWindlass", "Windlass", 46, true},
      {"TabSheetThruster", "Thruster", 47, true},
  };
  return pages;
}

int MiscPageHelpContext(int Index) {
  const auto& pages = MiscPages();
  return Index >= 0 && Index < static_cast<int>(pages.size()) ? pages[Index].HelpContext : 0;
}

std::string UserControlTabSuffix(std::string_view Caption, std::string_view Suffix) {
  return Suffix.empty() ? MakeSafeName(Caption, SafeNameAll) : std::string(Suffix);
}

std::string UserTabSheetName(std::string_view Suffix) { return "TabSheet" + std::string(Suffix); }

std::string UserTabPanelName(std::string_view Suffix) { return "TabPanel" + std::string(Suffix); }

bool IsValidComponentName(std::string_view Name) {
  if (Name.empty()) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(Name[0])) return false;
  for (char c : Name)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::string UserTabExistsText(std::string_view Name) {
  return "Name \"" + std::string(Name) + "\" already exists! Use another name.";
}

void RunAddUserTab(const TAddUserTabSteps& Steps) {
  // Declared outside the loop, so a name that is in use is still there when the prompt opens
  // again.
  std::string text;
  while (Steps.Prompt(text)) {
    switch (Steps.Add(text)) {
      case TAddUserTabResult::Created:
        Steps.ActivateNewTab();
        return;
      case TAddUserTabResult::Failed:
        Steps.Message(kAddUserTabErrorText);
        return;
      case TAddUserTabResult::Exists:
        Steps.Message(UserTabExistsText(text));
        // Leaves only the switch; the loop then prompts again. The other two results return.
        break;
    }
  }
}

TMenuItemPlace PopupMenuItemPlace(int Position, int Count) {
  // Position equal to Count passes as an insertion at the end: with Count 4, Position 4 gives {4,
  // 5}, just as appending does.
  if (Position < 0 || Position > Count) return {Count, Count + 1};
  return {Position, Position + 1};
}

std::vector<int> FlowRows(const std::vector<int>& Widths, int Available, int Spacing) {
  std::vector<int> rows(Widths.size(), 0);
  int row = 0, used = 0;
  for (size_t i = 0; i < Widths.size(); ++i) {
    // The test used > 0 keeps a too wide button from leaving an empty row before it. Widths 50,
    // 40, 30 with Available 100 and Spacing 5: 50, then 95, then 95 + 5 + 30 = 130 is too much, so
    // the rows are 0, 0, 1.
    if (used > 0 && used + Spacing + Widths[i] > Available) {
      ++row;
      used = 0;
    }
    used += (used > 0 ? Spacing : 0) + Widths[i];
    rows[i] = row;
  }
  return rows;
}

}  // namespace tidewell
