#include "console/progress_logic.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "testsupport/fake_clock.h"

namespace tidewell {
namespace {

// Controls that only remember what they were told.
struct FakeWindow : IProgressWindow {
  bool visible = false;
  int shows = 0, w = 635, h = 335, x = 0, y = 0;
  bool Visible() const override { return visible; }
  void Show() override {
    visible = true;
    ++shows;
  }
  void Hide() override { visible = false; }
  void MoveTo(int ax, int ay) override { x = ax, y = ay; }
  int Width() const override { return w; }
  int Height() const override { return h; }
  void SetSize(int aw, int ah) override { w = aw, h = ah; }
  void ProcessMessages() override { ++processed; }
  int processed = 0;
};
struct FakePanel : IProgressPanel {
  TPanelFill fill;
  std::string caption;
  const IProgressWindow* win;
  explicit FakePanel(const IProgressWindow* w) : win(w) {}
  void SetFill(const TPanelFill& f) override { fill = f; }
  TPanelFill Fill() const override { return fill; }
  void SetCaptionText(const std::string& t) override { caption = t; }
  std::string CaptionText() const override { return caption; }
  int Width() const override { return win->Width(); }
};
struct FakeLabel : IProgressLabel {
  std::string text;
  bool wrap = true, autoSize = false;
  int l = 8, t = 30, w = 620, h = 193;
  void SetCaptionText(const std::string& s) override {
    text = s;
    if (autoSize) w = TextWidth();
  }
  std::string CaptionText() const override { return text; }
  void SetWordWrap(bool v) override { wrap = v; }
  bool WordWrap() const override { return wrap; }
  void SetAutoSize(bool v) override { autoSize = v; }
  bool AutoSize() const override { return autoSize; }
  void SetBounds(int al, int at, int aw, int ah) override { l = al, t = at, w = aw, h = ah; }
  int Left() const override { return l; }
  int Top() const override { return t; }
  int Width() const override { return w; }
  int Height() const override { return h; }
  int TextWidth() const override { return static_cast<int>(text.size()) * 18; }
};
struct FakeBar : IProgressBar {
  double max = 0, pos = 0;
  bool visible = true, jumped = false;
  void SetMaximum(double v) override { max = v; }
  double Maximum() const override { return max; }
  void SetPosition(double v) override {
    pos = v;
    jumped = false;
  }
  void JumpToPosition(double v) override {
    pos = v;
    jumped = true;
  }
  double Position() const override { return pos; }
  void SetVisible(bool v) override { visible = v; }
  bool Visible() const override { return visible; }
  int Top() const override { return 236; }
};
struct FakeButton : IProgressButton {
  int result;
  bool visible = true;
  int left = 0;
  // Whether any thread but the one that made the button showed or hid it.
  std::thread::id owner = std::this_thread::get_id();
  bool touchedByAnother = false;
  explicit FakeButton(int r) : result(r) {}
  int ModalResult() const override { return result; }
  void SetVisible(bool v) override {
    visible = v;
    touchedByAnother = touchedByAnother || std::this_thread::get_id() != owner;
  }
  bool Visible() const override { return visible; }
  void SetLeft(int v) override { left = v; }
  int Left() const override { return left; }
  int Width() const override { return 96; }
};

class ProgressLogic : public ::testing::Test {
 protected:
  // Steps the fake clock in 5 ms ticks for ms milliseconds, ticking after each step.
  void Run(int ms) {
    for (int i = 0; i < ms / 5; ++i) {
      clock.Advance(0.005);
      logic.Tick();
    }
  }
  // Ticks until the window shows (at most limit ms); the time it took.
  int UntilVisible(int limit) {
    for (int t = 0; t <= limit; t += 5) {
      if (win.visible) return t;
      clock.Advance(0.005);
      logic.Tick();
    }
    return -1;
  }
  test::FakeClock clock;
  test::ScopedProcessClock scoped{clock};
  FakeWindow win;
  FakePanel panel{&win};
  FakeLabel label;
  FakeBar bar;
  FakeButton ok{mrOk}, cancel{mrCancel};
  TProgressLogic logic{win, panel, label, bar, ok, cancel};
};

TEST_F(ProgressLogic, ShortJobNeverShows) {
  logic.Start(10, 20, "Loading", "Title", 100, 500);
  Run(200);
  logic.EndProgress("", std::chrono::milliseconds(0), false);
  Run(2000);
  EXPECT_EQ(win.shows, 0);
  EXPECT_FALSE(logic.Active());
}

TEST_F(ProgressLogic, EndWithDelayBeforeShownShowsFinalMessageAndFullBarThenCloses) {
  panel.caption = "Progress";
  logic.Start(10, 20, "Loading", "Title", 100, 500);
  logic.ShowCancel(true);
  Run(50);  // before the update timer's first tick: the show request is still waiting
  logic.EndProgress("Done", std::chrono::milliseconds(3000), true);
  EXPECT_FALSE(win.visible);
  EXPECT_EQ(UntilVisible(5), 5);  // the next 5 ms tick
  EXPECT_EQ(label.text, "Done");
  EXPECT_EQ(panel.caption, "Title");
  EXPECT_EQ(bar.pos, 100);
  EXPECT_TRUE(bar.jumped);
  EXPECT_TRUE(ok.visible);
  EXPECT_FALSE(cancel.visible);  // the job is over; OK stands where Cancel stood
  EXPECT_EQ(win.x, 10);
  EXPECT_EQ(win.y, 20);
  Run(2950);
  EXPECT_TRUE(win.visible);
  Run(100);
  EXPECT_FALSE(win.visible);
  EXPECT_FALSE(ok.visible);
}

TEST_F(ProgressLogic, BarNeverMovesBackAndStopsAtFull) {
  logic.Start(0, 0, "m", "t", 10, 0);
  EXPECT_TRUE(win.visible);
  EXPECT_EQ(logic.UpdateInterval(), 5);
  logic.Progress(30);
  Run(10);
  EXPECT_EQ(bar.pos, 100);
  logic.Progress(5);
  Run(10);
  EXPECT_EQ(bar.pos, 100);
}

TEST_F(ProgressLogic, ProgressShownAfterDelayAndWatchdogClosesAfterFiveQuietSeconds) {
  logic.Start(0, 0, "m", "t", 1000, 300);
  logic.Progress(250);
  EXPECT_GT(UntilVisible(600), 0);
  Run(200);
  EXPECT_EQ(bar.pos, 25);
  logic.Progress(500);
  Run(4000);
  EXPECT_TRUE(win.visible);
  EXPECT_EQ(bar.pos, 50);
  Run(1100);
  EXPECT_FALSE(win.visible);
  EXPECT_EQ(bar.pos, 0);  // hidden: the bar starts over
}

TEST_F(ProgressLogic, NoMaximumHidesTheBar) {
  logic.Start(0, 0, "m", "t", 0, 0);
  logic.Progress(3);
  Run(10);
  EXPECT_FALSE(bar.visible);
}

TEST_F(ProgressLogic, CancelIsSeenByAWorkerAtOnce) {
  logic.Start(0, 0, "m", "t", 100, 0);
  bool before = false, after = true;
  std::thread([&] { before = logic.Progress(1); }).join();
  logic.CancelPressed();
  std::thread([&] { after = logic.Progress(2); }).join();
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_TRUE(logic.IsCancelled());
  // A new run starts uncancelled.
  logic.Start(0, 0, "m", "t", 100, 0);
  EXPECT_FALSE(logic.IsCancelled());
}

TEST_F(ProgressLogic, WorkerRequestsAreTakenInByTheGuiTick) {
  logic.Start(0, 0, "start", "t", 100, 0);
  ASSERT_FALSE(cancel.visible);
  std::thread([&] {
    logic.SetMsg("from worker", false);
    logic.ShowCancel(true);
    logic.Progress(40);
  }).join();
  EXPECT_EQ(label.text, "start");  // the worker never touches the controls
  EXPECT_FALSE(cancel.visible);
  Run(5);
  EXPECT_EQ(label.text, "from worker");
  EXPECT_TRUE(cancel.visible);
  std::thread([&] {
    logic.ShowCancel(false);
    logic.EndProgress("finished", std::chrono::milliseconds(1000), true);
  }).join();
  EXPECT_TRUE(cancel.visible);
  Run(5);
  EXPECT_EQ(label.text, "finished");
  EXPECT_TRUE(ok.visible);
  EXPECT_FALSE(cancel.visible);
  Run(1000);
  EXPECT_FALSE(win.visible);
  EXPECT_FALSE(cancel.touchedByAnother);
  EXPECT_FALSE(ok.touchedByAnother);
}

// Requests for the Cancel button keep their order: a worker's request still waiting gives way to a later call
// on the GUI thread, and is taken in also when the run ends at once.
TEST_F(ProgressLogic, CancelButtonRequestsKeepTheirOrder) {
  logic.Start(0, 0, "start", "t", 100, 0);
  std::thread([&] { logic.ShowCancel(true); }).join();
  logic.ShowCancel(false);
  Run(20);
  EXPECT_FALSE(cancel.visible);
  logic.ShowCancel(true);
  std::thread([&] {
    logic.ShowCancel(false);
    logic.EndProgress("", std::chrono::milliseconds(0), false);
  }).join();
  Run(20);
  EXPECT_FALSE(win.visible);
  EXPECT_FALSE(cancel.visible);
  EXPECT_FALSE(cancel.touchedByAnother);
}

TEST_F(ProgressLogic, CallbackAskedWithConstantOneAndItsNoStopsTheJob) {
  std::vector<double> asked;
  bool answer = true;
  logic.SetOnProgress([&](double p) {
    asked.push_back(p);
    return answer;
  });
  logic.Start(0, 0, "m", "t", 100, 0);
  clock.Advance(0.1);
  EXPECT_TRUE(logic.Progress(10));
  EXPECT_TRUE(logic.Progress(11));  // within 0.05 s: not asked again
  answer = false;
  clock.Advance(0.1);
  EXPECT_FALSE(logic.Progress(20));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], 1.0);
}

// A loader asks on every line: whatever the rate, the callback keeps its pace of one ask per 0.05 s, Cancel
// is seen at once, and the next job is asked about on its first late call again.
TEST_F(ProgressLogic, FastCallersKeepThePaceAndSeeCancelAtOnce) {
  int asked = 0;
  logic.SetOnProgress([&](double) {
    ++asked;
    return true;
  });
  logic.Start(0, 0, "m", "t", 1000000, 0);
  for (int i = 0; i < 200000; ++i) {  // 10,000 calls each 0.05 s, for a second
    clock.AdvanceNs(5000);
    ASSERT_TRUE(logic.Progress(i));
  }
  EXPECT_GE(asked, 18);
  EXPECT_LE(asked, 20);
  logic.CancelPressed();
  EXPECT_FALSE(logic.Progress(200000));

  logic.Start(0, 0, "m", "t", 100, 0);
  asked = 0;
  clock.Advance(0.1);
  EXPECT_TRUE(logic.Progress(1));
  EXPECT_EQ(asked, 1);
}

// A job that slows down after a fast burst (a loader that reaches slow lines) is still served on its first call
// past 0.05 s: the window handles its messages (repaint, Cancel) and the callback is asked, never seconds apart.
TEST_F(ProgressLogic, ASlowCallerAfterAFastBurstIsServedOnItsFirstCallPastTheWindow) {
  std::vector<int64_t> asked;  // fake clock counts (ns) of each ask
  logic.SetOnProgress([&](double) {
    asked.push_back(clock.Counter());
    return true;
  });
  logic.Start(0, 0, "m", "t", 1000000, 0);
  for (int i = 0; i < 100000; ++i) {  // 100,000 calls in 0.1 s
    clock.AdvanceNs(1000);
    ASSERT_TRUE(logic.Progress(i));
  }
  const size_t burstAsks = asked.size();
  ASSERT_GE(burstAsks, 1u);
  const int64_t burstEnd = clock.Counter();
  const int processedAfterBurst = win.processed;
  int slowCalls = 0;
  for (int64_t t = 0; t < 2'000'000'000; t += 10'000'000) {  // then one call every 10 ms for 2 s
    clock.AdvanceNs(10'000'000);
    ASSERT_TRUE(logic.Progress(100000 + slowCalls++));
  }
  ASSERT_GT(asked.size(), burstAsks);
  // The first ask of the slow part, and every one after it, comes on the first call 0.05 s or more after the
  // one before (the stopwatch reads seconds as a double, so 50 ms may already count as past): 50 or 60 ms apart
  // at this pace.
  int64_t previous = asked[burstAsks - 1];
  EXPECT_LE(asked[burstAsks] - burstEnd, 60'000'000);
  for (size_t i = burstAsks; i < asked.size(); ++i) {
    EXPECT_GE(asked[i] - previous, 50'000'000) << i;
    EXPECT_LE(asked[i] - previous, 60'000'000) << i;
    previous = asked[i];
  }
  EXPECT_LE(clock.Counter() - asked.back(), 60'000'000);
  // Window messages were handled with every ask.
  EXPECT_EQ(win.processed - processedAfterBurst, static_cast<int>(asked.size() - burstAsks));
}

TEST_F(ProgressLogic, ErrorColoursAndAdjustFormSize) {
  logic.Start(0, 0, "m", "t", 100, 0);
  EXPECT_EQ(panel.fill, kProgressNormalFill);
  logic.EndProgressError("Failed", std::chrono::milliseconds(2000), true);
  EXPECT_EQ(panel.fill, (TPanelFill{0xCCC4F9, 0x6B55EA, 0x6B55EA, 0xCCC4F9}));
  // The next start is in normal colours again.
  logic.Start(0, 0, "m", "t", 100, 0);
  EXPECT_EQ(panel.fill, kProgressNormalFill);

  logic.SetAdjustFormSize(true);
  EXPECT_FALSE(label.wrap);
  logic.SetMsg(std::string(60, 'x'), false);  // 60 * 18 = 1080 pixels
  EXPECT_EQ(win.w, 8 + 1080 + 7);
  EXPECT_EQ(ok.left, (win.w - 96) / 2);
  logic.SetAdjustFormSize(false);
  EXPECT_TRUE(label.wrap);
  EXPECT_EQ(win.w, 635);
  EXPECT_EQ(label.w, 620);
}

// A job that ended after its window had already closed leaves no ending behind for the next run.
TEST_F(ProgressLogic, AnEndingLeftFromAnEarlierRunDoesNotEndTheNext) {
  logic.Start(0, 0, "first", "t", 100, 0);
  logic.CloseNow();
  logic.EndProgress("late", std::chrono::milliseconds(2000), true);
  logic.Start(0, 0, "second", "t", 100, 0);
  logic.Progress(10);
  Run(100);
  EXPECT_TRUE(win.visible);
  EXPECT_EQ(label.text, "second");
  EXPECT_FALSE(ok.visible);
}

TEST_F(ProgressLogic, ErrorWithoutAStartStillShows) {
  logic.EndProgressError("Bad", std::chrono::milliseconds(1000), false);
  EXPECT_GE(UntilVisible(200), 0);
  EXPECT_EQ(label.text, "Bad");
}

}  // namespace
}  // namespace tidewell
