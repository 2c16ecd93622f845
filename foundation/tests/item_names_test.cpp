/*
 * Checks the text rules that derive a save name or a caption from a component's name. Tables of
 * input and expected text cover a regex-like rewrite rule, the cutting of a generic prefix, and a
 * caption that follows a rename. In these tables, input that fits no rule comes back unchanged.
 */
#include "foundation/item_names.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(ApplySaveNameRule, RewritesWithGroups) {
  struct Case {
    const char *rule, *name, *expected;
  };
  // The first group is greedy up to the last digit, so Engine12Rpm splits into Engine12 and Rpm,
  // not Engine1 and 2Rpm. The empty pattern takes the whole name once: abc gives xabcy, with no
  // second replacement for the empty match at the end.
  const Case cases[] = {
      {"<(.*[0-9])(.*)><\\1.\\2>", "Thruster1Speed", "Thruster1.Speed"},
      {"<(.*[0-9])(.*)><\\1.\\2>", "Engine12Rpm", "Engine12.Rpm"},
      {"<(.*[0-9])(.*)><\\1.\\2>", "NoDigits", "NoDigits"},  // no match: unchanged
      {"<><x\\1y>", "abc", "xabcy"},                         // empty pattern means (.*)
      {"<a><b>", "banana", "bbnbnb"},                        // every match
      {"<A><b>", "banana", "banana"},                        // case matters
      {"<a*><-\\1->", "xay", "xay"},                         // no group 1: the engine refuses
      {"<(a)><$\\1$>", "a", "$a$"},                          // '$' is literal
      {"<a>", "a", "a"},                                     // no replacement part
      {"<a><>", "a", "a"},                                   // empty replacement
      {"<(><x>", "a", "a"},                                  // bad pattern
      {"plain", "a", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplySaveNameRule(c.rule, c.name), c.expected) << c.rule << " " << c.name;
}

TEST(StripGenName, CutsTheGenericPrefix) {
  struct Case {
    const char *name, *gen, *expected;
  };
  // The cut goes through the end of the prefix even when it stands inside the name, so MyEditValue
  // gives Value. It is dropped when the rest would be empty or start with a digit or a dot, which
  // is why Edit1 stays whole.
  const Case cases[] = {{"EditMaxSavedMessages", "Edit", "MaxSavedMessages"},
                        {"Edit1", "Edit", "Edit1"},
                        {"Edit", "Edit", "Edit"},
                        {"CBEnable", "CB", "Enable"},
                        {"MyEditValue", "Edit", "Value"},
                        {"EditValue", "edit", "EditValue"},
                        {"Edit_x", "Edit", "_x"},
                        {"Edit.x", "Edit", "Edit.x"},
                        {"Anything", "", "Anything"}};
  for (const Case& c : cases) EXPECT_EQ(StripGenName(c.name, c.gen), c.expected) << c.name;
  EXPECT_EQ(DefaultGenName("tidewell::TEditIni"), "EditIni");
  EXPECT_EQ(DefaultGenName("QLineEdit"), "LineEdit");
  // The leading T goes first, then the rest is capped: 40 letters become 30.
  EXPECT_EQ(DefaultGenName("T" + std::string(40, 'x')), std::string(30, 'x'));
}

TEST(SyncCaptionWithName, FollowsARename) {
  struct Case {
    const char *oldName, *newName, *caption, *expected;
  };
  // A caption follows when it matches the old name or its tail: CBEnable to CBDisable turns Enable
  // into Disable because both names share CB. With XYDisable the shared start is gone, so the
  // caption stays. Unlike StripGenName, a bare number may remain, as in 1.
  const Case cases[] = {
      {"", "CheckBoxIni1", "", "1"},
      {"", "CBEnable", "", ""},
      {"CheckBoxIni1", "CheckBoxIniEnable", "1", "Enable"},
      {"CBEnable", "CBDisable", "Enable", "Disable"},
      {"Box1", "Other", "Box1", "Other"},
      {"CBEnable", "XYDisable", "Enable", "Enable"},
      {"A", "B", "checkboxiniCaption", "Caption"},
      {"A", "B", "Free text", "Free text"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SyncCaptionWithName(c.oldName, c.newName, c.caption, "CheckBoxIni"), c.expected) << c.newName;
}

}  // namespace
}  // namespace tidewell
