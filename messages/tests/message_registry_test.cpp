/*
 * Exercises the process-wide maps from keys to message creators, text message creators and file
 * loaders: registering, finding by exact key and refusing bad registrations. The tests register
 * small lambdas under keys from RegistryRunKey, and two of them fetch the lambdas back through the
 * accessor maps and call them directly. The loader test runs a sample loader against a fresh store
 * and a recording progress object, so that both the messages stored and the order of the progress
 * calls can be compared.
 */
#include "messages/message_registry.h"

#include "messages/raw_messages.h"
#include "messages/tests/recording_progress.h"
#include "messages/tests/test_messages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>

namespace tidewell {
namespace {

using test::MakeMsg;

// The registries are process-wide and never emptied: keys are unique to this file, and each run of a test (a
// repeated run in one process) registers under keys of its own.
std::string RegistryRunKey(const std::string& key) {
  static int runs = 0;
  // The counter is shared by all base keys, so when the first test runs first its two calls give
  // RegTestMsg1 and RegTest2.
  return key + std::to_string(++runs);
}

TEST(MessageRegistryTest, CreatorsAreFoundByTheirExactKey) {
  const std::string tag = RegistryRunKey("RegTestMsg"), type = RegistryRunKey("RegTest");
  RegisterMessageCreator(tag, [](const std::string& source, TDateTime t, const std::string& data) {
    // Empty data yields a null pointer, so the test can also see a creator's refusal passed
    // through unchanged.
    return data.empty() ? nullptr
                        : IRawMessagePtr(std::make_shared<test::TTestMessage>(source, t, std::vector<uint8_t>{},
                                                                              test::TTestMessageFields{data}));
  });
  RegisterTextMessageCreator(type, [](const std::string&, TDateTime, const std::string&) { return nullptr; });

  ASSERT_EQ(MessageCreators().count(tag), 1u);
  std::string lower = tag;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(MessageCreators().count(lower), 0u);
  EXPECT_EQ(TextMessageCreators().count(type), 1u);
  IRawMessagePtr m = MessageCreators().at(tag)("OpenSkipper", test::kT0, "payload");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetSource(), "OpenSkipper");
  EXPECT_EQ(m->GetMsgID(), "payload");
  EXPECT_EQ(MessageCreators().at(tag)("OpenSkipper", test::kT0, ""), nullptr);
}

TEST(MessageRegistryTest, RegisteringAKeyTwiceOrNoFunctionIsRefused) {
  auto none = [](const std::string&, TDateTime, const std::string&) { return IRawMessagePtr(); };
  const std::string twice = RegistryRunKey("RegTwice"), extension = RegistryRunKey(".regtwice");
  RegisterMessageCreator(twice, none);
  EXPECT_THROW(RegisterMessageCreator(twice, none), std::invalid_argument);
  RegisterTextMessageCreator(twice, none);  // another registry, its own keys
  EXPECT_THROW(RegisterTextMessageCreator(twice, none), std::invalid_argument);
  RegisterMessageLoader(extension, [](const std::string&, TRawMessages&, const IProgressPtr&) {});
  EXPECT_THROW(RegisterMessageLoader(extension, [](const std::string&, TRawMessages&, const IProgressPtr&) {}),
               std::invalid_argument);
  // A fixed key will do here, since the call has to throw on every run.
  EXPECT_THROW(RegisterMessageCreator("RegEmpty", nullptr), std::invalid_argument);
  EXPECT_THROW(RegisterMessageFilterCreator(nullptr), std::invalid_argument);
  EXPECT_THROW(RegisterMessageFilterJSONCreator(nullptr), std::invalid_argument);
}

TEST(MessageRegistryTest, LoaderFillsTheStoreAndReportsThroughTheProgressInterface) {
  // A loader in the shape the log loaders have: start, message, progress per block, end.
  const std::string extension = RegistryRunKey(".regtest");
  RegisterMessageLoader(extension, [](const std::string& file, TRawMessages& store, const IProgressPtr& progress) {
    const int64_t blocks = 3;
    if (progress) {
      progress->Start(blocks * 100);
      progress->SetMsg("Loading messages", false);
    }
    for (int64_t b = 0; b < blocks; ++b) {
      // Block 0 is not reported, so three blocks give Progress(100) and Progress(200). A false
      // result leaves the loop before the block is added.
      if (progress && b > 0 && !progress->Progress(b * 100)) break;
      store.AddMessage(MakeMsg(file + std::to_string(b)));
    }
    if (progress) {
      // This also runs after a break, so a cancelled load still ends its progress, with a text and
      // 1000 ms instead of an empty text and 0.
      const bool cancelled = progress->IsCancelled();
      progress->EndProgress(cancelled ? "Loading cancelled" : "", std::chrono::milliseconds(cancelled ? 1000 : 0),
                            false);
    }
  });
  const TMessageLoader& load = MessageLoaders().at(extension);

  TRawMessages store(10);
  auto progress = std::make_shared<test::RecordingProgress>();
  load("f", store, progress);
  EXPECT_EQ(store.Total(), 3);
  EXPECT_EQ(progress->Calls(), (std::vector<std::string>{"Start(300)", "SetMsg(Loading messages,false)",
                                                         "Progress(100)", "Progress(200)", "EndProgress(,0,false)"}));

  // Cancelled at the first report: one block loaded.
  TRawMessages cancelledStore(10);
  // Block 0 is stored, Progress(100) then returns false, and the total stays at 1.
  auto cancelling = std::make_shared<test::RecordingProgress>(1);
  load("g", cancelledStore, cancelling);
  EXPECT_EQ(cancelledStore.Total(), 1);
  EXPECT_EQ(cancelling->Calls().back(), "EndProgress(Loading cancelled,1000,false)");

  // Without a progress interface.
  TRawMessages quiet(10);
  load("h", quiet, nullptr);
  EXPECT_EQ(quiet.Total(), 3);
}

}  // namespace
}  // namespace tidewell
