// The main window's value-control menu as a user meets it (right click, the items, the clipboard), controls
// listening to the bus through it with the 25 ms apply timer fed from the NMEA 2000 pseudo-terminal, and the
// switch bank frames.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QTest>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>

#include "foundation/json_values.h"
#include "foundation/resources.h"
#include "messages/n2k_message.h"
#include "node/io_wiring.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/binary_bank_widget.h"
#include "simulator/ui/equipment_frame_widgets.h"
#include "simulator/ui/equipment_settings_panel.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/parameter_popup_menu.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "testsupport/node_harness.h"
#include "testsupport/pty_pair.h"
#include "testsupport/scoped_resource.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

// The event is delivered synchronously to the widget itself, so no real mouse or window system is
// involved. The local and global positions describe the same point, 5 pixels in from the widget's
// corner. A context menu event that a widget ignores goes on to its parent.
void RightClick(QWidget* w) {
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w, &e);
}

class FormMainListenTest : public test::FrameTestCase {
 protected:
  // This static hides the one of the base class, so the base set-up has to be called by name or it
  // would not run.
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
};

// The steps share one window and one engine and run in order. Each of the menu steps therefore
// puts back what it switched, so that the next starts from a known state.
TEST_F(FormMainListenTest, MenuListensCopiesAndSwitchesAndTheBanksShowTheirMode) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  // The NMEA 0183 path is the first argument and the NMEA 2000 path the second, the reverse of the
  // declarations above.
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TPopupMenuParameters* menu = form.PopupMenuParameters();
  ASSERT_NE(menu, nullptr);
  TSimulatorMain& engine = form.Engine();

  // A right click on Engine1's speed frame (also on its edit) opens the menu with all three items.
  auto* engineWidget = form.findChild<TFrameEngineWidget*>("Engine1");
  ASSERT_NE(engineWidget, nullptr);
  TFrameSimulatorValueWidget* speed = engineWidget->FrameOf(engine.Engine1.DataSourceSpeed);
  ASSERT_NE(speed, nullptr);
  // The click goes to the edit inside the frame here and to the frame itself further down; both
  // must open the same menu.
  RightClick(speed->EditValue());
  ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 2000));
  EXPECT_TRUE(menu->ActionParameterEnabled()->isEnabled());
  EXPECT_TRUE(menu->ActionParameterEnabled()->isChecked());
  EXPECT_EQ(menu->ActionParameterEnabled()->text().toStdString(), "Enabled on sent message");
  EXPECT_TRUE(menu->ActionListenNMEA2000()->isVisible());
  EXPECT_FALSE(menu->ActionListenNMEA2000()->isChecked());
  EXPECT_EQ(menu->ActionCopyControlNameToClipboard()->text().toStdString(),
            "Copy link name \"Engine1.Speed\" to clipboard");
  // The picture is written only when the variable names a file; the checks do not depend on it.
  if (const char* keep = std::getenv("TW_KEEP_MENU_PNG")) menu->grab().save(keep);
  menu->ActionCopyControlNameToClipboard()->trigger();
  // The clipboard gets the bare link name, without the quotes and words of the menu text.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Engine1.Speed");
  // "Enabled on sent message" off: the speed goes out as not available, the frame turns silver.
  menu->ActionParameterEnabled()->trigger();
  EXPECT_FALSE(engine.Engine1.DataSourceSpeed.EnabledExt());
  // Hidden first, so that the next wait for a visible menu can only be met by the new right click.
  menu->hide();
  RightClick(speed);
  ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 2000));
  // Reopened, the menu takes its tick from the control's present state.
  EXPECT_FALSE(menu->ActionParameterEnabled()->isChecked());
  menu->ActionParameterEnabled()->trigger();
  EXPECT_TRUE(engine.Engine1.DataSourceSpeed.EnabledExt());
  menu->hide();

  // A frame without "NMEA2000in" offers no listening.
  auto* depth = form.findChild<TFrameSimulatorValueWidget*>("DataSourceDepth");
  ASSERT_NE(depth, nullptr);
  RightClick(depth);
  ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 2000));
  EXPECT_FALSE(menu->ActionListenNMEA2000()->isVisible());
  // The link name is "Depth", although the widget is found as "DataSourceDepth".
  EXPECT_EQ(menu->ActionCopyControlNameToClipboard()->text().toStdString(), "Copy link name \"Depth\" to clipboard");
  menu->hide();

  // Engine2's speed listens to instance 1 of 127488: the window's 25 ms timer writes what the port receives.
  EXPECT_FALSE(menu->TimerRunMessageHandlers().isActive());
  // Prepare points the actions at this control without opening the menu, so Engine2 needs no right
  // click.
  menu->Prepare(&engine.Engine2.DataSourceSpeed, TParameterControlKind::Value);
  ASSERT_TRUE(menu->ActionListenNMEA2000()->isVisible());
  menu->ActionListenNMEA2000()->trigger();
  EXPECT_TRUE(menu->TimerRunMessageHandlers().isActive());
  EXPECT_EQ(menu->TimerRunMessageHandlers().interval(), 25);
  EXPECT_TRUE(engine.Engine2.DataSourceSpeed.ReadOnly());
  // Listening to the speed of Engine2 locks the starboard throttle as well as the value.
  EXPECT_TRUE(engine.ParameterMenu.Throttles.StbdThrottleReadOnly);
  form.CBRun()->setChecked(true);
  ASSERT_TRUE(RunActive);
  test::GatewayPeer gateway(n2k);
  const std::string rest = test::FromHex("FF FF 7F FF FF");
  // Instance 0 with raw speed 0x0E10 = 3600, low byte first; at 0.25 rpm a step that is 900 rpm.
  // It goes out before the frame for instance 1, so it has had its turn by the time that one
  // shows.
  ASSERT_TRUE(gateway.SendFrame(test::GatewayBody93(2, 127488, 255, 30, 10, test::FromHex("00 10 0E") + rest)));
  // Instance 1 with 0x1770 = 6000 steps, which is 1500 rpm. The control holds revolutions per
  // second, so 1500 / 60 = 25 is expected.
  ASSERT_TRUE(gateway.SendFrame(test::GatewayBody93(2, 127488, 255, 30, 20, test::FromHex("01 70 17") + rest)));
  EXPECT_TRUE(test::WaitUntil([&] { return std::abs(engine.Engine2.DataSourceSpeed.GetValue() - 1500.0 / 60) < 1e-9; }, 2000));
  EXPECT_EQ(engine.Engine1.DataSourceSpeed.GetValue(), 0) << "instance 0 is not listened to";
  // Unchecked: the frame is the user's again and takes nothing more.
  menu->Prepare(&engine.Engine2.DataSourceSpeed, TParameterControlKind::Value);
  EXPECT_TRUE(menu->ActionListenNMEA2000()->isChecked());
  menu->ActionListenNMEA2000()->trigger();
  EXPECT_FALSE(engine.Engine2.DataSourceSpeed.ReadOnly());
  // This frame carries 900 rpm for instance 1, so a control still listening would drop from 25 to
  // 15.
  ASSERT_TRUE(gateway.SendFrame(test::GatewayBody93(2, 127488, 255, 30, 30, test::FromHex("01 10 0E") + rest)));
  // That nothing arrives cannot be polled for, so the wait is fixed: 300 ms is twelve periods of
  // the 25 ms timer.
  QTest::qWait(300);
  EXPECT_NEAR(engine.Engine2.DataSourceSpeed.GetValue(), 1500.0 / 60, 1e-9);
  form.CBRun()->setChecked(false);

  // The banks: the control settings and the 500 ms timer only in the control modes.
  TFrameBinaryBankWidget* bank = form.FrameBinaryBank1();
  ASSERT_NE(bank, nullptr);
  EXPECT_FALSE(bank->TimerCommandTimeout().isActive());
  engine.BinaryBank1.EditMode.SetValue(bbm_Control);
  // The bank follows its mode with a delay, so the timer is waited for before the panel is
  // checked.
  ASSERT_TRUE(test::WaitUntil([&] { return bank->TimerCommandTimeout().isActive(); }, 2000));
  EXPECT_EQ(bank->TimerCommandTimeout().interval(), 500);
  // isHidden asks about the panel's own state. isVisible would also be false whenever the page
  // holding the bank is not the chosen one.
  EXPECT_FALSE(bank->PanelBottom()->isHidden());
  EXPECT_EQ(engine.BinaryBank1.Channels[0].GetValue(), 3);
  // Fails only for an edit that is disabled while its channel is not read-only.
  EXPECT_FALSE(bank->Channel(0)->EditValue()->isEnabled() && !engine.BinaryBank1.Channels[0].ReadOnly());
  if (const char* keep = std::getenv("TW_KEEP_FORM_PNG")) form.grab().save(keep);
  if (const char* keep = std::getenv("TW_KEEP_BANK_PNG")) {
    // The larger window serves the picture only, and the short wait lets the layout settle before
    // the grab.
    bank->window()->resize(1600, 1000);
    QTest::qWait(50);
    bank->parentWidget()->parentWidget()->grab().save(keep);
  }
  engine.BinaryBank1.EditMode.SetValue(bbm_Status);
  ASSERT_TRUE(test::WaitUntil([&] { return !bank->TimerCommandTimeout().isActive(); }, 2000));
  EXPECT_TRUE(bank->PanelBottom()->isHidden());

  // The equipment settings reach the equipment step.
  TPanelEquipmentSettings* settings = form.PanelEquipmentSettings();
  ASSERT_NE(settings, nullptr);
  settings->CBRunTanksBatteries->setChecked(true);
  settings->CBStopWindlassRunOnRodeMultipleOfDepth->setChecked(true);
  settings->EditStopWindlassRunOnRodeDepthMultiple->SetValue(3);
  // The boxes and the edit write to the engine at once, so these checks need no wait, unlike the
  // run time below, which travels from the engine to the panel.
  EXPECT_TRUE(engine.Equipment.RunTanksBatteries);
  EXPECT_TRUE(engine.Equipment.Windlass.StopOnRodeMultipleOfDepth);
  EXPECT_EQ(engine.Equipment.Windlass.RodeDepthMultiple, 3);
  engine.Equipment.WindlassRunTime = 42.4;
  EXPECT_TRUE(test::WaitUntil([&] { return settings->EditWindlassRunTime->Value() == 42; }, 2000));
  // The edit shows 42 for 42.4. Were the shown number written back, the engine would lose the 0.4.
  EXPECT_DOUBLE_EQ(engine.Equipment.WindlassRunTime.load(), 42.4) << "showing the run time does not round it";

  // A box with older firmware: message 1126 asks once, with the box's caption (a build carrying the archive).
  static const uint8_t archive[] = {'P', 'K', 5, 6};
  test::ScopedResource firmware("QuaylineSimulatorBoxT4", archive);
  std::vector<std::string> asked;
  // Answering no declines the update, which is why none may be under way at the end.
  form.BoxFirmwareYesNo = [&](const std::string& text, const std::string& caption) {
    asked.push_back(caption + ": " + text);
    return false;
  };
  const auto reply = TJSONValue::parse(
      R"({"cmdr":"GetInfo","Serial":{"Type":24,"Sno":123,"Batch":45,"TeensySno":77,"FwVersion":"1.6.1"}})");
  engine.Box().HandleBoxInfo(reply);
  // The same reply a second time must not bring a second question.
  engine.Box().HandleBoxInfo(reply);
  ASSERT_TRUE(test::WaitUntil([&] { return !asked.empty(); }, 2000));
  // Leaves time for a second question to turn up before the whole list is compared, which checks
  // the count as well as the text.
  QTest::qWait(50);
  EXPECT_EQ(asked, std::vector<std::string>{
                       "Quayline Simulator box: Newer Simulator box firmware available.\n\rDo you want to update it now?"});
  EXPECT_FALSE(form.BoxFirmwareUpdate().Updating());
  form.close();
}

}  // namespace
}  // namespace tidewell
