// Four producers and a reader on one store, as the receive threads, the sender and a console use it. Run
// under ThreadSanitizer by the "tsan" preset.

#include "messages/list_messages.h"
#include "messages/raw_messages.h"
#include "messages/tests/test_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace tidewell {
namespace {

using test::FilterText;
using test::kT0;
using test::MakeMsg;
using test::Sec;
using test::TTestFind;

constexpr int kProducers = 4;
constexpr int kPerProducer = 5000;

// Payload: the producer's tag 0xA0 + producer, then the message's running number within its producer in two
// 7-bit bytes, so that a tag never appears elsewhere in a payload.
constexpr uint8_t kTag = 0xA0;
constexpr uint8_t Tag(int producer) {
  return static_cast<uint8_t>(kTag + producer);
}
IRawMessagePtr ProducerMessage(int producer, int n) {
  std::vector<uint8_t> payload{Tag(producer), static_cast<uint8_t>(n >> 7), static_cast<uint8_t>(n & 0x7F)};
  return MakeMsg(std::string("p").append(std::to_string(producer)).append(":").append(std::to_string(n % 50)),
                 kT0 + Sec(n * 0.001), payload);
}

const std::vector<uint8_t>& Payload(const IRawMessagePtr& m) {
  return static_cast<const TRawMessage&>(*m).GetRawData();
}

TEST(RawMessagesThreadsTest, FourProducersAndAReaderKeepTheStoreConsistent) {
  test::RegisterTestFilterCreators();
  TRawMessages store(1000);
  TListMessages list(1000);
  store.SetMaxFilters(30);
  // Accept producers 0, 1 and 2; dismiss producer 2: the view shows producers 0 and 1.
  store.SetAcceptFilters(FilterText({std::make_shared<TTestFind>(std::vector<uint8_t>{Tag(0)}),
                                     std::make_shared<TTestFind>(std::vector<uint8_t>{Tag(1)}),
                                     std::make_shared<TTestFind>(std::vector<uint8_t>{Tag(2)})}));
  store.SetDismissFilters(FilterText({std::make_shared<TTestFind>(std::vector<uint8_t>{Tag(2)})}));
  store.SetFiltering(true);

  std::atomic<int> running{kProducers};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int n = 0; n < kPerProducer; ++n) {
        IRawMessagePtr m = ProducerMessage(p, n);
        store.AddMessage(m);
        list.AddMessage(m);
      }
      --running;
    });
  }

  // The reader does what a console does while messages arrive: views, finds, log lines, filter changes.
  int64_t problems = 0;
  auto everything = std::make_shared<TTestFind>();
  auto producer1 = std::make_shared<TTestFind>(std::vector<uint8_t>{Tag(1)});
  int round = 0;
  while (running > 0 || round < 20) {
    ++round;
    int64_t min = 0, max = 0, all = 0;
    store.GetViewMinMax(min, max, all);
    if (max - min > store.GetMaxMessages()) ++problems;
    // Only this thread switches filtering, so the view cannot change kind under it.
    const bool filtered = store.GetFilteringEnabled();
    std::vector<IRawMessagePtr> view;
    int64_t start = max - 50, skipped = 0;
    store.GetMessages(start, 50, &view, skipped, nullptr, nullptr, true);
    for (const auto& m : view)
      if (filtered && Payload(m)[0] > Tag(1)) ++problems;  // dismissed or never accepted
    int64_t index = -1;
    IRawMessagePtr found = store.Find(IRawMessageFindPtr(producer1), index, false);
    if (found && Payload(found)[0] != Tag(1)) ++problems;
    index = -1;
    store.Find(IRawMessageFindPtr(everything), index, true);
    TRawStrings lines;
    store.GetAllRawStrings(&lines, 20);
    int64_t lstart = 0;
    list.GetRawStrings(lstart, 10, &lines, true);
    if (round % 25 == 0) {
      store.SetFiltering(round % 50 != 0);
      list.Sort(3 + round % 5);
    }
    if (round % 40 == 0) store.Refilter();
  }
  for (auto& t : producers) t.join();
  store.SetFiltering(false);

  EXPECT_EQ(problems, 0);
  EXPECT_EQ(store.Total(), kProducers * kPerProducer);
  EXPECT_EQ(store.CountAll(), 1000);
  // Every held message has its own number, rising in store order.
  int64_t last = -1;
  for (int64_t i = store.Total() - 1000; i < store.Total(); ++i) {
    IRawMessagePtr m = store.GetMessage(i);
    ASSERT_TRUE(m);
    EXPECT_GT(m->GetID(), last);
    last = m->GetID();
  }
  // Each producer's messages are held in the order it added them.
  std::vector<int> lastOf(kProducers, -1);
  for (int64_t i = store.Total() - 1000; i < store.Total(); ++i) {
    const auto& d = Payload(store.GetMessage(i));
    const int n = d[1] << 7 | d[2];
    const int p = d[0] - kTag;
    EXPECT_GT(n, lastOf[p]);
    lastOf[p] = n;
  }
  // The list holds one latest message per MsgID: 50 per producer.
  EXPECT_EQ(list.CountAll(), kProducers * 50);
  std::set<std::string> ids;
  for (int64_t i = 0; i < list.Total(); ++i) ids.insert(list.GetMessage(i)->GetMsgID());
  EXPECT_EQ(ids.size(), static_cast<size_t>(kProducers * 50));
}

}  // namespace
}  // namespace tidewell
