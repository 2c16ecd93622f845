#pragma once

// How far text and boxes must keep from a cell's edges at any document Y: the cell's own edges, the edges of
// the blocks being laid out in it (visible to their owner only) and the floats (visible to everyone).
// The lists only grow during a layout and are emptied by the next Init; each edge query is linear in the
// number of bands.

#include <memory>
#include <vector>

#include "htmlview/document/inline_list.h"

namespace tidewell::htmlview {

struct TIndentRec {
  int X = 0;
  int YT = 0;
  int YB = 0;
  const void* ID = nullptr;  // the block or cell of a block edge; nullptr for a float
};

// The bands of one side (a table cell's own layout sets one edge a side: kept inline).
using TIndentList = TInlineList<TIndentRec>;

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
