#pragma once

// Shared by the matrix tests: the reference BLAS and LAPACK as an oracle, operands with padded rows whose padding
// must stay untouched, random and ill-conditioned matrices, and the error bounds results are held to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "matrix/matrix_const.h"

extern "C" {
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, std::size_t, std::size_t);
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy, std::size_t);
void dger_(const int* m, const int* n, const double* alpha, const double* x, const int* incx, const double* y,
           const int* incy, double* a, const int* lda);
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb, std::size_t, std::size_t,
            std::size_t, std::size_t);
void drot_(const int* n, double* x, const int* incx, double* y, const int* incy, const double* c, const double* s);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work, const int* lwork,
             int* info);
void dorgqr_(const int* m, const int* n, const int* k, double* a, const int* lda, const double* tau, double* work,
             const int* lwork, int* info);
void dgeequ_(const int* m, const int* n, const double* a, const int* lda, double* r, double* c, double* rowcnd,
             double* colcnd, double* amax, int* info);
void dgecon_(const char* norm, const int* n, const double* a, const int* lda, const double* anorm, double* rcond,
             double* work, int* iwork, int* info, std::size_t);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda, const int* ipiv,
             double* b, const int* ldb, int* info, std::size_t);
}

namespace tidewell::test {

inline constexpr double kEps = 2.220446049250313e-16;
inline constexpr double kSentinel = -7.77e77;

// A row-major operand whose rows carry `padding` extra doubles filled with a sentinel.
struct TTestMatrix {
  int width = 0;
  int height = 0;
  int stride = 0;  // elements between row starts
  std::vector<double> data;

  TTestMatrix() = default;
  TTestMatrix(int w, int h, int padding = 0, double fill = 0)
      : width(w),
        height(h),
        stride(w + padding),
        data(static_cast<std::size_t>(std::max(h, 1)) * (w + padding), kSentinel) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) (*this)(x, y) = fill;
  }
  double& operator()(int x, int y) { return data[static_cast<std::size_t>(y) * stride + x]; }
  double operator()(int x, int y) const { return data[static_cast<std::size_t>(y) * stride + x]; }
  double* Start() { return data.data(); }
  const double* Start() const { return data.data(); }
  TLineWidth LineWidth() const { return 8 * TLineWidth{stride}; }
  bool PaddingIntact() const {
    for (int y = 0; y < height; ++y)
      for (int x = width; x < stride; ++x)
        if ((*this)(x, y) != kSentinel) return false;
    return true;
  }
  // The elements without padding, row by row.
  std::vector<double> Dense() const {
    std::vector<double> d;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) d.push_back((*this)(x, y));
    return d;
  }
};

inline TTestMatrix RandomMatrix(int w, int h, std::mt19937_64& rng, int padding = 0, double lo = -1, double hi = 1) {
  TTestMatrix m(w, h, padding);
  std::uniform_real_distribution<double> dist(lo, hi);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m(x, y) = dist(rng);
  return m;
}

// Row-major C = op(A) * op(B) through the reference dgemm (a row-major matrix is the column-major transpose).
inline TTestMatrix OracleProduct(const TTestMatrix& A, bool transA, const TTestMatrix& B, bool transB,
                                 bool absolute = false) {
  const int rows = transA ? A.width : A.height;
  const int inner = transA ? A.height : A.width;
  const int cols = transB ? B.height : B.width;
  TTestMatrix C(cols, rows, 0, 0.0);
  TTestMatrix a = A, b = B;
  if (absolute) {
    for (double& v : a.data) v = std::fabs(v);
    for (double& v : b.data) v = std::fabs(v);
  }
  const double one = 1, zero = 0;
  const char ta = transB ? 'T' : 'N', tb = transA ? 'T' : 'N';
  const int lda = b.stride, ldb = a.stride, ldc = C.stride;
  dgemm_(&ta, &tb, &cols, &rows, &inner, &one, b.Start(), &lda, a.Start(), &ldb, &zero, C.Start(), &ldc, 1, 1);
  return C;
}

// Every element of a computed product lies within factor * inner * eps * (|A||B|) of the oracle's, the bound
// that any summation order meets.
inline void ExpectProductClose(const TTestMatrix& got, const TTestMatrix& A, bool transA, const TTestMatrix& B,
                               bool transB, double factor = 2) {
  const TTestMatrix want = OracleProduct(A, transA, B, transB);
  const TTestMatrix bound = OracleProduct(A, transA, B, transB, true);
  const int inner = transA ? A.height : A.width;
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  int bad = 0;
  for (int y = 0; y < want.height && bad < 5; ++y)
    for (int x = 0; x < want.width && bad < 5; ++x) {
      const double tol = factor * inner * kEps * bound(x, y) + 1e-300;
      if (!(std::fabs(got(x, y) - want(x, y)) <= tol)) {
        ADD_FAILURE() << "element (" << x << ", " << y << "): " << got(x, y) << " vs " << want(x, y);
        ++bad;
      }
    }
}

inline double NormInf(const TTestMatrix& m) {
  double best = 0;
  for (int y = 0; y < m.height; ++y) {
    double s = 0;
    for (int x = 0; x < m.width; ++x) s += std::fabs(m(x, y));
    best = std::max(best, s);
  }
  return best;
}

inline double MaxAbs(const TTestMatrix& m) {
  double best = 0;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) best = std::max(best, std::fabs(m(x, y)));
  return best;
}

// The inverse from the reference dgetrf/dgetri; empty when LAPACK finds the matrix singular.
inline TTestMatrix OracleInverse(const TTestMatrix& A) {
  TTestMatrix inv(A.width, A.height);
  for (int y = 0; y < A.height; ++y)
    for (int x = 0; x < A.width; ++x) inv(x, y) = A(x, y);
  const int n = A.width;
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  int info = 0;
  dgetrf_(&n, &n, inv.Start(), &n, ipiv.data(), &info);
  if (info != 0) return {};
  const int lwork = 64 * n;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  dgetri_(&n, inv.Start(), &n, ipiv.data(), work.data(), &lwork, &info);
  if (info != 0) return {};
  return inv;
}

// The determinant from the reference dgetrf.
inline double OracleDeterminant(const TTestMatrix& A) {
  TTestMatrix lu(A.width, A.height);
  for (int y = 0; y < A.height; ++y)
    for (int x = 0; x < A.width; ++x) lu(x, y) = A(x, y);
  const int n = A.width;
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  int info = 0;
  dgetrf_(&n, &n, lu.Start(), &n, ipiv.data(), &info);
  double det = 1;
  for (int i = 0; i < n; ++i) {
    det *= lu(i, i);
    if (ipiv[i] != i + 1) det = -det;
  }
  return det;
}

// LAPACK on a square matrix equilibrated as its expert driver does it: dgeequ's row and column scalings R and C,
// the reciprocal condition number (1-norm) of R A C from dgetrf and dgecon, and the solution of A x = b through
// the equilibrated system (x = C y with (R A C) y = R b, dgetrs). singular: a zero row or column, or an exactly
// zero pivot (rcond is then 0 and x empty).
struct TEquilibratedLapack {
  double rcond = 0;
  std::vector<double> x;
  std::vector<double> colScale;  // C: x / C are the unknowns of the equilibrated system
  bool singular = false;
};
inline TEquilibratedLapack EquilibratedLapack(const TTestMatrix& A, const std::vector<double>& b) {
  const int n = A.width;
  TEquilibratedLapack out;
  // Column-major: element (x, y) of the row-major operand at x * n + y.
  std::vector<double> m(static_cast<std::size_t>(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) m[static_cast<std::size_t>(x) * n + y] = A(x, y);
  std::vector<double> r(static_cast<std::size_t>(n)), c(static_cast<std::size_t>(n));
  double rowcnd = 0, colcnd = 0, amax = 0;
  int info = 0;
  dgeequ_(&n, &n, m.data(), &n, r.data(), c.data(), &rowcnd, &colcnd, &amax, &info);
  if (info != 0) {
    out.singular = true;
    return out;
  }
  double norm = 0;
  for (int x = 0; x < n; ++x) {
    double sum = 0;
    for (int y = 0; y < n; ++y) {
      double& e = m[static_cast<std::size_t>(x) * n + y];
      e = r[y] * e * c[x];
      sum += std::fabs(e);
    }
    norm = std::max(norm, sum);
  }
  std::vector<int> ipiv(static_cast<std::size_t>(n)), iwork(static_cast<std::size_t>(n));
  std::vector<double> work(4 * static_cast<std::size_t>(n));
  dgetrf_(&n, &n, m.data(), &n, ipiv.data(), &info);
  if (info != 0) {
    out.singular = true;
    return out;
  }
  dgecon_("1", &n, m.data(), &n, &norm, &out.rcond, work.data(), iwork.data(), &info, 1);
  std::vector<double> y(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) y[i] = r[i] * b[i];
  const int one = 1;
  dgetrs_("N", &n, &one, m.data(), &n, ipiv.data(), y.data(), &n, &info, 1);
  out.x.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.x[i] = c[i] * y[i];
  out.colScale = c;
  return out;
}

// A random n x n orthogonal matrix (Q of the QR decomposition of a random matrix).
inline TTestMatrix RandomOrthogonal(int n, std::mt19937_64& rng) {
  TTestMatrix q = RandomMatrix(n, n, rng);
  std::vector<double> tau(static_cast<std::size_t>(n));
  const int lwork = 64 * n;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  int info = 0;
  dgeqrf_(&n, &n, q.Start(), &n, tau.data(), work.data(), &lwork, &info);
  dorgqr_(&n, &n, &n, q.Start(), &n, tau.data(), work.data(), &lwork, &info);
  return q;
}

// U * diag(1 .. 1/condition, geometric) * V^T: a matrix of the given 2-norm condition number.
inline TTestMatrix ConditionedMatrix(int n, double condition, std::mt19937_64& rng) {
  TTestMatrix u = RandomOrthogonal(n, rng);
  const TTestMatrix v = RandomOrthogonal(n, rng);
  for (int x = 0; x < n; ++x) {
    const double sigma = n == 1 ? 1.0 : std::pow(condition, -static_cast<double>(x) / (n - 1));
    for (int y = 0; y < n; ++y) u(x, y) *= sigma;
  }
  return OracleProduct(u, false, v, true);
}

inline TTestMatrix Hilbert(int n) {
  TTestMatrix h(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) h(x, y) = 1.0 / (x + y + 1);
  return h;
}

}  // namespace tidewell::test
