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

TEST_F(HelpViewer, WithoutHelpContentNothingOpens) {
  if (FindResource("HelpChm")) GTEST_SKIP() << "a help resource was registered by an earlier test in this process";
  ShowHelpContext(42);
  EXPECT_TRUE(catcher.urls.isEmpty());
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
