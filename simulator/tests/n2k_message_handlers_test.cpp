/*
 * Checks how received NMEA 2000 messages reach the simulator's controls. A control's extended data
 * names a field and a filter, and AddFrameMessageHandler registers it under a key, the address
 * passed in, together with a setter. HandleMsg, which receive threads call, matches a message
 * against the filters and queues values; RunPending then applies the queue through the setters, on
 * the thread that calls it. Removing a key also drops what is still queued for it. The
 * process-wide definition tables and filter creators are set up before the first test.
 */
#include "simulator/n2k_message_handlers.h"

#include <gtest/gtest.h>

#include <atomic>

#include <nlohmann/json.hpp>
#include <mutex>
#include <thread>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/data_sources.h"
#include "messages/message_filters.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "node/tests/canboat_capture.h"
#include "simulator/simulator_value_frame.h"
#include "simulator/tests/engine_rapid_message.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"

namespace tidewell {
namespace {

// Listens to field 2 of PGN 127488, the engine speed, from the engine with instance 1. The PGN is
// a string here and a number in the proprietary cases further down, so a filter has to accept
// both.
constexpr const char* kEngine2In =
    R"({"NMEA2000in":{"Field":2,"Filter":{"Type":"NMEA2000", "PGN":"127488", "ID":1}}})";

class N2kMessageHandlersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // gtest runs SetUpTestSuite again on each pass of a repeated run, while these tables belong to
    // the process; the flag keeps them from being filled twice.
    static std::once_flag once;
    std::call_once(once, [] {
      InitDataTypes(DotFormatSettings());
      FillEnumDescriptions();
      BuildPGNDatabase();
      InitN2kMessageDefinitions();
      InitValueFrames();
      InitN2kMessages();  // the NMEA 2000 filter creators
    });
  }
  static IRawMessagePtr EngineRapid(uint8_t Instance, double Rpm, bool SpeedAvailable = true) {
    return test::EngineRapidUpdate(Instance, Rpm, SpeedAvailable);
  }
  // gtest builds a new fixture object for each test, so listeners and queued values do not carry
  // over from one to the next.
  TN2kMessageHandlers handlers;
};

TEST_F(N2kMessageHandlersTest, AMatchingMessageSetsTheListeningCellOnlyWhenPendingValuesRun) {
  TFrameSimulatorValue speed;
  speed.SetExtendedData(kEngine2In);
  ASSERT_TRUE(AddFrameMessageHandler(handlers, speed));
  EXPECT_TRUE(handlers.IsMessageHandler(&speed));
  speed.SetValue(3);
  const IRawMessagePtr one = EngineRapid(1, 1500);
  handlers.HandleMsg(one);
  handlers.HandleMsg(EngineRapid(0, 900));  // another instance
  // Still the 3 set above: HandleMsg has queued the new value but must not touch the control,
  // because it may run on a receive thread.
  EXPECT_EQ(speed.GetValue(), 3);
  // One value, not two: the message from instance 0 did not pass the filter's ID and queued
  // nothing.
  EXPECT_EQ(handlers.RunPending(), 1u);
  // Taken from the message itself, so the rounding of the packed field cannot disturb the
  // comparison with the cell. 1500 rpm comes out as 25 rev/s.
  const double expected = dynamic_cast<TN2kMessage&>(*one).GetFieldValue(2);
  EXPECT_NE(expected, N2kDoubleNA);
  EXPECT_DOUBLE_EQ(speed.GetValue(), expected);
  EXPECT_NEAR(expected * 60, 1500, 1e-6);  // rev/s
}

TEST_F(N2kMessageHandlersTest, NotAvailableValuesAndMissingFieldsNeverReachTheCell) {
  TFrameSimulatorValue speed, beyond;
  speed.SetExtendedData(kEngine2In);
  // The filter matches, but the message has no field 40, so this listener passes the filter and
  // still gets no value.
  beyond.SetExtendedData(R"({"NMEA2000in":{"Field":40,"Filter":{"Type":"NMEA2000","PGN":"127488","ID":1}}})");
  ASSERT_TRUE(AddFrameMessageHandler(handlers, speed));
  ASSERT_TRUE(AddFrameMessageHandler(handlers, beyond));
  speed.SetValue(3);
  beyond.SetValue(4);
  handlers.HandleMsg(EngineRapid(1, 0, false));
  // Looked at before RunPending: an unusable value is dropped when the message arrives and does
  // not wait in the queue.
  EXPECT_EQ(handlers.PendingCount(), 0u);
  handlers.RunPending();
  EXPECT_EQ(speed.GetValue(), 3);
  EXPECT_EQ(beyond.GetValue(), 4);
}

TEST_F(N2kMessageHandlersTest, ControlsWithoutAFilterFieldOrSetterCannotListen) {
  struct Case {
    const char* What;
    const char* ExtendedData;
  } cases[] = {
      {"no extended data", ""},
      {"not JSON", "{NMEA2000in"},
      {"no NMEA2000in", R"({"Other":1})"},
      {"no filter", R"({"NMEA2000in":{"Field":2}})"},
      {"not an NMEA 2000 filter", R"({"NMEA2000in":{"Field":2,"Filter":{"Type":"NMEA0183"}}})"},
      {"no field", R"({"NMEA2000in":{"Filter":{"Type":"NMEA2000","PGN":"127488"}}})"},
      {"field 0", R"({"NMEA2000in":{"Field":0,"Filter":{"Type":"NMEA2000","PGN":"127488"}}})"},
  };
  // Both the return value and the key are checked, so a refused control must not stay behind half
  // registered.
  for (const Case& c : cases) {
    TFrameSimulatorValue f;
    f.SetExtendedData(c.ExtendedData);
    EXPECT_FALSE(AddFrameMessageHandler(handlers, f)) << c.What;
    EXPECT_FALSE(handlers.IsMessageHandler(&f)) << c.What;
  }
  TFrameSimulatorValue f;
  // The extended data is the valid one, so the empty setter is the sole reason for the refusal.
  EXPECT_FALSE(AddFrameMessageHandler(handlers, &f, nullptr, TJSONValue::parse(kEngine2In))) << "no setter";
  EXPECT_TRUE(HasNMEA2000In(kEngine2In));
  EXPECT_FALSE(HasNMEA2000In(R"({"Other":1})"));
}

TEST_F(N2kMessageHandlersTest, TwoListenersChangeInTheOrderTheyStartedAndRemovalDropsPendingValues) {
  std::vector<int> order;
  const TJSONValue ext = TJSONValue::parse(kEngine2In);
  int a = 0, b = 0;
  // The two ints serve as keys by their addresses and their values are not used. The later
  // variable b starts first, so the expected order 2, 1 comes from the order of the calls.
  ASSERT_TRUE(AddFrameMessageHandler(handlers, &b, [&](double) { order.push_back(2); }, ext));
  ASSERT_TRUE(AddFrameMessageHandler(handlers, &a, [&](double) { order.push_back(1); }, ext));
  handlers.HandleMsg(EngineRapid(1, 1000));
  EXPECT_EQ(handlers.RunPending(), 2u);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  order.clear();
  // The main window's forms over the one handler set.
  HandleFrameMessages(handlers, EngineRapid(1, 1100));
  EXPECT_TRUE(IsFrameMessageHandler(handlers, &b));
  // Removed between HandleMsg and RunPending, when one value is queued for each listener. The
  // pending count then falls from 2 to 1, and a's value survives.
  RemoveFrameMessageHandler(handlers, &b);
  EXPECT_FALSE(IsFrameMessageHandler(handlers, &b));
  EXPECT_TRUE(IsFrameMessageHandler(handlers, &a));
  EXPECT_EQ(handlers.PendingCount(), 1u);
  handlers.RunPending();
  EXPECT_EQ(order, (std::vector<int>{1}));
}

// The setter calls back into the handler set while RunPending is at work, so RunPending must not
// hold a non-recursive lock across a setter, and must look again whether a listener is still there
// before it applies the next value.
TEST_F(N2kMessageHandlersTest, AListenerRemovedWhileItsValuesAreBeingAppliedGetsNoMore) {
  const TJSONValue ext = TJSONValue::parse(kEngine2In);
  int a = 0, b = 0, bCalls = 0;
  // The first listener's setter makes the second stop listening (a setter with side effects on the GUI thread).
  ASSERT_TRUE(AddFrameMessageHandler(handlers, &a, [&](double) { handlers.RemoveMessageHandler(&b); }, ext));
  ASSERT_TRUE(AddFrameMessageHandler(handlers, &b, [&](double) { ++bCalls; }, ext));
  handlers.HandleMsg(EngineRapid(1, 1000));
  // Two values were queued, but the count covers the ones applied, so the dropped one is left out.
  EXPECT_EQ(handlers.RunPending(), 1u);
  EXPECT_EQ(bCalls, 0);
}

// Receive threads feed messages while the GUI thread starts and stops listeners and applies values: no value
// reaches a control that no longer listens, and nothing is lost for one that keeps listening.
TEST_F(N2kMessageHandlersTest, ListenersStartAndStopUnderTrafficFromTwoReceiveThreads) {
  const TJSONValue ext = TJSONValue::parse(kEngine2In);
  std::atomic<int> steady{0};
  int steadyKey = 0;
  ASSERT_TRUE(AddFrameMessageHandler(handlers, &steadyKey, [&](double) { ++steady; }, ext));
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  auto feed = [&] {
    // Each thread builds its own message, so the two share the handler set but no message object.
    const IRawMessagePtr m = EngineRapid(1, 1200);
    dynamic_cast<TN2kMessage&>(*m).GetFieldValue(2);  // resolve once, like a received message
    while (!stop) {
      handlers.HandleMsg(m);
      ++sent;
    }
  };
  std::thread t1(feed), t2(feed);
  int flickerKey = 0;
  std::atomic<bool> listening{false};
  // A plain int is enough: setters run inside RunPending, which this thread alone calls.
  int wrongCalls = 0;
  for (int i = 0; i < 300; ++i) {
    if (i % 2 == 0) {
      ASSERT_TRUE(AddFrameMessageHandler(handlers, &flickerKey, [&](double) { wrongCalls += listening ? 0 : 1; }, ext));
      // Set after the add and before the next RunPending, so the setter cannot see a stale false.
      // After a removal the flag is false, and a leftover queued value that still got through
      // would count as a wrong call.
      listening = true;
    } else {
      handlers.RemoveMessageHandler(&flickerKey);
      listening = false;
    }
    handlers.RunPending();
  }
  stop = true;
  t1.join();
  t2.join();
  // Applies what the receive threads queued after the loop's last pass; without it steady could
  // lag behind sent.
  handlers.RunPending();
  EXPECT_EQ(wrongCalls, 0);
  // Exact equality also means that pending values are not merged: a thousand messages between two
  // runs give a thousand setter calls.
  EXPECT_EQ(steady.load(), sent.load());
}

// Proprietary messages as canboatjs builds them from its PGN database: 65359, the pilot heading of manufacturer
// 1851 (manufacturer code, reserved bits, industry code, SID, true heading in field 5, magnetic heading).
TEST_F(N2kMessageHandlersTest, ControlsListeningToAProprietaryPGNGetItsValues) {
  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
  std::string error;
  // The first message leaves the reserved field out and the second sets it to 0, so the
  // manufacturer's rule has to match whatever those bits hold.
  const auto payloads = test::CanboatEncodePayloads(nlohmann::json::parse(R"([
      {"pgn": 65359, "fields": {"manufacturerCode": 1851, "industryCode": 4, "sid": 1, "headingTrue": 1.0,
                                "headingMagnetic": 1.1}},
      {"pgn": 65359, "fields": {"manufacturerCode": 1851, "reserved": 0, "industryCode": 4, "sid": 1,
                                "headingTrue": 1.0, "headingMagnetic": 1.1}}])"),
                                                    *modules, error);
  ASSERT_TRUE(payloads) << error;
  ASSERT_EQ(payloads->size(), 2u);
  struct Case {
    const char* What;
    size_t Payload;
    const char* Filter;
    bool Gets;
  } cases[] = {
      {"the manufacturer's rule", 0, R"({"Type":"NMEA2000","PGN":65359,"MfgCode":1851})", true},
      {"reserved bits clear", 1, R"({"Type":"NMEA2000","PGN":65359,"MfgCode":1851})", true},
      {"a rule without manufacturer", 0, R"({"Type":"NMEA2000","PGN":65359})", true},
      {"another manufacturer's rule", 0, R"({"Type":"NMEA2000","PGN":65359,"MfgCode":137})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A handler set for each case, so a listener from an earlier case cannot take part.
    TN2kMessageHandlers own;
    TFrameSimulatorValue heading;
    heading.SetExtendedData(std::string(R"({"NMEA2000in":{"Field":5,"Filter":)") + c.Filter + "}}");
    ASSERT_TRUE(AddFrameMessageHandler(own, heading));
    heading.SetValue(3);
    auto m = std::make_shared<TN2kMessage>("test");
    m->StartMsg(20, 255, 7, 65359);
    for (const char b : (*payloads)[c.Payload]) m->AddByte(static_cast<uint8_t>(b));
    m->EndMsg();
    own.HandleMsg(m);
    own.RunPending();
    if (c.Gets) {
      EXPECT_NEAR(heading.GetValue(), 1.0, 1e-4);
    } else {
      // The 3 set before the message: a rule for another manufacturer leaves the control as it
      // was.
      EXPECT_EQ(heading.GetValue(), 3);
    }
  }
}

TEST_F(N2kMessageHandlersTest, OnlyNMEA2000MessagesAreHandled) {
  int key = 0, calls = 0;
  ASSERT_TRUE(AddFrameMessageHandler(handlers, &key, [&](double) { ++calls; }, TJSONValue::parse(kEngine2In)));
  handlers.HandleMsg(nullptr);
  handlers.HandleMsg(std::make_shared<TNMEA0183Msg>("test"));
  // Neither the null message nor the NMEA 0183 one may crash the handler or queue a value.
  EXPECT_EQ(handlers.RunPending(), 0u);
}

}  // namespace
}  // namespace tidewell
