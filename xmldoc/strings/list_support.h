#pragma once

// Pieces shared by the library's lists: the quicksort they sort with and the string lists' growth rule.

namespace tidewell::xd_detail {

// Sorts positions l..r in place. `compare(i, j)` compares the items at two positions, `exchange(i, j)`
// swaps them. Recurses into the smaller part only, so the depth stays logarithmic.
template <typename Compare, typename Exchange>
void QuickSort(int l, int r, Compare& compare, Exchange& exchange) {
  while (l < r) {
    if (r - l == 1) break;
    int i = l;
    int j = r;
    int p = (l + r) / 2;
    do {
      while (i != p && compare(i, p) < 0) ++i;
      while (j != p && compare(j, p) > 0) --j;
      if (i <= j) {
        if (i != j) exchange(i, j);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - l > r - i) {
      if (i < r) QuickSort(i, r, compare, exchange);
      r = j;
    } else {
      if (l < j) QuickSort(l, j, compare, exchange);
      l = i;
    }
  }
  if (l < r && compare(l, r) > 0) exchange(l, r);
}

// Next capacity of a full string list: +4 up to 8, +16 up to 64, then half as much again.
inline int GrowStringListCapacity(int capacity) {
  if (capacity > 64) return capacity + capacity / 2;
  if (capacity > 8) return capacity + 16;
  return capacity + 4;
}

}  // namespace tidewell::xd_detail
