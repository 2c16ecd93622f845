// Typing into a value the simulation keeps writing. The whole program, started as main starts it, runs (Run on the
// UDP listener) with the vessel under way in a drifting wind and the rudder over, so the motion pass writes the
// heading and the speed through water many times between two keys. Keys pressed into the heading's and the speed's
// edits, as a user presses them, stay as typed; Enter makes the typed heading the vessel's; Escape drops what was typed
// and the edit shows the vessel's value again.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "simulator/form_main_engine.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "testsupport/loopback_udp.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace value_frame_typing_journey_test {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

class TypingWhileTheSimulationRuns : public ::testing::Test {
 protected:
  void TearDown() override { FProgram.Stop(); }

  TFrameSimulatorValueWidget* Frame(const char* name) {
    return FProgram.Main().findChild<TFrameSimulatorValueWidget*>(name);
  }
  // Until the motion pass has written the cell again.
  bool Moved(TFrameSimulatorValue& cell) {
    const double before = cell.GetValue();
    return test::WaitUntil([&] { return cell.GetValue() != before; }, 5000);
  }
  // Each key as a user presses it, with the simulation writing the cell between two keys; the edit holds what was
  // typed so far after every key.
  void TypeSlowly(TFrameSimulatorValueWidget* frame, const std::string& keys) {
    QLineEdit* edit = frame->EditValue();
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(test::WaitUntil([&] { return edit->hasFocus(); })) << "the edit did not take the keyboard";
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    std::string typed;
    for (const char key : keys) {
      QTest::keyClicks(edit, QString(QChar(key)));
      typed += key;
      ASSERT_TRUE(Moved(frame->Cell())) << "the simulation does not write " << frame->objectName().toStdString();
      ASSERT_TRUE(Moved(frame->Cell()));
      ASSERT_EQ(edit->text().toStdString(), typed) << "the simulation wrote into what is typed";
    }
  }

  test::TempDir dir;
  test::ProgramUnderTest FProgram;

 private:
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (dir / "config").string()};
};

TEST_F(TypingWhileTheSimulationRuns, TypedKeysStayEnterTakesThemAndEscapeGivesTheValueBack) {
  const uint16_t port = test::FreeUdpPort();
  const auto settings = dir.Write(
      "settings.ini",
      "[FormOptions-Params]\r\nNetworkPorts=<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>"
      "<Ports><UDP><Listen Port=\"" +
          std::to_string(port) +
          "\" NMEA0183=\"1\" NMEA2000=\"1\"/></UDP></Ports>\r\n"
          // The wind drifts the vessel: its speed through water changes as it turns.
          "DriftCoefficient=20\r\n");
  ASSERT_TRUE(FProgram.Start(settings));
  ASSERT_TRUE(FProgram.ClickRun()) << "Run did not start";
  FProgram.Main().activateWindow();
  ASSERT_TRUE(test::WaitUntil([&] { return FProgram.Main().isActiveWindow(); }));
  // Under way (the port engine ahead at half its speed) with the rudder 17 degrees over: the vessel turns.
  TSimulatorMain& engine = FProgram.Main().Engine();
  engine.Engine1.DataSourceGear.SetValue(0);
  engine.Engine1.DataSourceSpeed.SetValue(engine.Engine1.DataSourceSpeed.SliderMax() / 2);
  engine.Frames["Rudder"].SetValue(0.3);

  TFrameSimulatorValueWidget* heading = Frame("DataSourceTrueHeading");
  TFrameSimulatorValueWidget* sow = Frame("DataSourceSOW");
  ASSERT_TRUE(heading && sow);
  {
    SCOPED_TRACE("the speed through water, which the model writes every pass");
    TypeSlowly(sow, "6.5");
    test::GrabJourney(&FProgram.Main(), "typing_while_running");
    // Taken, and at once written over by the model again: the edit shows the model's speed.
    QTest::keyClick(sow->EditValue(), Qt::Key_Return);
    ASSERT_TRUE(Moved(sow->Cell()));
    EXPECT_TRUE(test::WaitUntil([&] { return sow->EditValue()->text() != "6.5"; })) << "the edit stays as typed";
  }
  {
    SCOPED_TRACE("the heading: Enter");
    TypeSlowly(heading, "123");
    QTest::keyClick(heading->EditValue(), Qt::Key_Return);
    // The vessel turns on from 123 degrees, a few degrees a second.
    EXPECT_LT(std::fabs(std::remainder(heading->Cell().GetValue() - 123 * kDeg, 2 * std::numbers::pi)), 10 * kDeg)
        << heading->Cell().GetValue() / kDeg;
    EXPECT_NE(heading->EditValue()->text().toStdString(), "123") << "not shown in the display form";
  }
  {
    SCOPED_TRACE("the heading: Escape");
    TypeSlowly(heading, "45");
    QTest::keyClick(heading->EditValue(), Qt::Key_Escape);
    EXPECT_NE(heading->EditValue()->text().toStdString(), "45");
    EXPECT_GT(std::fabs(std::remainder(heading->Cell().GetValue() - 45 * kDeg, 2 * std::numbers::pi)), 30 * kDeg)
        << "Escape took the typed heading";
    ASSERT_TRUE(Moved(heading->Cell()));
    // The edit follows the vessel again.
    const QString shown = heading->EditValue()->text();
    EXPECT_TRUE(test::WaitUntil([&] { return heading->EditValue()->text() != shown; }));
  }
}

}  // namespace
}  // namespace value_frame_typing_journey_test
}  // namespace tidewell
