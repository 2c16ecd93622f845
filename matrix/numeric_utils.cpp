#include "matrix/numeric_utils.h"

#include <cmath>
#include <utility>

#include "matrix/matrix_errors.h"

namespace tidewell {

namespace {

// A total order over doubles in which not-a-number values come before every number. For a numeric pivot it
// behaves exactly like "a < b or unordered", which lets the scans pass over not-a-number elements; unlike that
// rule it also stops a scan at a not-a-number pivot, so the pivot keeps serving as the sentinel of the scan.
bool Before(double a, double b) {
  return a < b || (std::isnan(a) && !std::isnan(b));
}

void QuickSort(double* v, int lo, int hi) {
  while (lo < hi) {
    const double pivot = v[lo + (hi - lo) / 2];
    int i = lo;
    int j = hi;
    do {
      while (Before(v[i], pivot)) ++i;
      while (Before(pivot, v[j])) --j;
      if (i <= j) {
        std::swap(v[i], v[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // The two ranges are independent; recursing into the smaller one keeps the stack depth logarithmic.
    if (j - lo < hi - i) {
      if (lo < j) QuickSort(v, lo, j);
      lo = i;
    } else {
      if (i < hi) QuickSort(v, i, hi);
      hi = j;
    }
  }
}

}  // namespace

void SortDoubles(double* values, int count) {
  if (count < 2) return;
  QuickSort(values, 0, count - 1);
}

double KthSmallest(double* values, int count, std::uint32_t k) {
  if (count <= 0) return 0;
  TW_MATRIX_ASSERT(k < static_cast<std::uint32_t>(count), "k out of range");
  double* a = values;
  const int kk = static_cast<int>(k);
  int l = 0;
  int r = count - 1;
  while (r > l + 1) {
    const int mid = static_cast<int>((static_cast<unsigned>(l) + static_cast<unsigned>(r)) >> 1);
    std::swap(a[mid], a[l + 1]);
    if (Before(a[r], a[l])) std::swap(a[l], a[r]);
    if (Before(a[r], a[l + 1])) std::swap(a[l + 1], a[r]);
    if (Before(a[l + 1], a[l])) std::swap(a[l], a[l + 1]);
    int i = l + 1;
    int j = r;
    const double pivot = a[l + 1];
    for (;;) {
      do ++i;
      while (Before(a[i], pivot));
      do --j;
      while (Before(pivot, a[j]));
      if (j < i) break;
      std::swap(a[i], a[j]);
    }
    a[l + 1] = a[j];
    a[j] = pivot;
    if (j >= kk) r = j - 1;
    if (j <= kk) l = i;
  }
  if (r == l + 1 && Before(a[r], a[l])) std::swap(a[l], a[r]);
  return a[kk];
}

double MachineEps(double x) {
  return x * cMachineEpsilon;
}

int BlockSizePow2(int a, int b) {
  const int m = a < b ? a : b;
  if (m <= 1) return 1;
  int p = 1;
  // 2^31 does not fit in an int: doubling past 2^30 would overflow (to 0, and then loop for ever), so a
  // minimum above 2^30 gets 2^30, the largest power of two there is.
  while (p < m && p < (1 << 30)) p <<= 1;
  return p;
}

}  // namespace tidewell
