#pragma once

// A list that keeps its first element (or first N) inside itself. Every table cell has a run of sections (mostly one),
// an indent manager (one edge a side while the cell is laid out) and text whose layout is mostly one line: kept inline,
// a long table's cells make no allocation for them, and a layout pass finds the entry beside the cell's other fields
// instead of in a block of its own. Entries are moved when the list grows; an entry that leaves the list (clear,
// pop_back, erase) is reset at once, so that what it owns is freed then.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tidewell::htmlview {

template <class T, uint32_t N = 1>
class TCompactList {
  static_assert(N >= 1);
  static_assert(std::is_default_constructible_v<T> && std::is_move_assignable_v<T>, "entries are moved");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  TCompactList() = default;
  TCompactList(const TCompactList& o) { *this = o; }
  TCompactList& operator=(const TCompactList& o) {
    if (this == &o) return *this;
    clear();
    Reserve(o.FSize);
    std::copy(o.begin(), o.end(), data());
    FSize = o.FSize;
    return *this;
  }
  TCompactList(TCompactList&& o) noexcept { *this = std::move(o); }
  TCompactList& operator=(TCompactList&& o) noexcept {
    if (this == &o) return *this;
    std::move(o.FInline, o.FInline + N, FInline);
    FHeap = std::move(o.FHeap);
    FSize = o.FSize;
    FCapacity = o.FCapacity;
    o.FSize = o.FCapacity = 0;
    return *this;
  }

  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  T* data() { return FHeap ? FHeap.get() : FInline; }
  const T* data() const { return FHeap ? FHeap.get() : FInline; }
  iterator begin() { return data(); }
  iterator end() { return data() + FSize; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + FSize; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& at(size_t i) {
    if (i >= FSize) throw std::out_of_range("TCompactList::at");
    return data()[i];
  }
  const T& at(size_t i) const {
    if (i >= FSize) throw std::out_of_range("TCompactList::at");
    return data()[i];
  }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[FSize - 1]; }
  const T& back() const { return data()[FSize - 1]; }

  void reserve(size_t n) { Reserve(static_cast<uint32_t>(n)); }
  void clear() {
    Vacate(0, FSize);
    FSize = 0;
  }
  void push_back(T value) {  // by value: the argument may be an entry of this list
    if (FSize == Capacity()) Reserve(FSize * 2);
    data()[FSize++] = std::move(value);
  }
  void pop_back() {
    --FSize;
    Vacate(FSize, FSize + 1);
  }
  iterator erase(iterator pos) {
    std::move(pos + 1, end(), pos);
    --FSize;
    Vacate(FSize, FSize + 1);
    return pos;
  }

 private:
  // Resets the entries [from, to) that left the list (plain values need nothing).
  void Vacate(uint32_t from, uint32_t to) {
    if constexpr (!std::is_trivially_copyable_v<T>)
      for (uint32_t i = from; i < to; ++i) data()[i] = T{};
  }
  uint32_t Capacity() const { return FHeap ? FCapacity : N; }
  void Reserve(uint32_t n) {
    if (n <= Capacity()) return;
    auto heap = std::make_unique<T[]>(n);
    std::move(begin(), end(), heap.get());
    FHeap = std::move(heap);
    FCapacity = n;
  }

  T FInline[N]{};
  std::unique_ptr<T[]> FHeap;
  uint32_t FSize = 0, FCapacity = 0;
};

}  // namespace tidewell::htmlview
