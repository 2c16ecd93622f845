/*
 * Builds the tank, AC, engine, battery, DC and charger frames in a real dialog and works them as a
 * user would, by typing, clicking, keys and accessibility actions. Checks then compare three views
 * of the same state: the values held by the frame's model, what its widgets show, and in some
 * tests what reaches the stored settings. The order of set-up matters: a frame gets its name
 * first, because setting items such as "Tank1.Capacity" are built from it, then Show loads and
 * displays the form, and Init follows where a test calls it.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QVBoxLayout>
#include <set>

#include "foundation/ui/ini_controls.h"
#include "foundation/ui/ini_save.h"
#include "messages/data_sources.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/equipment_frame_widgets.h"
#include "simulator/ui/simulator_slider_value_frame_widget.h"
#include "testsupport/qt/accessible_action.h"

namespace tidewell {
namespace {

class EquipmentWidgetsTest : public test::FrameTestCase {
 protected:
  // Call it once per test, after the frames are named, since it gives the form its only layout.
  // The form takes ownership of the frame, so tests create frames with new and do not delete them.
  // A failed ASSERT here leaves only Show, not the calling test.
  void Show(QWidget* frame) {
    form.setObjectName("FormMain");
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(frame);
    ComponentsLoaded(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  QDialog form;
};

TEST_F(EquipmentWidgetsTest, TankShowsLevelInLitresFromCapacityAndPercentage) {
  auto* tank = new TFrameTankWidget(&form);
  tank->SetName("Tank1");
  Show(tank);
  tank->Init();
  TFrameTank& t = tank->Tank();
  // The model holds cubic metres: the capacity of 400 l is 0.4 and the level is half of it, 0.2,
  // which also puts the slider at half its range.
  EXPECT_NEAR(t.DataSourceLevel.GetValue(), 0.2, 1e-15);
  auto* level = static_cast<TFrameSimulatorSliderValueWidget*>(tank->FrameOf(t.DataSourceLevel));
  // 0.2 m^3 shown in litres (1 l = 0.001 m^3) with the 1-litre resolution.
  EXPECT_EQ(level->EditValue()->text(), "200");
  EXPECT_EQ(level->LabelUnit()->text(), "l");
  EXPECT_EQ(level->Slider()->value(), level->Slider()->maximum() / 2);
  EXPECT_EQ(tank->FrameOf(t.DataSourceCapacity)->EditValue()->text(), "400");
  EXPECT_FALSE(tank->FrameOf(t.DataSourceLevelPercentage)->isVisible());

  // The user types a capacity; the upper limit follows and the percentage is recomputed.
  auto* capacity = tank->FrameOf(t.DataSourceCapacity);
  // Selecting the old text makes the typed digits replace "400" instead of joining it; Return then
  // commits the number.
  capacity->EditValue()->selectAll();
  QTest::keyClicks(capacity->EditValue(), "800");
  QTest::keyClick(capacity->EditValue(), Qt::Key_Return);
  // The level itself stays at 0.2 while the limit grows to 0.8, so the percentage becomes 0.2 /
  // 0.8 = 25 and the slider moves to a quarter.
  EXPECT_NEAR(t.DataSourceLevel.SliderMax(), 0.8, 1e-15);
  EXPECT_NEAR(t.DataSourceLevelPercentage.GetValue(), 25, 1e-9);
  EXPECT_EQ(level->Slider()->value(), level->Slider()->maximum() / 4);

  SaveAllSettings(&form);
  // Settings hold the model's unit, not the displayed one: 0.8 cubic metres, not 800 litres.
  EXPECT_EQ(test::StoredSetting("Controls", "Tank1.Capacity"), "0.8");
  EXPECT_EQ(test::StoredSetting("Controls", "Tank1.LevelPercentage"), "25");
  TSimulatorValueDataSource source(&t.DataSourceLevel);
  EXPECT_EQ(source.GetLinkID(), "Tank1.Level");
  test::Grab(&form, "tank_frame");
}

TEST_F(EquipmentWidgetsTest, UntickingAPhaseSendsItsValuesAsNotAvailable) {
  auto* ac = new TFrameACWidget(&form);
  ac->setObjectName("FrameAC");
  Show(ac);
  ac->Init();
  for (int i = 1; i < 3; ++i) {
    ac->PageControlACLines()->setCurrentIndex(i);
    // A click toggles, so a box that is already ticked must be left alone or this loop would
    // switch its phase off.
    if (!ac->LineWidget(i)->CBLineEnabled()->isChecked()) ac->LineWidget(i)->CBLineEnabled()->click();
    ASSERT_TRUE(ac->LineWidget(i)->CBLineEnabled()->isChecked());
  }
  ac->PageControlACLines()->setCurrentIndex(1);
  TFrameACLineWidget* b = ac->LineWidget(1);
  b->CBLineEnabled()->click();
  EXPECT_FALSE(b->CBLineEnabled()->isChecked());
  EXPECT_TRUE(ac->LineWidget(0)->CBLineEnabled()->isChecked()) << "the first line is enabled by default";
  // Each value of a line is checked through its data source: those of phase B report not enabled,
  // those of the other two phases stay enabled.
  for (int line = 0; line < 3; ++line)
    for (TFrameSimulatorValue* cell : ac->AC().Lines[line].Frames())
      EXPECT_EQ(TSimulatorValueDataSource(cell).GetEnabledExt(), line != 1) << cell->GetItem();
  EXPECT_TRUE(b->FrameOf(b->Line().DataSourceVoltage)->autoFillBackground()) << "silver background";
  EXPECT_FALSE(ac->LineWidget(0)->FrameOf(ac->AC().Lines[0].DataSourceVoltage)->autoFillBackground());
  test::Grab(&form, "ac_frame_phase_b_off");

  // Each phase keeps its own box: a window made again from the stored settings has phase B off, A and C on.
  std::set<std::string> items;
  // A set drops duplicates, so two phases sharing one item would leave fewer than 3 entries and
  // would overwrite each other's state when saved.
  for (int i = 0; i < 3; ++i) items.insert(ac->LineWidget(i)->CBLineEnabled()->Ini()->GetItem());
  EXPECT_EQ(items.size(), 3u) << "one item per phase: " << *items.begin();
  SaveAllSettings(&form, "");
  QDialog again;
  // The second dialog repeats the object names of the first, so that it looks up the items just
  // saved.
  again.setObjectName("FormMain");
  auto* acAgain = new TFrameACWidget(&again);
  acAgain->setObjectName("FrameAC");
  (new QVBoxLayout(&again))->addWidget(acAgain);
  ComponentsLoaded(&again);
  acAgain->Init();
  // The restored state must reach both the box and the line's model, so both are checked.
  for (int line = 0; line < 3; ++line) {
    EXPECT_EQ(acAgain->LineWidget(line)->CBLineEnabled()->isChecked(), line != 1) << "phase " << line;
    EXPECT_EQ(acAgain->AC().Lines[line].LineEnabled(), line != 1) << "phase " << line;
  }
}

TEST_F(EquipmentWidgetsTest, EngineWidgetShowsItsPagesAndTheDerivedMode) {
  auto* engine = new TFrameEngineWidget(&form);
  engine->setObjectName("Engine1");
  engine->SetEngineSettings("Engine1", 0);
  Show(engine);
  engine->Init();
  TFrameEngine& e = engine->Engine();
  EXPECT_EQ(engine->PageControl()->count(), 3);
  EXPECT_EQ(engine->PageControl()->tabText(2), "Transmission");
  auto* oil = static_cast<TFrameSimulatorSliderValueWidget*>(engine->FrameOf(e.DataSourceOilPressure));
  EXPECT_EQ(oil->LabelUnit()->text(), "Bar");
  EXPECT_TRUE(oil->Slider()->isEnabled());

  // From here the oil pressure is worked out from the engine speed, so its slider is locked and a
  // thumb panel is shown.
  engine->CBEngineValuesDependOnRPM()->click();
  EXPECT_TRUE(e.DependOnRPM());
  EXPECT_FALSE(oil->Slider()->isEnabled()) << "derived values are read-only";
  EXPECT_TRUE(oil->PanelThumb()->isVisible());
  EXPECT_TRUE(engine->PanelBottom()->autoFillBackground());
  // At full speed a single update is enough to bring the oil pressure to 370000, which is 3.7 bar.
  e.DataSourceSpeed.SetValue(e.DataSourceSpeed.SliderMax());
  e.UpdateEngine(0.01);
  EXPECT_EQ(e.DataSourceOilPressure.GetValue(), 370000);
  test::Grab(&form, "engine_frame_main");
  engine->PageControl()->setCurrentIndex(1);
  test::Grab(&form, "engine_frame_status");

  // Typing a speed in RPM; the gear's radio buttons follow the automatic gear.
  e.SetAutoGear(true);
  // The status page was in front for the picture; the first page returns before the speed edit is
  // given focus.
  engine->PageControl()->setCurrentIndex(0);
  auto* speed = engine->FrameOf(e.DataSourceSpeed);
  speed->EditValue()->setFocus();
  speed->EditValue()->selectAll();
  QTest::keyClicks(speed->EditValue(), "1200");
  QTest::keyClick(speed->EditValue(), Qt::Key_Return);
  // The edit takes revolutions per minute and the model holds revolutions per second: 1200 / 60 =
  // 20. With the automatic gear on, this speed also selects forward.
  EXPECT_DOUBLE_EQ(e.DataSourceSpeed.GetValue(), 20);
  EXPECT_EQ(e.Gear(), N2kTG_Forward);

  // The derived 370000 must not replace the user's own 3.5e5, which returns when the mode is
  // switched off.
  engine->CBEngineValuesDependOnRPM()->click();
  EXPECT_FALSE(e.DependOnRPM());
  EXPECT_TRUE(oil->Slider()->isEnabled());
  EXPECT_NEAR(e.DataSourceOilPressure.GetValue(), 3.5e5, 1e-6) << "the user's value is back";

  // Without a transmission the third tab and the gear control are hidden, and the ini name of the
  // gear oil pressure becomes "-".
  engine->SetHasTransmission(false);
  EXPECT_FALSE(engine->PageControl()->isTabVisible(2));
  EXPECT_FALSE(engine->FrameOf(e.DataSourceGear)->isVisible());
  EXPECT_EQ(engine->FrameOf(e.DataSourceGearOilPressure)->Ini()->GetIniName(), "-");
}

// The frames' own check boxes ("Line enabled", "Engine values depend on RPM") act on a change however the user
// makes it: a screen reader's Toggle on the accessibility bus, the space key.
TEST_F(EquipmentWidgetsTest, TheFramesCheckBoxesFollowTheAccessibilityBusAndTheKeyboard) {
  auto* frames = new QWidget(&form);
  auto* layout = new QVBoxLayout(frames);
  auto* ac = new TFrameACWidget(frames);
  ac->setObjectName("FrameAC");
  auto* engine = new TFrameEngineWidget(frames);
  engine->setObjectName("Engine1");
  engine->SetEngineSettings("Engine1", 0);
  layout->addWidget(ac);
  layout->addWidget(engine);
  Show(frames);
  ac->Init();
  engine->Init();
  // Keyboard focus takes hold only in an active window, and the space key steps below rely on it.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  TFrameACLine& line = ac->AC().Lines[0];
  QCheckBox* enabled = ac->LineWidget(0)->CBLineEnabled();
  QCheckBox* depend = engine->CBEngineValuesDependOnRPM();
  // The starting states are asserted because each later step only toggles: the line goes on, off,
  // on and the engine box off, on, off.
  ASSERT_TRUE(line.LineEnabled());
  ASSERT_FALSE(engine->Engine().DependOnRPM());

  // Qt's Toggle action changes the box without emitting clicked(), while the space key does emit
  // it, so the two routes together show that the frame reacts to the change of state itself.
  ASSERT_TRUE(test::DoAccessibleAction(enabled, QAccessibleActionInterface::toggleAction()));
  EXPECT_FALSE(line.LineEnabled()) << "Toggle on the bus";
  EXPECT_FALSE(TSimulatorValueDataSource(&line.DataSourceVoltage).GetEnabledExt());
  enabled->setFocus(Qt::TabFocusReason);
  QTest::keyClick(enabled, Qt::Key_Space);
  EXPECT_TRUE(line.LineEnabled()) << "space key";
  EXPECT_TRUE(TSimulatorValueDataSource(&line.DataSourceVoltage).GetEnabledExt());

  ASSERT_TRUE(test::DoAccessibleAction(depend, QAccessibleActionInterface::toggleAction()));
  EXPECT_TRUE(engine->Engine().DependOnRPM()) << "Toggle on the bus";
  // The mode reaches the values too: while they are derived, the oil pressure is read-only.
  EXPECT_TRUE(engine->Engine().DataSourceOilPressure.ReadOnly());
  depend->setFocus(Qt::TabFocusReason);
  QTest::keyClick(depend, Qt::Key_Space);
  EXPECT_FALSE(engine->Engine().DependOnRPM()) << "space key";
  EXPECT_FALSE(engine->Engine().DataSourceOilPressure.ReadOnly());
}

TEST_F(EquipmentWidgetsTest, BatteryDCAndChargerShowTheirStartValues) {
  // One container holds the three frames because Show takes a single widget.
  auto* panel = new QWidget(&form);
  auto* layout = new QVBoxLayout(panel);
  auto* battery = new TFrameBatteryWidget(panel);
  battery->SetName("Battery1");
  battery->SetBattTitle("House battery");
  auto* dc = new TFrameDCWidget(panel);
  dc->setObjectName("FrameDC");
  auto* charger = new TFrameChargerWidget(panel);
  charger->setObjectName("FrameCharger");
  layout->addWidget(battery);
  layout->addWidget(dc);
  layout->addWidget(charger);
  Show(panel);
  EXPECT_EQ(battery->LabelBattery()->text(), "House battery");
  // The name set above forms the setting item, while the title only appears on the label.
  EXPECT_EQ(battery->Battery().DataSourceVoltage.GetItem(), "Battery1.Voltage");
  // The value widgets are found by object name, which is the name of their data source; findChild
  // gives null when there is no match.
  auto* voltage = battery->findChild<TFrameSimulatorValueWidget*>("DataSourceVoltage");
  ASSERT_NE(voltage, nullptr);
  EXPECT_EQ(voltage->EditValue()->text(), "12.7");
  auto* temperature = battery->findChild<TFrameSimulatorValueWidget*>("DataSourceTemperature");
  EXPECT_EQ(temperature->EditValue()->text(), "25.4");
  // The model holds kelvins and the edit shows degrees Celsius: 298.55 - 273.15 = 25.4.
  EXPECT_NEAR(battery->Battery().DataSourceTemperature.GetValue() - 273.15, 25.4, 1e-9);
  test::Grab(&form, "battery_dc_charger");
}

}  // namespace
}  // namespace tidewell
