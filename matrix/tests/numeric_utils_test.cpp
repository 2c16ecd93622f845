/*
 * Checks the in-place sort, the selection of the k-th smallest value, the power-of-two block size
 * and the machine constants. For sort and selection, ExpectedOrder builds the reference from a
 * separate copy with standard algorithms, and the results are compared position by position with
 * NaN handled apart. The working copy is made anew for each call, so one call's reordering cannot
 * affect the next. Random inputs use fixed seeds, so a failure can be repeated.
 */
#include "matrix/numeric_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "matrix/matrix_errors.h"

namespace tidewell {
namespace numeric_utils_test {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The order the sort promises: not-a-number values first, then ascending.
std::vector<double> ExpectedOrder(std::vector<double> v) {
  // NaN has to be moved out first: it compares false with everything, which breaks the ordering
  // std::sort requires. {3, NaN, 1} becomes {NaN, 3, 1} here and {NaN, 1, 3} after the sort.
  std::stable_partition(v.begin(), v.end(), [](double x) { return std::isnan(x); });
  // When the input is empty or all NaN this is v.end(), and the sort below gets an empty range.
  const auto firstNumber = std::find_if(v.begin(), v.end(), [](double x) { return !std::isnan(x); });
  std::sort(firstNumber, v.end());
  return v;
}

// NaN is unequal even to itself, so a plain comparison of the vectors would reject correct
// results. The size check leaves this function on a mismatch, before the loop could index past the
// shorter vector.
void ExpectSameValues(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (std::isnan(want[i]))
      EXPECT_TRUE(std::isnan(got[i])) << "at " << i;
    else
      EXPECT_EQ(got[i], want[i]) << "at " << i;
  }
}

TEST(SortDoubles, SortsSmallCases) {
  const std::vector<std::vector<double>> cases = {
      {}, {5}, {3, 1, 2}, {2, 2, 1, 1}, {1, 2, 3, 4}, {4, 3, 2, 1}, {-0.5, 1e300, -1e300, 0}};
  for (const auto& c : cases) {
    std::vector<double> v = c;
    SortDoubles(v.data(), static_cast<int>(v.size()));
    ExpectSameValues(v, ExpectedOrder(c));
  }
}

TEST(SortDoubles, SortsRandomArraysOfManySizes) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> small(0, 9);
  // The sizes are 0, 7, 14 and so on up to 294. With only ten possible values, every size above 10
  // must contain duplicates.
  for (int n = 0; n < 300; n += 7) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) x = small(rng);  // many duplicates
    const std::vector<double> want = ExpectedOrder(v);
    SortDoubles(v.data(), n);
    ExpectSameValues(v, want);
  }
}

TEST(SortDoubles, NotANumberAsPivotStaysInsideTheArray) {
  // The middle element is the first pivot; a NaN there must not let the scan run past the end.
  const std::vector<std::vector<double>> cases = {
      {3, kNaN, 1}, {1, 2, kNaN, 4, 0}, {kNaN, kNaN, kNaN}, {2, kNaN, kNaN, 1, kNaN, 0.5}, {kNaN, 1}};
  for (const auto& c : cases) {
    std::vector<double> v = c;
    SortDoubles(v.data(), static_cast<int>(v.size()));
    ExpectSameValues(v, ExpectedOrder(c));
  }
}

// Ordered input is the worst case for a quicksort whose pivot comes from an end: it splits off one
// element at a time, about 2 * 10^10 comparisons for 200000 values, with recursion that may go as
// deep. There is no NaN here, so is_sorted is a sufficient check.
TEST(SortDoubles, LongOrderedInputs) {
  for (bool descending : {false, true}) {
    std::vector<double> v(200000);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = descending ? -static_cast<double>(i) : static_cast<double>(i);
    SortDoubles(v.data(), static_cast<int>(v.size()));
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  }
}

TEST(KthSmallest, SelectsEveryPosition) {
  std::vector<double> v = {5, 1, 4, 2, 3};
  // Positions count from 0, so k = 2 is the third smallest of 1 to 5.
  EXPECT_EQ(KthSmallest(v.data(), 5, 2), 3);
  // An empty array gives 0 and no failure, although k = 0 is not below n = 0.
  EXPECT_EQ(KthSmallest(v.data(), 0, 0), 0);

  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> small(0, 20);
  for (int n : {1, 2, 3, 4, 5, 8, 31, 100}) {
    std::vector<double> values(static_cast<std::size_t>(n));
    for (double& x : values) x = small(rng);
    // Sizes 1 to 3 stay purely numeric; from 4 up one NaN takes rank 0, and the smallest number is
    // then expected at k = 1.
    if (n > 3) values[1] = kNaN;
    const std::vector<double> sorted = ExpectedOrder(values);
    for (int k = 0; k < n; ++k) {
      std::vector<double> work = values;
      const double got = KthSmallest(work.data(), n, static_cast<std::uint32_t>(k));
      if (std::isnan(sorted[k]))
        EXPECT_TRUE(std::isnan(got)) << n << " " << k;
      else
        EXPECT_EQ(got, sorted[k]) << n << " " << k;
    }
  }
}

// A not-a-number value ranks before every number, as in SortDoubles, whatever its place in the input: the
// numbers keep their ranks among themselves, so a NaN never shifts a number to a wrong position.
TEST(KthSmallest, NotANumberRanksBeforeEveryNumber) {
  struct Case {
    std::vector<double> values;
    std::vector<double> ranked;  // the result for k = 0, 1, ...
  };
  // In the nine-value case the two NaNs take k = 0 and 1, so k = 2 and 3 both give 2 and k = 8
  // gives the largest value, 7.
  const Case cases[] = {
      {{kNaN, 1}, {kNaN, 1}},
      {{1, kNaN}, {kNaN, 1}},
      {{kNaN, 2, 1}, {kNaN, 1, 2}},
      {{3, 1, kNaN, 2}, {kNaN, 1, 2, 3}},
      {{kNaN, 5, 2, 5, kNaN, 7, 2, 6, 6}, {kNaN, kNaN, 2, 2, 5, 5, 6, 6, 7}},
      {{4, 4, 6, kNaN}, {kNaN, 4, 4, 6}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.values.size());
    for (int k = 0; k < n; ++k) {
      std::vector<double> work = c.values;
      const double got = KthSmallest(work.data(), n, static_cast<std::uint32_t>(k));
      if (std::isnan(c.ranked[k]))
        EXPECT_TRUE(std::isnan(got)) << "case of " << n << ", k " << k << ": " << got;
      else
        EXPECT_EQ(got, c.ranked[k]) << "case of " << n << ", k " << k;
    }
  }
}

TEST(KthSmallest, PositionBeyondTheValuesIsRefused) {
  std::vector<double> v = {1, 2, 3};
  try {
    // With three values the last valid position is 2, so k = 3 is the first one refused.
    KthSmallest(v.data(), 3, 3);
    FAIL() << "no assertion";
  } catch (const EMatrixAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "k out of range");
  }
}

// The smaller argument decides, whichever side it is on: (5, 3) takes 3 and gives 4, and (129,
// 1000) takes 129 and gives 256. An exact power stays as it is, and a smaller value of zero or
// below gives 1.
TEST(BlockSizePow2, RoundsTheSmallerUpToAPowerOfTwo) {
  struct Case {
    int a, b, want;
  };
  // The last three: 2^31 does not fit in an int, so above 2^30 the answer stays at 2^30 (and comes back at all).
  const Case cases[] = {{100, 256, 128},
                        {3, 256, 4},
                        {256, 256, 256},
                        {300, 256, 256},
                        {1, 100, 1},
                        {0, 5, 1},
                        {-4, 9, 1},
                        {2, 2, 2},
                        {5, 3, 4},
                        {129, 1000, 256},
                        {1 << 30, INT_MAX, 1 << 30},
                        {(1 << 30) + 1, INT_MAX, 1 << 30},
                        {INT_MAX, INT_MAX, 1 << 30}};
  for (const Case& c : cases) EXPECT_EQ(BlockSizePow2(c.a, c.b), c.want) << c.a << ", " << c.b;
}

TEST(MachineConstants, EpsilonAndSafeMinimum) {
  EXPECT_EQ(MachineEps(1), 2.220446049250313e-16);
  // Multiplying by 4 only changes the exponent, so exact equality can be asked for.
  EXPECT_EQ(MachineEps(4), 4 * 2.220446049250313e-16);
  // 2^-970 is the smallest normal double, 2^-1022, divided by the epsilon 2^-52.
  EXPECT_EQ(SafeMinimum, std::ldexp(1.0, -970));
}

}  // namespace
}  // namespace numeric_utils_test
}  // namespace tidewell
