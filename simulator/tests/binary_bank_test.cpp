// The binary switch bank's modes: the commands and requests of the control modes byte by byte, the status
// time-out and request period on the fake clock, received status and relay commands, and the bank lock under
// traffic from receive threads while the GUI thread changes the mode.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messages/n2k_message.h"
#include "messages/n2k_node_services.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/n2k_pgn_options_list.h"
#include "simulator/binary_bank.h"
#include "simulator/tests/capturing_sender.h"
#include "simulator/tests/sim_test_tables.h"
#include "testsupport/fake_clock.h"

namespace tidewell {
namespace {

using Bytes = std::vector<uint8_t>;

using test::CapturingSender;

using test::DataOf;

// A message as a bank or switch elsewhere sends it.
std::shared_ptr<TN2kMessage> Received(uint32_t pgn, uint8_t source, const Bytes& data) {
  auto m = std::make_shared<TN2kMessage>("N2k");
  m->StartMsg(source, 255, 3, static_cast<int32_t>(pgn));
  for (uint8_t b : data) m->AddByte(b);
  m->EndMsg();
  return m;
}

// Instance, then the 28 channels (channel 1 lowest) packed two bits each; channels not given are 3.
Bytes BankData(uint8_t instance, const std::vector<uint8_t>& channels) {
  uint64_t bits = 0;
  for (int i = 0; i < 28; ++i)
    bits |= static_cast<uint64_t>(i < static_cast<int>(channels.size()) ? channels[static_cast<size_t>(i)] : 3)
            << (2 * i);
  Bytes b{instance};
  for (int i = 0; i < 7; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return b;
}

class BinaryBankTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::InitSimulatorTestTables(); }
  void SetUp() override {
    SetN2kPGNOptionsList(&rows);
    row = rows.AddN2kPGNOptions("Binary bank 1", 103, 3, 127501, 1, {});
    ASSERT_NE(row, nullptr);
    row->SetPGNEnabled(true);
    bank = std::make_unique<TFrameBinaryBank>();
    bank->SetName("BinaryBankTest");
    bank->CreateBinaryStatusBank(row);
    RunActive = true;
  }
  void TearDown() override {
    bank.reset();
    RunActive = false;
    SetN2kPGNOptionsList(nullptr);
  }
  // The bank in a mode, running, with its listeners added.
  void Start(TBinaryBankMode mode, double destination = 255) {
    bank->EditMode.SetValue(mode);
    bank->EditDestination.SetValue(destination);
    bank->Init();
    bank->SetActive(true);
  }

  test::FakeClock clock;
  test::ScopedProcessClock useClock{clock};
  CapturingSender sender;
  TN2kPGNOptionsList rows;
  TFramePGNOptions* row = nullptr;
  std::unique_ptr<TFrameBinaryBank> bank;
};

TEST_F(BinaryBankTest, CommandsCarryTheChannelAndNoChangeForTheOthers) {
  Start(bbm_ControlAll, 13);
  sender.Take();
  bank->Channels[2].SetValue(1);  // channel 3 On, command PGN 127502
  auto sent = sender.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->PGN(), 127502u);
  EXPECT_EQ(sent[0]->Source(), 103);
  EXPECT_EQ(sent[0]->Destination(), 13);
  EXPECT_EQ(sent[0]->Priority(), 3);
  EXPECT_EQ(DataOf(sent[0]), (Bytes{0x01, 0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

  // The group function names the commanded PGN, leaves the priority, and gives instance and channel as pairs.
  bank->EditCommandPGN.SetValue(1);
  bank->Channels[2].SetValue(0);
  bank->Channels[2].SetValue(1);
  sent = sender.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]->PGN(), 126208u);
  EXPECT_EQ(sent[1]->Destination(), 13);
  EXPECT_EQ(DataOf(sent[1]), (Bytes{0x01, 0x0D, 0xF2, 0x01, 0xF8, 0x02, 0x01, 0x01, 0x04, 0x01}));
  EXPECT_EQ(DataOf(sent[0]).back(), 0x00) << "channel 3 Off";

  // Channel 28 sits in the top bits of 127502 and is field 29 of the group function.
  bank->EditCommandPGN.SetValue(0);
  bank->Channels[27].SetValue(0);
  sent = sender.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(DataOf(sent[0]), (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F}));
  EXPECT_EQ(DataOf(bank->BuildGroupCommand(27))[8], 29);

  // Nothing goes out while Run is off.
  bank->SetActive(false);
  bank->Channels[4].SetValue(1);
  EXPECT_EQ(sender.CountOf(127502) + sender.CountOf(126208), 0u);
}

TEST_F(BinaryBankTest, GroupCommandNeverGoesToBroadcastOrNullAndBroadcastForces127502) {
  Start(bbm_ControlAll, 40);
  bank->EditCommandPGN.SetValue(1);
  EXPECT_FALSE(bank->EditCommandPGN.ReadOnly());
  for (double destination : {253.0, 254.0}) {
    bank->EditDestination.SetValue(destination);
    EXPECT_EQ(bank->BuildGroupCommand(0), nullptr) << destination;
    EXPECT_NE(bank->BuildSwitchBankControl(0), nullptr) << destination;
  }
  bank->EditDestination.SetValue(255);
  EXPECT_EQ(bank->BuildGroupCommand(0), nullptr);
  EXPECT_EQ(bank->EditCommandPGN.GetValue(), 0) << "destination 255 forces 127502";
  EXPECT_TRUE(bank->EditCommandPGN.ReadOnly());
  sender.Take();
  bank->Channels[0].SetValue(1);
  const auto sent = sender.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->PGN(), 127502u);
  EXPECT_EQ(sent[0]->Destination(), 255);
  bank->EditDestination.SetValue(252);
  EXPECT_FALSE(bank->EditCommandPGN.ReadOnly());
  EXPECT_NE(bank->BuildGroupCommand(0), nullptr);
  // A channel outside the bank commands nothing.
  EXPECT_EQ(bank->BuildSwitchBankControl(28), nullptr);
  EXPECT_EQ(bank->BuildGroupCommand(-1), nullptr);
}

// The commands and the request go out from the row's source: never from 254 (the row's device could not claim
// an address) or 255, however the user switches the channels; from a sender's address again as soon as the row
// has one.
TEST_F(BinaryBankTest, NothingGoesOutWhileTheRowsSourceIsNoSendersAddress) {
  Start(bbm_ControlAll, 40);
  bank->EditBankStatusRequestPeriod.SetValue(1);
  const auto switchAndAsk = [&] {
    for (double pgn : {0.0, 1.0}) {
      bank->EditCommandPGN.SetValue(pgn);
      bank->Channels[1].SetValue(1);
      bank->Channels[1].SetValue(0);
    }
    bank->RequestBankStatus();
    return sender.Take();
  };
  sender.Take();  // entering the mode asked for the status
  for (uint8_t source : {uint8_t{254}, uint8_t{255}, uint8_t{253}}) {
    row->SetSourceNoLink(source);
    const bool address = source <= 253;
    EXPECT_EQ(bank->BuildSwitchBankControl(1) != nullptr, address) << int{source};
    EXPECT_EQ(bank->BuildGroupCommand(1) != nullptr, address) << int{source};
    EXPECT_EQ(bank->BuildBankStatusRequest() != nullptr, address) << int{source};
    const auto sent = switchAndAsk();
    EXPECT_EQ(sent.size(), address ? 5u : 0u) << int{source};  // two 127502, two 126208, one 59904
    for (const auto& m : sent) EXPECT_EQ(m->Source(), source);
  }
}

TEST_F(BinaryBankTest, WithoutAnAnsweringBankEveryChannelIsNAAndTheStatusIsAskedForAtThePeriod) {
  bank->EditBankStatusTimeout.SetValue(3);
  bank->EditBankStatusRequestPeriod.SetValue(5);
  Start(bbm_Control, 255);
  // Entering the mode (and Run) asks for the status at once: 59904 for 127501 at priority 6.
  auto sent = sender.Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back()->PGN(), 59904u);
  EXPECT_EQ(sent.back()->Priority(), 6);
  EXPECT_EQ(sent.back()->Destination(), 255);
  EXPECT_EQ(DataOf(sent.back()), (Bytes{0x0D, 0xF2, 0x01}));
  for (const auto& c : bank->Channels) {
    EXPECT_EQ(c.GetValue(), 3);
    EXPECT_TRUE(c.ReadOnly());
    EXPECT_FALSE(c.GetWritable());
  }
  // Ticks every 500 ms for 12 s: a request each time more than 5 s passed since the last one.
  int requests = 0;
  for (int tick = 1; tick <= 24; ++tick) {
    clock.Advance(0.5);
    bank->TimerCommandTimeoutTimer();
    requests += static_cast<int>(sender.CountOf(59904));
    sender.Take();
  }
  EXPECT_EQ(requests, 2);

  // A status makes the channels follow it; with the time-out passed they are NA again at every tick.
  bank->HandleMessage(Received(127501, 50, BankData(1, {1, 0, 2})));
  EXPECT_EQ(bank->Channels[0].GetValue(), 1);
  EXPECT_FALSE(bank->Channels[0].ReadOnly());
  EXPECT_EQ(bank->Channels[2].GetValue(), 2);
  EXPECT_TRUE(bank->Channels[2].ReadOnly()) << "a channel reported as Err cannot be commanded";
  clock.Advance(2.5);
  bank->TimerCommandTimeoutTimer();
  EXPECT_EQ(bank->Channels[0].GetValue(), 1) << "not yet timed out";
  clock.Advance(1);
  bank->TimerCommandTimeoutTimer();
  EXPECT_EQ(bank->Channels[0].GetValue(), 3);
  EXPECT_TRUE(bank->Channels[0].ReadOnly());
  bank->Channels[1].CheckSetValue(0);  // not writable: stays
  bank->Channels[1].SetValue(0);       // the user's click
  clock.Advance(0.5);
  bank->TimerCommandTimeoutTimer();
  EXPECT_EQ(bank->Channels[1].GetValue(), 3) << "reset to NA on every tick after the time-out";
}

TEST_F(BinaryBankTest, NoRequestAtPeriodZeroOrWhileNotRunning) {
  struct Case {
    const char* what;
    double period;
    bool running;
    size_t requests;
  } cases[] = {
      {"period 5 s", 5, true, 1},
      {"period 0", 0, true, 0},
      {"period 0.1 s", 0.1, true, 0},
      {"not running", 5, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bank->EditBankStatusRequestPeriod.SetValue(c.period);
    RunActive = c.running;
    sender.Take();
    bank->RequestBankStatus();
    EXPECT_EQ(sender.CountOf(59904), c.requests);
    EXPECT_NEAR(bank->RequestAge(), 0, 1e-9) << "the stopwatch restarts anyway";
  }
}

TEST_F(BinaryBankTest, StatusFromAnotherInstanceOrSourceChangesNothing) {
  struct Case {
    const char* what;
    double destination;
    uint8_t instance, source;
    uint32_t pgn;
    bool follows;
  } cases[] = {
      {"own instance, broadcast destination", 255, 1, 77, 127501, true},
      {"another instance", 255, 2, 77, 127501, false},
      {"destination 40, from 40", 40, 1, 40, 127501, true},
      {"destination 40, from 41", 40, 1, 41, 127501, false},
      {"a command is no status", 255, 1, 77, 127502, false},
  };
  Start(bbm_ControlAll, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bank->EditDestination.SetValue(c.destination);
    bank->SetActive(true);  // all NA again
    bank->HandleMessage(Received(c.pgn, c.source, BankData(c.instance, {0, 1})));
    EXPECT_EQ(bank->Channels[0].GetValue(), c.follows ? 0 : 3);
    EXPECT_EQ(bank->Channels[1].GetValue(), c.follows ? 1 : 3);
    EXPECT_EQ(bank->Channels[5].GetValue(), 3);
    EXPECT_FALSE(bank->Channels[1].ReadOnly()) << "Control all: every channel can be commanded";
  }
  // Nothing while Run is off.
  bank->SetActive(false);
  bank->HandleMessage(Received(127501, 77, BankData(1, {1, 1})));
  EXPECT_EQ(bank->Channels[0].GetValue(), 3);
}

TEST_F(BinaryBankTest, RelayBankObeysCommandsForItsOffOrOnChannelsAndIsDueAtOnce) {
  Start(bbm_Relay, 255);
  bank->Channels[1].SetValue(1);  // channel 2 On (the user)
  sender.Take();
  // A long period: the status must still be due at once.
  row->SetSendDelay(60);
  rows.PGNsLock();
  row->InitNextSend(100);
  rows.PGNsRelease();
  ASSERT_GT(row->NextSend(), 100);
  // Channel 1 On; channel 2 Off; the others no change.
  bank->HandleMessage(Received(127502, 60, BankData(1, {1, 0})));
  EXPECT_EQ(bank->Channels[0].GetValue(), 1);
  EXPECT_EQ(bank->Channels[1].GetValue(), 0);
  EXPECT_EQ(bank->Channels[2].GetValue(), 0);
  EXPECT_EQ(bank->Channels[5].GetValue(), 3) << "an NA channel is not switched";
  EXPECT_TRUE(bank->Channels[0].GetWritable());
  // The status is due at the sender's next pass (the row's next send lies in the past), not sent here.
  EXPECT_GT(row->NextSend(), 0);
  EXPECT_LE(row->NextSend(), 1);
  EXPECT_EQ(sender.CountOf(127501), 0u);
  // Err and NA leave a channel as it was; another instance changes nothing.
  bank->HandleMessage(Received(127502, 60, BankData(1, {2, 3})));
  EXPECT_EQ(bank->Channels[0].GetValue(), 1);
  EXPECT_EQ(bank->Channels[1].GetValue(), 0);
  bank->HandleMessage(Received(127502, 60, BankData(7, {0, 1})));
  EXPECT_EQ(bank->Channels[0].GetValue(), 1);
  // A status bank obeys no command.
  bank->EditMode.SetValue(bbm_Status);
  bank->HandleMessage(Received(127502, 60, BankData(1, {0})));
  EXPECT_EQ(bank->Channels[0].GetValue(), 1);
}

TEST_F(BinaryBankTest, PackAndUnpackAgree) {
  bank->Channels[0].SetValue(1);
  bank->Channels[13].SetRangeMax(3);
  bank->Channels[13].SetValue(2);
  const uint64_t all = bank->PackBankStates();
  EXPECT_EQ(all & 0x3, 1u);
  EXPECT_EQ((all >> 26) & 0x3, 2u);
  EXPECT_EQ((all >> 54) & 0x3, 3u);
  Bytes data{9};
  for (int i = 0; i < 7; ++i) data.push_back(static_cast<uint8_t>(all >> (8 * i)));
  const auto states = UnpackBankStates(data);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(states[static_cast<size_t>(i)], (all >> (2 * i)) & 3) << i;
  // A short body: the missing channels read NA.
  const auto shortStates = UnpackBankStates(Bytes{1, 0x00});
  EXPECT_EQ(shortStates[3], 0);
  EXPECT_EQ(shortStates[4], 3);
}

// Receive threads feed status and commands while the GUI thread switches the mode back and forth: the bank's
// flags are switched under its lock (run under TSan to see it).
TEST_F(BinaryBankTest, ModeChangesUnderReceiveTraffic) {
  Start(bbm_Control, 255);
  std::atomic<bool> stop{false};
  std::vector<std::thread> feeders;
  for (uint32_t pgn : {127501u, 127502u})
    feeders.emplace_back([&, pgn] {
      uint8_t v = 0;
      while (!stop) {
        bank->HandleMessage(Received(pgn, 20, BankData(1, {v, static_cast<uint8_t>(v ^ 1), 2})));
        v ^= 1;
      }
    });
  for (int i = 0; i < 200; ++i) {
    bank->EditMode.SetValue(i % 3 == 0 ? bbm_Relay : i % 3 == 1 ? bbm_ControlAll : bbm_Control);
    bank->TimerCommandTimeoutTimer();
  }
  stop = true;
  for (auto& t : feeders) t.join();
  // Settled in relay mode: the flags follow the values.
  bank->EditMode.SetValue(bbm_Relay);
  for (const auto& c : bank->Channels) EXPECT_EQ(c.GetWritable(), c.GetValue() <= 1);
}

}  // namespace
}  // namespace tidewell
