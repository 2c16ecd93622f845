#pragma once

// How far text and boxes must keep from a cell's edges at any document Y: the cell's own edges, the edges of
// the blocks being laid out in it (visible to their owner only) and the floats (visible to everyone).
// The lists only grow during a layout and are emptied by the next Init. A list of more than a few bands (a
// page of many floats) gets an index of its floats, so that an edge query costs the logarithm of their number
// plus the floats that reach the queried Y, and placing a float looks only at the floats that end below it;
// the answers are those of a walk over the whole list.

#include <cstddef>
#include <memory>
#include <vector>

#include "htmlview/document/compact_list.h"

namespace tidewell::htmlview {

struct TIndentRec {
  int X = 0;
  int YT = 0;
  int YB = 0;
  const void* ID = nullptr;  // the block or cell of a block edge; nullptr for a float
};

// The bands of one side (a table cell's own layout sets one edge a side: kept inline).
using TIndentList = TCompactList<TIndentRec>;

class TIndentManager {
 public:
  static constexpr int kBlockEdgeBottom = 9999999;

  TIndentManager();
  ~TIndentManager();
  // A copy has the bands; its index is built again when it is first asked.
  TIndentManager(const TIndentManager& o);
  TIndentManager& operator=(const TIndentManager& o);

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
  // The floats from these indices on end at `bottom` at the latest: a box that hides its overflow cuts them
  // there, and the content after it does not wrap round what is not shown.
  void CutFloats(int firstLeftIndex, int firstRightIndex, int bottom);
  // The lowest bottom of the floats from these indices on (`y` when none is lower).
  int FloatsBottom(int firstLeftIndex, int firstRightIndex, int y) const;

  int LeftCount() const { return static_cast<int>(L.size()); }
  int RightCount() const { return static_cast<int>(R.size()); }

  int LfEdge = 0;
  int Width = 0;
  int ClipWidth = 0;
  // The bands, read-only outside the manager: it keeps an index of them.
  TIndentList L, R;
  const void* CurrentID = nullptr;
  int LTopMin = 0;
  int RTopMin = 0;

 private:
  bool Visible(const TIndentRec& r) const { return r.ID == nullptr || r.ID == CurrentID; }
  bool IsOwnEdge(const TIndentRec& r) const { return r.ID != nullptr && r.ID == CurrentID; }
  struct TSideIndex;
  struct TIndex;
  // The index of both sides, brought up to date with the lists; null while both lists are short.
  const TIndex* Indexed() const;
  // The lists changed from position `from` on.
  void Changed(bool left, size_t from);
  // Calls f(band) for the floats of one side that come after the owner's own last band of that side, from
  // the last to the first, leaving out floats that end at or above y or below `bound` (f would pass them
  // over); returns the position of the owner's band, -1 when it has none.
  template <class F>
  int WalkFloatsFromEnd(bool left, int y, const int& bound, F&& f) const;
  // Floats placed below the others: where a float of width w goes when it does not fit at y.
  int PlaceBelow(int& y, int w, bool leftFloat);
  mutable std::unique_ptr<TIndex> FIndex;
};

// The index of long band lists is used unless turned off here (tests compare the answers both ways).
void SetIndentManagerIndexing(bool on);

}  // namespace tidewell::htmlview
