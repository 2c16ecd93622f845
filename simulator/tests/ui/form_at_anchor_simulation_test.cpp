// "At anchor simulation": first show, a click moves the vessel in steps that reach the main window, the
// radius floor, the "Random" page's timers and its seeded targets.

#include "simulator/ui/form_at_anchor_simulation.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/ui/save_pos.h"
#include "simulator/tests/ui/frame_test_support.h"

namespace tidewell {
namespace form_at_anchor_simulation_test {
namespace {

constexpr double kDeg = std::numbers::pi / 180;
const double kLat = 60.15 * kDeg, kLon = 24.95 * kDeg;

class FormAtAnchor : public test::FrameTestCase {
 protected:
  FormAtAnchor() : form(nullptr, std::make_unique<TAnchorRandom>(5)) {
    form.OnVesselMoved = [this](double la, double lo, double h) { moves.push_back({la, lo, h}); };
    form.SetVesselLatLon(kLat, kLon);
    form.SetVesselHeading(90 * kDeg);
  }
  struct Move {
    double lat, lon, heading;
  };
  TFormAtAnchorSimulation form;
  std::vector<Move> moves;
};

TEST_F(FormAtAnchor, FirstShowDropsTheAnchorAndAClickMovesTheVessel) {
  form.show();
  EXPECT_EQ(form.windowTitle(), "At anchor simulation");
  const TAtAnchorGeometry& g = form.AtAnchor->Geometry();
  ASSERT_TRUE(g.IsAnchorPositionSet());
  EXPECT_NEAR(g.DistanceToAnchor(), 15, 1e-3);
  ASSERT_FALSE(moves.empty()) << "the main window turns the vessel to face the anchor";
  EXPECT_NEAR(moves.back().heading / kDeg, 90, 1e-3);
  EXPECT_EQ(form.PageControl1->currentIndex(), 0);

  // A click on the chart: the vessel heads there in 100 ms steps, each one handed to the main window.
  ASSERT_TRUE(test::WaitUntil([&] { return form.AtAnchor->width() > 100; }));
  moves.clear();
  const TChartPoint target = g.ChartToScreen(0, 30);
  QTest::mouseClick(form.AtAnchor, Qt::LeftButton, {}, QPoint(target.X, target.Y));
  EXPECT_TRUE(form.TimerAtAnchorMovement->isActive());
  const int steps = form.Simulation().StepsLeft();
  EXPECT_GT(steps, 0);
  for (int i = 0; i < steps; ++i) form.TimerAtAnchorMovement->timeout({});
  EXPECT_EQ(static_cast<int>(moves.size()), steps);
  EXPECT_FALSE(form.TimerAtAnchorMovement->isActive());
  EXPECT_NEAR(g.VesselY(), 30, 1.0);
}

TEST_F(FormAtAnchor, TheRadiusFloorAndTheRandomPage) {
  form.show();
  form.EditAlarmRadius->SliderCell().SetValue(10);
  EXPECT_EQ(form.AtAnchor->Geometry().AlarmRadius(), 20);

  form.EditRandomAvgPointGenerationPeriod->setValue(1);
  form.CBEnableRandomAvgPointGeneration->setChecked(true);
  form.PageControl1->setCurrentIndex(1);
  EXPECT_TRUE(form.TimerCalculatePos->isActive());
  EXPECT_TRUE(form.TimerGenerateNewAvgPoint->isActive());
  EXPECT_EQ(form.TimerGenerateNewAvgPoint->interval(), 60000);
  form.TimerCalculatePos->timeout({});
  EXPECT_TRUE(form.TimerAtAnchorMovement->isActive()) << "a random target is on its way";
  form.PageControl1->setCurrentIndex(0);
  EXPECT_FALSE(form.TimerCalculatePos->isActive());
  EXPECT_FALSE(form.TimerGenerateNewAvgPoint->isActive());
  form.hide();
  EXPECT_FALSE(form.TimerAtAnchorMovement->isActive());
}

// The window keeps its place and size in section "Pos" like the other windows, and comes back there.
TEST_F(FormAtAnchor, TheWindowComesBackWhereItWas) {
  form.show();
  auto first = std::make_unique<TFormAtAnchorSimulation>(nullptr, std::make_unique<TAnchorRandom>(5));
  first->show();
  // Somewhere else on the screen, a little taller than it opened.
  const QSize size = first->size() + QSize(0, 10);
  first->setGeometry(10, 20, size.width(), size.height());
  ASSERT_TRUE(test::WaitUntil([&] { return first->size() == size; }));
  const QRect placed = first->geometry();
  const std::string kept = first->SavePos1->AsString();
  EXPECT_TRUE(kept.ends_with("," + std::to_string(size.width()) + "," + std::to_string(size.height()))) << kept;
  EXPECT_EQ(test::StoredSetting("Pos", "FormAtAnchorSimulation"), "<missing>") << "saved only as it goes";
  first.reset();
  EXPECT_EQ(test::StoredSetting("Pos", "FormAtAnchorSimulation"), kept);

  TFormAtAnchorSimulation again(nullptr, std::make_unique<TAnchorRandom>(5));
  again.show();
  EXPECT_EQ(again.geometry(), placed);
}

// Every slider of the window starts right of its whole caption and keeps room to drag, at the window's own
// width: "Distance variation", "Direction variation" and "Heading variation" are the long ones.
TEST_F(FormAtAnchor, NoSliderCoversItsCaption) {
  form.show();
  form.PageControl1->setCurrentIndex(1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.width(), 760) << "the window keeps its width";
  for (TFrameSimulatorSliderValueWidget* frame : form.findChildren<TFrameSimulatorSliderValueWidget*>()) {
    SCOPED_TRACE(frame->objectName().toStdString());
    ASSERT_TRUE(frame->isVisible());
    const QLabel* caption = frame->CaptionLabel();
    const auto* slider = frame->findChild<QScrollBar*>("FSlider");
    ASSERT_NE(slider, nullptr);
    EXPECT_LE(caption->x() + caption->sizeHint().width(), slider->x()) << caption->text().toStdString();
    EXPECT_GE(slider->width(), 40);
    EXPECT_LE(slider->x() + slider->width(), frame->EditValue()->x());
    EXPECT_LE(frame->x() + frame->width(), frame->parentWidget()->width());
  }
  form.grab().save(QString::fromStdString((std::filesystem::temp_directory_path() / "at_anchor_random.png").string()));
}

// A window freed while it is active, with the focus in a slider's edit (the program ending with the window in
// front): the edit loses the focus while the window goes, and must not show a value that is gone.
TEST_F(FormAtAnchor, FreedWhileItsEditHasTheFocus) {
  auto window = std::make_unique<TFormAtAnchorSimulation>(nullptr, std::make_unique<TAnchorRandom>(5));
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->EditMoveSpeed->EditValue()->setFocus();
  ASSERT_TRUE(test::WaitUntil([&] { return window->EditMoveSpeed->EditValue()->hasFocus(); }));
  window.reset();
  SUCCEED();
}

}  // namespace
}  // namespace form_at_anchor_simulation_test
}  // namespace tidewell
