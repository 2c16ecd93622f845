/*
 * Checks the value cells of the simulator window without opening a window: slider positions, check
 * boxes, choice lists, radio buttons, drop-downs and bit sets. A cell holds a double, and the
 * checks follow it both ways between that double and what a control shows, a position, an item
 * index or a set of bits. Choice cells get their items from one text handed to SetChoices, and
 * their range follows from those items. NaN, negative, fractional and out-of-range values are
 * tried because a cell can hold a number that its control cannot show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/data_types.h"
#include "simulator/simulator_choice_value_frame.h"
#include "simulator/simulator_slider_value_frame.h"

namespace tidewell {
namespace {

class ChoiceSliderFramesTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the set-up is shared while each test builds
  // its own cells.
  static void SetUpTestSuite() {
    InitDataTypes(DotFormatSettings());
    InitValueFrames();
  }
};

TEST_F(ChoiceSliderFramesTest, SliderPositionIsRoundedHalfEvenAndClampedWhileTheValueIsNot) {
  TFrameSimulatorSliderValue s;
  s.SetSliderMin(0);
  s.SetSliderMax(10);
  struct Case {
    double value;
    int position;
  };
  // Position = round-half-even((v - lo) / (hi - lo) * 200), clamped to 0..200.
  const Case cases[] = {{5, 100}, {0, 0}, {10, 200}, {-3, 0}, {12, 200}, {0.025, 0}, {0.075, 2},
                        {0.125, 2}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    s.SetValue(c.value);
    EXPECT_EQ(s.PositionForValue(c.value, 0, 200), c.position) << c.value;
  }
  s.SetValue(12);
  EXPECT_EQ(s.GetValue(), 12) << "the value itself is not clamped";
  EXPECT_DOUBLE_EQ(s.ValueForPosition(100, 200), 5);
  // The way back scales without rounding: position 37 of 200 on 0..10 is 1.85.
  EXPECT_DOUBLE_EQ(s.ValueForPosition(37, 200), 10.0 * 37 / 200);
}

TEST_F(ChoiceSliderFramesTest, EqualSliderLimitsFallBackToTheKindsDefaultRange) {
  TFrameSimulatorSliderValue angle;
  angle.SetDataType(DT_Angle);
  double lo, hi;
  angle.GetLimits(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_NEAR(hi, 2 * std::numbers::pi, 1e-9);
  EXPECT_EQ(angle.PositionForValue(std::numbers::pi, 0, 360), 180);
  // Limits equal at 1 rather than 0 show that equality alone brings the default range back;
  // otherwise lo would read 1.
  angle.SetSliderMin(1);
  angle.SetSliderMax(1);
  angle.GetLimits(lo, hi);
  EXPECT_EQ(lo, 0) << "equal limits mean the default range";
}

TEST_F(ChoiceSliderFramesTest, ThumbMarkerSitsWhereTheThumbWouldBe) {
  // A 200-pixel bar from x 105, position 100 of 0..200, marker 15 wide: (200-56)*100/200 + 105 - 7 + 28.
  EXPECT_EQ(ThumbMarkerOffset(200, 105, 100, 0, 200, 15), 72 + 105 - 7 + 28);
  EXPECT_EQ(ThumbMarkerOffset(200, 0, 0, 0, 200, 15), -7 + 28);
}

TEST_F(ChoiceSliderFramesTest, CheckBoxCellIsCheckedAboveZeroAndKeepsToZeroOne) {
  TFrameSimulatorCheckBoxValue c;
  EXPECT_TRUE(TFrameSimulatorCheckBoxValue::IsChecked(0.5));
  // NaN counts as checked, which a plain "greater than zero" comparison would not give.
  EXPECT_TRUE(TFrameSimulatorCheckBoxValue::IsChecked(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(TFrameSimulatorCheckBoxValue::IsChecked(0));
  EXPECT_FALSE(TFrameSimulatorCheckBoxValue::IsChecked(-1));
  EXPECT_FALSE(c.CheckSetValue(2));
  EXPECT_TRUE(c.CheckSetValue(1));
  EXPECT_FALSE(c.ViewProperties().Visible());
}

TEST_F(ChoiceSliderFramesTest, ChoiceItemsNumberThemselvesWithARunningValue) {
  struct Case {
    const char* text;
    std::vector<std::pair<int64_t, std::string>> items;
  };
  // A number before '=' sets the running value and an item without one takes the next, so
  // "A;B;5=C;D" gives 0, 1, 5, 6. Where no number stands before '=', the whole item is text, and
  // backslashes and leading spaces stay in it.
  const Case cases[] = {
      {"0=Stop;1=Down;2=Up", {{0, "Stop"}, {1, "Down"}, {2, "Up"}}},
      {"A;B;5=C;D", {{0, "A"}, {1, "B"}, {5, "C"}, {6, "D"}}},
      {"0=GPS;1=GLONASS;2=GPS+GLONASS;3=GPS+SBAS(WAAS);GPS+SBAS+GLONASS",
       {{0, "GPS"}, {1, "GLONASS"}, {2, "GPS+GLONASS"}, {3, "GPS+SBAS(WAAS)"}, {4, "GPS+SBAS+GLONASS"}}},
      {"a\\=b;x", {{0, "a\\=b"}, {1, "x"}}},
      {"=lead; two", {{0, "=lead"}, {1, " two"}}},
      {"x=y;7=z", {{0, "x=y"}, {7, "z"}}},
      {"2=R;1=N;0=F", {{2, "R"}, {1, "N"}, {0, "F"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const auto items = ParseChoices(c.text);
    // The loop below indexes both lists, so a difference in length has to end the test here.
    ASSERT_EQ(items.size(), c.items.size()) << c.text;
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].Value, c.items[i].first) << c.text << " item " << i;
      EXPECT_EQ(items[i].Text, c.items[i].second) << c.text << " item " << i;
    }
  }
}

TEST_F(ChoiceSliderFramesTest, RadioButtonsTakeTheirRangeFromTheChoices) {
  TFrameSimulatorRadioButtonValue gear;
  // The choices run downwards, so the range 0..2 must come from the lowest and highest value, not
  // from the first and last item.
  gear.SetChoices("2=R;1=N;0=F");
  ASSERT_EQ(gear.Items().size(), 3u);
  double mn, mx;
  EXPECT_TRUE(gear.GetRange(mn, mx));
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 2);
  const auto& n = gear.Items()[1];
  EXPECT_EQ(n.Text, "N");
  // The value is rounded before it is compared: 1.4 selects N, 1.6 would be 2. NaN selects
  // nothing, not even the item of value 0.
  EXPECT_TRUE(TFrameSimulatorRadioButtonValue::IsItemChecked(n, 1.4));
  EXPECT_FALSE(TFrameSimulatorRadioButtonValue::IsItemChecked(n, 1.6));
  EXPECT_FALSE(TFrameSimulatorRadioButtonValue::IsItemChecked(gear.Items()[2],
                                                              std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(gear.CheckSetValue(3));
  // Without choices the range stays as it was.
  gear.SetChoices("");
  EXPECT_TRUE(gear.GetRange(mn, mx));
  EXPECT_EQ(mx, 2);
}

TEST_F(ChoiceSliderFramesTest, DropDownSelectsTheFirstItemOfAValueAndNothingForOthers) {
  TFrameSimulatorDropDownValue d;
  d.SetChoices("0=Fuel;1=Water;1=Again;254=Error");
  EXPECT_EQ(d.IndexForValue(1), 1);
  EXPECT_EQ(d.IndexForValue(1.2), 1);
  EXPECT_EQ(d.IndexForValue(254), 3);
  EXPECT_EQ(d.IndexForValue(7), -1) << "not a choice: no selection";
  // 1e300 does not fit a 64-bit integer, so it must be ruled out before any conversion.
  EXPECT_EQ(d.IndexForValue(1e300), -1);
  EXPECT_EQ(d.IndexForValue(std::numeric_limits<double>::quiet_NaN()), -1);
  double v = 42;
  EXPECT_TRUE(d.ValueForIndex(3, v));
  EXPECT_EQ(v, 254);
  // Set again so that the check after the failed call shows the output was left untouched.
  v = 42;
  EXPECT_FALSE(d.ValueForIndex(2, v)) << "the second item of a value has no entry of its own";
  EXPECT_EQ(v, 42);
  double mn, mx;
  d.GetRange(mn, mx);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 254);
  d.SetValue(7);
  EXPECT_EQ(d.GetValue(), 7) << "a value that is no choice stays";
}

TEST_F(ChoiceSliderFramesTest, CheckBoxBitSetsAreSixtyFourBitsWide) {
  TFrameSimulatorMultiCheckBoxValue m;
  m.SetChoices(
      "Check engine;Over temperature;Low oil pressure;Low oil level;Low fuel press;Low system voltage;Low coolant "
      "level;Water flow;Water in fuel;Charge indicator;Preheat indicator;High boost pressure;Rev limit "
      "exceeded;Egr system;TPS;Emergency stop mode");
  EXPECT_EQ(m.Items().size(), 16u);
  // Sixteen boxes take bits 0 to 15, and all of them ticked make 2^16 - 1 = 65535.
  EXPECT_EQ(m.RangeMax(), 65535);
  EXPECT_EQ(TFrameSimulatorMultiCheckBoxValue::ValueOfBits({0, 2}), 5);
  EXPECT_EQ(TFrameSimulatorMultiCheckBoxValue::BitsOfValue(5), 5u);
  EXPECT_EQ(TFrameSimulatorMultiCheckBoxValue::BitsOfValue(-3), 0u);
  // Rounded to 5 before the bits are read, so bits 0 and 2 are set; cutting off the fraction would
  // give 4.
  EXPECT_EQ(TFrameSimulatorMultiCheckBoxValue::BitsOfValue(4.6), 5u);

  TFrameSimulatorMultiCheckBoxValue wide;
  wide.SetChoices("35=High;59=Top;60=None;Next;-1=Negative;0=Low");
  std::vector<int64_t> values;
  for (const auto& i : wide.Items()) values.push_back(i.Value);
  // 60 gets no box and the running value stays at 60 ("Next" is 60 as well); a negative value names no bit.
  EXPECT_EQ(values, (std::vector<int64_t>{35, 59, 0}));
  EXPECT_EQ(TFrameSimulatorMultiCheckBoxValue::ValueOfBits({35}), std::ldexp(1.0, 35));
  // Bit 35 lies beyond 32 bits, so a narrower set on the way would lose it.
  EXPECT_EQ(TFrameSimulatorMultiCheckBoxValue::BitsOfValue(std::ldexp(1.0, 35)) >> 35, 1u);
  // Doubles near 2^59 are 128 apart, so the 1 for bit 0 is rounded away in this sum.
  EXPECT_EQ(wide.RangeMax(), std::ldexp(1.0, 35) + std::ldexp(1.0, 59) + 1);
}

}  // namespace
}  // namespace tidewell
