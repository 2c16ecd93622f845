// Plain kernels: reductions, statistics, median and sorting.

#include <cfloat>
#include <cmath>
#include <vector>

#include "matrix/kernel_addressing.h"
#include "matrix/matrix_errors.h"
#include "matrix/numeric_utils.h"
#include "matrix/simple_matrix_operations.h"

namespace tidewell::plain {

namespace {

void CheckStatistics(int width, int height) {
  TW_MATRIX_ASSERT(width > 0 && height > 0, "No data assigned");
}

// Column sums in row order, one per column.
std::vector<double> ColumnSums(const double* Src, TLineWidth LineWidth, int width, int height) {
  std::vector<double> sums(static_cast<std::size_t>(width), 0.0);
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    for (int x = 0; x < width; ++x) sums[x] += s[x];
  }
  return sums;
}

double RowSum(const double* row, int width) {
  double sum = 0;
  for (int x = 0; x < width; ++x) sum += row[x];
  return sum;
}

double VarianceDivisor(int n, bool Unbiased) {
  if (!Unbiased) return n;
  return n == 1 ? 1 : n - 1;
}

// Mean and variance of every row (RowWise) or column, handed to emit(index, mean, variance).
template <typename Emit>
void MeanVariancePass(const double* Src, TLineWidth LineWidth, int width, int height, bool RowWise, bool Unbiased,
                      Emit emit) {
  if (RowWise) {
    const double divisor = VarianceDivisor(width, Unbiased);
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      const double mean = RowSum(s, width) / width;
      double dev = 0;
      for (int x = 0; x < width; ++x) dev += (s[x] - mean) * (s[x] - mean);
      emit(y, mean, dev / divisor);
    }
    return;
  }
  std::vector<double> means = ColumnSums(Src, LineWidth, width, height);
  for (double& m : means) m /= height;
  std::vector<double> devs(static_cast<std::size_t>(width), 0.0);
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    for (int x = 0; x < width; ++x) devs[x] += (s[x] - means[x]) * (s[x] - means[x]);
  }
  const double divisor = VarianceDivisor(height, Unbiased);
  for (int x = 0; x < width; ++x) emit(x, means[x], devs[x] / divisor);
}

// Median of n values gathered in buf (reordered).
double MedianOf(double* buf, int n) {
  const int k = n / 2;
  const double upper = KthSmallest(buf, n, static_cast<std::uint32_t>(k));
  if (n % 2 != 0) return upper;
  const double lower = KthSmallest(buf, n, static_cast<std::uint32_t>(k - 1));
  const double mean = (upper + lower) / 2;
  // Two large finite values may overflow their sum; halving first keeps the mean finite.
  if (std::isinf(mean) && std::isfinite(upper) && std::isfinite(lower)) return upper / 2 + lower / 2;
  return mean;
}

}  // namespace

double KernelMax(const double* Src, int width, int height, TLineWidth LineWidth) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= 8 * TLineWidth{width}, "Dimension error");
  double best = -DBL_MAX;
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    for (int x = 0; x < width; ++x)
      if (best <= s[x]) best = s[x];
  }
  return best;
}

double KernelMin(const double* Src, int width, int height, TLineWidth LineWidth) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= 8 * TLineWidth{width}, "Dimension error");
  double best = DBL_MAX;
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    for (int x = 0; x < width; ++x)
      if (s[x] <= best) best = s[x];
  }
  return best;
}

double KernelElementwiseNorm2(const double* Src, TLineWidth LineWidth, int width, int height, bool DoSqrt) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= 8 * TLineWidth{width}, "Dimension error");
  double sum = 0;
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    for (int x = 0; x < width; ++x) sum += s[x] * s[x];
  }
  return DoSqrt ? std::sqrt(sum) : sum;
}

void KernelNormalize(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height, bool RowWise) {
  const TLineWidth need = 8 * TLineWidth{width};
  TW_MATRIX_ASSERT(destLineWidth >= need && LineWidth >= need && width > 0 && height > 0, "Dimension error");
  if (RowWise) {
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      double sum = 0;
      for (int x = 0; x < width; ++x) sum += s[x] * s[x];
      // A row of zeros has no direction: it stays zero instead of becoming NaN.
      const double factor = sum > 0 ? 1 / std::sqrt(sum) : 0;
      double* d = RowOf(dest, destLineWidth, y);
      for (int x = 0; x < width; ++x) d[x] = s[x] * factor;
    }
    return;
  }
  std::vector<double> factors(static_cast<std::size_t>(width), 0.0);
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    for (int x = 0; x < width; ++x) factors[x] += s[x] * s[x];
  }
  for (double& f : factors) f = f > 0 ? 1 / std::sqrt(f) : 0;
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    double* d = RowOf(dest, destLineWidth, y);
    for (int x = 0; x < width; ++x) d[x] = s[x] * factors[x];
  }
}

void KernelSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
               bool RowWise) {
  CheckStatistics(width, height);
  if (RowWise) {
    for (int y = 0; y < height; ++y) *RowOf(dest, destLineWidth, y) = RowSum(RowOf(Src, LineWidth, y), width);
    return;
  }
  const std::vector<double> sums = ColumnSums(Src, LineWidth, width, height);
  for (int x = 0; x < width; ++x) dest[x] = sums[x];
}

void KernelMean(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise) {
  CheckStatistics(width, height);
  if (RowWise) {
    for (int y = 0; y < height; ++y) *RowOf(dest, destLineWidth, y) = RowSum(RowOf(Src, LineWidth, y), width) / width;
    return;
  }
  const std::vector<double> sums = ColumnSums(Src, LineWidth, width, height);
  for (int x = 0; x < width; ++x) dest[x] = sums[x] / height;
}

void KernelVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                    int height, bool RowWise, bool Unbiased) {
  CheckStatistics(width, height);
  MeanVariancePass(Src, LineWidth, width, height, RowWise, Unbiased, [&](int i, double, double variance) {
    if (RowWise)
      *RowOf(dest, destLineWidth, i) = variance;
    else
      dest[i] = variance;
  });
}

void KernelMeanVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                        int height, bool RowWise, bool Unbiased) {
  CheckStatistics(width, height);
  TW_MATRIX_ASSERT(!RowWise || destLineWidth >= 16, "Results linewidth is too short");
  MeanVariancePass(Src, LineWidth, width, height, RowWise, Unbiased, [&](int i, double mean, double variance) {
    if (RowWise) {
      double* d = RowOf(dest, destLineWidth, i);
      d[0] = mean;
      d[1] = variance;
    } else {
      dest[i] = mean;
      RowOf(dest, destLineWidth, 1)[i] = variance;
    }
  });
}

void KernelMedian(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                  int height, bool RowWise, double* tmp) {
  CheckStatistics(width, height);
  const int n = RowWise ? width : height;
  std::vector<double> own;
  if (tmp == nullptr) {
    own.resize(static_cast<std::size_t>(n));
    tmp = own.data();
  }
  if (RowWise) {
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      for (int x = 0; x < width; ++x) tmp[x] = s[x];
      *RowOf(dest, destLineWidth, y) = MedianOf(tmp, n);
    }
    return;
  }
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) tmp[y] = RowOf(Src, LineWidth, y)[x];
    dest[x] = MedianOf(tmp, n);
  }
}

void KernelSort(double* A, TLineWidth LineWidth, int width, int height, bool RowWise, double* tmp) {
  TW_MATRIX_ASSERT(width >= 1 && height > 0, "No data assigned");
  if (RowWise) {
    for (int y = 0; y < height; ++y) SortDoubles(RowOf(A, LineWidth, y), width);
    return;
  }
  std::vector<double> own;
  if (tmp == nullptr) {
    own.resize(static_cast<std::size_t>(height));
    tmp = own.data();
  }
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) tmp[y] = RowOf(A, LineWidth, y)[x];
    SortDoubles(tmp, height);
    for (int y = 0; y < height; ++y) RowOf(A, LineWidth, y)[x] = tmp[y];
  }
}

void KernelCumulativeSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                         int height, bool RowWise) {
  CheckStatistics(width, height);
  if (RowWise) {
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      double* d = RowOf(dest, destLineWidth, y);
      double sum = 0;
      for (int x = 0; x < width; ++x) {
        sum += s[x];
        d[x] = sum;
      }
    }
    return;
  }
  std::vector<double> sums(static_cast<std::size_t>(width), 0.0);
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    double* d = RowOf(dest, destLineWidth, y);
    for (int x = 0; x < width; ++x) {
      sums[x] += s[x];
      d[x] = sums[x];
    }
  }
}

void KernelDiff(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise) {
  CheckStatistics(width, height);
  if (RowWise) {
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      double* d = RowOf(dest, destLineWidth, y);
      for (int x = 0; x < width - 1; ++x) d[x] = s[x + 1] - s[x];
    }
    return;
  }
  for (int y = 0; y < height - 1; ++y) {
    const double* s0 = RowOf(Src, LineWidth, y);
    const double* s1 = RowOf(Src, LineWidth, y + 1);
    double* d = RowOf(dest, destLineWidth, y);
    for (int x = 0; x < width; ++x) d[x] = s1[x] - s0[x];
  }
}

}  // namespace tidewell::plain
