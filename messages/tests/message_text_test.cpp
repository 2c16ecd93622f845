/*
 * Checks that AppendFieldCaption adds to the end of a line and pads short field numbers without
 * cutting long ones.
 */
#include "messages/message_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tidewell {
namespace {

TEST(FieldCaption, IsFieldAndTheNumberInTwoPlacesBetweenTabs) {
  // The sign counts as a place, so -1 gets no padding blank while 1 does.
  const struct {
    int64_t Number;
    const char* Caption;
  } cases[] = {{0, "\tField  0:\t"},   {1, "\tField  1:\t"},    {9, "\tField  9:\t"},        {10, "\tField 10:\t"},
               {99, "\tField 99:\t"},  {100, "\tField 100:\t"}, {65535, "\tField 65535:\t"}, {-1, "\tField -1:\t"},
               {-12, "\tField -12:\t"}};
  for (const auto& c : cases) {
    std::string line = "before";
    AppendFieldCaption(line, c.Number);
    EXPECT_EQ(line, std::string("before") + c.Caption) << c.Number;
  }
}

}  // namespace
}  // namespace tidewell
