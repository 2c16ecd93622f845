#include "console/form_progress.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "graphics/controls/ui/smooth_accessible.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

class FormProgressTest : public test::QtTestCase {
 protected:
  ~FormProgressTest() override { FreeFormProgress(); }
};

// A worker that ends right after asking for the error ending: the error is still shown.
TEST_F(FormProgressTest, ErrorEndingOfAWorkerThatExitsAtOnceIsShown) {
  StartProgressForm(100, 100, "Working", "Job", 100, 0, false);
  ASSERT_TRUE(FormProgress()->isVisible());
  std::thread([] { EndProgressFormError("It failed", 3000, true); }).join();
  ASSERT_TRUE(test::WaitUntil([] {
    return FormProgress()->PanelProgress().Fill() == kProgressErrorFill &&
           FormProgress()->LabelMsg().CaptionText() == "It failed";
  }, 5000));
  EXPECT_TRUE(FormProgress()->isVisible());
  EXPECT_TRUE(FormProgress()->ButtonOK().Visible());
}

TEST_F(FormProgressTest, ErrorFromAWorkerBeforeAnyWindowExistsIsShown) {
  std::thread([] { EndProgressFormError("No window yet", 2000, false); }).join();
  ASSERT_TRUE(test::WaitUntil([] { return FormProgress() && FormProgress()->isVisible(); }, 5000));
  EXPECT_EQ(FormProgress()->LabelMsg().CaptionText(), "No window yet");
}

TEST_F(FormProgressTest, WorkerSeesCancelBeforeItsQueuedProgressIsShown) {
  StartProgressForm(0, 0, "Working", "Job", 1000, 0, false);
  ASSERT_TRUE(FormProgress()->CancelWidget());
  FormProgress()->Logic().ShowCancel(true);
  std::atomic<int> phase{0};
  std::atomic<bool> answerBefore{false}, answerAfter{true};
  std::thread worker([&] {
    answerBefore = ProgressProgressForm(10);
    phase = 1;
    while (phase.load() != 2) std::this_thread::yield();
    answerAfter = ProgressProgressForm(20);
  });
  while (phase.load() != 1) std::this_thread::yield();
  // The click comes before the GUI thread has taken the queued progress in.
  QTest::mouseClick(FormProgress()->CancelWidget(), Qt::LeftButton);
  phase = 2;
  worker.join();
  EXPECT_TRUE(answerBefore);
  EXPECT_FALSE(answerAfter);
  EXPECT_EQ(FormProgress()->ProgressBar1().Position(), 0);  // nothing taken in yet
}

// A job on a worker shows and hides Cancel through the window's progress interface: the GUI thread does it.
TEST_F(FormProgressTest, CancelShownAndHiddenByAWorker) {
  StartProgressForm(0, 0, "Working", "Job", 100, 0, false);
  ASSERT_FALSE(FormProgress()->CancelWidget()->isVisible());
  const IProgressPtr progress = FormProgress()->ProgressInterface();
  std::thread([progress] {
    progress->ShowCancel(true);
    progress->Progress(10);
  }).join();
  ASSERT_TRUE(test::WaitUntil([] { return FormProgress()->CancelWidget()->isVisible(); }, 5000));
  // Pressed, the job sees it.
  QTest::mouseClick(FormProgress()->CancelWidget(), Qt::LeftButton);
  bool cancelled = false;
  std::thread([progress, &cancelled] {
    cancelled = progress->IsCancelled();
    progress->ShowCancel(false);
    progress->SetMsg("Converting", true);
  }).join();
  EXPECT_TRUE(cancelled);
  ASSERT_TRUE(test::WaitUntil([] {
    return !FormProgress()->CancelWidget()->isVisible() && FormProgress()->LabelMsg().CaptionText() == "Converting";
  }, 5000));
  EXPECT_TRUE(FormProgress()->isVisible());
}

TEST_F(FormProgressTest, ProceduresFromManyThreadsRunInOrderOnTheGuiThread) {
  StartProgressForm(0, 0, "Start", "Job", 100, 0, false);
  std::thread([] {
    for (int i = 1; i <= 50; ++i) SetProgressFormMsg("msg " + std::to_string(i));
    EndProgressForm("Finished", 2000, false);
  }).join();
  ASSERT_TRUE(test::WaitUntil([] { return FormProgress()->LabelMsg().CaptionText() == "Finished"; }, 5000));
}

TEST_F(FormProgressTest, LongLineWidensTheWindowWithAdjustFormSize) {
  StartProgressForm(0, 0, "x", "Job", 100, 0, true);
  SetProgressFormMsg(std::string(80, 'W'));
  EXPECT_GT(FormProgress()->width(), 635);
  StartProgressForm(0, 0, "x", "Job", 100, 0, false);
  EXPECT_EQ(FormProgress()->width(), 635);
}

// A window widened for a long message line stretches its bar with it, the bar's margins to the window's edges
// kept, and gives it its own width back with the window's own size.
TEST_F(FormProgressTest, AWidenedWindowStretchesItsBar) {
  StartProgressForm(0, 0, "x", "Job", 100, 0, true);
  SetProgressFormMsg("Reading the very long track file name " + std::string(40, 'W'));
  TFormProgress* f = FormProgress();
  ASSERT_TRUE(test::WaitUntil([&] { return f->isVisible(); }, 5000));
  auto* bar = f->findChild<TVgSmoothProgressBar*>("ProgressBar1");
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(f->width(), 635);
  EXPECT_EQ(bar->x(), 45);
  EXPECT_EQ(f->width() - bar->x() - bar->width(), 46);
  StartProgressForm(0, 0, "x", "Job", 100, 0, false);
  ASSERT_EQ(f->width(), 635);
  EXPECT_EQ(bar->geometry(), QRect(45, 245, 544, 33));
  EndProgressForm("", 0, false);
}

// A job that learns its size under way changes the maximum from its own thread: the bar the window shows, and
// what a screen reader hears of it, are measured against the new maximum.
TEST_F(FormProgressTest, MaximumChangedByAWorkerIsWhatTheBarShowsAndAReaderHears) {
  InstallSmoothControlsAccessibility();
  const struct Restore {
    ~Restore() { RemoveSmoothControlsAccessibility(); }
  } restore;
  StartProgressForm(0, 0, "Loading messages", "Job", 100, 0, false);
  TFormProgress* f = FormProgress();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  const IProgressPtr progress = f->ProgressInterface();
  std::thread([progress] {
    progress->SetMaxCount(400);
    progress->Progress(100);
  }).join();
  auto* bar = f->findChild<TVgSmoothProgressBar*>("ProgressBar1");
  ASSERT_NE(bar, nullptr);
  // A glide takes some 250 steps of 10 ms to come to rest; a busy machine stretches each step, so the wait is
  // long (it ends as soon as the bar is there).
  ASSERT_TRUE(test::WaitUntil([&] { return bar->Position() == 25; }, 30000)) << bar->Position();
  // The reader finds the bar in the window, not a nameless filler.
  QAccessibleInterface* found = nullptr;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
    if (!a || found) return;
    if (a->role() == QAccessible::ProgressBar) found = a;
    for (int i = 0; i < a->childCount(); ++i) walk(a->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(f));
  ASSERT_NE(found, nullptr) << "no progress bar in the window";
  EXPECT_EQ(found->text(QAccessible::Description).toStdString(), "25%");
  ASSERT_NE(found->valueInterface(), nullptr);
  EXPECT_EQ(found->valueInterface()->currentValue().toDouble(), 25);
  EXPECT_EQ(found->valueInterface()->maximumValue().toDouble(), 100);
}

// How far the bar is drawn filled, in pixels from its left edge: where a row low in the bar stops differing
// from its empty background (light blue). The glow band rests meanwhile, so that it cannot pass for either part.
int DrawnFillWidth(TVgSmoothProgressBar& bar) {
  const bool glow = bar.GlowAnimation();
  bar.SetGlowAnimation(false);
  const QImage shown = bar.grab().toImage();
  bar.SetGlowAnimation(glow);
  const QColor empty(0xAF, 0xD2, 0xFF);
  const int y = shown.height() * 2 / 3;
  int filled = 0;
  for (int x = 2; x < shown.width() - 2; ++x) {  // inside the border
    const QColor c = shown.pixelColor(x, y);
    if (std::max({std::abs(c.red() - empty.red()), std::abs(c.green() - empty.green()),
                  std::abs(c.blue() - empty.blue())}) > 30)
      filled = x + 1;
  }
  return filled;
}

// The window's bar shows no number over its fill: grabbed, it is the very picture of the same bar without value
// text. A screen reader still hears the value in the bar's format.
TEST_F(FormProgressTest, TheBarShowsNoNumber) {
  StartProgressForm(0, 0, "Loading", "Job", 100, 0, false);
  TFormProgress* f = FormProgress();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  auto* bar = f->findChild<TVgSmoothProgressBar*>("ProgressBar1");
  ASSERT_NE(bar, nullptr);
  ProgressProgressForm(42);
  ASSERT_TRUE(test::WaitUntil([&] { return bar->NextPosition() == 42; }, 5000));
  bar->SetProgressAnimation(false);  // settles on 42 at once
  bar->SetGlowAnimation(false);      // no band moving over the fill between the two pictures
  const QImage shown = bar->grab().toImage();
  bar->Appearance().SetValueVisible(false);
  const QImage plain = bar->grab().toImage();
  ASSERT_EQ(shown.size(), plain.size());
  int differ = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) differ += shown.pixel(x, y) != plain.pixel(x, y);
  EXPECT_EQ(differ, 0) << "pixels drawn over the bar";
  EXPECT_EQ(bar->Appearance().ValueText(bar->Minimum(), bar->Maximum(), bar->Position()), "42%");
  EndProgressForm("", 0, false);
}

// The smooth bar glides while shown; a hidden window's bar is reset at once, so the next run starts at 0.
TEST_F(FormProgressTest, BarGlidesWhileShownAndStartsAtZeroAgain) {
  StartProgressForm(0, 0, "Working", "Job", 100, 0, false);
  TFormProgress* f = FormProgress();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  ProgressProgressForm(80);
  auto* bar = f->findChild<TVgSmoothProgressBar*>("ProgressBar1");
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] { return f->ProgressBar1().Position() == 80; }, 5000));
  EXPECT_LT(bar->Position(), 80);  // still on its way
  ASSERT_TRUE(test::WaitUntil([&] { return bar->Position() == 80; }, 30000)) << bar->Position();
  EXPECT_NEAR(DrawnFillWidth(*bar), bar->width() * 0.8, bar->width() * 0.03);
  f->Logic().CloseNow();
  ASSERT_TRUE(test::WaitUntil([&] { return !f->isVisible(); }, 5000));
  EXPECT_EQ(bar->Position(), 0);  // reset when hidden, without gliding
  StartProgressForm(0, 0, "Again", "Job", 100, 0, false);
  EXPECT_EQ(bar->Position(), 0);
}

// A job that ends before its window appeared: the window that then shows holds the final message over a bar
// drawn full, not one left at the progress it had (or at 0).
TEST_F(FormProgressTest, EndingBeforeTheWindowAppearsShowsTheBarDrawnFull) {
  struct Case {
    int progress;
    uint32_t showDelay;
  };
  for (const Case c : {Case{40, 500}, Case{0, 500}, Case{40, 0}}) {
    SCOPED_TRACE(testing::Message() << "progress " << c.progress << ", show delay " << c.showDelay);
    StartProgressForm(0, 0, "Loading messages", "Message loading progress", 100, c.showDelay, false);
    if (c.progress > 0) ProgressProgressForm(c.progress);
    EndProgressForm("Loaded", 3000, true);
    TFormProgress* f = FormProgress();
    ASSERT_TRUE(test::WaitUntil([&] { return f->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    auto* bar = f->findChild<TVgSmoothProgressBar*>("ProgressBar1");
    ASSERT_NE(bar, nullptr);
    // What is drawn: the bar's own position, not the one it was last given, and its fill to the end.
    EXPECT_TRUE(test::WaitUntil([&] { return bar->Position() == 100; }, 30000)) << bar->Position();
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_GE(DrawnFillWidth(*bar), bar->width() - 8);
    EXPECT_EQ(f->LabelMsg().CaptionText(), "Loaded");
    EXPECT_TRUE(f->ButtonOK().Visible());
    f->Logic().CloseNow();
  }
}

// The panel's fill as an independent reader of the grabbed picture sees it.
std::array<int, 3> PixelByPillow(const std::string& py, const std::filesystem::path& png, int x, int y) {
  const std::string cmd = py + " -c \"from PIL import Image; im=Image.open('" + png.string() +
                          "').convert('RGB'); print(*im.getpixel((" + std::to_string(x) + "," + std::to_string(y) +
                          ")))\"";
  std::array<int, 3> rgb{-1, -1, -1};
  if (FILE* f = popen(cmd.c_str(), "r")) {
    if (std::fscanf(f, "%d %d %d", &rgb[0], &rgb[1], &rgb[2]) != 3) rgb = {-1, -1, -1};
    pclose(f);
  }
  return rgb;
}

void ExpectNear(std::array<int, 3> got, TColor bgr, const char* what) {
  const int r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
  EXPECT_NEAR(got[0], r, 6) << what;
  EXPECT_NEAR(got[1], g, 6) << what;
  EXPECT_NEAR(got[2], b, 6) << what;
}

TEST_F(FormProgressTest, GrabbedPanelShowsNormalAndErrorFills) {
  const std::string py = test::PythonWith("PIL");
  if (py.empty()) TW_PEER_MISSING() << "python3 with PIL (python3-pil) is needed to read the grabbed window";
  test::TempDir dir;
  StartProgressForm(0, 0, "Loading messages", "Message loading progress", 100, 0, false);
  ProgressProgressForm(40);
  TFormProgress* f = FormProgress();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  test::WaitUntil([&] { return f->ProgressBar1().Position() == 40; }, 3000);
  const auto normal = dir / "progress_normal.png";
  ASSERT_TRUE(f->grab().save(QString::fromStdString(normal.string())));
  const int half = f->height() / 2;
  ExpectNear(PixelByPillow(py, normal, 4, 3), 0xFAF1E9, "normal, top");
  ExpectNear(PixelByPillow(py, normal, 4, half + 1), 0xEDD8C7, "normal, mirror");
  ExpectNear(PixelByPillow(py, normal, 4, f->height() - 4), 0xFAF1E9, "normal, bottom");

  EndProgressFormError("Loading failed", 3000, true);
  const auto error = dir / "progress_error.png";
  ASSERT_TRUE(f->grab().save(QString::fromStdString(error.string())));
  ExpectNear(PixelByPillow(py, error, 4, 3), 0xCCC4F9, "error, top");
  ExpectNear(PixelByPillow(py, error, 4, half + 1), 0x6B55EA, "error, mirror");
  if (const char* keep = std::getenv("TW_KEEP_GRABS")) {
    f->grab().save(QString::fromStdString(std::string(keep) + "/progress_error.png"));
    StartProgressForm(0, 0, "Loading messages", "Message loading progress", 100, 0, false);
    f->Logic().ShowCancel(true);
    ProgressProgressForm(40);
    test::WaitUntil([&] { return f->ProgressBar1().Position() == 40; }, 3000);
    f->grab().save(QString::fromStdString(std::string(keep) + "/progress_normal.png"));
  }
}

}  // namespace
}  // namespace tidewell
