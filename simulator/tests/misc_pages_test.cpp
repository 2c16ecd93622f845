// The equipment pages' rules: names of user control tabs, the "Add tab" dialogue, where a menu item goes and
// how tab buttons wrap onto rows.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "simulator/misc_pages.h"

namespace tidewell {
namespace {

TEST(MiscPages, UserTabNamesComeFromTheCaptionMadeNameSafe) {
  struct Case {
    const char* Caption;
    const char* Suffix;
    const char* Sheet;
    bool Valid;
  };
  const Case cases[] = {
      {"Fuel (aft)", "", "TabSheetFuelaft", true},
      {"Fuel aft", "", "TabSheetFuelaft", true},
      {"Fuel_aft.2", "", "TabSheetFuelaft2", true},
      {"Öljy & {vesi}", "", "TabSheetOljyvesi", true},
      {"a:b|c?\"d\"", "", "TabSheetabcd", true},
      {"Anything", "Own", "TabSheetOwn", true},
      // Characters a component name cannot hold are not dropped: the tab cannot be made.
      {"Fuel-aft", "", "TabSheetFuel-aft", false},
      {"Tank #1", "", "TabSheetTank#1", false},
      {"Niño", "", "TabSheetNiño", false},
  };
  for (const Case& c : cases) {
    const std::string s = UserControlTabSuffix(c.Caption, c.Suffix);
    EXPECT_EQ(UserTabSheetName(s), c.Sheet) << c.Caption;
    EXPECT_EQ(UserTabPanelName(s), "TabPanel" + s) << c.Caption;
    EXPECT_EQ(IsValidComponentName(UserTabSheetName(s)), c.Valid) << c.Caption;
  }
  for (const char* bad : {"", "1Tab", "Tab Sheet", "Tab.Sheet"}) EXPECT_FALSE(IsValidComponentName(bad)) << bad;
  for (const char* good : {"_x", "x1", "TabSheet"}) EXPECT_TRUE(IsValidComponentName(good)) << good;
}

TEST(MiscPages, DesignPagesAndTheirHelpTopics) {
  ASSERT_EQ(MiscPages().size(), 12u);
  EXPECT_STREQ(MiscPages()[7].Name, "TabSheetMisc");
  EXPECT_STREQ(MiscPages()[7].Caption, "Binary");
  EXPECT_FALSE(MiscPages()[6].TabVisible);
  EXPECT_EQ(MiscPageHelpContext(11), 47);
  EXPECT_EQ(MiscPageHelpContext(12), 0);  // a user tab
  EXPECT_EQ(MiscPageHelpContext(-1), 0);
}

// The dialogue with the prompt answered from a script: each answer is the text typed and OK, or Cancel.
struct Dialogue {
  struct Answer {
    bool Ok;
    std::string Typed;
  };
  std::deque<Answer> Answers;
  std::deque<TAddUserTabResult> Results;
  std::vector<std::string> PromptStarts, Added, Messages;
  int Activated = 0;

  void Run() {
    TAddUserTabSteps steps;
    steps.Prompt = [this](std::string& text) {
      PromptStarts.push_back(text);
      if (Answers.empty()) return false;
      const Answer a = Answers.front();
      Answers.pop_front();
      if (a.Ok) text = a.Typed;
      return a.Ok;
    };
    steps.Add = [this](const std::string& caption) {
      Added.push_back(caption);
      const TAddUserTabResult r = Results.front();
      Results.pop_front();
      return r;
    };
    steps.ActivateNewTab = [this] { ++Activated; };
    steps.Message = [this](const std::string& text) { Messages.push_back(text); };
    RunAddUserTab(steps);
  }
};

TEST(MiscPages, AddTabDialogue) {
  {
    // A name in use is reported and asked again with what was typed; the next one is made and activated.
    Dialogue d;
    d.Answers = {{true, "Fuel aft"}, {true, "Fuel fore"}};
    d.Results = {TAddUserTabResult::Exists, TAddUserTabResult::Created};
    d.Run();
    EXPECT_EQ(d.PromptStarts, (std::vector<std::string>{"", "Fuel aft"}));
    EXPECT_EQ(d.Added, (std::vector<std::string>{"Fuel aft", "Fuel fore"}));
    EXPECT_EQ(d.Messages, (std::vector<std::string>{"Name \"Fuel aft\" already exists! Use another name."}));
    EXPECT_EQ(d.Activated, 1);
  }
  {
    // Cancel adds nothing, also after a name in use.
    Dialogue d;
    d.Answers = {{true, "Fuel aft"}, {false, ""}};
    d.Results = {TAddUserTabResult::Exists};
    d.Run();
    EXPECT_EQ(d.Added.size(), 1u);
    EXPECT_EQ(d.PromptStarts.size(), 2u);
    EXPECT_EQ(d.Activated, 0);
  }
  {
    // A failure is reported once and ends the dialogue.
    Dialogue d;
    d.Answers = {{true, "Fuel-aft"}, {true, "never asked"}};
    d.Results = {TAddUserTabResult::Failed};
    d.Run();
    EXPECT_EQ(d.Messages, (std::vector<std::string>{"Error adding new control tab."}));
    EXPECT_EQ(d.PromptStarts.size(), 1u);
    EXPECT_EQ(d.Activated, 0);
  }
}

TEST(MiscPages, PopupMenuItemPlace) {
  struct Case {
    int Position, Count, Index, Result;
  };
  const Case cases[] = {
      {-1, 0, 0, 1}, {-1, 3, 3, 4}, {0, 3, 0, 1}, {2, 3, 2, 3}, {3, 3, 3, 4}, {4, 3, 3, 4},
  };
  for (const Case& c : cases) {
    const TMenuItemPlace p = PopupMenuItemPlace(c.Position, c.Count);
    EXPECT_EQ(p.Index, c.Index) << c.Position << " of " << c.Count;
    EXPECT_EQ(p.Result, c.Result) << c.Position << " of " << c.Count;
  }
}

TEST(MiscPages, TabButtonsWrapOntoRows) {
  struct Case {
    std::vector<int> Widths;
    int Available;
    std::vector<int> Rows;
  };
  const Case cases[] = {
      {{40, 40, 40}, 200, {0, 0, 0}},
      {{40, 40, 40}, 122, {0, 0, 1}},   // 40 + 2 + 40 + 2 + 40 = 124 does not fit
      {{40, 40, 40}, 124, {0, 0, 0}},   // exactly fits
      {{300, 40, 40}, 100, {0, 1, 1}},  // a button wider than the row has a row of its own
      {{40, 300, 40}, 100, {0, 1, 2}},
      {{}, 100, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FlowRows(c.Widths, c.Available, 2), c.Rows) << c.Available;
}

}  // namespace
}  // namespace tidewell
