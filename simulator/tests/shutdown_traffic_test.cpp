// Shutting down while traffic flows both ways: the far ends of both ports keep sending (NMEA 2000 frames of
// another device, NMEA 0183 sentences) and reading what the program sends, while the passes run; Shutdown
// stops the sender, the handler threads and the ports and returns with nothing left running. The sanitizer
// builds run this test too (ASan in CI; ThreadSanitizer with the "tsan" preset).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/geodesy.h"
#include "foundation/tests/settings_sandbox.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "node/io_wiring.h"
#include "node/n2k_devices.h"
#include "node/receive_dispatcher.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/test_options.h"
#include "testsupport/node_harness.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

TEST(ShutdownTraffic, ShutdownWhileBothPortsCarryTrafficBothWays) {
  InitDataTypes(DotFormatSettings());
  InitMessageClock();
  FillEnumDescriptions();
  BuildPGNDatabase();
  InitN2kMessageDefinitions();
  InitDataSources();
  InitGeodesy();
  InitValueFrames();
  InitReceiveDispatcher();
  test::SettingsSandbox box;
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  options.SetText("SendHDT", "1");
  options.SetText("NMEA0183RapidDelay", "100");
  CreateProtocolHandlers();
  TN2kDevices bus;
  InstallN2kDevices(&bus);
  test::TempDir dir;
  {
    TSimulatorMain m(options, {}, dir.Path(), true);
    test::TickRows(m.Rows(), {"Heading rapid", "Depth", "Rudder"});
    ASSERT_TRUE(m.ActionRunExecute(true, 0));

    std::atomic<bool> stop{false};
    std::atomic<long> written{0}, read{0};
    // Another device's heading at a high rate, and sentences from a GPS.
    std::thread n2kWriter([&] {
      const std::string heading =
          test::FrameGatewayBody(test::GatewayBody93(2, 127250, 255, 35, 1, std::string("\x01\x10\x27\xFF\x7F\xFF\x7F\xFD", 8)));
      // Its address claim now and then, so that it joins the bus list.
      const std::string claim =
          test::FrameGatewayBody(test::GatewayBody93(6, 60928, 255, 35, 1, std::string("\x01\x00\x20\x10\x00\x82\xA0\xC0", 8)));
      for (long i = 0; !stop; ++i) {
        if (n2k.WriteMaster(i % 50 == 0 ? claim : heading, 50ms)) ++written;
      }
    });
    std::thread n0183Writer([&] {
      const std::string line = "$GPHDT,123.4,T*3F\r\n";
      while (!stop) {
        if (n0183.WriteMaster(line, 50ms)) ++written;
      }
    });
    std::thread reader([&] {
      while (!stop) {
        read += static_cast<long>(n2k.ReadMasterUntil([](const std::string& s) { return s.size() > 64; }, 20ms).size());
        read += static_cast<long>(n0183.ReadMasterUntil([](const std::string& s) { return s.size() > 64; }, 20ms).size());
      }
    });
    // The window's passes for a second and a half at least, until the other device is on the bus list (at
    // most ten seconds).
    const auto start = std::chrono::steady_clock::now();
    double now = 0;
    while (std::chrono::steady_clock::now() - start < 1500ms ||
           (bus.GetDeviceBySource(35) == nullptr && std::chrono::steady_clock::now() - start < 10s)) {
      now += 0.01;
      m.MotionPass(0.01);
      m.SendPass(now);
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_GT(written.load(), 10);
    EXPECT_GT(read.load(), 0) << "the program sent while receiving";
    EXPECT_NE(bus.GetDeviceBySource(35), nullptr) << "the other device reached the bus list through the receive road";
    // Shut down with the traffic still flowing.
    m.Shutdown();
    EXPECT_EQ(ProtocolWiring(), nullptr);
    stop = true;
    n2kWriter.join();
    n0183Writer.join();
    reader.join();
  }
  InstallN2kDevices(nullptr);
}

}  // namespace
}  // namespace tidewell
