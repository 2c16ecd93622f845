// A start with the weekly update check due: the satellites keep to their saved or built-in element sets (the
// update check has the first download), the check runs even though this build names no update folder (it
// fails at once, silently), and the next one is scheduled a week ahead. The GPS panel names the sets in use.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/settings.h"
#include "node/option_set.h"
#include "platform/resources.h"
#include "simulator/satellites.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/form_main.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

class FormMainUpdateDueTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
    RegisterSimulatorResources();  // the built-in element sets
  }
};

double NextCheck() {
  return ReadSettingFloat("F", "Common", "NextUpdateCheckTime", 0);
}

TEST_F(FormMainUpdateDueTest, ADueCheckKeepsTheSatellitesOffTheInternetAndSchedulesTheNext) {
  test::TempDir data;
  test::ScopedEnv noCache("XDG_DATA_HOME", data.Path().string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  SetStartupReadOrders("");
  const double now = UtcToLocal(UtcNow());
  WriteSettingFloat("F", "Common", "NextUpdateCheckTime", now - 1, -1);

  TOptionSet options;
  std::vector<std::pair<std::string, std::string>> boxes;
  TFormMain form(options, "", 0, [&](const std::string& c, const std::string& t) { boxes.emplace_back(c, t); });
  form.show();
  EXPECT_FALSE(Satellites().InternetDataAllowed());
  // The check's answer (no update folder: failed) moves the schedule a week on and shows nothing.
  ASSERT_TRUE(test::WaitUntil([&] { return NextCheck() > now; }, 10000));
  EXPECT_NEAR(NextCheck(), now + 7, 0.01);
  EXPECT_TRUE(boxes.empty());

  // No cache and no server: the built-in nominal sets, dated 2026-12-06.
  ASSERT_TRUE(test::WaitUntil(
      [&] { return form.LabelElementSets->text().startsWith("Element sets: built-in nominal, "); }, 20000))
      << form.LabelElementSets->text().toStdString();
  EXPECT_TRUE(form.LabelElementSets->isVisible());
  form.close();
}

// With the check due, the delay is armed only by the check's answer, which may come after the user has started
// Run. The delayed start is meant to start the simulation: it leaves a running one alone, and still starts Run
// when it is off. The delay comes from the options' "RunStartDelay" or from the command line's -RunStartDelay.
TEST_F(FormMainUpdateDueTest, TheDelayArmedByTheAnswerLeavesARunTheUserStartedOn) {
  struct Case {
    const char* Name;
    const char* OptionDelay;
    int CommandLineDelay;
    bool UserStartsRun;
  };
  const Case cases[] = {
      {"option delay, Run started by the user", "200", 0, true},
      {"command-line delay, Run started by the user", "0", 200, true},
      {"option delay, Run left off", "200", 0, false},
      {"command-line delay, Run left off", "0", 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TempDir data;
    test::ScopedEnv noCache("XDG_DATA_HOME", data.Path().string());
    test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
    SetStartupReadOrders("");
    const double now = UtcToLocal(UtcNow());
    WriteSettingFloat("F", "Common", "NextUpdateCheckTime", now - 1, -1);

    TOptionSet options;
    options.SetText("NMEA0183Port", "");
    options.SetText("NMEA2000Port", "");
    options.SetText("RunStartDelay", c.OptionDelay);
    std::vector<std::pair<std::string, std::string>> boxes;
    TFormMain form(options, "", c.CommandLineDelay,
                   [&](const std::string& cap, const std::string& t) { boxes.emplace_back(cap, t); });
    form.show();
    auto* run = form.findChild<QCheckBox*>("CBRun");
    ASSERT_NE(run, nullptr);
    // The user starts Run before the check's answer is handled.
    if (c.UserStartsRun) run->setChecked(true);
    ASSERT_EQ(run->isChecked(), c.UserStartsRun);
    ASSERT_TRUE(test::WaitUntil([&] { return NextCheck() > now; }, 10000));
    EXPECT_EQ(run->isChecked(), c.UserStartsRun) << "Run changed before the delay passed";
    // The delay passes (well past 200 ms, so a start that should come has come).
    ASSERT_TRUE(test::WaitUntil([&] { return !form.TimerRunStartDelay().isActive(); }, 10000));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(run->isChecked()) << (c.UserStartsRun ? "the delayed start switched off the Run the user had started"
                                                      : "the delayed start did not start Run");
    form.close();
  }
}

}  // namespace
}  // namespace tidewell
