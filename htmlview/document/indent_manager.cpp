#include "htmlview/document/indent_manager.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <utility>

namespace tidewell::htmlview {

namespace {

// Up to this many bands a side the lists are walked; a cell's own layout has one edge a side, a block a few.
constexpr size_t kIndexedFrom = 16;
bool gIndexing = true;

// What a run of bands holds in floats (bands without ID); block edges count as empty.
struct TNode {
  int MinYT, MaxYB, MinYB, MaxX, MinX;
};
constexpr TNode kEmpty{INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX};

TNode Merge(const TNode& a, const TNode& b) {
  return {std::min(a.MinYT, b.MinYT), std::max(a.MaxYB, b.MaxYB), std::min(a.MinYB, b.MinYB),
          std::max(a.MaxX, b.MaxX), std::min(a.MinX, b.MinX)};
}

}  // namespace

// One side's bands as a tree over their list positions (a leaf per position, a node summing up its leaves),
// and the positions of the block edges in list order.
struct TIndentManager::TSideIndex {
  size_t Cap = 0;        // leaves
  size_t Built = 0;      // the list's length when the tree was last brought up to date
  size_t DirtyFrom = 0;  // the first position changed since then (SIZE_MAX: none)
  std::vector<TNode> T;
  std::vector<uint32_t> Edges;

  void Sync(const TIndentList& list) {
    const size_t n = list.size();
    size_t hi = std::max(n, Built);
    if (DirtyFrom >= hi) {
      DirtyFrom = SIZE_MAX;
      Built = n;
      return;
    }
    if (n > Cap) {
      Cap = std::bit_ceil(std::max<size_t>(n, 64));
      T.assign(2 * Cap, kEmpty);
      DirtyFrom = 0;
      hi = n;
      Edges.clear();
    }
    const size_t from = DirtyFrom;
    for (size_t i = from; i < hi; ++i) {
      const bool isFloat = i < n && list[i].ID == nullptr;
      T[Cap + i] = isFloat ? TNode{list[i].YT, list[i].YB, list[i].YB, list[i].X, list[i].X} : kEmpty;
    }
    for (size_t lo = (Cap + from) / 2, up = (Cap + hi - 1) / 2; lo >= 1; lo /= 2, up /= 2)
      for (size_t p = lo; p <= up; ++p) T[p] = Merge(T[2 * p], T[2 * p + 1]);
    while (!Edges.empty() && Edges.back() >= from) Edges.pop_back();
    for (size_t i = from; i < n; ++i)
      if (list[i].ID != nullptr) Edges.push_back(static_cast<uint32_t>(i));
    Built = n;
    DirtyFrom = SIZE_MAX;
  }

  const TNode& Root() const { return Cap ? T[1] : kEmpty; }

  // The position of the last block edge of `id`, -1 when there is none.
  int LastEdgeOf(const void* id, const TIndentList& list) const {
    if (id == nullptr) return -1;
    for (auto it = Edges.rbegin(); it != Edges.rend(); ++it)
      if (list[*it].ID == id) return static_cast<int>(*it);
    return -1;
  }

  // The greatest X (smallest with `least`) of the floats with YT <= y < YB; INT_MIN (INT_MAX) when none.
  int ExtremeXAt(int y, bool least) const {
    int best = least ? INT_MAX : INT_MIN;
    if (Cap == 0) return best;
    auto visit = [&](auto& self, size_t p) -> void {
      const TNode& nd = T[p];
      if (nd.MinYT > y || nd.MaxYB <= y || (least ? nd.MinX >= best : nd.MaxX <= best)) return;
      if (p >= Cap) {
        best = least ? nd.MinX : nd.MaxX;
        return;
      }
      // The later floats first: a float is placed beside the floats that reach its top, so the latest float
      // that reaches y is mostly the answer, and the earlier ones are then passed over whole.
      self(self, 2 * p + 1);
      self(self, 2 * p);
    };
    visit(visit, 1);
    return best;
  }

  // The smallest float bottom below y, INT_MAX when none.
  int MinYBBelow(int y) const {
    int best = INT_MAX;
    if (Cap == 0) return best;
    auto visit = [&](auto& self, size_t p) -> void {
      const TNode& nd = T[p];
      if (nd.MaxYB <= y || nd.MinYB >= best) return;
      if (p >= Cap) {
        best = nd.MinYB;
        return;
      }
      self(self, 2 * p);
      self(self, 2 * p + 1);
    };
    visit(visit, 1);
    return best;
  }

  // Calls f for the floats at positions `lo` and after, from the last to the first, leaving out those whose
  // bottom is at or above y or below `bound` (read anew at every step: f may lower it).
  template <class F>
  void VisitFromEnd(const TIndentList& list, size_t lo, int y, const int& bound, F& f) const {
    if (Cap == 0) return;
    auto visit = [&](auto& self, size_t p, size_t nodeLo, size_t nodeHi) -> void {
      if (nodeHi <= lo) return;
      const TNode& nd = T[p];
      if (nd.MaxYB <= y || nd.MinYB > bound) return;
      if (p >= Cap) {
        f(list[p - Cap]);
        return;
      }
      const size_t mid = (nodeLo + nodeHi) / 2;
      self(self, 2 * p + 1, mid, nodeHi);
      self(self, 2 * p, nodeLo, mid);
    };
    visit(visit, 1, 0, Cap);
  }
};

struct TIndentManager::TIndex {
  TSideIndex L, R;
};

void SetIndentManagerIndexing(bool on) {
  gIndexing = on;
}

TIndentManager::TIndentManager() = default;
TIndentManager::~TIndentManager() = default;

TIndentManager::TIndentManager(const TIndentManager& o)
    : LfEdge(o.LfEdge),
      Width(o.Width),
      ClipWidth(o.ClipWidth),
      L(o.L),
      R(o.R),
      CurrentID(o.CurrentID),
      LTopMin(o.LTopMin),
      RTopMin(o.RTopMin) {}

TIndentManager& TIndentManager::operator=(const TIndentManager& o) {
  if (this != &o) {
    LfEdge = o.LfEdge;
    Width = o.Width;
    ClipWidth = o.ClipWidth;
    L = o.L;
    R = o.R;
    CurrentID = o.CurrentID;
    LTopMin = o.LTopMin;
    RTopMin = o.RTopMin;
    FIndex.reset();
  }
  return *this;
}

const TIndentManager::TIndex* TIndentManager::Indexed() const {
  if (!gIndexing || (L.size() <= kIndexedFrom && R.size() <= kIndexedFrom)) return nullptr;
  if (!FIndex) FIndex = std::make_unique<TIndex>();
  FIndex->L.Sync(L);
  FIndex->R.Sync(R);
  return FIndex.get();
}

void TIndentManager::Changed(bool left, size_t from) {
  if (!FIndex) return;
  TSideIndex& s = left ? FIndex->L : FIndex->R;
  s.DirtyFrom = std::min(s.DirtyFrom, from);
}

template <class F>
int TIndentManager::WalkFloatsFromEnd(bool left, int y, const int& bound, F&& f) const {
  const TIndentList& list = left ? L : R;
  if (const TIndex* ix = Indexed()) {
    const TSideIndex& s = left ? ix->L : ix->R;
    const int own = s.LastEdgeOf(CurrentID, list);
    s.VisitFromEnd(list, static_cast<size_t>(own + 1), y, bound, f);
    return own;
  }
  for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
    const TIndentRec& r = list[static_cast<size_t>(i)];
    if (IsOwnEdge(r)) return i;
    if (r.ID == nullptr) f(r);
  }
  return -1;
}

void TIndentManager::Init(int lf, int wd) {
  LfEdge = lf;
  Width = wd;
  L.clear();
  R.clear();
  Changed(true, 0);
  Changed(false, 0);
  LTopMin = RTopMin = 0;
  CurrentID = nullptr;
}

void TIndentManager::Reset(int lf) {
  LfEdge = lf;
  CurrentID = nullptr;
}

int TIndentManager::SetLeftIndent(int xLeft, int y) {
  L.push_back({xLeft, y, kBlockEdgeBottom, CurrentID});
  Changed(true, L.size() - 1);
  return static_cast<int>(L.size()) - 1;
}

int TIndentManager::SetRightIndent(int xRight, int y) {
  R.push_back({xRight, y, kBlockEdgeBottom, CurrentID});
  Changed(false, R.size() - 1);
  return static_cast<int>(R.size()) - 1;
}

void TIndentManager::FreeLeftIndentRec(int i) {
  if (i < 0 || i >= LeftCount()) return;
  L.erase(L.begin() + i);
  Changed(true, static_cast<size_t>(i));
}

void TIndentManager::FreeRightIndentRec(int i) {
  if (i < 0 || i >= RightCount()) return;
  R.erase(R.begin() + i);
  Changed(false, static_cast<size_t>(i));
}

TIndentRec& TIndentManager::AddLeft(int yt, int yb, int w) {
  const int x = LeftEdge(yt) + w;
  L.push_back({x, yt, yb, nullptr});
  Changed(true, L.size() - 1);
  LTopMin = yt;
  return L.back();
}

TIndentRec& TIndentManager::AddRight(int yt, int yb, int w) {
  const int x = RightEdge(yt) - w;
  R.push_back({x, yt, yb, nullptr});
  Changed(false, R.size() - 1);
  RTopMin = yt;
  return R.back();
}

int TIndentManager::LeftEdge(int y) const {
  if (const TIndex* ix = Indexed()) {
    int best = ix->L.ExtremeXAt(y, false);
    for (uint32_t i : ix->L.Edges)
      if (const TIndentRec& r = L[i]; r.YT <= y && y < r.YB && r.ID == CurrentID) best = std::max(best, r.X);
    if (best != INT_MIN) return best;
    const int own = ix->L.LastEdgeOf(CurrentID, L);
    return own >= 0 ? L[static_cast<size_t>(own)].X : 0;
  }
  int best = INT_MIN;
  for (const TIndentRec& r : L)
    if (r.YT <= y && y < r.YB && Visible(r)) best = std::max(best, r.X);
  if (best != INT_MIN) return best;
  for (auto it = L.rbegin(); it != L.rend(); ++it)
    if (IsOwnEdge(*it)) return it->X;
  return 0;
}

int TIndentManager::RightEdge(int y) const {
  if (const TIndex* ix = Indexed()) {
    int best = ix->R.ExtremeXAt(y, true);
    for (uint32_t i : ix->R.Edges)
      if (const TIndentRec& r = R[i]; r.YT <= y && y < r.YB && r.ID == CurrentID) best = std::min(best, r.X);
    if (best != INT_MAX) return best;
    const int own = ix->L.LastEdgeOf(CurrentID, L);
    return own >= 0 ? L[static_cast<size_t>(own)].X + Width : Width;
  }
  int best = INT_MAX;
  for (const TIndentRec& r : R)
    if (r.YT <= y && y < r.YB && Visible(r)) best = std::min(best, r.X);
  if (best != INT_MAX) return best;
  for (auto it = L.rbegin(); it != L.rend(); ++it)
    if (IsOwnEdge(*it)) return it->X + Width;
  return Width;
}

int TIndentManager::AlignLeft(int& y, int w) {
  y = std::max(y, LTopMin);
  const int b = LeftEdge(y);
  if (RightEdge(y) >= b + w) return b + LfEdge;
  return PlaceBelow(y, w, true) + LfEdge;
}

int TIndentManager::AlignRight(int& y, int w) {
  y = std::max(y, RTopMin);
  const int b = RightEdge(y) - w;
  if (b >= LeftEdge(y)) return b + LfEdge;
  return PlaceBelow(y, w, false) + LfEdge;
}

int TIndentManager::PlaceBelow(int& y, int w, bool leftFloat) {
  // The candidates are the bottoms of the floats that form an edge just above their bottom and below which
  // the float fits; the highest candidate of each side wins. Without any, the float goes below every float
  // met, at the owner's edge.
  int e = y;
  struct TSide {
    bool Have = false;
    int Best = INT_MAX, Y = 0, X = 0;
  } left, right;
  auto walk = [&](bool onLeft, TSide& side) {
    return WalkFloatsFromEnd(onLeft, y, side.Best, [&](const TIndentRec& r) {
      if (!(y < r.YB && r.YB <= side.Best)) return;
      if ((onLeft ? LeftEdge(r.YB - 1) : RightEdge(r.YB - 1)) != r.X) return;
      e = std::max(e, r.YB);
      if (RightEdge(r.YB) - w >= LeftEdge(r.YB)) {
        side.Have = true;
        side.Best = side.Y = r.YB;
        side.X = leftFloat ? LeftEdge(r.YB) : RightEdge(r.YB) - w;
      }
    });
  };
  walk(true, left);
  walk(false, right);
  if (!left.Have && !right.Have) {
    // Below every float of the owner's met; floats from before the owner (an earlier block's, in the same
    // cell) still take their room: the float goes on down past their bottoms until it fits beside them or no
    // float is left there. Put at the owner's edge while one of them is still there, it would hide it.
    y = e;
    for (int next = GetNextWiderY(y); RightEdge(y) - w < LeftEdge(y) && next > y; next = GetNextWiderY(y)) y = next;
    if (leftFloat) return LeftEdge(y);
    return RightEdge(y) - w;
  }
  const TSide& chosen = !left.Have ? right : (!right.Have || left.Y < right.Y) ? left : right;
  y = chosen.Y;
  return chosen.X;
}

int TIndentManager::GetNextWiderY(int y) const {
  int v;
  if (const TIndex* ix = Indexed()) {
    v = std::min(ix->L.MinYBBelow(y), ix->R.MinYBBelow(y));
  } else {
    auto side = [y](const TIndentList& list) {
      int best = INT_MAX;
      for (const TIndentRec& r : list)
        if (r.ID == nullptr && r.YB > y) best = std::min(best, r.YB);
      return best;
    };
    v = std::min(side(L), side(R));
  }
  return v == INT_MAX ? y : v;
}

int TIndentManager::ImageBottom() const {
  if (const TIndex* ix = Indexed()) return std::max({0, ix->L.Root().MaxYB, ix->R.Root().MaxYB});
  int b = 0;
  for (const TIndentRec& r : L)
    if (r.ID == nullptr) b = std::max(b, r.YB);
  for (const TIndentRec& r : R)
    if (r.ID == nullptr) b = std::max(b, r.YB);
  return b;
}

void TIndentManager::GetClearY(int& cl, int& cr) const {
  auto clear = [](int lowest) { return lowest < 0 ? 0 : lowest + 1; };
  if (const TIndex* ix = Indexed()) {
    cl = clear(std::max(-1, ix->L.Root().MaxYB));
    cr = clear(std::max(-1, ix->R.Root().MaxYB));
    return;
  }
  auto side = [](const TIndentList& list) {
    int b = -1;
    for (const TIndentRec& r : list)
      if (r.ID == nullptr) b = std::max(b, r.YB);
    return b;
  };
  cl = clear(side(L));
  cr = clear(side(R));
}

void TIndentManager::AdjustY(int firstLeftIndex, int firstRightIndex, int y, int height) {
  auto side = [y, height](TIndentList& list, int first) {
    int s = 0;
    for (int i = std::max(first, 0); i < static_cast<int>(list.size()); ++i) {
      TIndentRec& r = list[static_cast<size_t>(i)];
      if (y < r.YT && r.YT < y + height) s = y + height - r.YT;
      r.YT += s;
      r.YB += s;
    }
  };
  side(L, firstLeftIndex);
  side(R, firstRightIndex);
  if (firstLeftIndex < LeftCount()) Changed(true, static_cast<size_t>(std::max(firstLeftIndex, 0)));
  if (firstRightIndex < RightCount()) Changed(false, static_cast<size_t>(std::max(firstRightIndex, 0)));
}

void TIndentManager::CutFloats(int firstLeftIndex, int firstRightIndex, int bottom) {
  auto side = [bottom](TIndentList& list, int first) {
    for (int i = std::max(first, 0); i < static_cast<int>(list.size()); ++i) {
      TIndentRec& r = list[static_cast<size_t>(i)];
      if (r.ID != nullptr) continue;
      r.YT = std::min(r.YT, bottom);
      r.YB = std::min(r.YB, bottom);
    }
  };
  side(L, firstLeftIndex);
  side(R, firstRightIndex);
  if (firstLeftIndex < LeftCount()) Changed(true, static_cast<size_t>(std::max(firstLeftIndex, 0)));
  if (firstRightIndex < RightCount()) Changed(false, static_cast<size_t>(std::max(firstRightIndex, 0)));
}

int TIndentManager::FloatsBottom(int firstLeftIndex, int firstRightIndex, int y) const {
  for (const auto& [list, first] : {std::pair<const TIndentList*, int>{&L, firstLeftIndex}, {&R, firstRightIndex}})
    for (int i = std::max(first, 0); i < static_cast<int>(list->size()); ++i)
      if (const TIndentRec& r = (*list)[static_cast<size_t>(i)]; r.ID == nullptr) y = std::max(y, r.YB);
  return y;
}

}  // namespace tidewell::htmlview
