// The memory of a document's per-cell and per-section objects: objects keep their bytes and alignment, are
// freed on any thread, slabs go back once their objects are gone (also the slabs of a whole parsed, laid-out
// and copied table), and under AddressSanitizer a freed object's bytes are reported when touched.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "htmlview/document/node_pool.h"
#include "htmlview/document/tests/table_test_support.h"

namespace tidewell::htmlview {
namespace {

template <size_t N>
struct TBlob : TNodePoolObject {
  explicit TBlob(uint8_t fill) { std::memset(Bytes, fill, N); }
  bool Intact(uint8_t fill) const {
    for (uint8_t b : Bytes)
      if (b != fill) return false;
    return true;
  }
  uint8_t Bytes[N];
};

// The slabs of the calling thread's current slab aside (the thread keeps one while it hands out objects).
long SlabsBesidesCurrent(long before) { return NodePoolSlabCount() - before; }

TEST(NodePool, ObjectsKeepTheirBytesAndAlignmentAndSlabsGoBack) {
  const long before = NodePoolSlabCount();
  std::vector<std::unique_ptr<TBlob<600>>> mid;
  std::vector<std::unique_ptr<TBlob<24>>> small;
  std::vector<std::unique_ptr<TBlob<9000>>> large;  // larger than a pooled block: a slab of its own
  for (int i = 0; i < 1000; ++i) {
    mid.push_back(std::make_unique<TBlob<600>>(static_cast<uint8_t>(i)));
    small.push_back(std::make_unique<TBlob<24>>(static_cast<uint8_t>(i + 1)));
    if (i % 100 == 0) large.push_back(std::make_unique<TBlob<9000>>(static_cast<uint8_t>(i + 2)));
  }
  EXPECT_GT(SlabsBesidesCurrent(before), 10);
  for (int i = 0; i < 1000; ++i) {
    const auto* m = mid[static_cast<size_t>(i)].get();
    const auto* s = small[static_cast<size_t>(i)].get();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 16, 0u);
    ASSERT_TRUE(m->Intact(static_cast<uint8_t>(i))) << i;
    ASSERT_TRUE(s->Intact(static_cast<uint8_t>(i + 1))) << i;
  }
  for (size_t i = 0; i < large.size(); ++i) EXPECT_TRUE(large[i]->Intact(static_cast<uint8_t>(i * 100 + 2)));
  // Freed in an order unlike the making: every slab but the current one is given back.
  for (size_t i = 0; i < mid.size(); i += 2) mid[i].reset();
  large.clear();
  small.clear();
  mid.clear();
  EXPECT_LE(SlabsBesidesCurrent(before), 1);
}

TEST(NodePool, ObjectsMadeOnOneThreadAreFreedOnAnother) {
  const long before = NodePoolSlabCount();
  std::vector<std::unique_ptr<TBlob<200>>> made;
  std::thread maker([&] {
    for (int i = 0; i < 2000; ++i) made.push_back(std::make_unique<TBlob<200>>(7));
  });
  maker.join();  // the maker has ended: its current slab lives on through its objects
  EXPECT_GE(SlabsBesidesCurrent(before), 6);
  // Freed on two threads at once.
  std::vector<std::unique_ptr<TBlob<200>>> half(std::make_move_iterator(made.begin() + 1000),
                                                std::make_move_iterator(made.end()));
  made.resize(1000);
  std::thread freer([&] {
    for (auto& b : half) {
      EXPECT_TRUE(b->Intact(7));
      b.reset();
    }
  });
  for (auto& b : made) {
    EXPECT_TRUE(b->Intact(7));
    b.reset();
  }
  freer.join();
  EXPECT_LE(SlabsBesidesCurrent(before), 0);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(NodePoolDeathTest, ReadingAFreedObjectIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto* b = new TBlob<64>(3);
  delete b;
  EXPECT_DEATH(
      {
        volatile uint8_t v = b->Bytes[5];
        (void)v;
      },
      "heap-use-after-free");
}
#endif

class NodePoolDocumentTest : public test::TableTest {};

// A long table built, laid out, copied and freed gives every slab back.
TEST_F(NodePoolDocumentTest, AFreedDocumentGivesItsSlabsBack) {
  doc.reset();
  const long before = NodePoolSlabCount();
  doc = std::make_unique<ThtDocument>();
  doc->SetFonts(u"Arial", u"Courier New", 15, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 0, 0);
  std::u16string page = u"<table>";
  for (int i = 0; i < 2000; ++i) page += u"<tr><td>caption</td><td><a href=\"#x\">value</a> and words</td></tr>";
  page += u"</table>";
  Parse(page);
  int sw = 0, curs = 0;
  doc->DoLogic(nullptr, 0, 400, 300, 0, sw, curs);
  EXPECT_GT(SlabsBesidesCurrent(before), 50);
  {
    auto copy = doc->CreateCopy();
    ASSERT_NE(copy, nullptr);
  }
  doc.reset();
  buffer.reset();
  EXPECT_LE(SlabsBesidesCurrent(before), 1);
}

}  // namespace
}  // namespace tidewell::htmlview
