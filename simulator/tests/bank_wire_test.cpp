// The switch banks, the windlass and the thruster on the wire: a gateway at the far end of the NMEA 2000
// pseudo-terminal sends status, commands and engine data whose payloads canboatjs encoded (inside 0x93 headers
// written here), and canboatjs decodes everything the port sent, field by field.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/tests/settings_sandbox.h"
#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/n2k_simulator_device.h"
#include "node/n2k_message_sender.h"
#include "node/n2k_simulator_devices.h"
#include "node/nmea2000_handler.h"
#include "node/tests/canboat_capture.h"
#include "simulator/binary_bank.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/engine_on_ptys.h"
#include "simulator/tests/test_options.h"
#include "testsupport/node_harness.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

uint32_t PgnOf(const std::string& body) {
  return static_cast<uint8_t>(body[3]) | static_cast<uint8_t>(body[4]) << 8 | static_cast<uint8_t>(body[5]) << 16;
}

class BankWireTest : public test::EngineOnPtysTest {
 protected:
  // Reads the port until the condition holds on the 0x93 bodies read so far (or the deadline passes).
  bool ReadUntil(const std::function<bool(const std::vector<std::string>&)>& done, std::chrono::milliseconds deadline) {
    bool ok = false;
    const std::string before = captured;
    n2k.ReadMasterUntil(
        [&](const std::string& fresh) {
          captured = before + fresh;
          bodies = test::ParseGatewayFrames(captured).Bodies;
          ok = done(bodies);
          return ok;
        },
        deadline);
    return ok;
  }
  static size_t Count(const std::vector<std::string>& b, uint32_t pgn, const std::string& data = "") {
    size_t n = 0;
    for (const std::string& body : b)
      if (body.size() > 13 && static_cast<uint8_t>(body[0]) == 0x93 && PgnOf(body) == pgn &&
          (data.empty() || body.compare(13, data.size(), data) == 0))
        ++n;
    return n;
  }
  std::string captured;
  std::vector<std::string> bodies;
};

TEST_F(BankWireTest, BanksCommandsRequestsAndEquipmentRowsAsCanboatReadsThem) {
  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
  std::string error;
  // What the far end sends: the followed bank's status (instance 1: channel 1 On, 2 Off, 3 Err), a command to
  // the relay bank (instance 2: channel 1 On, the others no change), and engine data for both engines.
  const auto payloads = test::CanboatEncodePayloads(nlohmann::json::parse(R"([
      {"pgn": 127501, "fields": {"instance": 1, "indicator1": 1, "indicator2": 0, "indicator3": 2}},
      {"pgn": 127502, "fields": {"instance": 2, "switch1": 1}},
      {"pgn": 127488, "fields": {"instance": 1, "speed": 1500}},
      {"pgn": 127488, "fields": {"instance": 0, "speed": 900}}])"),
                                                    *modules, error);
  ASSERT_TRUE(payloads) << error;

  TSimulatorMain m(options, {}, dir.Path(), true);
  m.SettingsLoaded();
  test::TickRows(m.Rows(), {"Binary bank 2", "Thruster 1 control status", "Thruster 1 motor status",
                            "Windlass control status", "Windlass operating status", "Windlass monitoring status"});
  TFramePGNOptions* relayRow = Row(m, "Binary bank 2");
  ASSERT_NE(relayRow, nullptr);
  relayRow->SetSendDelay(60);  // only the command makes it go out during the test
  TFrameBinaryBank& control = m.BinaryBank1;
  control.EditDestination.SetValue(60);
  control.EditBankStatusRequestPeriod.SetValue(1);
  control.EditMode.SetValue(bbm_Control);
  TFrameBinaryBank& relay = m.BinaryBank2;
  relay.DataSourceInstance.SetValue(2);
  relay.EditMode.SetValue(bbm_Relay);
  ASSERT_TRUE(AddFrameMessageHandler(m.MessageHandlers, m.Engine2.DataSourceSpeed));

  ASSERT_TRUE(m.ActionRunExecute(true, 0));
  const uint8_t bankSource = control.PGN()->Source();
  // Entering Run in control mode asks for the status at once.
  ASSERT_TRUE(ReadUntil([](const auto& b) { return Count(b, 59904, test::FromHex("0D F2 01")) >= 1; }, 5s));
  test::GatewayPeer peer(n2k);
  ASSERT_TRUE(peer.SendFrame(test::GatewayBody93(3, 127501, 255, 60, 100, (*payloads)[0])));
  ASSERT_TRUE(test::WaitUntil([&] { return control.Channels[0].GetValue() == 1; }, 5s));
  EXPECT_EQ(control.Channels[1].GetValue(), 0);
  EXPECT_EQ(control.Channels[2].GetValue(), 2);
  EXPECT_TRUE(control.Channels[2].ReadOnly());
  EXPECT_EQ(control.Channels[3].GetValue(), 3);
  // The same status from another source is not the followed bank's.
  ASSERT_TRUE(peer.SendFrame(test::GatewayBody93(3, 127501, 255, 61, 110, test::FromHex("01 FC FF FF FF FF FF FF"))));

  // The user commands channel 4: with the group function, then with 127502.
  control.EditCommandPGN.SetValue(1);
  control.Channels[3].SetValue(1);
  control.EditCommandPGN.SetValue(0);
  control.Channels[3].SetValue(0);
  // The relay bank obeys, and its status goes out at the next sender pass, not after its 60 s period (once its
  // device has claimed its address: before that its rows send nothing).
  ASSERT_TRUE(test::WaitUntil([&] { return relayRow->Device() && relayRow->Device()->ReadyToSend(); }, 5s));
  ASSERT_TRUE(peer.SendFrame(test::GatewayBody93(3, 127502, 255, 70, 120, (*payloads)[1])));
  ASSERT_TRUE(test::WaitUntil([&] { return relay.Channels[0].GetValue() == 1; }, 5s));
  // Engine data: only instance 1 reaches Engine2's speed.
  ASSERT_TRUE(peer.SendFrame(test::GatewayBody93(2, 127488, 255, 30, 130, (*payloads)[2])));
  ASSERT_TRUE(peer.SendFrame(test::GatewayBody93(2, 127488, 255, 30, 140, (*payloads)[3])));
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        m.RunPendingMessageHandlers();
        return std::abs(m.Engine2.DataSourceSpeed.GetValue() - 25) < 1e-9;
      },
      2s));
  // The thruster made ready and the windlass paying out: their rows go to 0.5 s and out at once.
  m.Frames["Thruster1PowerEnable"].SetValue(1);
  m.Frames["Thruster1DirectionControl"].SetValue(1);
  m.Frames["Windlass1Instance"].SetValue(3);
  m.Frames["Windlass1Run"].SetValue(1);
  m.MotionPass(0.01);

  // The window's 500 ms timer: the followed bank is asked again each time the request period passed.
  ASSERT_TRUE(ReadUntil(
      [&](const auto& b) {
        control.TimerCommandTimeoutTimer();
        return Count(b, 126208) >= 1 && Count(b, 127502) >= 1 && Count(b, 127501, test::FromHex("02 01")) >= 1 &&
               Count(b, 59904) >= 2 && Count(b, 128006) >= 2 && Count(b, 128008) >= 2 && Count(b, 128776) >= 2 &&
               Count(b, 128777) >= 2 && Count(b, 128778) >= 2;
      },
      15s))
      << "126208 " << Count(bodies, 126208) << ", 127502 " << Count(bodies, 127502) << ", 127501 "
      << Count(bodies, 127501) << ", 59904 " << Count(bodies, 59904) << ", 128006 " << Count(bodies, 128006)
      << ", 128776 " << Count(bodies, 128776);
  EXPECT_EQ(control.Channels[1].GetValue(), 0) << "the other source's status changed nothing";
  EXPECT_FALSE(m.ActionRunExecute(false, 1));
  m.MessageHandlers.RemoveMessageHandler(&m.Engine2.DataSourceSpeed);

  const auto decoded = test::CanboatDecodeCapture(captured, *modules, error);
  ASSERT_TRUE(decoded) << error;
  std::map<uint32_t, std::vector<nlohmann::json>> byPgn;
  for (const auto& d : *decoded)
    if (d.contains("pgn")) byPgn[d["pgn"].get<uint32_t>()].push_back(d);
  SCOPED_TRACE(decoded->dump());

  bool sawRequest = false;
  for (const auto& d : byPgn[59904])
    if (d["src"] == bankSource && d["fields"]["pgn"] == 127501) {
      sawRequest = true;
      EXPECT_EQ(d["dst"], 60);
      EXPECT_EQ(d["prio"], 6);
    }
  EXPECT_TRUE(sawRequest);

  ASSERT_FALSE(byPgn[126208].empty());
  const auto& group = byPgn[126208].front();
  EXPECT_EQ(group["dst"], 60);
  EXPECT_EQ(group["src"], bankSource);
  EXPECT_EQ(group["fields"]["pgn"], 127501);
  EXPECT_EQ(group["fields"]["priority"], 8);
  ASSERT_EQ(group["fields"]["list"].size(), 2u);
  EXPECT_EQ(group["fields"]["list"][0]["parameter"], 1);
  EXPECT_EQ(group["fields"]["list"][0]["value"], 1);
  EXPECT_EQ(group["fields"]["list"][1]["parameter"], 5);
  EXPECT_EQ(group["fields"]["list"][1]["value"], 1);

  ASSERT_FALSE(byPgn[127502].empty());
  const auto& command = byPgn[127502].front();
  EXPECT_EQ(command["dst"], 60);
  EXPECT_EQ(command["prio"], 3);
  EXPECT_EQ(command["fields"]["instance"], 1);
  for (int i = 1; i <= 28; ++i)
    EXPECT_EQ(command["fields"]["switch" + std::to_string(i)], i == 4 ? 0 : 3) << "switch " << i;

  bool sawRelayStatus = false;
  for (const auto& d : byPgn[127501])
    if (d["fields"]["instance"] == 2 && d["fields"]["indicator1"] == 1) {
      sawRelayStatus = true;
      EXPECT_EQ(d["fields"]["indicator2"], 0);
      EXPECT_EQ(d["fields"]["indicator6"], 3);
    }
  EXPECT_TRUE(sawRelayStatus);

  const auto& thruster = byPgn[128006].back()["fields"];
  EXPECT_EQ(thruster["directionControl"], 1) << thruster.dump();
  EXPECT_EQ(thruster["powerEnabled"], 1) << thruster.dump();
  const auto& motor = byPgn[128008].back()["fields"];
  EXPECT_NEAR(motor["temperature"].get<double>(), 293.15, 0.5) << motor.dump();
  EXPECT_EQ(motor["current"], 0) << motor.dump();
  const auto& windlass = byPgn[128776].back()["fields"];
  EXPECT_EQ(windlass["windlassId"], 3) << windlass.dump();
  EXPECT_EQ(windlass["windlassDirectionControl"], 1) << windlass.dump();
  EXPECT_EQ(byPgn[128777].back()["fields"]["windlassId"], 3);
  EXPECT_EQ(byPgn[128778].back()["fields"]["windlassId"], 3);
}

// A Run without the NMEA 2000 port (on UDP alone, or on the NMEA 0183 port alone) hears NMEA 2000 messages but
// reaches no bus: the banks stay inactive. A control bank does not follow the status it hears and a relay bank
// does not obey the commands it hears (its status could never answer them); the NMEA 2000 port's Run does both.
TEST_F(BankWireTest, WithoutTheNmea2000PortTheBanksStayInactive) {
  // Instance 1: channel 1 On, 2 Off, 3 Err, the rest NA. A command to instance 2: channel 1 On, no change else.
  const std::string status = test::GatewayBody93(3, 127501, 255, 60, 100, test::FromHex("01 E1 FF FF FF FF FF FF"));
  const std::string command = test::GatewayBody93(3, 127502, 255, 70, 110, test::FromHex("02 FD FF FF FF FF FF FF"));
  const uint16_t udpPort = test::FreeUdpPort();
  test::LoopbackUdp udp;
  struct Case {
    const char* what;
    bool onUdp;  // else from a gateway at the far end of the NMEA 0183 port
  } cases[] = {{"UDP alone", true}, {"the NMEA 0183 port alone", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.Ports(c.onUdp ? "" : n0183.SlavePath(), "");
    options.SetUdpListenSettings({udpPort, false, c.onUdp});
    // The engine before frees the wiring when it ends.
    if (!ProtocolWiring()) CreateProtocolHandlers();
    std::string said;
    std::atomic<int> heard{0};
    TSimulatorMainHooks hooks;
    hooks.Run.MessageBox = [&](const std::string& c, const std::string& t) { said += c + ": " + t + "\n"; };
    TSimulatorMain m(options, hooks, dir.Path(), true);
    m.SettingsLoaded();
    // Counted once the engine has taken a message in, so that "nothing changed" follows messages it handled.
    TNMEA2000Handler* handler =
        c.onUdp ? ProtocolWiring()->UDPN2kHandler.get() : ProtocolWiring()->NMEA0183PortN2kHandler.get();
    handler->SetOnReceiveMsg([&heard, engine = handler->OnReceiveMsg()](const IRawMessagePtr& Msg) {
      engine(Msg);
      ++heard;
    });
    TFrameBinaryBank& control = m.BinaryBank1;
    control.EditBankStatusRequestPeriod.SetValue(0);
    control.EditMode.SetValue(bbm_Control);
    TFrameBinaryBank& relay = m.BinaryBank2;
    relay.DataSourceInstance.SetValue(2);
    relay.EditMode.SetValue(bbm_Relay);
    relay.Channels[0].SetValue(0);
    ASSERT_TRUE(m.ActionRunExecute(true, 0)) << said;
    EXPECT_TRUE(said.empty()) << said;
    EXPECT_TRUE(RunActive);
    EXPECT_TRUE(m.Sender()->SendPaused()) << "nothing to send on";
    EXPECT_FALSE(control.Active() || relay.Active());
    EXPECT_EQ(control.Channels[0].GetValue(), 3) << "a control bank shows NA";
    const auto hear = [&](const std::string& body) {
      return c.onUdp ? udp.Send(udpPort, test::FrameGatewayBody(body))
                     : n0183.WriteMaster(test::FrameGatewayBody(body));
    };
    // Datagrams are not repeated by the network: the sender repeats until both were taken in.
    ASSERT_TRUE(test::WaitUntil([&] { return hear(status) && hear(command) && heard >= 4; }, 10s))
        << heard << " messages heard";
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(control.Channels[i].GetValue(), 3) << "channel " << i + 1;
    EXPECT_EQ(relay.Channels[0].GetValue(), 0) << "the command is not obeyed";
    EXPECT_FALSE(m.ActionRunExecute(false, 1));
    EXPECT_FALSE(control.Active() || relay.Active());
  }
}

}  // namespace
}  // namespace tidewell
