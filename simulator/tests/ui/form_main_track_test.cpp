// The main window's track following as a user meets it: nothing to follow without a track; with one, "Follow
// track" puts the vessel on the current point, hides the rudder and greys the heading, the information line names
// the next point while running; the at-anchor window switches following off and keeps it off. (Before Run the
// port status rows already name the ports.)

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "foundation/settings.h"
#include "foundation/track.h"
#include "foundation/ui/ini_controls.h"
#include "node/ui/frame_port_status.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/form_at_anchor_simulation.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "simulator/ui/track_panel.h"
#include "testsupport/pty_pair.h"

namespace tidewell {
namespace {

constexpr double kPi = std::numbers::pi;

class FormMainTrackTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
};

ITrackPtr ThreePoints() {
  auto t = std::make_shared<TTrack>();
  for (double lat : {61.0, 61.01, 61.02}) {
    auto p = std::make_unique<TTrackPoint>();
    p->Lat = lat;
    p->Lon = 23.5;
    t->AddPoint(std::move(p));
  }
  t->ResolveDistDirSpeeds();
  return t;
}

// The vessel stands where the user put it: at the position saved by an earlier run when the window first shows,
// and at a position typed while Run is off. The at-anchor window drops its anchor there and leaves the cells as
// they were.
TEST_F(FormMainTrackTest, TheVesselStandsWhereTheUserPutIt) {
  const double deg = kPi / 180;
  const auto saved = [](double rad) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", rad);
    return std::string(text);
  };
  WriteSetting("", "Controls", "Latitude", saved(55.25 * deg));
  WriteSetting("", "Controls", "Longitude", saved(12.5 * deg));
  test::TestOptions options;
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TSimulatorMain& engine = form.Engine();
  const auto anchorAt = [&](double latDeg, double lonDeg) {
    SCOPED_TRACE(std::to_string(latDeg) + " " + std::to_string(lonDeg));
    form.ActionAtAnchorSimulationExecute();
    ASSERT_NE(form.FormAtAnchor(), nullptr);
    const TAtAnchorGeometry& chart = form.FormAtAnchor()->AtAnchor->Geometry();
    EXPECT_NEAR(chart.VesselLatitude() / deg, latDeg, 1e-6);
    EXPECT_NEAR(chart.VesselLongitude() / deg, lonDeg, 1e-6);
    // Without an anchor saved it drops a few metres ahead of the vessel.
    EXPECT_NEAR(chart.AnchorLatitude() / deg, latDeg, 0.001);
    EXPECT_NEAR(chart.AnchorLongitude() / deg, lonDeg, 0.001);
    EXPECT_NEAR(engine.Frames["Latitude"].GetValue() / deg, latDeg, 1e-6);
    EXPECT_NEAR(engine.Frames["Longitude"].GetValue() / deg, lonDeg, 1e-6);
    EXPECT_NEAR(form.Latitude(), latDeg, 1e-6);
    EXPECT_NEAR(form.Longitude(), lonDeg, 1e-6);
    form.FormAtAnchor()->hide();
    ASSERT_TRUE(test::WaitUntil([&] { return !engine.Frames["Latitude"].ReadOnly(); }, 2000));
  };
  anchorAt(55.25, 12.5);

  // Typed while stopped, as a user types it.
  for (const auto& [name, text] : {std::pair{"DataSourceLatitude", "60 N"}, std::pair{"DataSourceLongitude", "20 E"}}) {
    auto* frame = form.findChild<TFrameSimulatorValueWidget*>(name);
    ASSERT_NE(frame, nullptr) << name;
    QLineEdit* edit = frame->EditValue();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  ASSERT_NEAR(engine.Frames["Latitude"].GetValue() / deg, 60, 1e-6);
  ASSERT_NEAR(engine.Frames["Longitude"].GetValue() / deg, 20, 1e-6);
  anchorAt(60, 20);
}

TEST_F(FormMainTrackTest, FollowingATrackAndTheAtAnchorWindow) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TSimulatorMain& engine = form.Engine();
  // Before Run the status rows already name the ports (not opened).
  bool named = false;
  for (QLabel* l : form.FrameNMEA2000PortStatus()->findChildren<QLabel*>())
    if (l->text().startsWith(QString::fromStdString(n2k.SlavePath() + ", "))) named = true;
  EXPECT_TRUE(named);
  TPanelTrack* panel = form.PanelTrack();
  ASSERT_NE(panel, nullptr);
  QWidget* rudder = form.findChild<QWidget*>("DataSourceRudder");
  ASSERT_NE(rudder, nullptr);
  // No track: nothing to follow.
  EXPECT_FALSE(panel->CBFollowTrack()->isEnabled());
  panel->TrackChanged(ThreePoints());
  EXPECT_TRUE(panel->CBFollowTrack()->isEnabled());
  EXPECT_TRUE(panel->CBUseTrackValues()->isEnabled());

  panel->CBFollowTrack()->setChecked(true);
  EXPECT_TRUE(engine.TrackFollower().FollowTrack);
  EXPECT_NEAR(engine.Frames["Latitude"].GetValue(), 61.0 * kPi / 180, 1e-12);
  EXPECT_NEAR(engine.Frames["TrueHeading"].GetValue(), 0, 1e-9);
  EXPECT_FALSE(rudder->isVisible());
  // The display pass: the heading frame greyed, the position read-only, the line while running.
  auto* heading = form.findChild<TFrameSimulatorValueWidget*>("DataSourceTrueHeading");
  ASSERT_NE(heading, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] { return !engine.Frames["TrueHeading"].ViewProperties().Enabled(); }, 2000));
  EXPECT_TRUE(engine.Frames["Latitude"].ReadOnly());
  form.CBRun()->setChecked(true);
  ASSERT_TRUE(form.CBRun()->isChecked());
  ASSERT_TRUE(
      test::WaitUntil([&] { return panel->LabelTrackInfo()->text().startsWith("Next point: 1, dist: "); }, 2000));

  // The at-anchor window takes over: following off, the rudder back, following cannot be switched on.
  form.ActionAtAnchorSimulationExecute();
  EXPECT_FALSE(panel->CBFollowTrack()->isChecked());
  EXPECT_FALSE(engine.TrackFollower().FollowTrack);
  EXPECT_TRUE(rudder->isVisible());
  ASSERT_TRUE(test::WaitUntil([&] { return !panel->CBFollowTrack()->isEnabled(); }, 2000));
  EXPECT_TRUE(engine.Frames["TrueHeading"].ReadOnly());
  form.FormAtAnchor()->hide();
  ASSERT_TRUE(test::WaitUntil([&] { return panel->CBFollowTrack()->isEnabled(); }, 2000));
  EXPECT_FALSE(engine.Frames["TrueHeading"].ReadOnly());
  EXPECT_TRUE(engine.Frames["TrueHeading"].ViewProperties().Enabled());
  form.CBRun()->setChecked(false);
  ASSERT_TRUE(test::WaitUntil([&] { return !engine.Frames["Latitude"].ReadOnly(); }, 2000));

  // The track gone: everything off.
  panel->TrackChanged(nullptr);
  EXPECT_FALSE(panel->CBFollowTrack()->isEnabled());
  EXPECT_FALSE(panel->CBUseTrackValues()->isEnabled());
  EXPECT_TRUE(panel->LabelTrackInfo()->text().isEmpty());
}

}  // namespace
}  // namespace tidewell
