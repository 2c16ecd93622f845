#include "foundation/block_pool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace tidewell {
namespace {

// Blocks made on one thread and freed on another come back to the making thread, and a burst leaves at most
// the high-water mark of free blocks behind. The shared lists are the process's: what tests before this one
// left in them (of any size) is counted apart.
TEST(BlockPool, BlocksFreedElsewhereAreReusedAndABurstIsGivenBack) {
  constexpr size_t kBurst = 3 * BlockPoolHighWater;
  const size_t before = BlockPoolSharedFreeBlocks();
  std::vector<void*> made;
  for (size_t i = 0; i < kBurst; ++i) made.push_back(BlockPoolAllocate(200));
  const std::set<void*> madeSet(made.begin(), made.end());
  ASSERT_EQ(madeSet.size(), kBurst);
  std::thread([&] {
    for (void* p : made) BlockPoolFree(p, 200);
    BlockPoolFlushThreadCache();
  }).join();
  EXPECT_LE(BlockPoolSharedFreeBlocks(), before + BlockPoolHighWater);
  EXPECT_GT(BlockPoolSharedFreeBlocks(), 0u);
  // The maker takes the freed blocks again rather than new ones.
  std::vector<void*> again;
  for (int i = 0; i < 100; ++i) again.push_back(BlockPoolAllocate(200));
  for (void* p : again) EXPECT_TRUE(madeSet.count(p)) << p;
  for (void* p : again) BlockPoolFree(p, 200);
  BlockPoolFlushThreadCache();
}

TEST(BlockPool, SizesAndLargeRequests) {
  // Every size up to the largest pooled one and beyond gives memory of its own, aligned for any object, that
  // keeps what was written into it while the other blocks are written too. Two of each size, so that blocks
  // of one size class lying side by side are checked as well.
  struct TBlock {
    unsigned char* p;
    size_t size;
    unsigned char seed;
  };
  std::vector<TBlock> blocks;
  for (int round = 0; round < 2; ++round)
    for (size_t size : {size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{300}, BlockPoolMaxSize,
                        BlockPoolMaxSize + 1, size_t{100000}}) {
      auto* p = static_cast<unsigned char*>(BlockPoolAllocate(size));
      ASSERT_NE(p, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
      const auto seed = static_cast<unsigned char>(blocks.size() * 37 + 1);
      for (size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(seed + i);
      blocks.push_back({p, size, seed});
    }
  for (const TBlock& b : blocks)
    for (size_t i = 0; i < b.size; ++i)
      if (b.p[i] != static_cast<unsigned char>(b.seed + i)) {
        ADD_FAILURE() << "the block of " << b.size << " bytes was overwritten at byte " << i;
        break;
      }
  for (const TBlock& b : blocks) BlockPoolFree(b.p, b.size);
  BlockPoolFree(nullptr, 10);
}

struct TPooled {
  int Value;
  explicit TPooled(int v) : Value(v) {}
};

TEST(BlockPool, SharedObjectsThroughTheAllocator) {
  std::vector<std::shared_ptr<TPooled>> objects;
  for (int i = 0; i < 1000; ++i) objects.push_back(std::allocate_shared<TPooled>(TBlockPoolAllocator<TPooled>(), i));
  std::thread([&] { objects.clear(); }).join();
  auto one = std::allocate_shared<TPooled>(TBlockPoolAllocator<TPooled>(), 7);
  EXPECT_EQ(one->Value, 7);
}

// Message bytes: a vector recycled on another thread comes back with its room to the thread that takes
// vectors, a vector with too much room is not kept, and a burst leaves at most the high-water mark behind.
TEST(BlockPool, ByteVectorsAreRecycledAcrossThreadsAndABurstIsGivenBack) {
  constexpr size_t kBurst = 2 * BlockPoolHighWater + 100;
  std::vector<std::vector<uint8_t>> made;
  std::set<const uint8_t*> buffers;
  for (size_t i = 0; i < kBurst; ++i) {
    std::vector<uint8_t> v = TakeByteBuffer();
    v.assign(40, static_cast<uint8_t>(i));
    buffers.insert(v.data());
    made.push_back(std::move(v));
  }
  std::thread([&] {
    for (auto& v : made) RecycleByteBuffer(std::move(v));
    BlockPoolFlushThreadCache();
  }).join();
  EXPECT_LE(ByteBufferSharedCount(), BlockPoolHighWater);
  EXPECT_GT(ByteBufferSharedCount(), 0u);
  for (int i = 0; i < 100; ++i) {
    std::vector<uint8_t> again = TakeByteBuffer();
    EXPECT_TRUE(again.empty());
    EXPECT_GE(again.capacity(), 40u);
    EXPECT_TRUE(buffers.count(again.data()));
    again.assign(30, 7);
    EXPECT_EQ(again, std::vector<uint8_t>(30, 7));
  }
  BlockPoolFlushThreadCache();
  const size_t before = ByteBufferSharedCount();
  std::vector<uint8_t> big(ByteBufferMaxRecycled + 1, 1);
  std::thread([&] {
    RecycleByteBuffer(std::move(big));
    RecycleByteBuffer(std::vector<uint8_t>());
    BlockPoolFlushThreadCache();
  }).join();
  EXPECT_EQ(ByteBufferSharedCount(), before);
}

// Runs of allocations and frees of every length around the thread cache's batches (of 64 blocks or byte
// vectors), on one thread and with the frees on another: a block or a vector's buffer is never handed out
// twice while in use, and whatever the pattern, the shared list keeps at most its high-water mark.
TEST(BlockPool, RunsAroundTheCacheBatchesNeverHandOutABlockTwice) {
  // Blocks of other sizes that earlier tests left in the shared lists.
  const size_t others = BlockPoolSharedFreeBlocks();
  struct Kind {
    const char* Name;
    std::function<void*()> Take;
    std::function<void(void*)> Give;
  };
  std::map<void*, std::vector<uint8_t>> vectors;  // the vectors out, by their buffers
  const Kind kinds[] = {
      {"blocks", [] { return BlockPoolAllocate(96); }, [](void* p) { BlockPoolFree(p, 96); }},
      {"byte vectors",
       [&] {
         std::vector<uint8_t> v = TakeByteBuffer();
         v.assign(48, 1);
         void* p = v.data();
         vectors[p] = std::move(v);
         return p;
       },
       [&](void* p) {
         RecycleByteBuffer(std::move(vectors.at(p)));
         vectors.erase(p);
       }},
  };
  const size_t runs[] = {1, 63, 64, 65, 127, 128, 129, 191, 300};
  std::mt19937 rng(5);
  for (const Kind& kind : kinds) {
    for (const bool otherThread : {false, true}) {
      SCOPED_TRACE(std::string(kind.Name) + (otherThread ? ", freed on another thread" : ""));
      std::set<void*> live;
      std::vector<void*> order;
      for (int step = 0; step < 400; ++step) {
        const size_t n = runs[rng() % std::size(runs)];
        if (rng() % 2 == 0 || order.size() < n) {
          for (size_t i = 0; i < n; ++i) {
            void* p = kind.Take();
            ASSERT_TRUE(live.insert(p).second) << "handed out twice, step " << step;
            static_cast<unsigned char*>(p)[40] = 1;
            order.push_back(p);
          }
        } else {
          std::vector<void*> freed;
          for (size_t i = 0; i < n; ++i) {
            const size_t k = rng() % order.size();
            freed.push_back(order[k]);
            live.erase(order[k]);
            order[k] = order.back();
            order.pop_back();
          }
          auto freeAll = [&] {
            for (void* p : freed) kind.Give(p);
          };
          if (otherThread)
            std::thread([&] {
              freeAll();
              BlockPoolFlushThreadCache();
            }).join();
          else
            freeAll();
        }
      }
      for (void* p : order) kind.Give(p);
      BlockPoolFlushThreadCache();
      EXPECT_LE(BlockPoolSharedFreeBlocks(), others + BlockPoolHighWater);
      EXPECT_LE(ByteBufferSharedCount(), BlockPoolHighWater);
    }
  }
}

}  // namespace
}  // namespace tidewell
