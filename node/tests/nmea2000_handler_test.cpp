#include "node/nmea2000_handler.h"

#include "foundation/date_time.h"
#include "messages/actisense_message.h"
#include "messages/n2k_message.h"
#include "node/protocol_handlers.h"
#include "node/receive_dispatch.h"
#include "testsupport/fake_clock.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {
namespace {

using test::FastPacketFrames;
using test::FrameGatewayBody;
using test::FromHex;
using test::GatewayBody93;
using test::GatewayBody94;
using test::RawCanBody;
using test::WaitUntil;

using test::SpanOf;

std::string Text(std::span<const uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// A handler in a handler set, with what its callback received and on which thread.
struct Fixture {
  explicit Fixture(std::string source = "N2k", bool listenOnly = false) : handler(std::move(source), listenOnly) {
    set.AddHandler(MakeProtocolHandler(handler));
    handler.SetOnReceiveMsg([this](const IRawMessagePtr& m) {
      std::lock_guard g(lock);
      got.push_back(m);
      threads.push_back(std::this_thread::get_id());
    });
  }
  int32_t Feed(const std::string& bytes) {
    int32_t count = 0;
    set.HandleData(SpanOf(bytes), static_cast<uint32_t>(bytes.size()), count);
    return count;
  }
  size_t Count() {
    std::lock_guard g(lock);
    return got.size();
  }
  // Waits for n messages; the n2k ones among them.
  std::vector<TN2kMessagePtr> WaitN2k(size_t n) {
    EXPECT_TRUE(WaitUntil([&] { return Count() >= n; })) << "only " << Count() << " of " << n;
    std::lock_guard g(lock);
    std::vector<TN2kMessagePtr> out;
    for (auto& m : got)
      if (auto p = std::dynamic_pointer_cast<TN2kMessage>(m)) out.push_back(p);
    return out;
  }

  TNMEA2000Handler handler;
  TProtocolHandlers set{true};
  std::mutex lock;
  std::vector<IRawMessagePtr> got;
  std::vector<std::thread::id> threads;
};

const std::string Heading = GatewayBody93(2, 127250, 255, 35, 1000, FromHex("FF 10 10 00 00 7F FF FD"));

TEST(NMEA2000Handler, AFrameWithEscapedDlesBecomesOneMessage) {
  Fixture f;
  const std::string wire = FrameGatewayBody(Heading);
  ASSERT_NE(wire.find(std::string("\x10\x10", 2)), std::string::npos);
  EXPECT_EQ(f.Feed(wire), 1);
  auto msgs = f.WaitN2k(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(Text(msgs[0]->Body()), Heading);
  EXPECT_EQ(msgs[0]->PGN(), 127250u);
  EXPECT_EQ(msgs[0]->Source(), 35);
  EXPECT_EQ(msgs[0]->GetSource(), "N2k in");
  EXPECT_NE(f.threads[0], std::this_thread::get_id());
}

TEST(NMEA2000Handler, BadFramesAreDroppedCountedAndTheNextOneIsRead) {
  struct Case {
    const char* name;
    std::string bytes;
    uint64_t checksum, length, framing;
  } cases[] = {
      {"DLE followed by 0x05", FromHex("10 02 93 01 02 10 05"), 0, 0, 1},
      {"frame cut off by the start of the next one", FromHex("10 02 93 01 02"), 0, 0, 1},
      {"frame cut off right after its escaped DLE", FromHex("10 02 93 13 10 10"), 0, 0, 1},
      {"wrong checksum",
       [] {
         std::string w = FrameGatewayBody(Heading);
         w[w.size() - 3] = static_cast<char>(w[w.size() - 3] + 1);
         return w;
       }(),
       1, 0, 0},
      {"0x93 body of 12 bytes", FrameGatewayBody(Heading.substr(0, 12)), 0, 1, 0},
      {"0x93 body of 9 bytes", FrameGatewayBody(Heading.substr(0, 9)), 0, 1, 0},
      {"length byte too large",
       [] {
         std::string b = Heading;
         b[1] = static_cast<char>(b[1] + 1);
         return FrameGatewayBody(b);
       }(),
       0, 1, 0},
      {"data length too small",
       [] {
         std::string b = Heading;
         b[12] = 2;
         return FrameGatewayBody(b);
       }(),
       0, 1, 0},
      {"0x94 body of 7 bytes", FrameGatewayBody(GatewayBody94(2, 127250, 255, "").substr(0, 7)), 0, 1, 0},
      {"empty body", FromHex("10 02 10 03"), 1, 0, 0},
      {"body over 2000 bytes", "\x10\x02" + std::string(2001, 'a') + "\x10\x03", 0, 0, 1},
      // The doubled DLE would be the 2001st byte: never stored past the body, never checksummed.
      {"escaped DLE on a full body", "\x10\x02" + std::string(2000, 'a') + "\x10\x10\x10\x03", 0, 0, 1},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.Feed(c.bytes + FrameGatewayBody(GatewayBody94(3, 130306, 255, "abcdefgh")));
    auto msgs = f.WaitN2k(1);
    ASSERT_EQ(msgs.size(), 1u) << c.name;
    EXPECT_EQ(msgs[0]->PGN(), 130306u) << c.name;
    const TN2kFrameErrors e = f.handler.FrameErrors();
    EXPECT_EQ(e.BadChecksum, c.checksum) << c.name;
    EXPECT_EQ(e.BadLength, c.length) << c.name;
    EXPECT_EQ(e.BadFraming, c.framing) << c.name;
  }
}

TEST(NMEA2000Handler, AFrameSplitAcrossReadsIsFinished) {
  Fixture f;
  const std::string wire = FrameGatewayBody(Heading) + FrameGatewayBody(GatewayBody94(2, 127251, 255, "12345678"));
  // Every split point, including inside a doubled DLE and between DLE and ETX.
  for (size_t cut = 1; cut < wire.size(); ++cut) {
    f.Feed(wire.substr(0, cut));
    f.Feed(wire.substr(cut));
  }
  auto msgs = f.WaitN2k(2 * (wire.size() - 1));
  ASSERT_EQ(msgs.size(), 2 * (wire.size() - 1));
  for (size_t i = 0; i < msgs.size(); i += 2) {
    EXPECT_EQ(Text(msgs[i]->Body()), Heading);
    EXPECT_EQ(msgs[i + 1]->PGN(), 127251u);
  }
  EXPECT_EQ(f.handler.FrameErrors().BadChecksum + f.handler.FrameErrors().BadFraming, 0u);
}

TEST(NMEA2000Handler, SwitchingTheSetBackOnDropsAHalfFrame) {
  Fixture f;
  // A frame broken off right after a DLE: left alone, that DLE would pair with the next frame's DLE.
  f.Feed(FromHex("10 02 93 13 02 10"));
  f.set.SetEnabled(false);
  f.set.SetEnabled(true);
  f.Feed(FrameGatewayBody(Heading));
  auto msgs = f.WaitN2k(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(Text(msgs[0]->Body()), Heading);
}

TEST(NMEA2000Handler, TheSourceTextCarriesTheExtension) {
  Fixture f("UDP", true);
  f.handler.SetSourceExt(" (25000)");
  f.Feed(FrameGatewayBody(Heading));
  auto msgs = f.WaitN2k(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0]->GetSource(), "UDP in (25000)");
}

// The checksum over bodies of every length up to what the frame buffer holds: a right one passes (the body
// may still be refused for its length, which is counted apart), one off by any amount in any byte fails.
TEST(NMEA2000Handler, TheChecksumIsJudgedOverBodiesOfEveryLength) {
  std::vector<size_t> lengths;
  for (size_t n = 1; n <= 40; ++n) lengths.push_back(n);
  for (size_t n : {63, 64, 65, 127, 128, 129, 255, 256, 257, 1000, 1023, 1024, 1025, 1031, 1032, 1033, 1998, 1999})
    lengths.push_back(n);
  std::mt19937 rng(17);
  Fixture f;
  uint64_t badSums = 0;
  for (const size_t n : lengths) {
    std::string body;
    for (size_t k = 0; k < n; ++k) body.push_back(static_cast<char>(rng() & 0xFF));
    f.Feed(FrameGatewayBody(body));
    EXPECT_EQ(f.handler.FrameErrors().BadChecksum, badSums) << n << " bytes, right checksum";
    // Off in one byte, a byte that neither is nor becomes a DLE (which would change the framing), under the
    // checksum of the body as it was (doubled on the wire when it is a DLE).
    std::string damaged = body;
    size_t at = rng() % n;
    for (size_t k = 0; k < n && static_cast<uint8_t>(body[at]) == 0x10; ++k) at = (at + 1) % n;
    if (static_cast<uint8_t>(body[at]) == 0x10) continue;
    uint8_t value = static_cast<uint8_t>(rng() & 0xFF);
    while (value == 0x10 || value == static_cast<uint8_t>(body[at])) ++value;
    damaged[at] = static_cast<char>(value);
    const std::string right = FrameGatewayBody(body);
    const char checksum = right[right.size() - 3];
    std::string bad = FrameGatewayBody(damaged);
    bad.erase(bad.size() - (bad[bad.size() - 3] == '\x10' ? 4 : 3));
    bad += checksum;
    if (checksum == '\x10') bad += checksum;
    bad += "\x10\x03";
    f.Feed(bad);
    ++badSums;
    EXPECT_EQ(f.handler.FrameErrors().BadChecksum, badSums) << n << " bytes, byte " << at << " off";
  }
}

// ---------------------------------------------------------------------------------------------------------
// Fast packets arriving as raw CAN frames

constexpr uint32_t GnssPosition = 129029;

std::string Payload20() {
  std::string p;
  for (int i = 0; i < 20; ++i) p.push_back(static_cast<char>(0xA0 + i));
  return p;
}

std::string RawFrame(uint8_t sequence, uint8_t frame, const std::vector<std::string>& frames) {
  (void)sequence;
  return FrameGatewayBody(RawCanBody(test::CanId(3, GnssPosition, 35), 5000 + frame, frames[frame]));
}

TEST(NMEA2000Handler, ThreeRawFramesGiveThreeMessagesAndTheJoinedOne) {
  Fixture f;
  const auto frames = FastPacketFrames(2, Payload20());
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(f.Feed(RawFrame(2, 0, frames) + RawFrame(2, 1, frames) + RawFrame(2, 2, frames)), 3);
  auto msgs = f.WaitN2k(4);
  ASSERT_EQ(msgs.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(msgs[i]->IsRawCAN());
    EXPECT_EQ(Text(msgs[i]->Data()), frames[static_cast<size_t>(i)]);
  }
  const auto& joined = msgs[3];
  EXPECT_FALSE(joined->IsRawCAN());
  EXPECT_EQ(joined->PGN(), GnssPosition);
  EXPECT_EQ(joined->Source(), 35);
  EXPECT_EQ(joined->Priority(), 3);
  EXPECT_EQ(joined->Destination(), 255);
  EXPECT_EQ(Text(joined->Data()), Payload20());
  EXPECT_EQ(joined->GetSource(), "N2k in");
  // The joined message keeps its sender whichever command byte the program sends with.
  N2kMsgCommandByte = ActisenseN2kMsgSend;
  f.Feed(RawFrame(3, 0, FastPacketFrames(3, Payload20())) + RawFrame(3, 1, FastPacketFrames(3, Payload20())) +
         RawFrame(3, 2, FastPacketFrames(3, Payload20())));
  N2kMsgCommandByte = ActisenseN2kMsgReceived;
  msgs = f.WaitN2k(8);
  ASSERT_EQ(msgs.size(), 8u);
  EXPECT_EQ(msgs[7]->Source(), 35);
  EXPECT_EQ(Text(msgs[7]->Data()), Payload20());
}

// The gap report: PGN (3 bytes), expected sequence, received sequence, expected frame, received frame.
std::string GapReport(uint8_t expSeq, uint8_t gotSeq, uint8_t expFrame, uint8_t gotFrame) {
  std::string d = FromHex("05 F8 01");  // 129029
  d += static_cast<char>(expSeq);
  d += static_cast<char>(gotSeq);
  d += static_cast<char>(expFrame);
  d += static_cast<char>(gotFrame);
  return d;
}

// A first frame announcing no payload starts no packet: the raw frame goes on alone, no joined message follows.
TEST(NMEA2000Handler, AFirstFrameOfZeroBytesJoinsNothing) {
  Fixture f;
  f.Feed(FrameGatewayBody(RawCanBody(test::CanId(3, 129029, 35), 1, FromHex("40 00 FF FF FF FF FF FF"))) +
         FrameGatewayBody(GatewayBody94(3, 130306, 255, "abcdefgh")));
  auto msgs = f.WaitN2k(2);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_TRUE(msgs[0]->IsRawCAN());
  EXPECT_EQ(msgs[1]->PGN(), 130306u);
}

// Each log file starts the device-time record again: the first 0x93 message of the next file is dated at its
// arrival, not smoothed towards the device clock of the file before (whose gateway had run 600 ms longer).
TEST(NMEA2000Handler, AFreshStreamStartsTheDeviceTimeRecordAgain) {
  Fixture f("EBL");
  const std::string data = FromHex("01 02 03 04 05 06 07 08");
  f.Feed(FrameGatewayBody(GatewayBody93(2, 127250, 255, 35, 3600000, data)));
  f.WaitN2k(1);
  f.handler.ResetAll();
  const TDateTime before = UtcNow();
  f.Feed(FrameGatewayBody(GatewayBody93(2, 127250, 255, 35, 3600000 - 600, data)));
  auto msgs = f.WaitN2k(2);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_GE(msgs[1]->GetUTCTimeStamp(), before) << "dated " << (before - msgs[1]->GetUTCTimeStamp()) * 86400.0
                                                << " s before it arrived";
}

TEST(NMEA2000Handler, ALostFrameIsReportedAfterTheFrameThatShowsIt) {
  Fixture f;
  const auto frames = FastPacketFrames(2, Payload20());
  f.Feed(RawFrame(2, 0, frames) + RawFrame(2, 2, frames));
  auto msgs = f.WaitN2k(3);
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_TRUE(msgs[0]->IsRawCAN());
  EXPECT_TRUE(msgs[1]->IsRawCAN());
  EXPECT_EQ(Text(msgs[1]->Data()), frames[2]);
  EXPECT_EQ(msgs[2]->PGN(), FastPacketErrorPGN);
  EXPECT_EQ(msgs[2]->Source(), 35);
  EXPECT_EQ(Text(msgs[2]->Data()), GapReport(2, 2, 1, 2));
}

TEST(NMEA2000Handler, ANewPacketInTheMiddleOfAnotherIsReportedFirstAndThenJoined) {
  Fixture f;
  const auto old = FastPacketFrames(2, Payload20());
  const auto next = FastPacketFrames(3, Payload20());
  f.Feed(RawFrame(2, 0, old) + RawFrame(2, 1, old) + RawFrame(3, 0, next));
  auto msgs = f.WaitN2k(4);
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[2]->PGN(), FastPacketErrorPGN);
  EXPECT_EQ(Text(msgs[2]->Data()), GapReport(2, 255, 2, 255));
  EXPECT_EQ(Text(msgs[3]->Data()), next[0]);
  f.Feed(RawFrame(3, 1, next) + RawFrame(3, 2, next));
  msgs = f.WaitN2k(7);
  ASSERT_EQ(msgs.size(), 7u);
  EXPECT_EQ(Text(msgs[6]->Data()), Payload20());
}

TEST(NMEA2000Handler, APacketSeenFromItsMiddleIsNotJoined) {
  Fixture f;
  const auto frames = FastPacketFrames(1, Payload20());
  f.Feed(RawFrame(1, 1, frames) + RawFrame(1, 2, frames));
  auto msgs = f.WaitN2k(2);
  EXPECT_EQ(msgs.size(), 2u);
  for (auto& m : msgs) EXPECT_TRUE(m->IsRawCAN());
  // A raw frame of a single-frame PGN is delivered as it is.
  f.Feed(FrameGatewayBody(RawCanBody(test::CanId(2, 127250, 35), 1, "12345678")));
  msgs = f.WaitN2k(3);
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[2]->PGN(), 127250u);
}

// A raw CAN frame in the 0x94 layout: 94, length, priority byte 0x20, the CAN id (4), data length, data.
std::string RawCanBody94(uint32_t canId, std::string_view data) {
  return GatewayBody94(0x20, canId & 0xFFFFFF, static_cast<uint8_t>(canId >> 24), data);
}

// Senders (PGN, source, priority; both gateway layouts) sending packets one after another, their frames mixed
// at random with the other senders' and with single frames: every packet is joined whole under its own header
// right after its last frame, whatever came between its frames, and a stream started afresh drops what was
// being joined.
TEST(NMEA2000Handler, PacketsOfSendersSendingAtOnceAreEachJoined) {
  struct Sender {
    uint32_t Pgn;
    uint8_t Source;
    uint8_t Priority;
    bool Layout94;
  };
  // The 0x94 layout carries no source of its own: its packets are told apart by PGN and priority alone.
  const Sender senders[] = {{129029, 35, 3, false}, {129029, 36, 3, false}, {129029, 35, 6, false},
                            {126996, 35, 6, false}, {129540, 7, 6, false},  {129029, 35, 3, true},
                            {129540, 0, 2, true}};
  for (const Sender& s : senders) ASSERT_TRUE(IsFastPacketPGN(s.Pgn));
  std::mt19937 rng(4711);
  for (int round = 0; round < 40; ++round) {
    Fixture f;
    struct Expected {
      size_t SenderIndex;  // npos: a single frame
      std::string Data;
      bool Joined;
    };
    constexpr size_t kSingle = static_cast<size_t>(-1);
    std::vector<Expected> expected;
    std::string stream;
    // Per sender: the packets still to send, the frames of the one under way.
    std::vector<int> packetsLeft;
    std::vector<std::vector<std::string>> frames(std::size(senders));
    std::vector<std::string> payloads(std::size(senders));
    std::vector<size_t> next(std::size(senders), 0);
    std::vector<uint8_t> sequence(std::size(senders), 0);
    for (size_t i = 0; i < std::size(senders); ++i) packetsLeft.push_back(static_cast<int>(rng() % 3));
    auto startPacket = [&](size_t i) {
      std::string payload;
      const size_t len = 1 + rng() % 223;
      for (size_t k = 0; k < len; ++k) payload.push_back(static_cast<char>(rng() & 0xFF));
      payloads[i] = payload;
      sequence[i] = static_cast<uint8_t>((sequence[i] + 1) & 7);
      frames[i] = FastPacketFrames(sequence[i], payload);
      next[i] = 0;
      --packetsLeft[i];
    };
    for (size_t i = 0; i < std::size(senders); ++i)
      if (packetsLeft[i] > 0) startPacket(i);
    for (;;) {
      std::vector<size_t> busy;
      for (size_t i = 0; i < std::size(senders); ++i)
        if (next[i] < frames[i].size()) busy.push_back(i);
      if (busy.empty()) break;
      if (rng() % 5 == 0) {
        const std::string data = "\x01\x10\x02\x03\x04\x05\x06\x07";
        stream += FrameGatewayBody(RawCanBody(test::CanId(2, 127250, 9), 1, data));
        expected.push_back({kSingle, data, false});
      }
      const size_t i = busy[rng() % busy.size()];
      const Sender& s = senders[i];
      const std::string& frame = frames[i][next[i]++];
      const uint32_t id = test::CanId(s.Priority, s.Pgn, s.Source);
      stream += FrameGatewayBody(s.Layout94 ? RawCanBody94(id, frame) : RawCanBody(id, 100, frame));
      expected.push_back({i, frame, false});
      if (next[i] == frames[i].size()) {
        expected.push_back({i, payloads[i], true});
        if (packetsLeft[i] > 0) startPacket(i);
      }
    }
    // In reads cut anywhere.
    size_t at = 0;
    while (at < stream.size()) {
      const size_t n = std::min(stream.size() - at, size_t{1} + rng() % 400);
      f.Feed(stream.substr(at, n));
      at += n;
    }
    const auto msgs = f.WaitN2k(expected.size());
    ASSERT_EQ(msgs.size(), expected.size()) << "round " << round;
    for (size_t k = 0; k < expected.size(); ++k) {
      const Expected& e = expected[k];
      SCOPED_TRACE("round " + std::to_string(round) + ", message " + std::to_string(k));
      EXPECT_EQ(Text(msgs[k]->Data()), e.Data);
      EXPECT_EQ(msgs[k]->IsRawCAN(), !e.Joined);
      if (e.SenderIndex == kSingle) continue;
      const Sender& s = senders[e.SenderIndex];
      EXPECT_EQ(msgs[k]->PGN(), s.Pgn);
      EXPECT_EQ(msgs[k]->Priority(), s.Priority);
      EXPECT_EQ(msgs[k]->Source(), s.Layout94 ? 0xFF : s.Source);
      EXPECT_EQ(msgs[k]->Destination(), 0xFF);
    }
    EXPECT_EQ(f.handler.FrameErrors().Total(), 0u);
  }

  // Half a packet, then a fresh stream: the same sender's next packet is joined on its own.
  Fixture f;
  const auto first = FastPacketFrames(1, Payload20());
  const auto second = FastPacketFrames(1, Payload20().substr(0, 9));
  f.Feed(RawFrame(1, 0, first) + RawFrame(1, 1, first));
  (void)f.WaitN2k(2);
  f.handler.ResetAll();
  f.Feed(RawFrame(1, 0, second) + RawFrame(1, 1, second));
  const auto msgs = f.WaitN2k(5);
  ASSERT_EQ(msgs.size(), 5u);
  EXPECT_FALSE(msgs[4]->IsRawCAN());
  EXPECT_EQ(Text(msgs[4]->Data()), Payload20().substr(0, 9));
}

// The time a log line gives a message: the line up to the payload ("N2k in;       2024-05-01T12:00:05.000Z").
std::string LogLineTime(const TN2kMessagePtr& m) {
  const std::string line = m->GetRawString();
  return line.substr(0, line.find("; Pri:"));
}

// A packet whose frames come seconds apart is dated by its first frame, as that frame was delivered: its
// arrival, or, in the 0x93 layout, its device time as the port's record of the device clock maps it. The joined
// message carries that frame's device time as well, so its own gateway frame reads back alike; a gap report is
// dated by the frame that showed the gap. The log lines carry the same times. A log file has no arrival times:
// its frames are dated by when they were read, here read in blocks seconds apart.
TEST(NMEA2000Handler, AJoinedPacketIsDatedByItsFirstFrame) {
  struct Case {
    const char* Name;
    const char* Source;
    bool Layout93;
  };
  const Case cases[] = {{"0x93 frames from a port", "N2k", true},
                        {"0x94 frames from a port", "N2k", false},
                        {"0x93 frames from a log file", "EBL", true},
                        {"0x94 frames from a log file", "EBL", false}};
  const auto ms = [](TDateTime t) { return DateTimeToUnixMilliseconds(t); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::FakeClock clock;
    test::ScopedProcessClock useClock(clock);
    Fixture f(c.Source);
    const uint32_t id = test::CanId(3, GnssPosition, 35);
    // The device clock runs 4 % slow against the arrivals: a 0x93 frame is dated before it arrived.
    uint32_t deviceMs = 100000;
    const auto later = [&] {
      clock.Advance(5);
      deviceMs += 4800;
    };
    const auto frame = [&](const std::string& data) {
      return FrameGatewayBody(c.Layout93 ? RawCanBody(id, deviceMs, data) : RawCanBody94(id, data));
    };
    // A single-frame message first: the record of the device clock begins.
    const std::string data8 = FromHex("01 02 03 04 05 06 07 08");
    f.Feed(FrameGatewayBody(c.Layout93 ? GatewayBody93(2, 127250, 255, 35, deviceMs, data8)
                                       : GatewayBody94(2, 127250, 255, data8)));

    const auto packet = FastPacketFrames(2, Payload20());
    later();
    const TDateTime firstArrival = UtcNow();
    f.Feed(frame(packet[0]));
    later();
    f.Feed(frame(packet[1]));
    later();
    f.Feed(frame(packet[2]));
    auto msgs = f.WaitN2k(5);
    ASSERT_EQ(msgs.size(), 5u);
    const TN2kMessagePtr first = msgs[1], last = msgs[3], joined = msgs[4];
    ASSERT_EQ(Text(joined->Data()), Payload20());
    ASSERT_GE(ms(last->GetUTCTimeStamp()) - ms(first->GetUTCTimeStamp()), 9000) << "the frames' times hardly differ";
    if (c.Layout93) {
      EXPECT_LT(first->GetUTCTimeStamp(), firstArrival);
      EXPECT_GT(first->GetUTCTimeStamp(), firstArrival - MillisecondsToDays(1000));
    } else {
      EXPECT_EQ(ms(first->GetUTCTimeStamp()), ms(firstArrival));
    }
    EXPECT_EQ(ms(joined->GetUTCTimeStamp()), ms(first->GetUTCTimeStamp()))
        << "joined " << (ms(joined->GetUTCTimeStamp()) - ms(first->GetUTCTimeStamp())) << " ms after its first frame";
    EXPECT_EQ(joined->SourceTimeStamp(), first->SourceTimeStamp());
    EXPECT_EQ(LogLineTime(joined), LogLineTime(first));

    // A packet that loses its second frame.
    const auto broken = FastPacketFrames(3, Payload20());
    later();
    f.Feed(frame(broken[0]));
    later();
    f.Feed(frame(broken[2]));
    msgs = f.WaitN2k(8);
    ASSERT_EQ(msgs.size(), 8u);
    const TN2kMessagePtr shown = msgs[6], gap = msgs[7];
    ASSERT_EQ(gap->PGN(), FastPacketErrorPGN);
    EXPECT_EQ(ms(gap->GetUTCTimeStamp()), ms(shown->GetUTCTimeStamp()))
        << "gap report " << (ms(gap->GetUTCTimeStamp()) - ms(shown->GetUTCTimeStamp()))
        << " ms after the frame that showed it";
    EXPECT_EQ(gap->SourceTimeStamp(), shown->SourceTimeStamp());
    EXPECT_EQ(LogLineTime(gap), LogLineTime(shown));
  }
}

// ---------------------------------------------------------------------------------------------------------
// Gateway command frames

TEST(NMEA2000Handler, GatewayCommandFramesAreDeliveredOnlyWhenShown) {
  const std::string command = FrameGatewayBody(FromHex("A1 03 11 02 00"));
  {
    Fixture f;
    EXPECT_EQ(f.Feed(command + FrameGatewayBody(Heading)), 1);
    f.WaitN2k(1);
    std::lock_guard g(f.lock);
    EXPECT_EQ(f.got.size(), 1u);
  }
  Fixture f;
  f.handler.SetRecordNGT1Messages(true);
  EXPECT_EQ(f.Feed(command + FrameGatewayBody(Heading)), 1);
  f.WaitN2k(2);
  std::lock_guard g(f.lock);
  ASSERT_EQ(f.got.size(), 2u);
  auto gateway = std::dynamic_pointer_cast<TActisenseMessage>(f.got[0]);
  ASSERT_TRUE(gateway);
  EXPECT_EQ(gateway->Protocol(), 0xA1);
  EXPECT_EQ(gateway->GetSource(), "N2k in");
}

// ---------------------------------------------------------------------------------------------------------
// Delivery

TEST(NMEA2000Handler, EachMessageGoesToTheCallbackThenTheDispatcherOnce) {
  std::mutex lock;
  std::vector<std::string> order;
  SetReceivedN2kMessageDispatcher([&](const IRawMessagePtr& m, bool listenOnly) {
    std::lock_guard g(lock);
    order.push_back("dispatch " + m->GetSource() + (listenOnly ? " listen" : " answer"));
  });
  {
    TNMEA2000Handler answering("N2k", false), listening("NMEA0183", true), quiet("UDP", true);
    quiet.SetReceivedMessageHandlingEnabled(false);
    for (auto* h : {&answering, &listening, &quiet}) {
      h->SetOnReceiveMsg([&](const IRawMessagePtr& m) {
        std::lock_guard g(lock);
        order.push_back("callback " + m->GetSource());
      });
    }
    TProtocolHandlers a(true), b(true), c(true);
    a.AddHandler(MakeProtocolHandler(answering));
    b.AddHandler(MakeProtocolHandler(listening));
    c.AddHandler(MakeProtocolHandler(quiet));
    const std::string wire = FrameGatewayBody(Heading);
    int32_t count = 0;
    a.HandleData(SpanOf(wire), static_cast<uint32_t>(wire.size()), count);
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard g(lock);
      return order.size() == 2;
    }));
    b.HandleData(SpanOf(wire), static_cast<uint32_t>(wire.size()), count);
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard g(lock);
      return order.size() == 4;
    }));
    c.HandleData(SpanOf(wire), static_cast<uint32_t>(wire.size()), count);
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard g(lock);
      return order.size() == 5;
    }));
  }
  SetReceivedN2kMessageDispatcher(nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"callback N2k in", "dispatch N2k in answer", "callback NMEA0183 in",
                                             "dispatch NMEA0183 in listen", "callback UDP in"}));
}

TEST(NMEA2000Handler, AThrowingCallbackLosesOnlyItsMessage) {
  TNMEA2000Handler handler("N2k", false);
  std::atomic<int> calls{0};
  handler.SetOnReceiveMsg([&](const IRawMessagePtr&) {
    if (++calls == 1) throw std::runtime_error("broken");
  });
  auto m = std::make_shared<TN2kMessage>();
  handler.QueueMessage(m);
  handler.QueueMessage(m);
  EXPECT_TRUE(WaitUntil([&] { return calls == 2; }));
}

TEST(NMEA2000Handler, TheThreadWakesAtOnceForEachQueuedMessage) {
  // The thread drains its queue only when woken: a message whose wake-up it missed would wait for the next
  // message queued after it, and here none comes until it has been delivered.
  TNMEA2000Handler a("N2k", false), b("NMEA0183", true);
  std::atomic<int> gotA{0}, gotB{0};
  a.SetOnReceiveMsg([&](const IRawMessagePtr&) { ++gotA; });
  b.SetOnReceiveMsg([&](const IRawMessagePtr&) { ++gotB; });
  EXPECT_FALSE(a.Started());
  for (int i = 1; i <= 40; ++i) {
    a.QueueMessage(std::make_shared<TN2kMessage>());
    b.QueueMessage(std::make_shared<TN2kMessage>());
    ASSERT_TRUE(WaitUntil([&] { return gotA == i && gotB == i; })) << "message " << i;
  }
  EXPECT_TRUE(a.Started());
}

TEST(NMEA2000Handler, ABurstIsDeliveredWholeAndInOrder) {
  TNMEA2000Handler handler("N2k", false);
  std::vector<IRawMessagePtr> got;
  std::mutex lock;
  handler.SetOnReceiveMsg([&](const IRawMessagePtr& m) {
    std::lock_guard g(lock);
    got.push_back(m);
  });
  std::vector<IRawMessagePtr> sent;
  for (int i = 0; i < 5000; ++i) {
    sent.push_back(std::make_shared<TN2kMessage>());
    handler.QueueMessage(sent.back());
  }
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard g(lock);
    return got.size() >= sent.size();
  }));
  std::lock_guard g(lock);
  EXPECT_TRUE(got == sent);
}

// ---------------------------------------------------------------------------------------------------------
// Time references

TEST(NMEA2000Handler, TheBoxTimeReferenceIsTakenOnlyWhenLater) {
  TNMEA2000Handler handler("N2k", false);
  handler.SetSourceTimeFixedOffset("2024-05-01T12:00:00.000Z");
  TSourceTimeOffset o = handler.SourceTimeOffset();
  EXPECT_TRUE(o.FixedOffset);
  const TDateTime noon = EncodeDateTime(2024, 5, 1, 12, 0, 0, 0);
  EXPECT_NEAR(o.Offset, noon + 5.0 / 86400000.0, 1e-9);
  handler.SetSourceTimeFixedOffset("2024-05-01T11:00:00.000Z");
  EXPECT_EQ(handler.SourceTimeOffset().Offset, o.Offset);
  handler.SetSourceTimeFixedOffset("not a time");
  EXPECT_EQ(handler.SourceTimeOffset().Offset, o.Offset);
  handler.SetSourceTimeFixedOffset("");
  o = handler.SourceTimeOffset();
  EXPECT_EQ(o.Offset, 0);
  EXPECT_FALSE(o.FixedOffset);
}

// A simulator box that has been up for hours restarts its millisecond counter at the time reference the
// program sends at Run start (the program takes the counter to read 0 at the reference plus 5 ms). Its
// reply stating that reference is handled on the window's thread, so messages stamped by the restarted
// counter are often decoded before it. Every message reaches the port 10 ms after the box stamped it.
TEST(NMEA2000Handler, TheBoxReferenceRepliedAfterItsCounterRestartedDatesMessagesByTheBoxClock) {
  Fixture f;
  const TDateTime ms = MillisecondsToDays(1);
  constexpr double kLatencyMs = 10;
  size_t fed = 0;
  // One message stamped now by a counter that read 0 at zero; its time on the box's clock.
  auto send = [&](TDateTime zero) {
    const auto dev = static_cast<uint32_t>(std::floor((UtcNow() - zero) / ms - kLatencyMs));
    EXPECT_EQ(f.Feed(FrameGatewayBody(GatewayBody93(2, 127250, 255, 35, dev, FromHex("FF 10 10 00 00 7F FF FD")))), 1);
    ++fed;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return zero + dev * ms;
  };
  const TDateTime booted = UtcNow() - 10 * 3600 * 1000 * ms;
  for (int k = 0; k < 5; ++k) send(booted);

  TDateTime reference = 0;
  const std::string referenceText = DateToISO8601(UtcNow());
  ASSERT_TRUE(TryISO8601ToDate(referenceText, reference));
  const TDateTime zero = reference + 5 * ms;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  for (int k = 0; k < 5; ++k) send(zero);

  // A reply to a request two seconds older, late, says nothing about this counter.
  f.handler.SetSourceTimeFixedOffset(DateToISO8601(reference - 2000 * ms));
  EXPECT_FALSE(f.handler.SourceTimeOffset().FixedOffset);

  f.handler.SetSourceTimeFixedOffset(referenceText);
  EXPECT_TRUE(f.handler.SourceTimeOffset().FixedOffset);
  std::vector<TDateTime> boxTimes;
  for (int k = 0; k < 20; ++k) boxTimes.push_back(send(zero));
  const TDateTime lastArrival = UtcNow();

  const auto msgs = f.WaitN2k(fed);
  ASSERT_EQ(msgs.size(), fed);
  for (size_t k = 1; k < msgs.size(); ++k)
    EXPECT_GE(msgs[k]->GetUTCTimeStamp(), msgs[k - 1]->GetUTCTimeStamp()) << "message " << k;
  EXPECT_LE(msgs.back()->GetUTCTimeStamp(), lastArrival);
  // From the reply on, the box's clock; the first messages, which that clock puts before the last one dated
  // from arrivals, are held at its time.
  const size_t first = fed - boxTimes.size();
  for (size_t k = 0; k < boxTimes.size(); ++k) {
    const TDateTime expected = std::max(boxTimes[k], msgs[first + k - 1]->GetUTCTimeStamp());
    EXPECT_NEAR((msgs[first + k]->GetUTCTimeStamp() - expected) / ms, 0, 0.01)
        << "message " << k << " after the reply, in ms from its time on the box's clock ("
        << (msgs[first + k]->GetUTCTimeStamp() - boxTimes[k]) / ms << " ms after it)";
  }
  EXPECT_NEAR((msgs.back()->GetUTCTimeStamp() - boxTimes.back()) / ms, 0, 0.01);
}

// Run is started twice within a second: the box restarts its counter at the second reference, and the reply
// to the first one comes last. The box's clock stays the one of the second reference.
TEST(NMEA2000Handler, ALateReplyToAnEarlierReferenceDoesNotMoveTheBoxClock) {
  Fixture f;
  const TDateTime ms = MillisecondsToDays(1);
  const TDateTime second = UtcNow() - 200 * ms;
  const TDateTime first = second - 500 * ms;
  f.handler.SetSourceTimeFixedOffset(DateToISO8601(second));
  const TSourceTimeOffset held = f.handler.SourceTimeOffset();
  ASSERT_TRUE(held.FixedOffset);
  f.handler.SetSourceTimeFixedOffset(DateToISO8601(first));
  EXPECT_EQ(f.handler.SourceTimeOffset().Offset, held.Offset) << "moved by "
      << (f.handler.SourceTimeOffset().Offset - held.Offset) / ms << " ms";
  // A message the box stamped 150 ms after its counter restarted is dated by that clock.
  EXPECT_EQ(f.Feed(FrameGatewayBody(GatewayBody93(2, 127250, 255, 35, 150, FromHex("01 02 03 04 05 06 07 08")))), 1);
  const auto msgs = f.WaitN2k(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_NEAR((msgs[0]->GetUTCTimeStamp() - (second + 5 * ms + 150 * ms)) / ms, 0, 0.01);
}

// A frame 0 that breaks a packet in progress: the gap report goes before it, dated by it, and the packet it
// begins is dated by it as well; 0x93 frames of a device clock 300 ms behind the arrivals.
TEST(NMEA2000Handler, AGapShownByAFirstFrameIsDatedByThatFrame) {
  test::FakeClock clock;
  test::ScopedProcessClock useClock(clock);
  Fixture f;
  const uint32_t id = test::CanId(3, 129029, 41);
  uint32_t dev = 500000;
  const auto frame = [&](const std::string& data) { return FrameGatewayBody(RawCanBody(id, dev, data)); };
  std::string payload(20, '\x5A');
  const auto a = FastPacketFrames(2, payload);
  const auto b = FastPacketFrames(3, payload);
  std::vector<TDateTime> arrivals;
  const auto feed = [&](const std::string& bytes) {
    clock.Advance(2);
    dev += 2000;
    arrivals.push_back(UtcNow());
    f.Feed(bytes);
  };
  feed(frame(a[0]));
  feed(frame(a[1]));
  feed(frame(b[0]));  // frame 2 of a is lost; b begins
  feed(frame(b[1]));
  feed(frame(b[2]));
  // a0, a1, gap, b0, b1, b2, joined b
  const auto msgs = f.WaitN2k(7);
  ASSERT_EQ(msgs.size(), 7u);
  ASSERT_EQ(msgs[2]->PGN(), 1000000u);
  const TN2kMessagePtr gap = msgs[2], b0 = msgs[3], joined = msgs[6];
  EXPECT_EQ(gap->GetUTCTimeStamp(), b0->GetUTCTimeStamp());
  EXPECT_EQ(gap->SourceTimeStamp(), b0->SourceTimeStamp());
  ASSERT_EQ(joined->PGN(), 129029u);
  EXPECT_EQ(joined->GetUTCTimeStamp(), b0->GetUTCTimeStamp());
  EXPECT_EQ(joined->SourceTimeStamp(), b0->SourceTimeStamp());
  // Arrival of each message: a0 a1 | gap b0 at the third feed | b1 | b2 and joined at the last.
  const TDateTime arrivalOf[] = {arrivals[0], arrivals[1], arrivals[2], arrivals[2], arrivals[3], arrivals[4], arrivals[4]};
  for (size_t k = 0; k < msgs.size(); ++k)
    EXPECT_LE(msgs[k]->GetUTCTimeStamp(), arrivalOf[k]) << "message " << k << " dated after its arrival";
  // The joined packet's log line and its first frame's carry the same time.
  const auto lineTime = [](const TN2kMessagePtr& m) {
    const std::string l = m->GetRawString();
    return l.substr(0, l.find("; Pri:"));
  };
  EXPECT_EQ(lineTime(joined), lineTime(b0));
}

TEST(NMEA2000Handler, ASendBeforeTheLastReceivedTimeMovesReceivedTimesBack) {
  Fixture f;
  f.Feed(FrameGatewayBody(Heading));
  f.WaitN2k(1);
  const TSourceTimeOffset before = f.handler.SourceTimeOffset();
  ASSERT_GT(before.LastReceiveTime, 0);
  const TDateTime sent = before.LastReceiveTime - 10.0 / 86400000.0;
  f.handler.SetLastMessageSentTime(sent);
  const TSourceTimeOffset after = f.handler.SourceTimeOffset();
  EXPECT_EQ(f.handler.LastMessageSentTime(), sent);
  const double d = (before.LastReceiveTime - sent) + 2.0 / 86400000.0;
  EXPECT_NEAR(after.LastReceiveTime, before.LastReceiveTime - d, 1e-12);
  EXPECT_NEAR(after.Offset, before.Offset - d, 1e-12);
}


// ---------------------------------------------------------------------------------------------------------
// A bounded queue under a flood: the callback holds the first message until the test lets it go.

struct SlowCallback {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  std::vector<uint32_t> seen;  // the device time of each message, in delivery order

  void operator()(const IRawMessagePtr& m) {
    std::unique_lock g(lock);
    opened.wait(g, [&] { return open; });
    if (auto n2k = std::dynamic_pointer_cast<TN2kMessage>(m)) seen.push_back(static_cast<uint32_t>(n2k->SourceTimeStamp()));
  }
  void Open() {
    {
      std::lock_guard g(lock);
      open = true;
    }
    opened.notify_all();
  }
  size_t Count() {
    std::lock_guard g(lock);
    return seen.size();
  }
};

// Frames numbered by their device time 0 .. count-1.
std::string NumberedFrames(uint32_t count) {
  std::string wire;
  for (uint32_t i = 0; i < count; ++i)
    wire += FrameGatewayBody(GatewayBody93(2, 127250, 255, 35, i, FromHex("01 02 03 04 05 06 07 08")));
  return wire;
}

TEST(NMEA2000Handler, AWireFedHandlerDropsTheNewestWhenFullAndCountsThem) {
  for (const char* source : {"N2k", "NMEA0183", "UDP"}) {
    TNMEA2000Handler handler(source, true);
    EXPECT_EQ(handler.QueueFullPolicy(), TQueueFullPolicy::DropNewest) << source;
    handler.SetReceivedMessageHandlingEnabled(false);
    handler.SetMaxQueuedMessages(8);
    SlowCallback slow;
    handler.SetOnReceiveMsg([&](const IRawMessagePtr& m) { slow(m); });
    TProtocolHandlers set(true);
    set.AddHandler(MakeProtocolHandler(handler));
    const std::string wire = NumberedFrames(100);
    int32_t count = 0;
    // The reading thread never waits, whatever the callback does.
    set.HandleData(SpanOf(wire), static_cast<uint32_t>(wire.size()), count);
    EXPECT_EQ(count, 100) << source;
    EXPECT_EQ(handler.QueuedMessages(), 8u) << source;
    EXPECT_EQ(handler.FrameErrors().DroppedMessages, 92u) << source;
    slow.Open();
    ASSERT_TRUE(WaitUntil([&] { return handler.QueuedMessages() == 0; })) << source;
    // The first eight, in their order; the queue takes new messages again once there is room.
    EXPECT_EQ(slow.seen, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7})) << source;
    const std::string more = NumberedFrames(3);
    set.HandleData(SpanOf(more), static_cast<uint32_t>(more.size()), count);
    ASSERT_TRUE(WaitUntil([&] { return slow.Count() == 11; })) << source;
    EXPECT_EQ(handler.FrameErrors().DroppedMessages, 92u) << source;
    EXPECT_EQ(handler.FrameErrors().BadFraming + handler.FrameErrors().BadChecksum, 0u) << source;
    // The drops are part of what the handler reports as lost.
    EXPECT_EQ(handler.FrameErrors().Total(), 92u) << source;
  }
}

TEST(NMEA2000Handler, AFileFedHandlerBlocksItsFeederWhenFullAndLosesNothing) {
  TNMEA2000Handler handler("EBL", true);
  EXPECT_EQ(handler.QueueFullPolicy(), TQueueFullPolicy::BlockFeeder);
  handler.SetReceivedMessageHandlingEnabled(false);
  handler.SetMaxQueuedMessages(8);
  SlowCallback slow;
  std::atomic<size_t> mostQueued{0};
  handler.SetOnReceiveMsg([&](const IRawMessagePtr& m) {
    size_t q = handler.QueuedMessages();
    size_t seen = mostQueued.load();
    while (q > seen && !mostQueued.compare_exchange_weak(seen, q)) {
    }
    slow(m);
  });
  TProtocolHandlers set(true);
  set.AddHandler(MakeProtocolHandler(handler));
  const std::string wire = NumberedFrames(300);
  std::atomic<bool> fed{false};
  // A file loader reading in 2,000-byte pieces.
  std::thread feeder([&] {
    for (size_t at = 0; at < wire.size(); at += 2000) {
      const size_t n = std::min<size_t>(2000, wire.size() - at);
      int32_t count = 0;
      set.HandleData(SpanOf(wire).subspan(at, n), static_cast<uint32_t>(n), count);
    }
    fed = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return handler.QueuedMessages() == 8; }));
  // The callback holds the first message, so the feeder cannot have got through 300 frames.
  EXPECT_FALSE(fed.load());
  // The feeder waits without holding the handler's lock: its counters can be read meanwhile.
  EXPECT_EQ(handler.FrameErrors().DroppedMessages, 0u);
  slow.Open();
  feeder.join();
  ASSERT_TRUE(WaitUntil([&] { return slow.Count() == 300; }));
  std::vector<uint32_t> all(300);
  for (uint32_t i = 0; i < 300; ++i) all[i] = i;
  EXPECT_EQ(slow.seen, all);
  EXPECT_EQ(handler.FrameErrors().DroppedMessages, 0u);
  EXPECT_LE(mostQueued.load(), 8u);
}


// ---------------------------------------------------------------------------------------------------------
// Framing hardened against hostile streams

const std::string Trailer = FrameGatewayBody(GatewayBody94(3, 130306, 255, "abcdefgh"));

TEST(NMEA2000Handler, DleStxFollowsOneRuleWhateverByteComesNext) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint32_t> pgns;  // delivered before the trailer
    uint64_t checksum, framing;
  } cases[] = {
      // The only frame has a wrong checksum; the escaped DLE and the 0x02 inside it open nothing.
      {"body starting with 0x02 that holds 10 10 02",
       FromHex("10 02 02 10 10 02 93 13 02 12 F1 01 FF 23 00 00 00 00 08 00 FF 7F 00 00 FF 7F FD 31 10 03"),
       {},
       1,
       0},
      // The escaped DLE right after DLE STX is one stored DLE; the checksum F0 is right for 10 10 F0 -> 10 F0.
      {"escaped DLE as the first body byte", FromHex("10 02 10 10 F0 10 03"), {}, 0, 0},
      {"DLE STX right after DLE STX", FromHex("10 02") + FrameGatewayBody(Heading), {127250}, 0, 1},
      {"DLE STX inside a frame", FromHex("10 02 94 05 10 02") + FrameGatewayBody(Heading).substr(2), {127250}, 0, 1},
      {"runs of DLE before STX", FromHex("10 10 10") + FrameGatewayBody(Heading), {127250}, 0, 0},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.Feed(c.bytes + Trailer);
    auto msgs = f.WaitN2k(c.pgns.size() + 1);
    ASSERT_EQ(msgs.size(), c.pgns.size() + 1) << c.name;
    for (size_t i = 0; i < c.pgns.size(); ++i) EXPECT_EQ(msgs[i]->PGN(), c.pgns[i]) << c.name;
    EXPECT_EQ(msgs.back()->PGN(), 130306u) << c.name;
    const TN2kFrameErrors e = f.handler.FrameErrors();
    EXPECT_EQ(e.BadChecksum, c.checksum) << c.name;
    EXPECT_EQ(e.BadFraming, c.framing) << c.name;
  }
}

// The framing rules, written down once more for the test alone: DLE STX opens a body (also inside one, which
// is then lost as a framing error); inside a body DLE DLE is one data DLE, DLE ETX ends it, DLE and anything
// else abandons it; the last body byte is the checksum, which makes the body sum to 0 modulo 256.
struct ReferenceUnframer {
  std::vector<std::string> Good;
  uint64_t BadChecksum = 0, BadFraming = 0;

  void Run(const std::string& bytes) {
    bool inBody = false, escape = false;
    std::string body;
    for (const char ch : bytes) {
      const auto b = static_cast<uint8_t>(ch);
      if (!inBody) {
        if (escape && b == 0x02) {
          inBody = true;
          body.clear();
          escape = false;
        } else {
          escape = b == 0x10;
        }
        continue;
      }
      if (!escape) {
        if (b == 0x10)
          escape = true;
        else
          body.push_back(ch);
        continue;
      }
      escape = false;
      if (b == 0x10) {
        body.push_back(ch);
      } else if (b == 0x02) {
        ++BadFraming;
        body.clear();
      } else if (b == 0x03) {
        inBody = false;
        uint8_t sum = 0;
        for (const char c : body) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
        if (body.size() < 2 || sum != 0)
          ++BadChecksum;
        else
          Good.push_back(body.substr(0, body.size() - 1));
      } else {
        ++BadFraming;
        inBody = false;
      }
    }
  }
};

TEST(NMEA2000Handler, UnframingAgreesWithAReferenceOnRandomStreams) {
  // Bytes 0x93, 0x94, 0xA0 and 0xA1 appear only as the command bytes of whole frames, so every body the
  // reference finds that starts with 0x94 is a frame the generator wrote (possibly damaged after its start).
  auto isReserved = [](uint8_t b) { return b == 0x93 || b == 0x94 || b == 0xA0 || b == 0xA1; };
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  auto freeByte = [&] {
    for (;;) {
      const auto b = static_cast<uint8_t>(next());
      if (!isReserved(b)) return b;
    }
  };
  const uint8_t specials[] = {0x10, 0x02, 0x03};
  for (int round = 0; round < 40; ++round) {
    std::string stream;
    for (int k = 0; k < 60; ++k) {
      std::string frame;
      for (;;) {
        std::string data;
        const int len = static_cast<int>(next() % 12);
        for (int i = 0; i < len; ++i) data.push_back(static_cast<char>(next() % 4 == 0 ? 0x10 : freeByte()));
        frame = FrameGatewayBody(GatewayBody94(2, 130306, 255, data));
        const auto cs = static_cast<uint8_t>(frame[frame.size() - 3]);
        if (!isReserved(cs)) break;
      }
      switch (next() % 6) {
        case 0:  // a byte lost
          frame.erase(2 + next() % (frame.size() - 2), 1);
          break;
        case 1: {  // a framing byte thrown in (place and byte drawn in statements of their own, so every
                   // compiler makes the same stream)
          const auto at = static_cast<long>(next() % frame.size());
          const auto special = static_cast<char>(specials[next() % 3]);
          frame.insert(frame.begin() + at, special);
          break;
        }
        case 2:  // noise between frames
          for (int i = static_cast<int>(next() % 5); i > 0; --i) stream.push_back(static_cast<char>(freeByte()));
          break;
        default:
          break;
      }
      stream += frame;
    }
    // The trailer belongs to what the reference reads too: a stream can end inside a frame whose end was
    // broken, and the trailer's start then cuts that frame, which counts as bad framing on both sides.
    ReferenceUnframer ref;
    ref.Run(stream + Trailer);
    std::vector<std::string> expected;
    uint64_t badLength = 0;
    for (const auto& body : ref.Good) {
      if (static_cast<uint8_t>(body[0]) != 0x94) continue;
      if (body.size() >= 8 && static_cast<uint8_t>(body[1]) == body.size() - 2 &&
          static_cast<uint8_t>(body[7]) == body.size() - 8)
        expected.push_back(body.substr(8));
      else
        ++badLength;
    }

    Fixture f;
    // Fed in uneven pieces, so that frames also straddle reads.
    for (size_t at = 0; at < stream.size();) {
      const size_t n = std::min<size_t>(1 + next() % 40, stream.size() - at);
      f.Feed(stream.substr(at, n));
      at += n;
    }
    f.Feed(Trailer);
    auto msgs = f.WaitN2k(expected.size());
    ASSERT_EQ(msgs.size(), expected.size()) << "round " << round;
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(test::ToHex(Text(msgs[i]->Data())), test::ToHex(expected[i])) << "round " << round << " #" << i;
    const TN2kFrameErrors e = f.handler.FrameErrors();
    EXPECT_EQ(e.BadChecksum, ref.BadChecksum) << "round " << round;
    EXPECT_EQ(e.BadFraming, ref.BadFraming) << "round " << round;
    EXPECT_EQ(e.BadLength, badLength) << "round " << round;
  }
}

// What a handler made of a stream: every delivered message's whole body in order, and the frame errors.
struct Decoded {
  std::vector<std::string> Bodies;
  TN2kFrameErrors Errors;
};

// Feeds Stream in reads that end at the given cut positions, then the trailer, and collects what came out.
Decoded DecodeInReads(const std::string& stream, const std::vector<size_t>& cuts, size_t expected) {
  Fixture f;
  size_t at = 0;
  for (const size_t cut : cuts) {
    f.Feed(stream.substr(at, cut - at));
    at = cut;
  }
  f.Feed(stream.substr(at));
  f.Feed(Trailer);
  Decoded d;
  for (const auto& m : f.WaitN2k(expected)) d.Bodies.push_back(test::ToHex(Text(m->Body())));
  d.Errors = f.handler.FrameErrors();
  return d;
}

void ExpectSame(const Decoded& got, const Decoded& want, const std::string& what) {
  EXPECT_EQ(got.Bodies, want.Bodies) << what;
  EXPECT_EQ(got.Errors.BadChecksum, want.Errors.BadChecksum) << what;
  EXPECT_EQ(got.Errors.BadLength, want.Errors.BadLength) << what;
  EXPECT_EQ(got.Errors.BadFraming, want.Errors.BadFraming) << what;
}

// A read holding a whole DLE pair is decoded two bytes at a time; one byte per read takes every byte alone.
// Both, and every split between, must give the same messages, joined packets, gap reports and errors.
TEST(NMEA2000Handler, ReadsSplitAtAnyByteDecodeLikeOneByteAtATime) {
  const auto frames = FastPacketFrames(2, Payload20());
  std::string stream;
  stream += FromHex("10 10 10") + FrameGatewayBody(Heading);            // DLE run before the start, doubled DLEs
  stream += FromHex("10 02 10 10 F0 10 03");                             // escaped DLE as the first body byte
  stream += RawFrame(2, 0, frames) + RawFrame(2, 1, frames);             // a fast packet ...
  stream += FromHex("10 02 94 05 10 02") + FrameGatewayBody(Heading).substr(2);  // cut by a new frame
  stream += RawFrame(2, 2, frames);                                      // ... whose last frame still joins
  stream += RawFrame(2, 1, frames);                                      // a frame of no packet
  const auto frames3 = FastPacketFrames(3, Payload20());
  stream += RawFrame(3, 0, frames3) + RawFrame(3, 2, frames3);           // a lost frame: gap report
  std::string badSum = FrameGatewayBody(Heading);
  badSum[badSum.size() - 3] = static_cast<char>(badSum[badSum.size() - 3] ^ 0x01);
  stream += badSum;                                                      // wrong checksum
  stream += FromHex("10 02 93 05 10 41 77");                             // DLE and a byte no frame has
  stream += FromHex("02 10 55 24");                                      // stray STX, DLE and junk between frames
  stream += FrameGatewayBody(GatewayBody94(3, 130306, 255, FromHex("10 10 10")));
  stream += FromHex("10 02 10 03");                                      // empty body
  stream += FrameGatewayBody(Heading);

  std::vector<size_t> everyByte;
  for (size_t i = 1; i < stream.size(); ++i) everyByte.push_back(i);
  // The message count is not known in advance: the byte-at-a-time run waits for the trailer it ends with.
  Decoded slow;
  {
    Fixture f;
    for (const char c : stream) f.Feed(std::string(1, c));
    f.Feed(Trailer);
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard g(f.lock);
      return !f.got.empty() && std::static_pointer_cast<TN2kMessage>(f.got.back())->PGN() == 130306u &&
             f.got.size() > 1 && std::static_pointer_cast<TN2kMessage>(f.got[f.got.size() - 2])->PGN() == 127250u;
    }));
    for (const auto& m : f.WaitN2k(1)) slow.Bodies.push_back(test::ToHex(Text(m->Body())));
    slow.Errors = f.handler.FrameErrors();
  }
  // The errors, counted by the framing rules written out in the test: a wrong checksum and an empty body; a
  // frame cut by the next one and one with DLE and a byte no frame has.
  ReferenceUnframer ref;
  ref.Run(stream);
  EXPECT_EQ(slow.Errors.BadChecksum, ref.BadChecksum);
  EXPECT_EQ(slow.Errors.BadFraming, ref.BadFraming);
  EXPECT_EQ(ref.BadChecksum, 2u);
  EXPECT_EQ(ref.BadFraming, 2u);
  // Three headings, the 130306 frame, six raw frames, the joined packet, the gap report and the trailer.
  ASSERT_EQ(slow.Bodies.size(), 13u);

  ExpectSame(DecodeInReads(stream, {}, slow.Bodies.size()), slow, "one read");
  for (size_t cut = 1; cut < stream.size(); ++cut)
    ExpectSame(DecodeInReads(stream, {cut}, slow.Bodies.size()), slow, "split at " + std::to_string(cut));
  for (size_t cut = 1; cut + 1 < stream.size(); ++cut)
    ExpectSame(DecodeInReads(stream, {cut, cut + 1}, slow.Bodies.size()), slow,
               "a one-byte read at " + std::to_string(cut));
}

TEST(NMEA2000Handler, PriorityBytesWithBitsNoPriorityHasAreDelivered) {
  // The log line carries the whole priority byte and reads it back, so such a body is kept as it came.
  Fixture f;
  f.Feed(FrameGatewayBody(GatewayBody93(0x19, 127250, 255, 35, 1, "1234")) + Trailer);
  auto msgs = f.WaitN2k(2);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0]->PGN(), 127250u);
  const std::string line = msgs[0]->GetRawString();
  EXPECT_NE(line.find("Pri:25; PGN:127250;"), std::string::npos) << line;
  EXPECT_EQ(f.handler.FrameErrors().BadLength, 0u);
}

TEST(NMEA2000Handler, FramesNoFrameOrLogLineOfOursCanCarryAreDroppedAndCounted) {
  const uint32_t gnssId = test::CanId(3, GnssPosition, 35);
  std::string frame0 = FromHex("40 F2") + std::string(240, '\x55');  // 242 bytes announced and carried
  std::string frame1 = FromHex("41") + std::string(7, '\x66');
  struct Case {
    const char* name;
    std::string bytes;
    size_t delivered;  // raw frames delivered before the trailer
  } cases[] = {
      {"fast packet frame 0 of 242 bytes, then frame 1",
       FrameGatewayBody(RawCanBody(gnssId, 1, frame0)) + FrameGatewayBody(RawCanBody(gnssId, 2, frame1)), 1},
      {"single-frame PGN with 9 data bytes",
       FrameGatewayBody(RawCanBody(test::CanId(2, 127250, 35), 1, "123456789")), 0},
      {"PGN over 18 bits", FrameGatewayBody(GatewayBody93(2, 0x1AFD02, 255, 35, 1, "12345678")), 0},
      {"raw CAN flag with the transport-protocol flag", FrameGatewayBody(GatewayBody94(0x63, 127250, 255, "1234")), 0},
      {"frame 0 of 8 bytes announcing 224",
       FrameGatewayBody(RawCanBody(gnssId, 1, FromHex("40 E0") + std::string(6, 'x'))) +
           FrameGatewayBody(RawCanBody(gnssId, 2, frame1)),
       1},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.Feed(c.bytes + Trailer);
    auto msgs = f.WaitN2k(c.delivered + 1);
    ASSERT_EQ(msgs.size(), c.delivered + 1) << c.name;
    for (size_t i = 0; i < c.delivered; ++i) {
      EXPECT_TRUE(msgs[i]->IsRawCAN()) << c.name;
      EXPECT_LE(msgs[i]->MsgDataLen(), 8) << c.name;
    }
    EXPECT_EQ(msgs.back()->PGN(), 130306u) << c.name;
    EXPECT_EQ(f.handler.FrameErrors().BadLength, 1u) << c.name;
  }
}

TEST(NMEA2000Handler, JoinedPacketsReadBackFromTheirFrameAndTheirLogLine) {
  // The longest fast packet (223 bytes in 32 frames) and a short one.
  for (const size_t size : {size_t{223}, size_t{9}}) {
    std::string payload;
    for (size_t i = 0; i < size; ++i) payload.push_back(static_cast<char>(i * 7 + (i == 5 ? 0x10 : 1)));
    const auto frames = FastPacketFrames(5, payload);
    Fixture f;
    std::string wire;
    for (size_t i = 0; i < frames.size(); ++i)
      wire += FrameGatewayBody(RawCanBody(test::CanId(3, GnssPosition, 35), static_cast<uint32_t>(i), frames[i]));
    f.Feed(wire);
    auto msgs = f.WaitN2k(frames.size() + 1);
    ASSERT_EQ(msgs.size(), frames.size() + 1) << size;
    const TN2kMessagePtr joined = msgs.back();
    EXPECT_EQ(Text(joined->Data()), payload);
    ASSERT_EQ(joined->Body().size(), 13 + size);
    EXPECT_EQ(joined->Body()[1], 11 + size);

    // Its own gateway frame gives the same message again.
    Fixture again;
    again.Feed(FrameGatewayBody(Text(joined->Body())));
    auto back = again.WaitN2k(1);
    ASSERT_EQ(back.size(), 1u) << size;
    EXPECT_EQ(Text(back[0]->Body()), Text(joined->Body()));

    // So does its log line.
    const std::string line = joined->GetRawString();
    const size_t pri = line.find("Pri:");
    ASSERT_NE(pri, std::string::npos) << line;
    auto parsed = std::dynamic_pointer_cast<TN2kMessage>(ParseN2kLine("N2k in", 0, line.substr(pri)));
    ASSERT_TRUE(parsed) << line;
    EXPECT_EQ(parsed->PGN(), GnssPosition);
    EXPECT_EQ(parsed->Source(), 35);
    EXPECT_EQ(parsed->Priority(), 3);
    EXPECT_EQ(Text(parsed->Data()), payload);
    EXPECT_EQ(parsed->GetRawString().substr(parsed->GetRawString().find("Pri:")), line.substr(pri));
  }
}

// A GNSS position with Stations reference stations (43 + 4 x Stations bytes: 45 stations fill the longest fast
// packet).
std::string GnssPositionPayload(uint8_t Stations) {
  std::string p;
  const auto put = [&](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(7, 1);                                               // SID
  put(19000, 2);                                           // date, days since 1970
  put(432005000, 4);                                       // 12:00:00.5 in 0.0001 s
  put(static_cast<uint64_t>(int64_t{605000000000000000}), 8);   // 60.5 degrees in 1e-16
  put(static_cast<uint64_t>(int64_t{-249000000000000000}), 8);  // -24.9 degrees
  put(12340000, 8);                                        // 12.34 m in 1e-6
  put(0x13, 1);                                            // GPS+GLONASS, GNSS fix
  put(0xFC, 1);                                            // integrity: no checking
  put(9, 1);                                               // satellites
  put(120, 2);                                             // HDOP 1.2
  put(150, 2);                                             // PDOP 1.5
  put(1870, 4);                                            // geoidal separation 18.7 m
  put(Stations, 1);
  for (uint8_t i = 0; i < Stations; ++i) {
    put(uint64_t{i} << 4, 2);                              // type 0, station id i
    put(250u + i, 2);                                      // age in 0.01 s
  }
  return p;
}

TEST(NMEA2000Handler, CanboatReadsJoinedPacketsAndTheirReloadedLogLinesAlike) {
  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";

  // The longest fast packet and a short one, each sent as its own gateway frame and as the frame of the message
  // its log line loads back as.
  std::string capture;
  for (const uint8_t stations : {uint8_t{45}, uint8_t{1}}) {
    const std::string payload = GnssPositionPayload(stations);
    const auto frames = FastPacketFrames(3, payload);
    Fixture f;
    std::string wire;
    for (size_t i = 0; i < frames.size(); ++i)
      wire += FrameGatewayBody(RawCanBody(test::CanId(3, GnssPosition, 35), static_cast<uint32_t>(i), frames[i]));
    f.Feed(wire);
    auto msgs = f.WaitN2k(frames.size() + 1);
    ASSERT_EQ(msgs.size(), frames.size() + 1);
    const TN2kMessagePtr joined = msgs.back();
    ASSERT_EQ(Text(joined->Data()), payload);
    capture += FrameGatewayBody(Text(joined->Body()));
    const std::string line = joined->GetRawString();
    auto reloaded = std::dynamic_pointer_cast<TN2kMessage>(ParseN2kLine("N2k in", 0, line.substr(line.find("Pri:"))));
    ASSERT_TRUE(reloaded) << line;
    capture += FrameGatewayBody(Text(reloaded->Body()));
  }

  test::TempDir dir;
  const std::filesystem::path file = dir.Write("capture.bin", capture);
  const std::filesystem::path output = dir / "decoded.json";
  std::string command = test::NodeCommand();
  for (const std::filesystem::path& a :
       {test::SourceDir() / "node/tests/canboat_actisense_decode.js", *modules, file, output})
    command += ' ' + test::ShellQuoted(a);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(output));
  ASSERT_EQ(decoded.size(), 4u) << decoded.dump();
  for (size_t i = 0; i < 4; ++i) {
    const auto& d = decoded[i];
    SCOPED_TRACE(d.dump());
    ASSERT_FALSE(d.contains("error"));
    EXPECT_EQ(d["pgn"], GnssPosition);
    EXPECT_EQ(d["src"], 35);
    EXPECT_EQ(d["prio"], 3);
    const auto& fields = d["fields"];
    EXPECT_NEAR(fields["latitude"].get<double>(), 60.5, 1e-12);
    EXPECT_NEAR(fields["longitude"].get<double>(), -24.9, 1e-12);
    EXPECT_NEAR(fields["altitude"].get<double>(), 12.34, 1e-9);
    EXPECT_EQ(fields["numberOfSvs"], 9);
    const size_t stations = i < 2 ? 45 : 1;
    EXPECT_EQ(fields["referenceStations"], stations);
    ASSERT_TRUE(fields["list"].is_array());
    ASSERT_EQ(fields["list"].size(), stations);
    EXPECT_EQ(fields["list"].back()["referenceStationId"], stations - 1);
    // canboatjs shows the age as a duration: 2.50 s + 0.01 s per station.
    const std::string age = "00:00:0" + std::to_string((250 + stations - 1) / 100) + "." +
                            std::to_string((250 + stations - 1) % 100) + "000";
    EXPECT_EQ(fields["list"].back()["ageOfDgnssCorrections"], age);
  }
  EXPECT_EQ(decoded[0], decoded[1]) << "a reloaded log line reads as the message it was written from";
  EXPECT_EQ(decoded[2], decoded[3]);
}

}  // namespace
}  // namespace tidewell
