// The output table's built messages: navigation data, the windlass status messages, AC input status, apparent
// wind and the binary switch bank's status, byte by byte from tables of cases, and read back by canboatjs.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/n2k_message_out.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/geodesy.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "node/com_send_thread.h"
#include "node/io_wiring.h"
#include "node/n2k_pgn_options_list.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/binary_bank.h"
#include "simulator/n2k_output_table.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"
#include "simulator/tests/test_angles.h"
#include "simulator/tests/capturing_sender.h"

namespace tidewell {
namespace {

using Bytes = std::vector<uint8_t>;
using test::kDeg;

using test::DataOf;

// Reads four bytes, lowest first, from index i; the caller makes sure that i + 3 is inside the
// data. The top byte is made unsigned before the shift, because as a promoted int a value of 0x80
// or more would be shifted into the sign bit.
uint32_t U32(const Bytes& b, size_t i) {
  return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (uint32_t(b[i + 3]) << 24);
}

class N2kOutputBuildersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::InitSimulatorTestTables();
  }
};

// The expected numbers come from a sphere of radius 6371000 m. North: 0.6 degrees of latitude is
// about 66717 m at bearing 0. West: one degree of longitude at 60 N is 111195 * cos 60 = 55597 m,
// and the great circle sets out slightly north of west, by half a degree times sin 60, about
// 0.0075 rad.
TEST_F(N2kOutputBuildersTest, NavigationDataPointsAtTheWaypoint) {
  struct Case {
    const char* what;
    double wpLatDeg, wpLonDeg;
    bool latOn, lonOn;
    double distance;  // m
    double bearing;   // rad
  } cases[] = {
      {"north", 60.6, 25, true, true, 0.6 * kDeg * 6371000, 0},
      {"west", 60, 24, true, true, 55597, 3 * std::numbers::pi / 2 + 0.0075},
      {"latitude cell disabled", 60.6, 25, false, true, 0.6 * kDeg * 6371000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNavigationInfoValues v;
    // The own position is given in degrees but the waypoint in radians; mixing them up would move
    // the waypoint far away.
    v.LatDeg = 60;
    v.LonDeg = 25;
    v.WPLatitude = c.wpLatDeg * kDeg;
    v.WPLongitude = c.wpLonDeg * kDeg;
    v.WPLatitudeEnabled = c.latOn;
    v.WPLongitudeEnabled = c.lonOn;
    const Bytes b = DataOf(BuildNavigationInfoMsg(100, 3, 255, v));
    ASSERT_EQ(b.size(), 34u);
    EXPECT_EQ(b[0], 5);
    // The distance travels in steps of 0.01 m. The tolerance is relative, 0.2 percent, which is
    // about 133 m for the northern case.
    EXPECT_NEAR(U32(b, 1) * 0.01, c.distance, c.distance * 0.002);
    // Reference, crossings and calculation type, ETA time and date, bearing from the origin: not available.
    EXPECT_EQ(Bytes(b.begin() + 5, b.begin() + 14), Bytes(9, 0xFF));
    // An unsigned 16-bit angle in steps of 0.0001 rad, low byte first.
    EXPECT_NEAR((b[14] | b[15] << 8) * 0.0001, c.bearing, 0.002);
    EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 24), Bytes(8, 0xFF));  // waypoint numbers
    if (c.latOn) {
      // A signed count of 1e-7 degrees: 60.6 degrees is 606000000.
      EXPECT_EQ(static_cast<int32_t>(U32(b, 24)), static_cast<int32_t>(std::lround(c.wpLatDeg * 1e7)));
    } else {
      // The largest positive value is the not-available code of a signed 32-bit field. Distance
      // and bearing are still expected in this case, so the disabled cell hides the destination
      // latitude alone.
      EXPECT_EQ(U32(b, 24), 0x7FFFFFFFu);
    }
    EXPECT_EQ(static_cast<int32_t>(U32(b, 28)), static_cast<int32_t>(std::lround(c.wpLonDeg * 1e7)));
    EXPECT_EQ(b[32], 0xFF);  // closing velocity
    // Together with the 0xFF before it this is 0x7FFF, not available for a signed 16-bit field.
    EXPECT_EQ(b[33], 0x7F);
  }
}

// Each message starts with the sequence number 7 and the instance 1, and the run state fills the
// low bits of byte 2. Scales can be read off the "paying out" case: a rode of 50 goes out as
// 0x01F4 = 500 tenths, the line speed as 170 hundredths, and a run time of 3600 s as 60 minutes.
// Of the last operating byte, 0x01 belongs to the docked anchor at rode 0 and 0x40 to the rode
// count that has reached RodeMax.
TEST_F(N2kOutputBuildersTest, WindlassMessagesFollowTheRunStateAndTheRode) {
  struct Case {
    const char* what;
    int run;
    double rode;
    double runTime;
    Bytes control, operating, monitoring;
  } cases[] = {
      {"at rest, docked",
       0,
       0,
       0,
       {7, 1, 0xC0, 0, 1, 150, 0xF0},
       {7, 1, 0xF0, 0, 0, 0, 0, 0x01},
       {7, 1, 0, 120, 0, 0, 0, 0xFF}},
      {"paying out",
       1,
       50,
       3600,
       {7, 1, 0xC1, 50, 1, 150, 0xF0},
       {7, 1, 0xF1, 0xF4, 0x01, 170, 0, 0},
       {7, 1, 0, 120, 50, 60, 0, 0xFF}},
      {"hauling at the end of the rode",
       2,
       100,
       60,
       {7, 1, 0xC2, 50, 1, 150, 0xF0},
       {7, 1, 0xF2, 0xE8, 0x03, 135, 0, 0x40},
       {7, 1, 0, 120, 93, 1, 0, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TWindlassValues v;
    v.Instance = 1;
    v.Run = c.run;
    v.RodeCount = c.rode;
    v.RodeMax = 100;
    v.RunTime = c.runTime;
    EXPECT_EQ(DataOf(BuildWindlassControlStatusMsg(103, 4, 255, 7, v)), c.control);
    EXPECT_EQ(DataOf(BuildWindlassOperatingStatusMsg(103, 4, 255, 7, v)), c.operating);
    // Not const, because the current byte is evened out below before the whole message is
    // compared.
    Bytes monitoring = DataOf(BuildWindlassMonitoringStatusMsg(103, 4, 255, 7, v));
    if (c.run == 1) {
      // 50.5 A in whole amperes: either neighbour is a fair rounding.
      ASSERT_EQ(monitoring.size(), 8u);
      EXPECT_TRUE(monitoring[4] == 50 || monitoring[4] == 51) << int(monitoring[4]);
      // Puts the table's number in place of either accepted rounding, so that the comparison of
      // all bytes can follow.
      monitoring[4] = 50;
    }
    EXPECT_EQ(monitoring, c.monitoring);
  }
  // A disabled rode cell sends the rode as not available.
  TWindlassValues off;
  off.RodeCount = 20;
  // The count of 20 stays set, so the bytes would read 0xC8 0x00 if the disabled flag were
  // ignored.
  off.RodeEnabled = false;
  const Bytes b = DataOf(BuildWindlassOperatingStatusMsg(103, 4, 255, 0, off));
  EXPECT_EQ(b[3], 0xFF);
  EXPECT_EQ(b[4], 0xFF);
}

TEST_F(N2kOutputBuildersTest, BinaryBankSendsInstanceAndTwentyEightChannels) {
  TFrameBinaryBank bank;
  bank.SetName("BinaryBankBytes");
  EXPECT_EQ(bank.Channels[0].GetItem(), "BinaryBankBytes.Status01");
  EXPECT_EQ(bank.DataSourceInstance.GetItem(), "BinaryBankBytes.Instance");
  TN2kPGNOptionsList list;
  TFramePGNOptions* row = list.AddN2kPGNOptions("Binary bank 1", 103, 3, 127501, 1, {});
  ASSERT_NE(row, nullptr);
  // Gives the row its outgoing message and ties the bank to the row; the two checks below cover
  // one side each.
  bank.CreateBinaryStatusBank(row);
  ASSERT_NE(row->GetMessageOut(), nullptr);
  EXPECT_EQ(bank.PGN(), row);
  // Channels 1-5 start Off, 6-28 not available.
  const Bytes start = DataOf(row->GetMessageOut()->GetMessage(103, 255, 3));
  // Each channel takes two bits, so 28 of them fill the seven bytes after the instance. Channels 1
  // to 4 are Off in byte 1, and channel 5 is Off in the low bits of byte 2, which gives 0xFC.
  EXPECT_EQ(start, (Bytes{1, 0x00, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Channel c, counted from 0, sits in byte 1 + c / 4 at bit 2 * (c % 4). For c = 27 that is byte
  // 7 and bit 6, hence the mask 0xC0.
  struct Case {
    int channel;  // 0 based
    double value;
    size_t byte;
    uint8_t mask, bits;
  } cases[] = {
      {0, 1, 1, 0x03, 0x01},   // channel 1 On: the lowest bits after the instance
      {2, 2, 1, 0x30, 0x20},   // channel 3 Err
      {4, 1, 2, 0x03, 0x01},   // channel 5 On
      {27, 0, 7, 0xC0, 0x00},  // channel 28 Off: the top bits
      {1, 3, 1, 0x0C, 0x0C},   // channel 2 NA: the not-available code, not Err
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel + 1);
    // Widened before the value is set, so that the codes 2 (Err) and 3 (NA) lie inside the
    // channel's range.
    bank.Channels[static_cast<size_t>(c.channel)].SetRangeMax(3);
    bank.Channels[static_cast<size_t>(c.channel)].SetValue(c.value);
    // The same message object is asked again after each change, so it has to read the channels
    // afresh. Changes pile up over the cases, and the mask picks out the channel under test.
    const Bytes b = DataOf(row->GetMessageOut()->GetMessage(103, 255, 3));
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(b[c.byte] & c.mask, c.bits);
  }
  bank.DataSourceInstance.SetValue(4);
  EXPECT_EQ(DataOf(row->GetMessageOut()->GetMessage(103, 255, 3))[0], 4);
}

TEST_F(N2kOutputBuildersTest, RelayBankChannelsAreWritableOnlyWhileOffOrOn) {
  TFrameBinaryBank bank;
  bank.SetName("BinaryBankRelay");
  bank.EditMode.SetValue(bbm_Relay);
  bank.Init();
  EXPECT_EQ(bank.ControlMode(), bbm_Relay);
  EXPECT_TRUE(bank.Channels[0].GetWritable());
  EXPECT_FALSE(bank.Channels[10].GetWritable());  // starts NA
  // Writability has to follow the value without another Init: the channel started Off and loses it
  // on going to Err.
  bank.Channels[1].SetRangeMax(3);
  bank.Channels[1].SetValue(2);  // Err
  EXPECT_FALSE(bank.Channels[1].GetWritable());
  // The mode change also takes effect at once. A status bank reports its channels, so none of them
  // may be written.
  bank.EditMode.SetValue(bbm_Status);
  for (const auto& c : bank.Channels) EXPECT_FALSE(c.GetWritable());
}

// A status bank whose channel the user switches sends its status at once, not at the next period.
TEST_F(N2kOutputBuildersTest, AChangedChannelGoesOutAtOnce) {
  CreateProtocolHandlers();
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  std::string error;
  // A reference into the protocol wiring, which FreeProtocolHandlers takes down below; it must not
  // be used after that.
  TComSendThread& port = *ProtocolWiring()->N2kComThread;
  port.SetPortSettings(pty.SlavePath(), 115200, error);
  ASSERT_TRUE(port.Initialize(error)) << error;
  N2kMsgCommandByte = ActisenseN2kMsgReceived;
  // A process-wide flag, like the list pointer set next; both are put back before the test ends.
  RunActive = true;

  TN2kPGNOptionsList list;
  SetN2kPGNOptionsList(&list);
  TFrameBinaryBank bank;
  bank.SetName("BinaryBankSend");
  TFramePGNOptions* row = list.AddN2kPGNOptions("Binary bank 2", 103, 3, 127501, 1, {});
  ASSERT_NE(row, nullptr);
  row->SetPGNEnabled(true);
  bank.CreateBinaryStatusBank(row);
  bank.EditMode.SetValue(bbm_Status);
  bank.Init();
  // The one change made after Init. The frame read below has to carry it.
  bank.Channels[2].SetValue(1);  // channel 3 On

  test::GatewayPeer peer(pty);
  const auto bodies = peer.ReadFrames(1);
  // Everything global is put back before the first ASSERT on the frame, because a failing ASSERT
  // returns at once and would leave the list pointer aimed at a local that is gone.
  RunActive = false;
  SetN2kPGNOptionsList(nullptr);
  FreeProtocolHandlers();
  ASSERT_EQ(bodies.size(), 1u);
  const std::string& body = bodies[0];
  // 0x93 body: PGN at 3..5, source at 7, data after the length at 12.
  ASSERT_GE(body.size(), 13u + 8);
  // Three bytes, lowest first: 127501 is 0x01F20D and travels as 0D F2 01.
  EXPECT_EQ(static_cast<uint8_t>(body[3]) | static_cast<uint8_t>(body[4]) << 8 | static_cast<uint8_t>(body[5]) << 16,
            127501);
  EXPECT_EQ(static_cast<uint8_t>(body[7]), 103);
  EXPECT_EQ(static_cast<uint8_t>(body[13]), 1);            // instance
  EXPECT_EQ(static_cast<uint8_t>(body[14]) & 0x30, 0x10);  // channel 3 On
}

// canboatjs, an independent decoder, reads every built message with the values that went in.
TEST_F(N2kOutputBuildersTest, CanboatReadsTheBuiltMessages) {
  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";

  // The position in this vector ties a message to its PGN, source and priority in the arrays below
  // and to its decoded entry, so a new message has to be added at the same place in each.
  std::vector<IRawMessagePtr> messages;
  TNavigationInfoValues nav;
  nav.LatDeg = 60;
  nav.LonDeg = 25;
  nav.WPLatitude = 60.6 * kDeg;
  nav.WPLongitude = 25.5 * kDeg;
  messages.push_back(BuildNavigationInfoMsg(100, 3, 255, nav));
  TWindlassValues w;
  w.Instance = 2;
  w.Run = 1;
  w.RodeCount = 42.5;
  w.RodeMax = 100;
  w.RunTime = 1800;
  messages.push_back(BuildWindlassControlStatusMsg(103, 4, 255, 9, w));
  messages.push_back(BuildWindlassOperatingStatusMsg(103, 4, 255, 9, w));
  messages.push_back(BuildWindlassMonitoringStatusMsg(103, 4, 255, 9, w));
  // The third line keeps its defaults and is not sent: the decoder has to find two lines.
  TACLineValues lines[3];
  lines[0] = {true, 0, 230, 10, 50, 16};
  lines[1] = {true, 1, 231, 5, 50, 16};
  messages.push_back(BuildACInputStatusMsg(103, 6, 255, 1, lines));
  messages.push_back(BuildApparentWindMsg(102, 2, 255, 15, true, 0.5, true));
  TFrameBinaryBank bank;
  bank.SetName("BinaryBankCanboat");
  TN2kPGNOptionsList list;
  TFramePGNOptions* row = list.AddN2kPGNOptions("Binary bank 1", 103, 3, 127501, 1, {});
  bank.CreateBinaryStatusBank(row);
  bank.DataSourceInstance.SetValue(2);
  bank.Channels[0].SetValue(1);
  bank.Channels[3].SetValue(0);
  messages.push_back(row->GetMessageOut()->GetMessage(103, 255, 3));

  const uint32_t pgns[] = {129284, 128776, 128777, 128778, 127503, 130306, 127501};
  const uint8_t sources[] = {100, 103, 103, 103, 103, 102, 103};
  const uint8_t priorities[] = {3, 4, 4, 4, 6, 2, 3};
  std::string text;
  for (size_t i = 0; i < messages.size(); ++i) {
    const Bytes b = DataOf(messages[i]);
    char head[80];
    // One text line per message: time, priority, PGN, source, destination 255, the byte count and
    // then the bytes in hex.
    std::snprintf(head, sizeof head, "2026-12-12T10:00:00.000Z,%u,%u,%u,255,%zu", priorities[i], pgns[i], sources[i],
                  b.size());
    text += head;
    for (uint8_t x : b) {
      // Room for a comma, two hex digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, ",%02x", x);
      text += hex;
    }
    text += '\n';
  }
  test::TempDir dir;
  const auto input = dir.Write("built.txt", text);
  const auto output = dir.Path() / "decoded.json";
  std::string command = test::NodeCommand();
  for (const std::filesystem::path& argument :
       {test::SourceDir() / "simulator/tests/canboat_decode_plain.js", *modules, input, output}) {
    // Each path is quoted for the shell, so spaces in a directory name do not split an argument.
    // The order is script, the peer modules, input, output.
    command += ' ';
    command += test::ShellQuoted(argument);
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(output));
  if (std::getenv("TW_TEST_DETAIL")) std::printf("%s\n", decoded.dump(1).c_str());
  // Checked first, since the loop and the field checks below find a message by its index.
  ASSERT_EQ(decoded.size(), messages.size()) << decoded.dump();
  for (size_t i = 0; i < decoded.size(); ++i) {
    ASSERT_FALSE(decoded[i].contains("error")) << decoded[i].dump();
    EXPECT_EQ(decoded[i]["pgn"], pgns[i]);
  }

  const auto& n = decoded[0]["fields"];
  SCOPED_TRACE(decoded.dump());
  EXPECT_EQ(n["sid"], 5);
  // The tolerance of 0.01 m is one step of the field, much tighter than in the byte test above,
  // because the expected value comes from the simulator's own geodesy functions.
  EXPECT_NEAR(n["distanceToWaypoint"].get<double>(),
              GreatCircleDistance(60, 25, 60.6, 25.5), 0.01);
  EXPECT_NEAR(n["bearingPositionToDestinationWaypoint"].get<double>(), InitialBearing(60, 25, 60.6, 25.5), 0.0001);
  EXPECT_NEAR(n["destinationLatitude"].get<double>(), 60.6, 1e-7);
  EXPECT_NEAR(n["destinationLongitude"].get<double>(), 25.5, 1e-7);
  // Fields sent as not available come back from the decoder as null.
  EXPECT_TRUE(n["etaTime"].is_null());
  EXPECT_TRUE(n["waypointClosingVelocity"].is_null());

  const auto& control = decoded[1]["fields"];
  EXPECT_EQ(control["sid"], 9);
  EXPECT_EQ(control["windlassId"], 2);
  EXPECT_EQ(control["windlassDirectionControl"], 1);
  EXPECT_EQ(control["speedControl"], 50);
  EXPECT_EQ(control["powerEnable"], 1);
  // The raw byte 150 counts steps of 5 ms.
  EXPECT_EQ(control["commandTimeout"], "00:00:00.75000");

  const auto& operating = decoded[2]["fields"];
  EXPECT_EQ(operating["windlassId"], 2);
  // The motion sits in the first two bits, where this decoder reads the direction control.
  EXPECT_EQ(operating["windlassDirectionControl"], 1);
  EXPECT_NEAR(operating["rodeCounterValue"].get<double>(), 42.5, 1e-9);
  EXPECT_NEAR(operating["windlassLineSpeed"].get<double>(), 1.7, 1e-9);
  EXPECT_EQ(operating["anchorDockingStatus"], 0);

  const auto& monitoring = decoded[3]["fields"];
  EXPECT_EQ(monitoring["windlassId"], 2);
  EXPECT_NEAR(monitoring["controllerVoltage"].get<double>(), 24, 1e-9);
  EXPECT_EQ(monitoring["motorCurrent"], 50);
  EXPECT_EQ(monitoring["totalMotorTime"], "00:30:00");

  const auto& ac = decoded[4]["fields"];
  EXPECT_EQ(ac["instance"], 1);
  EXPECT_EQ(ac["numberOfLines"], 2);
  ASSERT_EQ(ac["list"].size(), 2u);
  EXPECT_EQ(ac["list"][1]["line"], 1);
  EXPECT_NEAR(ac["list"][1]["voltage"].get<double>(), 231, 1e-9);
  EXPECT_NEAR(ac["list"][1]["current"].get<double>(), 5, 1e-9);
  EXPECT_EQ(ac["list"][0]["realPower"], 2070);  // 230 V * 10 A * 0.9
  // 2300 VA * sin(acos 0.9) is 1002.5, sent as the next whole number.
  EXPECT_EQ(ac["list"][0]["reactivePower"], 1003);
  EXPECT_NEAR(ac["list"][0]["powerFactor"].get<double>(), 0.9, 1e-9);

  const auto& wind = decoded[5]["fields"];
  EXPECT_NEAR(wind["windSpeed"].get<double>(), 15, 1e-9);
  EXPECT_NEAR(wind["windAngle"].get<double>(), 0.5, 1e-4);
  EXPECT_EQ(wind["reference"], 2);

  const auto& bankFields = decoded[6]["fields"];
  EXPECT_EQ(bankFields["instance"], 2);
  EXPECT_EQ(bankFields["indicator1"], 1);
  EXPECT_EQ(bankFields["indicator4"], 0);
  // A channel nobody set: channels 6 and up start as not available, code 3.
  EXPECT_EQ(bankFields["indicator6"], 3);
}

}  // namespace
}  // namespace tidewell
