#pragma once

// Memory for the objects a document makes per section and per table cell (sections, blocks, cells, rows,
// font runs). A long page makes hundreds of thousands of them, all at once while it is read, and frees them
// all together when it goes: from the general allocator each is a block of its own, freeing them one by one
// merges free neighbours across the whole heap, and a row's objects end up wherever free room was.
//
// Here a thread hands out its objects from the current slab (64 KB) one after the other, so the objects of
// one row lie side by side in the order they were made. Freeing an object runs its destructor as usual (what
// it owns is freed then) and only counts it off its slab; a slab goes back to the general allocator when its
// last object is freed and the thread has moved on to another one. Room of an object freed early is not
// reused before its whole slab is free. Objects may be freed on any thread.
//
// A class takes this memory by deriving from TNodePoolObject (its own operator new and delete); objects of
// derived classes get it too. Under AddressSanitizer each object gets a slab of its own, so that leaks, uses
// after free and writes past an object are reported as with the general allocator.

#include <cstddef>

namespace tidewell::htmlview {

void* NodePoolAllocate(std::size_t size);
void NodePoolFree(void* p, std::size_t size) noexcept;
// Slabs alive in the process (held by live objects or by a thread as its current slab), for tests.
long NodePoolSlabCount();

class TNodePoolObject {
 public:
  static void* operator new(std::size_t size) { return NodePoolAllocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { NodePoolFree(p, size); }
};

}  // namespace tidewell::htmlview
