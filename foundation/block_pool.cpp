#include "foundation/block_pool.h"

#include <array>
#include <mutex>
#include <utility>

namespace tidewell {

namespace {

constexpr size_t kStep = 32;
constexpr size_t kClasses = BlockPoolMaxSize / kStep;
// Byte vectors a thread keeps before it hands a batch to the shared list; the batch size (of blocks, too).
constexpr size_t kCacheMax = 128;
constexpr size_t kBatch = 64;

// A free block. The first block of a batch on the shared list also carries the batch's link and shape, so a
// batch moves between a thread and the shared list without walking its blocks (a walk would read every block's
// link in turn, each last written by the other thread: one cache miss after another). The smallest block size
// (kStep) holds all four.
struct TFreeBlock {
  TFreeBlock* Next;
  TFreeBlock* NextBatch;
  TFreeBlock* BatchTail;
  size_t BatchCount;
};
static_assert(sizeof(TFreeBlock) <= kStep);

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

// The shared lists: per size, a stack of whole batches. Made on first use and never destroyed: threads that
// end during exit still flush into it.
struct TShared {
  std::mutex Lock[kClasses];
  TFreeBlock* Top[kClasses] = {};
  size_t Count[kClasses] = {};

  // Adds a batch; what passes the high-water mark is given back.
  void Give(size_t c, TChain& batch) {
    if (!batch.Head) return;
    TChain extra;
    {
      std::lock_guard lock(Lock[c]);
      const size_t room = Count[c] < BlockPoolHighWater ? BlockPoolHighWater - Count[c] : 0;
      if (batch.Count > room) extra = batch.Take(batch.Count - room);
      if (batch.Head) {
        TFreeBlock* head = batch.Head;
        head->NextBatch = Top[c];
        head->BatchTail = batch.Tail;
        head->BatchCount = batch.Count;
        Top[c] = head;
        Count[c] += batch.Count;
        batch = TChain{};
      }
    }
    FreeChain(extra);
  }
  // The batch given last, whole (or none).
  TChain Get(size_t c) {
    std::lock_guard lock(Lock[c]);
    TChain out;
    if (TFreeBlock* head = Top[c]) {
      Top[c] = head->NextBatch;
      out.Head = head;
      out.Tail = head->BatchTail;
      out.Count = head->BatchCount;
      Count[c] -= out.Count;
    }
    return out;
  }
};

TShared& Shared() {
  static TShared* shared = new TShared;
  return *shared;
}

using TByteVector = std::vector<uint8_t>;

// The shared list of byte vectors, as TShared for blocks.
struct TSharedBytes {
  std::mutex Lock;
  std::vector<TByteVector> Free;

  // Moves the last n vectors of batch here; what passes the high-water mark stays in batch, which the caller
  // then destroys outside the lock.
  void Give(std::vector<TByteVector>& batch, size_t n) {
    std::lock_guard lock(Lock);
    if (Free.capacity() < BlockPoolHighWater) Free.reserve(BlockPoolHighWater);
    while (n-- > 0 && Free.size() < BlockPoolHighWater) {
      Free.push_back(std::move(batch.back()));
      batch.pop_back();
    }
  }
  // Moves up to n vectors into batch (which has the room).
  void Get(std::vector<TByteVector>& batch, size_t n) {
    std::lock_guard lock(Lock);
    while (n-- > 0 && !Free.empty()) {
      batch.push_back(std::move(Free.back()));
      Free.pop_back();
    }
  }
};

TSharedBytes& SharedBytes() {
  static TSharedBytes* shared = new TSharedBytes;
  return *shared;
}

// Set once the thread's cache is gone (objects freed by destructors that run after it at thread or process
// exit go straight to the general allocator). Trivially destructible, so valid for the whole thread.
thread_local bool CacheGone = false;

// Per size a thread keeps two chains of at most kBatch free blocks each: one it takes blocks from and frees
// them to, and a full one held back. A chain that fills up is held back, and the one held back before goes
// to the shared list whole; a chain that runs empty is replaced by the one held back, or by a batch from the
// shared list. So blocks move between a thread and the shared list a whole chain at a time, never counted
// or walked, and a thread that frees and allocates in turn stays on its own two chains.
struct TThreadCache {
  std::array<TChain, kClasses> Free;
  std::array<TChain, kClasses> Spare;
  std::vector<TByteVector> Bytes;
  ~TThreadCache() {
    Flush();
    CacheGone = true;
  }
  void Flush() noexcept {
    for (size_t c = 0; c < kClasses; ++c) {
      if (Free[c].Count) Shared().Give(c, Free[c]);
      if (Spare[c].Count) Shared().Give(c, Spare[c]);
    }
    GiveBytes(Bytes.size());
  }
  // Hands the last n byte vectors to the shared list; those it has no room for are destroyed.
  void GiveBytes(size_t n) noexcept {
    if (n == 0) return;
    const size_t keep = Bytes.size() > n ? Bytes.size() - n : 0;
    try {
      SharedBytes().Give(Bytes, Bytes.size() - keep);
    } catch (...) {
      // No room for the list: the vectors are simply freed.
    }
    Bytes.resize(keep);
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
  TThreadCache& cache = Cache();
  TChain& mine = cache.Free[c];
  if (!mine.Head) {
    if (cache.Spare[c].Head)
      std::swap(mine, cache.Spare[c]);
    else
      mine = Shared().Get(c);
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
  TThreadCache& cache = Cache();
  TChain& mine = cache.Free[c];
  if (mine.Count >= kBatch) {
    TChain& spare = cache.Spare[c];
    if (spare.Head) Shared().Give(c, spare);
    spare = mine;
    mine = TChain{};
  }
  mine.Push(Block);
}

std::vector<uint8_t> TakeByteBuffer() noexcept {
  if (CacheGone) return {};
  TThreadCache& cache = Cache();
  if (cache.Bytes.empty()) {
    try {
      if (cache.Bytes.capacity() < kCacheMax) cache.Bytes.reserve(kCacheMax);
      SharedBytes().Get(cache.Bytes, kBatch);
    } catch (...) {
      return {};
    }
  }
  if (cache.Bytes.empty()) return {};
  TByteVector out = std::move(cache.Bytes.back());
  cache.Bytes.pop_back();
  out.clear();
  return out;
}

void RecycleByteBuffer(std::vector<uint8_t>&& Buffer) noexcept {
  if (Buffer.capacity() == 0 || Buffer.capacity() > ByteBufferMaxRecycled || CacheGone) return;
  TThreadCache& cache = Cache();
  try {
    if (cache.Bytes.capacity() < kCacheMax) cache.Bytes.reserve(kCacheMax);
  } catch (...) {
    return;
  }
  cache.Bytes.push_back(std::move(Buffer));
  if (cache.Bytes.size() >= kCacheMax) cache.GiveBytes(kBatch);
}

size_t ByteBufferSharedCount() {
  TSharedBytes& s = SharedBytes();
  std::lock_guard lock(s.Lock);
  return s.Free.size();
}

size_t BlockPoolSharedFreeBlocks() {
  TShared& s = Shared();
  size_t n = 0;
  for (size_t c = 0; c < kClasses; ++c) {
    std::lock_guard lock(s.Lock[c]);
    n += s.Count[c];
  }
  return n;
}

void BlockPoolFlushThreadCache() noexcept {
  if (!CacheGone) Cache().Flush();
}

}  // namespace tidewell
