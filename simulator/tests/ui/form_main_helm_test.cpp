// The main window's helm as a user meets it: the throttles move the engines and each other through the lock, a
// right click on a throttle opens the value menu for its engine, a listening engine's throttle is read-only and the
// lock greyed, the automatic gear boxes act on the engines, and the altitude bar and the elevator work. The value menu is
// the main window's values' alone.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>
#include <string>

#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "messages/n2k_field_coding.h"
#include "node/option_set.h"
#include "node/ui/form_options.h"
#include "simulator/tests/engine_rapid_message.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/joystick.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "testsupport/qt/accessibility_events.h"
#include "simulator/ui/form_at_anchor_simulation.h"
#include "simulator/ui/device_watch.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/form_main_pages.h"
#include "simulator/ui/helm_panel.h"
#include "simulator/ui/page_control_misc.h"
#include "simulator/ui/parameter_popup_menu.h"
#include "simulator/ui/simulator_choice_value_frame_widget.h"
#include "simulator/ui/simulator_slider_value_frame_widget.h"
#include "simulator/ui/simulator_value_frame_widget.h"

namespace tidewell {
namespace {

class FormMainHelmTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
  FormMainHelmTest() { FOptions.Ports("", ""); }

  // The main window over the options the test set, shown; Active: the active window, which takes the keys.
  bool Open(bool Active = false) {
    FForm = std::make_unique<TFormMain>(FOptions, "", 0, [](const std::string&, const std::string&) {});
    FForm->show();
    if (!QTest::qWaitForWindowExposed(FForm.get())) return false;
    if (!Active) return true;
    FForm->activateWindow();
    return QTest::qWaitForWindowActive(FForm.get());
  }

  test::TestOptions FOptions;
  std::unique_ptr<TFormMain> FForm;
};

void RightClick(QWidget* w) {
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(3, 3), w->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(w, &e);
}

// What a screen reader is told of the control: that it can be read but not changed.
bool ReadsAsReadOnly(QWidget* w) {
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(w);
  return reader && reader->state().readOnly && !reader->state().disabled;
}

TEST_F(FormMainHelmTest, ThrottlesLockMenuGearsAltitudeAndElevator) {
  test::TestOptions options;
  options.Ports("", "");
  options.SetDouble("EngineMaxSpeed", 50);  // 3000 RPM
  options.SetBool("DualEngineSimulation", true);
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TSimulatorMain& engine = form.Engine();
  TPanelThrottle* panel = form.PanelThrottle();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->LabelRPM()->text().toStdString(), "Max. 3000 RPM");
  QSlider* port = panel->ControlPortThrottle();
  QSlider* stbd = panel->ControlStbdThrottle();
  EXPECT_EQ(port->maximum(), 3000);
  EXPECT_EQ(port->minimum(), -3000);
  EXPECT_TRUE(stbd->isVisible());
  EXPECT_TRUE(panel->CBLockThrottle()->isVisible());

  // The port throttle at 1200 RPM runs Engine1 ahead at 20 rev/s, with its automatic gear forward.
  panel->CBAutoGearPort()->setChecked(true);
  EXPECT_TRUE(engine.Engine1.AutoGear());
  EXPECT_TRUE(engine.Engine1.DataSourceGear.ReadOnly());
  port->setValue(1200);
  EXPECT_DOUBLE_EQ(engine.Engine1.EngineSignedSpeed(), 20);
  EXPECT_EQ(engine.Engine1.Gear(), N2kTG_Forward);
  // The model step ran: the boat makes way.
  EXPECT_GT(engine.Frames["SOW"].GetValue(), 0);

  // Locked, the starboard throttle follows by the same step.
  panel->CBLockThrottle()->setChecked(true);
  stbd->setValue(600);
  EXPECT_EQ(port->value(), 1800);
  port->setValue(1500);
  EXPECT_EQ(stbd->value(), 300);
  EXPECT_DOUBLE_EQ(engine.Engine2.EngineSignedSpeed(), 5);
  // "Center throttle" stops both.
  panel->ButtonCenterThrottle()->click();
  EXPECT_EQ(port->value(), 0);
  EXPECT_EQ(stbd->value(), 0);
  EXPECT_DOUBLE_EQ(engine.Engine1.EngineSignedSpeed(), 0);

  // A right click on the port throttle opens the value menu for Engine1's speed.
  TPopupMenuParameters* menu = form.PopupMenuParameters();
  ASSERT_NE(menu, nullptr);
  RightClick(port);
  ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 2000));
  EXPECT_TRUE(menu->ActionCopyControlNameToClipboard()->text().contains("Engine1.Speed"));
  // "Listen NMEA2000": the throttle is greyed; with the starboard engine listening too, the lock is off.
  menu->ActionListenNMEA2000()->trigger();
  menu->hide();
  EXPECT_TRUE(ReadsAsReadOnly(port));
  EXPECT_FALSE(ReadsAsReadOnly(stbd));
  EXPECT_TRUE(panel->CBLockThrottle()->isEnabled());
  RightClick(stbd);
  ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 2000));
  EXPECT_TRUE(menu->ActionCopyControlNameToClipboard()->text().contains("Engine2.Speed"));
  menu->ActionListenNMEA2000()->trigger();
  menu->hide();
  EXPECT_TRUE(ReadsAsReadOnly(stbd));
  EXPECT_FALSE(panel->CBLockThrottle()->isChecked());
  EXPECT_FALSE(panel->CBLockThrottle()->isEnabled());
  RightClick(port);
  ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 2000));
  menu->ActionListenNMEA2000()->trigger();
  menu->hide();
  EXPECT_FALSE(ReadsAsReadOnly(port));
  EXPECT_TRUE(panel->CBLockThrottle()->isEnabled());

  // Every value frame of the window carries the same menu.
  for (const char* name : {"DataSourceDepth", "DataSourceWindlass1RodeCount"}) {
    SCOPED_TRACE(name);
    auto* frame = form.findChild<TFrameSimulatorValueWidget*>(name);
    ASSERT_NE(frame, nullptr);
    RightClick(frame->EditValue());
    ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 2000));
    EXPECT_TRUE(menu->ActionCopyControlNameToClipboard()->text().contains(QString(name).mid(10)));
    menu->hide();
  }

  // The rudder centre button.
  engine.Frames["Rudder"].SetValue(0.2);
  panel->ButtonCenterRudder()->click();
  EXPECT_DOUBLE_EQ(engine.Frames["Rudder"].GetValue(), 0);

  // The altitude bar grows upwards: its top is the maximum altitude.
  TPanelAltitude* alt = form.PanelAltitude();
  ASSERT_NE(alt, nullptr);
  QScrollBar* bar = alt->SBAltitude();
  EXPECT_EQ(bar->maximum(), 30000);
  EXPECT_EQ(bar->minimum(), -10);
  bar->setValue(30000 - 10 - 500);
  EXPECT_DOUBLE_EQ(engine.Frames["Altitude"].GetValue(), 500);
  // The elevator's angle is minus its position, within the options' 20 degrees.
  QScrollBar* elevator = alt->SBElevator();
  EXPECT_EQ(elevator->maximum(), 20);
  EXPECT_EQ(elevator->minimum(), -20);
  elevator->setValue(-5);
  EXPECT_EQ(alt->EditElevator()->text().toStdString(), "5\u00B0");
  // An altitude typed into the cell shows on the bar at the next display pass.
  engine.Frames["Altitude"].SetValue(1000);
  ASSERT_TRUE(test::WaitUntil([&] { return bar->value() == 30000 - 10 - 1000; }, 2000));

  // The windlass run is one cell, shown by one drop-down of the window; choosing "Down" there runs the windlass.
  const auto runs = form.findChildren<TFrameSimulatorDropDownValueWidget*>("DataSourceWindlass1Run");
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(&runs[0]->Cell(), engine.Frames.Find("Windlass1Run"));
  EXPECT_EQ(engine.Equipment.Cells.WindlassRun, engine.Frames.Find("Windlass1Run"));
  runs[0]->DropDownChoices()->setCurrentIndex(runs[0]->DropDownChoices()->findText("Down"));
  EXPECT_DOUBLE_EQ(engine.Frames["Windlass1Run"].GetValue(), 1);

  // The yaw setting: automatic yaw is the model's (its cell read-only); a manual one is the user's.
  auto* yaw = form.findChild<TComboBoxIni*>("EditYAWSetting");
  ASSERT_NE(yaw, nullptr);
  EXPECT_EQ(yaw->count(), 3);
  yaw->setCurrentIndex(2);
  EXPECT_EQ(engine.YawSetting, ysNoCurrentOrWind);
  EXPECT_FALSE(engine.Frames["Yaw"].ReadOnly());
  yaw->setCurrentIndex(0);
  EXPECT_EQ(engine.YawSetting, ysAutomatic);
  EXPECT_TRUE(engine.Frames["Yaw"].ReadOnly());
  // The speed multiplier within 1 to 100.
  auto* multiplier = form.findChild<TEditDoubleIni*>("EditSpeedMultiplier");
  ASSERT_NE(multiplier, nullptr);
  EXPECT_DOUBLE_EQ(engine.SpeedMultiplier, 1);
  multiplier->SetValue(3);
  EXPECT_DOUBLE_EQ(engine.SpeedMultiplier, 3);

  // Single-engine simulation hides the starboard throttle and the lock.
  options.SetBool("DualEngineSimulation", false);
  form.ApplyOptions();
  EXPECT_FALSE(stbd->isVisible());
  EXPECT_FALSE(panel->CBLockThrottle()->isVisible());
  EXPECT_TRUE(port->isVisible());
}

// Opens the value menu of the focused control with Shift+F10 and chooses "Listen NMEA2000" with the arrows and
// Return, as a keyboard user does. At: the focused control, to give it the Shift+F10 itself.
bool ChooseListenFromTheKeys(QWindow* w, TPopupMenuParameters* menu, QWidget* At = nullptr) {
  if (At)
    QTest::keyClick(At, Qt::Key_F10, Qt::ShiftModifier);
  else
    QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
  if (!test::WaitUntil([&] { return menu->isVisible(); }, 1000)) return false;
  for (int i = 0; i < 4 && menu->activeAction() != menu->ActionListenNMEA2000(); ++i) QTest::keyClick(w, Qt::Key_Down);
  if (menu->activeAction() != menu->ActionListenNMEA2000()) return false;
  QTest::keyClick(w, Qt::Key_Return);
  return test::WaitUntil([&] { return !menu->isVisible(); }, 1000);
}

// Listening chosen from the keys is undone from the keys: the engine's speed menu is reached again with Tab.
TEST_F(FormMainHelmTest, ListeningChosenFromTheKeysIsUndoneFromTheKeys) {
  test::TestOptions options;
  options.Ports("", "");
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  TPopupMenuParameters* menu = form.PopupMenuParameters();
  QWindow* w = form.windowHandle();
  form.PanelThrottle()->ControlPortThrottle()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 1000));
  for (int i = 0; i < 4 && menu->activeAction() != menu->ActionListenNMEA2000(); ++i) QTest::keyClick(w, Qt::Key_Down);
  QTest::keyClick(w, Qt::Key_Return);
  ASSERT_TRUE(form.Engine().Engine1.DataSourceSpeed.ReadOnly());
  bool back = false;
  std::set<QWidget*> seen;
  for (int i = 0; i < 1000 && !back; ++i) {
    QTest::keyClick(w, Qt::Key_Tab);
    QWidget* f = QApplication::focusWidget();
    if (!f || !seen.insert(f).second) break;
    QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
    if (!menu->isVisible()) continue;
    back = menu->ActionCopyControlNameToClipboard()->text().contains("\"Engine1.Speed\"") &&
           menu->ActionListenNMEA2000()->isChecked();
    menu->hide();
  }
  EXPECT_TRUE(back) << "a keyboard user cannot stop the listening started from the keys";
}

// A throttle whose engine's speed listens to the bus is read-only, not greyed out of reach: it keeps the focus and
// its menu, a screen reader hears it as read-only and it looks as greyed as a disabled one (the focus still shown),
// but no key, wheel turn, click or drag of the user moves it (nor a value set over the accessibility bus), while
// the speeds the bus brings do. Once the listening is undone from the keys, the same gestures move it and its engine
// again.
TEST_F(FormMainHelmTest, AListeningThrottleFollowsTheBusAloneUntilListeningIsUndone) {
  test::TestOptions options;
  options.Ports("", "");
  options.SetDouble("EngineMaxSpeed", 50);  // 3000 RPM
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  TSimulatorMain& engine = form.Engine();
  TPopupMenuParameters* menu = form.PopupMenuParameters();
  QWindow* w = form.windowHandle();
  QSlider* port = form.PanelThrottle()->ControlPortThrottle();
  QWidget* elsewhere = form.PanelThrottle()->ButtonCenterThrottle();
  port->setValue(0);
  elsewhere->setFocus(Qt::TabFocusReason);
  const QImage usersLook = port->grab().toImage();
  port->setFocus(Qt::TabFocusReason);

  const QPoint centre(port->width() / 2, port->height() / 2), top(port->width() / 2, 2);
  const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, port->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(port, &e);
  };
  const auto key = [&](Qt::Key k) { return [&, k] { QTest::keyClick(port, k); }; };
  const struct {
    const char* name;
    std::function<void()> gesture;
  } gestures[] = {
      {"Up", key(Qt::Key_Up)},
      {"Down", key(Qt::Key_Down)},
      {"Page Up", key(Qt::Key_PageUp)},
      {"Page Down", key(Qt::Key_PageDown)},
      {"Home", key(Qt::Key_Home)},
      {"End", key(Qt::Key_End)},
      {"the wheel",
       [&] {
         QWheelEvent e(centre, port->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
         QApplication::sendEvent(port, &e);
       }},
      {"a click on the groove",
       [&] {
         mouse(QEvent::MouseButtonPress, top, Qt::LeftButton);
         mouse(QEvent::MouseButtonRelease, top, Qt::NoButton);
       }},
      {"a drag of the handle",
       [&] {
         mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton);
         mouse(QEvent::MouseMove, top, Qt::LeftButton);
         mouse(QEvent::MouseButtonRelease, top, Qt::NoButton);
       }},
  };

  port->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(ChooseListenFromTheKeys(w, menu));
  ASSERT_TRUE(engine.Engine1.DataSourceSpeed.ReadOnly());
  EXPECT_TRUE(test::WaitUntil([&] { return QApplication::focusWidget() == port; }, 1000))
      << "the listening throttle lost the focus";
  EXPECT_TRUE(port->focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(ReadsAsReadOnly(port));
  elsewhere->setFocus(Qt::TabFocusReason);
  const QImage readOnlyLook = port->grab().toImage();
  EXPECT_FALSE(readOnlyLook == usersLook) << "a listening throttle looks as one the user moves";
  port->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(port->grab().toImage() == readOnlyLook) << "the focus on a listening throttle is not shown";

  for (const auto& g : gestures) {
    SCOPED_TRACE(g.name);
    g.gesture();
    EXPECT_EQ(port->value(), 0);
    EXPECT_EQ(engine.Engine1.DataSourceSpeed.GetValue(), 0);
  }
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(port);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(reader->valueInterface(), nullptr);
  reader->valueInterface()->setCurrentValue(900);
  EXPECT_EQ(port->value(), 0) << "a value set over the accessibility bus moved a listening throttle";
  EXPECT_EQ(engine.Engine1.DataSourceSpeed.GetValue(), 0);

  // The bus moves it (the window's 25 ms timer writes what was received).
  engine.MessageHandlers.HandleMsg(test::EngineRapidUpdate(0, 1200));
  EXPECT_TRUE(test::WaitUntil([&] { return port->value() == 1200; }, 2000)) << port->value();
  EXPECT_NEAR(engine.Engine1.DataSourceSpeed.GetValue(), 20, 1e-9);
  EXPECT_EQ(reader->valueInterface()->currentValue().toInt(), 1200);

  // Undone from the keys: the user's again.
  ASSERT_EQ(QApplication::focusWidget(), port);
  ASSERT_TRUE(ChooseListenFromTheKeys(w, menu));
  ASSERT_FALSE(engine.Engine1.DataSourceSpeed.ReadOnly());
  EXPECT_FALSE(ReadsAsReadOnly(port));
  port->setFocus(Qt::TabFocusReason);
  for (const auto& g : gestures) {
    SCOPED_TRACE(g.name);
    port->setValue(0);
    g.gesture();
    EXPECT_NE(port->value(), 0);
    EXPECT_NEAR(engine.Engine1.EngineSignedSpeed(), port->value() / 60.0, 1e-9);
  }
  port->setValue(0);
  reader->valueInterface()->setCurrentValue(900);
  EXPECT_EQ(port->value(), 900);
  EXPECT_NEAR(engine.Engine1.DataSourceSpeed.GetValue(), 15, 1e-9);
  form.close();
}

// Tab moves the focus on until it reaches T.
bool TabTo(QWindow* w, QWidget* t) {
  for (int i = 0; i < 300 && QApplication::focusWidget() != t; ++i) QTest::keyClick(w, Qt::Key_Tab);
  return QApplication::focusWidget() == t;
}

// The pixels in the highlight's blue, which a slider the user can move shows in its groove and ticks.
int Bluish(const QImage& x) {
  int n = 0;
  for (int j = 0; j < x.height(); ++j)
    for (int i = 0; i < x.width(); ++i) {
      const QColor c = x.pixelColor(i, j);
      n += c.blue() > c.red() + 60;
    }
  return n;
}

// A listening throttle looks as a disabled slider does, focused or not, and still shows the focus.
TEST_F(FormMainHelmTest, AListeningThrottleLooksGreyedToAKeyboardUser) {
  FOptions.SetBool("DualEngineSimulation", true);
  ASSERT_TRUE(Open(true));
  TFormMain& form = *FForm;
  QWindow* w = form.windowHandle();
  QSlider* port = form.PanelThrottle()->ControlPortThrottle();
  QSlider* stbd = form.PanelThrottle()->ControlStbdThrottle();
  port->setValue(600);
  ASSERT_TRUE(TabTo(w, stbd));
  const QImage usersUnfocused = port->grab().toImage();
  ASSERT_TRUE(TabTo(w, port));
  const QImage usersFocused = port->grab().toImage();
  EXPECT_GT(Bluish(usersUnfocused), 0) << "the user's throttle shows no highlight to tell it from a greyed one";
  {
    // A screen reader on the throttle is told at once that it became read-only.
    test::AccessibilityListener reader;
    ASSERT_TRUE(reader.Active());
    ASSERT_TRUE(ChooseListenFromTheKeys(w, form.PopupMenuParameters()));
    bool told = false;
    for (const test::HeardEvent& e : reader.Of(QAccessible::StateChanged))
      told = told || (e.Object == port && e.Changed.readOnly && e.State.readOnly);
    EXPECT_TRUE(told) << "a screen reader is not told that the throttle became read-only";
  }
  ASSERT_TRUE(test::WaitUntil([&] { return port->hasFocus(); }, 1000));
  const QImage listeningFocused = port->grab().toImage();
  EXPECT_FALSE(listeningFocused == usersFocused) << "focused, it looks as the user's throttle";
  ASSERT_TRUE(TabTo(w, stbd));
  const QImage listening = port->grab().toImage();
  EXPECT_FALSE(listening == usersUnfocused) << "it looks as the user's throttle";
  EXPECT_FALSE(listening == listeningFocused) << "its focus is not shown";
  EXPECT_EQ(Bluish(listening), 0) << "its groove and ticks keep the highlight of a movable slider";
  if (const char* dir = std::getenv("TW_GRAB_DIR")) {
    usersUnfocused.save(QString(dir) + "/throttle_user.png");
    usersFocused.save(QString(dir) + "/throttle_user_focused.png");
    listening.save(QString(dir) + "/throttle_listening.png");
    listeningFocused.save(QString(dir) + "/throttle_listening_focused.png");
  }
}

// A listening throttle follows the bus alone: the lock, the joystick and the at-anchor stop move the user's
// throttle, never the listening one nor its engine.
TEST_F(FormMainHelmTest, NothingButTheBusMovesAListeningThrottle) {
  FOptions.SetDouble("EngineMaxSpeed", 50);
  FOptions.SetBool("DualEngineSimulation", true);
  ASSERT_TRUE(Open());
  TFormMain& form = *FForm;
  TSimulatorMain& engine = form.Engine();
  auto* panel = form.PanelThrottle();
  QSlider* port = panel->ControlPortThrottle();
  QSlider* stbd = panel->ControlStbdThrottle();
  panel->CBLockThrottle()->setChecked(true);
  port->setValue(0);
  stbd->setValue(0);
  RightClick(port);
  ASSERT_TRUE(test::WaitUntil([&] { return form.PopupMenuParameters()->isVisible(); }, 2000));
  form.PopupMenuParameters()->ActionListenNMEA2000()->trigger();
  form.PopupMenuParameters()->hide();
  engine.MessageHandlers.HandleMsg(test::EngineRapidUpdate(0, 1200));
  ASSERT_TRUE(test::WaitUntil([&] { return port->value() == 1200; }, 2000));
  stbd->setFocus(Qt::TabFocusReason);
  QTest::keyClick(stbd, Qt::Key_PageUp);  // through the lock
  ASSERT_NE(stbd->value(), 0);
  EXPECT_EQ(port->value(), 1200) << "the lock";
  TJoystickSteering& stick = form.JoystickInput().Steering();
  stick.ApplyJoystickPosition(0, stick.Joystick().MinY());
  EXPECT_EQ(port->value(), 1200) << "the joystick";
  engine.StopThrottles();  // the at-anchor window at its start
  EXPECT_EQ(port->value(), 1200) << "at anchor";
  EXPECT_EQ(stbd->value(), 0) << "at anchor, the user's throttle stops";
  EXPECT_NEAR(engine.Engine1.DataSourceSpeed.GetValue(), 20, 1e-9);
}

// The pages that hold W come to the front.
void ShowPagesOf(QWidget* W) {
  for (QWidget* c = W; c->parentWidget() && c->parentWidget()->parentWidget(); c = c->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(c->parentWidget()->parentWidget()); tabs && tabs->indexOf(c) >= 0)
      tabs->setCurrentIndex(tabs->indexOf(c));
}

// The main window's frame that shows Cell, its pages brought to the front (null: no frame shows it).
TFrameSimulatorValueWidget* ShownFrameOf(TFormMain& form, TFrameSimulatorValue& Cell) {
  for (auto* f : form.findChildren<TFrameSimulatorValueWidget*>())
    if (&f->Cell() == &Cell) {
      TPageControlMisc* pages = form.Pages()->PageControlMisc;
      for (QWidget* c = f; c; c = c->parentWidget())
        if (pages->PageIndex(c) >= 0) pages->SetActivePageIndex(pages->PageIndex(c));
      ShowPagesOf(f);
      return f;
    }
  return nullptr;
}

// A listening value frame refuses the user's changes but keeps a part the keys reach, where its menu undoes the
// listening; then it takes the user's values again.
TEST_F(FormMainHelmTest, AListeningValueFrameKeepsAPartTheKeysReach) {
  ASSERT_TRUE(Open(true));
  TFormMain& form = *FForm;
  QWindow* w = form.windowHandle();
  const struct {
    const char* name;
    TFrameSimulatorValue* cell;
    std::function<void(QWidget*)> change;  // the user's keys on the part that has the focus
  } cases[] = {
      {"gear", &form.Engine().Engine1.DataSourceGear,
       [](QWidget* part) {
         // The keys stop at the engaged gear, neutral: the arrow engages the gear beside it, reverse.
         QTest::keyClick(part, Qt::Key_Left);
       }},
      {"speed", &form.Engine().Engine1.DataSourceSpeed,
       [](QWidget* part) {
         QTest::keyClick(part, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(part, "7");
         QTest::keyClick(part, Qt::Key_Return);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFrameSimulatorValueWidget* frame = nullptr;
    for (auto* f : form.findChildren<TFrameSimulatorValueWidget*>())
      if (&f->Cell() == c.cell) frame = f;
    ASSERT_NE(frame, nullptr);
    ShowPagesOf(frame);
    RightClick(frame);
    ASSERT_TRUE(test::WaitUntil([&] { return form.PopupMenuParameters()->isVisible(); }, 2000));
    form.PopupMenuParameters()->ActionListenNMEA2000()->trigger();
    form.PopupMenuParameters()->hide();
    ASSERT_TRUE(c.cell->ReadOnly());
    QWidget* stop = nullptr;
    for (QWidget* part : frame->findChildren<QWidget*>())
      if (!stop && part->isEnabled() && part->isVisibleTo(frame) && (part->focusPolicy() & Qt::TabFocus)) stop = part;
    ASSERT_NE(stop, nullptr) << "a listening value frame cannot be reached from the keys, so its menu cannot undo it";
    frame->window()->activateWindow();
    stop->setFocus(Qt::TabFocusReason);  // as Tab brings it there
    const double before = c.cell->GetValue();
    c.change(stop);
    EXPECT_EQ(c.cell->GetValue(), before) << "the keys changed a listening value";
    stop->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), stop);
    ASSERT_TRUE(ChooseListenFromTheKeys(w, form.PopupMenuParameters(), stop));
    ASSERT_FALSE(c.cell->ReadOnly()) << "the menu did not undo the listening";
    stop->setFocus(Qt::TabFocusReason);
    c.change(stop);
    EXPECT_NE(c.cell->GetValue(), before) << "the frame takes no values from the keys again";
  }
}

// A read-only value's edit looks as a disabled one: grey text, not the black on white of an edit that takes keys.
TEST_F(FormMainHelmTest, AReadOnlyValueEditLooksGreyed) {
  ASSERT_TRUE(Open());
  auto* heading = FForm->findChild<QWidget*>("DataSourceCompassHeading")->findChild<QLineEdit*>();
  auto* deviation = FForm->findChild<QWidget*>("DataSourceDeviation")->findChild<QLineEdit*>();
  ASSERT_TRUE(heading && deviation);
  ASSERT_TRUE(heading->isReadOnly());
  ASSERT_FALSE(deviation->isReadOnly());
  const QPalette p = heading->palette();
  EXPECT_EQ(p.color(QPalette::Active, QPalette::Text), p.color(QPalette::Disabled, QPalette::Text));
  EXPECT_EQ(p.color(QPalette::Active, QPalette::Base), p.color(QPalette::Disabled, QPalette::Base));
  EXPECT_NE(p.color(QPalette::Active, QPalette::Text), deviation->palette().color(QPalette::Active, QPalette::Text));
  EXPECT_FALSE(heading->grab().toImage() == deviation->grab().toImage());
}

// The engine's gear frame, with its automatic gear on: read-only, its radio buttons greyed.
std::vector<QRadioButton*> ReadOnlyGears(TFormMain& form) {
  form.PanelThrottle()->CBAutoGearPort()->setChecked(true);
  TFrameSimulatorValueWidget* f = ShownFrameOf(form, form.Engine().Engine1.DataSourceGear);
  if (!f) return {};
  const auto buttons = f->findChildren<QRadioButton*>();
  return {buttons.begin(), buttons.end()};
}

// A screen reader hears a read-only list or radio button as read-only, and its actions change nothing.
TEST_F(FormMainHelmTest, AReadOnlyListIsReadOnlyToAScreenReader) {
  ASSERT_TRUE(Open(true));
  FForm->Pages()->PageControlMisc->SetActivePageIndex(11);
  auto* choices = FForm->findChild<QWidget*>("DataSourceThruster1DirectionControl")->findChild<QComboBox*>();
  ASSERT_TRUE(FForm->Engine().Frames["Thruster1DirectionControl"].ReadOnly());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(choices);
  EXPECT_TRUE(a->state().readOnly) << "a screen reader hears an ordinary, operable list";
  EXPECT_EQ(a->role(), QAccessible::ComboBox);
  ASSERT_NE(a->actionInterface(), nullptr);
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  a->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
  QTest::qWait(100);
  EXPECT_FALSE(choices->view()->isVisible());
  EXPECT_EQ(FForm->Engine().Frames["Thruster1DirectionControl"].GetValue(), 0);

  TFrameSimulatorValue& gear = FForm->Engine().Engine1.DataSourceGear;
  const auto gears = ReadOnlyGears(*FForm);
  ASSERT_FALSE(gears.empty());
  ASSERT_TRUE(gear.ReadOnly());
  const double before = gear.GetValue();
  for (QRadioButton* b : gears) {
    SCOPED_TRACE(b->text().toStdString());
    EXPECT_TRUE(ReadsAsReadOnly(b)) << "a screen reader hears an operable radio button";
    QAccessibleInterface* r = QAccessible::queryAccessibleInterface(b);
    EXPECT_EQ(r->role(), QAccessible::RadioButton);
    EXPECT_EQ(r->state().checked, b->isChecked());
    ASSERT_NE(r->actionInterface(), nullptr);
    for (const QString& action : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()})
      r->actionInterface()->doAction(action);
    EXPECT_EQ(gear.GetValue(), before);
  }
  // Taken by the user again, they are operable radio buttons again.
  FForm->PanelThrottle()->CBAutoGearPort()->setChecked(false);
  ASSERT_FALSE(gear.ReadOnly());
  for (QRadioButton* b : gears) EXPECT_FALSE(QAccessible::queryAccessibleInterface(b)->state().readOnly);
  QRadioButton* other = gears[0]->isChecked() ? gears[1] : gears[0];
  QAccessible::queryAccessibleInterface(other)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(test::WaitUntil([&] { return other->isChecked(); }, 1000));  // an animated click
  EXPECT_NE(gear.GetValue(), before);
}

// A greyed radio button still shows the keyboard focus in the highlight's colour, unfocused it shows none.
TEST_F(FormMainHelmTest, AReadOnlyRadioButtonShowsTheFocus) {
  ASSERT_TRUE(Open(true));
  const auto gears = ReadOnlyGears(*FForm);
  ASSERT_FALSE(gears.empty());
  // The keys reach the checked one of the radio buttons.
  QRadioButton* shown = nullptr;
  for (QRadioButton* b : gears)
    if (b->isChecked()) shown = b;
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->isVisible());
  // Focused from the keys: the window then shows where the keyboard is.
  shown->setFocus(Qt::TabFocusReason);
  shown->window()->setAttribute(Qt::WA_KeyboardFocusChange);
  ASSERT_TRUE(shown->hasFocus());
  const QImage focused = shown->grab().toImage();
  FForm->PanelThrottle()->ControlPortThrottle()->setFocus(Qt::TabFocusReason);
  ASSERT_FALSE(shown->hasFocus());
  const QImage unfocused = shown->grab().toImage();
  EXPECT_GT(Bluish(focused), 0) << "the focus on a greyed radio button is not shown in the highlight";
  EXPECT_EQ(Bluish(unfocused), 0) << "an unfocused greyed radio button shows the highlight";
  if (const char* dir = std::getenv("TW_GRAB_DIR")) {
    focused.save(QString(dir) + "/gear_read_only_focused.png");
    unfocused.save(QString(dir) + "/gear_read_only.png");
  }
}

// Tab (and Shift+Tab) into the gear lands on the gear that is engaged, whoever set it: the arrows that would move
// to it are refused while the gear is read-only, so a keyboard user reads it only there. The engaged gear moves
// after the keys have been in the frame, so a stop left behind by an earlier visit is caught too.
TEST_F(FormMainHelmTest, TabEntersAReadOnlyGearAtItsCheckedButton) {
  ASSERT_TRUE(Open(true));
  TFormMain& form = *FForm;
  QWindow* w = form.windowHandle();
  TFrameSimulatorValue& gear = form.Engine().Engine1.DataSourceGear;
  TFrameSimulatorValueWidget* frame = ShownFrameOf(form, gear);
  ASSERT_NE(frame, nullptr);
  const auto buttons = frame->findChildren<QRadioButton*>();
  ASSERT_EQ(buttons.size(), 3);
  form.PanelThrottle()->CBAutoGearPort()->setChecked(false);
  ASSERT_FALSE(gear.ReadOnly());
  // The first gear button the focus reaches, Tab pressed from outside the frame round the window.
  const auto entered = [&](bool back) -> QWidget* {
    form.activateWindow();
    form.PanelThrottle()->ControlPortThrottle()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 400; ++i) {
      QTest::keyClick(w, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
      QWidget* at = QApplication::focusWidget();
      if (at && at->parentWidget() && buttons.contains(qobject_cast<QRadioButton*>(at))) return at;
      if (at == form.PanelThrottle()->ControlPortThrottle()) return nullptr;  // round the window
    }
    return nullptr;
  };
  const auto text = [](QWidget* b) {
    return b ? static_cast<QAbstractButton*>(b)->text().toStdString() : std::string("nothing");
  };
  const struct {
    const char* name;
    bool listening;  // the gear follows the bus
    double value;    // the gear set meanwhile by the program
    bool back;       // Shift+Tab
  } cases[] = {
      {"the user's gear, Tab", false, 0, false},       {"the user's gear moved by the program", false, 1, false},
      {"the user's gear, Shift+Tab", false, 0, true},  {"listening, Tab", true, 1, false},
      {"listening, the gear moved by the bus", true, 0, false}, {"listening, Shift+Tab", true, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.listening != gear.ReadOnly()) {
      RightClick(frame);
      ASSERT_TRUE(test::WaitUntil([&] { return form.PopupMenuParameters()->isVisible(); }, 2000));
      form.PopupMenuParameters()->ActionListenNMEA2000()->trigger();
      form.PopupMenuParameters()->hide();
      ASSERT_EQ(gear.ReadOnly(), c.listening);
    }
    gear.SetValue(c.value);
    QWidget* engaged = nullptr;
    for (QRadioButton* b : buttons)
      if (b->isChecked()) engaged = b;
    ASSERT_NE(engaged, nullptr);
    QWidget* at = entered(c.back);
    EXPECT_EQ(at, engaged) << "the keys enter the gear at " << text(at) << ", the engaged gear is "
                           << text(engaged);
  }
}

// A gear with no value to show (not available, or no number at all) checks none of its buttons: each keeps its
// Tab stop, so the keys still reach the gear, the user's and a listening one alike.
TEST_F(FormMainHelmTest, AGearWithNoValueKeepsEveryButtonATabStop) {
  ASSERT_TRUE(Open(true));
  TFormMain& form = *FForm;
  QWindow* w = form.windowHandle();
  TFrameSimulatorValue& gear = form.Engine().Engine1.DataSourceGear;
  TFrameSimulatorValueWidget* frame = ShownFrameOf(form, gear);
  ASSERT_NE(frame, nullptr);
  const auto buttons = frame->findChildren<QRadioButton*>();
  ASSERT_EQ(buttons.size(), 3);
  form.PanelThrottle()->CBAutoGearPort()->setChecked(false);
  ASSERT_FALSE(gear.ReadOnly());
  // The gear button Tab comes to first from the throttle, round the window (nothing: the keys never reach it).
  const auto reached = [&]() -> QWidget* {
    form.activateWindow();
    form.PanelThrottle()->ControlPortThrottle()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 400; ++i) {
      QTest::keyClick(w, Qt::Key_Tab);
      QWidget* at = QApplication::focusWidget();
      if (at && buttons.contains(qobject_cast<QRadioButton*>(at))) return at;
      if (at == form.PanelThrottle()->ControlPortThrottle()) return nullptr;
    }
    return nullptr;
  };
  const struct {
    const char* name;
    double value;
    bool listening;
  } cases[] = {
      {"not available", N2kDoubleNA, false},
      {"no number", std::numeric_limits<double>::quiet_NaN(), false},
      {"listening, not available", N2kDoubleNA, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.listening != gear.ReadOnly()) {
      RightClick(frame);
      ASSERT_TRUE(test::WaitUntil([&] { return form.PopupMenuParameters()->isVisible(); }, 2000));
      form.PopupMenuParameters()->ActionListenNMEA2000()->trigger();
      form.PopupMenuParameters()->hide();
      ASSERT_EQ(gear.ReadOnly(), c.listening);
    }
    // A gear engaged first: its button was the one stop, the others had none.
    gear.SetValue(1);
    gear.SetValue(c.value);
    for (QRadioButton* b : buttons) {
      SCOPED_TRACE(b->text().toStdString());
      EXPECT_FALSE(b->isChecked());
      EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_NE(reached(), nullptr) << "Tab never reaches the gear";
  }
}

// A screen reader is told as the gear starts to follow the automatic gear and as it is the user's again: each radio
// button says it became read-only, then operable, and says so as the checkable radio button it stays, its check
// kept.
TEST_F(FormMainHelmTest, AScreenReaderIsToldTheGearBecameReadOnly) {
  ASSERT_TRUE(Open(true));
  FForm->PanelThrottle()->CBAutoGearPort()->setChecked(false);
  ASSERT_FALSE(FForm->Engine().Engine1.DataSourceGear.ReadOnly());
  test::AccessibilityListener reader;
  ASSERT_TRUE(reader.Active());
  const auto gears = ReadOnlyGears(*FForm);
  ASSERT_EQ(gears.size(), 3u);
  ASSERT_TRUE(FForm->Engine().Engine1.DataSourceGear.ReadOnly());
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "to read-only" : "to the user's");
    if (!readOnly) {
      reader.Clear();
      FForm->PanelThrottle()->CBAutoGearPort()->setChecked(false);
    }
    for (QRadioButton* b : gears) {
      SCOPED_TRACE(b->text().toStdString());
      std::vector<test::HeardEvent> told;
      for (const test::HeardEvent& e : reader.Of(QAccessible::StateChanged))
        if (e.Object == b && e.Changed.readOnly) told.push_back(e);
      ASSERT_EQ(told.size(), 1u) << "a screen reader is not told the gear became "
                                 << (readOnly ? "read-only" : "operable");
      EXPECT_EQ(told[0].State.readOnly, readOnly);
      EXPECT_EQ(told[0].Role, QAccessible::RadioButton);
      EXPECT_TRUE(told[0].State.checkable) << "told of as a radio button that takes no check";
      EXPECT_EQ(told[0].State.checked, b->isChecked());
    }
  }
}

// No click, key or wheel turn of the user changes a read-only list or radio button, nor opens the list.
TEST_F(FormMainHelmTest, TheUsersGesturesChangeNoReadOnlyControl) {
  ASSERT_TRUE(Open(true));
  FForm->Pages()->PageControlMisc->SetActivePageIndex(11);
  auto* choices = FForm->findChild<QWidget*>("DataSourceThruster1DirectionControl")->findChild<QComboBox*>();
  TFrameSimulatorValue& direction = FForm->Engine().Frames["Thruster1DirectionControl"];
  ASSERT_TRUE(direction.ReadOnly());
  ASSERT_GT(choices->count(), 1);
  const struct {
    const char* name;
    std::function<void(QWidget*)> gesture;
  } gestures[] = {
      {"Alt+Down", [](QWidget* c) { QTest::keyClick(c, Qt::Key_Down, Qt::AltModifier); }},
      {"F4", [](QWidget* c) { QTest::keyClick(c, Qt::Key_F4); }},
      {"Down", [](QWidget* c) { QTest::keyClick(c, Qt::Key_Down); }},
      {"End", [](QWidget* c) { QTest::keyClick(c, Qt::Key_End); }},
      {"Space", [](QWidget* c) { QTest::keyClick(c, Qt::Key_Space); }},
      {"click", [](QWidget* c) { QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center()); }},
      {"wheel",
       [](QWidget* c) {
         const QPointF at = c->rect().center();
         QWheelEvent down(at, c->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
         QApplication::sendEvent(c, &down);
       }},
  };
  for (const auto& g : gestures) {
    SCOPED_TRACE(g.name);
    choices->setFocus(Qt::TabFocusReason);
    const int index = choices->currentIndex();
    g.gesture(choices);
    QTest::qWait(50);
    EXPECT_FALSE(choices->view()->isVisible()) << "the read-only list opened";
    choices->hidePopup();
    EXPECT_EQ(choices->currentIndex(), index);
    EXPECT_EQ(direction.GetValue(), 0);
  }
  TFrameSimulatorValue& gear = FForm->Engine().Engine1.DataSourceGear;
  const auto gears = ReadOnlyGears(*FForm);
  ASSERT_FALSE(gears.empty());
  const double before = gear.GetValue();
  std::vector<bool> shown;
  for (QRadioButton* b : gears) shown.push_back(b->isChecked());
  for (QRadioButton* b : gears)
    for (const auto& g : gestures) {
      SCOPED_TRACE(b->text().toStdString() + " " + g.name);
      b->setFocus(Qt::TabFocusReason);
      g.gesture(b);
      EXPECT_EQ(gear.GetValue(), before);
      for (size_t i = 0; i < gears.size(); ++i) EXPECT_EQ(gears[i]->isChecked(), shown[i]);
    }
}

// The value menu is for the values the main window sends. The value frames of the windows it opens (the options'
// limits, the at-anchor window's settings) keep their own right click: the menu does not open there, and nothing
// can mark them as not sent.
TEST_F(FormMainHelmTest, TheValueMenuIsOnlyTheMainWindowsValueControls) {
  test::TestOptions options;
  options.Ports("", "");
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TPopupMenuParameters* menu = form.PopupMenuParameters();
  ASSERT_NE(menu, nullptr);
  auto* depth = form.findChild<TFrameSimulatorValueWidget*>("DataSourceDepth");
  ASSERT_NE(depth, nullptr);
  RightClick(depth);
  ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 2000)) << "the main window's own value";
  EXPECT_TRUE(menu->ActionCopyControlNameToClipboard()->text().contains("Depth"));
  menu->hide();

  form.FormOptions()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.FormOptions()));
  const auto limits = form.FormOptions()->findChildren<TFrameSimulatorValueWidget*>();
  ASSERT_FALSE(limits.empty());
  form.findChild<QAction*>("ActionAtAnchorSimulation")->trigger();
  ASSERT_NE(form.FormAtAnchor(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.FormAtAnchor()));
  const struct {
    const char* where;
    TFrameSimulatorValueWidget* frame;
  } others[] = {
      {"the options window's first limit", limits.front()},
      {"the options window's last limit", limits.back()},
      {"the at-anchor window's alarm radius", form.FormAtAnchor()->EditAlarmRadius},
  };
  for (const auto& o : others) {
    SCOPED_TRACE(o.where);
    RightClick(o.frame);
    QTest::qWait(100);
    EXPECT_FALSE(menu->isVisible()) << "the value menu opened on \"" << o.frame->objectName().toStdString()
                                    << "\": " << menu->ActionCopyControlNameToClipboard()->text().toStdString();
    if (menu->isVisible()) {
      // What a user may then choose: "Enabled on sent message".
      menu->ActionParameterEnabled()->trigger();
      menu->hide();
    }
    EXPECT_TRUE(o.frame->Cell().EnabledExt());
    EXPECT_FALSE(o.frame->autoFillBackground()) << "painted in the colour of a value not sent";
  }
  form.FormOptions()->hide();
  form.FormAtAnchor()->close();

  // The main window's values keep the menu after the other windows had their right clicks.
  RightClick(depth);
  EXPECT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 2000));
  menu->hide();
  form.close();
}

// A keyboard user asks for a value's menu as for the program's other menus (the consoles, the device list, the
// PGN rows): Shift+F10 or the menu key on a value's edit, or on a throttle, opens the value menu for that value, on
// its first command; the platform may make neither key a menu event of its own. Where it does (the menu key on
// X11: a menu event for the focused control, then the key press itself), the menu opens once. Another window's
// value opens no value menu.
TEST_F(FormMainHelmTest, ShiftF10AndTheMenuKeyOpenTheValueMenuOfTheFocusedValue) {
  test::TestOptions options;
  options.Ports("", "");
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  TPopupMenuParameters* menu = form.PopupMenuParameters();
  ASSERT_NE(menu, nullptr);
  int opened = 0;
  QObject::connect(menu, &QMenu::aboutToShow, menu, [&] { ++opened; });
  auto* depth = form.findChild<TFrameSimulatorValueWidget*>("DataSourceDepth");
  ASSERT_NE(depth, nullptr);
  // The menu key as X11 delivers it: the window's menu event from the keyboard, which reaches the focused
  // control, then the key press, which reaches whatever has the keyboard by then.
  const auto x11MenuKey = [](QWidget* focused) {
    QWindow* window = focused->window()->windowHandle();
    QContextMenuEvent asked(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(window, &asked);
    QTest::keyClick(window, Qt::Key_Menu);
  };
  const struct {
    const char* name;
    std::function<void(QWidget*)> press;
  } keys[] = {
      {"Shift+F10", [](QWidget* w) { QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier); }},
      {"the menu key", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Menu); }},
      {"the menu key on X11", x11MenuKey},
  };
  const struct {
    const char* what;
    QWidget* control;
    const char* link;
  } controls[] = {{"the depth's edit", depth->EditValue(), "\"Depth\""},
                  {"the port throttle", form.PanelThrottle()->ControlPortThrottle(), "\"Engine1.Speed\""}};
  for (const auto& c : controls)
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(c.what) + ", " + k.name);
      c.control->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(test::WaitUntil([&] { return QApplication::focusWidget() == c.control; }, 1000));
      opened = 0;
      k.press(c.control);
      if (!test::WaitUntil([&] { return menu->isVisible(); }, 1000)) {
        ADD_FAILURE() << "no value menu";
        continue;
      }
      QTest::qWait(50);
      EXPECT_EQ(opened, 1) << "the menu opened more than once";
      EXPECT_TRUE(menu->isVisible());
      EXPECT_TRUE(menu->ActionCopyControlNameToClipboard()->text().contains(c.link))
          << menu->ActionCopyControlNameToClipboard()->text().toStdString();
      EXPECT_EQ(menu->activeAction(), menu->ActionParameterEnabled()) << "the menu does not start at its first command";
      menu->hide();
    }
  // Not on another window's value.
  form.findChild<QAction*>("ActionAtAnchorSimulation")->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.FormAtAnchor()));
  form.FormAtAnchor()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.FormAtAnchor()));
  QLineEdit* radius = form.FormAtAnchor()->EditAlarmRadius->EditValue();
  for (const auto& k : keys) {
    SCOPED_TRACE(std::string("the at-anchor window's alarm radius, ") + k.name);
    radius->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::WaitUntil([&] { return QApplication::focusWidget() == radius; }, 1000));
    k.press(radius);
    QTest::qWait(50);
    EXPECT_FALSE(menu->isVisible());
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
  form.FormAtAnchor()->close();
  form.close();
}

// The value edit of a window without the value menu (the options' limits, the at-anchor window's settings) keeps
// the edit menu every other edit of that window has (cut, copy, paste); the main window's value edits open the
// value menu in its place.
TEST_F(FormMainHelmTest, AnotherWindowsValueEditKeepsItsEditMenu) {
  test::TestOptions options;
  options.Ports("", "");
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.FormOptions()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.FormOptions()));
  const auto limits = form.FormOptions()->findChildren<TFrameSimulatorValueWidget*>();
  ASSERT_FALSE(limits.empty());
  form.findChild<QAction*>("ActionAtAnchorSimulation")->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.FormAtAnchor()));
  const struct {
    const char* where;
    QLineEdit* edit;
    bool valueMenu;
  } cases[] = {
      {"the at-anchor window's alarm radius", form.FormAtAnchor()->EditAlarmRadius->EditValue(), false},
      {"the options window's first limit", limits.front()->EditValue(), false},
      {"the main window's depth", form.findChild<TFrameSimulatorValueWidget*>("DataSourceDepth")->EditValue(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    RightClick(c.edit);
    QTest::qWait(50);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "a right click on the edit opens nothing";
    EXPECT_EQ(popup->objectName().toStdString(), c.valueMenu ? "PopupMenuParameters" : "qt_edit_menu");
    popup->close();
  }
  form.FormOptions()->hide();
  form.FormAtAnchor()->close();
  form.close();
}

// The options set the ranges the helm shows: the throttles' RPM (its label and both sliders), the altitude bar's
// top, the elevator's whole degrees and the rudder's end stops. A maximum beyond what a slider can hold shows at the
// slider's own limit, and the controls still work.
TEST_F(FormMainHelmTest, TheOptionsSetTheRangesOfThrottlesAltitudeElevatorAndRudder) {
  constexpr int kMost = std::numeric_limits<int>::max();
  const double deg = M_PI / 180;
  test::TestOptions options;
  options.Ports("", "");
  options.SetBool("DualEngineSimulation", true);
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TSimulatorMain& engine = form.Engine();
  TPanelThrottle* panel = form.PanelThrottle();
  QSlider* port = panel->ControlPortThrottle();
  QScrollBar* altitude = form.PanelAltitude()->SBAltitude();
  QScrollBar* elevator = form.PanelAltitude()->SBElevator();
  auto* rudderFrame = form.findChild<TFrameSimulatorSliderValueWidget*>("DataSourceRudder");
  ASSERT_NE(rudderFrame, nullptr);
  QScrollBar* rudder = rudderFrame->Slider();
  const struct {
    const char* what;
    double engineMax, altitudeMax, elevatorMax, rudderMax;  // rev/s, m, rad, rad
    int rpm, altitudeTop, elevatorDegrees;
  } cases[] = {
      {"as built in", 50, 30000, 20 * deg, 45 * deg, 3000, 30000, 20},
      {"smaller", 40, 1234.6, 15.4 * deg, 30 * deg, 2400, 1235, 15},
      {"larger", 70, 50000, 25.6 * deg, 60 * deg, 4200, 50000, 26},
      {"beyond what a slider holds", 1.5e9, 5e9, 20 * deg, 45 * deg, kMost, kMost, 20},
      {"an elevator angle of more degrees than a scroll bar holds", 50, 30000, 7.49e7, 45 * deg, 3000, 30000, kMost},
      {"an elevator angle far beyond a scroll bar", 50, 30000, 1e12, 45 * deg, 3000, 30000, kMost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    options.SetDouble("EngineMaxSpeed", c.engineMax);
    options.SetDouble("MaxAltitude", c.altitudeMax);
    options.SetDouble("ElevatorMaxAngle", c.elevatorMax);
    options.SetDouble("RudderMaxAngle", c.rudderMax);
    form.ApplyOptions();
    EXPECT_EQ(panel->LabelRPM()->text().toStdString(), "Max. " + std::to_string(c.rpm) + " RPM");
    for (QSlider* s : {port, panel->ControlStbdThrottle()}) {
      EXPECT_EQ(s->maximum(), c.rpm);
      EXPECT_EQ(s->minimum(), -c.rpm);
    }
    // The throttle moves its engine.
    port->setValue(1200);
    EXPECT_DOUBLE_EQ(engine.Engine1.EngineSignedSpeed(), 20);
    port->setValue(0);
    EXPECT_EQ(altitude->maximum(), c.altitudeTop);
    EXPECT_EQ(altitude->minimum(), -10);
    // The bar grows upwards from its minimum.
    altitude->setValue(altitude->maximum() + altitude->minimum() - 500);
    EXPECT_DOUBLE_EQ(engine.Frames["Altitude"].GetValue(), 500);
    EXPECT_EQ(elevator->maximum(), c.elevatorDegrees);
    EXPECT_EQ(elevator->minimum(), -c.elevatorDegrees);
    // The rudder's slider ends at the options' angle each way.
    rudder->setValue(rudder->maximum());
    EXPECT_NEAR(engine.Frames["Rudder"].GetValue(), c.rudderMax, 1e-9);
    rudder->setValue(rudder->minimum());
    EXPECT_NEAR(engine.Frames["Rudder"].GetValue(), -c.rudderMax, 1e-9);
  }
  form.close();
}

}  // namespace
}  // namespace tidewell
