// Gateway log files read back into a store: blocks and progress, cancel, sentences beside frames, unreadable
// files, dropped frames, and files that must not leave anything behind for the next one.

#include "node/ebl_log.h"

#include "messages/message_registry.h"
#include "messages/nmea0183_msg.h"
#include "node/tests/n2k_node_test_support.h"
#include "testsupport/node_harness.h"
#include "testsupport/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace tidewell {
namespace {

using test::FrameGatewayBody;
using test::GatewayBody93;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records the calls; answers false (cancel) to the progress question at CancelAt.
class RecordingProgress : public IProgress {
 public:
  void Start(int64_t Count) override { calls.push_back("Start " + std::to_string(Count)); }
  void SetMaxCount(int64_t Count) override { calls.push_back("SetMaxCount " + std::to_string(Count)); }
  void SetMsg(const std::string& Msg, bool Show) override { calls.push_back("SetMsg " + Msg + (Show ? " shown" : "")); }
  bool Progress(int64_t Count) override {
    calls.push_back("Progress " + std::to_string(Count));
    return Count != CancelAt;
  }
  void ShowCancel(bool) override {}
  void EndProgress(const std::string& Msg, std::chrono::milliseconds Delay, bool ShowOK) override {
    calls.push_back("End '" + Msg + "' " + std::to_string(Delay.count()) + (ShowOK ? " OK" : ""));
  }
  bool IsCancelled() override { return false; }
  int64_t CancelAt = -1;
  std::vector<std::string> calls;
};

// A heading message from a source with a device time, framed.
std::string HeadingFrame(int i) {
  std::string data = test::FromHex("01 39 30 FF 7F 0C FE FC");
  data[1] = static_cast<char>(i);  // now and then a DLE, doubled on the wire
  return FrameGatewayBody(GatewayBody93(2, 127250, 255, static_cast<uint8_t>(i % 250), static_cast<uint32_t>(i), data));
}

// A file of exactly Size bytes made of heading frames (padding at the end that no decoder takes); Ends holds
// the offset after each frame.
std::string MakeLog(size_t Size, std::vector<size_t>& Ends) {
  std::string log;
  for (int i = 0;; ++i) {
    const std::string f = HeadingFrame(i);
    if (log.size() + f.size() > Size) break;
    log += f;
    Ends.push_back(log.size());
  }
  log.append(Size - log.size(), '\0');
  return log;
}

class EBLLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::InitN2kTables();
    InitEBLLoader();
  }
  test::TempDir dir;
  TRawMessages store{1000000};
  std::shared_ptr<RecordingProgress> progress = std::make_shared<RecordingProgress>();
};

TEST_F(EBLLogTest, AFileIsFedInBlocksOf100000WithProgressBeforeEachButTheFirstAndEveryMessageIsStored) {
  std::vector<size_t> ends;
  const auto file = dir.Write("log.ebl", MakeLog(250000, ends));
  const TLogLoadReport report = LoadEBL(file.string(), store, progress);
  EXPECT_THAT(progress->calls, ElementsAre("Start 250000", "SetMsg Loading messages", "Progress 100000",
                                           "Progress 200000", "Progress 250000", "End '' 0"));
  // The last block's messages are in the store when the loader returns.
  EXPECT_EQ(store.Total(), static_cast<int64_t>(ends.size()));
  EXPECT_EQ(report.Added, static_cast<int64_t>(ends.size()));
  EXPECT_EQ(report.Skipped, 0);
  auto last = std::dynamic_pointer_cast<TN2kMessage>(store.GetMessage(store.Total() - 1));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->GetSource(), "EBL in");
  EXPECT_EQ(last->GetByte(1), static_cast<uint8_t>(ends.size() - 1));
}

TEST_F(EBLLogTest, ACancelAtTheSecondQuestionKeepsTheFirstTwoBlocksOnly) {
  std::vector<size_t> ends;
  const auto file = dir.Write("log.ebl", MakeLog(250000, ends));
  progress->CancelAt = 200000;
  const TLogLoadReport report = LoadEBL(file.string(), store, progress);
  EXPECT_TRUE(report.Cancelled);
  const auto complete = std::count_if(ends.begin(), ends.end(), [](size_t e) { return e <= 200000; });
  EXPECT_EQ(store.Total(), complete);
  EXPECT_THAT(progress->calls,
              ElementsAre("Start 250000", "SetMsg Loading messages", "Progress 100000", "Progress 200000", "End '' 0"));
  // The frame cut at 200,000 does not glue onto the next file.
  const auto next = dir.Write("next.ebl", HeadingFrame(7));
  LoadEBL(next.string(), store, nullptr);
  EXPECT_EQ(store.Total(), complete + 1);
}

TEST_F(EBLLogTest, SentencesAndFramesOfOneFileBothLoad) {
  const std::string log = "$GPHDT,123.4,T*3A\r\n" + HeadingFrame(1) + "$IIMTW,12.5,C*1E\r\n" + HeadingFrame(2);
  LoadEBL(dir.Write("mixed.ebl", log).string(), store, nullptr);
  std::vector<std::string> kinds;
  for (int64_t i = 0; i < store.Total(); ++i) {
    auto m = store.GetMessage(i);
    kinds.push_back(dynamic_cast<const TN2kMessage*>(m.get()) ? "n2k" : m->GetMsgType());
  }
  std::sort(kinds.begin(), kinds.end());
  ASSERT_EQ(kinds.size(), 4u);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "n2k"), 2);
}

TEST_F(EBLLogTest, AnUnreadableFileRaisesAnErrorNamingItBeforeAnyProgress) {
  const std::string missing = (dir.Path() / "missing.ebl").string();
  try {
    LoadEBL(missing, store, progress);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr(missing));
  }
  EXPECT_TRUE(progress->calls.empty());
  EXPECT_EQ(store.Total(), 0);
}

TEST_F(EBLLogTest, DroppedFramesAreCountedAndReported) {
  std::string bad = HeadingFrame(3);
  bad[bad.size() - 3] = static_cast<char>(bad[bad.size() - 3] ^ 0x01);  // checksum off by one bit
  const std::string log = HeadingFrame(1) + bad + bad + HeadingFrame(2) + bad;
  const TLogLoadReport report = LoadEBL(dir.Write("bad.ebl", log).string(), store, progress);
  EXPECT_EQ(report.Skipped, 3);
  EXPECT_EQ(store.Total(), 2);
  EXPECT_EQ(progress->calls.back(), "End '" + SkippedFramesText(3) + "' 5000 OK");
  EXPECT_EQ(SkippedFramesText(3), "3 frames could not be read and were skipped");
}

TEST_F(EBLLogTest, AFileEndingInsideAFastPacketOrAFrameLeavesNothingForTheNextFile) {
  std::string payload;
  for (int i = 0; i < 20; ++i) payload.push_back(static_cast<char>(0x40 + i));
  const auto frames = test::FastPacketFrames(2, payload);
  ASSERT_EQ(frames.size(), 3u);
  auto raw = [&](size_t i) { return FrameGatewayBody(test::RawCanBody(test::CanId(3, 129029, 40), 2000, frames[i])); };
  // First file: frames 0 and 1 of the packet, then half a frame.
  const std::string half = HeadingFrame(5).substr(0, 9);
  LoadEBL(dir.Write("a.ebl", raw(0) + raw(1) + half).string(), store, nullptr);
  EXPECT_EQ(store.Total(), 2);
  // Second file: the packet's last frame and a heading. Nothing joins across the files.
  LoadEBL(dir.Write("b.ebl", raw(2) + HeadingFrame(6)).string(), store, nullptr);
  ASSERT_EQ(store.Total(), 4);
  auto third = std::dynamic_pointer_cast<TN2kMessage>(store.GetMessage(2));
  auto fourth = std::dynamic_pointer_cast<TN2kMessage>(store.GetMessage(3));
  ASSERT_TRUE(third && fourth);
  EXPECT_TRUE(third->IsRawCAN());
  EXPECT_EQ(fourth->PGN(), 127250u);
  EXPECT_EQ(fourth->GetByte(1), 6);
  // The whole packet in one file is joined.
  LoadEBL(dir.Write("c.ebl", raw(0) + raw(1) + raw(2)).string(), store, nullptr);
  ASSERT_EQ(store.Total(), 8);
  auto joined = std::dynamic_pointer_cast<TN2kMessage>(store.GetMessage(7));
  ASSERT_TRUE(joined);
  EXPECT_FALSE(joined->IsRawCAN());
  EXPECT_EQ(joined->MsgDataLen(), 20);
}

TEST_F(EBLLogTest, RegisteredForEblAndLoadsOneFileAtATime) {
  ASSERT_EQ(MessageLoaders().count(".ebl"), 1u);
  std::vector<size_t> ends1, ends2;
  const auto a = dir.Write("a.ebl", MakeLog(150000, ends1));
  const auto b = dir.Write("b.ebl", MakeLog(120000, ends2));
  TRawMessages other{1000000};
  std::thread t([&] { MessageLoaders().at(".ebl")(a.string(), store, nullptr); });
  MessageLoaders().at(".ebl")(b.string(), other, nullptr);
  t.join();
  EXPECT_EQ(store.Total(), static_cast<int64_t>(ends1.size()));
  EXPECT_EQ(other.Total(), static_cast<int64_t>(ends2.size()));
  for (int64_t i = 0; i < other.Total(); ++i)
    ASSERT_EQ(std::dynamic_pointer_cast<TN2kMessage>(other.GetMessage(i))->GetByte(1), static_cast<uint8_t>(i));
}

}  // namespace
}  // namespace tidewell
