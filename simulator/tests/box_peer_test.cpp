// The simulator-box exchange against a stand-in box: a short Python script (python3-serial) at the far end of a
// socat pty pair answers the JSON commands as a box of type 24, serial 123, batch 45, firmware 1.6.1 would,
// with a reply that is no JSON object before each answer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tests/settings_sandbox.h"
#include "messages/n2k_message.h"
#include "node/command_handler.h"
#include "node/io_wiring.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/fake_box_peer.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

// The commands the box received, each as its text came.
std::vector<std::string> BoxLog(const std::filesystem::path& log) {
  std::vector<std::string> commands;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) commands.push_back(line);
  return commands;
}

std::string CommandOf(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  return j.is_object() ? j.value("cmd", "") : "";
}

size_t CountCommand(const std::vector<std::string>& log, const std::string& cmd) {
  size_t n = 0;
  for (const auto& c : log) n += CommandOf(c) == cmd;
  return n;
}

class BoxPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::InitSimulatorTestTables();
  }
  test::SettingsSandbox box;
  test::TempDir dir;
};

// The box shares its line with the NMEA 2000 messages the program puts on the bus: binary Actisense frames whose
// bytes may look like '{' or '"' (a time stamp, a checksum). The stand-in box must pass over them as the box
// does, or it takes the frame for the start of a command and swallows every command after it.
TEST_F(BoxPeerTest, TheStandInBoxReadsCommandsBetweenNmea2000Frames) {
  test::FakeBoxPeer fake;
  std::string why;
  const auto started = fake.Start(dir.Path(), {}, why);
  if (started == test::FakeBoxPeer::PeerMissing) TW_PEER_MISSING() << why;
  ASSERT_EQ(started, test::FakeBoxPeer::Started) << why;
  const int fd = ::open(fake.Host.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0) << fake.Host;
  // An address claim whose time stamp holds '{' and '"', with a doubled DLE in its data.
  const std::string frame("\x10\x02\x93\x13\x06\x00\xee\x00\xff\x69\x7b\x22\x00\x00\x08\xf9\xff\xbf\xff\x00"
                          "\x96\x10\x10\xc0\xd7\x10\x03",
                          27);
  const std::string can = R"({"cmd":"CANSettings", "RawCAN":0,"Baudrate":250000})";
  const std::string stream = frame + R"({"cmd":"GetInfo"})" + frame + "\r\n" + can;
  ASSERT_EQ(::write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
  EXPECT_TRUE(test::WaitUntil([&] { return CountCommand(BoxLog(fake.Log), "CANSettings") == 1; }, 10s));
  ::close(fd);
  EXPECT_EQ(BoxLog(fake.Log), (std::vector<std::string>{R"({"cmd":"GetInfo"})", can}));
}

TEST_F(BoxPeerTest, ProbeRunStartScheduleAndFirmwareNotice) {
  test::FakeBoxPeer fake;
  std::string why;
  const auto started = fake.Start(dir.Path(), {"--fw", "1.6.1", "--garbage"}, why);
  if (started == test::FakeBoxPeer::PeerMissing) TW_PEER_MISSING() << why;
  ASSERT_EQ(started, test::FakeBoxPeer::Started) << why;
  const std::string& host = fake.Host;
  const std::filesystem::path& log = fake.Log;

  test::PtyPair n0183;
  ASSERT_TRUE(n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), host);
  CreateProtocolHandlers();
  std::atomic<int> replies{0};
  int captions = 0, newer = 0;
  std::vector<std::string> boxes;
  TSimulatorMainHooks hooks;
  hooks.CommandResponseReady = [&] { ++replies; };  // the window posts 1129; here the test takes the replies
  hooks.Box.UpdateCaption = [&] { ++captions; };
  TSimulatorMain* engine = nullptr;
  // The window's 1126 handler marks the offer as made: later replies post no notice.
  hooks.Box.NewerFirmware = [&] {
    ++newer;
    engine->Box().SetFwUpdateRequested();
  };
  hooks.Box.SetPortSimulatorSno = [&](const std::string& p, const std::string& s) { boxes.push_back(p + "=" + s); };
  hooks.Run.IsSimulatorPort = [&](const std::string& p) { return p == n0183.SlavePath(); };
  TSimulatorMain m(options, hooks, dir.Path(), true);
  engine = &m;
  // Message 1129 for every reply a port thread announced, until the condition holds.
  int taken = 0;
  const auto takeReplies = [&](const std::function<bool()>& done) {
    return test::WaitUntil(
        [&] {
          for (; taken < replies.load(); ++taken) m.Box().WMCommandResponse();
          return done();
        },
        30s);  // generous: the stand-in box answers slowly on a loaded machine
  };

  // The options window's OK hands the ports their names and probes the NMEA 2000 port: the box answers and
  // names the port.
  m.Run().ApplyPortSettings();
  ASSERT_TRUE(m.Box().TestComPort(host));
  ASSERT_TRUE(takeReplies([&] { return !boxes.empty(); }));
  EXPECT_EQ(boxes[0], host + "=02400123000045");
  EXPECT_TRUE(SimulatorBoxPresent);
  EXPECT_EQ(m.Box().BoxSno(), "02400123000045");
  EXPECT_EQ(m.Box().BoxDeviceType(), 24);
  EXPECT_EQ(m.Box().BoardSno(), "1234567");
  EXPECT_EQ(m.Box().CaptionBoxInfo(), ", Box sno:02400123000045 fw:1.6.1.0");
  EXPECT_GE(captions, 1);
  EXPECT_EQ(newer, 0) << "a probe offers no firmware";

  // Run: the time reference and the CAN settings (firmware from 1.5), the box's NMEA 0183 port its baud rate,
  // and the box's identity asked at once once 2 s passed since the probe's command.
  ASSERT_TRUE(test::WaitUntil([] { return CommandTimerElapsed() > 2.05; }, 5s));
  ASSERT_TRUE(m.ActionRunExecute(true, 0));
  EXPECT_EQ(n0183.ReadMasterUntil([](const std::string& s) { return s.find('}') != std::string::npos; }, 5s),
            R"({"cmd":"PortSettings","Port":"NMEA0183","Baudrate":4800})");
  // The port thread opens the box's port on its own: the first request waits for it, as the send timer's
  // next pass would.
  ASSERT_TRUE(test::WaitUntil([] { return ProtocolWiring()->N2kComThread->IsComOpen(); }, 5s));
  m.SendPass(0.001);
  ASSERT_TRUE(takeReplies([&] { return newer > 0 && m.Run().Running(); }));
  EXPECT_EQ(newer, 1) << "firmware 1.6.1 on a type 24 box";
  // The good reply moved the next request 600 s on from Run start + 10 s.
  EXPECT_NEAR(m.Box().NextInfoRequestSend(), 610.001, 1e-9);
  EXPECT_EQ(m.Box().NextInfoTryCount(), 0);
  // The box's time reference reached the NMEA 2000 handler.
  ASSERT_TRUE(takeReplies([] { return ProtocolWiring()->N2kPortN2kHandler->SourceTimeOffset().FixedOffset; }));

  // The next scheduled request, more than 2 s after the last: the box answers again; no second notice.
  ASSERT_TRUE(test::WaitUntil([] { return CommandTimerElapsed() > 2.05; }, 5s));
  m.SendPass(611);
  ASSERT_TRUE(test::WaitUntil([&] { return CountCommand(BoxLog(log), "GetInfo") >= 3; }, 10s));
  ASSERT_TRUE(takeReplies([&] { return m.Box().NextInfoRequestSend() > 1200; }));
  EXPECT_EQ(newer, 1);
  // Too soon after a command: the schedule moves on but nothing is sent.
  m.SendPass(2000);
  EXPECT_FALSE(m.ActionRunExecute(false, 2001));

  const std::vector<std::string> commands = BoxLog(log);
  ASSERT_GE(commands.size(), 5u);
  EXPECT_EQ(commands[0], R"({"cmd":"GetInfo"})");
  EXPECT_EQ(CountCommand(commands, "GetInfo"), 3u);
  ASSERT_EQ(CountCommand(commands, "SetMsgRefTime"), 1u);
  for (const auto& c : commands)
    if (CommandOf(c) == "SetMsgRefTime") {
      EXPECT_EQ(c.rfind(R"({"cmd":"SetMsgRefTime", "Time":")", 0), 0u) << c;
      const std::string time = nlohmann::json::parse(c)["Time"];
      EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z))")))
          << time;
    }
  // Once at Run start and after each good reply while running.
  EXPECT_GE(CountCommand(commands, "CANSettings"), 2u);
  for (const auto& c : commands)
    if (CommandOf(c) == "CANSettings") {
      EXPECT_EQ(c, R"({"cmd":"CANSettings", "RawCAN":0,"Baudrate":250000})");
    }
  EXPECT_GE(CountCommand(commands, "Configure"), 1u) << "the box learns the sources it serves";
}

// OK in the options window probes the NMEA 2000 port for a box and holds it for half a second; a user who presses
// Run at once, on a gateway or a box that has not answered yet, runs on that port, and the probe's time-out
// that follows leaves it open.
TEST_F(BoxPeerTest, RunDuringTheProbeKeepsTheNmea2000Port) {
  for (const bool gateway : {false, true}) {
    SCOPED_TRACE(gateway ? "gateway" : "box port");
    test::PtyPair n0183, n2k;
    ASSERT_TRUE(n0183.Ok() && n2k.Ok());
    test::TestOptions options;
    options.Ports(n0183.SlavePath(), n2k.SlavePath(), gateway);
    CreateProtocolHandlers();
    std::vector<std::string> notBox;
    TSimulatorMainHooks hooks;
    hooks.Box.SetPortIsNotSimulator = [&](const std::string& p) { notBox.push_back(p); };
    {
      TSimulatorMain m(options, hooks, dir.Path(), true);
      m.Run().ApplyPortSettings();
      ASSERT_TRUE(m.Box().TestComPort(options.NMEA2000Port()));
      EXPECT_EQ(n2k.ReadMasterUntil([](const std::string& s) { return s.find('}') != std::string::npos; }, 5s),
                R"({"cmd":"GetInfo"})");
      ASSERT_TRUE(m.ActionRunExecute(true, 0));
      EXPECT_TRUE(ProtocolWiring()->N2kComThread->IsComOpen()) << "Run did not open the port the probe held";
      m.Box().TimerTestComTimer();
      EXPECT_EQ(notBox, std::vector<std::string>{n2k.SlavePath()});
      EXPECT_TRUE(ProtocolWiring()->N2kComThread->IsComOpen()) << "the probe's end closed the running port";
      EXPECT_TRUE(m.Run().Running());
      EXPECT_FALSE(m.ActionRunExecute(false, 1));
    }  // the engine frees the port threads and handlers
  }
}

}  // namespace
}  // namespace tidewell
