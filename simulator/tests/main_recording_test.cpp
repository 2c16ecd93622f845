// Received messages on the receive callbacks: recorded into the store and the consoles only while Run is on,
// their recording switch is on and a console or the message list is open; NMEA 2000 messages also reach the
// listening controls and both switch banks, whether recorded or not.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "foundation/tests/settings_sandbox.h"
#include "messages/list_messages.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "node/io_wiring.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/engine_on_ptys.h"
#include "simulator/tests/test_options.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// A console window as the consoles register themselves: counts what it is told.
class CountingConsole : public IMessageConsole {
 public:
  void NewMessage(int64_t) override { ++Count; }
  std::atomic<int> Count{0};
};

std::shared_ptr<TNMEA0183Msg> Sentence() {
  auto s = std::make_shared<TNMEA0183Msg>("NMEA0183");
  s->StartMsg("GP", "HDT");
  s->AddNMEA0183Data("30.0");
  s->AddNMEA0183Data("T");
  s->EndMsg();
  return s;
}

// A relay command for bank 2, channel 1 On.
std::shared_ptr<TN2kMessage> RelayCommand() {
  auto m = std::make_shared<TN2kMessage>("N2k");
  m->StartMsg(60, 255, 3, 127502);
  m->AddByte(2);
  m->AddByte(0xFD);
  for (int i = 0; i < 6; ++i) m->AddByte(0xFF);
  m->EndMsg();
  return m;
}

class MainRecordingTest : public test::EngineOnPtysTest {
 protected:
  void TearDown() override {
    MessageConsole = nullptr;
    MessageListConsole = nullptr;
    ListMessages = nullptr;
  }
};

TEST_F(MainRecordingTest, RecordedOnlyWhileRunningSwitchedOnAndAWindowIsOpen) {
  TSimulatorMain m(options, {}, dir.Path(), false);
  m.SettingsLoaded();
  m.BinaryBank2.DataSourceInstance.SetValue(2);
  m.BinaryBank2.EditMode.SetValue(bbm_Relay);
  CountingConsole console, listConsole;
  TListMessages list(100);
  struct Case {
    const char* what;
    bool run, record0183, record2000, console, list;
    int consoleCount, listCount;  // per case, for one sentence and one NMEA 2000 message
  } cases[] = {
      {"Run off", false, true, true, true, true, 0, 0},
      {"recording switched off", true, false, false, true, true, 0, 0},
      {"no window open", true, true, true, false, false, 0, 0},
      {"only NMEA 0183 recorded, console open", true, true, false, true, false, 1, 0},
      {"only NMEA 2000 recorded, list open", true, false, true, false, true, 0, 1},
      {"both, console and list", true, true, true, true, true, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.SetText("RecordReceivedNMEA0183", c.record0183 ? "1" : "0");
    options.SetText("RecordReceivedNMEA2000", c.record2000 ? "1" : "0");
    ASSERT_EQ(m.ActionRunExecute(c.run, 0), c.run);
    MessageConsole = c.console ? &console : nullptr;
    ListMessages = &list;
    MessageListConsole = c.list ? &listConsole : nullptr;
    console.Count = 0;
    listConsole.Count = 0;
    m.BinaryBank2.Channels[0].SetValue(0);
    const int64_t stored = m.RawMessagesStore().Total();
    m.N0183MessageReceived(Sentence());
    m.N2kMessageReceived(RelayCommand());
    EXPECT_EQ(console.Count.load(), c.consoleCount);
    EXPECT_EQ(listConsole.Count.load(), c.listCount);
    // The store records for whichever window is open.
    const int64_t recorded = (c.run && (c.console || c.list)) ? int64_t{c.record0183} + int64_t{c.record2000} : 0;
    EXPECT_EQ(m.RawMessagesStore().Total() - stored, recorded);
    // The relay bank hears every NMEA 2000 message while running, recorded or not.
    EXPECT_EQ(m.BinaryBank2.Channels[0].GetValue(), c.run ? 1 : 0);
    if (c.run) m.ActionRunExecute(false, 1);
  }
}

// Sent sentences are recorded with the source of the thread that sends them: "NMEA0183 out" on a port of their
// own, "N2k out" when they share the NMEA 2000 port, where they then arrive.
TEST_F(MainRecordingTest, SentSentencesCarryTheSourceOfThePortTheyGoOut) {
  struct TPutBack {
    bool Recording = RecordSentNMEA0183.load();
    ~TPutBack() { RecordSentNMEA0183 = Recording; }
  } putBack;
  CountingConsole console;
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "one port for both" : "a port of their own");
    CreateProtocolHandlers();  // the engine before this one took them down with it
    options.Ports(shared ? n2k.SlavePath() : n0183.SlavePath(), n2k.SlavePath());
    options.SetText("RecordSentNMEA0183", "1");
    TSimulatorMain m(options, {}, dir.Path(), false);
    m.SettingsLoaded();
    m.ApplyOptions();
    MessageConsole = &console;
    ASSERT_TRUE(m.ActionRunExecute(true, 0));
    const int64_t before = m.RawMessagesStore().Total();
    m.SendPass(1.5);  // the rapid set and the once-a-second set
    std::set<std::string> sources;
    int sentences = 0;
    for (int64_t i = before; i < m.RawMessagesStore().Total(); ++i)
      if (const IRawMessagePtr msg = m.RawMessagesStore().GetMessage(i);
          msg && dynamic_cast<const TNMEA0183Msg*>(msg.get())) {
        sources.insert(msg->GetSource());
        ++sentences;
      }
    EXPECT_GE(sentences, 2);
    EXPECT_EQ(sources, (std::set<std::string>{shared ? "N2k out" : "NMEA0183 out"}));
    test::PtyPair& port = shared ? n2k : n0183;
    const std::string wire = port.ReadMasterUntil(
        [](const std::string& t) { return t.find("$GPRMC") != std::string::npos; }, std::chrono::seconds(5));
    EXPECT_NE(wire.find("$GPRMC"), std::string::npos) << "the sentences did not reach the port";
    m.ActionRunExecute(false, 2);
    MessageConsole = nullptr;
  }
}

}  // namespace
}  // namespace tidewell
