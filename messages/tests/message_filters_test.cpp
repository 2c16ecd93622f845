/*
 * Checks a set of filter rules: which rules its Test consults, how it is cut to a count, and how
 * it is written to XML text and rebuilt from it, with single rules also made from JSON. Rebuilding
 * goes through the creators registered by the fixture, which are asked in turn until one makes a
 * rule, so their registration must come first. Ids condenses a set into one string that shows
 * order and disabled rules.
 */
#include "messages/message_filters.h"

#include <nlohmann/json.hpp>

#include "messages/tests/test_messages.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using test::TTestFind;

std::shared_ptr<TTestFind> Rule(const std::string& msgID, bool enabled = true) {
  auto r = std::make_shared<TTestFind>(std::vector<uint8_t>{}, msgID);
  r->SetEnabled(enabled);
  return r;
}

// The MsgIDs of the rules in a set, disabled ones marked with '-', other rule types by their type.
std::string Ids(const TMessageFilters& set) {
  std::string s;
  set.Enum([&](const IRawMessageFind& f) {
    if (!s.empty()) s += ",";
    if (!f.GetEnabled()) s += "-";
    const auto* t = dynamic_cast<const TTestFind*>(&f);
    // The cast to a reference throws std::bad_cast for a rule of an unrelated class, so such a
    // rule fails the test instead of being left out of the text.
    s += t ? t->MsgID : dynamic_cast<const TRawMessageFind&>(f).GetFilterType();
  });
  return s;
}

class MessageFiltersTest : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterTestFilterCreators(); }
};

TEST_F(MessageFiltersTest, TestVisitsEnabledRulesOnly) {
  // The callback accepts the rules whose MsgID is "yes".
  auto cb = [](const IRawMessageFind& f) { return static_cast<const TTestFind&>(f).MsgID == "yes"; };
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<TTestFind>> rules;
    bool forNil, expected;
  };
  // ForNil is the answer only when no enabled rule was consulted. Two disabled rules with ForNil
  // true give true, but a single enabled rule that rejects gives false despite ForNil true.
  const Case cases[] = {
      {"empty set, ForNil true", {}, true, true},
      {"empty set, ForNil false", {}, false, false},
      {"only disabled rules", {Rule("yes", false), Rule("no", false)}, true, true},
      {"only disabled rules, ForNil false", {Rule("yes", false)}, false, false},
      {"one enabled rule rejected", {Rule("no")}, true, false},
      {"disabled match then enabled match", {Rule("yes", false), Rule("yes")}, false, true},
      {"enabled reject then enabled match", {Rule("no"), Rule("yes")}, false, true},
      {"null entry skipped", {nullptr, Rule("yes")}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMessageFilters set;
    for (const auto& r : c.rules) set.Add(r);
    EXPECT_EQ(set.Test(cb, c.forNil), c.expected);
  }
}

TEST_F(MessageFiltersTest, LimitToCountKeepsTheFirstRules) {
  struct Case {
    int32_t limit;
    std::string expected;
  };
  // Disabled rules count towards the limit: 2 keeps "a" and the disabled "b". Zero and negative
  // limits empty the set, and a limit above the size changes nothing.
  for (const Case& c : {Case{1, "a"}, Case{2, "a,-b"}, Case{0, ""}, Case{-1, ""}, Case{5, "a,-b,c"}}) {
    SCOPED_TRACE(c.limit);
    TMessageFilters set;
    set.Add(Rule("a"));
    set.Add(Rule("b", false));
    set.Add(Rule("c"));
    set.LimitToCount(c.limit);
    EXPECT_EQ(Ids(set), c.expected);
  }
}

TEST_F(MessageFiltersTest, FilterTextOfAnEmptyAndAFilledSet) {
  TMessageFilters set;
  EXPECT_EQ(set.GetFilters(), "<MessageFilters/>");
  set.Add(std::make_shared<TTestFind>(std::vector<uint8_t>{0x12, 0xEF}));
  EXPECT_EQ(set.GetFilters(), R"(<MessageFilters><Filter Type="Test" Enabled="1" Data="12EF"/></MessageFilters>)");
  EXPECT_EQ(set.Count(), 1);
}

TEST_F(MessageFiltersTest, FilterTextReadsBackWithDisabledRulesAndOrderKept) {
  TMessageFilters set;
  set.Add(Rule("a"));
  set.Add(Rule("b", false));
  set.Add(Rule("c"));
  TMessageFilters back;
  // This rule must be gone afterwards, since SetFilters replaces the content rather than adding to
  // it.
  back.Add(Rule("old"));
  back.SetFilters(set.GetFilters());
  EXPECT_EQ(Ids(back), "a,-b,c");
}

TEST_F(MessageFiltersTest, SetFiltersWithBadTextLeavesTheSetEmpty) {
  // The last text is well-formed XML, but no creator knows its type, so it yields no rule either.
  // The old rule is dropped in every case, even when parsing fails.
  for (const char* text : {"", "   ", " \r\n\t", "<MessageFilters><Filter Type=\"Test\"", "not xml at all",
                           "<MessageFilters><Filter Type=\"Unknown\"/></MessageFilters>"}) {
    SCOPED_TRACE(text);
    TMessageFilters set;
    set.Add(Rule("old"));
    set.SetFilters(text);
    EXPECT_EQ(set.Count(), 0);
  }
}

TEST_F(MessageFiltersTest, LoadFiltersAsksTheNextCreatorForARefusedDisabledRule) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(R"(<MessageFilters>
      <Filter Type="Test" MsgID="a"/>
      <Filter Type="Test" MsgID="b" Enabled="0"/>
      <Other/>
      <Filter Type="Test" MsgID="c" Enabled="0" Shadow="1"/>
      <Filter Type="Unknown"/>
    </MessageFilters>)"));
  TMessageFilters withoutDisabled;
  withoutDisabled.LoadFilters(doc.document_element(), false);
  // "b" is disabled and refused by every creator. "c" is refused by the first one too, but its
  // Shadow attribute lets the next creator make a rule of another type. Elements not named Filter
  // and unknown types add nothing.
  EXPECT_EQ(Ids(withoutDisabled), "a,Shadow");

  TMessageFilters withDisabled;
  withDisabled.LoadFilters(doc.document_element(), true);
  // With disabled rules allowed, the first creator accepts "c" itself, so the next one is not
  // asked and no Shadow rule appears.
  EXPECT_EQ(Ids(withDisabled), "a,-b,-c");

  TMessageFilters nothing;
  nothing.LoadFilters(TXMLNode(), true);
  EXPECT_EQ(nothing.Count(), 0);
}

TEST_F(MessageFiltersTest, FilterTypeOfStoredRules) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(R"(<r><Filter Type="NMEA2000"/><Filter/></r>)"));
  EXPECT_EQ(GetFilterNodeType(doc.document_element().first_child()), "NMEA2000");
  EXPECT_EQ(GetFilterNodeType(doc.document_element().last_child()), "");
  EXPECT_EQ(GetFilterJSONType(TJSONValue::parse(R"({"Type":"NMEA0183"})")), "NMEA0183");
  EXPECT_EQ(GetFilterJSONType(TJSONValue::parse("{}")), "");
}

TEST_F(MessageFiltersTest, CreateFilterFromJson) {
  struct Case {
    const char* json;
    bool addDisabled;
    std::string expected;  // "" for no rule
  };
  // The Shadow case takes the same route to the second creator as in XML. An array or a plain
  // string has no Type to look up and must give no rule rather than an exception.
  const Case cases[] = {
      {R"({"Type":"Test","MsgID":"a"})", false, "a"},
      {R"({"Type":"Test","MsgID":"a","Enabled":false})", false, ""},
      {R"({"Type":"Test","MsgID":"a","Enabled":false})", true, "-a"},
      {R"({"Type":"Test","MsgID":"a","Enabled":false,"Shadow":"1"})", false, "Shadow"},
      {R"({"Type":"Nobody"})", true, ""},
      {R"({})", true, ""},
      {R"([1,2])", true, ""},
      {R"("text")", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    IRawMessageFindPtr rule = CreateFilterFromJSON(TJSONValue::parse(c.json), c.addDisabled);
    TMessageFilters set;
    // A null result leaves the set empty, which Ids reports as "", the table's mark for no rule.
    if (rule) set.Add(rule);
    EXPECT_EQ(Ids(set), c.expected);
  }
}

}  // namespace
}  // namespace tidewell
