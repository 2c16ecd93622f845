// What a user left at the close comes back at the next start, as main starts the program on its options file: an
// engine run faster than the built-in throttle maximum, under a maximum the options raise, starts at that speed and
// is saved at it again.

#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

#include "simulator/tests/ui/program_under_test.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/helm_panel.h"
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

}  // namespace
}  // namespace program_restart_values_test
}  // namespace tidewell
