#include "messages/nmea0183_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "messages/nmea0183_msg.h"
#include "testsupport/fake_clock.h"

namespace tidewell {
namespace nmea0183_handler_test {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The splitter with a callback that keeps every sentence it delivers.
struct Splitter {
  TNMEA0183Handler handler{"NMEA0183"};
  std::vector<std::shared_ptr<TNMEA0183Msg>> got;

  Splitter() {
    handler.SetOnReceiveMsg(
        [this](const IRawMessagePtr& msg) { got.push_back(std::dynamic_pointer_cast<TNMEA0183Msg>(msg)); });
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : got) texts.push_back(m ? m->GetMsg() : "(not a sentence)");
    return texts;
  }
};

// Plays the handler set's side of the contract on one read: bytes no handler owns are offered to
// IsDataStart; the splitter is fed while it returns true; what it leaves is taken by "another handler"
// (collected in `others`). Returns whether the splitter still owns the stream after the read.
bool FeedLikeHandlerSet(TNMEA0183Handler& handler, const std::string& read, bool owned, int& nNewMsgs,
                        std::string& others) {
  int i = 0;
  const auto n = static_cast<int>(read.size());
  while (i < n) {
    if (!owned) {
      if (!handler.IsDataStart(static_cast<uint8_t>(read[static_cast<size_t>(i)]))) {
        others += read[static_cast<size_t>(i++)];
        continue;
      }
      owned = true;
    }
    const int before = i;
    owned = handler.HandleData(Bytes(read), static_cast<uint32_t>(read.size()), i, nNewMsgs);
    if (!owned && i == before && i < n) others += read[static_cast<size_t>(i++)];
  }
  return owned;
}

// The splitter as a plain byte-at-a-time loop, the rule HandleData keeps while it takes runs of plain characters
// in one go: what it delivers, returns, consumes and counts must be the same for any bytes cut into any reads.
class ByteAtATimeSplitter {
 public:
  struct Sentence {
    std::string Text;
    TDateTime Start;
  };
  std::vector<Sentence> Got;

  bool HandleData(std::span<const uint8_t> ReadBuffer, uint32_t nRead, int& iData, int& nNewMsgs) {
    const int64_t end = std::min<int64_t>(nRead, static_cast<int64_t>(ReadBuffer.size()));
    if (iData < 0) return started_;
    bool firstPass = true;
    while (iData < end && (firstPass || started_)) {
      firstPass = false;
      const uint8_t b = ReadBuffer[static_cast<size_t>(iData)];
      if (b == '$' || b == '!') {
        Reset();
        started_ = true;
        start_ = UtcNow();
        text_.assign(1, static_cast<char>(b));
        ++iData;
        continue;
      }
      if (!started_) break;
      if (b < 0x20 || b > 0x7F || text_.size() >= 101) {
        Reset();
        break;
      }
      if (b == '*') star_ = static_cast<int>(text_.size());
      text_ += static_cast<char>(b);
      ++iData;
      if (star_ >= 0 && static_cast<int>(text_.size()) == star_ + 3) {
        Got.push_back({text_, start_});
        Reset();
        ++nNewMsgs;
      }
    }
    return started_;
  }

 private:
  void Reset() {
    started_ = false;
    text_.clear();
    star_ = -1;
  }
  bool started_ = false;
  std::string text_;
  int star_ = -1;
  TDateTime start_ = 0;
};

// Bytes of the kinds the splitter tells apart, in runs and sentences of every length around the limit.
std::string RandomTraffic(std::mt19937& rng, size_t pieces) {
  static const std::string plain = "GPABCXYZ0123456789.,-+ ~=#\x7F";
  static const std::array<char, 10> special = {'$', '!', '*', '\r', '\n', '\0', '\x1F', '\x80', '\xB0', '\xFF'};
  const auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  std::string out;
  for (size_t i = 0; i < pieces; ++i) {
    switch (below(6)) {
      case 0:
      case 1: {  // a sentence, mostly well formed, of 8 to 110 characters
        std::string sentence(1, below(4) == 0 ? '!' : '$');
        const size_t length = 6 + below(100);
        while (sentence.size() < length) sentence += plain[below(static_cast<uint32_t>(plain.size()))];
        sentence += '*';
        for (uint32_t k = below(4); k > 0; --k) sentence += "0123456789ABCDEF*"[below(17)];
        out += sentence;
        if (below(2) == 0) out += "\r\n";
        break;
      }
      case 2:  // a run of plain characters
        for (uint32_t k = below(120); k > 0; --k) out += plain[below(static_cast<uint32_t>(plain.size()))];
        break;
      default:  // a byte that needs a decision
        out += special[below(static_cast<uint32_t>(special.size()))];
        break;
    }
  }
  return out;
}

TEST(NMEA0183Handler, RunsOfPlainCharactersSplitAsOneByteAtATime) {
  test::FakeClock clock;
  test::ScopedProcessClock useClock(clock);
  std::mt19937 rng(20261212);
  for (int round = 0; round < 400; ++round) {
    const std::string stream = RandomTraffic(rng, 5 + rng() % 60);
    Splitter fast;
    ByteAtATimeSplitter slow;
    int fastCount = 0, slowCount = 0;
    bool owned = false;
    size_t at = 0;
    while (at < stream.size()) {
      // A read of 1 to 300 bytes; sometimes nRead stops short of the buffer, which holds bytes after it, or
      // claims more than the buffer holds.
      const size_t size = std::min<size_t>(1 + rng() % 300, stream.size() - at);
      const std::string read = stream.substr(at, size) + (rng() % 4 == 0 ? std::string("$GPXXX,1*00") : "");
      const uint32_t nRead = rng() % 8 == 0 ? static_cast<uint32_t>(read.size() + 5) : static_cast<uint32_t>(size);
      at += size;
      clock.Advance(0.001);
      int i = 0;
      const int end = static_cast<int>(std::min<size_t>(nRead, read.size()));
      while (i < end) {
        if (!owned) {
          if (!fast.handler.IsDataStart(static_cast<uint8_t>(read[static_cast<size_t>(i)]))) {
            ++i;
            continue;
          }
        }
        int fastI = i, slowI = i;
        owned = fast.handler.HandleData(Bytes(read), nRead, fastI, fastCount);
        const bool slowOwned = slow.HandleData(Bytes(read), nRead, slowI, slowCount);
        ASSERT_EQ(owned, slowOwned) << "round " << round << " at " << i;
        ASSERT_EQ(fastI, slowI) << "round " << round << " at " << i;
        ASSERT_EQ(fastCount, slowCount) << "round " << round << " at " << i;
        // A byte the splitter leaves goes to another handler.
        i = !owned && fastI == i ? i + 1 : fastI;
      }
    }
    ASSERT_EQ(fast.got.size(), slow.Got.size()) << "round " << round;
    for (size_t k = 0; k < fast.got.size(); ++k) {
      ASSERT_EQ(fast.got[k]->GetMsg(), slow.Got[k].Text) << "round " << round << ", sentence " << k;
      EXPECT_EQ(fast.got[k]->GetUTCTimeStamp(), slow.Got[k].Start) << "round " << round << ", sentence " << k;
      EXPECT_EQ(fast.got[k]->GetSource(), "NMEA0183 in");
    }
  }
}

TEST(NMEA0183Handler, OnlyDollarAndBangStartASentence) {
  TNMEA0183Handler handler("N2k");
  for (int b = 0; b < 256; ++b) EXPECT_EQ(handler.IsDataStart(static_cast<uint8_t>(b)), b == '$' || b == '!') << b;
}

TEST(NMEA0183Handler, OneCallFromTheStartCharacter) {
  const std::string s101 = "$GPXXX," + std::string(91, 'A') + "*00";
  ASSERT_EQ(s101.size(), 101u);
  const std::string s102 = "$GPXXX," + std::string(92, 'A') + "*00";

  struct Case {
    const char* name;
    std::string read;
    std::vector<std::string> delivered;
    bool result;
    int iDataAfter;  // where HandleData leaves iData
  };
  const std::vector<Case> cases = {
      {"sentence then CR LF", "$GPHDT,123.4,T*31\r\n", {"$GPHDT,123.4,T*31"}, false, 17},
      {"a wrong checksum is delivered just the same", "$GPHDT,123.4,T*99\r\n", {"$GPHDT,123.4,T*99"}, false, 17},
      {"cut after $GPH", "$GPH", {}, true, 4},
      {"restart on $", "$GPHDT,1$GPHDT,2*00", {"$GPHDT,2*00"}, false, 19},
      {"a star before the restart does not count", "$GPHDT,1*$GPHDT,2*00", {"$GPHDT,2*00"}, false, 20},
      {"restart on !", "$GPHDT,1!AIVDM,1*00", {"!AIVDM,1*00"}, false, 19},
      {"LF inside abandons", "$GPHDT,1\n23.4,T*31", {}, false, 8},
      {"CR inside abandons", "$GPHDT,1\r", {}, false, 8},
      {"a byte above 0x7F abandons", "$GPTXT,5\xB0*00", {}, false, 8},
      {"0x7F is taken", "$GPTXT,\x7F*00", {"$GPTXT,\x7F*00"}, false, 11},
      {"ends two characters after the star", "$GPHDT,1*3100", {"$GPHDT,1*31"}, false, 11},
      {"the last star counts", "$GPTXT,a*b*77", {"$GPTXT,a*b*77"}, false, 13},
      {"101 characters are delivered", s101, {s101}, false, 101},
      {"102 characters are abandoned", s102, {}, false, 101},
      {"two sentences back to back", "$GPHDT,1*00$GPHDT,2*00", {"$GPHDT,1*00"}, false, 11},
  };
  for (const Case& c : cases) {
    Splitter s;
    int iData = 0, nNewMsgs = 5;
    const bool result = s.handler.HandleData(Bytes(c.read), static_cast<uint32_t>(c.read.size()), iData, nNewMsgs);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(iData, c.iDataAfter) << c.name;
    EXPECT_EQ(nNewMsgs, 5 + static_cast<int>(c.delivered.size())) << c.name;
    EXPECT_EQ(s.Texts(), c.delivered) << c.name;
  }
}

TEST(NMEA0183Handler, ASentenceMayArriveAcrossAnyNumberOfReads) {
  const std::string stream =
      "noise$GPHDT,123.4,T*31\r\n$GPHDT,1\n$IIMWV,214.8,R,0.1,K,A*36\r\n!AIVDM,1,1,,A,x,0*00\r\n$GPHD";
  const std::vector<std::string> expected = {"$GPHDT,123.4,T*31", "$IIMWV,214.8,R,0.1,K,A*36", "!AIVDM,1,1,,A,x,0*00"};
  // Every way of cutting the stream in two reads, and one byte per read.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    Splitter s;
    int n = 0;
    std::string others;
    bool owned = FeedLikeHandlerSet(s.handler, stream.substr(0, cut), false, n, others);
    owned = FeedLikeHandlerSet(s.handler, stream.substr(cut), owned, n, others);
    EXPECT_EQ(s.Texts(), expected) << "cut at " << cut;
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(owned) << "the last sentence is still open";
    // What the splitter leaves goes to the handler set: the noise, the terminators and the abandoning LF.
    EXPECT_EQ(others, "noise\r\n\n\r\n\r\n") << "cut at " << cut;
  }
  Splitter s;
  int n = 0;
  std::string others;
  bool owned = false;
  for (char c : stream) owned = FeedLikeHandlerSet(s.handler, std::string(1, c), owned, n, others);
  EXPECT_EQ(s.Texts(), expected);
}

TEST(NMEA0183Handler, ACutReadReturnsTrueWithAllBytesConsumed) {
  Splitter s;
  const std::string first = "$GPH", second = "DT,123.4,T*31\r\n";
  int iData = 0, n = 0;
  EXPECT_TRUE(s.handler.HandleData(Bytes(first), 4, iData, n));
  EXPECT_EQ(iData, 4);
  iData = 0;
  EXPECT_FALSE(s.handler.HandleData(Bytes(second), static_cast<uint32_t>(second.size()), iData, n));
  EXPECT_EQ(iData, 13);
  EXPECT_EQ(s.Texts(), std::vector<std::string>{"$GPHDT,123.4,T*31"});
  // nRead smaller than the buffer: only the valid bytes are read.
  Splitter t;
  iData = 0;
  EXPECT_TRUE(t.handler.HandleData(Bytes("$GPHDT,1*00"), 9, iData, n));
  EXPECT_EQ(iData, 9);
  EXPECT_TRUE(t.got.empty());
}

TEST(NMEA0183Handler, SentencesCarryTheChannelAndTheTimeTheirStartArrived) {
  test::FakeClock clock;
  test::ScopedProcessClock useClock(clock);
  Splitter s;
  s.handler.SetSourceExt(" (25000)");
  const TDateTime atStart = UtcNow();
  int iData = 0, n = 0;
  const std::string first = "$GPHDT,123.4,";
  ASSERT_TRUE(s.handler.HandleData(Bytes(first), static_cast<uint32_t>(first.size()), iData, n));
  clock.Advance(1.5);
  const std::string second = "T*31";
  iData = 0;
  s.handler.HandleData(Bytes(second), static_cast<uint32_t>(second.size()), iData, n);
  ASSERT_EQ(s.got.size(), 1u);
  EXPECT_EQ(s.got[0]->GetSource(), "NMEA0183 in (25000)");
  EXPECT_EQ(s.got[0]->GetUTCTimeStamp(), atStart);
  EXPECT_EQ(s.got[0]->GetMsgLen(), 17);
}

TEST(NMEA0183Handler, WorksWithoutCallbackAndSurvivesACallbackThatThrows) {
  TNMEA0183Handler quiet("UDP");
  int iData = 0, n = 0;
  const std::string read = "$GPHDT,1*00";
  EXPECT_FALSE(quiet.HandleData(Bytes(read), static_cast<uint32_t>(read.size()), iData, n));
  EXPECT_EQ(n, 1);

  TNMEA0183Handler throwing("UDP");
  int calls = 0;
  throwing.SetOnReceiveMsg([&](const IRawMessagePtr&) {
    ++calls;
    throw std::runtime_error("consumer failed");
  });
  const std::string two = "$GPHDT,1*00$GPHDT,2*00";
  iData = 0;
  n = 0;
  EXPECT_THROW(throwing.HandleData(Bytes(two), static_cast<uint32_t>(two.size()), iData, n), std::runtime_error);
  // The sentence was consumed and counted before the callback ran; the next one is split normally.
  EXPECT_EQ(iData, 11);
  EXPECT_EQ(n, 1);
  EXPECT_THROW(throwing.HandleData(Bytes(two), static_cast<uint32_t>(two.size()), iData, n), std::runtime_error);
  EXPECT_EQ(iData, 22);
  EXPECT_EQ(calls, 2);
}

TEST(NMEA0183Handler, ADeliveredSentenceWithAWrongChecksumIsMarkedBad) {
  Splitter s;
  const std::string read = "$GPHDT,123.4,T*99\r\n$GPHDT,123.4,T*31\r\n";
  int n = 0;
  std::string others;
  FeedLikeHandlerSet(s.handler, read, false, n, others);
  ASSERT_EQ(s.got.size(), 2u);
  EXPECT_EQ(s.got[0]->GetChecksumState(), TNMEA0183ChecksumState::ncs_Bad);
  EXPECT_EQ(s.got[0]->GetChecksumProblem(), "bad: received 99, calculated 31");
  EXPECT_EQ(s.got[1]->GetChecksumState(), TNMEA0183ChecksumState::ncs_Valid);
}

}  // namespace
}  // namespace nmea0183_handler_test
}  // namespace tidewell
