// The sender's passes on the fake clock: what a pass does while paused or with the port closed, the first pass
// after unpausing, when rows and devices send, and rows coming and going between passes.

#include "node/n2k_message_sender.h"

#include "node/tests/sim_test_support.h"
#include "testsupport/node_harness.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

// The sender is built without its own thread, so each pass runs only when a test calls Pass() and
// time moves only with the fake clock. It starts paused: a test that wants messages calls
// SetSendPaused(false) first.
class SenderPasses : public simtest::SimFixture {
 protected:
  void SetUp() override {
    SimFixture::SetUp();
    SetN2kPGNOptionsList(&rows);
    InstallN2kSimulatorDevices(&devices);
  }
  // The program's own row, or one the user added (which may be removed again).
  TFramePGNOptions* AddRow(double period, uint32_t pgn = 127250, bool user = false) {
    // The period is in seconds and the sending address is 7, for which these tests add no
    // simulated device. Only a row added with user = true can be taken out again by
    // RemoveN2kPGNOptions.
    TFramePGNOptions* row = simtest::AddOneByteRow(rows, "Row", 7, pgn, period, 1, user);
    row->SetPGNEnabled(true);
    return row;
  }
  // Runs passes, moving the fake clock on by each pass's sleep, until the clock reaches `until`.
  std::vector<double> RunUntil(double until) {
    std::vector<double> sleeps;
    // The time is checked before each pass, so the last advance may carry the clock a little past
    // `until`, but no pass starts at or after it.
    while (out.Elapsed() < until) {
      const double s = out.Pass();
      sleeps.push_back(s);
      // A late pass returns 0. Without the small minimum step the clock would stand still and this
      // loop could go on for ever.
      clock.Advance(std::max(s, 1e-6));
    }
    return sleeps;
  }

  TN2kPGNOptionsList rows;
  TN2kSimulatorDevices devices;
  bool portOpen = true;
  // The port is asked through the lambda, so a test opens or closes it by changing portOpen. As
  // the last member, the sender is destroyed before the rows, the devices and the flag it uses.
  TNMEA2000MessageSender out{false, [this] { return portOpen; }};
};

TEST_F(SenderPasses, PausedOrClosedItSendsNothingAndWakesEvery100ms) {
  AddRow(0.1);
  clock.Advance(3);
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(out.Pass(), 0.1);
    clock.Advance(0.1);
  }
  EXPECT_FALSE(out.ScheduleInitialised());
  out.SetSendPaused(false);
  out.Pass();
  EXPECT_TRUE(out.ScheduleInitialised());
  portOpen = false;
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(out.Pass(), 0.1);
    clock.Advance(0.1);
  }
  EXPECT_TRUE(out.ScheduleInitialised()) << "a closed port only suspends sending";
  EXPECT_EQ(sender.Count(), 0u);
  out.SetSendPaused(true);
  out.Pass();
  EXPECT_FALSE(out.ScheduleInitialised()) << "pausing forgets the schedule";
}

TEST_F(SenderPasses, TheFirstPassOnlySchedulesThenRowsSendOnTheirSlots) {
  TFramePGNOptions* row = AddRow(1.0);
  // The new offset is written to Edits and takes effect with ApplyEdits, which therefore has to
  // come before the first pass schedules the row.
  row->Edits.SendOffset = 0.003;
  row->ApplyEdits();
  clock.Advance(5.2);
  out.SetSendPaused(false);
  out.Pass();
  EXPECT_EQ(sender.Count(), 0u);
  EXPECT_TRUE(out.ScheduleInitialised());
  const auto sleeps = RunUntil(8.5);
  EXPECT_LE(*std::max_element(sleeps.begin(), sleeps.end()), 0.05 + 1e-9) << "no pass sleeps longer than 50 ms";
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 3u);
  // Slots are whole multiples of the period plus the offset, not counted from the moment of
  // unpausing at 5.2: 6 + 0.003, then 7.003 and 8.003. The next, 9.003, lies beyond 8.5.
  EXPECT_NEAR(s[0].At, 6.003, 1e-6);
  EXPECT_NEAR(s[1].At, 7.003, 1e-6);
  EXPECT_NEAR(s[2].At, 8.003, 1e-6);
}

TEST_F(SenderPasses, WithNothingToSendItWakesEvery50ms) {
  out.SetSendPaused(false);
  clock.Advance(1);
  EXPECT_EQ(out.Pass(), 0.0) << "the first pass after a pause is late: the next follows at once";
  for (int i = 0; i < 5; ++i) {
    const double s = out.Pass();
    EXPECT_NEAR(s, 0.05, 1e-9);
    clock.Advance(s);
  }
}

TEST_F(SenderPasses, ALatePassIsFollowedAtOnce) {
  AddRow(0.1);
  out.SetSendPaused(false);
  out.Pass();
  // Five periods of 0.1 s go by here, yet the missed slots are not made up for one by one.
  clock.Advance(0.5);  // the thread was held up
  EXPECT_EQ(out.Pass(), 0.0);
  EXPECT_EQ(sender.Take().size(), 1u) << "one send, then the row realigns";
}

TEST_F(SenderPasses, RowsComeAndGoBetweenPasses) {
  TFramePGNOptions* a = AddRow(0.1, 127250, true);
  out.SetSendPaused(false);
  out.Pass();
  // The slots at 0.1, 0.2 and 0.3 fall before 0.35, hence three messages.
  RunUntil(0.35);
  EXPECT_EQ(simtest::OfPGN(sender.Take(), 127250).size(), 3u);
  EXPECT_TRUE(rows.RemoveN2kPGNOptions(a));
  TFramePGNOptions* b = AddRow(0.1, 127245);
  // The first pass has already set up the schedule, so the new row gets its first slot here. From
  // about 0.35 on, 0.4, 0.5 and 0.6 come before 0.65.
  b->InitNextSend(out.Elapsed());
  RunUntil(0.65);
  auto s = sender.Take();
  EXPECT_TRUE(simtest::OfPGN(s, 127250).empty());
  EXPECT_EQ(simtest::OfPGN(s, 127245).size(), 3u);
}

TEST_F(SenderPasses, DevicesSendTheirPeriodicInformationThroughIt) {
  auto d = MakeDevice(100, 1);
  d->SetUseAddressClaiming(false);
  d->SetSendDeviceInfo(true);
  d->SetSendDeviceInfoPeriod(2);
  d->SetSendHeartbeat(true);
  d->SetSendHeartbeatPeriod(1);
  devices.AddDevice(d);
  out.SetSendPaused(false);
  RunUntil(4.5);
  auto s = sender.Take();
  // With a period of 2 s the information is due just after 2 and 4; the heartbeat, every second,
  // just after 1, 2, 3 and 4.
  EXPECT_EQ(simtest::OfPGN(s, 126996).size(), 2u);
  EXPECT_EQ(simtest::OfPGN(s, 60928).size(), 2u);
  EXPECT_EQ(simtest::OfPGN(s, 126993).size(), 4u);
}

// The real thread: paused it only waits; unpaused with the port open it sends.
TEST(SenderThread, RunsAndEndsPromptly) {
  simtest::RecordingSender sent;
  SetN2kMessageSender(&sent);
  TN2kPGNOptionsList rows;
  SetN2kPGNOptionsList(&rows);
  // This test has no fixture, so it sets the run flag and the global pointers itself and puts them
  // back at the end.
  RunActive = true;
  TFramePGNOptions* row =
      rows.AddN2kPGNOptions("Row", 7, 2, 127250, 0.02,
                            [](TFramePGNOptions&, uint8_t src, IRawMessagePtr& msg, PGN64 p, uint8_t pri, uint8_t dst) {
                              auto m = std::make_shared<TN2kMessage>();
                              m->StartMsg(src, dst, pri, static_cast<int32_t>(p));
                              m->EndMsg();
                              msg = m;
                            });
  row->SetPGNEnabled(true);
  {
    TNMEA2000MessageSender thread(true, [] { return true; });
    // Two passes prove that the thread is running, so the zero count that follows comes from the
    // pause and not from a slow start.
    EXPECT_TRUE(test::WaitUntil([&] { return thread.PassCount() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(sent.Count(), 0u);
    thread.SetSendPaused(false);
    EXPECT_TRUE(test::WaitUntil([&] { return sent.Count() >= 3; }, std::chrono::seconds(5)));
  }
  // The thread object has gone out of scope by now. Clearing the pointers earlier would take the
  // rows and the recorder away from a thread still making passes.
  SetN2kPGNOptionsList(nullptr);
  SetN2kMessageSender(nullptr);
  RunActive = false;
}

}  // namespace
}  // namespace tidewell
