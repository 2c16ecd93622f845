// The main window and the options window over a track saved in the settings (a real GPX file): the first show
// takes the track up, the options' OK without touching the track keeps it saved and followed, and activating the
// main window takes over a track the options window holds that the vessel does not follow yet.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <mutex>

#include "foundation/ui/ini_controls.h"
#include "node/ui/form_options.h"
#include "node/ui/ui_services.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/track_readers.h"
#include "simulator/ui/form_load_track_progress.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/track_panel.h"
#include "testsupport/pty_pair.h"

namespace tidewell {
namespace {

class FormMainSavedTrackTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
    static std::once_flag once;
    std::call_once(once, RegisterTrackReaders);
  }
};

std::string Gpx(const std::string& name, std::initializer_list<double> lons) {
  std::string s = R"(<?xml version="1.0"?><gpx version="1.1"><trk><name>)" + name + "</name><trkseg>";
  for (double lon : lons) s += R"(<trkpt lat="10.0" lon=")" + std::to_string(lon) + R"("/>)";
  return s + "</trkseg></trk></gpx>";
}

TEST_F(FormMainSavedTrackTest, SavedTrackIsTakenUpKeptByOkAndCheckedOnActivation) {
  test::TempDir dir;
  dir.Write("harbour.gpx", Gpx("Harbour run", {20.00, 20.01, 20.02}));
  dir.Write("bay.gpx", Gpx("Bay", {21.0, 21.1, 21.2, 21.3}));
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  options.SetText("TrackPath", (dir / "harbour.gpx").string());
  options.SetText("TrackName", "Harbour run");
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TSimulatorMain& engine = form.Engine();
  TPanelTrack* panel = form.PanelTrack();

  // The first show read the saved track: it can be followed.
  const ITrackPtr saved = engine.TrackFollower().Track();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetCount(), 3);
  EXPECT_EQ(form.FormOptions()->Track(), saved);
  EXPECT_TRUE(panel->CBFollowTrack()->isEnabled());
  panel->CBFollowTrack()->setChecked(true);
  ASSERT_TRUE(engine.TrackFollower().FollowTrack);
  engine.TrackFollower().CurTrackPoint = 1;

  // The options' OK without touching the track: still saved, still the one followed, from the same point.
  form.RunOptionsDialog = [](TFormOptions& f) {
    f.ButtonOKClick();
    return true;
  };
  form.ActionOptionsExecute();
  EXPECT_EQ(options.Text("TrackPath"), (dir / "harbour.gpx").string());
  EXPECT_EQ(options.Text("TrackName"), "Harbour run");
  EXPECT_EQ(engine.TrackFollower().Track(), saved);
  EXPECT_TRUE(engine.TrackFollower().FollowTrack);
  EXPECT_EQ(engine.TrackFollower().CurTrackPoint, 1);

  // The options window came to hold another track: activation takes it over from its first point, forwards.
  options.SetText("TrackPath", (dir / "bay.gpx").string());
  options.SetText("TrackName", "Bay");
  options.SetInt("FirstTrackPoint", 0);
  options.SetInt("LastTrackPoint", 3);
  form.FormOptions()->LoadTrack();
  engine.TrackFollower().CurTrackDir = true;
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&form, &activate);
  ASSERT_NE(engine.TrackFollower().Track(), saved);
  ASSERT_NE(engine.TrackFollower().Track(), nullptr);
  EXPECT_EQ(engine.TrackFollower().Track()->GetCount(), 4);
  EXPECT_EQ(engine.TrackFollower().CurTrackPoint, 0);
  EXPECT_FALSE(engine.TrackFollower().CurTrackDir);
  EXPECT_TRUE(engine.TrackFollower().FollowTrack);
  EXPECT_NEAR(engine.LongitudeDeg(), 21.0, 1e-9);  // on the first point of the new track
}

// A saved track with an unreadable line and a start-up Run delay: the box naming the line is modal, yet Run starts
// after its delay while the box is still open (the box stands in with a nested loop, as a modal box runs one).
TEST_F(FormMainSavedTrackTest, TheTrackProblemBoxDoesNotHoldBackTheRunDelay) {
  test::TempDir dir;
  const std::string path = dir.Write("harbour.txt",
                                     "[++G-1++]\nName=Harbour run\nType=Track\nTrackMarks = {{\n"
                                     "59 20.5 N 24 45.0 E 2024-01-31 12:00:00Z\n"
                                     "59 2O.6 N 24 45.1 E 2024-01-31 12:01:00Z\n"
                                     "59 20.8 N 24 45.3 E 2024-01-31 12:03:00Z\n}}\n")
                               .string();
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  options.SetText("TrackPath", path);
  options.SetText("TrackName", "Harbour run");
  std::vector<std::string> boxes;
  bool runWhileOpen = false;
  TFormMain* shown = nullptr;
  InstallMessageBox([&](const std::string& text) {
    boxes.push_back(text);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (shown && shown->CBRun()->isChecked()) loop.quit();
    });
    deadline.start(5000);
    poll.start(10);
    loop.exec();
    runWhileOpen = shown && shown->CBRun()->isChecked();
  });
  InstallTrackLoadWindow();
  struct TPutBack {
    ~TPutBack() {
      InstallMessageBox({});
      InstallLoadTrackWithProgress({});
    }
  } putBack;
  TFormMain form(options, "", 100, [](const std::string&, const std::string&) {});
  shown = &form;
  form.show();
  ASSERT_TRUE(test::WaitUntil([&] { return !boxes.empty(); }, 10000)) << "no box came";
  ASSERT_TRUE(test::WaitUntil([&] { return form.CBRun()->isChecked(); }, 10000)) << "Run was not checked";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(path + ", line 6: unreadable position"), std::string::npos) << boxes[0];
  EXPECT_TRUE(runWhileOpen) << "Run waited for the box to close";
  form.CBRun()->setChecked(false);
  shown = nullptr;
}

}  // namespace
}  // namespace tidewell
