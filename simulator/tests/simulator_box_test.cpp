/*
 * Plays the box from the master side of pseudo-terminals and checks what TSimulatorBox and
 * TSimulatorRun send, report through hooks and remember. In the port tests a reply written by the
 * test is counted on a port thread; the test waits for that count and then calls WMCommandResponse
 * itself, as the window would on its message. The outcome shows in the fixture's hook records, in
 * SimulatorBoxPresent and in the text read back from the master side. The port threads come from
 * the process-wide protocol wiring, which is created and freed around each test.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/data_types.h"
#include "node/com_send_thread.h"
#include "node/io_wiring.h"
#include "simulator/simulator_box.h"
#include "simulator/simulator_run.h"
#include "simulator/tests/test_options.h"
#include "testsupport/pty_pair.h"
#include "testsupport/node_harness.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

// Type 24, Sno 123 and Batch 45 give the serial text 02400123000045 expected below; TeensySno
// comes back from BoardSno, and FwVersion 1.6.2 is shown as 1.6.2.0.
constexpr const char* kGoodReply =
    R"({"cmdr":"GetInfo","Serial":{"Type":24,"Sno":123,"Batch":45,"TeensySno":1234567,"ChipSno":"AB","FwVersion":"1.6.2"}})";

using test::WaitUntil;

// The commands are flat JSON objects, so the first closing brace ends one. When several commands
// may arrive in one read, this is already true after the first of them.
bool HasLine(const std::string& text) {
  return text.find('}') != std::string::npos;
}

// The members are built before SetUp creates the wiring, so the box is constructed while no port
// threads exist for this test.
class SimulatorBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitDataTypes(DotFormatSettings()); }
  void SetUp() override {
    CreateProtocolHandlers();
    // Both flags are process-wide and outlive a fixture, so each test starts by clearing what an
    // earlier one may have set.
    SimulatorBoxPresent = false;
    SendingDisabled = false;
    // The port threads announce replies; the window would post 1129, the test counts them.
    TProtocolWiring* w = ProtocolWiring();
    // The probe and the normal NMEA 2000 traffic use different command handlers, and both feed one
    // counter. It is atomic because the port threads raise it while the test thread polls it.
    for (TCommandHandler* h : {w->BoxCommandHandler.get(), w->TestCommandHandler.get()})
      h->SetCommandResponseHandler([this](const std::string&) { ++replies; });
  }
  // The callbacks set in SetUp hold a pointer to this fixture, so the handlers are freed here,
  // while its members still exist.
  void TearDown() override {
    FreeProtocolHandlers();
    SimulatorBoxPresent = false;
  }
  // Apart from the firmware hook, these only record or answer from plain members without a lock,
  // which relies on the box calling them on the test's own thread.
  TBoxHooks Hooks() {
    TBoxHooks h;
    h.SetPortIsNotSimulator = [this](const std::string& p) { notBox.push_back(p); };
    h.SetPortSimulatorSno = [this](const std::string& p, const std::string& s) { boxes.push_back(p + "=" + s); };
    h.UpdateCaption = [this] { ++captions; };
    h.TimerTestCom = [this](bool on) { timer = on; };
    h.IsRunning = [this] { return running; };
    h.ConfigureBoxDevices = [this] { ++configured; };
    // The window's 1126 handler marks the offer as made.
    h.NewerFirmware = [this] {
      // Marking the offer here means one fixture box counts at most one notice per test, whatever
      // replies follow.
      ++newer;
      box.SetFwUpdateRequested();
    };
    return h;
  }
  test::TestOptions options;
  std::atomic<int> replies{0};
  std::vector<std::string> notBox, boxes;
  int captions = 0, configured = 0, newer = 0;
  // A test sets running by hand to stand for an active Run; timer only mirrors the last request,
  // and no real timer ever fires.
  bool timer = false, running = false;
  // Declared last, so that the options and records its hooks use are constructed before it and
  // destroyed after it.
  TSimulatorBox box{options, Hooks()};
};

// The texts are compared exactly, blanks after commas included. The serial text pads type to 3,
// number to 5 and batch to 6 digits: 24, 123, 45 become 024, 00123, 000045.
TEST_F(SimulatorBoxTest, CommandsAndSerialText) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {TSimulatorBox::InfoCommand(), R"({"cmd":"GetInfo"})"},
      {TSimulatorBox::TimeReferenceCommand("2024-05-01T15:00:00.000+03:00"),
       R"({"cmd":"SetMsgRefTime", "Time":"2024-05-01T15:00:00.000+03:00"})"},
      {TSimulatorBox::CANSettingsCommand(true, 500000), R"({"cmd":"CANSettings", "RawCAN":1,"Baudrate":500000})"},
      {TSimulatorBox::CANSettingsCommand(false, 250000), R"({"cmd":"CANSettings", "RawCAN":0,"Baudrate":250000})"},
      {TSimulatorBox::PortSettingsCommand(38400), R"({"cmd":"PortSettings","Port":"NMEA0183","Baudrate":38400})"},
      {TSimulatorBox::BoxSerialText(24, 123, 45), "02400123000045"},
      {TSimulatorBox::BoxSerialText(10, 1, 1), "01000001000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(SimulatorBoxTest, ProbeFindsABoxOnTheNmea2000PortAndNamesIt) {
  test::PtyPair port;
  ASSERT_TRUE(port.Ok());
  options.Ports("", port.SlavePath());
  ASSERT_TRUE(box.TestComPort(port.SlavePath()));
  EXPECT_TRUE(timer);
  EXPECT_EQ(box.ComTesting(), port.SlavePath());
  // The probe opened the port at the box's rate and asked for the identity.
  EXPECT_EQ(port.ReadMasterUntil(HasLine, 5s), R"({"cmd":"GetInfo"})");
  ASSERT_TRUE(port.WriteMaster(std::string(kGoodReply) + "\r\n"));
  // The reply must have reached the handler before WMCommandResponse is called, or there would be
  // nothing for it to take.
  ASSERT_TRUE(WaitUntil([&] { return replies.load() > 0; }));
  box.WMCommandResponse();
  EXPECT_FALSE(timer);
  EXPECT_EQ(box.ComTesting(), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], port.SlavePath() + "=02400123000045");
  // The box is on the configured NMEA 2000 port: present, sources configured, caption updated.
  EXPECT_TRUE(SimulatorBoxPresent);
  EXPECT_EQ(configured, 1);
  EXPECT_EQ(box.CaptionBoxInfo(), ", Box sno:02400123000045 fw:1.6.2.0");
  EXPECT_EQ(captions, 1);
  EXPECT_EQ(box.BoardSno(), "1234567");
  // A probe never offers a firmware update, and the probed port is free again.
  EXPECT_EQ(newer, 0);
  TProtocolWiring* w = ProtocolWiring();
  // The probe runs on TestComThread even when it tests the configured NMEA 2000 port, so both
  // threads must be closed afterwards for Run to open that port.
  EXPECT_FALSE(w->N2kComThread->IsComOpen());
  EXPECT_FALSE(w->TestComThread->IsComOpen());
}

// Line noise that is no JSON object is skipped; it neither ends the probe nor frees the port before the answer.
TEST_F(SimulatorBoxTest, ProbeOutlastsANonObjectReplyBeforeTheAnswer) {
  test::PtyPair port;
  ASSERT_TRUE(port.Ok());
  // A configured name other than the probed port keeps this box from counting as the one on the
  // NMEA 2000 port.
  options.Ports("", "/dev/null-n2k");
  ASSERT_TRUE(box.TestComPort(port.SlavePath()));
  port.ReadMasterUntil(HasLine, 5s);
  // The braces make the noise look like a complete reply, so it is announced and counted, yet it
  // does not parse as JSON.
  ASSERT_TRUE(port.WriteMaster("{boot: no JSON}\r\n"));
  ASSERT_TRUE(WaitUntil([&] { return replies.load() > 0; }));
  box.WMCommandResponse();
  EXPECT_EQ(box.ComTesting(), port.SlavePath());
  EXPECT_TRUE(timer);
  EXPECT_TRUE(ProtocolWiring()->TestComThread->IsComOpen());
  ASSERT_TRUE(port.WriteMaster(std::string(kGoodReply) + "\r\n"));
  // The counter still holds the noise from before, so the real answer is the second reply.
  ASSERT_TRUE(WaitUntil([&] { return replies.load() > 1; }));
  box.WMCommandResponse();
  EXPECT_EQ(boxes, std::vector<std::string>{port.SlavePath() + "=02400123000045"});
  EXPECT_FALSE(timer);
  EXPECT_FALSE(ProtocolWiring()->TestComThread->IsComOpen());
}

TEST_F(SimulatorBoxTest, SilentPortIsNoBoxAfterTheTimeOut) {
  test::PtyPair port;
  ASSERT_TRUE(port.Ok());
  options.Ports("", "/dev/null-n2k");
  ASSERT_TRUE(box.TestComPort(port.SlavePath()));
  EXPECT_TRUE(ProtocolWiring()->TestComThread->IsComOpen());
  // The time-out handler is called directly, so the test need not wait for the real interval.
  box.TimerTestComTimer();
  EXPECT_EQ(notBox, std::vector<std::string>{port.SlavePath()});
  EXPECT_FALSE(ProtocolWiring()->TestComThread->IsComOpen());
  EXPECT_EQ(box.ComTesting(), "");
  EXPECT_FALSE(SimulatorBoxPresent);
}

TEST_F(SimulatorBoxTest, ReplyWithoutSerialIsNoBox) {
  test::PtyPair port;
  ASSERT_TRUE(port.Ok());
  ASSERT_TRUE(box.TestComPort(port.SlavePath()));
  port.ReadMasterUntil(HasLine, 5s);
  // A reply without batch number.
  ASSERT_TRUE(port.WriteMaster(R"({"cmdr":"GetInfo","Serial":{"Type":24,"Sno":5}})"));
  ASSERT_TRUE(WaitUntil([&] { return replies.load() > 0; }));
  box.WMCommandResponse();
  EXPECT_EQ(notBox, std::vector<std::string>{port.SlavePath()});
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(SimulatorBoxPresent);
}

// Three refusals: an empty name, a port Run already holds open, and a name that does not open. In
// the second case nothing may be written either, since the request would mix with Run's traffic.
TEST_F(SimulatorBoxTest, NothingIsProbedOnAnEmptyOrOpenPort) {
  test::PtyPair port;
  ASSERT_TRUE(port.Ok());
  EXPECT_FALSE(box.TestComPort(""));
  // The NMEA 2000 port in use by Run.
  options.Ports("", port.SlavePath());
  std::string error;
  TComSendThread& n2k = *ProtocolWiring()->N2kComThread;
  ASSERT_TRUE(n2k.SetPortSettings(port.SlavePath(), 115200, error));
  ASSERT_TRUE(n2k.Initialize(error)) << error;
  running = true;
  EXPECT_FALSE(box.TestComPort(port.SlavePath()));
  EXPECT_FALSE(timer);
  EXPECT_EQ(port.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, 300ms), "");
  // A port that does not exist.
  EXPECT_FALSE(box.TestComPort("/nonexistent/ttyX"));
  // The pseudo-terminal is a local that goes away before TearDown, so the port is released while
  // its far end still exists.
  n2k.Release();
}

TEST_F(SimulatorBoxTest, KnownBoxGetsTimeReferenceAndCanSettingsAtRunStartUnlessFirmwareIsOld) {
  test::PtyPair port;
  ASSERT_TRUE(port.Ok());
  options.Ports("", port.SlavePath());
  options.SetText("CANBusBaudrate", "500000");
  options.SetBool("RawCAN", true);
  std::string error;
  TComSendThread& n2k = *ProtocolWiring()->N2kComThread;
  ASSERT_TRUE(n2k.SetPortSettings(port.SlavePath(), 115200, error));
  ASSERT_TRUE(n2k.Initialize(error)) << error;
  running = true;
  // The schedule's reply on the open port: no probe runs.
  box.SendBoxInfoRequest(0);
  ASSERT_TRUE(port.WriteMaster(kGoodReply));
  ASSERT_TRUE(WaitUntil([&] { return replies.load() > 0; }));
  box.WMCommandResponse();
  ASSERT_TRUE(SimulatorBoxPresent);
  EXPECT_TRUE(boxes.empty());
  // The good reply sent the CAN settings.
  std::string got = port.ReadMasterUntil(
      [](const std::string& s) { return s.find("CANSettings") != std::string::npos && HasLine(s); }, 5s);
  // Searched for rather than compared whole, because the identity request sent earlier has not
  // been read and may stand before it.
  EXPECT_NE(got.find(R"({"cmd":"CANSettings", "RawCAN":1,"Baudrate":500000})"), std::string::npos) << got;
  box.SendRunStartCommands();
  got = port.ReadMasterUntil(
      [](const std::string& s) { return s.find("CANSettings") != std::string::npos && s.back() == '}'; }, 5s);
  // Searching backwards from position 0 matches only at the start, so this also checks that the
  // time reference goes out before the CAN settings.
  ASSERT_EQ(got.rfind(R"({"cmd":"SetMsgRefTime", "Time":")", 0), 0u) << got;
  EXPECT_NE(got.find(R"({"cmd":"CANSettings")"), std::string::npos) << got;

  // Firmware 1.4: no CAN settings, ever; firmware 1.6.1 is offered an update once.
  const std::string old = R"({"cmdr":"GetInfo","Serial":{"Type":24,"Sno":123,"Batch":45,"FwVersion":"1.4"}})";
  // Reset so that the next wait sees the new reply and not the one already handled.
  replies = 0;
  ASSERT_TRUE(port.WriteMaster(old));
  ASSERT_TRUE(WaitUntil([&] { return replies.load() > 0; }));
  box.WMCommandResponse();
  EXPECT_EQ(newer, 1);
  box.SendRunStartCommands();
  got = port.ReadMasterUntil([](const std::string& s) { return s.find("SetMsgRefTime") != std::string::npos; }, 5s);
  // The first read may return as soon as the time reference is there; this one gives a following
  // CAN command 300 ms to show itself.
  got += port.ReadMasterUntil([](const std::string& s) { return s.find("CANSettings") != std::string::npos; }, 300ms);
  EXPECT_EQ(got.find("CANSettings"), std::string::npos) << got;
  replies = 0;
  ASSERT_TRUE(port.WriteMaster(R"({"cmdr":"GetInfo","Serial":{"Type":24,"Sno":123,"Batch":45,"FwVersion":"1.6.1"}})"));
  ASSERT_TRUE(WaitUntil([&] { return replies.load() > 0; }));
  box.WMCommandResponse();
  // Still 1: the notice for 1.4 already marked the offer as made, so 1.6.1 adds none.
  EXPECT_EQ(newer, 1);
  n2k.Release();
}

// The firmware notice (message 1126) for boxes older than the firmware the program carries for their type.
TEST_F(SimulatorBoxTest, FirmwareNoticeOnlyForOlderFirmwareOfAKnownType) {
  struct Case {
    int type;
    const char* fw;
    // For types 24 and 10 the limit lies between 1.6.1 and 1.6.2, and the two-part 1.7 counts as
    // newer. Type 7 gets no notice even at 1.0.
    int notices;
  } cases[] = {{24, "1.6.1", 1}, {10, "1.6.1", 1}, {24, "1.6.2", 0}, {10, "1.7", 0}, {7, "1.0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.fw);
    TBoxHooks hooks;
    int notices = 0;
    // Unlike the fixture's hook, this one does not mark the offer as made, so the repeats can be
    // counted: 1.6.1 gives 1, then 2, and stays at 2 after SetFwUpdateRequested.
    hooks.NewerFirmware = [&] { ++notices; };
    TSimulatorBox fresh(options, hooks);
    const std::string reply = R"({"cmdr":"GetInfo","Serial":{"Type":)" + std::to_string(c.type) +
                              R"(,"Sno":1,"Batch":2,"FwVersion":")" + c.fw + R"("}})";
    fresh.HandleBoxInfo(TJSONValue::parse(reply));
    EXPECT_EQ(notices, c.notices);
    // Posted again with the next reply until the offer is marked as made.
    fresh.HandleBoxInfo(TJSONValue::parse(reply));
    EXPECT_EQ(notices, 2 * c.notices);
    fresh.SetFwUpdateRequested();
    fresh.HandleBoxInfo(TJSONValue::parse(reply));
    EXPECT_EQ(notices, 2 * c.notices);
  }
}

// Each request sets the next from the time it was made, not from the time it was due: at 10.5 the
// next is 20.5, not 20. From the third on the step is 3600, so 21 gives 3621. Calls before the due
// time change nothing, and the schedule advances although no port is open here.
TEST_F(SimulatorBoxTest, InformationScheduleAtRunStartTenAndTwentySecondsThenHourly) {
  box.ResetSchedule();
  struct Step {
    double now, next;
    int count;
  } steps[] = {{0, 10, 1}, {5, 10, 1}, {10.5, 20.5, 2}, {21, 3621, 3}, {100, 3621, 3}, {3622, 7222, 4}};
  for (const Step& s : steps) {
    box.SendBoxInfoRequest(s.now);
    EXPECT_DOUBLE_EQ(box.NextInfoRequestSend(), s.next) << s.now;
    EXPECT_EQ(box.NextInfoTryCount(), s.count) << s.now;
  }
}

// Run's side of the box: the NMEA 0183 output port of a box is told its baud rate, the port list is read again,
// and a new NMEA 2000 port name forgets the box.
TEST_F(SimulatorBoxTest, RunTellsABoxItsNmea0183BaudRateAndForgetsTheBoxOnANewPort) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  options.SetText("NMEA0183BaudRate", "38400");
  int enumerated = 0, forgotten = 0;
  std::vector<std::string> asked;
  TRunHooks hooks;
  hooks.EnumCommPorts = [&] { ++enumerated; };
  hooks.IsSimulatorPort = [&](const std::string& p) {
    asked.push_back(p);
    return p == n0183.SlavePath();
  };
  hooks.BoxPortChanged = [&] { ++forgotten; };
  TSimulatorRun run(options, hooks);
  ASSERT_TRUE(run.ActionRunExecute(true));
  EXPECT_EQ(enumerated, 1);
  // Only the NMEA 0183 port is asked about, and just once in this Run start.
  EXPECT_EQ(asked, std::vector<std::string>{n0183.SlavePath()});
  EXPECT_EQ(n0183.ReadMasterUntil(HasLine, 5s), R"({"cmd":"PortSettings","Port":"NMEA0183","Baudrate":38400})");
  // The N2k thread held no name before the first Run: that was a change.
  EXPECT_EQ(forgotten, 1);
  // The same names applied again are no change, so the box is not forgotten a second time.
  run.ApplyPortSettings();
  EXPECT_EQ(forgotten, 1);
  EXPECT_FALSE(run.ActionRunExecute(false));
  test::PtyPair other;
  ASSERT_TRUE(other.Ok());
  // No box answered in this test, so the flag is set by hand to show that ForgetBox clears it.
  SimulatorBoxPresent = true;
  options.Ports(n0183.SlavePath(), other.SlavePath());
  // Only the forgetting is the window's; the real hook clears the flag.
  hooks.BoxPortChanged = [&] {
    ++forgotten;
    box.ForgetBox();
  };
  TSimulatorRun run2(options, hooks);
  // The last port name lives in the shared N2k thread, not in the run object, so a new
  // TSimulatorRun still notices the change.
  run2.ApplyPortSettings();
  EXPECT_EQ(forgotten, 2);
  EXPECT_FALSE(SimulatorBoxPresent);
  // A port that is no box's gets no command.
  hooks.IsSimulatorPort = [](const std::string&) { return false; };
  TSimulatorRun run3(options, hooks);
  ASSERT_TRUE(run3.ActionRunExecute(true));
  EXPECT_EQ(n0183.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, 300ms), "");
  // Closes the ports while the pseudo-terminals, which are locals of this test, still exist.
  run3.OpenPorts(false);
}

}  // namespace
}  // namespace tidewell
