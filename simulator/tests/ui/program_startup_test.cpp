// The program's first start, as main starts it: the settings write error question is installed, the start-up
// windows exist in their order ("Create alert" and "Edit alarm" hidden beside the main window), the update
// check is only scheduled a week ahead, and the satellites may take their element sets from the internet. Its
// first exit writes the settings file in one pass, and the next start shows what the user left.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/date_time.h"
#include "foundation/help_file.h"
#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "node/send_schedule.h"
#include "simulator/satellites.h"
#include "simulator/ui/form_alarm_edit.h"
#include "simulator/ui/form_create_alert.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "simulator/ui/slider_value_frame.h"
#include "testsupport/file_events.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

TEST(ProgramStartup, FirstStartWindowsScheduleAndSatellites) {
  test::SettingsSandbox box(false);
  test::ScopedEnv noCache("XDG_DATA_HOME", (box.dir / "data").string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  const char* argv[] = {"Tidewell", nullptr};
  const TCommandLine cl = StartProgramProcess(1, argv);
  test::QtTestApp();
  InitProgramLibraries();
  EXPECT_TRUE(static_cast<bool>(YesNoMessageBoxHandler())) << "a failed settings write would go unasked";
  const double before = UtcToLocal(UtcNow());
  {
    TProgramWindows windows(cl);
    ASSERT_TRUE(test::WaitUntil([&] { return windows.Main().isVisible(); }));
    EXPECT_EQ(windows.CreateAlert().windowTitle(), "Create alert");
    EXPECT_EQ(windows.AlarmEdit().windowTitle(), "Edit alarm");
    EXPECT_FALSE(windows.CreateAlert().isVisible());
    EXPECT_FALSE(windows.AlarmEdit().isVisible());
    EXPECT_NE(FormSliderValueSettings(), nullptr);

    // No "NextUpdateCheckTime" yet: a week from now is written, no check is due, so the satellites may use the
    // internet (this run names no server).
    const double next = ReadSettingFloat("F", "Common", "NextUpdateCheckTime", 0);
    EXPECT_GE(next, before + 7);
    EXPECT_LE(next, UtcToLocal(UtcNow()) + 7);
    EXPECT_TRUE(Satellites().InternetDataAllowed());
    // Kept in the user's own key (order "F").
    EXPECT_NE(test::TempDir::Read(box.UserKeyFile()).find("NextUpdateCheckTime"), std::string::npos);
    windows.Main().close();
  }
  FinishProgramLibraries();
}

// The first exit on a fresh settings folder used to rewrite the whole settings file (with a flush to disk) once
// for each of its hundreds of values. Watched from outside, it now puts the file in place at most twice (the main
// window's values and the options in one pass, what the windows write as they go in another), the file holds
// everything (the options window's devices, written as it goes, too), and the next start shows the heading the
// user typed.
TEST(ProgramStartup, FirstExitWritesTheSettingsFileInOnePass) {
  test::SettingsSandbox box(false);
  test::ScopedEnv noCache("XDG_DATA_HOME", (box.dir / "data").string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  const char* argv[] = {"Tidewell", nullptr};
  const std::filesystem::path file = box.UserKeyFile();
  const auto heading = [](TProgramWindows& windows) {
    return windows.Main().findChild<TFrameSimulatorValueWidget*>("DataSourceTrueHeading");
  };
  const auto endProgram = [] {
    FinishProgramLibraries();
    ResetHelpFile();
    ResetSendOffsetCounter();
  };

  std::optional<test::FolderEvents> events;
  {
    const TCommandLine cl = StartProgramProcess(1, argv);
    test::QtTestApp();
    InitProgramLibraries();
    TProgramWindows windows(cl);
    ASSERT_TRUE(test::WaitUntil([&] { return windows.Main().isVisible(); }));
    ASSERT_NE(heading(windows), nullptr);
    QLineEdit* edit = heading(windows)->EditValue();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "123.4");
    QTest::keyClick(edit, Qt::Key_Return);
    // Start-up wrote when the update check is next due: the folder is there to be watched.
    events.emplace(file.parent_path());
    ASSERT_TRUE(events->Watching());
    windows.Main().close();
    ASSERT_TRUE(test::WaitUntil([&] { return !windows.Main().isVisible(); }));
  }
  endProgram();
  const int renames = events->RenamedOnto(file.filename().string());
  EXPECT_GE(renames, 1);
  EXPECT_LE(renames, 2) << "closing rewrote the settings file " << renames << " times";
  const nlohmann::json onDisk = nlohmann::json::parse(test::TempDir::Read(file), nullptr, false);
  ASSERT_TRUE(onDisk.is_object());
  EXPECT_TRUE(onDisk["FormOptions-Params"].contains("Devices")) << "the options window's devices are not saved";
  EXPECT_TRUE(onDisk["FormOptions-Params"].contains("MaxSavedMessages")) << "the options are not saved";

  const TCommandLine cl = StartProgramProcess(1, argv);
  InitProgramLibraries();
  {
    TProgramWindows windows(cl);
    ASSERT_TRUE(test::WaitUntil([&] { return windows.Main().isVisible(); }));
    ASSERT_NE(heading(windows), nullptr);
    EXPECT_EQ(heading(windows)->EditValue()->text().toStdString().rfind("123.4", 0), 0u)
        << heading(windows)->EditValue()->text().toStdString();
    windows.Main().close();
  }
  endProgram();
}

}  // namespace
}  // namespace tidewell
