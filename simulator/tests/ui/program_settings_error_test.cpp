// The program started as main starts it, with the user's settings folder read-only: a settings write that
// fails asks the user "... Stop showing errors?" through the program's own yes/no window; No keeps asking at
// the next failure, Yes stops the questions for the rest of the run.

#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTextEdit>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/ui/option_button.h"
#include "foundation/ui/yes_no_form.h"
#include "platform/program_file.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using ::testing::HasSubstr;

// A folder nobody may write into. chmod does not stop root, so a root run uses a folder of /proc, where nothing
// can be created at all.
std::filesystem::path ReadOnlyFolder(const test::TempDir& dir) {
  if (::geteuid() == 0) return "/proc/self/task";
  const std::filesystem::path ro = dir / "read-only";
  std::filesystem::create_directories(ro);
  ::chmod(ro.c_str(), 0555);
  return ro;
}

TEST(ProgramSettingsError, AFailedWriteAsksUntilTheUserStopsIt) {
  test::TempDir dir;
  const std::filesystem::path ro = ReadOnlyFolder(dir);
  test::ScopedEnv user("XDG_CONFIG_HOME", ro.string());
  test::ScopedEnv machine("XDG_CONFIG_DIRS", (dir / "machine").string());
  test::ScopedCurrentDir cwd(dir / "work");
  test::ScopedEnv noCache("XDG_DATA_HOME", (dir / "data").string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  std::filesystem::create_directories(dir / "prog");
  SetProgramFile(dir / "prog" / "Tidewell");

  const char* argv[] = {"Tidewell", nullptr};
  const TCommandLine cl = StartProgramProcess(1, argv);
  test::QtTestApp();
  InitProgramLibraries();

  // The first question is answered No, every later one Yes.
  std::vector<std::string> questions;
  test::AnswerModalDialogs answer([&](QWidget* dialog) {
    auto* form = qobject_cast<TFormYesNo*>(dialog);
    ASSERT_NE(form, nullptr) << "an unexpected window: " << dialog->metaObject()->className();
    questions.push_back(form->MemoMessage->toPlainText().toStdString());
    (questions.size() == 1 ? form->ButtonNo : form->ButtonYes)->click();
  });
  {
    TProgramWindows windows(cl);
    ASSERT_TRUE(test::WaitUntil([&] { return windows.Main().isVisible(); }));
    // Closing saves every persisted value: the first failing write asks, No lets the next one ask again, and
    // after Yes the remaining failures of the close pass are only recorded.
    windows.Main().close();
    ASSERT_TRUE(test::WaitUntil([&] { return !windows.Main().isVisible(); }));
    ASSERT_EQ(questions.size(), 2u);
    for (const std::string& q : questions) {
      EXPECT_THAT(q, HasSubstr("ERROR"));
      EXPECT_THAT(q, HasSubstr("HKEY_CURRENT_USER\\software\\Morrow\\Tidewell"));
      EXPECT_THAT(q, HasSubstr("Stop showing errors?"));
    }
    EXPECT_TRUE(GlobalIniReadOrder()->StopShowingErrors());
    EXPECT_THAT(GlobalIniReadOrder()->LastErrorMessage(), HasSubstr("Morrow"));

    // A later failure in the same run asks nothing.
    WriteSetting("u", "Common", "Probe", "1");
    EXPECT_EQ(answer.Answered(), 2);
  }
  FinishProgramLibraries();
  if (::geteuid() != 0) ::chmod(ro.c_str(), 0755);
}

}  // namespace
}  // namespace tidewell
