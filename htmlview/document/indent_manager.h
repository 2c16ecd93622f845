#pragma once

// How far text and boxes must keep from a cell's edges at any document Y: the cell's own edges, the edges of
// the blocks being laid out in it (visible to their owner only) and the floats (visible to everyone).
// The lists only grow during a layout and are emptied by the next Init; each edge query is linear in the
// number of bands.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace tidewell::htmlview {

struct TIndentRec {
  int X = 0;
  int YT = 0;
  int YB = 0;
  const void* ID = nullptr;  // the block or cell of a block edge; nullptr for a float
};

// The bands of one side. The first one is kept inside the list: a table cell's own layout sets one edge on
// each side, and every cell has a manager, so a long table's cells allocate nothing for them.
class TIndentList {
 public:
  using iterator = TIndentRec*;
  using const_iterator = const TIndentRec*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  TIndentList() = default;
  TIndentList(const TIndentList& o) { *this = o; }
  TIndentList& operator=(const TIndentList& o) {
    if (this == &o) return *this;
    FSize = 0;
    Reserve(o.FSize);
    std::copy(o.begin(), o.end(), data());
    FSize = o.FSize;
    return *this;
  }

  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  TIndentRec* data() { return FHeap ? FHeap.get() : &FInline; }
  const TIndentRec* data() const { return FHeap ? FHeap.get() : &FInline; }
  iterator begin() { return data(); }
  iterator end() { return data() + FSize; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + FSize; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  TIndentRec& operator[](size_t i) { return data()[i]; }
  const TIndentRec& operator[](size_t i) const { return data()[i]; }
  TIndentRec& back() { return data()[FSize - 1]; }

  void clear() { FSize = 0; }
  void push_back(const TIndentRec& r) {
    if (FSize == Capacity()) Reserve(FSize * 2);
    data()[FSize++] = r;
  }
  iterator erase(iterator pos) {
    std::copy(pos + 1, end(), pos);
    --FSize;
    return pos;
  }

 private:
  uint32_t Capacity() const { return FHeap ? FCapacity : 1; }
  void Reserve(uint32_t n) {
    if (n <= Capacity()) return;
    auto heap = std::make_unique<TIndentRec[]>(n);
    std::copy(begin(), end(), heap.get());
    FHeap = std::move(heap);
    FCapacity = n;
  }
  TIndentRec FInline;
  std::unique_ptr<TIndentRec[]> FHeap;
  uint32_t FSize = 0, FCapacity = 0;
};

class TIndentManager {
 public:
  static constexpr int kBlockEdgeBottom = 9999999;

  void Init(int lf, int wd);
  void Reset(int lf);

  int SetLeftIndent(int xLeft, int y);
  int SetRightIndent(int xRight, int y);
  void FreeLeftIndentRec(int i);
  void FreeRightIndentRec(int i);

  TIndentRec& AddLeft(int yt, int yb, int w);
  TIndentRec& AddRight(int yt, int yb, int w);

  int LeftEdge(int y) const;
  int RightEdge(int y) const;
  int LeftIndent(int y) const { return LeftEdge(y) + LfEdge; }
  int RightSide(int y) const { return RightEdge(y) + LfEdge; }
  int AlignLeft(int& y, int w);
  int AlignRight(int& y, int w);
  int GetNextWiderY(int y) const;
  int ImageBottom() const;
  void GetClearY(int& cl, int& cr) const;
  void AdjustY(int firstLeftIndex, int firstRightIndex, int y, int height);

  int LeftCount() const { return static_cast<int>(L.size()); }
  int RightCount() const { return static_cast<int>(R.size()); }

  int LfEdge = 0;
  int Width = 0;
  int ClipWidth = 0;
  TIndentList L, R;
  const void* CurrentID = nullptr;
  int LTopMin = 0;
  int RTopMin = 0;

 private:
  bool Visible(const TIndentRec& r) const { return r.ID == nullptr || r.ID == CurrentID; }
};

}  // namespace tidewell::htmlview
