#include "node/protocol_handlers.h"

#include "messages/nmea0183_handler.h"
#include "messages/nmea0183_msg.h"
#include "node/command_handler.h"
#include "node/nmea2000_handler.h"
#include "testsupport/node_harness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace tidewell {
namespace protocol_handlers_test {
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

// The real decoders of a gateway port in their entries of MakeProtocolHandler, where the frame decoder goes on
// with the frames that follow in a read: what comes out must not depend on how the stream is cut into reads,
// down to one byte per read, where every message is routed on its own.
struct PortDecoders {
  PortDecoders() : frames("N2k", true), sentences("N2k") {
    frames.SetReceivedMessageHandlingEnabled(false);
    frames.SetOnReceiveMsg([this](const IRawMessagePtr& m) {
      const auto& msg = static_cast<const TN2kMessage&>(*m);
      std::lock_guard g(lock);
      bodies.emplace_back(msg.Body().begin(), msg.Body().end());
    });
    sentences.SetOnReceiveMsg([this](const IRawMessagePtr& m) {
      std::lock_guard g(lock);
      texts.push_back(std::static_pointer_cast<TNMEA0183Msg>(m)->GetMsg());
    });
    replies.SetCommandResponseHandler([this](const std::string& m) {
      std::lock_guard g(lock);
      texts.push_back(m);
    });
    sentenceEntry = set.AddHandler(MakeProtocolHandler(sentences));
    frameClaimer = set.AddHandler(other.Entry());
    frameClaimer->SetEnabled(false);
    set.AddHandler(MakeProtocolHandler(frames));
    set.AddHandler(MakeProtocolHandler(replies));
  }
  int32_t Feed(const std::string& bytes) {
    int32_t count = 0;
    set.HandleData(Bytes(bytes), static_cast<uint32_t>(bytes.size()), count);
    return count;
  }
  size_t Frames() {
    std::lock_guard g(lock);
    return bodies.size();
  }

  TNMEA2000Handler frames;
  TNMEA0183Handler sentences;
  TCommandHandler replies;
  // Ahead of the frame decoder, switched off: another decoder of the frames' first byte.
  LineDecoder other{'\x10', '\x03'};
  TProtocolHandlers set{true};
  TProtocolHandler* sentenceEntry = nullptr;
  TProtocolHandler* frameClaimer = nullptr;
  std::mutex lock;
  std::vector<std::vector<uint8_t>> bodies;
  std::vector<std::string> texts;
};

TEST(ProtocolHandlers, AFrameDecoderGoingOnWithinAReadRoutesLikeOneMessageAtATime) {
  std::mt19937 rng(99);
  for (int round = 0; round < 30; ++round) {
    std::string stream;
    size_t frameCount = 0;
    for (int part = 0; part < 60; ++part) {
      switch (rng() % 6) {
        case 0:
        case 1:
        case 2: {
          std::string data;
          for (size_t k = 0, n = 1 + rng() % 12; k < n; ++k)
            data.push_back(static_cast<char>(rng() % 4 == 0 ? 0x10 : rng() & 0xFF));
          stream += test::FrameGatewayBody(test::GatewayBody93(2, 127250, 255, 35, rng() % 5000, data));
          ++frameCount;
          break;
        }
        case 3:
          stream += "$GPHDT," + std::to_string(rng() % 360) + ".0,T*00\r\n";
          break;
        case 4:
          stream += "{\"cmdr\":\"x" + std::to_string(rng() % 100) + "\"}";
          break;
        default:
          // Framing damage between and inside frames: a lone DLE, DLE and a letter, a stray STX or ETX.
          stream += std::string(1, "\x10\x02\x03Z"[rng() % 4]) + (rng() % 2 ? "\x10Q" : "");
          break;
      }
    }
    PortDecoders whole, bytewise;
    int32_t wholeCount = 0, bytewiseCount = 0;
    for (size_t at = 0; at < stream.size();) {
      const size_t n = std::min(stream.size() - at, size_t{1} + rng() % 700);
      wholeCount += whole.Feed(stream.substr(at, n));
      at += n;
    }
    for (const char c : stream) bytewiseCount += bytewise.Feed(std::string(1, c));
    EXPECT_EQ(wholeCount, bytewiseCount);
    ASSERT_TRUE(
        test::WaitUntil([&] { return whole.frames.QueuedMessages() == 0 && bytewise.frames.QueuedMessages() == 0; }));
    EXPECT_GE(whole.Frames(), frameCount / 2) << "round " << round;
    EXPECT_EQ(whole.bodies, bytewise.bodies) << "round " << round;
    EXPECT_EQ(whole.texts, bytewise.texts) << "round " << round;
    const TN2kFrameErrors a = whole.frames.FrameErrors(), b = bytewise.frames.FrameErrors();
    EXPECT_EQ(a.BadChecksum, b.BadChecksum);
    EXPECT_EQ(a.BadFraming, b.BadFraming);
    EXPECT_EQ(a.BadLength, b.BadLength);
  }

  // A frame begun in one read and ended in the next: the frames after it in that read belong to whichever
  // entry the set picks for them then, here the other decoder of their first byte, switched on meanwhile.
  PortDecoders port;
  const std::string frame = test::FrameGatewayBody(test::GatewayBody93(2, 127250, 255, 35, 1, "\x01\x02"));
  port.Feed(frame.substr(0, 5));
  port.frameClaimer->SetEnabled(true);
  port.Feed(frame.substr(5) + frame + frame);
  ASSERT_TRUE(test::WaitUntil([&] { return port.frames.QueuedMessages() == 0; }));
  EXPECT_EQ(port.Frames(), 1u);
  EXPECT_EQ(port.other.messages.size(), 2u);
}

}  // namespace
}  // namespace protocol_handlers_test
}  // namespace tidewell
