#include "foundation/ui/help_viewer.h"

#include "foundation/help_file.h"
#include "foundation/resources.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>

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

// The shipped program carries no help resource. A registered resource cannot be taken back and another test
// here registers one, so this case runs in a fresh process of this test program (a death test in the
// "threadsafe" style starts the program again for this test alone), whatever order the tests run in.
TEST_F(HelpViewer, WithoutHelpContentNothingOpens) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (FindResource("HelpChm")) std::exit(2);
        ShowHelpContext(42);
        std::exit(catcher.urls.isEmpty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(HelpViewer, OpensTheHelpFileAtTheTopic) {
  RegisterResource("HelpChm", kHelp);
  ShowHelpContext(42);
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), HelpFilePath().string());
  EXPECT_EQ(catcher.urls[0].fragment(), "42");
  EXPECT_EQ(test::TempDir::Read(HelpFilePath()), "help");
}

}  // namespace
}  // namespace tidewell

#include "help_viewer_test.moc"
