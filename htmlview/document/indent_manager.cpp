#include "htmlview/document/indent_manager.h"

#include <algorithm>
#include <climits>

namespace tidewell::htmlview {

void TIndentManager::Init(int lf, int wd) {
  LfEdge = lf;
  Width = wd;
  L.clear();
  R.clear();
  LTopMin = RTopMin = 0;
  CurrentID = nullptr;
}

void TIndentManager::Reset(int lf) {
  LfEdge = lf;
  CurrentID = nullptr;
}

int TIndentManager::SetLeftIndent(int xLeft, int y) {
  L.push_back({xLeft, y, kBlockEdgeBottom, CurrentID});
  return static_cast<int>(L.size()) - 1;
}

int TIndentManager::SetRightIndent(int xRight, int y) {
  R.push_back({xRight, y, kBlockEdgeBottom, CurrentID});
  return static_cast<int>(R.size()) - 1;
}

void TIndentManager::FreeLeftIndentRec(int i) {
  if (i >= 0 && i < LeftCount()) L.erase(L.begin() + i);
}

void TIndentManager::FreeRightIndentRec(int i) {
  if (i >= 0 && i < RightCount()) R.erase(R.begin() + i);
}

TIndentRec& TIndentManager::AddLeft(int yt, int yb, int w) {
  const int x = LeftEdge(yt) + w;
  L.push_back({x, yt, yb, nullptr});
  LTopMin = yt;
  return L.back();
}

TIndentRec& TIndentManager::AddRight(int yt, int yb, int w) {
  const int x = RightEdge(yt) - w;
  R.push_back({x, yt, yb, nullptr});
  RTopMin = yt;
  return R.back();
}

int TIndentManager::LeftEdge(int y) const {
  int best = INT_MIN;
  for (const TIndentRec& r : L)
    if (r.YT <= y && y < r.YB && Visible(r)) best = std::max(best, r.X);
  if (best != INT_MIN) return best;
  for (auto it = L.rbegin(); it != L.rend(); ++it)
    if (it->ID != nullptr && it->ID == CurrentID) return it->X;
  return 0;
}

int TIndentManager::RightEdge(int y) const {
  int best = INT_MAX;
  for (const TIndentRec& r : R)
    if (r.YT <= y && y < r.YB && Visible(r)) best = std::min(best, r.X);
  if (best != INT_MAX) return best;
  for (auto it = L.rbegin(); it != L.rend(); ++it)
    if (it->ID != nullptr && it->ID == CurrentID) return it->X + Width;
  return Width;
}

int TIndentManager::AlignLeft(int& y, int w) {
  y = std::max(y, LTopMin);
  const int b = LeftEdge(y);
  if (RightEdge(y) >= b + w) return b + LfEdge;
  int f = 0, e = y;
  int cy = 0, dl = 0, ry = 0, dr = 0;
  bool haveL = false, haveR = false;
  int bestL = INT_MAX, bestR = INT_MAX;
  for (auto it = L.rbegin(); it != L.rend(); ++it) {
    const TIndentRec& r = *it;
    if (r.ID == CurrentID && r.ID != nullptr) {
      f = r.X;
      break;
    }
    if (r.ID != nullptr) continue;
    if (y < r.YB && r.YB <= bestL && LeftEdge(r.YB - 1) == r.X) {
      e = std::max(e, r.YB);
      if (RightEdge(r.YB) - w >= LeftEdge(r.YB)) {
        haveL = true;
        bestL = cy = r.YB;
        dl = LeftEdge(r.YB);
      }
    }
  }
  for (auto it = R.rbegin(); it != R.rend(); ++it) {
    const TIndentRec& r = *it;
    if (r.ID == CurrentID && r.ID != nullptr) break;
    if (r.ID != nullptr) continue;
    if (y < r.YB && r.YB <= bestR && RightEdge(r.YB - 1) == r.X) {
      e = std::max(e, r.YB);
      if (RightEdge(r.YB) - w >= LeftEdge(r.YB)) {
        haveR = true;
        bestR = ry = r.YB;
        dr = LeftEdge(r.YB);
      }
    }
  }
  int x;
  if (!haveL && !haveR) {
    x = f;
    y = e;
  } else if (!haveL) {
    x = dr;
    y = ry;
  } else if (!haveR || cy < ry) {
    x = dl;
    y = cy;
  } else {
    x = dr;
    y = ry;
  }
  return x + LfEdge;
}

int TIndentManager::AlignRight(int& y, int w) {
  y = std::max(y, RTopMin);
  const int b = RightEdge(y) - w;
  if (b >= LeftEdge(y)) return b + LfEdge;
  int fallback = Width - w, e = y;
  int cy = 0, dl = 0, ry = 0, dr = 0;
  bool haveL = false, haveR = false;
  int bestL = INT_MAX, bestR = INT_MAX;
  for (auto it = L.rbegin(); it != L.rend(); ++it) {
    const TIndentRec& r = *it;
    if (r.ID == CurrentID && r.ID != nullptr) break;
    if (r.ID != nullptr) continue;
    if (y < r.YB && r.YB <= bestL && LeftEdge(r.YB - 1) == r.X) {
      e = std::max(e, r.YB);
      if (RightEdge(r.YB) - w >= LeftEdge(r.YB)) {
        haveL = true;
        bestL = cy = r.YB;
        dl = RightEdge(r.YB) - w;
      }
    }
  }
  for (auto it = R.rbegin(); it != R.rend(); ++it) {
    const TIndentRec& r = *it;
    if (r.ID == CurrentID && r.ID != nullptr) {
      fallback = r.X - w;
      break;
    }
    if (r.ID != nullptr) continue;
    if (y < r.YB && r.YB <= bestR && RightEdge(r.YB - 1) == r.X) {
      e = std::max(e, r.YB);
      if (RightEdge(r.YB) - w >= LeftEdge(r.YB)) {
        haveR = true;
        bestR = ry = r.YB;
        dr = RightEdge(r.YB) - w;
      }
    }
  }
  int x;
  if (!haveL && !haveR) {
    x = fallback;
    y = e;
  } else if (!haveL) {
    x = dr;
    y = ry;
  } else if (!haveR || cy < ry) {
    x = dl;
    y = cy;
  } else {
    x = dr;
    y = ry;
  }
  return x + LfEdge;
}

int TIndentManager::GetNextWiderY(int y) const {
  auto side = [y](const TIndentList& list) {
    int best = INT_MAX;
    for (const TIndentRec& r : list)
      if (r.ID == nullptr && r.YB > y) best = std::min(best, r.YB);
    return best;
  };
  const int v = std::min(side(L), side(R));
  return v == INT_MAX ? y : v;
}

int TIndentManager::ImageBottom() const {
  int b = 0;
  for (const TIndentRec& r : L)
    if (r.ID == nullptr) b = std::max(b, r.YB);
  for (const TIndentRec& r : R)
    if (r.ID == nullptr) b = std::max(b, r.YB);
  return b;
}

void TIndentManager::GetClearY(int& cl, int& cr) const {
  auto side = [](const TIndentList& list) {
    int b = -1;
    for (const TIndentRec& r : list)
      if (r.ID == nullptr) b = std::max(b, r.YB);
    return b < 0 ? 0 : b + 1;
  };
  cl = side(L);
  cr = side(R);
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
}

}  // namespace tidewell::htmlview
