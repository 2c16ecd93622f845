/*
 * Checks the start state of the frames a fresh TMainFrames holds: their values converted from
 * display units to stored units, and lookup by name. It then walks the output table to confirm
 * that the links its bindings name resolve to such frames, so a renamed frame shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "foundation/data_types.h"
#include "messages/data_source_registry.h"
#include "simulator/main_frames.h"
#include "simulator/n2k_output_table.h"

namespace tidewell {
namespace {

class MainFramesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitDataTypes(DotFormatSettings());
    InitDataSources();
    InitValueFrames();
  }
};

TEST_F(MainFramesTest, StartValuesFromCommaTextsInDisplayUnits) {
  TMainFrames frames;
  // The display value 7.1 degrees is held in radians, about 0.1239; the water temperature below
  // goes from 12.5 °C to 285.65 K in the same way.
  EXPECT_NEAR(frames["Variation"].GetValue(), 7.1 * std::numbers::pi / 180, 1e-12);
  EXPECT_NEAR(frames["WaterTemperature"].GetValue(), 12.5 + 273.15, 1e-9);
  EXPECT_NEAR(frames["Depth"].GetValue(), 10, 1e-12);
  EXPECT_NEAR(frames["GPSHDOP"].GetValue(), 1.2, 1e-12);
  EXPECT_EQ(frames.Find("Nothing"), nullptr);
  EXPECT_THROW(frames["Nothing"], std::out_of_range);
}

TEST_F(MainFramesTest, EveryLinkTheOutputTableNamesIsAFrameOrAnEquipmentItem) {
  TMainFrames frames;
  std::set<std::string> missing;
  for (const auto& row : N2kOutputRows())
    for (const auto& b : row.Bindings) {
      for (const std::string* link : {&b.Link, &b.Link2}) {
        // A link with a dot is not looked up, so a mistyped one passes unnoticed here.
        if (link->empty() || link->find('.') != std::string::npos) continue;  // equipment frames' items
        if (!frames.Find(*link)) missing.insert(*link);
      }
    }
  EXPECT_TRUE(missing.empty()) << (missing.empty() ? std::string() : *missing.begin());
  // The frames are registered as data sources under their LinkIDs.
  EXPECT_NE(FindDataSource("TrueHeading"), nullptr);
}

}  // namespace
}  // namespace tidewell
