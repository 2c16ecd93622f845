/*
 * Follows an engine speed message from reception to the cell it sets. The message is first handed
 * straight to the engine with Run off, then sent as gateway frames through the pseudo-terminal
 * with Run on. Received values reach the cell when RunPendingMessageHandlers is called, so the
 * test has to call it itself, and a change callback records what gets written.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/geodesy.h"
#include "foundation/tests/settings_sandbox.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/n2k_message_sender.h"
#include "simulator/tests/engine_on_ptys.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/test_options.h"
#include "testsupport/node_harness.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

using MainWritebackTest = test::EngineOnPtysTest;

TEST_F(MainWritebackTest, A127488ForInstance1FromTheGatewaySetsEngine2SpeedOnTheApplyTick) {
  TSimulatorMain m(options, {}, dir.Path(), true);
  TFrameSimulatorValue& speed = m.Engine2.DataSourceSpeed;
  ASSERT_TRUE(AddFrameMessageHandler(m.MessageHandlers, speed));
  std::vector<double> written;
  // Recording each change, not just the final value, also exposes a wrong value that a later frame
  // overwrites.
  speed.AddOnChange(&written, "Record", [&](TFrameSimulatorValue* f, double) { written.push_back(f->GetValue()); });

  // Run off: a received message reaches no control.
  auto off = std::make_shared<TN2kMessage>("test");
  off->StartMsg(20, 255, 2, 127488);
  off->AddByte(1);
  off->Add2ByteUDouble(600, 0.25);
  off->Add2ByteUInt(0xFFFF);
  off->AddByte(0x7F);
  off->Add2ByteUInt(0xFFFF);
  off->EndMsg();
  m.N2kMessageReceived(off);
  EXPECT_EQ(m.MessageHandlers.PendingCount(), 0u);

  ASSERT_TRUE(m.ActionRunExecute(true, 0));
  test::GatewayPeer gateway(n2k);
  // Instance 0 at 900 rpm, then instance 1 at 1500 rpm, then instance 1 with the speed not available.
  const std::string rest = test::FromHex("FF FF 7F FF FF");
  // The speed is little-endian in steps of 0.25 rpm: 10 0E is 0x0E10 = 3600, so 900 rpm, and 70 17
  // is 0x1770 = 6000, so 1500 rpm.
  ASSERT_TRUE(gateway.SendFrame(test::GatewayBody93(2, 127488, 255, 30, 10, test::FromHex("00 10 0E") + rest)));
  ASSERT_TRUE(gateway.SendFrame(test::GatewayBody93(2, 127488, 255, 30, 20, test::FromHex("01 70 17") + rest)));
  ASSERT_TRUE(gateway.SendFrame(test::GatewayBody93(2, 127488, 255, 30, 30, test::FromHex("01 FF FF") + rest)));
  // The cell holds revolutions per second, so 1500 rpm reads as 25. Each poll applies what has
  // arrived so far.
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        m.RunPendingMessageHandlers();
        return std::abs(speed.GetValue() - 1500.0 / 60) < 1e-9;
      },
      std::chrono::seconds(2)));
  // Give the last frame time to arrive, then apply once more: the not-available speed changes nothing.
  test::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  m.RunPendingMessageHandlers();
  ASSERT_FALSE(written.empty());
  EXPECT_NEAR(written.back(), 1500.0 / 60, 1e-9);
  // Instance 0's 900 rpm would show up here as 15.
  for (double v : written) EXPECT_NEAR(v, 1500.0 / 60, 1e-9) << "only instance 1's speed is written";
  // The callback writes into a local vector that is destroyed before the engine, so it is removed
  // first, under the same owner and name it was added with.
  speed.RemoveOnChange(&written, "Record");
  m.MessageHandlers.RemoveMessageHandler(&speed);
  EXPECT_FALSE(m.ActionRunExecute(false, 1));
}

}  // namespace
}  // namespace tidewell
