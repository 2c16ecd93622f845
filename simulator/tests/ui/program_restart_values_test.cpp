// What a user left at the close comes back at the next start, as main starts the program on its options file: an
// engine run faster than the built-in throttle maximum, under a maximum the options raise, starts at that speed and
// is saved at it again; the helm's automatic gears and throttle lock hold; an at-anchor setting comes back as set.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "foundation/ui/ini_controls.h"
#include "node/ui/form_options.h"
#include "node/ui/frame_pgn_options_view.h"
#include "platform/program_file.h"
#include "simulator/engine_frame.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/ui/form_at_anchor_simulation.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/helm_panel.h"
#include "simulator/ui/parameter_popup_menu.h"
#include "simulator/ui/simulator_slider_value_frame_widget.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_restart_values_test {
namespace {

namespace fs = std::filesystem;

// The engine speed (rev/s) the options file holds for Engine1; NaN without one.
double SavedEngine1Speed(const fs::path& file) {
  std::smatch m;
  const std::string text = test::TempDir::Read(file);
  static const std::regex line(R"((?:^|\n)Engine1\.Speed=([^\r\n]*))");
  if (!std::regex_search(text, m, line)) return NAN;
  return std::stod(m[1].str());
}

class ProgramRestartValues : public test::QtTestCase {
 protected:
  test::TempDir dir;
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (dir / "config").string()};
  test::ScopedEnv FDataHome{"XDG_DATA_HOME", (dir / "data").string()};
  test::ScopedEnv FNoServer{"TW_GPS_ELEMENTS_SERVER", ""};
};

TEST_F(ProgramRestartValues, AnEngineFasterThanTheBuiltInThrottleMaximumStartsAndIsSavedAtItsSpeed) {
  // 70 rev/s: 4200 RPM, above the 3000 RPM the throttles allow before the options apply.
  const fs::path options = dir.Write("boat/options.ini", "[FormOptions-Params]\r\nEngineMaxSpeed=70\r\n");
  {
    test::ProgramUnderTest program;
    ASSERT_TRUE(program.Start(options));
    TPanelThrottle* throttle = program.Main().PanelThrottle();
    ASSERT_EQ(throttle->LabelRPM()->text().toStdString(), "Max. 4200 RPM");
    throttle->ControlPortThrottle()->setValue(4000);
    EXPECT_NEAR(program.Main().Engine().Engine1.DataSourceSpeed.GetValue() * 60, 4000, 1e-6);
    ASSERT_TRUE(program.CloseMain());
    program.Stop();
  }
  EXPECT_NEAR(SavedEngine1Speed(options) * 60, 4000, 1e-6) << test::TempDir::Read(options);
  {
    test::ProgramUnderTest program;
    ASSERT_TRUE(program.Start(options));
    QTest::qWait(300);  // a few motion and display passes
    TPanelThrottle* throttle = program.Main().PanelThrottle();
    EXPECT_EQ(throttle->ControlPortThrottle()->value(), 4000);
    EXPECT_NEAR(program.Main().Engine().Engine1.DataSourceSpeed.GetValue() * 60, 4000, 1e-6);
    ASSERT_TRUE(program.CloseMain());
    program.Stop();
  }
  EXPECT_NEAR(SavedEngine1Speed(options) * 60, 4000, 1e-6) << "the second close saved another speed";
}

// A user moves a throttle, saves the settings as another file, declines to start on it and closes: the settings
// the program runs on (the user's own, or the options file it was started on) keep the throttle where it was
// left, and so does the file saved.
TEST_F(ProgramRestartValues, AThrottleMovedBeforeSaveSettingsAsStandsThereAtTheNextStart) {
  for (const bool onOptionsFile : {false, true}) {
    SCOPED_TRACE(onOptionsFile ? "started with -options" : "the user's own settings");
    fs::remove_all(dir / "config");
    const fs::path copy = dir / (onOptionsFile ? "copy-o.ini" : "copy.ini");
    std::vector<std::string> args;
    if (onOptionsFile) args = {"-options", dir.Write("boat/options.ini", "[FormOptions-Params]\r\n").string()};
    {
      test::ProgramUnderTest program;
      program.Launch(args);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Main()));
      program.Main().PanelThrottle()->ControlPortThrottle()->setValue(2000);
      int asked = 0;
      program.Main().AskYesNo = [&](const std::string&) {
        ++asked;
        return false;
      };
      program.Main().SaveSettingsAs(copy.string());
      EXPECT_EQ(asked, 1) << "saving another file offers to activate it";
      ASSERT_TRUE(program.CloseMain());
      program.Stop();
    }
    EXPECT_NEAR(SavedEngine1Speed(copy) * 60, 2000, 1e-6) << test::TempDir::Read(copy);
    {
      test::ProgramUnderTest program;
      program.Launch(args);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Main()));
      QTest::qWait(300);  // a few motion and display passes
      EXPECT_EQ(program.Main().PanelThrottle()->ControlPortThrottle()->value(), 2000);
      ASSERT_TRUE(program.CloseMain());
      program.Stop();
    }
  }
}

// A row's source set in the options and taken with OK, then "Save settings as" another file that the user
// declines to start on: the close still writes the row into the file in use, and the next start on it runs the
// row from that source.
TEST_F(ProgramRestartValues, ARowSourceTakenWithOkBeforeSaveSettingsAsIsInTheFileInUseAtTheNextStart) {
  const fs::path inUse = dir.Write("boat/a.ini", "[FormOptions-Params]\r\nDualEngineSimulation=0\r\n");
  QString rowName;
  {
    test::ProgramUnderTest program;
    ASSERT_TRUE(program.Start(inUse));
    TFormMain& m = program.Main();
    TFramePGNOptionsView* view = m.FormOptions()->ViewsOnTab(nullptr).front();
    rowName = view->objectName();
    m.RunOptionsDialog = [&](TFormOptions& w) {
      w.show();
      view->EditSource->setFocus();
      view->EditSource->selectAll();
      QTest::keyClicks(view->EditSource, "77");
      const bool ok = w.ButtonOKClick();
      w.hide();
      return ok;
    };
    m.ActionOptionsExecute();
    ASSERT_EQ(view->Row().Source(), 77);
    m.SaveSettingsFileDialog = [&] { return (dir / "boat/copy.ini").string(); };
    m.AskYesNo = [](const std::string&) { return false; };  // not started on
    m.ActionSaveSettingsExecute();
    ASSERT_TRUE(program.CloseMain());
    program.Stop();
  }
  EXPECT_NE(test::TempDir::Read(inUse).find(rowName.toStdString() + ".EditSource=77"), std::string::npos)
      << test::TempDir::Read(inUse);
  test::ProgramUnderTest program;
  ASSERT_TRUE(program.Start(inUse));
  bool found = false;
  for (TFramePGNOptionsView* v : program.Main().FormOptions()->ViewsOnTab(nullptr))
    if (v->objectName() == rowName) {
      found = true;
      EXPECT_EQ(v->Row().Source(), 77) << "the next start lost the source taken with OK";
    }
  EXPECT_TRUE(found) << rowName.toStdString();
  ASSERT_TRUE(program.CloseMain());
  program.Stop();
}

// The program's folder, as a test places it: what ProgramFile answers for the life of the object.
class ScopedProgramFile {
 public:
  explicit ScopedProgramFile(const fs::path& file) { SetProgramFile(file); }
  ~ScopedProgramFile() { SetProgramFile({}); }
  ScopedProgramFile(const ScopedProgramFile&) = delete;
  ScopedProgramFile& operator=(const ScopedProgramFile&) = delete;
};

// A user keeps the options file beside the program and starts it with "-options %PROGDIR%\x.ini" (or with '/'),
// from another folder: that file is the one read, named in the caption, saved at the close (not one of that name
// under the working folder), the one the program restarts on, and no other file to activate when saved as; the
// restarted program reads back what the first one left.
TEST_F(ProgramRestartValues, AnOptionsFileNamedFromTheProgramFolderIsReadSavedAndRestartedOn) {
  for (const char* name : {"%PROGDIR%\\x.ini", "%PROGDIR%/x.ini"}) {
    SCOPED_TRACE(name);
    test::TempDir run;
    ScopedProgramFile program_file(run / "prog" / "Tidewell");
    test::ScopedCurrentDir cwd(run / "work");
    const fs::path options = run.Write("prog/x.ini", "[FormOptions-Params]\r\nEngineMaxSpeed=70\r\n");
    std::vector<std::vector<std::string>> restarts;
    {
      test::ProgramUnderTest program;
      program.Launch({"-options", name});
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Main()));
      EXPECT_EQ(program.Main().windowTitle().toStdString().rfind("Tidewell (x.ini), ", 0), 0u)
          << program.Main().windowTitle().toStdString();
      TPanelThrottle* throttle = program.Main().PanelThrottle();
      EXPECT_EQ(throttle->LabelRPM()->text().toStdString(), "Max. 4200 RPM");
      throttle->ControlPortThrottle()->setValue(4000);
      std::vector<std::string> asked;
      program.Main().AskYesNo = [&](const std::string& q) {
        asked.push_back(q);
        return false;
      };
      program.Main().SaveSettingsAs(options.string());
      EXPECT_TRUE(asked.empty()) << "saving onto the file in use offers to activate it";
      program.Main().Starter = [&](const std::vector<std::string>& args) { restarts.push_back(args); return true; };
      program.Main().RestartWithOptions("", true);
      ASSERT_TRUE(test::WaitUntil([&] { return !program.Main().isVisible(); }));
      program.Stop();
    }
    EXPECT_NEAR(SavedEngine1Speed(options) * 60, 4000, 1e-6) << test::TempDir::Read(options);
    std::vector<std::string> worked;
    for (const auto& e : fs::recursive_directory_iterator(run / "work")) worked.push_back(e.path().string());
    EXPECT_TRUE(worked.empty()) << "the start made " << worked[0];
    ASSERT_EQ(restarts, (std::vector<std::vector<std::string>>{{"-options", options.string()}}));

    test::ProgramUnderTest program;
    program.Launch(restarts[0]);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Main()));
    QTest::qWait(300);  // a few motion and display passes
    EXPECT_EQ(program.Main().PanelThrottle()->ControlPortThrottle()->value(), 4000);
    ASSERT_TRUE(program.CloseMain());
    program.Stop();
  }
}

// The helm switches a user left at the close (both automatic gears, the throttle lock) are what the next start runs
// with: the engines' automatic gears and a lock that moves the other throttle.
TEST_F(ProgramRestartValues, AutoGearsAndTheThrottleLockLeftCheckedHoldAtTheNextStart) {
  const fs::path options =
      dir.Write("boat/options.ini", "[FormOptions-Params]\r\nDualEngineSimulation=1\r\nEngineMaxSpeed=50\r\n");
  {
    test::ProgramUnderTest program;
    ASSERT_TRUE(program.Start(options));
    TPanelThrottle* p = program.Main().PanelThrottle();
    p->CBAutoGearPort()->setChecked(true);
    p->CBAutoGearStbd()->setChecked(true);
    p->CBLockThrottle()->setChecked(true);
    ASSERT_TRUE(program.CloseMain());
    program.Stop();
  }
  {
    test::ProgramUnderTest program;
    ASSERT_TRUE(program.Start(options));
    TSimulatorMain& engine = program.Main().Engine();
    TPanelThrottle* p = program.Main().PanelThrottle();
    EXPECT_TRUE(p->CBAutoGearPort()->isChecked());
    EXPECT_TRUE(p->CBAutoGearStbd()->isChecked());
    EXPECT_TRUE(p->CBLockThrottle()->isChecked());
    EXPECT_TRUE(engine.Engine1.AutoGear());
    EXPECT_TRUE(engine.Engine2.AutoGear());
    EXPECT_TRUE(engine.Engine2.DataSourceGear.ReadOnly()) << "the starboard gear is the automatic gear's";
    p->ControlPortThrottle()->setValue(1200);
    EXPECT_EQ(p->ControlStbdThrottle()->value(), 1200) << "the saved lock moves the other throttle";
    EXPECT_EQ(engine.Engine1.Gear(), N2kTG_Forward);
    EXPECT_EQ(engine.Engine2.Gear(), N2kTG_Forward);
    p->ControlPortThrottle()->setValue(0);
    ASSERT_TRUE(program.CloseMain());
    program.Stop();
  }
}

// The EditAlarmRadius line of a settings file; empty without one.
std::string SavedAlarmRadius(const fs::path& file) {
  std::smatch m;
  const std::string text = test::TempDir::Read(file);
  static const std::regex line(R"((?:^|\n)EditAlarmRadius=([^\r\n]*))");
  return std::regex_search(text, m, line) ? m[1].str() : std::string();
}

// A user sets the at-anchor window's alarm radius and right-clicks it, choosing "Enabled on sent message" should the
// main window's value menu open there: the radius is saved as set, not greyed, and the next start shows it so.
TEST_F(ProgramRestartValues, AnAtAnchorSettingRightClickedIsSavedAndRestartedNotGreyed) {
  const fs::path options = dir.Write("boat/options.ini", "[FormOptions-Params]\r\n");
  const auto openAtAnchor = [](TFormMain& m) {
    m.findChild<QAction*>("ActionAtAnchorSimulation")->trigger();
    return m.FormAtAnchor() && QTest::qWaitForWindowExposed(m.FormAtAnchor());
  };
  {
    test::ProgramUnderTest program;
    ASSERT_TRUE(program.Start(options));
    TFormMain& m = program.Main();
    ASSERT_TRUE(openAtAnchor(m));
    TFrameSimulatorSliderValueWidget* radius = m.FormAtAnchor()->EditAlarmRadius;
    radius->SliderCell().SetValue(120);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3), radius->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(radius, &click);
    QTest::qWait(100);
    TPopupMenuParameters* menu = m.PopupMenuParameters();
    if (menu->isVisible()) {
      menu->ActionParameterEnabled()->trigger();
      menu->hide();
    }
    ASSERT_TRUE(program.CloseMain());
    program.Stop();
  }
  const std::string saved = SavedAlarmRadius(options);
  EXPECT_NE(saved.find("120"), std::string::npos) << test::TempDir::Read(options);
  EXPECT_EQ(saved.find("EnabledExt"), std::string::npos) << saved;
  {
    test::ProgramUnderTest program;
    ASSERT_TRUE(program.Start(options));
    ASSERT_TRUE(openAtAnchor(program.Main()));
    TFrameSimulatorSliderValueWidget* radius = program.Main().FormAtAnchor()->EditAlarmRadius;
    EXPECT_DOUBLE_EQ(radius->SliderCell().GetValue(), 120);
    EXPECT_TRUE(radius->Cell().EnabledExt());
    EXPECT_FALSE(radius->autoFillBackground()) << "painted in the colour of a value not sent";
    ASSERT_TRUE(program.CloseMain());
    program.Stop();
  }
}

}  // namespace
}  // namespace program_restart_values_test
}  // namespace tidewell
