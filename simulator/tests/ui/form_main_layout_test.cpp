// The main window's layout: the navigation values in the main area, the equipment values on their pages, a
// page's frames shown when the page is chosen, and no frame cut or overlapping another at the window's size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <map>

#include "simulator/main_frames.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/equipment_frame_widgets.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/form_main_pages.h"
#include "simulator/ui/page_control_misc.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "testsupport/pty_pair.h"

namespace tidewell {
namespace {

class FormMainLayoutTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
};

// The visible widgets among Parent's descendants that overlap one another, each pair once.
std::vector<std::string> Overlaps(const std::vector<QWidget*>& Widgets, QWidget* Window) {
  std::vector<std::string> found;
  for (size_t i = 0; i < Widgets.size(); ++i)
    for (size_t j = i + 1; j < Widgets.size(); ++j) {
      const QRect a(Widgets[i]->mapTo(Window, QPoint(0, 0)), Widgets[i]->size());
      const QRect b(Widgets[j]->mapTo(Window, QPoint(0, 0)), Widgets[j]->size());
      if (a.intersects(b))
        found.push_back(Widgets[i]->objectName().toStdString() + " / " + Widgets[j]->objectName().toStdString());
    }
  return found;
}

TEST_F(FormMainLayoutTest, FramesSitOnTheirPagesAndShowWhenThePageIsChosen) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  TPageControlMisc* control = form.Pages()->PageControlMisc;
  const auto pageOf = [&](const char* name) {
    QWidget* w = form.findChild<QWidget*>(name);
    if (!w) return std::string("<missing>");
    for (int i = 0; i < control->PageCount(); ++i)
      if (control->Page(i)->isAncestorOf(w)) return control->Page(i)->objectName().toStdString();
    return std::string("<main>");
  };
  const std::map<std::string, std::string> expected = {
      {"DataSourceTrueHeading", "<main>"},
      {"DataSourceSOG", "<main>"},
      {"DataSourceRudder", "<main>"},
      {"DataSourceWindSpeed", "<main>"},
      {"DataSourceLatitude", "<main>"},
      {"PanelCompass", "<main>"},
      {"PanelThrottle", "<main>"},
      {"DataSourceGNSSMethod", "TabSheetGPS"},
      {"DataSourceGPSHDOP", "TabSheetGPS"},
      {"EditSatelliteElevationMask", "TabSheetGPS"},
      {"CBUseGPSCalculatedValues", "TabSheetGPS"},
      {"DataSourceWaterTemperature", "TabSheetEnvironmental"},
      {"DataSourceAtmosphericPressure", "TabSheetEnvironmental"},
      {"DataSourceRoll", "TabSheetBoat"},
      {"DataSourcePortTrimTab", "TabSheetBoat"},
      {"Battery1", "TabSheetBatteries"},
      {"Battery2", "TabSheetBatteries"},
      {"Engine1", "TabSheetEngines"},
      {"Engine2", "TabSheetEngines"},
      {"Generator2", "TabSheetEngines"},
      {"Tank1", "TabTanks"},
      {"Tank8", "TabTanks"},
      {"DC1", "TabDCAndCharge"},
      {"Charger1", "TabDCAndCharge"},
      {"AC1", "TabSheetAC"},
      {"DataSourceWindlass1RodeCount", "TabSheetWindlass"},
      {"DataSourceThruster1Speed", "TabSheetThruster"},
      {"DataSourceThruster1RunTime", "TabSheetThruster"},
  };
  for (const auto& [name, page] : expected) EXPECT_EQ(pageOf(name.c_str()), page) << name;
  // Every row of the table is on the page it names, exactly once.
  for (const TMainFrameRow& row : MainFrameRows()) {
    EXPECT_EQ(form.findChildren<QWidget*>(row.Component).size(), 1) << row.Component;
    EXPECT_EQ(pageOf(row.Component), *row.Page ? row.Page : "<main>") << row.Component;
  }

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The window is as wide as its contents ask and no taller than the screen (its main area scrolls).
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_EQ(form.width(), std::max(form.centralWidget()->sizeHint().width(), form.minimumSizeHint().width()));
  EXPECT_LE(form.frameGeometry().height(), std::max(screen.height(), form.minimumSizeHint().height()));
  EXPECT_GE(form.frameGeometry().top(), screen.top());
  // The main area's frames: all shown, none cut (each has the room it asks for) and none on another.
  std::vector<QWidget*> mainFrames;
  for (const TMainFrameRow& row : MainFrameRows())
    if (!*row.Page) mainFrames.push_back(form.findChild<QWidget*>(row.Component));
  for (QWidget* w : mainFrames) {
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_GE(w->width(), w->minimumWidth()) << w->objectName().toStdString();
    EXPECT_GE(w->height(), w->minimumHeight()) << w->objectName().toStdString();
  }
  EXPECT_EQ(Overlaps(mainFrames, &form), std::vector<std::string>{});
  // The navigation values make the navigation data panel, with a help topic of its own; the steering panel
  // (compass, throttles, altitude) lies below it.
  QWidget* navData = form.findChild<QWidget*>("PanelNavData");
  QWidget* steer = form.findChild<QWidget*>("PanelSteer");
  ASSERT_TRUE(navData && steer);
  for (QWidget* w : mainFrames) EXPECT_TRUE(navData->isAncestorOf(w)) << w->objectName().toStdString();
  EXPECT_EQ(Overlaps({navData, steer}, &form), std::vector<std::string>{});
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), navData->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(navData, &enter);
  EXPECT_EQ(form.HelpTopicID, 48);
  // The page control sits right of the main area.
  EXPECT_GE(control->mapTo(&form, QPoint(0, 0)).x(), steer->mapTo(&form, QPoint(steer->width(), 0)).x());

  // Each page shows its frames once chosen, within the page's width; a page's frames do not overlap.
  const std::vector<std::pair<int, std::vector<const char*>>> pages = {
      {0, {"PanelGPS", "DataSourceGPSSystemType", "DataSourceGPSGDOP"}},
      {1, {"DataSourceWaterTemperature", "DataSourceExtTemperature2"}},
      {2, {"DataSourceHeave", "DataSourceStbdTrimTab"}},
      {3, {"Battery1", "Battery2"}},
      {4, {"Engine1"}},
      {5, {"CBRunTanksBatteries", "Tank1", "Tank2"}},
      {8, {"DC1", "Charger1"}},
      {9, {"AC1"}},
      {10, {"DataSourceWindlass1Instance", "DataSourceWindlass1Run", "PanelEquipmentSettings"}},
      {11, {"DataSourceThruster1Instance", "DataSourceThruster1PowerEnable", "DataSourceThruster1RunTime"}},
  };
  for (const auto& [index, names] : pages) {
    QTest::mouseClick(control->TabButton(index), Qt::LeftButton);
    EXPECT_EQ(control->ActivePageIndex(), index);
    QWidget* page = control->Page(index);
    std::vector<QWidget*> shown;
    for (const char* name : names) {
      auto* w = form.findChild<QWidget*>(name);
      ASSERT_NE(w, nullptr) << name;
      EXPECT_TRUE(w->isVisible()) << name;
      EXPECT_LE(w->mapTo(page, QPoint(w->width(), 0)).x(), page->width()) << name << " is cut at the right";
      shown.push_back(w);
    }
    EXPECT_EQ(Overlaps(shown, &form), std::vector<std::string>{}) << page->objectName().toStdString();
    test::Grab(&form, "form_main_layout_" + page->objectName().toStdString());
  }
  // The engines' own tabs: the starboard engine shows its values; a generator has no transmission page and,
  // with an instance above 0, no room temperature.
  QTest::mouseClick(control->TabButton(4), Qt::LeftButton);
  auto* engines = form.findChild<QTabWidget*>("PageControlEngines");
  ASSERT_NE(engines, nullptr);
  ASSERT_EQ(engines->count(), 4);
  EXPECT_EQ(engines->tabText(1), "Stbd");
  EXPECT_EQ(engines->widget(1)->objectName(), "TabSheetStbd");
  engines->setCurrentIndex(1);
  auto* stbd = form.findChild<TFrameEngineWidget*>("Engine2");
  EXPECT_TRUE(stbd->isVisible());
  EXPECT_FALSE(form.findChild<TFrameEngineWidget*>("Engine1")->isVisible());
  EXPECT_TRUE(stbd->FrameOf(form.Engine().Engine2.DataSourceSpeed)->isVisible());
  EXPECT_FALSE(stbd->FrameOf(form.Engine().Engine2.DataSourceRoomTemperature)->isVisible());
  test::Grab(&form, "form_main_layout_TabSheetStbd");
  engines->setCurrentIndex(0);
  // A frame of a page not chosen is hidden.
  EXPECT_FALSE(form.findChild<QWidget*>("DataSourceGPSHDOP")->isVisible());

  // The values on the pages are the window's persisted controls: closing saves them under their names.
  form.Engine().Tanks[2].DataSourceCapacity.SetValue(0.8);
  form.Engine().Batteries[1].DataSourceVoltage.SetValue(24.5);
  form.Engine().Generator1.DataSourceOilPressure.SetValue(250000);
  form.Engine().Frames["Thruster1Instance"].SetValue(3);
  form.close();
  EXPECT_EQ(test::StoredSetting("Controls", "Tank3.Capacity"), "0.8");
  EXPECT_EQ(test::StoredSetting("Controls", "Battery2.Voltage"), "24.5");
  EXPECT_EQ(test::StoredSetting("Controls", "Generator1.OilPressure"), "250000");
  EXPECT_EQ(test::StoredSetting("Controls", "Thruster1Instance"), "3");
}

}  // namespace
}  // namespace tidewell
