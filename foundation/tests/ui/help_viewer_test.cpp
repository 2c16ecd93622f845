#include "foundation/ui/help_viewer.h"

#include "foundation/help_file.h"
#include "foundation/resources.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_resource.h"
#include "testsupport/temp_dir.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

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

// The data folder, the help state, the help resource, the viewer and the problem box are the process's: each
// test puts them back.
class HelpViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtTestApp();
    ResetHelpFile();
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
  }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler("file");
    InstallHelpProblemBox({});
    ResetHelpFile();
  }
  test::TempDir dir;
  test::ScopedEnv dataHome{"XDG_DATA_HOME", dir.Path().string()};
  UrlCatcher catcher;
};

// The shipped program carries no help resource: nothing opens, and the box says so, naming the file looked for
// by its full path.
TEST_F(HelpViewer, WithoutHelpContentABoxNamesTheFileLookedFor) {
  ASSERT_FALSE(FindResource("HelpChm")) << "a test before this one left its help resource registered";
  std::vector<std::string> boxes;
  InstallHelpProblemBox([&](const std::string& text) { boxes.push_back(text); });
  ShowHelpContext(42);
  ShowHelpContext(21);  // the answer stands for the run: the same box again
  EXPECT_TRUE(catcher.urls.isEmpty());
  ASSERT_EQ(boxes.size(), 2u);
  const std::string path = HelpFilePath().string();
  EXPECT_EQ(path.front(), '/');
  for (const std::string& text : boxes) {
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find("no help file"), std::string::npos) << text;
  }
  EXPECT_NE(boxes[0].find("42"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("21"), std::string::npos) << boxes[1];
}

TEST_F(HelpViewer, OpensTheHelpFileAtTheTopic) {
  test::ScopedResource help("HelpChm", kHelp);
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
