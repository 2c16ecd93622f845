// The program started as main starts it, with the user's settings folder one that cannot be written: a settings
// write that fails asks the user "... Stop showing errors?" through the program's own yes/no window, titled with
// the program's name and naming the settings file and the system's reason. It asks once per save pass: every
// write of one change, and all that closing writes, share one question; No asks again at the next failed save.

#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/ui/option_button.h"
#include "foundation/ui/yes_no_form.h"
#include "node/ui/form_options.h"
#include "platform/program_file.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_settings_error_test {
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

// A click on a tab as a user makes it.
void ClickTabOf(QTabWidget* tabs, int index) {
  QTabBar* bar = tabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  ASSERT_TRUE(test::WaitUntil([&] { return tabs->currentIndex() == index; })) << "tab " << index;
}

TEST(ProgramSettingsError, AFailedWriteAsksOncePerSavePassUntilTheUserStopsIt) {
  test::TempDir dir;
  const std::filesystem::path ro = ReadOnlyFolder(dir);
  test::ScopedEnv user("XDG_CONFIG_HOME", ro.string());
  test::ScopedEnv machine("XDG_CONFIG_DIRS", (dir / "machine").string());
  test::ScopedCurrentDir cwd(dir / "work");
  test::ScopedEnv noCache("XDG_DATA_HOME", (dir / "data").string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  std::filesystem::create_directories(dir / "prog");
  SetProgramFile(dir / "prog" / "Tidewell");
  const std::string settingsFile = (ro / "Morrow" / "Tidewell" / "registry.json").string();

  // Every question is answered No; the options window turns two of its pages, one after the other, then Cancel.
  struct Question {
    std::string Title, Text;
  };
  std::vector<Question> questions;
  size_t afterFirstPage = 0, afterSecondPage = 0;
  bool optionsSeen = false;
  test::AnswerModalDialogs answer([&](QWidget* dialog) {
    if (auto* form = qobject_cast<TFormYesNo*>(dialog)) {
      questions.push_back({form->windowTitle().toStdString(), form->MemoMessage->toPlainText().toStdString()});
      const char* grabs = std::getenv("TW_GRAB_DIR");
      form->grab().save(QString::fromStdString(
          ((grabs ? std::filesystem::path(grabs) : std::filesystem::temp_directory_path()) /
           ("settings_error_question_" + std::to_string(questions.size()) + ".png"))
              .string()));
      form->ButtonNo->click();
    } else if (auto* options = qobject_cast<TFormOptions*>(dialog)) {
      if (std::exchange(optionsSeen, true)) return;
      // Clicked once this answer has returned, so that the questions the clicks bring are answered too.
      QTimer::singleShot(0, options, [&, options] {
        QTabWidget* pages = options->PageControlOptions;
        ClickTabOf(pages, pages->currentIndex() == 2 ? 3 : 2);  // writes the selected page
        afterFirstPage = questions.size();
        QTest::qWait(20);  // the window's loop runs, as it does between two clicks of a user
        ClickTabOf(pages, pages->currentIndex() == 4 ? 5 : 4);  // back in the window's loop: a new pass
        afterSecondPage = questions.size();
        QTest::mouseClick(options->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
      });
    } else {
      ADD_FAILURE() << "an unexpected window: " << dialog->metaObject()->className();
      dialog->close();
    }
  });
  // The program goes while the questions are still answered.
  test::ProgramUnderTest program;
  program.Launch();
  ASSERT_TRUE(test::WaitUntil([&] { return program.Main().isVisible(); }));
  QTest::qWait(50);
  // Start-up saves when it checks for an update next.
  const size_t atStart = questions.size();
  EXPECT_LE(atStart, 1u) << "start-up asked more than once";

  // Tools, Options ...: each page turned is a save of its own and asks.
  QAction* options = program.Main().findChild<QAction*>("ActionOptions");
  ASSERT_NE(options, nullptr);
  options->trigger();
  ASSERT_TRUE(optionsSeen) << "the options window did not open";
  EXPECT_EQ(afterFirstPage, atStart + 1);
  EXPECT_EQ(afterSecondPage, atStart + 2) << "No did not ask again at the next failed save";
  QTest::qWait(20);

  // Closing writes hundreds of values, and the windows write their positions as they go: one question.
  ASSERT_TRUE(program.CloseMain());
  EXPECT_EQ(questions.size(), atStart + 3);
  program.DestroyWindows();
  EXPECT_EQ(questions.size(), atStart + 3) << "asked again while the windows went";
  ASSERT_FALSE(questions.empty());
  for (const Question& q : questions) {
    EXPECT_EQ(q.Title, "Tidewell");
    EXPECT_THAT(q.Text, HasSubstr("ERROR"));
    EXPECT_THAT(q.Text, HasSubstr("Cannot save the settings in " + settingsFile));
    EXPECT_THAT(q.Text, HasSubstr("Stop showing errors?"));
  }
  // The system's reason: what creating the folder there answers.
  std::error_code reason;
  std::filesystem::create_directories(ro / "Morrow" / "Tidewell", reason);
  ASSERT_TRUE(reason);
  EXPECT_THAT(questions.back().Text, HasSubstr(reason.message()));
  EXPECT_FALSE(GlobalIniReadOrder()->StopShowingErrors());
  EXPECT_THAT(GlobalIniReadOrder()->LastErrorMessage(), HasSubstr(settingsFile));
  program.Stop();
  if (::geteuid() != 0) ::chmod(ro.c_str(), 0755);
}

}  // namespace
}  // namespace program_settings_error_test
}  // namespace tidewell
