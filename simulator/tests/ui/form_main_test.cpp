#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSignalBlocker>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/geodesy.h"
#include "foundation/settings.h"
#include "foundation/ui/ini_controls.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/n2k_message_sender.h"
#include "node/n2k_simulator_device.h"
#include "node/n2k_simulator_devices.h"
#include "node/nmea2000_handler.h"
#include "node/options_devices.h"
#include "node/ui/form_options.h"
#include "node/ui/frame_pgn_options_view.h"
#include "node/ui/frame_port_status.h"
#include "simulator/binary_bank.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/n2k_output_table.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "testsupport/temp_dir.h"
#include "simulator/ui/compass_rose.h"
#include "simulator/ui/form_at_anchor_simulation.h"
#include "simulator/ui/form_main.h"
#include "node/ui/form_device_list.h"
#include "node/ui/n2k_device_info_item.h"
#include "node/ui/form_nmea2000_commands.h"
#include "testsupport/gateway_frames.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"
#include "version_info.h"

namespace tidewell {
namespace form_main_test {
namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(10);
  }
  return true;
}

class FormMainTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
};

TEST_F(FormMainTest, RunStartsAfterTheDelaySendsOnThePtysAndCloseStopsEverything) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath(), true);
  // The row's tick as the options window's line stored it; two devices from the option.
  WriteSetting("", "N2kPGNOptions", "Frame_Headingrapid.CBPGNEnabled", "1");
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
  std::vector<std::string> boxes;
  std::vector<std::vector<std::string>> restarts;
  {
    TFormMain form(options, "/tmp/t.ini", 100,
                   [&](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); });
    form.Starter = [&](const std::vector<std::string>& args) { restarts.push_back(args); return true; };
    EXPECT_EQ(form.windowTitle().toStdString(), std::string("Tidewell (t.ini), ") + TW_VERSION_STRING);
    // The devices are the option's; every row has its line on the options window's PGN tab the table names.
    EXPECT_EQ(form.Engine().Devices().DeviceCount(), 2);
    ASSERT_NE(form.FormOptions(), nullptr);
    for (TFramePGNOptions* row : form.Engine().Rows()) ASSERT_NE(form.FormOptions()->ViewOf(row), nullptr);
    TFramePGNOptions* heading = nullptr;
    for (TFramePGNOptions* row : form.Engine().Rows())
      if (row->GetDescription() == "Heading rapid") heading = row;
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->PGNEnabled());
    auto* nav = form.FormOptions()->findChild<QWidget*>("ColumnPanelNavigationRight");
    ASSERT_NE(nav, nullptr);
    EXPECT_TRUE(nav->isAncestorOf(form.FormOptions()->ViewOf(heading)));
    // Every designed column panel the table names exists: no row falls back to another panel.
    for (const TN2kOutputRowEntry& entry : N2kOutputRows()) {
      if (entry.Page.find("Battery") != std::string::npos) continue;
      EXPECT_NE(form.FormOptions()->findChild<QWidget*>(QString::fromStdString(entry.Page)), nullptr) << entry.Page;
    }
    form.Engine().Frames["TrueHeading"].SetValue(0.5);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(WaitFor([&] { return form.CBRun()->isChecked(); }, 2s));
    // A variation date never set shows today, not 1970-01-01; a new variation dates it today.
    EXPECT_GT(form.Engine().Frames["VariationDate"].GetValue(), 20000);
    form.Engine().Frames["VariationDate"].SetValue(0);
    form.Engine().Frames["Variation"].SetValue(0.1);
    EXPECT_GT(form.Engine().Frames["VariationDate"].GetValue(), 20000);
    EXPECT_TRUE(RunActive);
    const std::string first = n2k.ReadMasterUntil([](const std::string& s) { return s.size() >= 10; }, 5s);
    EXPECT_EQ(first.substr(0, 10), std::string("\x10\x02\xA1\x03\x11\x02\x00\x49\x10\x03", 10));
    // The sentences come from the window's timers: read while the event loop runs.
    std::string text;
    WaitFor(
        [&] {
          text += n0183.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, 5ms);
          return text.find("$HCHDG") != std::string::npos;
        },
        5s);
    EXPECT_NE(text.find("$HCHDG"), std::string::npos);
    // The status rows: the port line and, once a second, the message buffer line.
    ASSERT_TRUE(WaitFor([&] { return form.FrameNMEA2000PortStatus()->findChildren<QLabel*>().size() > 0; }, 1s));
    bool msgBuffer = WaitFor(
        [&] {
          for (QLabel* l : form.FrameNMEA2000PortStatus()->findChildren<QLabel*>())
            if (l->text().startsWith("Msg buffer: ")) return true;
          return false;
        },
        3s);
    EXPECT_TRUE(msgBuffer);
    bool portLine = false;
    for (QLabel* l : form.FrameNMEA2000PortStatus()->findChildren<QLabel*>())
      if (l->text().toStdString() == n2k.SlavePath() + ", 115200, 8, N, 1") portLine = true;
    EXPECT_TRUE(portLine);
    // Options while running: a sentence switched on in the window is sent whether the window closes with Cancel
    // (which keeps it, as the window shows it and the settings save it) or with OK.
    const auto sentWithin = [&](const char* sentence) {
      std::string read;
      return WaitFor(
          [&] {
            read += n0183.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, 5ms);
            return read.find(sentence) != std::string::npos;
          },
          5s);
    };
    bool parentRunning = false;
    form.RunOptionsDialog = [&](TFormOptions& o) {
      parentRunning = o.IsParentRunning();
      o.Options().SetText("SendZDA", "1");
      return false;
    };
    form.ActionOptionsExecute();
    EXPECT_TRUE(parentRunning);
    EXPECT_TRUE(sentWithin("$GPZDA")) << "after Cancel";
    form.RunOptionsDialog = [&](TFormOptions& o) {
      o.Options().SetText("SendGLL", "1");
      return true;
    };
    form.ActionOptionsExecute();
    EXPECT_TRUE(sentWithin("$GPGLL")) << "after OK";
    // Calculated GPS values: the hand-set frames are disabled and the display pass shows the satellite
    // model's count once it has loaded the built-in element sets (no network here).
    form.CBUseGPSCalculatedValues->setChecked(true);
    EXPECT_FALSE(form.findChild<QWidget*>("DataSourceGPSHDOP")->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return form.Engine().Frames["NumberOfSatellites"].GetValue() >= 4; }, 15s));
    EXPECT_LT(form.Engine().Frames["GPSHDOP"].GetValue(), 10);
    form.CBUseGPSCalculatedValues->setChecked(false);
    EXPECT_TRUE(form.findChild<QWidget*>("DataSourceGPSHDOP")->isEnabled());
    // The compass card turns with the heading in the display pass.
    EXPECT_TRUE(WaitFor([&] { return form.CompassRose()->Geometry().Rotation() == 29; }, 2s)) << "0.5 rad is 28.6 degrees";

    // At anchor: the window takes the vessel, stops the throttles, and every step it moves reaches the wires.
    form.Engine().Engine1.SetSignedEngineSpeed(20);
    form.findChild<QAction*>("ActionAtAnchorSimulation")->trigger();
    ASSERT_NE(form.FormAtAnchor(), nullptr);
    EXPECT_TRUE(form.FormAtAnchor()->isVisible());
    EXPECT_EQ(form.Engine().Engine1.EngineSignedSpeed(), 0);
    const double latBefore = form.Engine().LatitudeDeg();
    ASSERT_TRUE(WaitFor([&] { return form.FormAtAnchor()->AtAnchor->width() > 100; }, 2s));
    const TChartPoint north = form.FormAtAnchor()->AtAnchor->Geometry().ChartToScreen(0, 40);
    QTest::mouseClick(form.FormAtAnchor()->AtAnchor, Qt::LeftButton, {}, QPoint(north.X, north.Y));
    ASSERT_TRUE(form.FormAtAnchor()->TimerAtAnchorMovement->isActive());
    for (int i = 0; i < 40; ++i) form.FormAtAnchor()->TimerAtAnchorMovement->timeout({});
    const double latMoved = form.Engine().LatitudeDeg();
    EXPECT_GT(latMoved, latBefore) << "the window moved the vessel north";
    // RMC carries the moved position (ddmm.mmmmm).
    std::string rmc;
    const bool sawMoved = WaitFor(
        [&] {
          rmc += n0183.ReadMasterUntil([](const std::string& t) { return !t.empty(); }, 5ms);
          for (size_t at = rmc.find("$GPRMC"); at != std::string::npos; at = rmc.find("$GPRMC", at + 1)) {
            std::vector<std::string> f;
            std::string cell;
            for (size_t i = at; i < rmc.size() && rmc[i] != '*' && rmc[i] != '\r'; ++i) {
              if (rmc[i] == ',') f.push_back(cell), cell.clear();
              else cell += rmc[i];
            }
            if (f.size() < 5 || f[3].size() < 4) continue;
            const double lat = std::stod(f[3].substr(0, 2)) + std::stod(f[3].substr(2)) / 60;
            if (std::fabs(lat - latMoved) < 1e-4) return true;
          }
          return false;
        },
        5s);
    EXPECT_TRUE(sawMoved) << rmc.substr(0, 400);
    form.FormAtAnchor()->close();

    // The device list window.
    form.findChild<QAction*>("ActionShowDeviceList")->trigger();
    ASSERT_NE(form.FormDeviceList(), nullptr);
    EXPECT_TRUE(form.FormDeviceList()->isVisible());
    form.FormDeviceList()->close();

    // The commands window, made once and kept.
    form.findChild<QAction*>("ActionNMEA2000Commands")->trigger();
    auto* commands = form.FormNMEA2000Commands();
    ASSERT_NE(commands, nullptr);
    EXPECT_TRUE(commands->isVisible());
    commands->close();
    form.findChild<QAction*>("ActionNMEA2000Commands")->trigger();
    EXPECT_EQ(form.FormNMEA2000Commands(), commands);
    commands->close();

    const auto png = test::Grab(&form, "form_main");
    EXPECT_TRUE(std::filesystem::exists(png));

    // The far end of the NMEA 0183 line goes away while running: its status row says the port is closed
    // and why, naming the port, instead of "Port Open" with a stalled buffer.
    n0183.CloseMaster();
    TFramePortStatus* row0183 = form.FrameNMEA0183PortStatus();
    const bool closedShown = WaitFor(
        [&] {
          return row0183->LabelPortStatus->text() == "Port Closed" && row0183->LabelExt->text().startsWith("Error: ") &&
                 row0183->LabelExt->text().contains(QString::fromStdString(n0183.SlavePath()));
        },
        5s);
    EXPECT_TRUE(closedShown) << row0183->LabelPortStatus->text().toStdString() << " / "
                             << row0183->LabelExt->text().toStdString();
    EXPECT_EQ(form.FrameNMEA2000PortStatus()->LabelPortStatus->text(), "Port Open");

    // Low memory stops Run, shows the panel and its message.
    form.IsMemoryLowFn = [] { return true; };
    ASSERT_TRUE(WaitFor([&] { return !form.CBRun()->isChecked(); }, 2s));
    EXPECT_FALSE(RunActive);
    EXPECT_TRUE(WaitFor([&] { return form.PanelOutOfMemory()->isVisible(); }, 2s));
    EXPECT_FALSE(form.PanelCommands()->isVisible());
    EXPECT_FALSE(form.CBRun()->isEnabled());
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Running out of memory!"), std::string::npos);
    // Nor does Run start from the File menu or its shortcut.
    auto* actionRun = form.findChild<QAction*>("ActionRun");
    ASSERT_NE(actionRun, nullptr);
    EXPECT_FALSE(actionRun->isEnabled());
    actionRun->trigger();
    EXPECT_FALSE(form.CBRun()->isChecked());
    EXPECT_FALSE(RunActive);
    form.IsMemoryLowFn = [] { return false; };
    EXPECT_TRUE(WaitFor([&] { return form.PanelCommands()->isVisible(); }, 2s));
    EXPECT_TRUE(WaitFor([&] { return actionRun->isEnabled(); }, 2s));

    // The menu: every action of the design, with its caption (the accelerator mark left out) and its shortcut;
    // Run follows the check box.
    struct MenuCase {
      const char* Name;
      const char* Caption;  // nullptr: not checked
      const char* Keys;
    };
    for (const MenuCase& c :
         std::vector<MenuCase>{{"ActionOpenSettings", "Open settings ...", ""},
                               {"ActionSaveSettings", "Save settings as ...", ""},
                               {"ActionRun", nullptr, "Ctrl+Alt+R"},
                               {"ActionExit", nullptr, ""},
                               {"ActionOptions", nullptr, ""},
                               {"ActionNMEA2000Commands", "NMEA 2000 Commands...", "Ctrl+Alt+N"},
                               {"ActionShowMessageConsole", "Message Console...", "Ctrl+Alt+C"},
                               {"ActionShowMessageList", "Message list...", "Ctrl+Alt+L"},
                               {"ActionShowDeviceList", "Device list...", "Ctrl+Alt+D"},
                               {"ActionLoadedMessages", "Recorded message console...", "Ctrl+Alt+O"},
                               {"ActionAtAnchorSimulation", nullptr, ""},
                               {"ActionHelpQuickStart", "Quick start", ""},
                               {"ActionHelpDefault", "Contents", ""},
                               {"ActionHelpVersionHistory", "Version history", ""},
                               {"ActionAbout", "About", ""},
                               {"ActionCheckUpdate", "Check is update available", ""},
                               {"ActionActivateMain", nullptr, "Ctrl+Alt+M"}}) {
      auto* a = form.findChild<QAction*>(c.Name);
      ASSERT_NE(a, nullptr) << c.Name;
      EXPECT_EQ(a->shortcut().toString().toStdString(), c.Keys) << c.Name;
      if (c.Caption) {
        EXPECT_EQ(a->text().remove('&').toStdString(), c.Caption) << c.Name;
      }
    }
    // The position and heading as the at-anchor window sets them: the heading cell's editor shows the wrapped
    // heading, the magnetic heading follows.
    {
      const double lat = form.Latitude(), lon = form.Longitude(), heading = form.TrueHeading();
      form.SetLatitude(45.5);
      form.SetLongitude(-12.25);
      form.SetTrueHeading(-3.14159265358979323846 / 2);
      EXPECT_DOUBLE_EQ(form.Latitude(), 45.5);
      EXPECT_DOUBLE_EQ(form.Longitude(), -12.25);
      EXPECT_NEAR(form.TrueHeading(), 3 * 3.14159265358979323846 / 2, 1e-12);
      EXPECT_DOUBLE_EQ(form.MagneticHeading(), form.Engine().Frames["CompassHeading"].GetValue());
      form.SetLatitude(lat);
      form.SetLongitude(lon);
      form.SetTrueHeading(heading);
    }
    // "Disable sending": the action and the check box are one switch, and the send routines follow it.
    {
      auto* disable = form.findChild<QAction*>("ActionDisableSending");
      ASSERT_NE(disable, nullptr);
      disable->trigger();
      EXPECT_TRUE(form.CBDisableSending()->isChecked());
      EXPECT_TRUE(SendingDisabled.load());
      form.CBDisableSending()->setChecked(false);
      EXPECT_FALSE(disable->isChecked());
      EXPECT_FALSE(SendingDisabled.load());
    }
    form.CBRun()->setChecked(true);
    EXPECT_TRUE(form.findChild<QAction*>("ActionRun")->isChecked());
    form.CBRun()->setChecked(false);

    // "Save settings as": every persisted value goes into the chosen file, options written on change included;
    // another file than the one in use asks whether to activate it (No: no restart).
    {
      test::TempDir saveDir;
      std::vector<std::string> asked;
      form.AskYesNo = [&](const std::string& q) {
        asked.push_back(q);
        return false;
      };
      // A cancelled dialog saves nothing.
      form.SaveSettingsFileDialog = [] { return std::string(); };
      form.ActionSaveSettingsExecute();
      EXPECT_TRUE(std::filesystem::is_empty(saveDir.Path()));
      form.SaveSettingsFileDialog = [&] { return (saveDir / "saved.ini").string(); };
      form.ActionSaveSettingsExecute();
      const std::string saved = test::TempDir::Read(saveDir / "saved.ini");
      EXPECT_NE(saved.find("[FormOptions-Params]"), std::string::npos);
      EXPECT_NE(saved.find("SendZDA=1"), std::string::npos);
      EXPECT_NE(saved.find("Frame_Headingrapid.CBPGNEnabled=1"), std::string::npos);
      EXPECT_NE(saved.find("EditSatelliteUpdatePeriod="), std::string::npos);
      EXPECT_EQ(asked, std::vector<std::string>{"Do you wan't to activate saved settings?"});
      EXPECT_TRUE(restarts.empty());
    }

    // Ctrl+Alt+M brings the window back.
    form.showMinimized();
    form.ActionActivateMainExecute();
    EXPECT_FALSE(form.isMinimized());

    // "Open settings ...": the same settings file does nothing, nor a cancelled dialog; another file restarts
    // with it.
    std::string chosen = "/tmp/t.ini";
    form.OpenSettingsFileDialog = [&] { return chosen; };
    form.ActionOpenSettingsExecute();
    EXPECT_TRUE(restarts.empty());
    chosen.clear();
    form.ActionOpenSettingsExecute();
    EXPECT_TRUE(restarts.empty());
    chosen = "/tmp/other.ini";
    form.ActionOpenSettingsExecute();
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0], (std::vector<std::string>{"-options", "/tmp/other.ini"}));
    ASSERT_TRUE(WaitFor([&] { return form.Closed(); }, 2s));
    EXPECT_EQ(ProtocolWiring(), nullptr);  // ports and handlers gone before the window
  }
}

// The read order parts its places at ';' and '|': a settings file so named is refused with a word, at the start
// (the default settings are used, the caption names no file) and in "Save settings as" (nothing is written).
TEST_F(FormMainTest, ASettingsFileNameHoldingASemicolonOrBarIsRefused) {
  for (const char* name : {"boat;1.ini", "boat|f.ini"}) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    test::TestOptions options;
    options.Ports("", "");
    std::vector<std::string> boxes;
    const std::string file = (dir / name).string();
    TFormMain form(options, file, 0,
                   [&](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); });
    EXPECT_EQ(boxes, std::vector<std::string>{"Tidewell: The settings file \"" + file +
                                              "\" cannot be used: a settings file name cannot hold ';' or '|'. "
                                              "The default settings are used."});
    EXPECT_EQ(form.windowTitle().toStdString(), std::string("Tidewell, ") + TW_VERSION_STRING);
    boxes.clear();
    std::vector<std::string> asked;
    form.AskYesNo = [&](const std::string& q) {
      asked.push_back(q);
      return false;
    };
    form.SaveSettingsFileDialog = [&] { return file; };
    form.ActionSaveSettingsExecute();
    EXPECT_EQ(boxes, std::vector<std::string>{"Tidewell: Cannot save the settings in " + file +
                                              ": a settings file name cannot hold ';' or '|'."});
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    form.close();
  }
}

// While memory is low nothing starts Run: not the delayed start, not a start that sets the box quietly and runs
// the action (as a firmware update does). The ports stay closed and nothing goes out on them.
TEST_F(FormMainTest, NothingStartsRunWhileMemoryIsLow) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath(), true);
  std::vector<std::string> boxes;
  TFormMain form(options, "", 300, [&](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); });
  form.IsMemoryLowFn = [] { return true; };
  bool everTicked = false, everActive = false;
  QObject::connect(form.CBRun(), &QCheckBox::toggled, [&](bool on) { everTicked |= on; });
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(form.TimerRunStartDelay().isActive());
  WaitFor(
      [&] {
        everActive |= RunActive.load();
        return !form.TimerRunStartDelay().isActive();
      },
      2s);
  EXPECT_FALSE(form.TimerRunStartDelay().isActive());
  // The quiet start: the box set with its signals blocked, then the action.
  {
    const QSignalBlocker block(form.CBRun());
    form.CBRun()->setChecked(true);
  }
  form.ActionRunExecute();
  everActive |= RunActive.load();
  // A few display-timer rounds, in which the memory guard would stop a Run that had started.
  WaitFor(
      [&] {
        everActive |= RunActive.load();
        return false;
      },
      600ms);
  EXPECT_FALSE(everTicked);
  EXPECT_FALSE(everActive);
  EXPECT_FALSE(form.CBRun()->isChecked());
  EXPECT_FALSE(form.findChild<QAction*>("ActionRun")->isChecked());
  EXPECT_TRUE(n2k.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, 50ms).empty());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  form.close();
}

// The File menu's Run item is ticked exactly when the box is, whichever of them starts Run and whether Run
// starts or fails (both ports missing).
TEST_F(FormMainTest, TheMenusRunItemFollowsTheBoxWhenRunFailsOrStarts) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  const struct {
    const char* what;
    bool realPorts, fromMenu, runs;
  } cases[] = {
      {"the box, ports missing", false, false, false},
      {"the menu, ports missing", false, true, false},
      {"the box, ports there", true, false, true},
      {"the menu, ports there", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestOptions options;
    if (c.realPorts)
      options.Ports(n0183.SlavePath(), n2k.SlavePath(), true);
    else
      options.Ports("/nonexistent/ttyA", "/nonexistent/ttyB", true);
    std::vector<std::string> boxes;
    TFormMain form(options, "", 0, [&](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* actionRun = form.findChild<QAction*>("ActionRun");
    ASSERT_NE(actionRun, nullptr);
    if (c.fromMenu)
      actionRun->trigger();
    else
      form.CBRun()->setChecked(true);
    EXPECT_EQ(RunActive.load(), c.runs);
    EXPECT_EQ(form.CBRun()->isChecked(), c.runs);
    EXPECT_EQ(actionRun->isChecked(), c.runs);
    EXPECT_EQ(boxes.empty(), c.runs);
    form.CBRun()->setChecked(false);
    EXPECT_FALSE(actionRun->isChecked());
    form.close();
  }
}

// The File menu's Run item follows a Run started or stopped with the box set quietly (as the firmware update's
// SetRun does: the box set with its signals blocked, then the action), not only a toggle of the box.
TEST_F(FormMainTest, TheMenusRunItemFollowsAQuietStartAndStop) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath(), true);
  std::vector<std::string> boxes;
  TFormMain form(options, "", 0, [&](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); });
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* actionRun = form.findChild<QAction*>("ActionRun");
  ASSERT_NE(actionRun, nullptr);
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "start" : "stop");
    {
      const QSignalBlocker block(form.CBRun());
      form.CBRun()->setChecked(on);
    }
    form.ActionRunExecute();
    EXPECT_EQ(RunActive.load(), on);
    EXPECT_EQ(actionRun->isChecked(), on);
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  form.close();
}

// With no NMEA 2000 port open Run still runs on the NMEA 0183 port, but reaches no bus: the sender stays paused
// and the switch banks stay inactive, so a relay bank does not obey a command a gateway at the far end of the
// NMEA 0183 port sends (its status could never answer it). With the NMEA 2000 port open the same command is obeyed.
TEST_F(FormMainTest, RunOnTheNmea0183PortAloneLeavesTheSenderPausedAndTheBanksInactive) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  // To bank instance 2: channel 1 On, no change for the others.
  const std::string command = test::FrameGatewayBody(
      test::GatewayBody93(3, 127502, 255, 70, 110, std::string("\x02\xFD\xFF\xFF\xFF\xFF\xFF\xFF", 8)));
  const struct {
    const char* what;
    bool n2kPort;
  } cases[] = {{"the NMEA 0183 port alone", false}, {"both ports", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestOptions options;
    options.Ports(n0183.SlavePath(), c.n2kPort ? n2k.SlavePath() : "");
    std::vector<std::string> boxes;
    // Counted once the window's engine has taken a message in; shared, as the handler may outlive this round.
    auto heard = std::make_shared<std::atomic<int>>(0);
    TFormMain form(options, "", 0, [&](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TNMEA2000Handler* handler = ProtocolWiring()->NMEA0183PortN2kHandler.get();
    handler->SetOnReceiveMsg([heard, engine = handler->OnReceiveMsg()](const IRawMessagePtr& Msg) {
      engine(Msg);
      ++*heard;
    });
    TFrameBinaryBank& relay = form.Engine().BinaryBank2;
    relay.DataSourceInstance.SetValue(2);
    relay.EditMode.SetValue(bbm_Relay);
    relay.Channels[0].SetValue(0);
    form.CBRun()->setChecked(true);
    EXPECT_TRUE(RunActive.load());
    EXPECT_TRUE(form.CBRun()->isChecked());
    EXPECT_TRUE(form.findChild<QAction*>("ActionRun")->isChecked());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(form.Engine().Sender()->SendPaused(), !c.n2kPort);
    EXPECT_EQ(form.Engine().BinaryBank1.Active(), c.n2kPort);
    EXPECT_EQ(relay.Active(), c.n2kPort);
    // The far end says it until the window took it in (and, on a bus, the relay obeyed).
    const bool taken = WaitFor(
        [&] {
          n0183.WriteMaster(command);
          QTest::qWait(50);
          return *heard >= 2 && (!c.n2kPort || relay.Channels[0].GetValue() == 1);
        },
        10s);
    EXPECT_TRUE(taken) << *heard << " messages heard";
    EXPECT_EQ(relay.Channels[0].GetValue(), c.n2kPort ? 1 : 0);
    form.CBRun()->setChecked(false);
    EXPECT_FALSE(form.Engine().BinaryBank1.Active() || relay.Active());
    form.close();
  }
}

// "Save settings as" asks whether to start on the file saved only when it was saved and is another file than the
// one in use: not after a save that failed (the chosen folder is a file; the file's name is taken by a folder,
// which stays as it was, and which root cannot replace either), nor for the file in use named through a
// link or with "..", nor for a file marked read-only, which would take nothing and is told as such.
TEST_F(FormMainTest, SaveSettingsAsAsksToActivateOnlyAnotherFileItSaved) {
  test::TempDir dir;
  const std::filesystem::path inUse = dir.Write("boat/options.ini", "[FormOptions-Params]\nSendZDA=1\n");
  std::filesystem::create_symlink(inUse, dir / "link.ini");
  dir.Write("notafolder", "a file");
  const std::filesystem::path taken = dir / "taken.ini";
  dir.Write("taken.ini/kept.txt", "kept");
  const std::filesystem::path readOnly = dir.Write("readonly.ini", "[S]\nA=1\n");
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  test::TestOptions options;
  std::vector<std::string> boxes;
  TFormMain form(options, inUse.string(), -1,
                 [&](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); });
  std::vector<std::vector<std::string>> restarts;
  form.Starter = [&](const std::vector<std::string>& args) { restarts.push_back(args); return true; };
  std::vector<std::string> asked;
  form.AskYesNo = [&](const std::string& q) {
    asked.push_back(q);
    return false;
  };
  const struct Case {
    const char* what;
    std::filesystem::path file;
    bool asks;
    std::string box;  // the message box shown, if any
  } cases[] = {
      {"the file in use through a link", dir / "link.ini", false, ""},
      {"the file in use with ..", dir / "boat" / ".." / "boat" / "options.ini", false, ""},
      {"a folder that is a file", dir / "notafolder" / "saved.ini", false, ""},
      {"a name taken by a folder", taken, false, ""},
      {"a read-only file", readOnly, false,
       "Tidewell: Cannot save the settings in " + readOnly.string() + ": the file is read-only."},
      {"another file", dir / "saved.ini", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asked.clear();
    boxes.clear();
    form.SaveSettingsAs(c.file.string());
    EXPECT_EQ(asked, c.asks ? std::vector<std::string>{"Do you wan't to activate saved settings?"}
                            : std::vector<std::string>{});
    EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
  }
  EXPECT_TRUE(restarts.empty());
  EXPECT_NE(test::TempDir::Read(dir / "saved.ini").find("[FormOptions-Params]"), std::string::npos);
  EXPECT_NE(test::TempDir::Read(inUse).find("EditSatelliteUpdatePeriod="), std::string::npos) << "not saved";
  EXPECT_EQ(test::TempDir::Read(readOnly), "[S]\nA=1\n");
  EXPECT_TRUE(std::filesystem::is_directory(taken));
  EXPECT_EQ(test::TempDir::Read(taken / "kept.txt"), "kept");
  // File, Exit closes the window.
  form.ActionExitExecute();
  EXPECT_TRUE(form.Closed());
}


// The device page's requests go out from the "Request source" of the options, read when the user asks, whether
// or not the device list asks devices itself ("Active"): the ISO request on the NMEA 2000 wire carries it.
TEST_F(FormMainTest, TheDevicePageAsksFromTheRequestSourceOfTheOptions) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath(), true);
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.CBRun()->setChecked(true);
  ASSERT_TRUE(form.CBRun()->isChecked());
  form.findChild<QAction*>("ActionShowDeviceList")->trigger();
  ASSERT_NE(form.FormDeviceList(), nullptr);
  QMenu menu;
  form.FormDeviceList()->DeviceInfoItem()->FillPopup(&menu);
  QAction* request = nullptr;
  for (QAction* a : menu.actions())
    if (a->text() == "Request globally..." && a->menu())
      for (QAction* e : a->menu()->actions())
        if (e->text() == "Request product information") request = e;
  ASSERT_NE(request, nullptr);

  // The source of the next request for product information (126996) to every device on the wire; -1 for none.
  std::string capture;
  size_t parsed = 0;
  const auto nextRequestSource = [&] {
    int source = -1;
    WaitFor(
        [&] {
          capture += n2k.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, 5ms);
          const test::GatewayFrames g = test::ParseGatewayFrames(std::string_view(capture).substr(parsed));
          parsed = capture.size() - g.Rest.size();
          for (const std::string& b : g.Bodies) {
            const auto at = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
            if (source < 0 && b.size() >= 16 && at(0) == 0x93 && (at(3) | at(4) << 8 | at(5) << 16) == 59904 &&
                at(6) == 255 && (at(13) | at(14) << 8 | at(15) << 16) == 126996)
              source = at(7);
          }
          return source >= 0;
        },
        5s);
    return source;
  };
  const struct {
    bool active;
    int source;
  } cases[] = {{false, 17}, {true, 42}, {false, 0}, {true, 251}};
  for (const auto& c : cases) {
    options.SetBool("DeviceListActive", c.active);
    options.SetInt("DeviceListRequestSource", c.source);
    request->trigger();
    EXPECT_EQ(nextRequestSource(), c.source) << "active " << c.active;
  }
  form.CBRun()->setChecked(false);
}

}  // namespace
// A restart whose new program cannot start (its file moved or replaced) keeps this one open and says so, instead
// of leaving the user with nothing running. The box names the settings file when there is one.
TEST_F(FormMainTest, ARestartWhoseProgramDoesNotStartKeepsTheWindowOpenAndSaysWhy) {
  test::TempDir dir;
  const std::string other = (dir.Path() / "other.ini").string();
  const struct Case {
    const char* what;
    std::string file;  // given to the restart
    bool always;
    std::string box;
  } cases[] = {
      {"another settings file", other, false,
       "Tidewell: Tidewell could not be started again with the settings file \"" + other +
           "\": the program did not start. This one stays open."},
      // After an update, without a settings file of its own.
      {"the settings in use, none named", "", true,
       "Tidewell: Tidewell could not be started again: the program did not start. This one stays open."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestOptions options;
    options.Ports("", "");
    std::vector<std::string> boxes;
    TFormMain form(options, "", 0,
                   [&](const std::string& cap, const std::string& t) { boxes.push_back(cap + ": " + t); });
    form.Starter = [](const std::vector<std::string>& args) {
      QStringList list;
      for (const auto& a : args) list << QString::fromStdString(a);
      return QProcess::startDetached("/nonexistent/tidewell", list);
    };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.RestartWithOptions(c.file, c.always);
    QTest::qWait(200);
    EXPECT_FALSE(form.Closed()) << "the window closed though no new program started";
    EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    form.close();
  }
}

// "Open settings ..." on a file whose name the read order cannot hold (it parts its places at ';' and '|'): the new
// program would run on the default settings, so the name is refused here, as "Save settings as" refuses it. No new
// program, the window stays with the settings in use, the file is left as it is.
TEST_F(FormMainTest, OpenSettingsRefusesANameHoldingASemicolonOrBar) {
  test::TempDir dir;
  const std::filesystem::path inUse = dir.Write("boat/options.ini", "[S]\nA=1\n");
  for (const char* name : {"boat;1.ini", "boat|f.ini"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path chosen = dir.Write(name, "[S]\nA=2\n");
    test::TestOptions options;
    options.Ports("", "");
    std::vector<std::string> boxes;
    TFormMain form(options, inUse.string(), 0,
                   [&](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); });
    const QString caption = form.windowTitle();
    std::vector<std::vector<std::string>> restarts;
    form.Starter = [&](const std::vector<std::string>& args) { restarts.push_back(args); return true; };
    form.OpenSettingsFileDialog = [&] { return chosen.string(); };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ActionOpenSettingsExecute();
    QTest::qWait(200);
    EXPECT_TRUE(restarts.empty()) << "a new program started on a file it cannot use";
    EXPECT_FALSE(form.Closed());
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_EQ(boxes, std::vector<std::string>{"Tidewell: Cannot open the settings in " + chosen.string() +
                                              ": a settings file name cannot hold ';' or '|'."});
    EXPECT_EQ(test::TempDir::Read(chosen), "[S]\nA=2\n");
    form.close();
  }
}

}  // namespace form_main_test
}  // namespace tidewell
