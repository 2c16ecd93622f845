// Two main engines made one after the other in one process, as a repeated test or a whole test program makes
// them: the second one's rows, its sender thread and the control-data lines work on the second one's cells,
// never on the first one's, which are gone (the sanitizer builds would see a read of them).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>

#include "messages/data_source_registry.h"
#include "definitions/n2k_message_out.h"
#include "messages/n2k_message.h"
#include "simulator/tests/engine_on_ptys.h"
#include "testsupport/node_harness.h"

namespace tidewell {
namespace second_simulator_test {

using namespace std::chrono_literals;

double Deg(double d) {
  return d * std::numbers::pi / 180;
}

// The heading of the first 127250 gateway body in the bytes (in 0.0001 rad), -1 when there is none yet.
int WireHeading(const std::string& bytes) {
  for (const std::string& b : test::ParseGatewayFrames(bytes).Bodies) {
    if (b.size() < 16 || static_cast<uint8_t>(b[0]) != 0x93) continue;
    const uint32_t pgn = static_cast<uint8_t>(b[3]) | static_cast<uint8_t>(b[4]) << 8 | static_cast<uint8_t>(b[5]) << 16;
    if (pgn == 127250) return static_cast<uint8_t>(b[14]) | static_cast<uint8_t>(b[15]) << 8;
  }
  return -1;
}

using SecondSimulator = test::EngineOnPtysTest;

TEST_F(SecondSimulator, TheSecondEngineSendsAndTakesItsOwnCells) {
  std::string speedLink;
  {
    TSimulatorMain first(options, {}, dir.Path(), true);
    first.Frames["TrueHeading"].SetValue(Deg(10));
    speedLink = first.Engine1.DataSourceSpeed.GetItem();
    ASSERT_NE(FindDataSource(speedLink), nullptr);
    ASSERT_NE(FindDataSource("TrueHeading"), nullptr);
    EXPECT_EQ(FindDataSource("TrueHeading")->GetValue(), Deg(10));
    test::TickRows(first.Rows(), {"Heading rapid"});
    ASSERT_TRUE(first.ActionRunExecute(true, 0));
    EXPECT_EQ(WireHeading(n2k.ReadMasterUntil([](const std::string& s) { return WireHeading(s) >= 0; }, 10s)),
              std::lround(Deg(10) / 1e-4));
  }
  EXPECT_EQ(FindDataSource("TrueHeading"), nullptr) << "the first engine's cells went with it";
  EXPECT_EQ(FindDataSource(speedLink), nullptr);

  // The first engine freed the port wiring; the program makes it anew for the next one.
  CreateProtocolHandlers();
  TSimulatorMain second(options, {}, dir.Path(), true);
  second.Frames["TrueHeading"].SetValue(Deg(45));
  ASSERT_NE(FindDataSource("TrueHeading"), nullptr);
  EXPECT_EQ(FindDataSource("TrueHeading")->GetValue(), Deg(45));
  ApplyDataSourceValue(speedLink + "=25");
  EXPECT_EQ(second.Engine1.DataSourceSpeed.GetValue(), 25) << "a control-data line reaches the second engine";

  // The row built on this thread, then the same row from the sender thread on the wire.
  TFramePGNOptions* heading = Row(second, "Heading rapid");
  ASSERT_NE(heading, nullptr);
  ASSERT_NE(heading->GetMessageOut(), nullptr);
  const IRawMessagePtr built = heading->GetMessageOut()->GetMessage(heading->Source(), 255, heading->Priority());
  ASSERT_NE(built, nullptr);
  EXPECT_NEAR(dynamic_cast<TN2kMessage&>(*built).GetFieldValue(2), Deg(45), 1e-4);
  test::TickRows(second.Rows(), {"Heading rapid"});
  n2k.ReadMasterUntil([](const std::string&) { return false; }, 100ms);
  ASSERT_TRUE(second.ActionRunExecute(true, 0));
  EXPECT_EQ(WireHeading(n2k.ReadMasterUntil([](const std::string& s) { return WireHeading(s) >= 0; }, 10s)),
            std::lround(Deg(45) / 1e-4));
  EXPECT_FALSE(second.ActionRunExecute(false, 1));
}

}  // namespace second_simulator_test
}  // namespace tidewell
