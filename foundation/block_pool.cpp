#include "foundation/block_pool.h"

#include <array>
#include <mutex>

namespace tidewell {

namespace {

constexpr size_t kStep = 32;
constexpr size_t kClasses = BlockPoolMaxSize / kStep;
// Blocks a thread keeps per size before it hands a batch to the shared list, and the batch size.
constexpr size_t kCacheMax = 128;
constexpr size_t kBatch = 64;

struct TFreeBlock {
  TFreeBlock* Next;
};

// A chain of free blocks.
struct TChain {
  TFreeBlock* Head = nullptr;
  TFreeBlock* Tail = nullptr;
  size_t Count = 0;

  void Push(void* p) {
    auto* b = static_cast<TFreeBlock*>(p);
    b->Next = Head;
    Head = b;
    if (!Tail) Tail = b;
    ++Count;
  }
  void* Pop() {
    TFreeBlock* b = Head;
    Head = b->Next;
    if (!Head) Tail = nullptr;
    --Count;
    return b;
  }
  // Takes up to n blocks off the front.
  TChain Take(size_t n) {
    TChain out;
    while (Head && out.Count < n) out.Push(Pop());
    return out;
  }
  // Puts a whole chain in front.
  void Splice(TChain& c) {
    if (!c.Head) return;
    c.Tail->Next = Head;
    if (!Tail) Tail = c.Tail;
    Head = c.Head;
    Count += c.Count;
    c = TChain{};
  }
};

size_t ClassOf(size_t Size) {
  return Size == 0 ? 0 : (Size - 1) / kStep;
}
size_t ClassSize(size_t c) {
  return (c + 1) * kStep;
}

void FreeChain(TChain& c) {
  while (c.Head) ::operator delete(c.Pop());
}

// The shared lists. Made on first use and never destroyed: threads that end during exit still flush into it.
struct TShared {
  std::mutex Lock[kClasses];
  TChain Free[kClasses];

  // Adds a batch; what passes the high-water mark is given back.
  void Give(size_t c, TChain& batch) {
    TChain extra;
    {
      std::lock_guard lock(Lock[c]);
      const size_t room = Free[c].Count < BlockPoolHighWater ? BlockPoolHighWater - Free[c].Count : 0;
      if (batch.Count > room) extra = batch.Take(batch.Count - room);
      Free[c].Splice(batch);
    }
    FreeChain(extra);
  }
  TChain Get(size_t c, size_t n) {
    std::lock_guard lock(Lock[c]);
    return Free[c].Take(n);
  }
};

TShared& Shared() {
  static TShared* shared = new TShared;
  return *shared;
}

// Set once the thread's cache is gone (objects freed by destructors that run after it at thread or process
// exit go straight to the general allocator). Trivially destructible, so valid for the whole thread.
thread_local bool CacheGone = false;

struct TThreadCache {
  std::array<TChain, kClasses> Free;
  ~TThreadCache() {
    Flush();
    CacheGone = true;
  }
  void Flush() noexcept {
    for (size_t c = 0; c < kClasses; ++c)
      if (Free[c].Count) Shared().Give(c, Free[c]);
  }
};

TThreadCache& Cache() {
  thread_local TThreadCache cache;
  return cache;
}

}  // namespace

void* BlockPoolAllocate(size_t Size) {
  if (Size > BlockPoolMaxSize) return ::operator new(Size);
  const size_t c = ClassOf(Size);
  if (CacheGone) return ::operator new(ClassSize(c));
  TChain& mine = Cache().Free[c];
  if (!mine.Head) {
    TChain batch = Shared().Get(c, kBatch);
    mine.Splice(batch);
  }
  if (mine.Head) return mine.Pop();
  return ::operator new(ClassSize(c));
}

void BlockPoolFree(void* Block, size_t Size) noexcept {
  if (!Block) return;
  if (Size > BlockPoolMaxSize) {
    ::operator delete(Block);
    return;
  }
  if (CacheGone) {
    ::operator delete(Block);
    return;
  }
  const size_t c = ClassOf(Size);
  TChain& mine = Cache().Free[c];
  mine.Push(Block);
  if (mine.Count >= kCacheMax) {
    TChain batch = mine.Take(kBatch);
    Shared().Give(c, batch);
  }
}

size_t BlockPoolSharedFreeBlocks() {
  TShared& s = Shared();
  size_t n = 0;
  for (size_t c = 0; c < kClasses; ++c) {
    std::lock_guard lock(s.Lock[c]);
    n += s.Free[c].Count;
  }
  return n;
}

void BlockPoolFlushThreadCache() noexcept {
  if (!CacheGone) Cache().Flush();
}

}  // namespace tidewell
