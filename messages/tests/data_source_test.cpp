/*
 * Checks what TDataSource answers by itself, through a subclass that supplies nothing but a fixed
 * number. The defaults refuse or ignore writes, report no usable range and turn the number into a
 * 32-bit integer.
 */
#include "messages/data_source.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace tidewell {
namespace {

class FixedSource : public TDataSource {
 public:
  FixedSource(std::string linkID, double value) : TDataSource(std::move(linkID)), FValue(value) {}
  double GetValue() const override { return FValue; }

 private:
  double FValue;
};

TEST(DataSource, BaseIsAReadOnlyEnabledNumberNamedByItsLinkID) {
  IDataSourcePtr source = std::make_shared<FixedSource>("Heading", 1.5);
  EXPECT_EQ(source->GetLinkID(), "Heading");
  EXPECT_EQ(source->GetRefDescription(), "Source: Heading");
  EXPECT_FALSE(source->IsWritable());
  EXPECT_TRUE(source->GetEnabledExt());
  EXPECT_EQ(source->DataType(), DT_Number);
  EXPECT_FALSE(source->CheckSetValue(2.0));
  EXPECT_FALSE(source->CheckSetStrValue("2"));
  // Both setters have no effect: the value stays 1.5 and the source stays enabled.
  source->SetValue(7.0);
  source->SetEnabledExt(false);
  EXPECT_EQ(source->GetValue(), 1.5);
  EXPECT_TRUE(source->GetEnabledExt());
  auto* base = static_cast<TDataSource*>(source.get());
  base->SetCaption("caption");
  EXPECT_EQ(base->GetCaption(), "");
}

TEST(DataSource, BaseHasNoRangeOfItsOwn) {
  FixedSource source("x", 0);
  double lo = 0, hi = 0;
  EXPECT_FALSE(source.GetRange(lo, hi));
  // The limits are filled in although the call reports failure. The lower one is the smallest
  // positive normal double, not the most negative one.
  EXPECT_EQ(lo, 2.2250738585072014e-308);
  EXPECT_EQ(hi, 1.7976931348623157e308);
}

TEST(DataSource, AsIntegerRoundsHalvesToEvenAndSaturates) {
  struct Case {
    double value;
    int32_t expected;
  };
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 1e12 exceeds 2147483647 and
  // stops there, and NaN gives 0.
  const Case cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-1e9, -1000000000},
      {1e12, std::numeric_limits<int32_t>::max()},
      {-1e12, std::numeric_limits<int32_t>::min()},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    FixedSource source("x", c.value);
    EXPECT_EQ(source.GetAsInteger(), c.expected) << c.value;
  }
}

}  // namespace
}  // namespace tidewell
