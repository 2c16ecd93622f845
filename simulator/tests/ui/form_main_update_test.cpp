// The main window's program update, end to end against openssl s_server: "Check is update available" from the menu
// answers "Tidewell is up to date", a newer version offered and accepted is downloaded, installed into the
// (temporary) program folder and the program restarted with its settings file.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/date_time.h"
#include "foundation/geodesy.h"
#include "foundation/settings.h"
#include "foundation/tests/shell.h"
#include "foundation/version.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "node/option_set.h"
#include "simulator/ui/form_main.h"
#include "testsupport/peer_skip.h"
#include "testsupport/scoped_env.h"
#include "testsupport/silent_tcp_server.h"
#include "testsupport/temp_dir.h"
#include "testsupport/tls_peer.h"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

class FormMainUpdateTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
  // The update folder's server (openssl s_server) with its certificate trusted, and zip to make packages. The test
  // goes on only when neither failed nor skipped.
  void StartServer() {
    peers = std::make_unique<test::HttpsPeers>();
    bool missing = false;
    const std::string error = peers->Start(missing);
    if (missing && !error.empty()) TW_PEER_MISSING() << error;
    ASSERT_TRUE(error.empty()) << error;
    if (!test::HaveTool("zip")) TW_PEER_MISSING() << "zip is not installed";
    trust = std::make_unique<test::ScopedEnv>("SSL_CERT_FILE", peers->pki.CaCert.string());
  }
  std::unique_ptr<test::HttpsPeers> peers;
  std::unique_ptr<test::ScopedEnv> trust;
};

TEST_F(FormMainUpdateTest, CheckFromTheMenuThenANewerVersionInstalledAndRestarted) {
  StartServer();
  if (HasFatalFailure() || IsSkipped()) return;

  test::TempDir dir;
  dir.Write("prog/tidewell", "old program");
  fs::create_directories(peers->docRoot / "Apps/Tidewell");
  const TVersion own(TCEVersionInfo().FileVersion());
  std::ofstream(peers->docRoot / "Apps/Tidewell/VersionInfo.json") << R"({"SimulatorVersion":")" << own.GetAsString()
                                                                    << R"("})";

  TOptionSet options;
  std::vector<std::pair<std::string, std::string>> boxes;
  TFormMain form(options, "", 0, [&](const std::string& c, const std::string& t) { boxes.emplace_back(c, t); });
  form.SetUpdateFolder(peers->WwwUrl("/Apps/Tidewell/"), dir / "Downloads", dir / "prog/tidewell");
  std::vector<std::string> asked;
  form.UpdateYesNo = [&](const std::string& q) {
    asked.push_back(q);
    return true;
  };
  std::vector<std::vector<std::string>> started;
  form.Starter = [&](const std::vector<std::string>& args) { started.push_back(args); return true; };

  form.findChild<QAction*>("ActionCheckUpdate")->trigger();
  ASSERT_TRUE(test::WaitUntil([&] { return !boxes.empty(); }, 20000));
  EXPECT_EQ(boxes.back().second, "Tidewell is up to date");
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(form.ProgramUpdate().Busy());

  // A newer version with a package holding the program and a read-me.
  dir.Write("pkg/tidewell", "new program");
  dir.Write("pkg/readme.txt", "read me");
  test::RunTool("cd " + test::Quoted((dir / "pkg").string()) + " && zip -q -X " +
                test::Quoted((peers->docRoot / "Apps/Tidewell/Tidewell.dat").string()) + " tidewell readme.txt");
  TVersion newer = own;
  newer.Build += 1;
  std::ofstream(peers->docRoot / "Apps/Tidewell/VersionInfo.json", std::ios::trunc)
      << R"({"SimulatorVersion":")" << newer.GetAsString() << R"("})";
  form.findChild<QAction*>("ActionCheckUpdate")->trigger();
  ASSERT_TRUE(test::WaitUntil([&] { return !started.empty(); }, 30000));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Newer Tidewell version " + newer.GetAsString() + " is available"), std::string::npos);
  EXPECT_EQ(test::TempDir::Read(dir / "prog/tidewell"), "new program");
  EXPECT_EQ(test::TempDir::Read(dir / "prog/tidewell_old"), "old program");
  EXPECT_EQ(test::TempDir::Read(dir / "prog/readme.txt"), "read me");
  ASSERT_EQ(started[0].size(), 2u);
  EXPECT_EQ(started[0][0], "-options");
}

// "Check is update available" chosen while the start-up check still waits for the server gets that check's
// answer; an answer that asks nothing comes in the program's information box, 50 pixels right of and below the
// main window's top-left corner.
TEST_F(FormMainUpdateTest, AMenuCheckWhileTheStartUpCheckWaitsIsAnsweredBesideTheWindow) {
  // A server that takes the connection and never answers, until it goes away.
  test::SilentTcpServer server;
  ASSERT_TRUE(server.Listening());

  test::TempDir dir;
  TOptionSet options;
  TFormMain form(options, "", 0);  // the program's own boxes
  form.SetUpdateFolder("https://127.0.0.1:" + std::to_string(server.Port()) + "/Apps/Tidewell/",
                       dir / "Downloads", dir / "prog/tidewell");
  form.move(140, 90);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // As the weekly schedule starts it at the first show.
  form.ProgramUpdate().StartUpdateCheck(false);
  form.findChild<QAction*>("ActionCheckUpdate")->trigger();
  server.Close();
  QMessageBox* box = nullptr;
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        return box != nullptr;
      },
      20000))
      << "no answer shown";
  EXPECT_EQ(box->icon(), QMessageBox::Information);
  EXPECT_TRUE(box->text().startsWith("Tidewell update could not be checked")) << box->text().toStdString();
  EXPECT_EQ(box->pos(), form.frameGeometry().topLeft() + QPoint(50, 50));
  EXPECT_FALSE(form.ProgramUpdate().Busy());
  box->close();
}

// The start-up check holds the run-start delay back until the update is answered. Yes to a newer version hands
// the start to the update: when the update does not take over (the download is cancelled, the package cannot be
// installed, or the new program does not start), Run still starts after the delay.
TEST_F(FormMainUpdateTest, AStartUpUpdateThatDoesNotTakeOverStillStartsRunAfterTheDelay) {
  StartServer();
  if (HasFatalFailure() || IsSkipped()) return;
  test::TempDir data;
  test::ScopedEnv noCache("XDG_DATA_HOME", data.Path().string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  const fs::path folder = peers->docRoot / "Apps/Tidewell";
  fs::create_directories(folder);
  TVersion newer(TCEVersionInfo().FileVersion());
  newer.Build += 1;
  std::ofstream(folder / "VersionInfo.json") << R"({"SimulatorVersion":")" << newer.GetAsString() << R"("})";

  const struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> package;  // the files stored in Tidewell.dat
    bool cancel;                                                // the user cancels the download
    std::string progressError;  // how the progress window ends; empty: it does not end in an error
  } cases[] = {
      {"the user cancels the download",
       {{"tidewell", "new program"}, {"big.bin", std::string(4000000, 'b')}},
       true,
       "Tidewell update failed!"},
      {"the package lacks the program",
       {{"readme.txt", "read me"}},
       false,
       "Could not install Tidewell update.\n\rInstall it manually from Tidewell.zip on Downloads."},
      {"installed, but the new program does not start", {{"tidewell", "new program"}}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    dir.Write("prog/tidewell", "old program");
    fs::remove(folder / "Tidewell.dat");
    std::string files;
    for (const auto& [name, content] : c.package) {
      dir.Write("pkg/" + name, content);
      files += " " + test::Quoted(name);
    }
    // Stored, not compressed: the download takes several reports, so a cancel comes before its end.
    test::RunTool("cd " + test::Quoted((dir / "pkg").string()) + " && zip -q -0 -X " +
                  test::Quoted((folder / "Tidewell.dat").string()) + files);
    SetStartupReadOrders("");
    WriteSettingFloat("F", "Common", "NextUpdateCheckTime", UtcToLocal(UtcNow()) - 1, -1);

    TOptionSet options;
    options.SetText("NMEA0183Port", "");
    options.SetText("NMEA2000Port", "");
    std::vector<std::string> boxes;
    TFormMain form(options, "", 200,  // -RunStartDelay 200
                   [&](const std::string& cap, const std::string& t) { boxes.push_back(cap + ": " + t); });
    form.SetUpdateFolder(peers->WwwUrl("/Apps/Tidewell/"), dir / "Downloads", dir / "prog/tidewell");
    int asked = 0;
    form.UpdateYesNo = [&](const std::string&) { return ++asked, true; };
    std::vector<std::string> progressErrors;
    form.UpdateProgress.EndError = [&](const std::string& m, uint32_t) { progressErrors.push_back(m); };
    form.UpdateProgress.Progress = [&](int64_t) { return !c.cancel; };
    int started = 0;
    form.Starter = [&](const std::vector<std::string>&) { return ++started, false; };
    auto* run = form.findChild<QCheckBox*>("CBRun");
    ASSERT_NE(run, nullptr);
    form.show();
    ASSERT_TRUE(test::WaitUntil([&] { return !progressErrors.empty() || started > 0; }, 30000))
        << "the update did not end";
    EXPECT_EQ(asked, 1);
    if (c.progressError.empty()) {
      EXPECT_TRUE(progressErrors.empty());
      EXPECT_EQ(test::TempDir::Read(dir / "prog/tidewell"), "new program");
    } else {
      EXPECT_EQ(progressErrors, std::vector<std::string>{c.progressError});
      EXPECT_EQ(test::TempDir::Read(dir / "prog/tidewell"), "old program");
    }
    EXPECT_TRUE(test::WaitUntil([&] { return run->isChecked(); }, 5000))
        << "Run never started: the delay was left unarmed";
    EXPECT_FALSE(form.Closed());
    form.close();
  }
}

}  // namespace
}  // namespace tidewell
