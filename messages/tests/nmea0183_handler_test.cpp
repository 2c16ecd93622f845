#include "messages/nmea0183_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "messages/nmea0183_msg.h"
#include "testsupport/fake_clock.h"

namespace tidewell {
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
}  // namespace tidewell
