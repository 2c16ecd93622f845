#include "node/protocol_handlers.h"

#include "messages/nmea0183_handler.h"
#include "messages/nmea0183_msg.h"
#include "node/command_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A decoder for tests: claims its start byte, takes bytes up to and including its end byte and records
// each message; every byte it is shown is logged, so a test sees exactly what reached it.
struct LineDecoder {
  LineDecoder(char s, char e) : start(s), end(e) {}
  char start;
  char end;
  std::string current;
  std::vector<std::string> messages;
  std::string shown;
  int resets = 0;

  std::unique_ptr<TProtocolHandler> Entry() {
    return std::make_unique<TProtocolHandler>(
        [this](uint8_t b) { return b == static_cast<uint8_t>(start); },
        [this](std::span<const uint8_t> buf, uint32_t n, int32_t& i, int32_t& count) {
          while (static_cast<uint32_t>(i) < n) {
            const char c = static_cast<char>(buf[static_cast<size_t>(i++)]);
            shown.push_back(c);
            current.push_back(c);
            if (c == end) {
              messages.push_back(current);
              current.clear();
              ++count;
              return false;
            }
          }
          return true;
        },
        [this] {
          current.clear();
          ++resets;
        });
  }
};

TEST(ProtocolHandlers, RoutesEachMessageToTheDecoderThatClaimsItsFirstByte) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> a;  // messages of the decoder of '<' ... '>'
    std::vector<std::string> b;  // messages of the decoder of '[' ... ']'
    int count;
  } cases[] = {
      {"stray bytes before a message are skipped", {"xy<1>"}, {"<1>"}, {}, 1},
      {"two protocols in one read", {"<1>[2]"}, {"<1>"}, {"[2]"}, 2},
      {"a message split across reads is finished by its decoder", {"<1", "[2", ">"}, {"<1[2>"}, {}, 1},
      {"bytes between messages are skipped", {"<1>..[2]..<3>"}, {"<1>", "<3>"}, {"[2]"}, 3},
      {"an empty read changes nothing", {"<1", "", "2>"}, {"<12>"}, {}, 1},
  };
  for (const auto& c : cases) {
    LineDecoder a{'<', '>'}, b{'[', ']'};
    TProtocolHandlers set(true);
    ASSERT_TRUE(set.AddHandler(a.Entry()));
    ASSERT_TRUE(set.AddHandler(b.Entry()));
    int32_t count = 0;
    for (const auto& read : c.reads) set.HandleData(Bytes(read), static_cast<uint32_t>(read.size()), count);
    EXPECT_EQ(a.messages, c.a) << c.name;
    EXPECT_EQ(b.messages, c.b) << c.name;
    EXPECT_EQ(count, c.count) << c.name;
  }
}

TEST(ProtocolHandlers, OnlyTheFirstNReadBytesAreRouted) {
  LineDecoder a{'<', '>'};
  TProtocolHandlers set(true);
  set.AddHandler(a.Entry());
  const std::string buffer = "<1><2>";
  int32_t count = 0;
  set.HandleData(Bytes(buffer), 3, count);
  EXPECT_EQ(a.messages, std::vector<std::string>{"<1>"});
  EXPECT_EQ(count, 1);
}

TEST(ProtocolHandlers, ADisabledSetPassesNothingOnAndStartsCleanWhenEnabled) {
  LineDecoder a{'<', '>'};
  TProtocolHandlers set(true);
  set.AddHandler(a.Entry());
  int32_t count = 0;
  set.HandleData(Bytes("<old"), 4, count);
  set.SetEnabled(false);
  set.HandleData(Bytes("<x>"), 3, count);
  EXPECT_EQ(a.shown, "<old");
  EXPECT_EQ(count, 0);
  // Switched on again, the unfinished "<old" is gone: a new message does not glue onto it.
  set.SetEnabled(true);
  set.HandleData(Bytes("ab<new>"), 7, count);
  EXPECT_EQ(a.messages, std::vector<std::string>{"<new>"});
  EXPECT_EQ(a.resets, 1);
  // Enabling an enabled set resets nothing.
  set.SetEnabled(true);
  set.HandleData(Bytes("<p"), 2, count);
  set.HandleData(Bytes("q>"), 2, count);
  EXPECT_EQ(a.messages, (std::vector<std::string>{"<new>", "<pq>"}));
  EXPECT_EQ(a.resets, 1);
}

TEST(ProtocolHandlers, EntriesCanBeSwitchedAndIncompleteOnesAreNotAdded) {
  LineDecoder a{'<', '>'}, b{'<', ']'};
  TProtocolHandlers set(true);
  EXPECT_EQ(set.AddHandler(std::make_unique<TProtocolHandler>(nullptr, nullptr)), nullptr);
  EXPECT_EQ(set.AddHandler(std::make_unique<TProtocolHandler>([](uint8_t) { return true; }, nullptr)), nullptr);
  EXPECT_EQ(set.Count(), 0u);
  TProtocolHandler* first = set.AddHandler(a.Entry());
  set.AddHandler(b.Entry());
  int32_t count = 0;
  // Both accept '<': the first enabled entry in list order wins.
  set.HandleData(Bytes("<1>"), 3, count);
  first->SetEnabled(false);
  set.HandleData(Bytes("<2]"), 3, count);
  EXPECT_EQ(a.messages, std::vector<std::string>{"<1>"});
  EXPECT_EQ(b.messages, std::vector<std::string>{"<2]"});
  // An entry switched off in the middle of its message still receives the rest of it.
  first->SetEnabled(true);
  set.HandleData(Bytes("<3"), 2, count);
  first->SetEnabled(false);
  set.HandleData(Bytes("4>"), 2, count);
  EXPECT_EQ(a.messages, (std::vector<std::string>{"<1>", "<34>"}));
}

// The real decoders of one port: sentences, gateway frames (a stand-in here) and box replies.
TEST(ProtocolHandlers, ARefusedByteIsOfferedToTheOtherDecoders) {
  TNMEA0183Handler sentences("N2k");
  std::vector<std::string> got;
  sentences.SetOnReceiveMsg(
      [&](const IRawMessagePtr& m) { got.push_back(std::static_pointer_cast<TNMEA0183Msg>(m)->GetMsg()); });
  TCommandHandler replies;
  replies.SetCommandResponseHandler([&](const std::string& m) { got.push_back(m); });
  LineDecoder frames{'\x10', '\x03'};
  TProtocolHandlers set(true);
  set.AddHandler(std::make_unique<TProtocolHandler>([&](uint8_t b) { return sentences.IsDataStart(b); },
                                                    [&](std::span<const uint8_t> buf, uint32_t n, int32_t& i,
                                                        int32_t& c) { return sentences.HandleData(buf, n, i, c); }));
  set.AddHandler(frames.Entry());
  set.AddHandler(std::make_unique<TProtocolHandler>([&](uint8_t b) { return replies.IsDataStart(b); },
                                                    [&](std::span<const uint8_t> buf, uint32_t n, int32_t& i,
                                                        int32_t& c) { return replies.HandleData(buf, n, i, c); },
                                                    [&] { replies.Reset(); }));
  // A sentence cut short by a frame's DLE, and a reply broken off by one: the DLE still starts the frame.
  const std::string stream = std::string("$GPHDT,12") + "\x10\x02\x93\x01\x10\x03" +
                             "{\"cmdr\":" + "\x10\x02\x94\x10\x03" + "$GPHDT,1.0,T*0C\r\n" + "{\"cmdr\":\"GetInfo\"}";
  int32_t count = 0;
  set.HandleData(Bytes(stream), static_cast<uint32_t>(stream.size()), count);
  EXPECT_EQ(frames.messages, (std::vector<std::string>{"\x10\x02\x93\x01\x10\x03", "\x10\x02\x94\x10\x03"}));
  EXPECT_EQ(got, (std::vector<std::string>{"$GPHDT,1.0,T*0C", "{\"cmdr\":\"GetInfo\"}"}));
  EXPECT_EQ(count, 4);
}

}  // namespace
}  // namespace tidewell
