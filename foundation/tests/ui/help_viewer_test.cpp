#include "foundation/ui/help_viewer.h"

#include "foundation/help_file.h"
#include "foundation/resources.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tidewell {

// Takes the place of the desktop's viewer.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls.append(url); }
};

namespace {

const uint8_t kHelp[] = {'h', 'e', 'l', 'p'};

class HelpViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtTestApp();
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    ResetHelpFile();
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
  }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler("file");
    ResetHelpFile();
  }
  test::TempDir dir;
  UrlCatcher catcher;
};

// The shipped program carries no help resource: nothing opens, and the box says so, naming the file looked for
// by its full path. A registered resource cannot be taken back and another test here registers one, so this
// case runs in a fresh process of this test program (a death test in the "threadsafe" style starts the program
// again for this test alone), whatever order the tests run in.
TEST_F(HelpViewer, WithoutHelpContentABoxNamesTheFileLookedFor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (FindResource("HelpChm")) std::exit(2);
        std::vector<std::string> boxes;
        InstallHelpProblemBox([&](const std::string& text) { boxes.push_back(text); });
        ShowHelpContext(42);
        ShowHelpContext(21);  // the answer stands for the run: the same box again
        if (!catcher.urls.isEmpty()) std::exit(3);
        if (boxes.size() != 2) std::exit(4);
        const std::string path = HelpFilePath().string();
        for (const std::string& text : boxes) {
          std::fprintf(stderr, "%s\n", text.c_str());
          if (text.find(path) == std::string::npos) std::exit(5);
          if (text.find("no help file") == std::string::npos) std::exit(6);
          if (path.front() != '/') std::exit(7);
        }
        if (boxes[0].find("42") == std::string::npos || boxes[1].find("21") == std::string::npos) std::exit(8);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(HelpViewer, OpensTheHelpFileAtTheTopic) {
  RegisterResource("HelpChm", kHelp);
  std::vector<std::string> boxes;
  InstallHelpProblemBox([&](const std::string& text) { boxes.push_back(text); });
  ShowHelpContext(42);
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), HelpFilePath().string());
  EXPECT_EQ(catcher.urls[0].fragment(), "42");
  EXPECT_EQ(test::TempDir::Read(HelpFilePath()), "help");
  EXPECT_TRUE(boxes.empty());

  // No program takes the file (no handler, no viewer on the PATH): the box says that, naming the file.
  QDesktopServices::unsetUrlHandler("file");
  test::ScopedEnv noViewer("PATH", dir.Path().string());
  ShowHelpContext(7);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("could not be opened"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find(HelpFilePath().string()), std::string::npos) << boxes[0];
  InstallHelpProblemBox({});
}

}  // namespace
}  // namespace tidewell

#include "help_viewer_test.moc"
