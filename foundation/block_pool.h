#pragma once

// Small blocks for objects made in great numbers on one thread and freed on another (received messages): a
// block freed goes to a cache of the freeing thread and from there, a batch at a time, to a shared list the
// making thread takes its blocks from. No block crosses the general allocator's arenas
// once per object, and the shared list holds at most a high-water mark of free blocks per size: what a burst
// freed above it is given back to the general allocator.
//
// Blocks come in sizes of 32 to 512 bytes in steps of 32; larger requests go to the general allocator.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace tidewell {

inline constexpr size_t BlockPoolMaxSize = 512;
// Free blocks the shared list keeps per size; more are given back.
inline constexpr size_t BlockPoolHighWater = 8192;

void* BlockPoolAllocate(size_t Size);
// Size is the size the block was asked for.
void BlockPoolFree(void* Block, size_t Size) noexcept;
// Free blocks held in the shared lists (all sizes), for tests and benchmarks.
size_t BlockPoolSharedFreeBlocks();
// Gives the free blocks (and byte vectors) of the calling thread's cache to the shared lists (done at thread
// exit anyway).
void BlockPoolFlushThreadCache() noexcept;

// Byte vectors kept for reuse, for the bytes of received messages: a message's vector is recycled when the
// message ends (on whatever thread) and taken again, with its buffer, for a later message, so the bytes cost
// no allocation once the road runs. The same thread caches and shared lists as the blocks; the shared list
// keeps at most BlockPoolHighWater vectors, and vectors with more room than ByteBufferMaxRecycled bytes are
// not kept.
inline constexpr size_t ByteBufferMaxRecycled = 512;
// An empty vector, with room from an earlier message when one is free.
std::vector<uint8_t> TakeByteBuffer() noexcept;
void RecycleByteBuffer(std::vector<uint8_t>&& Buffer) noexcept;
// Vectors held in the shared list, for tests.
size_t ByteBufferSharedCount();

// An allocator over the pool, for std::allocate_shared and containers.
template <typename T>
struct TBlockPoolAllocator {
  using value_type = T;
  TBlockPoolAllocator() noexcept = default;
  template <typename U>
  TBlockPoolAllocator(const TBlockPoolAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(BlockPoolAllocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { BlockPoolFree(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const TBlockPoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace tidewell
