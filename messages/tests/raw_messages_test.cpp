/*
 * Checks the message store, which keeps the newest messages up to a capacity and a filtered view
 * beside them. Tests add messages m0, m1 and so on, one second apart, so a message's index and
 * time can be read off its number. Indexes stay with their messages as old ones drop out: the
 * valid ones run from Total minus Count to Total minus one. Switching filtering on moves Count,
 * Total, GetMessage and the searches to the view, which numbers its messages on its own, while
 * CountAll keeps counting the store. Filter rules reach the store as text.
 */
#include "messages/raw_messages.h"

#include "messages/tests/test_messages.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using test::FilterText;
using test::kT0;
using test::MakeMsg;
using test::Sec;
using test::TTestFind;

// The byte pattern is empty, so the message ID alone decides. A disabled rule can be made too, to
// show that it does not count as a filter.
std::shared_ptr<TTestFind> IdRule(const std::string& msgID, bool enabled = true) {
  auto r = std::make_shared<TTestFind>(std::vector<uint8_t>{}, msgID);
  r->SetEnabled(enabled);
  return r;
}

class RawMessagesTest : public ::testing::Test {
 protected:
  // The store has to build rule objects from the filter text, so the creators for the test rule
  // type must be known before a test sets filters.
  void SetUp() override { test::RegisterTestFilterCreators(); }

  // Adds messages "m<first>" .. "m<last>", one second apart, with even ones tagged "even" as payload.
  static void AddNumbered(TRawMessages& store, int first, int last) {
    for (int i = first; i <= last; ++i) {
      // The second byte is the number itself. Numbers here go up to 39, so it cannot equal 0xE0 or
      // 0x77, and a one-byte rule for either of those looks at the tag alone.
      std::vector<uint8_t> payload{static_cast<uint8_t>(i % 2 == 0 ? 0xE0 : 0x0D), static_cast<uint8_t>(i)};
      store.AddMessage(MakeMsg(std::string("m").append(std::to_string(i)), kT0 + Sec(i), payload));
    }
  }
  // Turns a missing message into "nil", so that indexes outside the held range can be compared as
  // text.
  static std::string IdAt(const TRawMessages& store, int64_t index) {
    IRawMessagePtr m = store.GetMessage(index);
    return m ? m->GetMsgID() : "nil";
  }
  // Entries are dereferenced unchecked, so the list must hold no null pointers.
  static std::string Ids(const std::vector<IRawMessagePtr>& msgs) {
    std::string s;
    for (const auto& m : msgs) {
      if (!s.empty()) s += ',';
      s += m->GetMsgID();
    }
    return s;
  }
  static std::string EvenRules() { return FilterText({std::make_shared<TTestFind>(std::vector<uint8_t>{0xE0})}); }
};

TEST_F(RawMessagesTest, CapacityIsAtLeastTenAndShrinkingTrimsAtOnce) {
  TRawMessages small(5);
  EXPECT_EQ(small.GetMaxMessages(), 10);

  TRawMessages store(20);
  AddNumbered(store, 0, 14);
  EXPECT_EQ(store.Count(), 15);
  // 3 is raised to the minimum of 10, so the five oldest of the 15 messages go at once. Total
  // still counts them, which keeps m5 at index 5.
  store.SetMaxMessages(3);
  EXPECT_EQ(store.GetMaxMessages(), 10);
  EXPECT_EQ(store.Count(), 10);
  EXPECT_EQ(store.Total(), 15);
  EXPECT_EQ(IdAt(store, 5), "m5");
  EXPECT_EQ(IdAt(store, 4), "nil");
}

TEST_F(RawMessagesTest, OldestAreDroppedAndIndexesStayWithTheirMessages) {
  TRawMessages store(10);
  // Twelve messages in a store of ten push out m0 and m1, leaving indexes 2 to 11.
  AddNumbered(store, 0, 11);
  EXPECT_EQ(store.Count(), 10);
  EXPECT_EQ(store.CountAll(), 10);
  EXPECT_EQ(store.Total(), 12);
  EXPECT_EQ(IdAt(store, 0), "nil");
  EXPECT_EQ(IdAt(store, 1), "nil");
  EXPECT_EQ(IdAt(store, 2), "m2");
  EXPECT_EQ(IdAt(store, 11), "m11");
  EXPECT_EQ(IdAt(store, 12), "nil");
  EXPECT_EQ(IdAt(store, -1), "nil");
  int64_t min = 0, max = 0, unfiltered = 0;
  // The upper bound is one past the newest index, 12 for a newest message at 11. The time range
  // below is different: its maximum is the stamp of the newest message itself.
  store.GetViewMinMax(min, max, unfiltered);
  EXPECT_EQ(min, 2);
  EXPECT_EQ(max, 12);
  EXPECT_EQ(unfiltered, 10);
  TDateTime tmin = 0, tmax = 0;
  store.GetTimeMinMax(tmin, tmax);
  EXPECT_EQ(tmin, kT0 + Sec(2));
  EXPECT_EQ(tmax, kT0 + Sec(11));
}

// AddMessage returns the index, which starts again at 0 after Clear. The ID written into the
// message comes from a counter that Clear leaves alone, so IDs from before and after do not
// collide.
TEST_F(RawMessagesTest, AddResultsRestartAfterClearWhileIDsKeepRising) {
  TRawMessages store(10);
  std::vector<int64_t> results, ids;
  auto add = [&] {
    auto m = MakeMsg("x");
    m->SetID(1000);  // a number from elsewhere is overwritten
    results.push_back(store.AddMessage(m));
    ids.push_back(m->GetID());
  };
  add(), add(), add();
  store.Clear();
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(store.Total(), 0);
  // Starting from 1 shows that an empty store really writes 0 to both times and does not leave
  // them untouched.
  TDateTime tmin = 1, tmax = 1;
  store.GetTimeMinMax(tmin, tmax);
  EXPECT_EQ(tmin, 0);
  EXPECT_EQ(tmax, 0);
  add(), add();
  EXPECT_EQ(results, (std::vector<int64_t>{0, 1, 2, 0, 1}));
  EXPECT_EQ(ids, (std::vector<int64_t>{0, 1, 2, 3, 4}));
  // A null message is refused with -1 and uses up no index, so Total stays at 2.
  EXPECT_EQ(store.AddMessage(nullptr), -1);
  EXPECT_EQ(store.Total(), 2);
}

TEST_F(RawMessagesTest, FilteredViewCountsOnlyAcceptedMessages) {
  TRawMessages store(100);
  store.SetAcceptFilters(EvenRules());
  AddNumbered(store, 0, 9);
  EXPECT_FALSE(store.GetFilteringEnabled());
  // The ten messages came in while filtering was off, yet the view already has its five even ones.
  // Index 1 now means m2; with filtering off it means m1, so an index must not be carried across
  // the switch.
  store.SetFiltering(true);
  EXPECT_TRUE(store.GetFilteringEnabled());
  EXPECT_EQ(store.Count(), 5);
  EXPECT_EQ(store.Total(), 5);
  EXPECT_EQ(store.CountAll(), 10);
  EXPECT_EQ(IdAt(store, 0), "m0");
  EXPECT_EQ(IdAt(store, 1), "m2");
  AddNumbered(store, 10, 11);
  EXPECT_EQ(store.Total(), 6);
  EXPECT_EQ(IdAt(store, 5), "m10");

  store.SetFiltering(false);
  EXPECT_EQ(store.Count(), 12);
  EXPECT_EQ(store.Total(), 12);
  EXPECT_EQ(IdAt(store, 1), "m1");

  // The filtered list keeps growing while filtering is off.
  AddNumbered(store, 12, 13);
  store.SetFiltering(true);
  EXPECT_EQ(store.Total(), 7);
  EXPECT_EQ(IdAt(store, 6), "m12");
}

TEST_F(RawMessagesTest, DismissRulesKeepMessagesOutOfTheViewButNotOutOfTheStore) {
  TRawMessages store(100);
  store.SetFiltering(true);
  // No enabled accept rule: everything is accepted.
  store.SetAcceptFilters(FilterText({IdRule("m1", false)}));
  // The view becomes m0, m1, m2, m4. A dismissed message takes no view index, so m4 sits at 3.
  store.SetDismissFilters(FilterText({IdRule("m3")}));
  AddNumbered(store, 0, 4);
  EXPECT_EQ(store.Count(), 4);
  EXPECT_EQ(store.CountAll(), 5);
  EXPECT_EQ(IdAt(store, 3), "m4");
}

TEST_F(RawMessagesTest, NewFiltersRebuildTheViewAndAreCutToMaxFilters) {
  TRawMessages store(100);
  AddNumbered(store, 0, 5);
  store.SetFiltering(true);
  EXPECT_EQ(store.Count(), 6);
  // MaxFilters is 1 at creation: only the first rule of the set counts.
  store.SetAcceptFilters(FilterText({IdRule("m1"), IdRule("m2")}));
  // Messages added before the filters were set are sorted anew: the view shrinks from six to the
  // single m1, which now has index 0.
  EXPECT_EQ(store.Count(), 1);
  EXPECT_EQ(IdAt(store, 0), "m1");
  store.SetMaxFilters(30);
  // The same text is set again after the limit was raised, and this time both rules take part.
  store.SetAcceptFilters(FilterText({IdRule("m1"), IdRule("m2")}));
  EXPECT_EQ(store.Count(), 2);
  EXPECT_EQ(IdAt(store, 1), "m2");
  store.SetAcceptFilters("");
  EXPECT_EQ(store.Count(), 6);
}

// Of 40 messages 20 are even, and the view keeps the last ten of them, m20 to m38 at indexes 10 to
// 19. The store itself holds just m30 to m39 by then, so the view keeps messages the store has
// already dropped.
TEST_F(RawMessagesTest, FilteredViewIsCappedLikeTheStore) {
  TRawMessages store(10);
  store.SetFiltering(true);
  store.SetAcceptFilters(EvenRules());
  AddNumbered(store, 0, 39);
  EXPECT_EQ(store.CountAll(), 10);
  EXPECT_EQ(store.Count(), 10);
  EXPECT_EQ(store.Total(), 20);
  EXPECT_EQ(IdAt(store, 10), "m20");
  EXPECT_EQ(IdAt(store, 19), "m38");
}

TEST_F(RawMessagesTest, FindByRuleWalksForwardAndBackward) {
  TRawMessages store(10);
  AddNumbered(store, 0, 11);  // held: 2..11
  auto all = std::make_shared<TTestFind>();
  auto even = std::make_shared<TTestFind>(std::vector<uint8_t>{0xE0});
  auto none = std::make_shared<TTestFind>(std::vector<uint8_t>{0x77});
  struct Case {
    const char* name;
    std::shared_ptr<TTestFind> rule;
    int64_t start;
    bool forward;
    int64_t index;
    std::string id;
  };
  // The start index is excluded from the search, so passing the last hit back in continues from
  // there. -1 means from the oldest going forward and from the newest going backward. Total is
  // still a valid start going backward; one more finds nothing.
  const Case cases[] = {
      {"forward from -1: oldest held, under its own index", all, -1, true, 2, "m2"},
      {"forward from an index below the held range", all, 0, true, 2, "m2"},
      {"forward finds the next one", even, 4, true, 6, "m6"},
      {"backward from -1: the newest", all, -1, false, 11, "m11"},
      {"backward from Total: the newest", all, 12, false, 11, "m11"},
      {"backward finds the previous one", even, 6, false, 4, "m4"},
      {"backward stops at the oldest held", even, 2, false, -1, "nil"},
      {"forward past the newest", all, 11, true, -1, "nil"},
      {"start beyond Total", all, 13, false, -1, "nil"},
      {"nothing matches forward", none, -1, true, -1, "nil"},
      {"nothing matches backward", none, -1, false, -1, "nil"},
      {"no rule", nullptr, -1, true, -1, "nil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index goes in as the start and comes out as the place of the hit, or -1 when there is
    // none.
    int64_t index = c.start;
    IRawMessagePtr found = store.Find(IRawMessageFindPtr(c.rule), index, c.forward);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(found ? found->GetMsgID() : "nil", c.id);
  }
}

TEST_F(RawMessagesTest, FindSearchesTheFilteredViewWithItsOwnIndexes) {
  TRawMessages store(100);
  store.SetAcceptFilters(EvenRules());
  store.SetFiltering(true);
  AddNumbered(store, 0, 9);  // view: m0 m2 m4 m6 m8 at 0..4
  int64_t index = 1;
  IRawMessagePtr found = store.Find("m8", index, true);
  EXPECT_EQ(index, 4);
  ASSERT_TRUE(found);
  index = -1;
  // m3 is in the store but not in the view, so the search misses it and sets the index to -1.
  EXPECT_EQ(store.Find("m3", index, true), nullptr);
  EXPECT_EQ(index, -1);
  // No view message has the stamp of 3 s; the next later one is m4, third in the view.
  EXPECT_EQ(store.FindFirstIndex(kT0 + Sec(3)), 2);  // m4
}

TEST_F(RawMessagesTest, FindByMsgID) {
  TRawMessages store(10);
  AddNumbered(store, 0, 11);
  store.AddMessage(MakeMsg("m5"));  // a second m5 at index 12; held: 3..12
  struct Case {
    const char* name;
    std::string id;
    int64_t start;
    bool forward;
    int64_t index;
  };
  // As in the search by rule, the start itself is skipped: from 5 forward the second m5 at 12 is
  // found, and from 12 backward the first. Unlike there, -1 going backward does not mean the
  // newest message and finds nothing.
  const Case cases[] = {
      {"forward from -1", "m5", -1, true, 5},
      {"forward from below the held range", "m3", -7, true, 3},
      {"forward after the first", "m5", 5, true, 12},
      {"backward from the end", "m5", 13, false, 12},
      {"backward before the second", "m5", 12, false, 5},
      {"backward from 0 finds nothing", "m5", 0, false, -1},
      {"backward from -1 finds nothing", "m5", -1, false, -1},
      {"unknown", "zz", -1, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t index = c.start;
    IRawMessagePtr found = store.Find(c.id, index, c.forward);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(found != nullptr, c.index >= 0);
  }
}

// Gives the first message at or after the time: 5.5 s leads to index 6, a time before the held
// range leads to the oldest, and one past the newest gives -1.
TEST_F(RawMessagesTest, FindFirstIndexByTime) {
  TRawMessages store(10);
  AddNumbered(store, 0, 11);  // held: 2..11 at kT0 + 2 s .. 11 s
  EXPECT_EQ(store.FindFirstIndex(kT0), 2);
  EXPECT_EQ(store.FindFirstIndex(kT0 + Sec(5)), 5);
  EXPECT_EQ(store.FindFirstIndex(kT0 + Sec(5.5)), 6);
  EXPECT_EQ(store.FindFirstIndex(kT0 + Sec(12)), -1);
}

TEST_F(RawMessagesTest, GetMessagesReadsARangeAndMovesTheStart) {
  TRawMessages store(10);
  AddNumbered(store, 0, 11);  // held: 2..11
  std::vector<IRawMessagePtr> msgs;
  int64_t skipped = -1;

  int64_t start = 0;
  // With the last argument true, a start below the held range is moved up to the oldest message,
  // here from 0 to 2.
  store.GetMessages(start, 3, &msgs, skipped, nullptr, nullptr, true);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(Ids(msgs), "m2,m3,m4");
  EXPECT_EQ(skipped, 0);

  start = 0;
  // With false the start is left at 0 and nothing is read. The three messages of the previous call
  // are gone, so the list is replaced, not added to.
  store.GetMessages(start, 3, &msgs, skipped, nullptr, nullptr, false);
  EXPECT_EQ(start, 0);
  EXPECT_TRUE(msgs.empty());

  start = 9;
  store.GetMessages(start, 5, &msgs, skipped, nullptr, nullptr, true);
  EXPECT_EQ(Ids(msgs), "m9,m10,m11");

  // With its own filters: skipped messages are counted and the start moves past those before the first.
  TMessageFilters pass;
  pass.Add(std::make_shared<TTestFind>(std::vector<uint8_t>{0xE0}));
  TMessageFilters dismiss;
  dismiss.Add(IdRule("m4"));
  // The limit of 2 counts delivered messages, not those looked at. From 3 on, m3 and m5 fail the
  // pass rule, m4 is dismissed, m6 is taken, m7 fails and m8 is taken. The start then points at
  // m6, the first one delivered.
  start = 3;
  store.GetMessages(start, 2, &msgs, skipped, &pass, &dismiss, true);
  EXPECT_EQ(Ids(msgs), "m6,m8");
  EXPECT_EQ(start, 6);
  EXPECT_EQ(skipped, 4);  // m3, m4, m5, m7

  // Without a list the skipped count is still written, replacing the 4 from before.
  store.GetMessages(start, 2, nullptr, skipped, nullptr, nullptr, true);
  EXPECT_EQ(skipped, 0);
  // Five are asked for from index 9, but just 9, 10 and 11 exist.
  EXPECT_EQ(store.GetMessagesCount(9, 5), 3);
  EXPECT_EQ(store.GetMessagesCount(2, 5), 5);
}

TEST_F(RawMessagesTest, RawStringsCarryTheMessageIDs) {
  TRawMessages store(10);
  AddNumbered(store, 0, 11);  // held: 2..11, IDs equal to the numbers
  TRawStrings all;
  store.GetAllRawStrings(&all, -1);
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all.front().ID, 2);
  EXPECT_EQ(all.back().ID, 11);
  EXPECT_EQ(all.front().Text, "Test in;      2024-05-01T12:00:02.000Z; m2");

  TRawStrings last;
  // A count takes the newest messages, IDs 9 to 11 here, and one above the number held gives what
  // there is. The -1 above means no limit.
  store.GetAllRawStrings(&last, 3);
  ASSERT_EQ(last.size(), 3u);
  EXPECT_EQ(last.front().ID, 9);
  TRawStrings more;
  store.GetAllRawStrings(&more, 50);
  EXPECT_EQ(more.size(), 10u);

  // The entry already present must survive: GetRawStrings appends, whereas GetMessages replaces
  // its list.
  TRawStrings range{{"kept", 99}};
  int64_t start = 1;
  store.GetRawStrings(start, 2, &range, true);
  EXPECT_EQ(start, 2);
  ASSERT_EQ(range.size(), 3u);
  EXPECT_EQ(range[1].ID, 2);
  EXPECT_EQ(range[2].ID, 3);
  start = 1;
  // Index 1 is no longer held and the start may not be moved, so nothing is added.
  store.GetRawStrings(start, 2, &range, false);
  EXPECT_EQ(range.size(), 3u);

  EXPECT_EQ(store.GetRawString(11), "Test in;      2024-05-01T12:00:11.000Z; m11");
  EXPECT_EQ(store.GetRawString(1), "");
}

// The lists hold newly made messages, so equality rests on the message IDs and not on the objects.
// The list has to fit completely into the held range from the given index on; a part outside it or
// a null list gives false.
TEST_F(RawMessagesTest, CheckOrderComparesMsgIDsFromTheStart) {
  TRawMessages store(10);
  AddNumbered(store, 0, 11);  // held: 2..11
  const std::vector<IRawMessagePtr> same{MakeMsg("m4"), MakeMsg("m5")};
  const std::vector<IRawMessagePtr> other{MakeMsg("m4"), MakeMsg("m6")};
  EXPECT_TRUE(store.CheckOrder(4, &same));
  EXPECT_FALSE(store.CheckOrder(4, &other));
  EXPECT_FALSE(store.CheckOrder(5, &same));
  EXPECT_FALSE(store.CheckOrder(1, &same));  // no longer held
  const std::vector<IRawMessagePtr> tail{MakeMsg("m11"), MakeMsg("m12")};
  EXPECT_FALSE(store.CheckOrder(11, &tail));  // runs past the newest
  EXPECT_FALSE(store.CheckOrder(4, nullptr));
}

TEST_F(RawMessagesTest, RefilterRestartsTheViewIndexes) {
  TRawMessages store(10);
  store.SetFiltering(true);
  AddNumbered(store, 0, 14);
  EXPECT_EQ(store.Total(), 15);
  // The ten messages still held, m5 to m14, are numbered again from 0. An index saved before this
  // call then means another message: 5 was m5 and is now m10.
  store.Refilter();
  EXPECT_EQ(store.Total(), 10);
  EXPECT_EQ(IdAt(store, 0), "m5");
}

}  // namespace
}  // namespace tidewell
