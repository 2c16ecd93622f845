#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/data_types.h"
#include "foundation/tests/settings_sandbox.h"
#include "messages/nmea0183_text.h"
#include "node/com_send_thread.h"
#include "node/io_wiring.h"
#include "simulator/nmea0183_output.h"
#include "simulator/program_options.h"
#include "simulator/simulator_run.h"
#include "simulator/tests/test_options.h"
#include "testsupport/node_harness.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

class SimulatorRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitDataTypes(DotFormatSettings()); }
  void SetUp() override {
    CreateProtocolHandlers();
    SendingDisabled = false;
  }
  void TearDown() override {
    run.OpenPorts(false);
    FreeProtocolHandlers();
    SendingDisabled = false;
  }
  TRunHooks Hooks() {
    TRunHooks h;
    h.MessageBox = [this](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); };
    h.ShowPortStatus = [this](bool n0183, bool open, const std::string& e) {
      (n0183 ? open0183 : openN2k) = open;
      (n0183 ? error0183 : errorN2k) = e;
    };
    h.ShowUdpStatus = [this](bool n0183, const std::string& text) { (n0183 ? udp0183 : udpN2k) = text; };
    h.SetSendPaused = [this](bool p) { paused = p; };
    h.StartAddressClaim = [this] { ++claims; };
    // The window unticks Run, which stops it, and shows the box.
    h.StopRun = [this](const std::string& c, const std::string& t) {
      run.ActionRunExecute(false);
      stops.push_back(c + ": " + t);
    };
    return h;
  }
  test::TestOptions options;
  std::vector<std::string> boxes, stops;
  bool open0183 = false, openN2k = false, paused = true;
  std::string error0183, errorN2k;
  // What the rows say of the UDP listener.
  std::string udp0183, udpN2k;
  int claims = 0;
  TSimulatorRun run{options, Hooks()};
};

std::string Hex(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST_F(SimulatorRunTest, GatewaySetupGoesFirstThenTheClaimsAndTheSenderRuns) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  options.Ports(n0183.SlavePath(), n2k.SlavePath(), true);
  ASSERT_TRUE(run.ActionRunExecute(true));
  EXPECT_TRUE(RunActive);
  EXPECT_FALSE(paused);
  EXPECT_EQ(claims, 1);
  EXPECT_TRUE(openN2k);
  EXPECT_TRUE(open0183);
  const std::string got = n2k.ReadMasterUntil([](const std::string& s) { return s.size() >= 10; }, 5s);
  EXPECT_EQ(Hex(got.substr(0, 10)), "10 02 A1 03 11 02 00 49 10 03");
  EXPECT_EQ(run.PortInfo(false), n2k.SlavePath() + ", 115200, 8, N, 1");
  EXPECT_EQ(run.CommStatusText(*ProtocolWiring()->N2kComThread).substr(0, 13), "Msg buffer: 0");

  EXPECT_FALSE(run.ActionRunExecute(false));
  EXPECT_FALSE(RunActive);
  EXPECT_TRUE(paused);
  EXPECT_FALSE(ProtocolWiring()->N2kComThread->IsComOpen());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SimulatorRunTest, EqualPortNamesSendSentencesOnTheNmea2000Port) {
  test::PtyPair n2k;
  ASSERT_TRUE(n2k.Ok());
  options.Ports(n2k.SlavePath(), n2k.SlavePath());
  ASSERT_TRUE(run.ActionRunExecute(true));
  ASSERT_EQ(ProtocolWiring()->NMEA0183SendThread.load(), ProtocolWiring()->N2kComThread.get());
  TNMEA0183Output out("N2k", [](const std::shared_ptr<TNMEA0183Msg>& m) { SendNMEA0183Message(m); });
  TNMEA0183OutputValues v;
  out.SendNMEA0183RapidMessages(v, TNMEA0183OutputOptions{});
  const std::string got =
      n2k.ReadMasterUntil([](const std::string& s) { return s.find("\r\n") != std::string::npos; }, 5s);
  EXPECT_NE(got.find("$HCHDG,"), std::string::npos) << got;
  EXPECT_EQ(got.substr(got.size() - 2), "\r\n");
}

TEST_F(SimulatorRunTest, DisableSendingSilencesBothPorts) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  ASSERT_TRUE(run.ActionRunExecute(true));
  SendingDisabled = true;
  TNMEA0183Output out("NMEA0183", [](const std::shared_ptr<TNMEA0183Msg>& m) { SendNMEA0183Message(m); });
  out.SendNMEA0183RapidMessages(TNMEA0183OutputValues{}, TNMEA0183OutputOptions{});
  TSimulatorRun::SendGatewaySetup();
  EXPECT_EQ(n0183.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, 300ms), "");
  EXPECT_EQ(n2k.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, 300ms), "");
  SendingDisabled = false;
  out.SendNMEA0183RapidMessages(TNMEA0183OutputValues{}, TNMEA0183OutputOptions{});
  EXPECT_NE(n0183.ReadMasterUntil([](const std::string& s) { return s.find('\n') != std::string::npos; }, 5s), "");
}

// While running, the status rows follow the lines: a far end that goes away (the master side of the
// pseudo-terminal closed) shows as a closed port with the reason, and the row turns open again once the
// device is back under the same name; a far end that does not read shows as a full queue until it reads.
TEST_F(SimulatorRunTest, StatusRowsSayWhenALineHangsUpComesBackOrStopsReading) {
  test::TempDir dir;
  auto n2k = std::make_unique<test::PtyPair>();
  test::PtyPair n0183;
  ASSERT_TRUE(n2k->Ok() && n0183.Ok());
  // The port's name is a link, so the device can come back under it.
  const std::string link = (dir.Path() / "ttyN2k").string();
  ASSERT_EQ(::symlink(n2k->SlavePath().c_str(), link.c_str()), 0);
  options.Ports(n0183.SlavePath(), link);
  ASSERT_TRUE(run.ActionRunExecute(true));
  ASSERT_TRUE(openN2k);
  run.ReportPortHealth();
  EXPECT_TRUE(openN2k);
  EXPECT_EQ(errorN2k, "");

  n2k->CloseMaster();
  const auto waitFor = [&](const std::function<bool()>& done) {
    return test::WaitUntil(
        [&] {
          run.ReportPortHealth();
          return done();
        },
        10s);
  };
  ASSERT_TRUE(waitFor([&] { return !openN2k && !errorN2k.empty(); })) << errorN2k;
  EXPECT_EQ(errorN2k.rfind("Reading from " + link + " failed: ", 0), 0u) << errorN2k;
  EXPECT_TRUE(open0183);  // the other line is not touched
  EXPECT_EQ(error0183, "");

  // The device comes back: the thread reopens it and the row says so.
  auto again = std::make_unique<test::PtyPair>();
  ASSERT_TRUE(again->Ok());
  ASSERT_EQ(::unlink(link.c_str()), 0);
  ASSERT_EQ(::symlink(again->SlavePath().c_str(), link.c_str()), 0);
  ASSERT_TRUE(waitFor([&] { return openN2k && errorN2k.empty(); })) << errorN2k;

  // Nobody reads the far end: the queue fills and the row says why nothing goes out.
  TComSendThread& thread = *ProtocolWiring()->N2kComThread;
  const std::string item(100, 'x');
  ASSERT_TRUE(waitFor([&] {
    for (int i = 0; i < 200; ++i) thread.AddItem(item);
    return !errorN2k.empty();
  }));
  EXPECT_TRUE(openN2k);
  EXPECT_EQ(errorN2k, "Output queue full: " + link + " does not take the data (messages are dropped)");
  // The far end reads again: the queue drains and the row is clear.
  std::atomic<bool> reading{true};
  std::thread reader([&] {
    while (reading) again->ReadMasterUntil([](const std::string& s) { return s.size() > 100000; }, 100ms);
  });
  const bool cleared = waitFor([&] { return errorN2k.empty(); });
  reading = false;
  reader.join();
  EXPECT_TRUE(cleared) << errorN2k;
  EXPECT_TRUE(openN2k);
}

TEST_F(SimulatorRunTest, FailedPortsNeverLeaveRunCheckedWithNothingRunning) {
  // UDP listening stays off in the options: the box names the serial ports that failed and nothing of UDP,
  // which the user did not ask for.
  const std::string reason = std::strerror(ENOENT);
  const struct {
    const char* what;
    std::string port0183, portN2k, said;
  } cases[] = {
      // Equal names on a port that does not open.
      {"one shared port", "/nonexistent/tty0", "/nonexistent/tty0",
       "NMEA 0183 and NMEA 2000 port \"/nonexistent/tty0\": " + reason},
      // Both ports fail: one box that names each port with its reason.
      {"two ports", "/nonexistent/tty1", "/nonexistent/tty0",
       "NMEA 0183 port \"/nonexistent/tty1\": " + reason + "\nNMEA 2000 port \"/nonexistent/tty0\": " + reason},
      // One port chosen that does not open, the other none: the box says which is not chosen.
      {"one port chosen", "", "/nonexistent/tty0",
       "NMEA 0183 port: no port is chosen in the options\nNMEA 2000 port \"/nonexistent/tty0\": " + reason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    options.Ports(c.port0183, c.portN2k);
    boxes.clear();
    EXPECT_FALSE(run.ActionRunExecute(true));
    EXPECT_FALSE(RunActive);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Failed to open communication port: " + c.said);
  }
  // No port chosen at all (a first start): nothing failed, Run runs with nothing to send on and says nothing.
  options.Ports("", "");
  boxes.clear();
  EXPECT_TRUE(run.ActionRunExecute(true));
  EXPECT_TRUE(RunActive);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_TRUE(paused);
  EXPECT_EQ(claims, 0);
  EXPECT_FALSE(run.ActionRunExecute(false));
  // One of two ports opens: Run runs, the sender stays paused without the NMEA 2000 port.
  test::PtyPair n0183;
  ASSERT_TRUE(n0183.Ok());
  options.Port0183(n0183.SlavePath());
  boxes.clear();
  EXPECT_TRUE(run.ActionRunExecute(true));
  EXPECT_TRUE(RunActive);
  EXPECT_TRUE(paused);
  EXPECT_EQ(claims, 0);
}

TEST_F(SimulatorRunTest, TheUdpListenerRunsOnlyWhileRunningWithAListenEntryOn) {
  test::SettingsSandbox box;
  test::PtyPair n0183;
  ASSERT_TRUE(n0183.Ok());
  options.Ports(n0183.SlavePath(), "");
  TUdpListenSettings udp;
  udp.Port = test::FreeUdpPort();
  udp.NMEA0183 = true;
  options.SetUdpListenSettings(udp);
  TProtocolWiring* w = ProtocolWiring();
  EXPECT_FALSE(w->UDPPortHandlers->ListenerActive());
  ASSERT_TRUE(run.ActionRunExecute(true));
  EXPECT_TRUE(w->UDPPortHandlers->Enabled());
  EXPECT_TRUE(w->UDPPortHandlers->ListenerActive()) << w->UDPPortHandlers->ListenerError();
  EXPECT_EQ(w->UDPPortHandlers->ListenerPort(), udp.Port);
  EXPECT_TRUE(w->UDPNMEA0183Protocol->Enabled());
  EXPECT_FALSE(w->UDPN2kProtocol->Enabled());
  EXPECT_FALSE(run.ActionRunExecute(false));
  EXPECT_FALSE(w->UDPPortHandlers->Enabled());
  EXPECT_FALSE(w->UDPPortHandlers->ListenerActive());
  // Neither entry on: running leaves the listener off.
  options.SetUdpListenSettings(TUdpListenSettings{});
  ASSERT_TRUE(run.ActionRunExecute(true));
  EXPECT_FALSE(w->UDPPortHandlers->Enabled());
}

// A user without serial equipment: no port chosen (or one that does not open), listening on UDP. Run turns on
// with the listener alone, and what arrives on 127.0.0.1 says on which port it came; with the listener's port
// taken as well, ports chosen that do not open leave nothing open and the box names every part with its reason,
// while with no port chosen Run runs and says that it does not listen.
TEST_F(SimulatorRunTest, RunListensOnUdpAloneAndFailsOnlyWhenNothingOpens) {
  test::SettingsSandbox sandbox;
  TProtocolWiring* w = ProtocolWiring();
  std::mutex lock;
  std::vector<std::string> sentences, n2kSources;
  w->UDPNMEA0183Handler->SetOnReceiveMsg([&](const IRawMessagePtr& m) {
    std::lock_guard g(lock);
    sentences.push_back(m->GetSource() + ": " + m->GetData());
  });
  w->UDPN2kHandler->SetOnReceiveMsg([&](const IRawMessagePtr& m) {
    std::lock_guard g(lock);
    n2kSources.push_back(m->GetSource());
  });
  const auto received = [&](const std::vector<std::string>& v, size_t n) {
    return test::WaitUntil([&] {
      std::lock_guard g(lock);
      return v.size() >= n;
    }, 10s);
  };
  const uint16_t port = test::FreeUdpPort();
  options.SetUdpListenSettings({port, true, true});
  test::LoopbackUdp udp;
  std::string rmc = "$GPRMC,120000.00,A,6000.000,N,02500.000,E,5.0,90.0,010524,,,A";
  AppendNMEA0183Checksum(rmc);
  const std::string n2kFrame =
      test::FrameGatewayBody(test::GatewayBody93(2, 127250, 255, 7, 0, test::FromHex("00 10 27 00 00 00 00 FC")));
  const std::string source = "UDP in (" + std::to_string(port) + ")";

  const std::string noFile = std::strerror(ENOENT);
  struct Case {
    const char* what;
    std::string n0183, n2k;
    std::vector<std::string> said;  // the ports chosen that failed are told although Run goes on
  } cases[] = {{"no port chosen", "", "", {}},
               {"ports that do not open", "/nonexistent/ttyA", "/nonexistent/ttyB",
                {"Failed to open communication port: NMEA 0183 port \"/nonexistent/ttyA\": " + noFile +
                 "\nNMEA 2000 port \"/nonexistent/ttyB\": " + noFile + "\nRun goes on listening on UDP port " +
                 std::to_string(port) + "."}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.Ports(c.n0183, c.n2k);
    boxes.clear();
    claims = 0;
    ASSERT_TRUE(run.ActionRunExecute(true)) << (boxes.empty() ? "" : boxes.back());
    EXPECT_TRUE(RunActive);
    EXPECT_EQ(boxes, c.said);
    EXPECT_TRUE(w->UDPPortHandlers->ListenerActive()) << w->UDPPortHandlers->ListenerError();
    EXPECT_EQ(w->UDPPortHandlers->ListenerPort(), port);
    // Nothing to send on: the sender stays paused and no address is claimed.
    EXPECT_TRUE(paused);
    EXPECT_EQ(claims, 0);
    EXPECT_FALSE(openN2k);
    {
      std::lock_guard g(lock);
      sentences.clear();
      n2kSources.clear();
    }
    ASSERT_TRUE(udp.Send(port, rmc + "\r\n"));
    ASSERT_TRUE(udp.Send(port, n2kFrame));
    ASSERT_TRUE(received(sentences, 1)) << "no sentence heard on UDP port " << port;
    ASSERT_TRUE(received(n2kSources, 1)) << "no NMEA 2000 message heard on UDP port " << port;
    {
      std::lock_guard g(lock);
      EXPECT_EQ(sentences[0].substr(0, source.size() + 2), source + ": ") << sentences[0];
      EXPECT_NE(sentences[0].find(": 120000.00,A,6000.000,N,"), std::string::npos) << sentences[0];
      EXPECT_EQ(n2kSources[0], source);
    }
    EXPECT_FALSE(run.ActionRunExecute(false));
    EXPECT_FALSE(w->UDPPortHandlers->ListenerActive());
  }

  // Another listener holds the port and the ports chosen do not open: nothing opens, Run fails and says why for
  // each part.
  const int taken = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
  const std::string held = "UDP listen port " + std::to_string(port) + ": " + std::strerror(EADDRINUSE);
  options.Ports("/nonexistent/ttyA", "/nonexistent/ttyB");
  boxes.clear();
  EXPECT_FALSE(run.ActionRunExecute(true));
  EXPECT_FALSE(RunActive);
  EXPECT_FALSE(w->UDPPortHandlers->Enabled()) << "a failed Run leaves nothing switched on";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Failed to open communication port: NMEA 0183 port \"/nonexistent/ttyA\": " + noFile +
                          "\nNMEA 2000 port \"/nonexistent/ttyB\": " + noFile + "\n" + held);
  // With no port chosen nothing of the ports failed: Run runs, and the box says that it runs without listening.
  options.Ports("", "");
  boxes.clear();
  EXPECT_TRUE(run.ActionRunExecute(true));
  EXPECT_TRUE(RunActive);
  EXPECT_EQ(boxes, std::vector<std::string>{"Failed to open communication port: " + held +
                                            "\nRun goes on without listening on UDP."});
  EXPECT_FALSE(run.ActionRunExecute(false));
  close(taken);

  // A new port in the options takes the listener and the source texts along.
  const uint16_t other = test::FreeUdpPort();
  options.SetUdpListenSettings({other, true, false});
  run.ApplyHandlerSwitches(false);
  EXPECT_EQ(w->UDPPortHandlers->Port(), other);
  EXPECT_EQ(w->UDPNMEA0183Handler->SourceExt(), " (" + std::to_string(other) + ")");
  EXPECT_EQ(w->UDPN2kHandler->SourceExt(), " (" + std::to_string(other) + ")");
  EXPECT_FALSE(w->UDPPortHandlers->ListenerActive()) << "not running: not listening";
}

// Run goes on on the UDP listener when no serial port opens, but every serial port chosen that failed is told,
// with its reason, in the box used when nothing opens. A port not chosen did not fail; a port that opened leaves
// the other's failure to its status row.
TEST_F(SimulatorRunTest, FailedSerialPortsAreToldEvenWhenRunGoesOnOnUdp) {
  test::SettingsSandbox sandbox;
  test::PtyPair n0183;
  ASSERT_TRUE(n0183.Ok());
  const uint16_t port = test::FreeUdpPort();
  options.SetUdpListenSettings({port, true, false});
  const std::string noFile = std::strerror(ENOENT);
  const std::string goesOn = "\nRun goes on listening on UDP port " + std::to_string(port) + ".";
  const struct {
    const char* what;
    std::string n0183, n2k;
    std::vector<std::string> said;
  } cases[] = {
      {"both ports fail", "/nonexistent/ttyA", "/nonexistent/ttyB",
       {"Failed to open communication port: NMEA 0183 port \"/nonexistent/ttyA\": " + noFile +
        "\nNMEA 2000 port \"/nonexistent/ttyB\": " + noFile + goesOn}},
      {"one shared port fails", "/nonexistent/ttyA", "/nonexistent/ttyA",
       {"Failed to open communication port: NMEA 0183 and NMEA 2000 port \"/nonexistent/ttyA\": " + noFile +
        goesOn}},
      {"the one port chosen fails", "", "/nonexistent/ttyB",
       {"Failed to open communication port: NMEA 0183 port: no port is chosen in the options\nNMEA 2000 port "
        "\"/nonexistent/ttyB\": " +
        noFile + goesOn}},
      {"no port chosen", "", "", {}},
      {"one of two opens", n0183.SlavePath(), "/nonexistent/ttyB", {}},
  };
  TProtocolWiring* w = ProtocolWiring();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    options.Ports(c.n0183, c.n2k);
    boxes.clear();
    EXPECT_TRUE(run.ActionRunExecute(true));
    EXPECT_TRUE(RunActive);
    EXPECT_TRUE(w->UDPPortHandlers->ListenerActive()) << w->UDPPortHandlers->ListenerError();
    EXPECT_EQ(boxes, c.said);
    EXPECT_FALSE(run.ActionRunExecute(false));
  }
}

// Another socket holds a UDP port (bound on 127.0.0.1 without address reuse) until released.
class HeldUdpPort {
 public:
  explicit HeldUdpPort(uint16_t Port) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(Port);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Release();
  }
  ~HeldUdpPort() { Release(); }
  bool Held() const { return fd_ >= 0; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A serial port opens but the listener's port is held by another socket: Run runs on the port, and a box says
// that UDP listening is off and why, as a serial port's failure is said; once for each reason, again at each Run.
// The port free again, the next OK of the options listens there.
TEST_F(SimulatorRunTest, AListenerThatDoesNotStartBesideAnOpenPortIsTold) {
  test::SettingsSandbox sandbox;
  test::PtyPair n0183;
  ASSERT_TRUE(n0183.Ok());
  options.Ports(n0183.SlavePath(), "");
  const uint16_t port = test::FreeUdpPort();
  uint16_t other = test::FreeUdpPort();
  while (other == port) other = test::FreeUdpPort();
  options.SetUdpListenSettings({port, false, true});
  const auto told = [](uint16_t p) {
    return "Failed to open communication port: UDP listen port " + std::to_string(p) + ": " +
           std::strerror(EADDRINUSE) + "\nRun goes on without listening on UDP.";
  };
  TProtocolWiring* w = ProtocolWiring();
  {
    HeldUdpPort held(port);
    ASSERT_TRUE(held.Held());
    ASSERT_TRUE(run.ActionRunExecute(true));
    EXPECT_TRUE(RunActive);
    EXPECT_TRUE(open0183);
    EXPECT_FALSE(w->UDPPortHandlers->ListenerActive());
    EXPECT_EQ(boxes, std::vector<std::string>{told(port)});
    // The options applied again, nothing changed: said once.
    run.OptionsApplied();
    EXPECT_EQ(boxes.size(), 1u);
    // A new port, held as well: said for that port.
    HeldUdpPort heldOther(other);
    ASSERT_TRUE(heldOther.Held());
    options.SetUdpListenSettings({other, false, true});
    run.OptionsApplied();
    EXPECT_EQ(boxes, (std::vector<std::string>{told(port), told(other)}));
    EXPECT_TRUE(run.Running());
    // Free again: the next OK listens, with nothing more said.
    heldOther.Release();
    run.OptionsApplied();
    EXPECT_TRUE(w->UDPPortHandlers->ListenerActive()) << w->UDPPortHandlers->ListenerError();
    EXPECT_EQ(w->UDPPortHandlers->ListenerPort(), other);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(run.ActionRunExecute(false));
  }
  // Each Run start says it again.
  HeldUdpPort held(other);
  ASSERT_TRUE(held.Held());
  boxes.clear();
  ASSERT_TRUE(run.ActionRunExecute(true));
  EXPECT_EQ(boxes, std::vector<std::string>{told(other)});
  EXPECT_TRUE(stops.empty()) << stops.front();
}

// A Run on the UDP listener alone whose listener the options then turn off, or move to a port another socket
// holds: Run stops instead of staying ticked with nothing running, and the box names each part and why. With a
// serial port open, the same change leaves Run running and says nothing.
TEST_F(SimulatorRunTest, ARunLeftWithNothingOpenStopsAndSaysWhy) {
  test::SettingsSandbox sandbox;
  TProtocolWiring* w = ProtocolWiring();
  const uint16_t port = test::FreeUdpPort();
  uint16_t other = test::FreeUdpPort();
  while (other == port) other = test::FreeUdpPort();
  HeldUdpPort held(other);
  ASSERT_TRUE(held.Held());
  struct Case {
    const char* what;
    TUdpListenSettings after;
    std::string why;
  } cases[] = {
      {"listening turned off", {port, false, false}, "UDP: listening is off in the options"},
      {"the listen port moved to a held one",
       {other, true, true},
       "UDP listen port " + std::to_string(other) + ": " + std::strerror(EADDRINUSE)},
  };
  const std::string noFile = std::strerror(ENOENT);
  const std::string portsFailed =
      "NMEA 0183 port \"/nonexistent/ttyA\": " + noFile + "\nNMEA 2000 port \"/nonexistent/ttyB\": " + noFile + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.Ports("/nonexistent/ttyA", "/nonexistent/ttyB");
    options.SetUdpListenSettings({port, true, true});
    boxes.clear();
    stops.clear();
    ASSERT_TRUE(run.ActionRunExecute(true));
    ASSERT_TRUE(w->UDPPortHandlers->ListenerActive()) << w->UDPPortHandlers->ListenerError();
    // The ports that failed were told at the start, Run going on on the listener.
    EXPECT_EQ(boxes, std::vector<std::string>{"Failed to open communication port: " + portsFailed +
                                              "Run goes on listening on UDP port " + std::to_string(port) + "."});
    boxes.clear();
    options.SetUdpListenSettings(c.after);
    run.OptionsApplied();
    EXPECT_EQ(stops,
              std::vector<std::string>{"Run stopped: Nothing is open to run on any more:\n" + portsFailed + c.why});
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(RunActive);
    EXPECT_FALSE(w->UDPPortHandlers->Enabled());
  }
  // No port chosen at all: the Run is the vessel's, and turning listening off leaves it running, without a word.
  options.Ports("", "");
  options.SetUdpListenSettings({port, true, true});
  stops.clear();
  ASSERT_TRUE(run.ActionRunExecute(true));
  options.SetUdpListenSettings({port, false, false});
  run.OptionsApplied();
  EXPECT_TRUE(run.Running());
  EXPECT_TRUE(RunActive);
  EXPECT_TRUE(stops.empty()) << stops.front();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_FALSE(run.ActionRunExecute(false));
  // A serial port open: turning listening off leaves Run running, without a word.
  test::PtyPair n0183;
  ASSERT_TRUE(n0183.Ok());
  options.Ports(n0183.SlavePath(), "");
  options.SetUdpListenSettings({port, true, true});
  stops.clear();
  ASSERT_TRUE(run.ActionRunExecute(true));
  options.SetUdpListenSettings({port, false, false});
  run.OptionsApplied();
  EXPECT_TRUE(run.Running());
  EXPECT_TRUE(RunActive);
  EXPECT_FALSE(w->UDPPortHandlers->Enabled());
  EXPECT_TRUE(stops.empty()) << stops.front();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  // Not running: applying the options stops nothing and says nothing.
  EXPECT_FALSE(run.ActionRunExecute(false));
  options.Ports("", "");
  run.OptionsApplied();
  EXPECT_TRUE(stops.empty());
  EXPECT_TRUE(boxes.empty());
}

// A Run on a serial line alone, never asked to listen on UDP: the line hangs up and the options are applied; Run
// stops and the box names the line and its reason, and nothing of UDP, which the user never asked for.
TEST_F(SimulatorRunTest, ARunThatNeverListenedStopsWithoutAWordOfUdp) {
  test::SettingsSandbox sandbox;
  test::TempDir dir;
  auto line = std::make_unique<test::PtyPair>();
  ASSERT_TRUE(line->Ok());
  const std::string link = (dir.Path() / "ttyBoth").string();
  ASSERT_EQ(::symlink(line->SlavePath().c_str(), link.c_str()), 0);
  options.Ports(link, link);
  options.SetUdpListenSettings({test::FreeUdpPort(), false, false});
  ASSERT_TRUE(run.ActionRunExecute(true));
  ASSERT_TRUE(openN2k);
  line->CloseMaster();
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        run.ReportPortHealth();
        return !openN2k && !errorN2k.empty();
      },
      10s));
  const std::string why = errorN2k;  // the row is cleared once Run stops
  run.OptionsApplied();
  ASSERT_EQ(stops.size(), 1u) << "Run stays ticked with nothing open";
  EXPECT_EQ(stops[0], "Run stopped: Nothing is open to run on any more:\nNMEA 0183 and NMEA 2000 port \"" + link +
                          "\": " + why);
  EXPECT_EQ(stops[0].find("UDP"), std::string::npos) << stops[0];
  EXPECT_FALSE(run.Running());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The status rows tell what the UDP listener does for their protocol: listening and on which port while it does
// (a datagram sent there is heard), why not while it should and cannot, that it stopped once it stopped after
// listening; a Run that does not listen for a protocol says nothing of UDP on its row, not even what an earlier
// Run did.
TEST_F(SimulatorRunTest, TheStatusRowsTellWhatTheUdpListenerDoesForTheirProtocol) {
  test::SettingsSandbox sandbox;
  TProtocolWiring* w = ProtocolWiring();
  std::atomic<int> heard{0};
  w->UDPNMEA0183Handler->SetOnReceiveMsg([&](const IRawMessagePtr&) { ++heard; });
  test::PtyPair n0183;
  ASSERT_TRUE(n0183.Ok());
  const uint16_t port = test::FreeUdpPort();
  const std::string p = std::to_string(port);
  const std::string on0183 = "UDP port " + p + ": listening for NMEA 0183";
  const std::string onN2k = "UDP port " + p + ": listening for NMEA 2000";
  const std::string stopped = "UDP port " + p + ": listening stopped";
  const std::string held = "UDP listen port " + p + ": " + std::strerror(EADDRINUSE);
  struct Case {
    const char* what;
    std::string serial;
    TUdpListenSettings listen;
    bool portHeld;
    std::string running0183, runningN2k, stopped0183, stoppedN2k;
  } cases[] = {
      {"UDP alone, both protocols", "", {port, true, true}, false, on0183, onN2k, stopped, stopped},
      {"UDP alone, NMEA 2000 only", "", {port, false, true}, false, "", onN2k, "", stopped},
      {"a serial port, no UDP", n0183.SlavePath(), {port, false, false}, false, "", "", "", ""},
      {"a serial port, the UDP port held by another socket",
       n0183.SlavePath(),
       {port, true, false},
       true,
       held,
       "",
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.Ports(c.serial, "");
    options.SetUdpListenSettings(c.listen);
    std::optional<HeldUdpPort> holder;
    if (c.portHeld) {
      holder.emplace(port);
      ASSERT_TRUE(holder->Held());
    }
    ASSERT_TRUE(run.ActionRunExecute(true));
    EXPECT_EQ(udp0183, c.running0183);
    EXPECT_EQ(udpN2k, c.runningN2k);
    if (c.running0183 == on0183) {
      // The row tells the truth: what is sent to that port is heard.
      test::LoopbackUdp udp;
      const int before = heard;
      std::string rmc = "$GPRMC,120000.00,A,6000.000,N,02500.000,E,5.0,90.0,010524,,,A";
      AppendNMEA0183Checksum(rmc);
      EXPECT_TRUE(test::WaitUntil(
          [&] {
            udp.Send(port, rmc + "\r\n");
            return heard > before;
          },
          10s))
          << "the row says listening, but nothing sent to port " << port << " is heard";
    }
    EXPECT_FALSE(run.ActionRunExecute(false));
    EXPECT_EQ(udp0183, c.stopped0183);
    EXPECT_EQ(udpN2k, c.stoppedN2k);
  }

  // Listening stops while Run goes on (the options turned it off): the rows say so at once.
  options.Ports(n0183.SlavePath(), "");
  options.SetUdpListenSettings({port, true, true});
  ASSERT_TRUE(run.ActionRunExecute(true));
  EXPECT_EQ(udp0183, on0183);
  EXPECT_EQ(udpN2k, onN2k);
  options.SetUdpListenSettings({port, false, false});
  run.OptionsApplied();
  EXPECT_TRUE(run.Running());
  EXPECT_EQ(udp0183, stopped);
  EXPECT_EQ(udpN2k, stopped);
  // Turned on again: listening again.
  options.SetUdpListenSettings({port, false, true});
  run.OptionsApplied();
  EXPECT_EQ(udp0183, stopped);
  EXPECT_EQ(udpN2k, onN2k);
  EXPECT_FALSE(run.ActionRunExecute(false));
  EXPECT_EQ(udpN2k, stopped);
}

TEST(CommandLineTest, SwitchesAndTheirValues) {
  struct Case {
    std::vector<const char*> args;
    std::string file;
    int delay;
  } cases[] = {
      {{"tidewell", "-RunStartDelay", "0"}, "", 0},
      {{"tidewell", "-RunStartDelay", "x"}, "", 0},
      {{"tidewell", "-RunStartDelay", "50"}, "", 100},
      {{"tidewell", "-RunStartDelay", "250"}, "", 250},
      {{"tidewell", "-Options", "a.ini"}, "", 0},
      {{"tidewell", "-options"}, "", 0},
      {{"tidewell", "-options", "t.ini", "-RunStartDelay", "50"}, "t.ini", 100},
      {{"tidewell", "-RunStartDelay"}, "", 0},
  };
  for (const Case& c : cases) {
    const TCommandLine cl = ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(cl.OptionsFileName, c.file) << c.args.size();
    EXPECT_EQ(cl.RunStartDelay, c.delay) << c.args[c.args.size() - 1];
  }
}

TEST(ProgramOptionsTest, TheSnapshotTakesTheOptionSetsValuesAndKeepsLimitsFinite) {
  test::SettingsSandbox box;
  TOptionSet o;
  const TSimulatorOptions defaults = SimulatorOptionsFrom(o);
  EXPECT_TRUE(NMEA0183OutputOptionsFrom(o).SendHDG);
  EXPECT_FALSE(NMEA0183OutputOptionsFrom(o).SendHDT);
  EXPECT_EQ(NMEA0183OutputOptionsFrom(o).RapidDelayMs, 1000);
  EXPECT_TRUE(defaults.DualEngineSimulation);
  EXPECT_NEAR(defaults.VesselMaxSpeed, 20 * 1852.0 / 3600, 1e-9);
  EXPECT_NEAR(defaults.RudderMaxAngle * 180 / 3.141592653589793, 40, 1e-9);
  o.SetText("SendHDT", "1");
  o.SetText("SendHDG", "0");
  o.SetText("NMEA0183RapidDelay", "10");
  o.SetText("DriftCoefficient", "12.5");
  o.SetText("VesselMaxSpeed", "nan");
  o.SetText("EngineMaxSpeed", "inf");
  o.SetText("DualEngineSimulation", "0");
  const TSimulatorOptions s = SimulatorOptionsFrom(o);
  const TNMEA0183OutputOptions sentences = NMEA0183OutputOptionsFrom(o);
  EXPECT_TRUE(sentences.SendHDT);
  EXPECT_FALSE(sentences.SendHDG);
  EXPECT_TRUE(sentences.SendRMC);
  EXPECT_EQ(sentences.RapidDelayMs, 50);
  EXPECT_EQ(s.DriftCoefficient, 12.5);
  EXPECT_FALSE(s.DualEngineSimulation);
  EXPECT_EQ(s.VesselMaxSpeed, defaults.VesselMaxSpeed);
  EXPECT_EQ(s.EngineMaxSpeed, defaults.EngineMaxSpeed);
}

TEST(ProgramOptionsTest, TheOptionsComeFromTheSettingsFileTheCommandLineNames) {
  test::SettingsSandbox box;
  test::TempDir dir;
  const auto ini = dir.Write("t.ini",
                             "[FormOptions-Params]\r\nNMEA0183Port=/dev/pts/9 - USB adapter\r\nNMEA2000BaudRate=230400\r\n"
                             "SendHDT=1\r\nNMEA0183Termination=LF\r\nNMEA2000Port=/dev/ttyUSB1 - Actisense NGT-1\r\n");
  SetStartupReadOrders(ini.string());
  TOptionSet o;
  o.Load();
  EXPECT_EQ(o.NMEA0183Port(), "/dev/pts/9");
  EXPECT_EQ(o.NMEA2000Port(), "/dev/ttyUSB1");
  EXPECT_EQ(o.NMEA2000BaudRate(), 230400);
  EXPECT_EQ(o.NMEA0183BaudRate(), 4800);
  EXPECT_TRUE(o.IsActisenseN2kPort());
  EXPECT_EQ(o.NMEA0183MsgTermination(), "\n");
  EXPECT_TRUE(NMEA0183OutputOptionsFrom(o).SendHDT);
}

}  // namespace
}  // namespace tidewell
