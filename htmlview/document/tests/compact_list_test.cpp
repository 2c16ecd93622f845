// The compact list holds its first entry in itself and the rest in a block; entries that own something (a
// font run, a line's border boxes) must be freed as they leave and survive the move to the block.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "htmlview/document/compact_list.h"

namespace tidewell::htmlview {
namespace {

// Counts the live entries it makes.
struct Tracked {
  explicit Tracked(int v, int* live) : Value(v), Live(live) { ++*Live; }
  ~Tracked() { --*Live; }
  int Value;
  int* Live;
};

std::vector<int> Values(const TCompactList<std::unique_ptr<Tracked>>& l) {
  std::vector<int> out;
  for (const auto& e : l) out.push_back(e->Value);
  return out;
}

TEST(CompactList, OwnedEntriesKeepOrderAcrossGrowth) {
  int live = 0;
  TCompactList<std::unique_ptr<Tracked>> l;
  for (int i = 0; i < 5; ++i) l.push_back(std::make_unique<Tracked>(i, &live));
  EXPECT_EQ(live, 5);
  EXPECT_EQ(Values(l), (std::vector<int>{0, 1, 2, 3, 4}));
  TCompactList<std::unique_ptr<Tracked>> moved(std::move(l));
  EXPECT_EQ(Values(moved), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(live, 5);
}

TEST(CompactList, OwnedEntriesAreFreedAsTheyLeave) {
  for (int start : {1, 3}) {  // the inline slot alone, and a block
    SCOPED_TRACE(start);
    int live = 0;
    TCompactList<std::unique_ptr<Tracked>> l;
    for (int i = 0; i < start; ++i) l.push_back(std::make_unique<Tracked>(i, &live));
    l.pop_back();
    EXPECT_EQ(live, start - 1);
    l.push_back(std::make_unique<Tracked>(8, &live));
    l.push_back(std::make_unique<Tracked>(9, &live));
    l.erase(l.begin());
    EXPECT_EQ(live, start);
    EXPECT_EQ(l.back()->Value, 9);
    l.clear();
    EXPECT_EQ(live, 0);
    l.push_back(std::make_unique<Tracked>(7, &live));
    EXPECT_EQ(Values(l), std::vector<int>{7});
  }
}

TEST(CompactList, RefilledEntriesCarryNothingOver) {
  TCompactList<std::vector<std::string>> l;
  l.push_back({"a", "b"});
  l.push_back({"c"});
  l.clear();
  l.push_back({});
  ASSERT_EQ(l.size(), 1u);
  EXPECT_TRUE(l[0].empty());
  EXPECT_THROW(l.at(1), std::out_of_range);
  TCompactList<std::vector<std::string>> copy;
  copy.push_back({"x"});
  copy.push_back({"y"});
  copy = l;
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_TRUE(copy[0].empty());
}

}  // namespace
}  // namespace tidewell::htmlview
