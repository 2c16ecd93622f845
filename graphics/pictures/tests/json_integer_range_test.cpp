// A JSON number read as an integer: a value the 64-bit integer cannot hold reads as 0, whether the text wrote it
// as a whole number or with an exponent, never as a wrapped-around value.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>

#include "graphics/pictures/json_document.h"

namespace tidewell {
namespace json_integer_range_test {
namespace {

TEST(JsonIntegerRange, ValuesBeyondTheIntegerReadAsZero) {
  auto doc = ParseJSON(R"({"umax":18446744073709551615,"over":9223372036854775808,"imax":9223372036854775807,
                          "imin":-9223372036854775808,"big":1e300,"u":42,"neg":-7})");
  ASSERT_NE(doc, nullptr);
  const TJSONDocValue* d = doc.get();
  struct Case {
    const char* name;
    int64_t expected;
  } cases[] = {
      {"umax", 0},
      {"over", 0},
      {"imax", std::numeric_limits<int64_t>::max()},
      {"imin", std::numeric_limits<int64_t>::min()},
      {"big", 0},
      {"u", 42},
      {"neg", -7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetJSONIntegerValue(d, c.name), c.expected) << c.name;
    EXPECT_EQ(GetJSONValueAsInteger(GetJSONValue(d, c.name)), c.expected) << c.name;
  }
  // Written with an exponent the bound is the same, 2^63: every value in [-2^63, 2^63) converts.
  auto exp = ParseJSON(R"([9.21e18,-9.22e18,9.2e18,9210000000000000000,9.2233720368547748e18,
                           9.223372036854775807e18,-9.223372036854775808e18,-9.2233720368547778e18,1e19])");
  ASSERT_NE(exp, nullptr);
  const int64_t expected[] = {9210000000000000000,
                              -9220000000000000000,
                              9200000000000000000,
                              9210000000000000000,
                              9223372036854774784,  // the largest double below 2^63
                              0,                    // the nearest double is 2^63 itself
                              std::numeric_limits<int64_t>::min(),
                              0,  // the next double below -2^63
                              0};
  ASSERT_EQ(GetJSONArraySize(exp.get()), static_cast<int>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(GetJSONValueAsInteger(GetJSONArrayItem(exp.get(), static_cast<int>(i))), expected[i]) << i;
  // The double reading of the same members keeps their size.
  EXPECT_DOUBLE_EQ(GetJSONDoubleValue(d, "umax"), 18446744073709551615.0);
}

}  // namespace
}  // namespace json_integer_range_test
}  // namespace tidewell
