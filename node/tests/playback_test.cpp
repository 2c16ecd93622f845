// Playback on the fake clock: the thread sends each stored message when its recorded distance from the first
// one played has passed on the clock, so the send times below are exact clock readings.

#include "node/playback.h"

#include "node/io_wiring.h"
#include "node/tests/n2k_node_test_support.h"
#include "testsupport/node_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <type_traits>

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;
using ::testing::ElementsAre;

// What was sent: the message's mark (its first data byte) and the clock in milliseconds when it went out.
class SendLog : public IN2kMessageSender {
 public:
  explicit SendLog(test::FakeClock& c) : clock(c) { SetN2kMessageSender(this); }
  ~SendLog() override { SetN2kMessageSender(nullptr); }
  void SendN2kMessage(const IRawMessagePtr& Msg) override {
    auto m = std::dynamic_pointer_cast<TN2kMessage>(Msg);
    std::lock_guard g(lock);
    sent.push_back("#" + std::to_string(m->GetByte(0)) + "@" + std::to_string((clock.Counter() - origin) / 1000000));
  }
  std::vector<std::string> Sent() {
    std::lock_guard g(lock);
    return sent;
  }
  size_t Count() {
    std::lock_guard g(lock);
    return sent.size();
  }
  int64_t origin = 0;

 private:
  test::FakeClock& clock;
  std::mutex lock;
  std::vector<std::string> sent;
};

TN2kMessagePtr Marked(uint8_t mark, double seconds) {
  auto m = std::make_shared<TN2kMessage>("N2k in");
  m->StartMsg(35, 255, 2, 127250);
  m->AddByte(mark);
  for (int i = 0; i < 7; ++i) m->AddByte(0xFF);
  m->EndMsg();
  m->SetTimeStamp(test::kT0 + test::Sec(seconds));
  return m;
}

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::InitN2kTables();
    log.origin = clock.Counter();
    for (const auto& [mark, at] : {std::pair{1, 0.0}, {2, 1.0}, {3, 3.0}})
      store.AddMessage(Marked(static_cast<uint8_t>(mark), at));
    RunActive = true;
    playback.SetMessages(&store);
  }
  void TearDown() override {
    playback.Stop();
    playback.SetMessages(nullptr);
    RunActive = false;
  }
  // Waits until n messages went out; then lets the thread run a few more passes, to show nothing else goes.
  bool SentCount(size_t n) {
    const bool reached = WaitUntil([&] { return log.Count() >= n; }, 5s);
    std::this_thread::sleep_for(30ms);
    return reached && log.Count() == n;
  }

  test::FakeClock& clock = test::MessageTestClock();
  SendLog log{clock};
  TRawMessages store{100};
  TPlayback playback{2ms};
};

TEST_F(PlaybackTest, MessagesGoOutAtTheirRecordedDistancesThenPlayingEnds) {
  playback.Play();
  ASSERT_TRUE(SentCount(1));
  clock.Advance(0.998);
  ASSERT_TRUE(SentCount(1));
  clock.Advance(0.002);
  ASSERT_TRUE(SentCount(2));
  clock.Advance(1.5);
  ASSERT_TRUE(SentCount(2));
  clock.Advance(0.5);
  ASSERT_TRUE(SentCount(3));
  EXPECT_THAT(log.Sent(), ElementsAre("#1@0", "#2@1000", "#3@3000"));
  EXPECT_TRUE(WaitUntil([&] { return !playback.Playing(); }));
  EXPECT_EQ(playback.NextMessage(), -1);
}

TEST_F(PlaybackTest, WithRepeatTheFirstFollowsTheLastAtOnce) {
  playback.SetRepeatPlay(true);
  playback.Play();
  ASSERT_TRUE(SentCount(1));
  clock.Advance(1);
  ASSERT_TRUE(SentCount(2));
  clock.Advance(2);
  ASSERT_TRUE(SentCount(4));
  clock.Advance(1);
  ASSERT_TRUE(SentCount(5));
  EXPECT_THAT(log.Sent(), ElementsAre("#1@0", "#2@1000", "#3@3000", "#1@3000", "#2@4000"));
  EXPECT_TRUE(playback.Playing());
}

TEST_F(PlaybackTest, NothingGoesOutWhileRunIsOffAndRunOnStartsAtOnce) {
  RunActive = false;
  playback.Play();
  clock.Advance(5);
  ASSERT_TRUE(SentCount(0));
  RunActive = true;
  ASSERT_TRUE(SentCount(1));
  clock.Advance(1);
  ASSERT_TRUE(SentCount(2));
  EXPECT_THAT(log.Sent(), ElementsAre("#1@5000", "#2@6000"));
}

TEST_F(PlaybackTest, AfterAPausePlaySendsTheNextAtOnceAndTheSpacingHoldsFromThere) {
  playback.Play();
  ASSERT_TRUE(SentCount(1));
  playback.Pause();
  clock.Advance(10);
  ASSERT_TRUE(SentCount(1));
  EXPECT_EQ(playback.NextMessage(), 1);
  playback.Play();
  ASSERT_TRUE(SentCount(2));
  clock.Advance(1.999);
  ASSERT_TRUE(SentCount(2));
  clock.Advance(0.001);
  ASSERT_TRUE(SentCount(3));
  EXPECT_THAT(log.Sent(), ElementsAre("#1@0", "#2@10000", "#3@12000"));
}

TEST_F(PlaybackTest, StepSendsOneMessageAndAtTheEndTheFirstButNothingWhilePlaying) {
  for (int i = 0; i < 3; ++i) {
    playback.PlayOne();
    ASSERT_TRUE(SentCount(static_cast<size_t>(i + 1)));
  }
  playback.PlayOne();
  ASSERT_TRUE(SentCount(4));
  EXPECT_THAT(log.Sent(), ElementsAre("#1@0", "#2@0", "#3@0", "#1@0"));
  playback.Play();
  ASSERT_TRUE(SentCount(5));  // #2, due at once
  playback.PlayOne();
  ASSERT_TRUE(SentCount(5));
}

TEST_F(PlaybackTest, StopThenPlayStartsAgainFromTheFirst) {
  playback.Play();
  ASSERT_TRUE(SentCount(1));
  clock.Advance(1);
  ASSERT_TRUE(SentCount(2));
  playback.Stop();
  clock.Advance(0.5);
  playback.Play();
  ASSERT_TRUE(SentCount(3));
  clock.Advance(1);
  ASSERT_TRUE(SentCount(4));
  EXPECT_THAT(log.Sent(), ElementsAre("#1@0", "#2@1000", "#1@1500", "#2@2500"));
}

TEST_F(PlaybackTest, AWallClockJumpChangesNoSpacing) {
  playback.Play();
  ASSERT_TRUE(SentCount(1));
  clock.SetUtcMicroseconds(clock.UtcMicroseconds() + 3600LL * 1000000);
  ASSERT_TRUE(SentCount(1));
  clock.Advance(1);
  ASSERT_TRUE(SentCount(2));
  clock.SetUtcMicroseconds(clock.UtcMicroseconds() - 7200LL * 1000000);
  clock.Advance(2);
  ASSERT_TRUE(SentCount(3));
  EXPECT_THAT(log.Sent(), ElementsAre("#1@0", "#2@1000", "#3@3000"));
}

TEST_F(PlaybackTest, AFullStorePlaysFromItsOldestHeldMessage) {
  TRawMessages small{10};
  for (int i = 0; i < 15; ++i) small.AddMessage(Marked(static_cast<uint8_t>(i), i * 0.1));
  playback.SetMessages(&small);
  playback.Play();
  ASSERT_TRUE(SentCount(1));
  EXPECT_THAT(log.Sent(), ElementsAre("#5@0"));
  playback.Stop();
  playback.SetMessages(&store);
}

// A log still loading grows the store while Play takes its first position: Play must start from the first
// held message every time, not end at once with nothing sent.
TEST_F(PlaybackTest, PlayWhileTheStoreGrowsStartsFromItsFirstMessage) {
  constexpr int kAdds = 150000;
  TRawMessages loading{kAdds + 10};
  loading.AddMessage(Marked(1, 0.0));
  // Only the first one is due: the clock stands still, so each Play sends it alone and keeps playing.
  auto later = Marked(2, 1000.0);
  playback.SetMessages(&loading);
  std::atomic<bool> done{false};
  std::thread filler([&] {
    for (int i = 0; i < kAdds && !done.load(); ++i) loading.AddMessage(later->CopyMessage());
  });
  int endedAtOnce = 0, plays = 0;
  for (; plays < 3000 && endedAtOnce == 0; ++plays) {
    const size_t before = log.Count();
    playback.Play();
    ASSERT_TRUE(WaitUntil([&] { return log.Count() > before || !playback.Playing(); }, 5s));
    if (log.Count() == before) ++endedAtOnce;
    playback.Stop();
  }
  done = true;
  filler.join();
  playback.SetMessages(&store);
  EXPECT_EQ(endedAtOnce, 0) << "a Play ended at once, after " << plays << " plays";
}

// A playback refined by another thread kind: its own work runs in the thread, and it ends through its base.
class MarkingPlayback : public TPlayback {
 public:
  std::atomic<bool> ran{false};

 private:
  void Execute() override { ran = true; }
};
static_assert(std::has_virtual_destructor_v<TPlayback>);

TEST(PlaybackKind, ARefinedPlaybackRunsItsOwnWorkAndEndsThroughItsBase) {
  auto marking = std::make_unique<MarkingPlayback>();
  const MarkingPlayback& seen = *marking;
  std::unique_ptr<TPlayback> playback = std::move(marking);
  playback->Play();
  ASSERT_TRUE(WaitUntil([&] { return seen.ran.load(); }));
  playback.reset();
}

}  // namespace
}  // namespace tidewell
