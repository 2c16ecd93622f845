/*
 * Exercises a list that holds one message per MsgID, where a repeat replaces the held message at
 * its old index instead of being appended. The tests feed made-up messages through AddMessage and
 * check the returned index, the estimated period, the numbering, or the filtered and sorted view.
 * The fixture registers test filter creators first, because filters are handed over as text and
 * must become rules again. ViewIds joins the visible MsgIDs, so one string comparison checks
 * content and order.
 */
#include "messages/list_messages.h"

#include "messages/tests/test_messages.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using test::FilterText;
using test::kT0;
using test::MakeMsg;
using test::Sec;
using test::TTestFind;
using test::TTestMessage;

std::string ViewIds(const TRawMessages& store) {
  std::string s;
  int64_t min = 0, max = 0, all = 0;
  store.GetViewMinMax(min, max, all);
  // The range is half open, so max itself is not read; an index without a message shows up as
  // "nil" in the result.
  for (int64_t i = min; i < max; ++i) {
    IRawMessagePtr m = store.GetMessage(i);
    if (!s.empty()) s += ',';
    s += m ? m->GetMsgID() : std::string("nil");
  }
  return s;
}

class ListMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterTestFilterCreators(); }
};

TEST_F(ListMessagesTest, PeriodEstimateFollowsTheRepeatsOfAMsgID) {
  // Each step: seconds after the previous message, expected period of the new one.
  struct Step {
    double after, period;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Smoothing moves a quarter of the way to the new interval: 0.5 + (0.6 - 0.5) / 4 = 0.525. With
  // P = 0.5 the allowed deviation is min(1, 2) = 1 s, so 1.4 s (off by 0.9) is smoothed to 0.725,
  // while 2.5 s (off by 2) restarts at 0.
  const Case cases[] = {
      {"first interval, then smoothed", {{0.5, 0.5}, {0.6, 0.525}}},
      {"gap above 80 s restarts", {{0.5, 0.5}, {90, 0}}},
      {"gap of exactly 80 s is taken", {{80, 80}}},
      {"deviation above min(2P, 2 s) restarts", {{0.5, 0.5}, {2.5, 0}}},
      {"deviation within min(2P, 2 s) is smoothed", {{0.5, 0.5}, {1.4, 0.725}}},
      {"after a restart the plain interval", {{0.5, 0.5}, {90, 0}, {1.0, 1.0}}},
      {"deviation capped at 2 s for long periods", {{10, 10}, {12.5, 0}}},
      {"same time gives no estimate", {{0, 0}, {0.25, 0.25}}},
      {"older message than the last counts by distance", {{-0.5, 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TListMessages list(1000);
    TDateTime t = kT0;
    list.AddMessage(MakeMsg("a", t));
    for (const Step& s : c.steps) {
      // Times accumulate, so the interval after a restart is measured from the message that caused
      // it: 90 s, then 1.0 s, gives 1.0.
      t += Sec(s.after);
      auto m = MakeMsg("a", t);
      list.AddMessage(m);
      EXPECT_NEAR(m->GetPeriod(), s.period, 1e-12) << "after " << s.after;
    }
  }
}

TEST_F(ListMessagesTest, KeepsTheLatestMessageOfEachMsgIDInPlace) {
  TListMessages list(10);
  EXPECT_EQ(list.AddMessage(MakeMsg("a")), 0);
  EXPECT_EQ(list.AddMessage(MakeMsg("b")), 1);
  EXPECT_EQ(list.AddMessage(MakeMsg("c")), 2);
  auto newer = MakeMsg("b", kT0 + Sec(1));
  EXPECT_EQ(list.AddMessage(newer), 1);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Total(), 3);
  // Pointers are compared: the list must hold the newer object itself.
  EXPECT_EQ(list.GetMessage(1), newer);
  EXPECT_EQ(ViewIds(list), "a,b,c");
  // Never trimmed: one entry per MsgID.
  for (int i = 0; i < 20; ++i) list.AddMessage(MakeMsg(std::to_string(i)));
  EXPECT_EQ(list.Count(), 23);
  list.SetMaxMessages(10);
  EXPECT_EQ(list.Count(), 23);
  auto again = MakeMsg("a", kT0 + Sec(1));
  EXPECT_EQ(list.AddMessage(again), 0);
  EXPECT_EQ(list.GetMessage(0), again);
}

TEST_F(ListMessagesTest, NumbersOnlyUnnumberedMessages) {
  TListMessages list(10);
  auto fresh = MakeMsg("a");
  list.AddMessage(fresh);
  EXPECT_EQ(fresh->GetID(), 0);
  auto numbered = MakeMsg("b");
  numbered->SetID(3'000'000'000);  // beyond 32 bits: numbers are 64-bit
  list.AddMessage(numbered);
  EXPECT_EQ(numbered->GetID(), 3'000'000'000);
  auto next = MakeMsg("c");
  list.AddMessage(next);
  // The preset number does not move the counter, so the next number still follows 0.
  EXPECT_EQ(next->GetID(), 1);
  TRawStrings lines;
  list.GetAllRawStrings(&lines, 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].ID, 3'000'000'000);
}

TEST_F(ListMessagesTest, ClearForgetsTheMsgIDs) {
  TListMessages list(10);
  list.AddMessage(MakeMsg("a", kT0));
  list.AddMessage(MakeMsg("b", kT0));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // The old "b" sat at index 1, 0.5 s earlier; had Clear kept it, this add would return 1 and a
  // period of 0.5.
  auto again = MakeMsg("b", kT0 + Sec(0.5));
  EXPECT_EQ(list.AddMessage(again), 0);
  EXPECT_EQ(again->GetPeriod(), 0);
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(ListMessagesTest, FilteredViewOfTheList) {
  TListMessages list(10);
  list.SetAcceptFilters(FilterText({std::make_shared<TTestFind>(std::vector<uint8_t>{0xE0})}));
  list.SetFiltering(true);
  list.AddMessage(MakeMsg("a", kT0, {0xE0}));
  list.AddMessage(MakeMsg("b", kT0, {0x0D}));
  list.AddMessage(MakeMsg("c", kT0, {0xE0}));
  EXPECT_EQ(ViewIds(list), "a,c");
  EXPECT_EQ(list.CountAll(), 3);
  // A repeat returns its place in the view, -1 when the view does not show it.
  auto c2 = MakeMsg("c", kT0 + Sec(1), {0xE0});
  // "c" is third in the whole list but second in the view, hence 1 and not 2.
  EXPECT_EQ(list.AddMessage(c2), 1);
  EXPECT_EQ(list.GetMessage(1), c2);
  EXPECT_EQ(list.AddMessage(MakeMsg("b", kT0 + Sec(1), {0x0D})), -1);

  // While filtering is off the filtered list still follows the repeats, so switching back on shows the
  // latest message, not one the list has let go.
  list.SetFiltering(false);
  auto a2 = MakeMsg("a", kT0 + Sec(2), {0xE0});
  EXPECT_EQ(list.AddMessage(a2), 0);
  list.SetFiltering(true);
  EXPECT_EQ(list.GetMessage(0), a2);
}

class ListSortTest : public ListMessagesTest {
 protected:
  // Messages with MsgID, sender, destination, priority, message, description and period.
  void Add(const std::string& id, const std::string& sender, const std::string& text, double period = 0) {
    test::TTestMessageFields f;
    f.MsgID = id;
    f.Sender = sender;
    f.Destination = text;
    f.Priority = text;
    f.Message = text;
    f.Description = text;
    auto m = std::make_shared<TTestMessage>("in", kT0, std::vector<uint8_t>{}, f);
    list.AddMessage(m);
    // Set after AddMessage, which assigns periods itself; a sort by period therefore has to be
    // requested after this.
    m->SetPeriod(period);
  }
  TListMessages list{100};
};

TEST_F(ListSortTest, SortsByTheChosenColumnThenSenderThenMsgID) {
  Add("k1", "2", "b", 1.0);
  Add("k2", "1", "B", 0.1);
  Add("k3", "1", "a", 1.0);
  // "[" lies between "Z" and "a" in ASCII, so its place tells the comparisons apart: before "a" in
  // ordinal order, after every letter when case is folded to upper.
  Add("k4", "1", "[", 0.5);
  struct Case {
    int32_t column;
    std::string ascending, descending;
  };
  // Only the chosen column is reversed; ties stay ascending by sender, then MsgID. In column 2, k1
  // and k3 share the period 1.0, and k3 (sender 1) comes first in both directions.
  const Case cases[] = {
      {2, "k2,k4,k3,k1", "k3,k1,k4,k2"}, {3, "k2,k3,k4,k1", "k1,k2,k3,k4"},
      {4, "k2,k4,k3,k1", "k1,k3,k4,k2"},  // ordinal: "B" < "[" < "a" < "b"
      {5, "k2,k4,k3,k1", "k1,k3,k4,k2"}, {6, "k2,k4,k3,k1", "k1,k3,k4,k2"},
      {7, "k3,k2,k1,k4", "k4,k2,k1,k3"},  // letters without case: "a" < "B" = "b" < "["
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    list.Sort(c.column);
    EXPECT_TRUE(list.GetSortAscending());
    EXPECT_EQ(list.GetSortSelection(), c.column);
    EXPECT_EQ(ViewIds(list), c.ascending);
    list.Sort(c.column);
    EXPECT_FALSE(list.GetSortAscending());
    EXPECT_EQ(ViewIds(list), c.descending);
  }
}

TEST_F(ListSortTest, NewMessagesAreSortedIn) {
  list.Sort(3);
  Add("z", "3", "");
  Add("y", "1", "");
  Add("x", "2", "");
  EXPECT_EQ(ViewIds(list), "y,x,z");
}

TEST_F(ListSortTest, ColumnsWithoutAComparerSwitchSortingOff) {
  Add("b", "1", "");
  Add("a", "2", "");
  for (int32_t column : {0, 1, 8}) {
    SCOPED_TRACE(column);
    list.Sort(column);
    EXPECT_EQ(list.GetSortSelection(), -1);
    EXPECT_EQ(ViewIds(list), "b,a");
    // The selection is back at -1, so this does not count as a repeated choice and the direction
    // does not flip.
    list.Sort(column);  // the same column again starts ascending
    EXPECT_TRUE(list.GetSortAscending());
    EXPECT_EQ(list.GetSortSelection(), -1);
  }
}

}  // namespace
}  // namespace tidewell
