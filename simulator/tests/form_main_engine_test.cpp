#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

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
#include "node/n2k_message_sender.h"
#include "node/n2k_simulator_devices.h"
#include "node/options_devices.h"
#include "simulator/form_main_engine.h"
#include "simulator/n2k_output_table.h"
#include "simulator/satellites.h"
#include "simulator/simulator_box.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "testsupport/node_harness.h"
#include "testsupport/pty_pair.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"
#include "simulator/tests/test_angles.h"

namespace tidewell {
namespace form_main_engine_test {
namespace {

using namespace std::chrono_literals;
using test::kPi;
double Deg(double d) {
  return d * kPi / 180;
}
std::string Hex(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

class SimulatorMainTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::InitSimulatorTestTables();
  }
  void SetUp() override {
    ASSERT_TRUE(n2k.Ok() && n0183.Ok());
    options.Ports(n0183.SlavePath(), n2k.SlavePath());
    options.SetText("SendHDT", "1");
    options.SetText("NMEA0183RapidDelay", "100");
    options.SetDouble("VesselMaxSpeed", 5);
    options.SetText("DualEngineSimulation", "0");
    CreateProtocolHandlers();
  }
  test::SettingsSandbox box;
  test::PtyPair n2k, n0183;
  test::TestOptions options;
  test::TempDir dir;
};

TEST_F(SimulatorMainTest, RunOnPtysThenTheModelMovesTheVessel) {
  TSimulatorMain m(options, {}, dir.Path(), true);
  test::TickRows(m.Rows(), {"Heading rapid", "Depth", "GNSS sats in view"});
  m.Frames["TrueHeading"].SetValue(Deg(45));
  m.MotionPass(0.01);
  // The sky from the built-in element sets (no network) over the vessel's position, with 129540 prepared for
  // the row's source as the model's updater would do it. The model is the program's: stopped when the test
  // ends, it keeps no sky for the engines of the tests after this one.
  struct TStopSky {
    ~TStopSky() { StopSatellites(); }
  } stopSky;
  RegisterSimulatorResources();
  ASSERT_TRUE(Satellites().LoadTLEFromResource());
  Satellites().UpdateSatellitePositions();
  TN2kMessagePtr sats;
  // Asking for source 100 makes the model prepare its message for that source.
  BuildSatsInViewMsg(100, 6);
  Satellites().BuildSatsInViewMessage();
  ASSERT_TRUE(Satellites().GetSatsInViewMessage(100, sats));
  const IRawMessagePtr built = BuildSatsInViewMsg(100, 6);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetMsgID(), sats->GetMsgID());
  ASSERT_TRUE(m.ActionRunExecute(true, 0));
  EXPECT_TRUE(m.BinaryBank1.Active() && m.BinaryBank2.Active());
  // NMEA 2000: claims (PGN 60928 = 00 EE 00) from the devices, then rows.
  const std::string bytes = n2k.ReadMasterUntil(
      [](const std::string& s) { return s.find(std::string("\x12\xF1\x01", 3)) != std::string::npos; }, 10s);
  EXPECT_NE(bytes.find(std::string("\x00\xEE\x00", 3)), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\x12\xF1\x01", 3)), std::string::npos) << Hex(bytes.substr(0, 300));  // 127250
  const std::string more =
      bytes +
      n2k.ReadMasterUntil(
          [](const std::string& s) { return s.find(std::string("\x04\xFA\x01", 3)) != std::string::npos; }, 15s);
  // 129540 from the satellite model (the row's first send comes after its phase offset of a few seconds).
  EXPECT_NE(more.find(std::string("\x04\xFA\x01", 3)), std::string::npos);

  // The display step: the model's satellite count and dilutions, or GDOP from the hand-set values.
  m.Frames["GPSPDOP"].SetValue(3);
  m.Frames["GPSTDOP"].SetValue(4);
  m.SatelliteDisplayStep();
  EXPECT_DOUBLE_EQ(m.Frames["GPSGDOP"].GetValue(), 5);
  m.UseGPSCalculatedValues = true;
  m.SatelliteElevationMask = Deg(70);
  m.SatelliteDisplayStep();
  EXPECT_NEAR(m.SatelliteElevationMask, Deg(10), 1e-12);
  EXPECT_EQ(m.Frames["NumberOfSatellites"].GetValue(), GetSatellitesUsedCount());
  EXPECT_GE(m.Frames["NumberOfSatellites"].GetValue(), 4);
  double h, v, t, p, g;
  GetSatelliteDOPs(h, v, t, p, g);
  EXPECT_EQ(m.Frames["GPSHDOP"].GetValue(), h);
  EXPECT_LT(h, 10);
  EXPECT_EQ(m.Frames["GPSGDOP"].GetValue(), g);
  m.UseGPSCalculatedValues = false;
  // NMEA 0183: HDG and HDT of the rapid set at 100 ms, the second set at 1 s.
  for (int ms = 1; ms <= 1100; ++ms) m.SendPass(ms / 1000.0);
  const std::string text = n0183.ReadMasterUntil(
      [](const std::string& s) {
        return s.find("$GPRMC") != std::string::npos && s.find("\r\n", s.find("$GPRMC")) != std::string::npos;
      },
      10s);
  EXPECT_NE(text.find("$HCHDT,45.0,T*"), std::string::npos) << text;
  EXPECT_NE(text.find("$HCHDG,37.9,0.0,E,7.1,E*"), std::string::npos) << text;
  EXPECT_NE(text.find("$GPRMC,"), std::string::npos);
  EXPECT_FALSE(m.ActionRunExecute(false, 2));
  EXPECT_FALSE(m.BinaryBank1.Active() || m.BinaryBank2.Active());
  // Run on the NMEA 0183 port alone: no bus to send on, so the sender stays paused and the banks inactive.
  options.Ports(n0183.SlavePath(), "/nonexistent/ttyN2k");
  ASSERT_TRUE(m.ActionRunExecute(true, 3));
  EXPECT_TRUE(m.Sender()->SendPaused());
  EXPECT_FALSE(m.BinaryBank1.Active() || m.BinaryBank2.Active());
  EXPECT_FALSE(m.ActionRunExecute(false, 4));
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  m.YawSetting = ysNoCurrentOrWind;
  m.Frames["TrueHeading"].SetValue(Deg(30));
  m.Engine1.SetAutoGear(true);
  m.Engine1.SetSignedEngineSpeed(m.Engine1.DataSourceSpeed.SliderMax());  // full ahead
  ASSERT_TRUE(m.ActionRunExecute(true, 10));
  const double lat0 = m.LatitudeDeg(), lon0 = m.LongitudeDeg();
  for (int i = 0; i < 100; ++i) m.MotionPass(0.01);
  const double sow = m.Frames["SOW"].GetValue();
  ASSERT_GT(sow, 1);
  EXPECT_NEAR(sow, 5 * m.Engine1.Power(), 1e-9);
  EXPECT_NEAR(m.Frames["SOG"].GetValue(), sow, 1e-9);
  EXPECT_NEAR(m.Frames["COG"].GetValue(), Deg(30), 1e-9);
  const double moved = GreatCircleDistance(lat0, lon0, m.LatitudeDeg(), m.LongitudeDeg());
  EXPECT_NEAR(moved, sow * 1.0, sow * 0.01);
  EXPECT_NEAR(InitialBearing(lat0, lon0, m.LatitudeDeg(), m.LongitudeDeg()), Deg(30), Deg(0.5));

  // The rudder from a control-data file turns the heading at 0.1 * rudder * SOW.
  dir.Write("ControlData.txt", "Rudder=0.2\n");
  std::filesystem::last_write_time(dir / "ControlData.txt",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
  // The file is looked at on every pass: the next one applies it.
  m.MotionPass(0.01);
  EXPECT_DOUBLE_EQ(m.Frames["Rudder"].GetValue(), 0.2);
  const double h0 = m.Frames["TrueHeading"].GetValue();
  for (int i = 0; i < 100; ++i) m.MotionPass(0.01);
  EXPECT_NEAR(m.Frames["TrueHeading"].GetValue() - h0, 0.1 * 0.2 * sow * 1.0, 0.1 * 0.2 * sow * 0.05);
  // A huge heading is wrapped at once; one that is not finite is refused.
  dir.Write("ControlData.txt", "TrueHeading=1e20\n");
  std::filesystem::last_write_time(dir / "ControlData.txt",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(4));
  for (int i = 0; i < 10; ++i) m.MotionPass(0.01);
  EXPECT_GE(m.State().TrueHeading, 0);
  EXPECT_LT(m.State().TrueHeading, 2 * kPi);
  // Engines are driven by control-data lines too.
  m.Engine1.SetAutoGear(false);
  ApplyDataSourceValue("Engine1.Gear=1");
  EXPECT_EQ(m.Engine1.Power(), 0);  // neutral as the cell shows
  ApplyDataSourceValue("Engine1.Gear=0");
  ApplyDataSourceValue("Engine1.Speed=25");
  EXPECT_NEAR(m.Engine1.Power(), 25 / m.Engine1.DataSourceSpeed.SliderMax(), 1e-12);
  // A tank's percentage from a control-data line (written without the cell's listeners) moves its level at the
  // next pass; tank 5 is one the equipment simulation leaves alone.
  TFrameTank& tank5 = m.Tanks[4];
  const double capacity = tank5.DataSourceCapacity.GetValue();
  ASSERT_GT(capacity, 0);
  ApplyDataSourceValue("Tank5.LevelPercentage=80");
  m.MotionPass(0.01);
  EXPECT_NEAR(tank5.DataSourceLevel.GetValue(), 0.8 * capacity, capacity * 1e-9);
  m.Shutdown();
  EXPECT_EQ(ProtocolWiring(), nullptr);
}

// However the heading, the deviation or the variation is written (the cell's own setter, a control-data file, a
// data-source write such as a group-function command makes, on another thread), the model takes the heading and
// the compass heading is true - deviation - variation; a compass heading loaded with the settings never stands.
// A current whose speed is not sent (not available on the bus) still sets the vessel drifting; a direction not
// sent counts as north.
TEST_F(SimulatorMainTest, ACurrentWhoseSpeedIsNotSentStillDrifts) {
  TSimulatorMain m(options, {}, dir.Path(), false);
  m.SettingsLoaded();
  m.ApplyOptions();
  m.SetYawSetting(ysAutomatic);
  m.Frames["TrueHeading"].SetValue(0);
  m.Frames["WindSpeed"].SetValue(0);
  m.Frames["CurrentSpeed"].SetValue(1.5);
  m.Frames["CurrentDirection"].SetValue(Deg(90));
  const struct {
    const char* what;
    bool speedSent, directionSent;
    double cog;
  } cases[] = {
      {"both sent", true, true, Deg(90)},
      {"speed not sent", false, true, Deg(90)},
      {"direction not sent", true, false, 0},
      {"neither sent", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m.Frames["CurrentSpeed"].SetEnabledExt(c.speedSent);
    m.Frames["CurrentDirection"].SetEnabledExt(c.directionSent);
    m.MotionPass(0.01);
    EXPECT_NEAR(m.Frames["SOG"].GetValue(), 1.5, 1e-9);
    EXPECT_NEAR(m.Frames["COG"].GetValue(), c.cog, 1e-9);
    EXPECT_NEAR(m.Frames["SOW"].GetValue(), 0, 1e-9);
  }
}

TEST_F(SimulatorMainTest, TheCompassHeadingIsDerivedHoweverItsSourcesAreWritten) {
  // The deviation table is the process's: none before, none after.
  struct TNoDeviationTable {
    TNoDeviationTable() { LoadDeviations("Deviations.json", "/nonexistent"); }
    ~TNoDeviationTable() { LoadDeviations("Deviations.json", "/nonexistent"); }
  } noTable;
  TSimulatorMain m(options, {}, dir.Path(), false);
  TFrameSimulatorValue& compass = m.Frames["CompassHeading"];
  // The settings as a start reads them, each cell its own saved value, the compass heading after its sources.
  m.Frames["TrueHeading"].SetAsString("1");
  m.Frames["Variation"].SetAsString("0.1");
  compass.SetAsString("2.5");
  m.Frames["VariationDate"].SetValue(1);
  m.SettingsLoaded();
  EXPECT_NEAR(compass.GetValue(), 0.9, 1e-12);
  EXPECT_EQ(m.Frames["VariationDate"].GetValue(), 1) << "loading is no change of the variation";

  int fileWrites = 0;
  const auto controlData = [&](const std::string& text) {
    dir.Write("ControlData.txt", text);
    std::filesystem::last_write_time(dir / "ControlData.txt", std::filesystem::file_time_type::clock::now() +
                                                                  std::chrono::seconds(2 + fileWrites++));
  };
  const struct {
    const char* what;
    std::function<void()> write;
    double heading, deviation, variation;
  } cases[] = {
      {"the cells' own setters", [&] { m.Frames["TrueHeading"].SetValue(2); }, 2, 0, 0.1},
      {"a control-data file",
       [&] {
         controlData("TrueHeading=0.5236\nVariation=-0.05\n");
         m.MotionPass(0.01);
       },
       0.5236, 0, -0.05},
      // A deviation to the west stays one (not a whole turn less).
      {"control-data lines",
       [&] {
         ApplyDataSourceValue("Deviation=-0.02");
         ApplyDataSourceValue("TrueHeading=3");
         m.MotionPass(0.01);
       },
       3, -0.02, -0.05},
      {"a receive thread",
       [&] {
         std::thread([] { ApplyDataSourceValue("Variation=0.2"); }).join();
         m.MotionPass(0.01);
       },
       3, -0.02, 0.2},
      // The compass heading itself takes no value: not from a control-data file, nor from a data-source write such
      // as a group-function command makes (which hears that the field cannot be written).
      {"a control-data file writing the compass heading",
       [&] {
         controlData("CompassHeading=1.0\n");
         m.MotionPass(0.01);
       },
       3, -0.02, 0.2},
      {"a group-function command writing the compass heading",
       [&] {
         const IDataSourcePtr source = FindDataSource("CompassHeading");
         ASSERT_NE(source, nullptr);
         EXPECT_FALSE(source->IsWritable());
         std::thread([&] { EXPECT_FALSE(source->CheckSetValue(1.0)); }).join();
         m.MotionPass(0.01);
       },
       3, -0.02, 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    EXPECT_DOUBLE_EQ(m.State().TrueHeading, c.heading);
    EXPECT_DOUBLE_EQ(m.Frames["Deviation"].GetValue(), c.deviation);
    EXPECT_DOUBLE_EQ(m.Frames["Variation"].GetValue(), c.variation);
    EXPECT_NEAR(compass.GetValue(), WrapTo2Pi(c.heading - c.deviation - c.variation), 1e-12);
  }
  // A variation written without its change handler is dated as the handler dates it: today (days since 1970).
  EXPECT_GT(m.Frames["VariationDate"].GetValue(), 19000);

  // With a deviation table beside the program the deviation is derived from the heading as well: a deviation
  // written over it does not stand.
  dir.Write("Deviations.json",
            R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 90, "Deviations": [2, 4, -2, 0]})");
  m.ProgramFolder = dir.Path();
  m.ApplyOptions();
  controlData("TrueHeading=1.5707963267948966\nDeviation=0.5\n");
  m.MotionPass(0.01);
  EXPECT_NEAR(m.Frames["Deviation"].GetValue(), Deg(4), 1e-12);
  EXPECT_NEAR(compass.GetValue(), Deg(90 - 4) - 0.2, 1e-12);
}

// The at-anchor window and the satellite model move the vessel through its position (degrees) and true heading
// (radians): each write reaches the model and the cells the rows send from, the heading wrapped to a whole turn
// with the magnetic heading derived from it; a value that is not a number moves nothing.
TEST_F(SimulatorMainTest, OtherWindowsMoveTheVesselThroughItsPositionAndHeading) {
  TSimulatorMain m(options, {}, dir.Path(), false);
  m.Frames["Deviation"].SetValue(Deg(2));
  m.Frames["Variation"].SetValue(Deg(-5));
  m.SetLatitude(10);
  m.SetLongitude(20);
  m.SetTrueHeading(1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    std::function<void()> write;
    double lat, lon, heading;
  } cases[] = {
      {"a latitude", [&] { m.SetLatitude(59.341667); }, 59.341667, 20, 1},
      {"a longitude west", [&] { m.SetLongitude(-24.75); }, 59.341667, -24.75, 1},
      {"a heading past a whole turn", [&] { m.SetTrueHeading(2 * kPi + 0.25); }, 59.341667, -24.75, 0.25},
      {"a heading below 0", [&] { m.SetTrueHeading(-0.5); }, 59.341667, -24.75, 2 * kPi - 0.5},
      {"values that are no numbers",
       [&] {
         m.SetLatitude(nan);
         m.SetLongitude(inf);
         m.SetTrueHeading(nan);
       },
       59.341667, -24.75, 2 * kPi - 0.5},
      {"position and heading together", [&] { m.SetPositionAndHeading(-33.5, 151.25, 3); }, -33.5, 151.25, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    EXPECT_DOUBLE_EQ(m.Latitude(), c.lat);
    EXPECT_DOUBLE_EQ(m.Longitude(), c.lon);
    EXPECT_NEAR(m.Frames["Latitude"].GetValue(), Deg(c.lat), 1e-15);
    EXPECT_NEAR(m.Frames["Longitude"].GetValue(), Deg(c.lon), 1e-15);
    EXPECT_NEAR(m.TrueHeading(), c.heading, 1e-12);
    EXPECT_NEAR(m.Frames["TrueHeading"].GetValue(), c.heading, 1e-12);
    EXPECT_DOUBLE_EQ(m.MagneticHeading(), m.Frames["CompassHeading"].GetValue());
    EXPECT_NEAR(m.MagneticHeading(), WrapTo2Pi(c.heading - Deg(2) + Deg(5)), 1e-12);
  }
  // The vessel moves on from where it was put.
  ASSERT_TRUE(m.ActionRunExecute(true, 0));
  m.Frames["SOG"].SetValue(0);
  m.MotionPass(0.01);
  EXPECT_NEAR(m.Latitude(), -33.5, 1e-6);
  EXPECT_NEAR(m.Longitude(), 151.25, 1e-6);
  EXPECT_FALSE(m.ActionRunExecute(false, 1));
}

// A Run on UDP alone (the port chosen is not there) whose listening the options turn off: applying the options
// stops the engine's Run (the position is the user's again) and the box says why.
TEST_F(SimulatorMainTest, ARunOnUdpAloneStopsWhenTheOptionsTurnListeningOff) {
  std::vector<std::string> boxes;
  TSimulatorMainHooks hooks;
  hooks.Run.MessageBox = [&](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); };
  options.Ports("/nonexistent/ttyA", "/nonexistent/ttyA");
  const uint16_t port = test::FreeUdpPort();
  options.SetUdpListenSettings({port, true, false});
  TSimulatorMain m(options, hooks, dir.Path(), false);
  ASSERT_TRUE(m.ActionRunExecute(true, 0));
  EXPECT_TRUE(m.Frames["Latitude"].ReadOnly());
  // The port that failed is told, Run going on on the listener.
  EXPECT_EQ(boxes, std::vector<std::string>{"Failed to open communication port: NMEA 0183 and NMEA 2000 port "
                                            "\"/nonexistent/ttyA\": " +
                                            std::string(std::strerror(ENOENT)) + "\nRun goes on listening on UDP "
                                            "port " + std::to_string(port) + "."});
  boxes.clear();
  m.ApplyOptions();
  EXPECT_TRUE(m.Running()) << "the options still listen";
  options.SetUdpListenSettings({options.UdpListenSettings().Port, false, false});
  m.ApplyOptions();
  EXPECT_FALSE(m.Running());
  EXPECT_FALSE(RunActive);
  EXPECT_FALSE(m.Frames["Latitude"].ReadOnly());
  EXPECT_FALSE(m.BinaryBank1.Active());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "Run stopped: Nothing is open to run on any more:\nNMEA 0183 and NMEA 2000 port \"/nonexistent/ttyA\": " +
                std::string(std::strerror(ENOENT)) + "\nUDP: listening is off in the options");
}

// Alerts are handled from the source the options name only while a simulated device is there and enabled; the
// device list asks from its source only while it is active.
TEST_F(SimulatorMainTest, TheOptionsAlertAndDeviceListSourcesNeedAnEnabledDeviceAndAnActiveList) {
  {
    TN2kSimulatorDevices two;
    for (uint8_t i = 0; i < 2; ++i) {
      auto d = std::make_shared<TN2kSimulatorDevice>();
      d->SetSource(static_cast<uint8_t>(100 + i));
      d->SetUniqueNumber(1000 + i);
      two.AddDevice(d);
    }
    options.SetText("Devices", SimulatorDevicesXml(two));
  }
  TSimulatorMain m(options, {}, dir.Path(), false);
  TN2kSimulatorDevicePtr device = m.Devices().DeviceBySource(101);
  ASSERT_NE(device, nullptr);
  const struct {
    const char* what;
    bool active;
    int source;
    bool enabled;
    int handler;
  } alerts[] = {
      {"an enabled device", true, 101, true, 101},
      {"a disabled device", true, 101, false, 255},
      {"no device at the source", true, 42, true, 255},
      {"alert handling off", false, 101, true, 255},
  };
  for (const auto& c : alerts) {
    SCOPED_TRACE(c.what);
    options.SetBool("AlertHandlingActive", c.active);
    options.SetInt("AlertHandlingSource", c.source);
    device->SetEnabled(c.enabled);
    m.ApplyOptions();
    EXPECT_EQ(static_cast<int>(m.Devices().AlertHandlerSource()), c.handler);
  }
  device->SetEnabled(true);
  // The list of devices heard on the bus asks from the same source as the simulated devices do.
  TN2kDevices bus;
  InstallN2kDevices(&bus);
  for (const bool active : {false, true, false}) {
    SCOPED_TRACE(active ? "device list active" : "device list off");
    options.SetBool("DeviceListActive", active);
    options.SetInt("DeviceListRequestSource", 77);
    m.ApplyOptions();
    EXPECT_EQ(static_cast<int>(m.Devices().RequestSource()), active ? 77 : 255);
    EXPECT_EQ(static_cast<int>(bus.RequestSource()), active ? 77 : 255);
  }
  InstallN2kDevices(nullptr);
}

// Run on a known box: the time reference (local time with the offset in force, to the millisecond) and then the
// CAN settings go out before the first frame; the box's NMEA 0183 port gets its port settings. St. John's gives
// a half-hour offset west of UTC.
TEST_F(SimulatorMainTest, RunOnABoxSendsTheLocalTimeReferenceAndTheCanSettingsFirst) {
  test::ScopedTimeZone zoneOfTheUser("America/St_Johns");
  options.SetText("CANBusBaudrate", "500000");
  options.SetText("RawCAN", "1");
  options.SetText("NMEA0183BaudRate", "38400");
  TSimulatorMainHooks hooks;
  const std::string boxPort0183 = n0183.SlavePath();
  hooks.Run.IsSimulatorPort = [boxPort0183](const std::string& p) { return p == boxPort0183; };
  TSimulatorMain m(options, hooks, dir.Path(), false);
  // The box answers a probe of the NMEA 2000 port.
  ASSERT_TRUE(m.Box().TestComPort(n2k.SlavePath()));
  ASSERT_EQ(n2k.ReadMasterUntil([](const std::string& s) { return s.find('}') != std::string::npos; }, 5s),
            R"({"cmd":"GetInfo"})");
  ASSERT_TRUE(n2k.WriteMaster(
      R"({"cmdr":"GetInfo","Serial":{"Type":24,"Sno":123,"Batch":45,"TeensySno":7,"FwVersion":"1.6.2"}})"
      "\r\n"));
  for (int i = 0; i < 200 && m.Box().BoxSno().empty(); ++i) {
    std::this_thread::sleep_for(10ms);
    m.Box().WMCommandResponse();
  }
  ASSERT_EQ(m.Box().BoxSno(), "02400123000045");
  m.Box().TimerTestComTimer();
  n2k.ReadMasterUntil([](const std::string&) { return false; }, 300ms);  // what the probe left

  ASSERT_TRUE(m.ActionRunExecute(true, 0));
  const std::time_t before = std::time(nullptr);
  const std::string wire =
      n2k.ReadMasterUntil([](const std::string& s) { return s.find("\x10\x03") != std::string::npos; }, 5s);
  const std::string refHead = R"({"cmd":"SetMsgRefTime", "Time":")";
  ASSERT_EQ(wire.find(refHead), 0u) << Hex(wire);
  const size_t can = wire.find(R"({"cmd":"CANSettings", "RawCAN":1,"Baudrate":500000})");
  ASSERT_NE(can, std::string::npos) << wire;
  EXPECT_LT(can, wire.find("\x10\x02"));
  // yyyy-mm-ddThh:nn:ss.zzz-03:30 (or -02:30 in summer), then the closing quote and brace.
  const std::string time = wire.substr(refHead.size(), 29);
  std::tm tm{};
  localtime_r(&before, &tm);
  const long off = tm.tm_gmtoff / 60;
  ASSERT_EQ(std::labs(off) % 60, 30) << "the zone was not applied";
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", off < 0 ? '-' : '+', std::labs(off) / 60, std::labs(off) % 60);
  char minute[20];
  std::strftime(minute, sizeof minute, "%Y-%m-%dT%H:%M", &tm);
  EXPECT_EQ(time.substr(23), zone) << time;
  EXPECT_EQ(time.substr(0, 16), minute) << time;
  EXPECT_EQ(time[19], '.') << time;
  EXPECT_EQ(wire.substr(refHead.size() + 29, 2), "\"}") << wire;
  const std::string port0183 =
      n0183.ReadMasterUntil([](const std::string& s) { return s.find('}') != std::string::npos; }, 5s);
  EXPECT_EQ(port0183.substr(0, 57), R"({"cmd":"PortSettings","Port":"NMEA0183","Baudrate":38400})");
  m.ActionRunExecute(false, 0);
  SimulatorBoxPresent = false;
}

}  // namespace
}  // namespace form_main_engine_test
}  // namespace tidewell
