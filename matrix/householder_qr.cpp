/*
 * Computes QR decompositions in panels and turns the stored reflectors back into an explicit Q. A
 * panel is factorised column by column, then its reflectors are gathered into a triangular T so
 * that the columns to the right are updated by matrix products instead of one reflector at a time.
 * Decomposing runs left to right and forming Q runs right to left, both through the same block
 * update. Forming Q overwrites the reflectors and needs the tau values of the decomposition, so a
 * caller that still wants R must copy the matrix in between, as the least-squares solver does.
 */
#include "matrix/householder_qr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"
#include "matrix/numeric_utils.h"

namespace tidewell {

namespace {

// Shared by every call in the process. It is tested before each use because calling an empty
// std::function throws.
std::function<void(int, int, bool)> gPanelObserver;

// x is the column and y the row, and the line width counts bytes. With x = 0 the same function
// walks a vector whose elements are LineWidth bytes apart.
inline double* At(double* A, TLineWidth LineWidth, int x, int y) {
  return reinterpret_cast<double*>(reinterpret_cast<char*>(A) + y * LineWidth) + x;
}
inline const double* At(const double* A, TLineWidth LineWidth, int x, int y) {
  return reinterpret_cast<const double*>(reinterpret_cast<const char*>(A) + y * LineWidth) + x;
}

// max * sqrt(1 + (min / max)^2); 0 when both are 0.
double Hypot(double a, double b) {
  const double x = std::fabs(a), y = std::fabs(b);
  const double mx = std::max(x, y), mn = std::min(x, y);
  // Without this exit two zeros would give 0 / 0. Otherwise the quotient is at most 1, so its
  // square cannot overflow: 3 and 4 give q = 0.75 and 4 * sqrt(1.5625) = 5.
  if (mx == 0) return 0;
  const double q = mn / mx;
  return mx * std::sqrt(1 + q * q);
}

// Euclidean norm of n values at a stride. The kernel's sum of squares is exact enough in the middle range;
// outside it (squares that underflow or overflow) the values are scaled by their largest magnitude first.
double Norm2(const double* x, TLineWidth incX, int n) {
  const double plain = KernelElementwiseNorm2(x, incX, 1, n, true);
  // A NaN fails both comparisons and so takes the slower path below as well.
  if (plain > 1e-140 && plain < 1e140) return plain;
  double mx = 0;
  for (int i = 0; i < n; ++i) mx = std::max(mx, std::fabs(*At(x, incX, 0, i)));
  if (mx == 0 || !std::isfinite(mx)) return mx;
  double s = 0;
  for (int i = 0; i < n; ++i) {
    const double v = *At(x, incX, 0, i) / mx;
    s += v * v;
  }
  return mx * std::sqrt(s);
}

// Work memory of one call, carved into the blocked products' blocks, T and W.
struct TQRWork {
  std::unique_ptr<void, TFreeDeleter> own;
  double* mult = nullptr;  // QRMultBlockSize^2 * 4 doubles
  double* T = nullptr;     // blockSize x blockSize
  double* W = nullptr;     // width x blockSize
  TLineWidth lwT = 0;
  TLineWidth lwW = 0;

  // Memory passed in stays the caller's and must outlive this object; only memory allocated here
  // is released with it.
  TQRWork(double* work, int width, int blockSize) {
    if (work == nullptr) {
      own.reset(KernelAllocZeroed(QRWorkMemSize(width, blockSize)));
      work = static_cast<double*>(own.get());
    }
    const auto base = reinterpret_cast<std::uintptr_t>(work);
    // Rounds up to a 32-byte boundary, which skips at most 31 bytes. The 64 spare bytes in
    // QRWorkMemSize cover that.
    mult = reinterpret_cast<double*>((base + 31) & ~std::uintptr_t{31});
    const int b = std::max(blockSize, 1);
    T = mult + static_cast<std::size_t>(QRMultBlockSize) * QRMultBlockSize * 4;
    lwT = 8 * TLineWidth{b};
    W = T + static_cast<std::size_t>(b) * b;
    lwW = 8 * TLineWidth{b};
  }
};

// Unblocked QR of a panel of n columns and m rows starting at A; done columns precede it for the progress.
// Returns the AND of the generator results.
bool QRPanel(double* A, TLineWidth LineWidth, int n, int m, double* tau, double* work, int done, int total,
             const TLinEquProgress& progress) {
  bool all = true;
  const int k = std::min(n, m);
  for (int i = 0; i < k; ++i) {
    double* aii = At(A, LineWidth, i, i);
    double alpha = *aii;
    // The generator stands left of && so that it runs for every column. The other way round, the
    // first false result would skip all later reflectors.
    all = HouseholderGenerate(At(A, LineWidth, i, i + 1), LineWidth, m - i, tau[i], alpha) && all;
    // The reflector's leading 1 is written over the diagonal while the columns to the right are
    // updated, because the kernels read v straight from the matrix. The new diagonal value of R
    // waits in alpha and is put back afterwards.
    if (i < n - 1) {
      *aii = 1;
      HouseholderApplyLeft(aii, LineWidth, aii + 1, work, tau[i], m - i, n - i - 1, LineWidth);
    }
    *aii = alpha;
    if (progress) progress((done + i) * 100 / total);
  }
  return all;
}

// T (b x b, upper) of the block reflector of b reflectors stored in the columns of V (rows rows high).
void FormT(const double* V, TLineWidth LineWidthV, int b, int rows, const double* tau, double* T, TLineWidth lwT) {
  TW_MATRIX_ASSERT(rows >= b, "Error k needs to be smaller than n");
  for (int i = 0; i < b; ++i) {
    // With tau = 0 the reflector is the identity, so its whole column of T is zero, including the
    // diagonal element set below.
    if (tau[i] == 0) {
      for (int c = 0; c < i; ++c) *At(T, lwT, i, c) = 0;
    } else if (i > 0) {
      // T(0..i-1, i) := -tau_i * transpose(V(i.., 0..i-1)) * v_i, v_i(i) = 1.
      double* col = At(T, lwT, i, 0);
      if (rows - i - 1 > 0)
        KernelMatVecMultT(col, lwT, At(V, LineWidthV, 0, i + 1), At(V, LineWidthV, i, i + 1), LineWidthV, LineWidthV, i,
                          rows - i - 1, -tau[i], 0);
      else
        for (int c = 0; c < i; ++c) *At(T, lwT, i, c) = 0;
      // Row i is added separately because v_i(i) = 1 is only implied; the matrix holds an element
      // of R there. For two reflectors with tau 1.2 and 1.5 and v_0 * v_1 = 0.5, the column starts
      // as -1.5 * 0.5 = -0.75 and the multiplication by T(0, 0) makes it -0.9.
      for (int c = 0; c < i; ++c) *At(T, lwT, i, c) -= tau[i] * *At(V, LineWidthV, c, i);
      // T(0..i-1, i) := T(0..i-1, 0..i-1) * T(0..i-1, i), upper triangular, top down in place.
      for (int r = 0; r < i; ++r) {
        double s = 0;
        // Row r reads only entries from r downwards, which are not yet overwritten, so no copy of
        // the column is needed.
        for (int c = r; c < i; ++c) s += *At(T, lwT, c, r) * *At(T, lwT, i, c);
        *At(T, lwT, i, r) = s;
      }
    }
    *At(T, lwT, i, i) = tau[i];
  }
}

// C (rows x cw, below the block's first row) := (I - V op(T) transpose(V))^T... applied as the block reflector:
// transposed (QR: H^T = I - V transpose(T) transpose(V)) or plain (forming Q: H = I - V T transpose(V)).
void ApplyBlockReflector(const double* V, TLineWidth LineWidthV, int b, int rows, double* C, TLineWidth LineWidthC,
                         int cw, TQRWork& w, bool transposed) {
  if (cw <= 0) return;
  // W := transpose(C1) V1 + transpose(C2) V2 (cw x b).
  KernelTriaMultT1UnitLower(w.W, w.lwW, C, LineWidthC, V, LineWidthV, cw, b, b, b);
  if (rows > b)
    KernelMultBlockedT1(w.W, w.lwW, At(C, LineWidthC, 0, b), At(V, LineWidthV, 0, b), cw, rows - b, b, rows - b,
                        LineWidthC, LineWidthV, QRMultBlockSize, TMatrixMultDestOperation::doAdd, w.mult);
  // W holds transpose(C) V, so W T is the transpose of transpose(T) transpose(V) C, and W
  // transpose(T) that of T transpose(V) C. This choice alone separates applying the transposed
  // reflector from applying the plain one.
  if (transposed)
    KernelTriaMultUpperInPlace(w.W, w.lwW, w.T, w.lwT, b, cw, b, b);
  else
    KernelTriaMultT2UpperInPlace(w.W, w.lwW, w.T, w.lwT, b, cw, b, b);
  // The lower rows of C have to be updated first, since the next step overwrites W with its
  // product with the triangular top of V.
  if (rows > b)
    KernelMultBlockedT2(At(C, LineWidthC, 0, b), LineWidthC, At(V, LineWidthV, 0, b), w.W, b, rows - b, b, cw,
                        LineWidthV, w.lwW, QRMultBlockSize, TMatrixMultDestOperation::doSub, w.mult);
  KernelTriaMultT2UnitLowerInPlace(w.W, w.lwW, V, LineWidthV, b, cw, b, b);
  KernelSubT(C, LineWidthC, w.W, w.lwW, cw, b);
}

// Unblocked forming of c columns of Q from r reflectors over h rows, from A.
void QFormUnblocked(double* A, TLineWidth LineWidth, int c, int r, int h, const double* tau, double* work,
                    const TLinEquProgress& progress) {
  for (int i = r; i < c; ++i)
    for (int y = 0; y < h; ++y) *At(A, LineWidth, i, y) = y == i ? 1.0 : 0.0;
  // Runs backwards so that the columns right of i already hold the product of the later reflectors
  // when H_i is applied to them.
  for (int i = r - 1; i >= 0; --i) {
    double* aii = At(A, LineWidth, i, i);
    if (i < c - 1) {
      *aii = 1;
      HouseholderApplyLeft(aii, LineWidth, aii + 1, work, tau[i], h - i, c - i - 1, LineWidth);
    }
    // Column i becomes H_i applied to the unit vector: -tau v below the diagonal, 1 - tau on it
    // and zeros above. This comes after the update to the right, which still needs v unscaled.
    if (i < h - 1) KernelScaleAndAdd(At(A, LineWidth, i, i + 1), LineWidth, 1, h - i - 1, 0, -tau[i]);
    *aii = 1 - tau[i];
    for (int y = 0; y < i; ++y) *At(A, LineWidth, i, y) = 0;
    if (progress) progress((r - i) * 100 / r);
  }
}

void ZeroBlock(double* A, TLineWidth LineWidth, int x, int y, int w, int h) {
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) *At(A, LineWidth, x + c, y + r) = 0;
}

}  // namespace

// Room for the product blocks, for T (b x b) and W (width x b), and for the alignment. Width 100
// with block size 24 takes 131072 + 24 * 8 * 124 + 64 = 154944 bytes.
long long QRWorkMemSize(int width, int blockSize) {
  const long long b = std::max(blockSize, 1);
  return 32LL * QRMultBlockSize * QRMultBlockSize + b * 8 * (std::max(width, 1) + b) + 64;
}

void SetQRPanelObserver(std::function<void(int, int, bool)> observer) {
  gPanelObserver = std::move(observer);
}

// For alpha = 3 and x = (4), beta is -5, tau is (-5 - 3) / -5 = 1.6 and x becomes 4 / 8 = 0.5.
// Applying the result to (3, 4) gives (-5, 0).
bool HouseholderGenerate(double* x, TLineWidth incX, int n, double& tau, double& alpha) {
  if (n <= 1) {
    tau = 0;
    return true;
  }
  double xnorm = Norm2(x, incX, n - 1);
  if (xnorm == 0) {
    tau = 0;
    return false;
  }
  // beta takes the sign opposite to alpha, so alpha - beta adds two magnitudes and loses no digits
  // to cancellation.
  double beta = alpha >= 0 ? -Hypot(alpha, xnorm) : Hypot(alpha, xnorm);
  int count = 0;
  // A tiny beta would make the divisions below inaccurate, so the vector is scaled up, at most 20
  // times, and the norm taken again. tau and v do not depend on the scale; only beta is scaled
  // back, by the same number of steps.
  if (std::fabs(beta) < SafeMinimum || std::isnan(beta)) {
    const double rsafmn = 1 / SafeMinimum;
    do {
      KernelScaleAndAdd(x, incX, 1, n - 1, 0, rsafmn);
      alpha *= rsafmn;
      beta *= rsafmn;
      ++count;
    } while (std::fabs(beta) < SafeMinimum && count < 20);
    xnorm = Norm2(x, incX, n - 1);
    beta = alpha >= 0 ? -Hypot(alpha, xnorm) : Hypot(alpha, xnorm);
  }
  tau = (beta - alpha) / beta;
  KernelScaleAndAdd(x, incX, 1, n - 1, 0, 1 / (alpha - beta));
  for (int i = 0; i < count; ++i) beta *= SafeMinimum;
  alpha = beta;
  return true;
}

// Computes work = transpose(C) v, then subtracts tau v transpose(work) from C. v must hold its
// leading 1 explicitly, and C must not overlap v or work.
void HouseholderApplyLeft(const double* v, TLineWidth incV, double* C, double* work, double tau, int height, int width,
                          TLineWidth LineWidthC) {
  if (tau == 0 || width <= 0 || height <= 0) return;
  KernelMatVecMultT(work, 8, C, v, LineWidthC, incV, width, height, 1, 0);
  KernelRank1Update(C, LineWidthC, width, height, v, work, incV, 8, -tau);
}

// The mirror case: work = C v has one value per row, and tau work transpose(v) is subtracted.
void HouseholderApplyRight(const double* v, TLineWidth incV, double* C, double* work, double tau, int height, int width,
                           TLineWidth LineWidthC) {
  if (tau == 0 || width <= 0 || height <= 0) return;
  KernelMatVecMult(work, 8, C, v, LineWidthC, incV, width, height, 1, 0);
  KernelRank1Update(C, LineWidthC, width, height, work, v, 8, incV, -tau);
}

bool QRDecompBlocked(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, int blockSize,
                     double* work, double* tau, int height) {
  const int n = width, m = height;
  const int k = std::min(n, m);
  if (k <= 0) return false;
  int nb = blockSize;
  // A matrix smaller than the block size still gets blocks of half its size: k = 20 with block
  // size 24 gives nb = 10.
  if (nb > 1 && k < nb) nb = std::max(2, k / 2);
  TQRWork w(work, n, std::max(nb, 1));
  std::vector<double> vec(static_cast<std::size_t>(std::max(n, m)) + 4);
  int e = 0;
  if (nb > 1 && nb < k) {
    // Stops early so that a short remainder is left to the unblocked code. With k = 100 and nb =
    // 24, panels start at 0, 24, 48 and 72, and the last 4 columns follow below. Inside the loop
    // more than nb + 2 reflectors remain, so every panel is a full nb wide.
    while (e < k - nb - 2) {
      const int ib = std::min(n - e, nb);
      if (gPanelObserver) gPanelObserver(e, ib, true);
      double* panel = At(A, LineWidth, e, e);
      QRPanel(panel, LineWidth, ib, m - e, tau + e, vec.data(), e, n, progress);
      if (m >= e + ib) {
        FormT(panel, LineWidth, ib, m - e, tau + e, w.T, w.lwT);
        ApplyBlockReflector(panel, LineWidth, ib, m - e, panel + ib, LineWidth, n - e - ib, w, true);
      }
      e += ib;
    }
  }
  if (e < n) {
    if (gPanelObserver) gPanelObserver(e, n - e, false);
    QRPanel(At(A, LineWidth, e, e), LineWidth, n - e, m - e, tau + e, vec.data(), e, n, progress);
  }
  // A zero sub-column is a valid reflector (tau = 0); only a zero diagonal of R makes the matrix singular.
  for (int i = 0; i < k; ++i)
    if (*At(A, LineWidth, i, i) == 0) return true;
  return false;
}

bool QRDecompInPlace(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, double* tau,
                     int height) {
  return QRDecompBlocked(A, LineWidth, width, progress, QRBlockSize, nullptr, tau, height);
}

void QFromQRBlocked(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, double* work,
                    int blockSize, const double* tau, int height) {
  const int w0 = width, m = height;
  if (w0 <= 0) {
    if (work != nullptr) work[0] = 1.0;
    return;
  }
  int nb = std::min({blockSize, w0, m});
  nb = std::max(nb, 1);
  int k = w0;
  // There are only m reflectors and Q has only m columns, so the surplus columns on the right are
  // set to zero.
  if (m < w0) {
    ZeroBlock(A, LineWidth, m, 0, w0 - m, m);
    k = m;
  }
  TQRWork wk(work, w0, nb);
  std::vector<double> vec(static_cast<std::size_t>(std::max(w0, m)) + 4);
  if (nb == k) {
    QFormUnblocked(A, LineWidth, k, k, m, tau, vec.data(), progress);
    return;
  }
  // The columns beyond the last full block are formed first: k = 100 and nb = 24 give f = 96, then
  // blocks at 72, 48, 24 and 0.
  const int f = nb * (k / nb);
  if (f < k) {
    QFormUnblocked(At(A, LineWidth, f, f), LineWidth, k - f, k - f, m - f, tau + f, vec.data(), nullptr);
    // These rows still hold elements of R. They must be zero before the earlier blocks' reflectors
    // are applied to them as part of Q.
    ZeroBlock(A, LineWidth, f, 0, k - f, f);
  }
  for (int l = f - nb; l >= 0; l -= nb) {
    double* blk = At(A, LineWidth, l, l);
    // The columns to the right are updated while this block still holds its reflectors; the call
    // after it replaces them by columns of Q.
    if (l + nb < k) {
      FormT(blk, LineWidth, nb, m - l, tau + l, wk.T, wk.lwT);
      ApplyBlockReflector(blk, LineWidth, nb, m - l, blk + nb, LineWidth, k - l - nb, wk, false);
    }
    QFormUnblocked(blk, LineWidth, nb, nb, m - l, tau + l, vec.data(), nullptr);
    ZeroBlock(A, LineWidth, l, 0, nb, l);
    if (progress) progress((k - l) * 100 / k);
  }
}

void QFromQRInPlace(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, const double* tau,
                    int height) {
  QFromQRBlocked(A, LineWidth, width, progress, nullptr, QRBlockSize, tau, height);
}

void LeftQFromQRBlocked(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, double* work,
                        int blockSize, const double* tau, int height) {
  if (width <= 0 || height <= 0) return;
  // Rows and columns exchanged: the row reflectors become column reflectors of the transpose.
  std::vector<double> t(static_cast<std::size_t>(width) * height);
  const TLineWidth lwT = 8 * TLineWidth{height};
  KernelTranspose(t.data(), lwT, A, LineWidth, width, height);
  // Width and height are swapped here, so a work buffer passed in has to be sized by QRWorkMemSize
  // for height, not width.
  QFromQRBlocked(t.data(), lwT, height, progress, work, blockSize, tau, width);
  KernelTranspose(A, LineWidth, t.data(), lwT, height, width);
}

// Solves R x = transpose(Q) b. Work memory passed in must hold m * len + 2 * len doubles plus 32
// bytes for alignment, len being n rounded up to even.
TQRResult QRLeastSquares(double* x, TLineWidth LineWidthX, double* A, double* work, int m, int n, TLineWidth LineWidthB,
                         const double* b, TLineWidth LineWidthA) {
  TW_MATRIX_ASSERT(m >= n, "Error function only defined for height >= width");
  const int len = (n + 1) & ~1;
  std::unique_ptr<void, TFreeDeleter> own;
  if (work == nullptr) {
    own.reset(KernelAllocZeroed(std::int64_t{m} * len * 8 + std::int64_t{len} * 16 + 32));
    work = static_cast<double*>(own.get());
  }
  double* q = reinterpret_cast<double*>((reinterpret_cast<std::uintptr_t>(work) + 31) & ~std::uintptr_t{31});
  const TLineWidth lwQ = 8 * TLineWidth{len};
  double* tau = q + static_cast<std::size_t>(m) * len;
  double* y = tau + len;
  if (QRDecompBlocked(A, LineWidthA, n, nullptr, QRBlockSize, nullptr, tau, m)) return TQRResult::qrSingular;
  // Q is formed in a copy because forming it destroys R, which the back-substitution reads from A.
  KernelCopy(q, lwQ, A, LineWidthA, n, m);
  QFromQRBlocked(q, lwQ, n, nullptr, nullptr, QRBlockSize, tau, m);
  KernelMatVecMultT(y, 8, q, b, lwQ, LineWidthB, n, m, 1, 0);
  // Goes from the last unknown upwards, since row i needs the values of x after i. The divisor is
  // not zero, as a zero diagonal has already led to qrSingular.
  for (int i = n - 1; i >= 0; --i) {
    double s = y[i];
    for (int j = i + 1; j < n; ++j) s -= *At(A, LineWidthA, j, i) * *At(x, LineWidthX, 0, j);
    *At(x, LineWidthX, 0, i) = s / *At(A, LineWidthA, i, i);
  }
  return TQRResult::qrOK;
}

}  // namespace tidewell
