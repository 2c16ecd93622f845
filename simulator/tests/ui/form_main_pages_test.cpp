// The main window's equipment pages: where the switch banks, the windlass settings and the tanks switch are,
// the page remembered over a restart (through the settings store), and the help topic that follows the page.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QPalette>
#include <QTest>
#include <QToolButton>

#include "foundation/settings.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/binary_bank_widget.h"
#include "simulator/ui/equipment_settings_panel.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/form_main_pages.h"
#include "simulator/ui/page_control_misc.h"
#include "testsupport/pty_pair.h"

namespace tidewell {
namespace {

class FormMainPagesTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
};

TEST_F(FormMainPagesTest, EquipmentOnItsPagesAndTheActivePageSurvivesARestart) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  // The page the last run ended on.
  WriteSetting("", "FormMain-Params", "EditSelectedMiscPage", "10");
  {
    TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
    TPageControlMisc* control = form.Pages()->PageControlMisc;
    const auto pageOf = [&](QWidget* w) {
      for (int i = 0; i < control->PageCount(); ++i)
        if (control->Page(i)->isAncestorOf(w)) return control->Page(i)->objectName().toStdString();
      return std::string("<none>");
    };
    EXPECT_EQ(pageOf(form.FrameBinaryBank1()), "TabSheetMisc");
    EXPECT_EQ(pageOf(form.FrameBinaryBank2()), "TabSheetMisc");
    EXPECT_EQ(pageOf(form.PanelEquipmentSettings()), "TabSheetWindlass");
    EXPECT_EQ(pageOf(form.PanelEquipmentSettings()->CBRunTanksBatteries), "TabTanks");
    EXPECT_EQ(control->TabButton(7)->text(), "Binary");
    EXPECT_EQ(form.findChild<QTabWidget*>("PanelEquipment"), nullptr);
    EXPECT_EQ(form.Pages()->EditSelectedMiscPage->Value(), 10);

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(control->ActivePage()->objectName(), "TabSheetWindlass");
    EXPECT_TRUE(form.PanelEquipmentSettings()->isVisible());
    EXPECT_EQ(form.HelpTopicID, 46);
    EXPECT_FALSE(form.findChild<QAction*>("ActionAddTab")->isVisible());
    test::Grab(&form, "form_main_pages");

    // The tanks switch still drives the equipment step from its new page.
    form.PanelEquipmentSettings()->CBRunTanksBatteries->setChecked(true);
    EXPECT_TRUE(form.Engine().Equipment.RunTanksBatteries);
    form.PanelEquipmentSettings()->CBRunTanksBatteries->setChecked(false);
    EXPECT_FALSE(form.Engine().Equipment.RunTanksBatteries);

    QTest::mouseClick(control->TabButton(7), Qt::LeftButton);
    EXPECT_TRUE(form.FrameBinaryBank1()->isVisible());
    EXPECT_EQ(form.HelpTopicID, 14);
    QTest::mouseClick(control->TabButton(11), Qt::LeftButton);
    EXPECT_EQ(form.HelpTopicID, 47);
    form.close();
  }
  // What the next start shows.
  EXPECT_EQ(test::StoredSetting("FormMain-Params", "EditSelectedMiscPage"), "11");
}

// Every equipment page in the window, in its place, with its caption, and the help topic it selects: a click on
// its tab (the hidden "System" page, whose tab is not shown, made active instead) sets the topic F1 opens.
TEST_F(FormMainPagesTest, EveryPageSelectsItsOwnHelpTopic) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  WriteSetting("", "FormMain-Params", "EditSelectedMiscPage", "11");  // so that every page in turn is a change
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  TPageControlMisc* control = form.Pages()->PageControlMisc;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  struct Case {
    const char* Page;
    const char* Caption;
    bool TabShown;
    int HelpTopic;
  };
  const Case cases[] = {
      {"TabSheetGPS", "GPS", true, 1},
      {"TabSheetEnvironmental", "Environmental", true, 12},
      {"TabSheetBoat", "Boat", true, 11},
      {"TabSheetBatteries", "Batteries", true, 20},
      {"TabSheetEngines", "Engines", true, 9},
      {"TabTanks", "Tanks", true, 15},
      {"TabSheetSystem", "System", false, 0},
      {"TabSheetMisc", "Binary", true, 14},
      {"TabDCAndCharge", "DC and Charge", true, 13},
      {"TabSheetAC", "AC", true, 3},
      {"TabSheetWindlass", "Windlass", true, 46},
      {"TabSheetThruster", "Thruster", true, 47},
  };
  ASSERT_EQ(control->PageCount(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < control->PageCount(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.Page);
    EXPECT_EQ(control->Page(i)->objectName(), c.Page);
    QToolButton* tab = control->TabButton(i);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->text(), c.Caption);
    EXPECT_EQ(tab->isVisible(), c.TabShown);
    form.HelpTopicID = -1;
    if (c.TabShown)
      QTest::mouseClick(tab, Qt::LeftButton);
    else
      control->SetActivePageIndex(i);
    EXPECT_EQ(control->ActivePage(), control->Page(i));
    EXPECT_EQ(form.HelpTopicID, c.HelpTopic);
  }
  form.close();
}

// The thruster page of a start whose thruster power is off: neither direction nor speed can be chosen (a direction
// chosen with the power off would go out in PGN 128006), until the user switches the power on.
TEST_F(FormMainPagesTest, AThrusterStartedWithItsPowerOffOffersNoDirectionOrSpeedUntilPoweredOn) {
  test::TestOptions options;
  options.Ports("", "");
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Pages()->PageControlMisc->SetActivePageIndex(11);
  TSimulatorMain& engine = form.Engine();
  ASSERT_EQ(engine.Frames["Thruster1PowerEnable"].GetValue(), 0);
  auto* direction = form.findChild<QWidget*>("DataSourceThruster1DirectionControl");
  ASSERT_NE(direction, nullptr);
  auto* choices = direction->findChild<QComboBox*>();
  ASSERT_NE(choices, nullptr);
  for (const char* link : {"Thruster1DirectionControl", "Thruster1Speed"}) {
    SCOPED_TRACE(link);
    EXPECT_TRUE(engine.Frames[link].ReadOnly());
  }
  // Greyed, as a disabled list is, but still reached by the keys.
  EXPECT_TRUE(test::WaitUntil([&] {
    return choices->palette().color(QPalette::Active, QPalette::ButtonText) ==
           choices->palette().color(QPalette::Disabled, QPalette::ButtonText);
  }, 2000));
  EXPECT_TRUE(choices->isEnabled());
  // A key press on the drop-down chooses nothing.
  choices->setFocus();
  QTest::keyClick(choices, Qt::Key_Down);
  EXPECT_EQ(engine.Frames["Thruster1DirectionControl"].GetValue(), 0);

  engine.Frames["Thruster1PowerEnable"].SetValue(1);
  EXPECT_FALSE(engine.Frames["Thruster1DirectionControl"].ReadOnly());
  EXPECT_TRUE(test::WaitUntil([&] {
    return choices->palette().color(QPalette::Active, QPalette::ButtonText) !=
           choices->palette().color(QPalette::Disabled, QPalette::ButtonText);
  }, 2000));
  QTest::keyClick(choices, Qt::Key_Down);
  EXPECT_NE(engine.Frames["Thruster1DirectionControl"].GetValue(), 0) << "powered on, the keys choose again";
  form.close();
}

}  // namespace
}  // namespace tidewell
