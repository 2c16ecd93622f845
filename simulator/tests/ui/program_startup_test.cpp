// The program's first start, as main starts it: the settings write error question is installed, the start-up
// windows exist in their order ("Create alert" and "Edit alarm" hidden beside the main window), the update
// check is only scheduled a week ahead, and the satellites may take their element sets from the internet.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/date_time.h"
#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "simulator/satellites.h"
#include "simulator/ui/form_alarm_edit.h"
#include "simulator/ui/form_create_alert.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"
#include "simulator/ui/slider_value_frame.h"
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

}  // namespace
}  // namespace tidewell
