/*
 * Tests a table from 64-bit values to texts, together with the by-name registry that named tables
 * enter on construction and leave on destruction. Rows go in through Add, AddIfMissing or AddRange
 * and are read back singly or as a sorted list. The larger tests compare the table with a std::map
 * or watch a view while rows are added. The registry tests depend on object lifetime, so the
 * scopes in them are part of what is tested.
 */
#include "messages/n2k_enum_descriptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <ostream>

namespace tidewell {
namespace {

using ::testing::ElementsAre;

TEST(N2kEnumDescriptions, MissingValueReadsUnknownUntilAdded) {
  TN2kEnumDescriptions e;
  EXPECT_EQ(e.Description(3), "unknown");
  EXPECT_FALSE(e.HasKey(3));
  e.Add(3, "three");
  EXPECT_EQ(e.Description(3), "three");
  EXPECT_TRUE(e.HasKey(3));
  EXPECT_EQ(e.Description(4), "unknown");
}

TEST(N2kEnumDescriptions, AddingAPresentValueIsRefusedAndKeepsTheFirstText) {
  TN2kEnumDescriptions e;
  e.Add(7, "first");
  // Add reports a duplicate by throwing, AddIfMissing by returning false; neither touches the
  // stored text.
  EXPECT_THROW(e.Add(7, "second"), EN2kEnumDuplicate);
  EXPECT_EQ(e.Description(7), "first");
  EXPECT_FALSE(e.AddIfMissing(7, "third"));
  EXPECT_TRUE(e.AddIfMissing(8, "eight"));
  EXPECT_EQ(e.Description(7), "first");
  EXPECT_EQ(e.Description(8), "eight");
}

TEST(N2kEnumDescriptions, TextsAreKeptByteForByte) {
  // Trailing commas, blanks and multi-byte characters are part of the texts.
  TN2kEnumDescriptions e;
  e.Add(0, "flood,");
  e.Add(1, "class B \u201cCS\u201d unit ");
  e.Add(2, "");
  EXPECT_EQ(e.Description(0), "flood,");
  EXPECT_EQ(e.Description(1), "class B \u201cCS\u201d unit ");
  // A row with an empty text is still a row: it reads as empty, not as "unknown", and HasKey tells
  // the two apart.
  EXPECT_TRUE(e.HasKey(2));
  EXPECT_EQ(e.Description(2), "");
}

// Both ends belong to the range. The keys are listed in ascending order to match SortedKeys, and a
// start above the end expects none.
struct RangeCase {
  uint64_t start, end;
  std::vector<uint64_t> keys;
};

// GoogleTest finds this by argument-dependent look-up, so it must stay in the namespace of
// RangeCase. A failing case then prints as 5..7 rather than as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.start << ".." << c.end;
}

class N2kEnumRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(N2kEnumRange, AddsEveryValueOfTheClosedRange) {
  const RangeCase& c = GetParam();
  TN2kEnumDescriptions e;
  e.AddRange(c.start, c.end, "r");
  EXPECT_EQ(e.SortedKeys(), c.keys);
  for (uint64_t k : c.keys) EXPECT_EQ(e.Description(k), "r");
}

// As the end of a range this catches a loop that runs while k <= end: after this value k wraps to
// 0 and the loop would never finish.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

INSTANTIATE_TEST_SUITE_P(Cases, N2kEnumRange,
                         ::testing::Values(RangeCase{5, 7, {5, 6, 7}}, RangeCase{7, 5, {}}, RangeCase{4, 4, {4}},
                                           // Values past the 32-bit signed range neither wrap nor vanish.
                                           RangeCase{0x7FFFFFFF, 0x80000001, {0x7FFFFFFF, 0x80000000, 0x80000001}},
                                           RangeCase{kMax - 1, kMax, {kMax - 1, kMax}}));

TEST(N2kEnumDescriptions, RangeOverAPresentValueRaisesAfterAddingTheValuesBeforeIt) {
  TN2kEnumDescriptions e;
  e.Add(6, "six");
  // Value 5 is added, 6 throws and 7 is never reached. The row for 5 is not rolled back.
  EXPECT_THROW(e.AddRange(5, 7, "r"), EN2kEnumDuplicate);
  EXPECT_EQ(e.Description(5), "r");
  EXPECT_EQ(e.Description(6), "six");
  EXPECT_FALSE(e.HasKey(7));
}

TEST(N2kEnumDescriptions, GetAsStringsListsInAscendingKeyOrder) {
  TN2kEnumDescriptions e;
  e.Add(10, "ten");
  e.Add(2, "two");
  e.Add(123456, "wide");

  // The list is appended to, so the entry already there must survive. Keys are right-aligned in
  // five places, and a wider one such as 123456 is written in full.
  std::vector<std::string> withKeys{"kept"};
  EXPECT_THAT(e.GetAsStrings(&withKeys, true), ElementsAre(2, 10, 123456));
  EXPECT_THAT(withKeys, ElementsAre("kept", "    2, two", "   10, ten", "123456, wide"));

  std::vector<std::string> plain;
  EXPECT_THAT(e.GetAsStrings(&plain, false), ElementsAre(2, 10, 123456));
  EXPECT_THAT(plain, ElementsAre("two", "ten", "wide"));

  // With no list to fill, the returned keys are empty too, although the table has three rows.
  EXPECT_TRUE(e.GetAsStrings(nullptr, true).empty());
}

TEST(N2kEnumDescriptions, GetAsStringsShowsSignExtendedValuesAsNegativeAfterThePositiveOnes) {
  TN2kEnumDescriptions e;
  // The cast turns -1 into the largest 64-bit value, which is why it sorts after 1 while its line
  // shows the signed form.
  e.Add(static_cast<uint64_t>(int64_t{-1}), "minus one");
  e.Add(1, "one");
  std::vector<std::string> lines;
  EXPECT_THAT(e.GetAsStrings(&lines, true), ElementsAre(1, kMax));
  EXPECT_THAT(lines, ElementsAre("    1, one", "   -1, minus one"));
}

TEST(N2kEnumDescriptionsByName, NamedEnumerationsRegisterAndTheFirstOfANameWins) {
  auto& registry = N2kEnumDescriptionsByName();
  // Other enumerations may already be registered, so sizes are compared with this count and not
  // with zero.
  const size_t before = registry.size();
  {
    TN2kEnumDescriptions unnamed;
    EXPECT_EQ(registry.size(), before);

    // Locals are destroyed in reverse order, so second goes before first at the closing brace.
    TN2kEnumDescriptions first("EnumTestTwice");
    TN2kEnumDescriptions second("EnumTestTwice");
    ASSERT_EQ(registry.count("EnumTestTwice"), 1u);
    EXPECT_EQ(registry.at("EnumTestTwice"), &first);
    EXPECT_EQ(registry.count("enumtesttwice"), 0u) << "names are compared case-sensitively";

    second.Add(1, "on its own");
    EXPECT_EQ(second.Description(1), "on its own");
    EXPECT_EQ(first.Description(1), "unknown");
  }
  // Gone objects leave the registry instead of dangling in it.
  EXPECT_EQ(registry.count("EnumTestTwice"), 0u);
  EXPECT_EQ(registry.size(), before);
}

TEST(N2kEnumDescriptionsByName, ALaterEnumerationOfTheNameDoesNotRemoveTheRegisteredOne) {
  // Held by pointer so that it outlives the second object, whose destructor must leave an entry
  // that points to another object alone.
  auto first = std::make_unique<TN2kEnumDescriptions>("EnumTestKeep");
  { TN2kEnumDescriptions second("EnumTestKeep"); }
  ASSERT_EQ(N2kEnumDescriptionsByName().count("EnumTestKeep"), 1u);
  EXPECT_EQ(N2kEnumDescriptionsByName().at("EnumTestKeep"), first.get());
}

// A row's text is handed out as a view of the row itself: it stays valid, and the same, while the table grows
// far past the size it had (rows are only ever added).
TEST(N2kEnumDescriptions, AViewOfARowOutlivesTheTableGrowing) {
  TN2kEnumDescriptions table;
  table.Add(7, "seven");
  const std::string_view seven = table.DescriptionView(7);
  const std::string_view unknown = table.DescriptionView(8);
  for (uint64_t k = 100; k < 20000; ++k) table.Add(k, "row " + std::to_string(k));
  EXPECT_EQ(seven, "seven");
  // Equal addresses show that the row itself did not move, which comparing the text alone would
  // not prove.
  EXPECT_EQ(seven.data(), table.DescriptionView(7).data());
  EXPECT_EQ(unknown, "unknown");
  EXPECT_EQ(table.Description(19999), "row 19999");
}

// Small values are also kept by value for a quick look-up: every way of adding, in any order, before and after
// values were looked up, reads as a plain map of the rows says, on both sides of the small range.
TEST(N2kEnumDescriptions, EveryWayOfAddingReadsAsAPlainMap) {
  TN2kEnumDescriptions table;
  std::map<uint64_t, std::string> rows;
  // A failed ASSERT inside the lambda leaves only the lambda, so the test itself goes on.
  const auto expectRows = [&] {
    for (uint64_t k = 0; k < 600; ++k) {
      const auto it = rows.find(k);
      ASSERT_EQ(table.HasKey(k), it != rows.end()) << k;
      ASSERT_EQ(table.DescriptionView(k), it != rows.end() ? it->second : "unknown") << k;
    }
    // A key cut to 32 bits would make the first of these read as row 0.
    for (const uint64_t k : {uint64_t{1} << 32, std::numeric_limits<uint64_t>::max()})
      ASSERT_EQ(table.HasKey(k), rows.count(k) != 0) << k;
  };
  // Looking up before any row exists makes sure that an earlier miss does not hide a row added
  // later.
  expectRows();
  // The fixed seed repeats the same keys on every run. It must not be zero, because the shifts and
  // xors below would keep it at zero.
  uint64_t seed = 0x2545F4914F6CDD1Dull;
  for (int i = 0; i < 400; ++i) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    const uint64_t key = i % 7 == 0 ? seed : seed % 300;  // now and then far past the small values
    const std::string text = "row " + std::to_string(key);
    if (i % 2 == 0) {
      // Both calls return true only when they inserted, so the map predicts the result for new and
      // repeated keys alike.
      ASSERT_EQ(table.AddIfMissing(key, text), rows.emplace(key, text).second) << key;
    } else if (rows.count(key)) {
      ASSERT_THROW(table.Add(key, "again"), EN2kEnumDuplicate);
    } else {
      table.Add(key, text);
      rows.emplace(key, text);
    }
    if (i % 50 == 0) expectRows();
  }
  table.AddRange(590, 599, "range");
  for (uint64_t k = 590; k <= 599; ++k) rows.emplace(k, "range");
  expectRows();
  // The count also covers the very large keys, which expectRows does not look up one by one.
  EXPECT_EQ(table.Count(), rows.size());
}

// Replaces the text for missing values only. The qualified call reaches the base version; an
// unqualified one would recurse without end.
class OverridingEnum : public TN2kEnumDescriptions {
 public:
  std::string_view DescriptionView(uint64_t key) const override {
    return HasKey(key) ? TN2kEnumDescriptions::DescriptionView(key) : "proprietary";
  }
};

TEST(N2kEnumDescriptions, DescriptionIsVirtual) {
  OverridingEnum derived;
  // Description is not overridden, so calling it through the base shows that it takes its text
  // from the virtual DescriptionView.
  const TN2kEnumDescriptions& base = derived;
  derived.Add(1, "one");
  EXPECT_EQ(base.Description(1), "one");
  EXPECT_EQ(base.Description(2), "proprietary");
}

}  // namespace
}  // namespace tidewell
