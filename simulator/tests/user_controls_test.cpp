// The registries of user-added controls and the slider's rules, without widgets: the registries only hold the
// pointers they are given, so plain addresses stand in for panels here.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "simulator/user_controls.h"

namespace tidewell {
namespace {

QWidget* Fake(char& c) { return reinterpret_cast<QWidget*>(&c); }

class ControlCreatorsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearControlCreators(); }
  void TearDown() override { ClearControlCreators(); }
};

TEST_F(ControlCreatorsTest, MenuTextsAndCreationByIndex) {
  struct Call {
    std::string Kind;
    TJSONValue Settings;
    QWidget* Parent;
  };
  std::vector<Call> calls;
  bool cancel = false;
  const auto make = [&](const std::string& kind) {
    return [&calls, kind](const TJSONValue* s, QWidget* parent) -> QWidget* {
      calls.push_back({kind, s ? *s : TJSONValue(), parent});
      return parent;
    };
  };
  const auto ask = [&](double max) {
    return [&cancel, max](const TJSONValue* start) -> std::optional<TJSONValue> {
      EXPECT_EQ(start, nullptr);
      if (cancel) return std::nullopt;
      return MakeSliderValueSettings("Fuel", "Fuel1", 1, 0, max);
    };
  };
  RegisterControlCreator("SliderValue", "Slider value", make("slider"), ask(50));
  RegisterControlCreator("Other", "Other control", make("other"), ask(70));

  std::vector<std::string> texts{"left over"};
  GetControlCreatorTexts(texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"Slider value", "Other control"}));

  char panel = 0;
  CreateControlByIndex(-1, Fake(panel));
  CreateControlByIndex(2, Fake(panel));
  EXPECT_TRUE(calls.empty());
  cancel = true;
  CreateControlByIndex(0, Fake(panel));
  EXPECT_TRUE(calls.empty()) << "a cancelled dialog creates nothing";
  cancel = false;
  CreateControlByIndex(1, Fake(panel));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, "other");
  EXPECT_EQ(calls[0].Parent, Fake(panel));
  EXPECT_EQ(calls[0].Settings.dump(),
            R"({"Type":"SliderValue","Text":"Fuel","LinkID":"Fuel1","SliderMultiplier":1.0,"Min":0.0,"Max":70.0})");
  EXPECT_TRUE(IsSliderValueSettings(&calls[0].Settings));
  TJSONValue other = {{"Type", "Gauge"}};
  EXPECT_FALSE(IsSliderValueSettings(&other));
  EXPECT_FALSE(IsSliderValueSettings(nullptr));
}

TEST(PGNPanelsTest, FirstPanelOfANameStays) {
  TPGNPanels panels;
  char a = 0, b = 0;
  EXPECT_TRUE(panels.Register("ColumnPanelFuel", Fake(a)));
  EXPECT_FALSE(panels.Register("ColumnPanelFuel", Fake(b)));
  EXPECT_FALSE(panels.Register("ColumnPanelNull", nullptr));
  EXPECT_EQ(panels.Find("ColumnPanelFuel"), Fake(a));
  EXPECT_EQ(panels.Find("ColumnPanelUnknown"), nullptr);
  EXPECT_EQ(panels.Find("ColumnPanelNull"), nullptr);
  // Only the panel that holds the name gives it up.
  panels.Remove("ColumnPanelFuel", Fake(b));
  EXPECT_EQ(panels.Find("ColumnPanelFuel"), Fake(a));
  panels.Remove("ColumnPanelFuel", Fake(a));
  EXPECT_EQ(panels.Find("ColumnPanelFuel"), nullptr);
  EXPECT_TRUE(panels.Register("ColumnPanelFuel", Fake(b)));
}

// The slider: the creator's limits, then a step of the frame, and what it shows.
TEST(SliderValueModelTest, ScrollBarAndValueStayInStep) {
  {
    // Min 10, Max 50 at multiplier 1: the bar runs from 10 to 50 and the start value 90 comes down to 50.
    TSliderValueModel m;
    m.SetMin(10);
    m.SetMax(50);
    EXPECT_EQ(m.ScrollMin, 10);
    EXPECT_EQ(m.ScrollMax, 50);
    EXPECT_EQ(m.Position, 50);
    EXPECT_EQ(m.Value, 50);
    EXPECT_EQ(m.CheckMin, 10);
    EXPECT_EQ(m.CheckMax, 50);
  }
  {
    // Typing 2000 with the upper limit 1000 shows 1000 and puts the bar at its end.
    TSliderValueModel m;
    m.SetMax(1000);
    m.ValueTyped(2000);
    EXPECT_EQ(m.Value, 1000);
    EXPECT_EQ(m.ViewValue, 1000);
    EXPECT_EQ(m.Position, m.ScrollMax);
  }
  struct Case {
    const char* What;
    double Multiplier, Min, Max;
    double Typed;  // NaN: not a number typed
    double Value;
    int Position;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"inside", 1, 0, 100, 42.5, 42.5, 42},
      {"below the lower limit", 1, 10, 100, 3, 10, 10},
      {"not a number goes to the upper limit", 1, 0, 100, nan, 100, 100},
      {"multiplier 2", 2, 0, 100, 15, 15, 8},  // 7.5 steps round half to even
      {"multiplier 2, odd steps", 2, 0, 100, 13, 13, 6},
      {"multiplier 0.5", 0.5, -10, 10, -2.25, -2.25, -4},  // -4.5 steps
  };
  for (const Case& c : cases) {
    TSliderValueModel m;
    m.SetMultiplier(c.Multiplier);
    m.SetMin(c.Min);
    m.SetMax(c.Max);
    m.ValueTyped(c.Typed);
    EXPECT_EQ(m.Value, c.Value) << c.What;
    EXPECT_EQ(m.Position, c.Position) << c.What;
    EXPECT_EQ(m.Lower(), c.Min) << c.What;
    EXPECT_EQ(m.Upper(), c.Max) << c.What;
  }
}

TEST(SliderValueModelTest, OperationsOfTheFrame) {
  TSliderValueModel m;
  m.SetMultiplier(2);
  m.SetMax(100);
  // The bar moved: the value is steps times the multiplier.
  m.ScrollBarMoved(7);
  EXPECT_EQ(m.Value, 14);
  EXPECT_EQ(m.ViewValue, 14);
  // Set from outside, clamped.
  m.SetValue(500);
  EXPECT_EQ(m.Value, 100);
  EXPECT_EQ(m.Position, 50);
  m.SetValue(-1);
  EXPECT_EQ(m.Value, 0);
  EXPECT_EQ(m.Position, 0);
  // The hidden maximum: its magnitude, 0 changes nothing.
  m.MaxEditChanged(-300);
  EXPECT_EQ(m.ScrollMax, 150);
  EXPECT_EQ(m.CheckMax, 300);
  m.MaxEditChanged(0);
  EXPECT_EQ(m.ScrollMax, 150);
  // A maximum below the position pulls the bar, and with it the value, down.
  m.SetValue(200);
  m.MaxEditChanged(60);
  EXPECT_EQ(m.Position, 30);
  EXPECT_EQ(m.Value, 60);
  // A multiplier that is not above 0 is refused (the steps would divide by it).
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    m.SetMultiplier(bad);
    EXPECT_EQ(m.Multiplier, 2);
  }
  // A lower limit above the upper one takes the upper one along.
  m.SetMin(400);
  EXPECT_EQ(m.ScrollMin, 200);
  EXPECT_EQ(m.ScrollMax, 200);
  EXPECT_EQ(m.Value, 400);
  // Inside a step (the guard set) nothing runs again.
  m.DisableLoop = true;
  m.SetValue(0);
  EXPECT_EQ(m.Value, 400);
}

}  // namespace
}  // namespace tidewell
