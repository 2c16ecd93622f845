#pragma once

// A made-up protocol for testing the message model: a message whose column texts are set by the test,
// a find rule of type "Test" that can also ask for a MsgID, and the creators that read that rule back.

#include "foundation/date_time.h"
#include "foundation/hex_text.h"
#include "foundation/json_values.h"
#include "foundation/xml_values.h"
#include "messages/message_clock.h"
#include "messages/message_filters.h"
#include "messages/message_find.h"
#include "messages/message_registry.h"
#include "messages/raw_message.h"
#include "testsupport/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell::test {

// 2024-05-01 12:00:00 UTC, where the fake clock starts.
inline constexpr TDateTime kT0 = 45413.5;
// Seconds as a day count.
inline constexpr TDateTime Sec(double s) {
  return s / 86400.0;
}

// One fake clock for the whole test program (it outlives every thread a test leaves reading it). Each call makes
// it the process clock when it is not, from its start (counter 0 at kT0) and with the message clock started on
// it, so that message time stamps are exact; once the suite that called it ends, the system clock comes back
// (with a message clock on it), so the suites after it in one process run on real time again.
inline FakeClock& MessageTestClock() {
  static FakeClock clock;
  if (&ProcessClock() != &clock) {
    clock.SetCounter(0);
    clock.SetUtcMicroseconds(FakeClock().UtcMicroseconds());
    SetProcessClock(&clock);
    InitMessageClock();
    static const bool restoring = [] {
      class TRestoreSystemClock : public ::testing::EmptyTestEventListener {
        void OnTestSuiteEnd(const ::testing::TestSuite&) override {
          if (&ProcessClock() != &clock) return;
          SetProcessClock(nullptr);
          InitMessageClock();
        }
      };
      ::testing::UnitTest::GetInstance()->listeners().Append(new TRestoreSystemClock);
      return true;
    }();
    (void)restoring;
  }
  return clock;
}

struct TTestMessageFields {
  std::string MsgID = "id";
  std::string Sender = "1";
  std::string Destination = "255";
  std::string Priority = "2";
  std::string Message = "msg";
  std::string Description = "";
};

class TTestMessage : public TRawMessage {
 public:
  // A received message.
  TTestMessage(std::string source, TDateTime utc, std::vector<uint8_t> data, TTestMessageFields fields = {},
               int32_t dataOffset = 0)
      : TRawMessage(std::move(source), utc, data, static_cast<int32_t>(data.size())), F(std::move(fields)) {
    DataOffset = dataOffset;
  }
  // A message to build.
  TTestMessage(std::string source, int32_t capacity) : TRawMessage(std::move(source), capacity) {}

  std::string GetTitle() const override { return "Test message " + F.MsgID; }
  std::string GetMsgType() const override { return "Test"; }
  std::string GetMsgID() const override { return F.MsgID; }
  std::string GetSender() const override { return F.Sender; }
  std::string GetDestination() const override { return F.Destination; }
  std::string GetPriority() const override { return F.Priority; }
  std::string GetMessage() const override { return F.Message; }
  std::string GetDescription() const override { return F.Description; }
  std::string GetData() const override {
    return BytesToHex(std::vector<uint8_t>(FData.begin(), FData.begin() + MsgLen));
  }
  std::string GetRawString() const override { return GetLogPrefix() + "; " + F.MsgID; }

  void CopyTo(std::shared_ptr<TRawMessage>& Target) const override {
    if (!Target) Target = std::make_shared<TTestMessage>(FSource, 0);
    TRawMessage::CopyTo(Target);
    static_cast<TTestMessage&>(*Target).F = F;
  }

  using TRawMessage::Match;
  bool Match(const IRawMessageFind& FindData) const override;

  using TRawMessage::GetLogPrefix;
  using TRawMessage::WriteHtmlRow;
  void SetMsgLen(int32_t len) { MsgLen = len; }

  TTestMessageFields F;
};

// Type "Test"; a non-empty MsgID also asks for that MsgID. Stored as the attribute or member "MsgID".
class TTestFind : public TRawMessageFind {
 public:
  explicit TTestFind(std::vector<uint8_t> pattern = {}, std::string msgID = {})
      : TRawMessageFind(std::move(pattern)), MsgID(std::move(msgID)) {}
  explicit TTestFind(TXMLNode node) : TRawMessageFind(node), MsgID(GetXMLAttr(node, "MsgID", "")) {}
  explicit TTestFind(const TJSONValue& json) : TRawMessageFind(json), MsgID(GetJSONStr(&json, "MsgID", "")) {}

  std::string GetFilterType() const override { return "Test"; }
  void CopyTo(std::shared_ptr<TRawMessageFind>& Target) const override {
    if (!Target) Target = std::make_shared<TTestFind>();
    TRawMessageFind::CopyTo(Target);
    static_cast<TTestFind&>(*Target).MsgID = MsgID;
  }
  void GetXml(TXMLNode node) const override {
    TRawMessageFind::GetXml(node);
    if (!MsgID.empty()) SetXMLAttr(MsgID, node, "MsgID");
  }

  std::string MsgID;
};

inline bool TTestMessage::Match(const IRawMessageFind& FindData) const {
  if (!TRawMessage::Match(FindData)) return false;
  const auto* rule = dynamic_cast<const TTestFind*>(&FindData);
  return !rule || rule->MsgID.empty() || rule->MsgID == F.MsgID;
}

// Registers, once per test program, the "Test" creators and a second XML and JSON creator that takes
// "Test" rules marked Shadow="1" and gives an enabled rule of type "Shadow"; it is asked only when the
// first creator's rule is refused.
class TShadowFind : public TRawMessageFind {
 public:
  TShadowFind() = default;
  std::string GetFilterType() const override { return "Shadow"; }
};

inline void RegisterTestFilterCreators() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMessageFilterCreator([](TXMLNode node) -> std::shared_ptr<TRawMessageFind> {
      if (GetXMLAttr(node, "Type", "") != "Test") return nullptr;
      return std::make_shared<TTestFind>(node);
    });
    RegisterMessageFilterCreator([](TXMLNode node) -> std::shared_ptr<TRawMessageFind> {
      if (GetXMLAttr(node, "Type", "") != "Test" || GetXMLAttr(node, "Shadow", "") != "1") return nullptr;
      return std::make_shared<TShadowFind>();
    });
    RegisterMessageFilterJSONCreator([](const TJSONValue& json) -> std::shared_ptr<TRawMessageFind> {
      if (GetJSONStr(&json, "Type", "") != "Test") return nullptr;
      return std::make_shared<TTestFind>(json);
    });
    RegisterMessageFilterJSONCreator([](const TJSONValue& json) -> std::shared_ptr<TRawMessageFind> {
      if (GetJSONStr(&json, "Type", "") != "Test" || GetJSONStr(&json, "Shadow", "") != "1") return nullptr;
      return std::make_shared<TShadowFind>();
    });
  });
}

// A received test message with the given MsgID, time and payload.
inline std::shared_ptr<TTestMessage> MakeMsg(const std::string& msgID, TDateTime utc = kT0,
                                             std::vector<uint8_t> data = {}, const std::string& sender = "1") {
  TTestMessageFields f;
  f.MsgID = msgID;
  f.Sender = sender;
  return std::make_shared<TTestMessage>("Test in", utc, std::move(data), f);
}

// XML text of a filter set made of the given rules.
inline std::string FilterText(const std::vector<std::shared_ptr<TRawMessageFind>>& rules) {
  TMessageFilters set;
  for (const auto& r : rules) set.Add(r);
  return set.GetFilters();
}

}  // namespace tidewell::test
