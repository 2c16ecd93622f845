// A JSON number read as an integer: a value the 64-bit integer cannot hold reads as 0, whether the text wrote it
// as a whole number or with an exponent, never as a wrapped-around value.

#include <gtest/gtest.h>

#include <cstdint>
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
  // The double reading of the same members keeps their size.
  EXPECT_DOUBLE_EQ(GetJSONDoubleValue(d, "umax"), 18446744073709551615.0);
}

}  // namespace
}  // namespace json_integer_range_test
}  // namespace tidewell
