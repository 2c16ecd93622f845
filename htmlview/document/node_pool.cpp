#include "htmlview/document/node_pool.h"

#include <atomic>
#include <cstdint>
#include <new>

// Under AddressSanitizer every object gets a slab of its own: a leaked object is then reported with the place
// that made it, and a use after free or a write past an object is caught by the sanitizer's own allocator.
#if defined(__SANITIZE_ADDRESS__)
#define TW_NODE_POOL_OWN_SLABS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_NODE_POOL_OWN_SLABS 1
#endif
#endif

namespace tidewell::htmlview {

namespace {

#ifdef TW_NODE_POOL_OWN_SLABS
constexpr bool kOwnSlabs = true;
#else
constexpr bool kOwnSlabs = false;
#endif

// A slab: its header, then blocks. Each block is the address of its slab followed by the object; the slab
// starts 16-byte aligned and blocks are rounded to 16 bytes, so every object starts 16-byte aligned behind its
// 8-byte header (as with the general allocator, a block is 8 bytes more than the object, rounded up to 16).
struct TSlab {
  // The objects not yet freed, plus kReserve while a thread still hands out objects from the slab (the thread
  // then counts its objects itself and settles the difference when it moves on).
  std::atomic<int64_t> Live;
};
static_assert(sizeof(TSlab) == 8);
constexpr size_t kPrefix = 8;  // the slab's address
constexpr size_t kSlabSize = 64 * 1024;
constexpr size_t kMaxPooled = 4 * 1024;  // larger objects get a slab of their own
constexpr int64_t kReserve = int64_t{1} << 40;

std::atomic<long> gSlabs{0};

size_t BlockSize(size_t size) { return (kPrefix + size + 15) & ~size_t{15}; }

TSlab* NewSlab(size_t size, int64_t live) {
  void* memory = ::operator new(size);
  gSlabs.fetch_add(1, std::memory_order_relaxed);
  return new (memory) TSlab{{live}};
}

void FreeSlab(TSlab* slab) noexcept {
  slab->~TSlab();
  ::operator delete(static_cast<void*>(slab));
  gSlabs.fetch_sub(1, std::memory_order_relaxed);
}

// Hands the object at `block` out of `slab`.
void* Place(TSlab* slab, char* block) {
  *reinterpret_cast<TSlab**>(block) = slab;
  return block + kPrefix;
}

// The calling thread's current slab.
struct TThreadSlab {
  TSlab* Current = nullptr;
  char* Next = nullptr;
  char* End = nullptr;
  int64_t Made = 0;  // objects handed out of Current

  // Gives up the current slab: its count becomes the objects still alive in it.
  void Retire() noexcept {
    if (!Current) return;
    const int64_t settle = kReserve - Made;
    if (Current->Live.fetch_sub(settle, std::memory_order_acq_rel) == settle) FreeSlab(Current);
    Current = nullptr;
    Next = End = nullptr;
    Made = 0;
  }
  ~TThreadSlab();
};

// Objects made while the thread's slab record is being destroyed (thread exit) take slabs of their own.
thread_local bool tThreadSlabGone = false;
thread_local TThreadSlab tThreadSlab;

TThreadSlab::~TThreadSlab() {
  Retire();
  tThreadSlabGone = true;
}

}  // namespace

void* NodePoolAllocate(std::size_t size) {
  const size_t block = BlockSize(size);
  if (kOwnSlabs || block > kMaxPooled || tThreadSlabGone) {
    TSlab* own = NewSlab(sizeof(TSlab) + kPrefix + size, 1);
    return Place(own, reinterpret_cast<char*>(own) + sizeof(TSlab));
  }
  TThreadSlab& t = tThreadSlab;
  if (static_cast<size_t>(t.End - t.Next) < block) {
    t.Retire();
    t.Current = NewSlab(kSlabSize, kReserve);
    t.Next = reinterpret_cast<char*>(t.Current) + sizeof(TSlab);
    t.End = reinterpret_cast<char*>(t.Current) + kSlabSize;
  }
  char* b = t.Next;
  t.Next += block;
  ++t.Made;
  return Place(t.Current, b);
}

void NodePoolFree(void* p, std::size_t) noexcept {
  if (!p) return;
  TSlab* slab = *reinterpret_cast<TSlab**>(static_cast<char*>(p) - kPrefix);
  if (slab->Live.fetch_sub(1, std::memory_order_acq_rel) == 1) FreeSlab(slab);
}

long NodePoolSlabCount() { return gSlabs.load(std::memory_order_relaxed); }

}  // namespace tidewell::htmlview
