#include "foundation/block_pool.h"

#include <array>
#include <mutex>
#include <utility>

namespace tidewell {

namespace {

constexpr size_t kStep = 32;
constexpr size_t kClasses = BlockPoolMaxSize / kStep;
// The most blocks (or byte vectors) in one batch, the unit in which they move between a thread and the
// shared lists.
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
using TByteBatch = std::vector<TByteVector>;

// The shared list of byte vectors, kept like the blocks' (whole batches, at most the high-water mark of
// vectors): a batch is a thread's container of up to kBatch vectors and changes hands as it is, and the empty
// containers threads hand back with the batches they take are kept for the batches given next, so that no
// vector is moved one by one and no container is allocated once the road runs.
struct TSharedBytes {
  static constexpr size_t kMaxBatches = BlockPoolHighWater / 8;
  std::mutex Lock;
  std::vector<TByteBatch> Full;
  std::vector<TByteBatch> Empty;
  size_t Count = 0;  // vectors in Full

  bool ReserveLocked() noexcept {
    try {
      if (Full.capacity() < kMaxBatches) Full.reserve(kMaxBatches);
      if (Empty.capacity() < kMaxBatches) Empty.reserve(kMaxBatches);
      return true;
    } catch (...) {
      return false;
    }
  }
  // Takes Batch whole and leaves an empty container in it (one with room when there is one). A batch that
  // would pass the high-water mark is not taken: its vectors are freed (outside the lock), its container kept.
  void Give(TByteBatch& Batch) noexcept {
    if (Batch.empty()) return;
    bool taken = false;
    {
      std::lock_guard lock(Lock);
      if (ReserveLocked() && Count + Batch.size() <= BlockPoolHighWater && Full.size() < kMaxBatches) {
        Count += Batch.size();
        Full.push_back(std::move(Batch));
        Batch = TByteBatch();
        if (!Empty.empty()) {
          Batch.swap(Empty.back());
          Empty.pop_back();
        }
        taken = true;
      }
    }
    if (!taken) Batch.clear();
  }
  // The batch given last in exchange for Batch, an empty container; false (Batch left as it is) when none.
  bool Get(TByteBatch& Batch) noexcept {
    std::lock_guard lock(Lock);
    if (Full.empty() || !ReserveLocked()) return false;
    if (Batch.capacity() > 0 && Empty.size() < kMaxBatches) Empty.push_back(std::move(Batch));
    Batch = std::move(Full.back());
    Full.pop_back();
    Count -= Batch.size();
    return true;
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
  // The byte vectors, kept the same way: those taken from and recycled to, and a full batch held back.
  TByteBatch Bytes;
  TByteBatch SpareBytes;
  ~TThreadCache() {
    Flush();
    CacheGone = true;
  }
  void Flush() noexcept {
    for (size_t c = 0; c < kClasses; ++c) {
      if (Free[c].Count) Shared().Give(c, Free[c]);
      if (Spare[c].Count) Shared().Give(c, Spare[c]);
    }
    SharedBytes().Give(Bytes);
    SharedBytes().Give(SpareBytes);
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
    if (!cache.SpareBytes.empty())
      cache.Bytes.swap(cache.SpareBytes);
    else if (!SharedBytes().Get(cache.Bytes))
      return {};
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
  if (cache.Bytes.size() >= kBatch) {
    SharedBytes().Give(cache.SpareBytes);
    cache.Bytes.swap(cache.SpareBytes);
  }
  try {
    if (cache.Bytes.capacity() < kBatch) cache.Bytes.reserve(kBatch);
  } catch (...) {
    return;
  }
  cache.Bytes.push_back(std::move(Buffer));
}

size_t ByteBufferSharedCount() {
  TSharedBytes& s = SharedBytes();
  std::lock_guard lock(s.Lock);
  return s.Count;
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
