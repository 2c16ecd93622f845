#include "matrix/linear_equations.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "matrix/kernel_addressing.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"
#include "matrix/numeric_utils.h"

namespace tidewell {

namespace {

// Pivots at or below this magnitude cannot be inverted without overflow.
constexpr double cAbsolutePivotLimit = 2.5 * DBL_MIN;
// Block size of the Schur complement updates and the size of their preallocated work block.
constexpr int cLUBlockSize = 48;

struct TAlignedBuffer {
  std::unique_ptr<void, TFreeDeleter> block;
  double* data = nullptr;
};

TAlignedBuffer AllocAligned(std::int64_t bytes, bool zeroed) {
  TAlignedBuffer buf;
  void* mem = nullptr;
  buf.data = zeroed ? KernelAllocAlignedZeroed(bytes, mem) : KernelAllocAligned(bytes, mem);
  buf.block.reset(mem);
  if (buf.data == nullptr) throw std::bad_alloc();
  return buf;
}

struct TLUContext {
  const TLinEquProgress* progress = nullptr;
  int n = 0;
  int counter = 0;
  double* work = nullptr;
  TLineWidth lineWidth = 0;
  int sign = 1;
};

TLinEquResult FactorColumn(double* A, int height, int* pivots, TLUContext& ctx) {
  const TLineWidth lw = ctx.lineWidth;
  double best = 0;
  int row = -1;
  for (int r = 0; r < height; ++r) {
    const double v = std::fabs(*RowOf(A, lw, r));
    if (v > best) {
      best = v;
      row = r;
    }
  }
  pivots[0] = row;
  if (row < 0 || best <= cAbsolutePivotLimit) return TLinEquResult::leSingular;
  const double pivot = *RowOf(A, lw, row);
  KernelScaleAndAdd(A, lw, 1, height, 0, 1 / pivot);
  if (row != 0) {
    *RowOf(A, lw, row) = *A;
    ctx.sign = -ctx.sign;
  }
  *A = pivot;
  if (ctx.progress != nullptr && *ctx.progress) {
    ++ctx.counter;
    (*ctx.progress)(static_cast<int>(std::int64_t{ctx.counter} * 100 / ctx.n));
  }
  return TLinEquResult::leOk;
}

// Factorises a panel width columns wide and height (>= width) rows high; pivot entries are relative to its
// first row.
TLinEquResult FactorPanel(double* A, int width, int height, int* pivots, TLUContext& ctx) {
  const TLineWidth lw = ctx.lineWidth;
  const int mn = std::min(width, height);
  if (mn <= 1) return FactorColumn(A, height, pivots, ctx);
  const int w1 = mn / 2;
  const int w2 = width - w1;
  if (FactorPanel(A, w1, height, pivots, ctx) == TLinEquResult::leSingular) return TLinEquResult::leSingular;

  for (int i = 0; i < w1; ++i)
    if (pivots[i] != i) KernelSwapRows(RowOf(A, lw, i) + w1, RowOf(A, lw, pivots[i]) + w1, w2);

  // A12 := inverse(L11) * A12, row by row; each element subtracts its terms in ascending order.
  if (w2 > 1) {
    for (int d = 1; d < w1; ++d) {
      double* __restrict target = RowOf(A, lw, d) + w1;
      const double* l = RowOf(A, lw, d);
      for (int k = 0; k < d; ++k) {
        const double f = l[k];
        const double* __restrict source = RowOf(A, lw, k) + w1;
        for (int c = 0; c < w2; ++c) target[c] -= f * source[c];
      }
    }
  }

  const int h2 = height - w1;
  double* A21 = RowOf(A, lw, w1);
  double* A12 = A + w1;
  double* A22 = RowOf(A, lw, w1) + w1;
  if (w2 > cLUBlockSize || h2 > cLUBlockSize) {
    KernelMultBlocked(A22, lw, A21, A12, w1, h2, w2, w1, lw, lw, cLUBlockSize, TMatrixMultDestOperation::doSub,
                      ctx.work);
  } else {
    const TLineWidth productLineWidth = 8 * TLineWidth{(w2 + 1) / 2 * 2};
    KernelMult(ctx.work, productLineWidth, A21, A12, w1, h2, w2, w1, lw, lw);
    KernelSub(A22, lw, A22, ctx.work, w2, h2, lw, productLineWidth);
  }

  if (FactorPanel(A22, w2, h2, pivots + w1, ctx) == TLinEquResult::leSingular) return TLinEquResult::leSingular;
  for (int i = w1; i < width; ++i) pivots[i] += w1;
  for (int i = w1; i < mn; ++i)
    if (pivots[i] != i) KernelSwapRows(RowOf(A, lw, i), RowOf(A, lw, pivots[i]), w1);
  return TLinEquResult::leOk;
}

// Singularity that the pivots do not show. Rounding leaves the last pivots of a singular matrix at a few units of
// machine epsilon times its magnitude rather than at zero, so a test on the pivots alone either misses such a
// matrix or, made relative to the largest element, refuses matrices that are merely badly scaled (diag(1, 1e-300)
// solves exactly). Singularity does not change under scaling of rows and columns, so the test looks at the matrix
// equilibrated by powers of two - every row's and then every column's largest magnitude in [0.5, 1) - and calls
// it singular when the condition number (1-norm) of that matrix reaches 1 / (n eps).
struct TEquilibration {
  std::vector<int> rowExp, colExp;  // element (r, c) of the equilibrated matrix is a(r, c) 2^(rowExp[r] + colExp[c])
  double norm = 0;                  // its 1-norm
  bool usable = false;              // false: a zero row or column, or an element that is not finite
};

TEquilibration Equilibrate(const double* A, TLineWidth lw, int n) {
  TEquilibration e;
  e.rowExp.assign(static_cast<std::size_t>(n), 0);
  e.colExp.assign(static_cast<std::size_t>(n), 0);
  std::vector<double> colMax(static_cast<std::size_t>(n), 0.0);
  for (int r = 0; r < n; ++r) {
    const double* row = RowOf(A, lw, r);
    double m = 0;
    for (int c = 0; c < n; ++c) {
      const double v = std::fabs(row[c]);
      if (!(v <= m)) m = v;
    }
    if (!(m > 0) || !std::isfinite(m)) return e;
    int exponent = 0;
    std::frexp(m, &exponent);
    e.rowExp[r] = -exponent;
    for (int c = 0; c < n; ++c) colMax[c] = std::max(colMax[c], std::ldexp(std::fabs(row[c]), e.rowExp[r]));
  }
  for (int c = 0; c < n; ++c) {
    if (!(colMax[c] > 0)) return e;
    int exponent = 0;
    std::frexp(colMax[c], &exponent);
    e.colExp[c] = -exponent;
  }
  std::vector<double> sums(static_cast<std::size_t>(n), 0.0);
  for (int r = 0; r < n; ++r) {
    const double* row = RowOf(A, lw, r);
    for (int c = 0; c < n; ++c) sums[c] += std::ldexp(std::fabs(row[c]), e.rowExp[r] + e.colExp[c]);
  }
  e.norm = *std::max_element(sums.begin(), sums.end());
  e.usable = true;
  return e;
}

// The inverse built from the factors of LUDecomposeInPlace: row i of U^-1 L^-1 in rows (line width 8 times n
// rounded up to an even count); its column r is column origin[r] of the inverse.
struct TFactorInverse {
  TAlignedBuffer rows;
  TLineWidth lineWidth = 0;
  std::vector<int> origin;
};

TFactorInverse InverseFromFactors(const double* lu0, TLineWidth lw, int n, const int* pivots) {
  TFactorInverse inv;
  const TLineWidth wl = 8 * TLineWidth{(n + 1) / 2 * 2};
  inv.lineWidth = wl;
  inv.rows = AllocAligned(wl * n, false);
  // Both triangular inverses are built on whole rows, a block of rows at a time: what earlier blocks contribute
  // is one blocked product (through the kernels), the rest a short substitution.
  TAlignedBuffer work;
  if (n > cLUBlockSize) work = AllocAligned(BlockedMultMemSize(cLUBlockSize), true);
  double* y = inv.rows.data;
  // Y = L^-1: row i is e_i minus the sum over j < i of L[i][j] times row j; row j is zero right of column j.
  for (int i0 = 0; i0 < n; i0 += cLUBlockSize) {
    const int i1 = std::min(n, i0 + cLUBlockSize);
    for (int i = i0; i < i1; ++i) std::fill(RowOf(y, wl, i), RowOf(y, wl, i) + n, 0.0);
    if (i0 > 0)
      KernelMultBlocked(RowOf(y, wl, i0), wl, RowOf(lu0, lw, i0), y, i0, i1 - i0, i0, i0, lw, wl, cLUBlockSize,
                        TMatrixMultDestOperation::doSub, work.data);
    for (int i = i0; i < i1; ++i) {
      double* __restrict yi = RowOf(y, wl, i);
      const double* l = RowOf(lu0, lw, i);
      for (int j = i0; j < i; ++j) {
        const double f = l[j];
        const double* __restrict yj = RowOf(y, wl, j);
        for (int c = 0; c < j; ++c) yi[c] -= f * yj[c];
        yi[j] -= f;
      }
      yi[i] = 1;
    }
  }
  // X = U^-1 Y from the bottom: row i is (row i of Y minus the sum over j > i of U[i][j] times row j) / U[i][i].
  for (int i1 = n; i1 > 0; i1 -= cLUBlockSize) {
    const int i0 = std::max(0, i1 - cLUBlockSize);
    if (i1 < n)
      KernelMultBlocked(RowOf(y, wl, i0), wl, RowOf(lu0, lw, i0) + i1, RowOf(y, wl, i1), n - i1, i1 - i0, n, n - i1, lw,
                        wl, cLUBlockSize, TMatrixMultDestOperation::doSub, work.data);
    for (int i = i1 - 1; i >= i0; --i) {
      double* __restrict x = RowOf(y, wl, i);
      const double* u = RowOf(lu0, lw, i);
      for (int j = i + 1; j < i1; ++j) {
        const double f = u[j];
        const double* __restrict xj = RowOf(y, wl, j);
        for (int c = 0; c < n; ++c) x[c] -= f * xj[c];
      }
      const double d = u[i];
      for (int c = 0; c < n; ++c) x[c] /= d;
    }
  }
  // Column r of U^-1 L^-1 belongs to the column of the inverse whose unit vector the interchanges move to row r.
  inv.origin.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) inv.origin[i] = i;
  for (int i = 0; i < n; ++i) std::swap(inv.origin[i], inv.origin[pivots[i]]);
  return inv;
}

// The condition number (1-norm) of the equilibrated matrix M = R A C from A's inverse: element (i, j) of M^-1 is
// that of A^-1 times 2^-(colExp[i] + rowExp[j]).
double EquilibratedCondition(const TFactorInverse& inv, int n, const TEquilibration& e) {
  double inverseNorm = 0;
  for (int r = 0; r < n; ++r) {
    double sum = 0;
    for (int i = 0; i < n; ++i)
      sum += std::ldexp(std::fabs(RowOf(inv.rows.data, inv.lineWidth, i)[r]), -(e.colExp[i] + e.rowExp[inv.origin[r]]));
    if (!(sum <= inverseNorm)) inverseNorm = sum;
  }
  return e.norm * inverseNorm;
}

TLinEquResult Decompose(double* A, TLineWidth LineWidth, int n, const TLinEquProgress& progress, int* pivots,
                        TLUContext& ctx) {
  std::fill(pivots, pivots + n, 0);
  // Panels are as tall as the matrix, so beyond the block size every matrix reaches the blocked product and
  // needs its full work area. Below, each Schur update is a direct product of fewer than n x (n + 2) elements.
  const std::int64_t workBytes =
      n <= cLUBlockSize + 1 ? 8 * std::int64_t{n} * (n + 2) : BlockedMultMemSize(cLUBlockSize);
  TAlignedBuffer work = AllocAligned(workBytes, true);
  ctx.progress = &progress;
  ctx.n = n;
  ctx.work = work.data;
  ctx.lineWidth = LineWidth;
  return FactorPanel(A, n, n, pivots, ctx);
}

// The one verdict of the decomposition, the inversion and the solver: singular when a pivot cannot be divided by,
// or when the condition of the matrix as e equilibrates it (taken before the factors overwrite it), computed from
// the inverse the factors give, reaches 1 / (n eps). The inverse is handed to inverse when the caller wants it.
TLinEquResult DecomposeChecked(double* A, TLineWidth LineWidth, int n, const TLinEquProgress& progress, int* pivots,
                               const TEquilibration& e, TFactorInverse* inverse = nullptr) {
  TLUContext ctx;
  if (Decompose(A, LineWidth, n, progress, pivots, ctx) == TLinEquResult::leSingular || !e.usable)
    return TLinEquResult::leSingular;
  TFactorInverse inv = InverseFromFactors(A, LineWidth, n, pivots);
  if (!(EquilibratedCondition(inv, n, e) * (n * cMachineEpsilon) < 1)) return TLinEquResult::leSingular;
  if (inverse != nullptr) *inverse = std::move(inv);
  return TLinEquResult::leOk;
}

}  // namespace

TLinEquResult LUDecomposeInPlace(double* A, TLineWidth LineWidth, int n, const TLinEquProgress& progress, int* pivots) {
  TW_MATRIX_ASSERT(n > 0 && LineWidth >= 8 * TLineWidth{n}, "Dimension Error");
  return DecomposeChecked(A, LineWidth, n, progress, pivots, Equilibrate(A, LineWidth, n));
}

TLinEquResult LUDecomposeCopy(const double* Src, TLineWidth srcLineWidth, double* dest, TLineWidth destLineWidth, int n,
                              int* pivots, const TLinEquProgress& progress) {
  TW_MATRIX_ASSERT(n > 0, "Dimension Error");
  KernelCopy(dest, destLineWidth, Src, srcLineWidth, n, n);
  return LUDecomposeInPlace(dest, destLineWidth, n, progress, pivots);
}

void LUSolveVector(const double* LU, TLineWidth LineWidth, int n, const TLinEquProgress& progress, double* b,
                   TLineWidth stride, const int* pivots) {
  TW_MATRIX_ASSERT(LineWidth >= 8 * TLineWidth{n}, "Dimension Error");
  auto at = [b, stride](int i) -> double& { return *ByteStep(b, i * stride); };
  if (progress) progress(0);
  int first = -1;
  for (int i = 0; i < n; ++i) {
    double& swapped = at(pivots[i]);
    double v = swapped;
    swapped = at(i);
    if (first >= 0) {
      const double* l = RowOf(LU, LineWidth, i);
      for (int j = first; j < i; ++j) v -= l[j] * at(j);
    } else if (v != 0) {
      first = i;
    }
    at(i) = v;
  }
  if (progress) progress(50);
  for (int i = n - 1; i >= 0; --i) {
    const double* u = RowOf(LU, LineWidth, i);
    double v = at(i);
    for (int j = i + 1; j < n; ++j) v -= u[j] * at(j);
    at(i) = v / u[i];
  }
  if (progress) progress(100);
}

TLinEquResult LUInvertInPlace(double* A, TLineWidth LineWidth, int n, const TLinEquProgress& progress) {
  TW_MATRIX_ASSERT(LineWidth >= 8 * TLineWidth{n}, "Dimension Error");
  TW_MATRIX_ASSERT(n > 0, "Dimension error");
  const int w = (n + 1) / 2 * 2;
  const TLineWidth wl = 8 * TLineWidth{w};
  TAlignedBuffer lu = AllocAligned(wl * w, false);
  std::vector<int> pivots(static_cast<std::size_t>(n));
  KernelCopy(lu.data, wl, A, LineWidth, n, n);
  TFactorInverse inverse;
  if (DecomposeChecked(lu.data, wl, n, progress, pivots.data(), Equilibrate(A, LineWidth, n), &inverse) ==
      TLinEquResult::leSingular)
    return TLinEquResult::leSingular;
  for (int i = 0; i < n; ++i) {
    const double* x = RowOf(inverse.rows.data, inverse.lineWidth, i);
    double* a = RowOf(A, LineWidth, i);
    for (int r = 0; r < n; ++r) a[inverse.origin[r]] = x[r];
  }
  return TLinEquResult::leOk;
}

double LUDeterminant(const double* A, TLineWidth LineWidth, int n, const TLinEquProgress& progress) {
  TW_MATRIX_ASSERT(n > 0 && LineWidth >= 8 * TLineWidth{n}, "Dimension error");
  const int w = (n + 1) / 2 * 2;
  const TLineWidth wl = 8 * TLineWidth{w};
  TAlignedBuffer lu = AllocAligned(wl * w, false);
  std::vector<int> pivots(static_cast<std::size_t>(n));
  KernelCopy(lu.data, wl, A, LineWidth, n, n);
  // A determinant is asked for its value, however small: only pivots that cannot be inverted make it 0.
  TLUContext ctx;
  if (Decompose(lu.data, wl, n, progress, pivots.data(), ctx) == TLinEquResult::leSingular) return 0;
  // The product of the pivots, its mantissa and exponent kept apart and the two joined once at the end: a running
  // product would overflow or underflow on the way to a determinant that is a plain number (diag(1e200, 1e200,
  // 1e-200, 1e-200)), and the result rounds to infinity or to zero only when the determinant itself does.
  double mantissa = ctx.sign;
  std::int64_t exponent = 0;
  for (int i = 0; i < n; ++i) {
    int e = 0;
    mantissa *= std::frexp(RowOf(lu.data, wl, i)[i], &e);
    exponent += e;
    mantissa = std::frexp(mantissa, &e);
    exponent += e;
  }
  constexpr std::int64_t kBeyondRange = 1 << 12;  // past any double's exponent, of either sign
  return std::ldexp(mantissa, static_cast<int>(std::clamp(exponent, -kBeyondRange, kBeyondRange)));
}

void TLinearEQProgress::LUDecompSolveProgress(int Progress) const {
  if (!refProgress) return;
  refProgress(numRefinenmentSteps <= 0 ? Progress : Progress * 8 / 10);
}

void TLinearEQProgress::RefinementProgress(int Progress) const {
  if (refProgress) refProgress(Progress * 2 / 10 + 80);
}

TLinEquResult LUSolveSystem(const double* A, TLineWidth LineWidthA, int n, const double* B, TLineWidth LineWidthB,
                            double* X, TLineWidth LineWidthX, int m, int numRefinements,
                            const TLinEquProgress& progress) {
  TLinearEQProgress relay;
  relay.refProgress = progress;
  relay.numRefinenmentSteps = numRefinements;
  TLinEquProgress decompositionProgress;
  if (progress) decompositionProgress = [&relay](int p) { relay.LUDecompSolveProgress(p); };

  const TLineWidth luLineWidth = 8 * TLineWidth{n};
  TAlignedBuffer lu = AllocAligned(luLineWidth * n, false);
  std::vector<int> pivots(static_cast<std::size_t>(n));
  if (LUDecomposeCopy(A, LineWidthA, lu.data, luLineWidth, n, pivots.data(), decompositionProgress) ==
      TLinEquResult::leSingular)
    return TLinEquResult::leSingular;

  for (int i = 0; i < m; ++i) {
    for (int r = 0; r < n; ++r) RowOf(X, LineWidthX, r)[i] = RowOf(B, LineWidthB, r)[i];
    LUSolveVector(lu.data, luLineWidth, n, {}, X + i, LineWidthX, pivots.data());
  }
  if (numRefinements > 0) {
    std::vector<double> residual(static_cast<std::size_t>(n));
    for (int i = 0; i < m; ++i) {
      if (progress) relay.RefinementProgress(static_cast<int>(std::int64_t{i} * 100 / m));
      for (int pass = 0; pass < numRefinements; ++pass) {
        for (int k = 0; k < n; ++k) {
          const double* a = RowOf(A, LineWidthA, k);
          double r = -RowOf(B, LineWidthB, k)[i];
          for (int j = 0; j < n; ++j) r += a[j] * RowOf(X, LineWidthX, j)[i];
          residual[k] = r;
        }
        LUSolveVector(lu.data, luLineWidth, n, {}, residual.data(), 8, pivots.data());
        for (int j = 0; j < n; ++j) RowOf(X, LineWidthX, j)[i] -= residual[j];
      }
    }
  }
  if (progress) progress(100);
  return TLinEquResult::leOk;
}

}  // namespace tidewell
