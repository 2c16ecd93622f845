/*
 * Computes the singular value decomposition A = U diag(W) V, where V is the transposed matrix of
 * right vectors, and builds the pseudo-inverse on it. Driver handles matrices at least as high as
 * wide: it scales extreme values, reduces the matrix to bidiagonal form with Householder
 * reflectors, forms both orthogonal factors from these, and lets BidiagQR rotate the off-diagonal
 * away while applying the rotations to the factors. Clearly tall input first goes through a QR
 * decomposition, so that only the square R is reduced. Wide input is transposed before Driver and
 * its factors are transposed back. A TSVDContext carries panel size, progress range and QR
 * routines through all steps.
 */
#include "matrix/svd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "matrix/householder_qr.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"
#include "matrix/plane_rotation.h"

namespace tidewell {

namespace {

// Distance from 1 to the next double, 2^-52; the scaling limits, the shift tests and the rank
// threshold are built on it.
constexpr double cEpsilon = 2.220446049250313e-16;
constexpr double cMinNormal = 2.2250738585072014e-308;
// Relative tolerance of the convergence tests in BidiagQR, about 90 times cEpsilon. Raising it
// ends sweeps earlier at the cost of accuracy.
constexpr double cTol = 2.0097e-14;
// Height to width ratio above which Driver runs a QR decomposition first: with n = 100 the limit
// is 160, so 161 rows take that path and 160 do not.
constexpr double cCrossover = 1.6;
// Scales the work limit of BidiagQR, 6 * n * n rotation steps, and also the absolute floor under
// its split threshold.
constexpr int cMaxIter = 6;

// One observer for the whole process. Driver calls it with true for the QR-first path and false
// for the direct one, so a failed QR that falls back reports both in turn.
void (*gPathObserver)(bool) = nullptr;

// LineWidth is in bytes, not elements, hence the step through char*. x is the column and y the
// row, the reverse of the usual (row, column) order.
inline double* At(double* A, TLineWidth LineWidth, int x, int y) {
  return reinterpret_cast<double*>(reinterpret_cast<char*>(A) + y * LineWidth) + x;
}
inline const double* At(const double* A, TLineWidth LineWidth, int x, int y) {
  return reinterpret_cast<const double*>(reinterpret_cast<const char*>(A) + y * LineWidth) + x;
}

// Zero counts as positive, so a product of signs does not collapse to 0 when a sine or cosine is
// 0.
double SignOf(double x) {
  return x < 0 ? -1.0 : 1.0;
}
// Magnitude of a with the sign of b. The test is b < 0, so a negative zero gives a positive
// result, unlike std::copysign.
double SignTransfer(double a, double b) {
  return b < 0 ? -std::fabs(a) : std::fabs(a);
}

// Maps the progress of a QR phase (0..100) into a range of the decomposition's.
struct TQRProgressObj {
  const TLinEquProgress* progress = nullptr;
  int FromPerc = 0;
  int ToPerc = 100;
  // Integer arithmetic: with the range 31 to 34, p = 50 gives 31 + 50 * 3 / 100 = 32.
  void OnQRProgress(int p) const {
    if (progress != nullptr && *progress) (*progress)(FromPerc + p * (ToPerc - FromPerc) / 100);
  }
};

// Settings of one decomposition, passed by reference. qrProgress keeps the address of relay, so a
// copied or moved context would still report through the old object.
struct TSVDContext {
  const TLinEquProgress* progress = nullptr;
  TQRProgressObj relay;
  TLinEquProgress qrProgress;  // empty without a caller's progress
  int pnlSize = SVDPanelSize;
  // The QR routines the decomposition runs, through their routine types.
  TQRDecompFunc qrDecomp = &QRDecompBlocked;
  TQFromQRFunc qFromQRDecomp = &QFromQRBlocked;
  TQFromQRFunc LeftQFromQRDecomp = &LeftQFromQRBlocked;

  void Report(int p) const {
    if (progress != nullptr && *progress) (*progress)(p);
  }
  // Takes effect for the existing qrProgress callback too, because that reads the relay when
  // called. Set the range before starting the phase it belongs to.
  void Range(int from, int to) {
    relay.FromPerc = from;
    relay.ToPerc = to;
  }
};

// --- Bidiagonalisation --------------------------------------------------------------------------------

// One panel of nb columns and rows of the trailing m x n matrix A (m >= n): the reflectors, d, e, tauq,
// taup, and the update matrices X (m x nb) and Y (n x nb).
void BidiagPanel(double* A, TLineWidth lw, int m, int n, int nb, double* d, double* e, double* tauq, double* taup,
                 double* X, TLineWidth lwX, double* Y, TLineWidth lwY) {
  // The reduction gives an upper bidiagonal matrix, which needs at least as many rows as columns;
  // wide input has to be transposed by the caller.
  TW_MATRIX_ASSERT(m >= n, "width < height not implemented");
  auto a = [&](int x, int y) { return At(A, lw, x, y); };
  auto xx = [&](int x, int y) { return At(X, lwX, x, y); };
  auto yy = [&](int x, int y) { return At(Y, lwY, x, y); };
  // The trailing matrix is not updated inside the panel. Each step only brings column i and row i
  // up to date from the earlier reflectors and X and Y, then adds one column to X and Y;
  // Bidiagonalise applies the rest in two block products.
  for (int i = 0; i < nb; ++i) {
    // Column i of the trailing part.
    KernelMatVecMult(a(i, i), lw, a(0, i), yy(0, i), lw, 8, i, m - i, -1, 1);
    KernelMatVecMult(a(i, i), lw, xx(0, i), a(i, 0), lwX, lw, i, m - i, -1, 1);
    double alpha = *a(i, i);
    // With a single element left there is no tail, so the pointer stays on the diagonal instead of
    // running past the last row.
    HouseholderGenerate(m - i > 1 ? a(i, i + 1) : a(i, i), lw, m - i, tauq[i], alpha);
    d[i] = alpha;
    if (i < n - 1) {
      *a(i, i) = 1;
      // v is the column reflector with its leading 1 written into A, so that the products below
      // can read it in place. d[i] holds the value that belongs there until Bidiagonalise puts it
      // back.
      const double* v = a(i, i);
      // Builds Y(i+1.., i) = tauq * (A^T v - Y (V^T v) - U^T (X^T v)), where A is the trailing
      // part as it stood before the panel. The first i entries of the same column of Y hold the
      // short inner products in between, so the order of these calls matters.
      KernelMatVecMultT(yy(i, i + 1), lwY, a(i + 1, i), v, lw, lw, n - i - 1, m - i, 1, 0);
      KernelMatVecMultT(yy(i, 0), lwY, a(0, i), v, lw, lw, i, m - i, 1, 0);
      KernelMatVecMult(yy(i, i + 1), lwY, yy(0, i + 1), yy(i, 0), lwY, lwY, i, n - i - 1, -1, 1);
      KernelMatVecMultT(yy(i, 0), lwY, xx(0, i), v, lwX, lw, i, m - i, 1, 0);
      KernelMatVecMultT(yy(i, i + 1), lwY, a(i + 1, 0), yy(i, 0), lw, lwY, n - i - 1, i, -1, 1);
      KernelScaleAndAdd(yy(i, i + 1), lwY, 1, n - i - 1, 0, tauq[i]);

      // Row i of the trailing part.
      KernelMatVecMult(a(i + 1, i), 8, yy(0, i + 1), a(0, i), lwY, 8, i + 1, n - i - 1, -1, 1);
      // Together with the line above this brings row i up to date. That line spans i + 1 columns,
      // as the reflector just made must act on the row too, and it relies on the 1 at the
      // diagonal.
      KernelMatVecMultT(a(i + 1, i), 8, a(i + 1, 0), xx(0, i), lw, 8, n - i - 1, i, -1, 1);
      alpha = *a(i + 1, i);
      HouseholderGenerate(n - i - 1 > 1 ? a(i + 2, i) : a(i + 1, i), 8, n - i - 1, taup[i], alpha);
      e[i] = alpha;
      *a(i + 1, i) = 1;
      const double* u = a(i + 1, i);
      // The mirror image for X(i+1.., i) = taup * (A u - V (Y^T u) - X (U u)). Here too the top
      // entries of column i are scratch space, filled and used twice.
      KernelMatVecMult(xx(i, i + 1), lwX, a(i + 1, i + 1), u, lw, 8, n - i - 1, m - i - 1, 1, 0);
      KernelMatVecMultT(xx(i, 0), lwX, yy(0, i + 1), u, lwY, 8, i + 1, n - i - 1, 1, 0);
      KernelMatVecMult(xx(i, i + 1), lwX, a(0, i + 1), xx(i, 0), lw, lwX, i + 1, m - i - 1, -1, 1);
      KernelMatVecMult(xx(i, 0), lwX, a(i + 1, 0), u, lw, 8, n - i - 1, i, 1, 0);
      KernelMatVecMult(xx(i, i + 1), lwX, xx(0, i + 1), xx(i, 0), lwX, lwX, i, m - i - 1, -1, 1);
      if (m - i - 1 > 0) KernelScaleAndAdd(xx(i, i + 1), lwX, 1, m - i - 1, 0, taup[i]);
    } else {
      taup[i] = 0;
    }
  }
}

// Unblocked reduction of the m x n matrix (m >= n) from column j0 on.
void BidiagUnblocked(double* A, TLineWidth lw, int m, int n, int j0, double* d, double* e, double* tauq, double* taup,
                     double* work) {
  // Each step applies its two reflectors to the whole remainder at once. The leading element is
  // set to 1 for the application and then gets its d or e value back, so A ends with the
  // bidiagonal and the reflector tails around it.
  for (int j = j0; j < n; ++j) {
    double* ajj = At(A, lw, j, j);
    double alpha = *ajj;
    HouseholderGenerate(m - j > 1 ? At(A, lw, j, j + 1) : ajj, lw, m - j, tauq[j], alpha);
    d[j] = alpha;
    *ajj = 1;
    HouseholderApplyLeft(ajj, lw, ajj + 1, work, tauq[j], m - j, n - j - 1, lw);
    *ajj = d[j];
    if (j < n - 1) {
      double* ar = At(A, lw, j + 1, j);
      alpha = *ar;
      HouseholderGenerate(n - j - 1 > 1 ? ar + 1 : ar, 8, n - j - 1, taup[j], alpha);
      e[j] = alpha;
      *ar = 1;
      HouseholderApplyRight(ar, 8, At(A, lw, j + 1, j + 1), work, taup[j], m - j - 1, n - j - 1, lw);
      *ar = e[j];
    } else {
      // The last column has no row to its right to reduce; a zero factor makes this reflector the
      // identity.
      taup[j] = 0;
    }
  }
}

// Reduces A in panels of nb columns and leaves the rest to the unblocked code. With n = 100 and nb
// = 32, panels start at 0, 32 and 64, and columns 96 to 99 are done unblocked. If nb reaches n, no
// panel runs at all.
void Bidiagonalise(double* A, TLineWidth lw, int m, int n, double* d, double* e, double* tauq, double* taup,
                   TSVDContext& ctx) {
  const int k = n;
  const int nb = std::max(1, std::min(ctx.pnlSize, k));
  std::vector<double> X(static_cast<std::size_t>(m) * nb), Y(static_cast<std::size_t>(n) * nb);
  void* multOwn = nullptr;
  double* multMem = KernelAllocAlignedZeroed(BlockedMultMemSize(QRMultBlockSize), multOwn);
  std::unique_ptr<void, TFreeDeleter> multGuard(multOwn);
  const TLineWidth lwXY = 8 * TLineWidth{nb};
  int i = 0;
  while (i < k - nb) {
    // BidiagPanel fills only the parts of X and Y it needs, and the panels shrink, so both start
    // from zero each time.
    std::fill(X.begin(), X.end(), 0.0);
    std::fill(Y.begin(), Y.end(), 0.0);
    double* ai = At(A, lw, i, i);
    BidiagPanel(ai, lw, m - i, n - i, nb, d + i, e + i, tauq + i, taup + i, X.data(), lwXY, Y.data(), lwXY);
    // A(i+nb.., i+nb..) -= V transpose(Y2) + X2 U.
    const int rm = m - i - nb, rn = n - i - nb;
    double* trail = At(A, lw, i + nb, i + nb);
    // Both products subtract from the same trailing block and share multMem as work space. The
    // first takes the column reflectors with Y, the second X with the row reflectors.
    KernelMultBlockedT2(trail, lw, At(A, lw, i, i + nb), At(Y.data(), lwXY, 0, nb), nb, rm, nb, rn, lw, lwXY,
                        QRMultBlockSize, TMatrixMultDestOperation::doSub, multMem);
    KernelMultBlocked(trail, lw, At(X.data(), lwXY, 0, nb), At(A, lw, i + nb, i), nb, rm, rn, nb, lwXY, lw,
                      QRMultBlockSize, TMatrixMultDestOperation::doSub, multMem);
    // Only now may d and e replace the ones: the second product reads the leading 1 of the panel's
    // last row reflector, which lies in column i + nb.
    for (int j = i; j < i + nb; ++j) {
      *At(A, lw, j, j) = d[j];
      *At(A, lw, j + 1, j) = e[j];
    }
    i += nb;
    ctx.relay.OnQRProgress(i * 100 / (k - nb));
  }
  std::vector<double> work(static_cast<std::size_t>(std::max(m, n)) + 4);
  BidiagUnblocked(A, lw, m, n, i, d, e, tauq, taup, work.data());
}

// P^T (n x n) into V from the row reflectors above the superdiagonal of A (shifted one row down).
void FormPT(const double* A, TLineWidth lw, int n, const double* taup, double* V, TLineWidth lwV, TSVDContext& ctx) {
  // V is cleared before A is read, so the two must not be the same memory; Driver passes a copy
  // when the reflectors are in V itself.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) *At(V, lwV, x, y) = 0;
  *At(V, lwV, 0, 0) = 1;
  // Row reflector i starts at column i + 1. Moved to row i + 1 its leading element lands on the
  // diagonal, which is the layout the QR routine expects, and the first row and column stay those
  // of the identity.
  for (int i = 0; i + 1 < n; ++i)
    for (int x = i + 1; x < n; ++x) *At(V, lwV, x, i + 1) = *At(A, lw, x, i);
  if (n > 1) ctx.LeftQFromQRDecomp(At(V, lwV, 1, 1), lwV, n - 1, ctx.qrProgress, nullptr, QRBlockSize, taup, n - 1);
}

// --- Diagonalisation of the bidiagonal matrix -----------------------------------------------------------

// d (n values), e (n - 1 values); rotations go to the n rows of V (ncvt wide) and the n columns of U
// (nru high).
TSVDResult BidiagQR(int n, double* d, double* e, double* V, TLineWidth lwV, int ncvt, double* U, TLineWidth lwU,
                    int nru, TSVDContext& ctx) {
  if (n == 0) return TSVDResult::srOk;
  // D, E, rowV and colU count from 1, as do ll, m and the loop indices below; the arrays w1 to w4
  // count from 0.
  auto D = [&](int i) -> double& { return d[i - 1]; };
  auto E = [&](int i) -> double& { return e[i - 1]; };
  auto rowV = [&](int i) { return At(V, lwV, 0, i - 1); };
  auto colU = [&](int i) { return At(U, lwU, i - 1, 0); };
  std::vector<double> w1(n), w2(n), w3(n), w4(n);
  const double eps = cEpsilon;
  const double tol = cTol;
  const bool progress = ctx.progress != nullptr && *ctx.progress && n >= 2;
  auto reportSplit = [&](int m1) {
    // Maps the number of finished values to 40..95: with n = 11 and m1 = 6 it reports 5 * 55 / 10
    // + 40 = 67. The condition n >= 2 above keeps the divisor from being 0.
    if (progress) ctx.Report((n - m1) * 55 / (n - 1) + 40);
  };

  TSVDResult result = TSVDResult::srOk;
  if (n > 1) {
    double smax = 0;
    for (int i = 1; i <= n; ++i) smax = std::max(smax, std::fabs(D(i)));
    for (int i = 1; i < n; ++i) smax = std::max(smax, std::fabs(E(i)));
    // The recurrence estimates the smallest singular value from below. It stops at 0, because
    // going on could divide 0 by 0.
    double sminoa = std::fabs(D(1));
    if (sminoa != 0) {
      double mu = sminoa;
      for (int i = 2; i <= n; ++i) {
        mu = std::fabs(D(i)) * (mu / (mu + std::fabs(E(i - 1))));
        sminoa = std::min(sminoa, mu);
        if (sminoa == 0) break;
      }
    }
    sminoa = sminoa / std::sqrt(static_cast<double>(n));
    // Off-diagonal values up to this size count as zero. The second term keeps the threshold
    // positive for a singular matrix, where sminoa is 0.
    const double thresh = std::max(tol * sminoa, cMaxIter * n * static_cast<double>(n) * cMinNormal);
    // 64 bits are needed: n = 20000 gives 2.4e9, more than an int holds. iter grows by the block
    // length per sweep, so the limit counts rotations and not sweeps.
    const long long maxit = static_cast<long long>(cMaxIter) * n * n;
    long long iter = 0;
    int oldll = -1, oldm = -1, idir = 0;
    int m = n;
    double sminl = 0;
    while (true) {
      if (m <= 1) break;
      if (iter > maxit) {
        result = TSVDResult::srNoConvergence;
        break;
      }
      // Find the bottom unreduced block ll..m.
      int ll = 0;
      bool split = false;
      // smax is restarted for each search and covers just the block found, as the shift test below
      // compares against that block's largest entry.
      smax = std::fabs(D(m));
      for (int lll = 1; lll <= m - 1; ++lll) {
        ll = m - lll;
        const double abss = std::fabs(D(ll));
        const double abse = std::fabs(E(ll));
        if (abse <= thresh) {
          split = true;
          break;
        }
        smax = std::max({smax, abss, abse});
      }
      if (split) {
        E(ll) = 0;
        // The zero lies directly beside D(m), so this value is finished and the search goes on
        // above it. Otherwise the active block starts one below the split.
        if (ll == m - 1) {
          m = m - 1;
          reportSplit(m);
          continue;
        }
      } else {
        ll = 0;
      }
      ll = ll + 1;
      if (ll == m - 1) {
        double sigmn, sigmx, sinr, cosr, sinl, cosl;
        // A 2 x 2 block is solved directly instead of iterated. sigmx and sigmn may come out
        // negative; the sign step at the end deals with that.
        TriangularSVD2x2(D(m - 1), E(m - 1), D(m), sigmn, sigmx, sinr, cosr, sinl, cosl);
        D(m - 1) = sigmx;
        E(m - 1) = 0;
        D(m) = sigmn;
        if (ncvt > 0) KernelApplyPlaneRot(ncvt, rowV(m - 1), 8, rowV(m), 8, cosr, sinr);
        if (nru > 0) KernelApplyPlaneRot(nru, colU(m - 1), lwU, colU(m), lwU, cosl, sinl);
        m = m - 2;
        if (m > 1) reportSplit(m);
        continue;
      }
      // The sweep direction is chosen anew only for a block that does not overlap the previous
      // one. It runs from the larger end to the smaller, so that the small values converge at the
      // end of the sweep; -1 in oldll and oldm forces a choice the first time.
      if (ll > oldm || m < oldll) idir = std::fabs(D(ll)) >= std::fabs(D(m)) ? 1 : 2;
      // Convergence tests.
      bool converged = false;
      // Relative tests, stricter in meaning than thresh, because they compare each off-diagonal
      // with its neighbourhood. A zero set here is found as a split by the next search, hence the
      // continue. Within the block the off-diagonals exceed thresh, so mu + |E| is positive even
      // when mu is 0.
      if (idir == 1) {
        if (std::fabs(E(m - 1)) <= tol * std::fabs(D(m))) {
          E(m - 1) = 0;
          continue;
        }
        double mu = std::fabs(D(ll));
        sminl = mu;
        for (int lll = ll; lll <= m - 1; ++lll) {
          if (std::fabs(E(lll)) <= tol * mu) {
            E(lll) = 0;
            converged = true;
            break;
          }
          mu = std::fabs(D(lll + 1)) * (mu / (mu + std::fabs(E(lll))));
          sminl = std::min(sminl, mu);
        }
      } else {
        if (std::fabs(E(ll)) <= tol * std::fabs(D(ll))) {
          E(ll) = 0;
          continue;
        }
        double mu = std::fabs(D(m));
        sminl = mu;
        for (int lll = m - 1; lll >= ll; --lll) {
          if (std::fabs(E(lll)) <= tol * mu) {
            E(lll) = 0;
            converged = true;
            break;
          }
          mu = std::fabs(D(lll)) * (mu / (mu + std::fabs(E(lll))));
          sminl = std::min(sminl, mu);
        }
      }
      if (converged) continue;
      oldll = ll;
      oldm = m;
      // Shift.
      double shift = 0, r = 0;
      // A shift would spoil the relative accuracy of very small values, so it is dropped if the
      // block is badly conditioned. For n = 10 that means sminl / smax up to about 0.0011.
      if (n * tol * (sminl / smax) <= std::max(eps, 0.01 * tol)) {
        shift = 0;
      } else {
        double sll;
        if (idir == 1) {
          sll = std::fabs(D(ll));
          // The shift is the smaller singular value of the 2 x 2 block at the end the sweep moves
          // towards; r only receives the unused larger one.
          SingularValues2x2(D(m - 1), E(m - 1), D(m), shift, r);
        } else {
          sll = std::fabs(D(m));
          SingularValues2x2(D(ll), E(ll), D(ll + 1), shift, r);
        }
        // A shift below about 1.5e-8 of the starting entry vanishes when squared against it, so
        // the cheaper and more accurate zero-shift sweep is used.
        if (sll > 0 && (shift / sll) * (shift / sll) < eps) shift = 0;
      }
      iter += m - ll;
      const int cnt = m - ll + 1;
      // The zero-shift sweep works by products and rotations without subtracting a shift, which
      // preserves the relative accuracy of tiny values. Each step makes two rotations, with oldcs
      // and oldsn handing the second one on to the next step.
      if (shift == 0) {
        if (idir == 1) {
          double cs = 1, oldcs = 1, sn = 0, oldsn = 0;
          for (int i = ll; i <= m - 1; ++i) {
            GeneratePlaneRot(cs, sn, r, D(i) * cs, E(i));
            if (i > ll) E(i - 1) = oldsn * r;
            GeneratePlaneRot(oldcs, oldsn, D(i), oldcs * r, D(i + 1) * sn);
            // w1 and w2 hold the right rotations for the rows of V, w3 and w4 the left ones for
            // the columns of U. They are collected over the sweep and applied in one pass; cnt
            // rows need cnt - 1 rotations.
            w1[i - ll] = cs;
            w2[i - ll] = sn;
            w3[i - ll] = oldcs;
            w4[i - ll] = oldsn;
          }
          const double h = D(m) * cs;
          D(m) = h * oldcs;
          E(m - 1) = h * oldsn;
          if (ncvt > 0) KernelRotSeqRowsForward(ncvt, cnt, rowV(ll), lwV, w1.data(), w2.data());
          if (nru > 0) KernelRotSeqColumnsForward(cnt, nru, colU(ll), lwU, w3.data(), w4.data());
          if (std::fabs(E(m - 1)) <= thresh) E(m - 1) = 0;
        } else {
          double cs = 1, oldcs = 1, sn = 0, oldsn = 0;
          for (int i = m; i >= ll + 1; --i) {
            GeneratePlaneRot(cs, sn, r, D(i) * cs, E(i - 1));
            if (i < m) E(i) = oldsn * r;
            GeneratePlaneRot(oldcs, oldsn, D(i), oldcs * r, D(i - 1) * sn);
            // Going upwards, the rotation acts on the pair i - 1 and i and is stored under the
            // upper index. The sine is negated because the pair is taken in reverse order, and the
            // two sets swap roles: w3 and w4 now go to V, w1 and w2 to U.
            w1[i - ll - 1] = cs;
            w2[i - ll - 1] = -sn;
            w3[i - ll - 1] = oldcs;
            w4[i - ll - 1] = -oldsn;
          }
          const double h = D(ll) * cs;
          D(ll) = h * oldcs;
          E(ll) = h * oldsn;
          if (ncvt > 0) KernelRotSeqRowsBackward(ncvt, cnt, rowV(ll), lwV, w3.data(), w4.data());
          if (nru > 0) KernelRotSeqColumnsBackward(cnt, nru, colU(ll), lwU, w1.data(), w2.data());
          if (std::fabs(E(ll)) <= thresh) E(ll) = 0;
        }
      } else {
        if (idir == 1) {
          // This is (D^2 - shift^2) / D written without squaring: D = 4 and shift = 1 give 3 *
          // 1.25 = 3.75 = 15 / 4. D(ll) is not 0 here, since sminl starts from it and a zero would
          // have selected the zero-shift sweep.
          double f = (std::fabs(D(ll)) - shift) * (SignTransfer(1, D(ll)) + shift / D(ll));
          double g = E(ll);
          double cosr, sinr, cosl, sinl;
          for (int i = ll; i <= m - 1; ++i) {
            GeneratePlaneRot(cosr, sinr, r, f, g);
            if (i > ll) E(i - 1) = r;
            f = cosr * D(i) + sinr * E(i);
            E(i) = cosr * E(i) - sinr * D(i);
            g = sinr * D(i + 1);
            D(i + 1) = cosr * D(i + 1);
            GeneratePlaneRot(cosl, sinl, r, f, g);
            D(i) = r;
            f = cosl * E(i) + sinl * D(i + 1);
            D(i + 1) = cosl * D(i + 1) - sinl * E(i);
            if (i < m - 1) {
              // The left rotation creates an entry outside the bidiagonal; g carries it to the
              // next step, whose right rotation removes it. In the last step there is no further
              // column, so nothing is carried.
              g = sinl * E(i + 1);
              E(i + 1) = cosl * E(i + 1);
            }
            w1[i - ll] = cosr;
            w2[i - ll] = sinr;
            w3[i - ll] = cosl;
            w4[i - ll] = sinl;
          }
          E(m - 1) = f;
          if (ncvt > 0) KernelRotSeqRowsForward(ncvt, cnt, rowV(ll), lwV, w1.data(), w2.data());
          if (nru > 0) KernelRotSeqColumnsForward(cnt, nru, colU(ll), lwU, w3.data(), w4.data());
          if (std::fabs(E(m - 1)) <= thresh) E(m - 1) = 0;
        } else {
          // The same sweep from the bottom up, with D(m) as the starting entry and E(i - 1) in the
          // place of E(i).
          double f = (std::fabs(D(m)) - shift) * (SignTransfer(1, D(m)) + shift / D(m));
          double g = E(m - 1);
          double cosr, sinr, cosl, sinl;
          for (int i = m; i >= ll + 1; --i) {
            GeneratePlaneRot(cosr, sinr, r, f, g);
            if (i < m) E(i) = r;
            f = cosr * D(i) + sinr * E(i - 1);
            E(i - 1) = cosr * E(i - 1) - sinr * D(i);
            g = sinr * D(i - 1);
            D(i - 1) = cosr * D(i - 1);
            GeneratePlaneRot(cosl, sinl, r, f, g);
            D(i) = r;
            f = cosl * E(i - 1) + sinl * D(i - 1);
            D(i - 1) = cosl * D(i - 1) - sinl * E(i - 1);
            if (i > ll + 1) {
              g = sinl * E(i - 2);
              E(i - 2) = cosl * E(i - 2);
            }
            w1[i - ll - 1] = cosr;
            w2[i - ll - 1] = -sinr;
            w3[i - ll - 1] = cosl;
            w4[i - ll - 1] = -sinl;
          }
          E(ll) = f;
          if (std::fabs(E(ll)) <= thresh) E(ll) = 0;
          if (ncvt > 0) KernelRotSeqRowsBackward(ncvt, cnt, rowV(ll), lwV, w3.data(), w4.data());
          if (nru > 0) KernelRotSeqColumnsBackward(cnt, nru, colU(ll), lwU, w1.data(), w2.data());
        }
      }
    }
  }
  // Without convergence d is neither made non-negative nor sorted, and the factors hold a
  // half-finished state.
  if (result != TSVDResult::srOk) return result;
  // Non-negative values (the sign moves into V), then decreasing order.
  for (int i = 1; i <= n; ++i)
    if (D(i) < 0) {
      D(i) = -D(i);
      if (ncvt > 0) KernelScaleAndAdd(rowV(i), 8 * TLineWidth{ncvt}, ncvt, 1, 0, -1);
    }
  // Selection sort, chosen for few swaps, as each one moves a whole row of V and column of U. The
  // smallest remaining value goes to the end: 3, 1, 2 becomes 3, 2, 1 in one swap. Because of <=,
  // an equal value already in last place stays there.
  for (int i = 1; i <= n - 1; ++i) {
    int isub = 1;
    double smin = D(1);
    for (int j = 2; j <= n + 1 - i; ++j)
      if (D(j) <= smin) {
        isub = j;
        smin = D(j);
      }
    const int last = n + 1 - i;
    if (isub != last) {
      D(isub) = D(last);
      D(last) = smin;
      if (ncvt > 0) KernelSwapRows(rowV(isub), rowV(last), ncvt);
      if (nru > 0)
        for (int y = 0; y < nru; ++y) std::swap(*At(U, lwU, isub - 1, y), *At(U, lwU, last - 1, y));
    }
  }
  return TSVDResult::srOk;
}

// --- Driver (m >= n) -----------------------------------------------------------------------------------

TSVDResult Driver(double* A, TLineWidth lw, const double* ACopy, TLineWidth lwCopy, int n, int m, double* V,
                  TLineWidth lwV, double* W, TSVDContext& ctx, bool retry) {
  // n is the width and m the height here. On success A holds U (m x n), V the n x n transposed
  // right vectors and W the n values in decreasing order.
  if (m < n) throw std::runtime_error("Not implemented");
  if (m == 0 || n == 0) return TSVDResult::srOk;
  int mnthr = static_cast<int>(std::min(m, n) * cCrossover);
  // The retry after a failed QR must not try it again. With m = 200 and n = 100 the limit rises
  // from 160 to 201, so the direct path is taken.
  if (retry) mnthr = std::max(mnthr, m + 1);

  // Entries are brought into about 6.7e-139 to 1.5e138, so that squares and products in the
  // reflectors neither underflow nor overflow. A zero matrix is left unscaled, which avoids
  // dividing by anrm = 0.
  const double smlnum = std::sqrt(cMinNormal) / cEpsilon;
  const double bignum = 1 / smlnum;
  double anrm = 0;
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < n; ++x) anrm = std::max(anrm, std::fabs(*At(A, lw, x, y)));
  int scaled = 0;
  if (anrm > 0 && anrm < smlnum) {
    KernelScaleAndAdd(A, lw, n, m, 0, smlnum / anrm);
    scaled = 1;
  } else if (anrm > bignum) {
    KernelScaleAndAdd(A, lw, n, m, 0, bignum / anrm);
    scaled = 2;
  }
  ctx.Report(0);

  std::vector<double> d(n), e(std::max(n, 1)), tauq(n), taup(n);
  TSVDResult result;
  if (m > mnthr) {
    if (gPathObserver) gPathObserver(true);
    ctx.Range(0, 15);
    std::vector<double> ownCopy;
    if (ACopy == nullptr) {
      ownCopy.resize(static_cast<std::size_t>(m) * n);
      KernelCopy(ownCopy.data(), 8 * TLineWidth{n}, A, lw, n, m);
      ACopy = ownCopy.data();
      lwCopy = 8 * TLineWidth{n};
    }
    std::vector<double> tau(n);
    // A nonzero return means the QR failed with A partly overwritten, so A is restored from the
    // copy before the direct path runs on it.
    if (ctx.qrDecomp(A, lw, n, ctx.qrProgress, QRBlockSize, nullptr, tau.data(), m)) {
      KernelCopy(A, lw, ACopy, lwCopy, n, m);
      return Driver(A, lw, ACopy, lwCopy, n, m, V, lwV, W, ctx, true);
    }
    // R moves to V with zeros below the diagonal, since A is about to be overwritten with Q and
    // Bidiagonalise reads the full square.
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) *At(V, lwV, x, y) = x >= y ? *At(A, lw, x, y) : 0.0;
    ctx.Range(16, 18);
    ctx.qFromQRDecomp(A, lw, n, ctx.qrProgress, nullptr, QRBlockSize, tau.data(), m);
    ctx.Report(20);
    Bidiagonalise(V, lwV, n, n, d.data(), e.data(), tauq.data(), taup.data(), ctx);
    const TLineWidth lwQ = 8 * TLineWidth{n};
    std::vector<double> qb(static_cast<std::size_t>(n) * n);
    // V contains the reflectors of both sides. qb takes the column side and r the row side before
    // FormPT overwrites V with the result.
    KernelCopy(qb.data(), lwQ, V, lwV, n, n);
    ctx.Report(30);
    ctx.Range(31, 34);
    ctx.qFromQRDecomp(qb.data(), lwQ, n, ctx.qrProgress, nullptr, QRBlockSize, tauq.data(), n);
    ctx.Report(35);
    ctx.Range(35, 40);
    std::vector<double> r(static_cast<std::size_t>(n) * n);
    KernelCopy(r.data(), lwQ, V, lwV, n, n);
    FormPT(r.data(), lwQ, n, taup.data(), V, lwV, ctx);
    ctx.Report(40);
    result = BidiagQR(n, d.data(), e.data(), V, lwV, n, qb.data(), lwQ, n, ctx);
    if (result == TSVDResult::srOk) {
      // U = Q Q_B, a pass of rows at a time.
      std::vector<double> rows(static_cast<std::size_t>(n) * n);
      // Each strip of the product depends only on the same rows of Q, so it can replace them in A
      // and an n x n buffer is enough. With m = 250 and n = 100 the strips have 100, 100 and 50
      // rows.
      for (int y = 0; y < m; y += n) {
        const int h = std::min(n, m - y);
        KernelMult(rows.data(), lwQ, At(A, lw, 0, y), qb.data(), n, h, n, n, lw, lwQ);
        KernelCopy(At(A, lw, 0, y), lw, rows.data(), lwQ, n, h);
      }
    }
  } else {
    if (gPathObserver) gPathObserver(false);
    ctx.Range(0, 30);
    Bidiagonalise(A, lw, m, n, d.data(), e.data(), tauq.data(), taup.data(), ctx);
    ctx.Report(20);
    ctx.Range(31, 35);
    // FormPT has to come before the next QR call, which turns A into U and thereby destroys the
    // row reflectors.
    FormPT(A, lw, n, taup.data(), V, lwV, ctx);
    ctx.Range(36, 40);
    ctx.qFromQRDecomp(A, lw, n, ctx.qrProgress, nullptr, QRBlockSize, tauq.data(), m);
    ctx.Report(40);
    result = BidiagQR(n, d.data(), e.data(), V, lwV, n, A, lw, m, ctx);
  }
  for (int i = 0; i < n; ++i) W[i] = d[i];
  // Scaling the matrix scales its singular values by the same factor and leaves U and V alone, so
  // only W is converted back.
  if (scaled == 1)
    for (int i = 0; i < n; ++i) W[i] *= anrm / smlnum;
  else if (scaled == 2)
    for (int i = 0; i < n; ++i) W[i] *= anrm / bignum;
  ctx.Report(100);
  return result;
}

}  // namespace

// Passing null switches the notification off.
void SetSVDPathObserver(void (*observer)(bool)) {
  gPathObserver = observer;
}

// Singular values, both non-negative, of the triangular matrix with f and h on the diagonal and g
// above. Only ratios are squared, so large entries do not overflow early: f = 3, g = 4, h = 0
// gives q = 0.75 and ssmax = 4 * 1.25 = 5, with ssmin = 0.
void SingularValues2x2(double f, double g, double h, double& ssmin, double& ssmax) {
  const double fa = std::fabs(f), ga = std::fabs(g), ha = std::fabs(h);
  const double fhmn = std::min(fa, ha), fhmx = std::max(fa, ha);
  if (fhmn == 0) {
    ssmin = 0;
    if (fhmx == 0) {
      ssmax = ga;
    } else {
      const double q = std::min(fhmx, ga) / std::max(fhmx, ga);
      ssmax = std::max(fhmx, ga) * std::sqrt(1 + q * q);
    }
    return;
  }
  const double as = 1 + fhmn / fhmx;
  const double at = (fhmx - fhmn) / fhmx;
  if (ga < fhmx) {
    const double au = (ga / fhmx) * (ga / fhmx);
    const double c = 2 / (std::sqrt(as * as + au) + std::sqrt(at * at + au));
    ssmin = fhmn * c;
    ssmax = fhmx / c;
  } else {
    const double au = fhmx / ga;
    // g is so large that the ratio underflowed to 0. The formula below would then lose ssmin, so
    // it is taken from ssmin * ssmax = |f h|.
    if (au == 0) {
      ssmin = (fhmn * fhmx) / ga;
      ssmax = ga;
    } else {
      const double c = 1 / (std::sqrt(1 + (as * au) * (as * au)) + std::sqrt(1 + (at * au) * (at * au)));
      ssmin = 2 * ((fhmn * c) * au);
      ssmax = ga / (2 * c);
    }
  }
}

// Also returns the rotations that diagonalise the 2 x 2 matrix: csr, snr from the right and csl,
// snl from the left. Unlike in SingularValues2x2 the values may be negative; ssmax is the one of
// larger magnitude.
void TriangularSVD2x2(double f, double g, double h, double& ssmin, double& ssmax, double& snr, double& csr, double& snl,
                      double& csl) {
  double ft = f, fa = std::fabs(f), ht = h, ha = std::fabs(h);
  // Notes which entry is largest in magnitude, 1 for f, 2 for g, 3 for h; the sign of the result
  // is taken from it at the end.
  int pmax = 1;
  const bool swap = ha > fa;
  if (swap) {
    pmax = 3;
    std::swap(ft, ht);
    std::swap(fa, ha);
  }
  const double gt = g, ga = std::fabs(g);
  double clt, crt, slt, srt;
  bool gasmal = true;
  if (ga == 0) {
    ssmin = ha;
    ssmax = fa;
    clt = 1;
    crt = 1;
    slt = 0;
    srt = 0;
  } else {
    if (ga > fa) {
      pmax = 2;
      // With g this dominant, fa / ga vanishes next to 1 and the limit formulas are used. A zero f
      // also ends up here if g is nonzero, so the general case can divide by ft.
      if (fa / ga < cEpsilon) {
        gasmal = false;
        ssmax = ga;
        // The order of the divisions depends on ha to keep the intermediate result from leaving
        // the range of a double.
        ssmin = ha > 1 ? fa / (ga / ha) : (fa / ga) * ha;
        clt = 1;
        slt = ht / gt;
        srt = 1;
        crt = ft / gt;
      }
    }
    if (gasmal) {
      const double dd = fa - ha;
      double l = dd == fa ? 1.0 : dd / fa;
      const double mm0 = gt / ft;
      double t = 2 - l;
      const double mm = mm0 * mm0;
      const double s = std::sqrt(t * t + mm);
      const double r = l == 0 ? std::fabs(mm0) : std::sqrt(l * l + mm);
      const double a = 0.5 * (s + r);
      ssmin = ha / a;
      ssmax = fa * a;
      // mm0 can be nonzero while its square underflows to 0. The general formula would then divide
      // by r + l, which is 0 when both diagonal entries are equal in size.
      if (mm == 0) {
        if (l == 0)
          t = SignTransfer(2, ft) * SignOf(gt);
        else
          t = gt / SignTransfer(dd, ft) + mm0 / t;
      } else {
        t = (mm0 / (s + t) + mm0 / (r + l)) * (1 + a);
      }
      l = std::sqrt(t * t + 4);
      crt = 2 / l;
      srt = t / l;
      clt = (crt + srt * mm0) / a;
      slt = (ht / ft) * srt / a;
    }
  }
  // Exchanging f and h amounted to working on the transposed matrix, so left and right rotations
  // trade places, sine with cosine.
  if (swap) {
    csl = srt;
    snl = crt;
    csr = slt;
    snr = clt;
  } else {
    csl = clt;
    snl = slt;
    csr = crt;
    snr = srt;
  }
  double tsign;
  if (pmax == 1)
    tsign = SignOf(csr) * SignOf(csl) * SignOf(f);
  else if (pmax == 2)
    tsign = SignOf(snr) * SignOf(csl) * SignOf(g);
  else
    tsign = SignOf(snr) * SignOf(snl) * SignOf(h);
  // The product of the two signs equals that of f * h, as the determinant requires: f = 1, g = 0,
  // h = -2 gives ssmax = -2 and ssmin = 1.
  ssmax = SignTransfer(ssmax, tsign);
  ssmin = SignTransfer(ssmin, tsign * SignOf(f) * SignOf(h));
}

// ACopy may be null; otherwise it must hold the same values as A, and it serves to restore A if
// the QR step fails. V needs min(width, height) rows of width values, and W has min(width, height)
// entries.
TSVDResult SVDDecomposeWithCopy(double* A, TLineWidth LineWidth, const double* ACopy, TLineWidth LineWidthACopy,
                                int width, const TLinEquProgress& progress, int pnlSize, TLineWidth LineWidthV,
                                double* V, double* W, int height) {
  const int n = width, m = height;
  TSVDContext ctx;
  ctx.progress = &progress;
  ctx.relay.progress = &progress;
  ctx.pnlSize = pnlSize > 0 ? pnlSize : SVDPanelSize;
  ctx.Range(10, 20);
  // Left empty without a caller's callback, so the QR routines get an empty function to test.
  if (progress) ctx.qrProgress = [relay = &ctx.relay](int p) { relay->OnQRProgress(p); };
  if (m >= n) return Driver(A, LineWidth, ACopy, LineWidthACopy, n, m, V, LineWidthV, W, ctx, false);

  // Wide: decompose the transpose (n x m, tall) and transpose the factors back.
  const TLineWidth lwT = 8 * TLineWidth{m};
  std::vector<double> t(static_cast<std::size_t>(n) * m), vt(static_cast<std::size_t>(m) * m);
  KernelTranspose(t.data(), lwT, A, LineWidth, n, m);
  const TSVDResult result = Driver(t.data(), lwT, nullptr, 0, m, n, vt.data(), lwT, W, ctx, false);
  // The work was done on t and vt, so after a failure A and V still have their old content, while
  // W has been written.
  if (result != TSVDResult::srOk) return result;
  // A^T = U' S V'  =>  A = V'^T S U'^T: U = transpose(V') (m x m), V = transpose(U') (m x n).
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < n; ++x) *At(A, LineWidth, x, y) = x < m ? *At(vt.data(), lwT, y, x) : 0.0;
  // U' has n rows of m values, so V receives m rows of n values.
  KernelTranspose(V, LineWidthV, t.data(), lwT, m, n);
  return result;
}

TSVDResult SVDDecompose(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, int pnlSize,
                        TLineWidth LineWidthV, double* V, double* W, int height) {
  return SVDDecomposeWithCopy(A, LineWidth, nullptr, 0, width, progress, pnlSize, LineWidthV, V, W, height);
}

TSVDResult PseudoInverse(double* dest, TLineWidth destLineWidth, const double* A, const TLinEquProgress& progress,
                         int m, int n, TLineWidth LineWidthA) {
  // m is the height of A and n its width; dest is n rows of m values, and its line width in bytes
  // has to cover them.
  TW_MATRIX_ASSERT(n > 0 && m > 0 && destLineWidth >= 8 * TLineWidth{m}, "Dimension error");
  if (m < n) {
    // pinv(A) = transpose(pinv(transpose(A))).
    const TLineWidth lwT = 8 * TLineWidth{m};
    std::vector<double> t(static_cast<std::size_t>(n) * m), p(static_cast<std::size_t>(n) * m);
    KernelTranspose(t.data(), lwT, A, LineWidthA, n, m);
    const TLineWidth lwP = 8 * TLineWidth{n};
    // The swapped sizes make the inner call a tall one, so the recursion goes one level deep.
    const TSVDResult result = PseudoInverse(p.data(), lwP, t.data(), progress, n, m, lwT);
    if (result == TSVDResult::srOk) KernelTranspose(dest, destLineWidth, p.data(), lwP, n, m);
    return result;
  }
  const TLineWidth lwU = 8 * TLineWidth{n};
  std::vector<double> u(static_cast<std::size_t>(m) * n), v(static_cast<std::size_t>(n) * n), w(n);
  // The decomposition overwrites its input, so it runs on u. A itself stays unchanged and doubles
  // as the restore copy.
  KernelCopy(u.data(), lwU, A, LineWidthA, n, m);
  const TSVDResult result =
      SVDDecomposeWithCopy(u.data(), lwU, A, LineWidthA, n, progress, SVDPanelSize, lwU, v.data(), w.data(), m);
  if (result != TSVDResult::srOk) return result;
  const double wmax = *std::max_element(w.begin(), w.end());
  // Values up to this count as zero rank: m = 100 and wmax = 10 give about 2.2e-13. Inverting them
  // would blow rounding noise up into huge entries.
  const double thresh = m * cEpsilon * wmax;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < m; ++x) *At(dest, destLineWidth, x, y) = 0;
  // A zero matrix ends here with dest all zero, which is its pseudo-inverse. The negated
  // comparison also catches a NaN in wmax.
  if (!(wmax > thresh)) return result;
  for (double& s : w) s = s > thresh ? 1 / s : 0;
  // dest (n x m) = transpose(V) diag(1/w) transpose(U).
  std::vector<double> ut;
  KernelTransposeDyn(u.data(), lwU, n, m, ut);  // n x m
  const TLineWidth lwUt = 8 * TLineWidth{m};
  // Row j of ut is column j of U, so scaling rows applies diag(1/w) without a further product;
  // dropped values clear their row.
  for (int j = 0; j < n; ++j) KernelScaleAndAdd(At(ut.data(), lwUt, 0, j), lwUt, m, 1, 0, w[j]);
  std::vector<double> out;
  // v already holds the transposed right vectors, and the T1 product transposes it back.
  KernelMultT1Dyn(v.data(), ut.data(), n, n, m, n, lwU, lwUt, out);
  KernelCopy(dest, destLineWidth, out.data(), lwUt, m, n);
  return result;
}

}  // namespace tidewell
