// The main window's equipment pages: where the switch banks, the windlass settings and the tanks switch are,
// the page remembered over a restart (through the settings store), and the help topic that follows the page.

#include <gtest/gtest.h>

#include <QStackedWidget>
#include <QTabWidget>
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

}  // namespace
}  // namespace tidewell
