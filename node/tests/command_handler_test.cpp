#include "node/command_handler.h"

#include "node/protocol_handlers.h"
#include "testsupport/node_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tidewell {
namespace command_handler_test {
namespace {

using test::SpanOf;

struct Splitter {
  TCommandHandler handler;
  std::vector<std::string> announced;
  Splitter() {
    handler.SetCommandResponseHandler([this](const std::string& m) { announced.push_back(m); });
  }
  // Feeds one read from its first byte; the position where the handler stopped.
  int32_t Feed(const std::string& read, bool& open, int32_t& count) {
    int32_t at = 0;
    open = handler.HandleData(SpanOf(read), static_cast<uint32_t>(read.size()), at, count);
    return at;
  }
  std::vector<std::string> Drain() {
    std::vector<std::string> out;
    std::string m;
    while (handler.GetResponse(m)) out.push_back(m);
    return out;
  }
};

TEST(CommandHandler, CutsOneTopLevelObjectAndLeavesTheRest) {
  struct Case {
    std::string read;
    std::string reply;
    std::string rest;  // what the handler leaves of the read
  } cases[] = {
      {R"({"cmdr":"GetInfo","Serial":{"Type":24,"Sno":7}}$GPHDT)", R"({"cmdr":"GetInfo","Serial":{"Type":24,"Sno":7}})",
       "$GPHDT"},
      // Braces inside strings, also after an escaped quote, are text.
      {R"({"a":"}{","b":"\"}"}x)", R"({"a":"}{","b":"\"}"})", "x"},
      // CR, LF and tabs between members are not part of the reply.
      {"{\"cmdr\":\r\n\t\"SetMsgRefTimeOK\"}\r\n", R"({"cmdr":"SetMsgRefTimeOK"})", "\r\n"},
      // UTF-8 is kept; a reply that is not UTF-8 is read as ISO-8859-1.
      {"{\"n\":\"K\xC3\xB6li \xC2\xB0\"}", "{\"n\":\"K\xC3\xB6li \xC2\xB0\"}", ""},
      {"{\"n\":\"\xB0\"}", "{\"n\":\"\xC2\xB0\"}", ""},
  };
  for (const auto& c : cases) {
    Splitter s;
    bool open = true;
    int32_t count = 0;
    EXPECT_EQ(s.Feed(c.read, open, count), static_cast<int32_t>(c.read.size() - c.rest.size())) << c.read;
    EXPECT_FALSE(open);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(s.Drain(), std::vector<std::string>{c.reply}) << c.read;
    EXPECT_EQ(s.announced, std::vector<std::string>{c.reply});
  }
}

TEST(CommandHandler, AReplySplitOverThreeReadsIsDeliveredOnceAfterTheLast) {
  Splitter s;
  bool open = false;
  int32_t count = 0;
  EXPECT_EQ(s.Feed(R"({"cmdr":"Get)", open, count), 12);
  EXPECT_TRUE(open);
  EXPECT_EQ(s.Feed(R"(Info","Serial":{"Sno":)", open, count), 22);
  EXPECT_TRUE(open);
  EXPECT_TRUE(s.announced.empty());
  EXPECT_EQ(s.Feed("5}}\r\n", open, count), 3);
  EXPECT_FALSE(open);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(s.Drain(), std::vector<std::string>{R"({"cmdr":"GetInfo","Serial":{"Sno":5}})"});
  EXPECT_EQ(s.announced.size(), 1u);
}

TEST(CommandHandler, ATooLongReplyIsDroppedAndTheBytesAfterItAreRoutedAfresh) {
  Splitter s;
  TProtocolHandlers set(true);
  set.AddHandler(std::make_unique<TProtocolHandler>([&](uint8_t b) { return s.handler.IsDataStart(b); },
                                                    [&](std::span<const uint8_t> buf, uint32_t n, int32_t& i,
                                                        int32_t& c) { return s.handler.HandleData(buf, n, i, c); },
                                                    [&] { s.handler.Reset(); }));
  // 1000 stored bytes fit; the reply is cut at the byte that does not, and routing goes on from there.
  const std::string fits = "{\"a\":\"" + std::string(992, 'x') + "\"}";
  ASSERT_EQ(fits.size(), 1000u);
  const std::string tooLong = "{\"a\":\"" + std::string(993, 'x') + "\"}";
  int32_t count = 0;
  const std::string stream = fits + "\r\n" + tooLong + "\r\n{\"cmdr\":\"Next\"}";
  set.HandleData(SpanOf(stream), static_cast<uint32_t>(stream.size()), count);
  EXPECT_EQ(s.Drain(), (std::vector<std::string>{fits, R"({"cmdr":"Next"})"}));
  EXPECT_EQ(count, 2);
}

TEST(CommandHandler, AControlByteEndsABrokenReplyAndIsLeftForTheOtherDecoders) {
  Splitter s;
  bool open = true;
  int32_t count = 0;
  const std::string read = std::string("{\"cmdr\":\"GetI") + "\x10\x02\x93";
  EXPECT_EQ(s.Feed(read, open, count), 13);
  EXPECT_FALSE(open);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(s.Drain().empty());
}

TEST(CommandHandler, WithoutAResponseHandlerRepliesAreDiscarded) {
  TCommandHandler handler;
  EXPECT_FALSE(handler.CommandResponseHandler()) << "none after creation";
  const std::string read = R"({"cmdr":"GetInfo"})";
  int32_t at = 0, count = 0;
  EXPECT_FALSE(handler.HandleData(SpanOf(read), static_cast<uint32_t>(read.size()), at, count));
  EXPECT_EQ(count, 1);
  std::string m;
  EXPECT_FALSE(handler.GetResponse(m));
}

TEST(CommandHandler, TheReplyIsQueuedBeforeTheHandlerIsCalled) {
  TCommandHandler handler;
  std::vector<std::string> seen;
  handler.SetCommandResponseHandler([&](const std::string&) {
    std::string m;
    while (handler.GetResponse(m)) seen.push_back(m);
  });
  const std::string read = "{}{\"x\":1}";
  int32_t at = 0, count = 0;
  while (at < static_cast<int32_t>(read.size()))
    handler.HandleData(SpanOf(read), static_cast<uint32_t>(read.size()), at, count);
  EXPECT_EQ(seen, (std::vector<std::string>{"{}", "{\"x\":1}"}));
}

TEST(CommandHandler, OnlyAnOpeningBraceStartsAReply) {
  TCommandHandler handler;
  for (int b = 0; b < 256; ++b) EXPECT_EQ(handler.IsDataStart(static_cast<uint8_t>(b)), b == '{') << b;
  const std::string read = "x{}";
  int32_t at = 0, count = 0;
  EXPECT_FALSE(handler.HandleData(SpanOf(read), 3, at, count));
  EXPECT_EQ(at, 0);
}

TEST(CommandHandler, TheCommandTimerCountsFromItsLastRestart) {
  ResetCommandTimer();
  const double first = CommandTimerElapsed();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 5.0);
  ASSERT_TRUE(test::WaitUntil([&] { return CommandTimerElapsed() > first + 0.005; }));
  // Restarted, it counts no more than the time that passed around the restart (however long the machine
  // kept this thread waiting); without the restart it would count the 5 ms before as well.
  const auto before = std::chrono::steady_clock::now();
  ResetCommandTimer();
  const double restarted = CommandTimerElapsed();
  const std::chrono::duration<double> around = std::chrono::steady_clock::now() - before;
  EXPECT_LE(restarted, around.count() + 1e-9);
}

}  // namespace
}  // namespace command_handler_test
}  // namespace tidewell
