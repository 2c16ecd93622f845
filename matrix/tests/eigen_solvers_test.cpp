// Eigenvalue solvers: the matrix operations' cases, the zero matrix, normalisation, the lower-triangle rule and
// the results against the reference dsyev and dgeev.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/double_matrix.h"
#include "matrix/eigen_solvers.h"
#include "matrix/matrix_errors.h"
#include "matrix/matrix_library.h"
#include "matrix/tests/matrix_oracle.h"
#include "matrix/tests/numpy_script.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"

extern "C" {
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
            const int* lwork, int* info, std::size_t, std::size_t);
void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* wr, double* wi,
            double* vl, const int* ldvl, double* vr, const int* ldvr, double* work, const int* lwork, int* info,
            std::size_t, std::size_t);
}

namespace tidewell {
namespace {

using test::kEps;
using test::TTestMatrix;
using cplx = std::complex<double>;

class EigenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitMatrixLibrary(); }
};

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EBaseMatrixException& e) {
    return e.what();
  }
  return "(none)";
}

TEST_F(EigenTest, SymmetricTwoByTwo) {
  TDoubleMatrix a({2, 1, 1, 2}, 2, 2);
  std::unique_ptr<TDoubleMatrix> vals, vecs;
  ASSERT_EQ(a.SymEig(vals, vecs), TEigenvalueConvergence::qlOk);
  ASSERT_EQ(vals->GetWidth(), 1);
  ASSERT_EQ(vals->GetHeight(), 2);
  std::vector<double> v = {vals->GetItems(0, 0), vals->GetItems(0, 1)};
  std::sort(v.begin(), v.end());
  EXPECT_NEAR(v[0], 1, 1e-15);
  EXPECT_NEAR(v[1], 3, 1e-15);
  for (int j = 0; j < 2; ++j) {
    const double x = vecs->GetItems(j, 0), y = vecs->GetItems(j, 1);
    EXPECT_NEAR(std::hypot(x, y), 1, 1e-15);
    if (std::fabs(vals->GetItems(0, j) - 3) < 1e-12)
      EXPECT_NEAR(x - y, 0, 1e-15);
    else
      EXPECT_NEAR(x + y, 0, 1e-15);
  }
  std::unique_ptr<TDoubleMatrix> only;
  ASSERT_EQ(a.SymEig(only), TEigenvalueConvergence::qlOk);
  EXPECT_EQ(only->GetItems(0, 0), vals->GetItems(0, 0));
}

TEST_F(EigenTest, SymmetricReadsLowerTriangleOnly) {
  TDoubleMatrix a({2, 99, 1, 2}, 2, 2);
  std::unique_ptr<TDoubleMatrix> vals;
  ASSERT_EQ(a.SymEig(vals), TEigenvalueConvergence::qlOk);
  EXPECT_NEAR(std::max(vals->GetItems(0, 0), vals->GetItems(0, 1)), 3, 1e-15);
}

TEST_F(EigenTest, RotationHasConjugatePair) {
  TDoubleMatrix a({0, -1, 1, 0}, 2, 2);
  std::unique_ptr<TDoubleMatrix> vals, vecs;
  ASSERT_EQ(a.Eig(vals, vecs), TEigenvalueConvergence::qlOk);
  ASSERT_EQ(vals->GetWidth(), 2);
  EXPECT_NEAR(vals->GetItems(0, 0), 0, 1e-15);
  EXPECT_NEAR(vals->GetItems(1, 0), 1, 1e-15);
  EXPECT_NEAR(vals->GetItems(0, 1), 0, 1e-15);
  EXPECT_NEAR(vals->GetItems(1, 1), -1, 1e-15);
  // v = column 0 + i column 1 satisfies A v = i v.
  const cplx v0(vecs->GetItems(0, 0), vecs->GetItems(1, 0)), v1(vecs->GetItems(0, 1), vecs->GetItems(1, 1));
  EXPECT_GT(std::abs(v0) + std::abs(v1), 0.1);
  EXPECT_NEAR(std::abs(-v1 - cplx(0, 1) * v0), 0, 1e-14);
  EXPECT_NEAR(std::abs(v0 - cplx(0, 1) * v1), 0, 1e-14);
  std::unique_ptr<TDoubleMatrix> only;
  ASSERT_EQ(a.Eig(only), TEigenvalueConvergence::qlOk);
  EXPECT_NEAR(only->GetItems(1, 0), 1, 1e-15);
}

// The zero matrix has every vector as eigenvector: the form with vectors gives zeros and the identity like the
// form without gives zeros, instead of failing.
TEST_F(EigenTest, ZeroMatrix) {
  TDoubleMatrix a(3, 3, 0.0);
  std::unique_ptr<TDoubleMatrix> vals, vecs, only;
  ASSERT_EQ(a.Eig(only), TEigenvalueConvergence::qlOk);
  ASSERT_EQ(a.Eig(vals, vecs), TEigenvalueConvergence::qlOk);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(only->GetItems(0, i), 0);
    EXPECT_EQ(vals->GetItems(0, i), 0);
    EXPECT_EQ(vals->GetItems(1, i), 0);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(vecs->GetItems(j, i), i == j ? 1 : 0);
  }
}

TEST_F(EigenTest, NormalisedVectors) {
  TDoubleMatrix a({2, 0, 0, 3}, 2, 2);
  std::unique_ptr<TDoubleMatrix> vals, vecs;
  ASSERT_EQ(a.Eig(vals, vecs, true), TEigenvalueConvergence::qlOk);
  for (int j = 0; j < 2; ++j) {
    const int one = vals->GetItems(0, j) == 2 ? 0 : 1;
    EXPECT_EQ(vecs->GetItems(j, one), 1);
    EXPECT_EQ(vecs->GetItems(j, 1 - one), 0);
  }
  // A complex vector is divided by its component of largest modulus, which becomes exactly 1 + 0i.
  TDoubleMatrix r({1, -2, 0, 3, 1, 0, 0, 0, 5}, 3, 3);
  ASSERT_EQ(r.Eig(vals, vecs, true), TEigenvalueConvergence::qlOk);
  for (int j = 0; j < 3; ++j) {
    if (vals->GetItems(1, j) <= 0) continue;
    double best = 0;
    int at = 0;
    for (int i = 0; i < 3; ++i) {
      const double m = std::hypot(vecs->GetItems(j, i), vecs->GetItems(j + 1, i));
      if (m > best) {
        best = m;
        at = i;
      }
    }
    EXPECT_EQ(vecs->GetItems(j, at), 1);
    EXPECT_EQ(vecs->GetItems(j + 1, at), 0);
  }
}

TEST_F(EigenTest, SquarenessMessages) {
  TDoubleMatrix a(3, 2, 1.0);
  std::unique_ptr<TDoubleMatrix> v, w;
  EXPECT_EQ(MessageOf([&] { a.SymEig(v); }), "Eigenvalue calculation only allowed on square matrices");
  EXPECT_EQ(MessageOf([&] { a.SymEig(v, w); }), "Eigenvalue calculation only allowed on square matrices");
  EXPECT_EQ(MessageOf([&] { a.Eig(v); }), "Eigenvalues are only defined for square matrices");
  EXPECT_EQ(MessageOf([&] { a.Eig(v, w); }), "Eigenvalues are only defined for square matrices");
}

TTestMatrix Symmetric(const TTestMatrix& a) {
  TTestMatrix s = a;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) s(x, y) = (a(x, y) + a(y, x)) / 2;
  return s;
}

TEST_F(EigenTest, SymmetricAgreesWithDsyev) {
  std::mt19937_64 rng(31);
  for (int n : {1, 2, 3, 10, 24, 25, 48, 64, 65, 100, 128, 129, 200}) {
    for (int kind = 0; kind < 3; ++kind) {
      TTestMatrix a = kind == 1 ? test::Hilbert(n) : Symmetric(test::RandomMatrix(n, n, rng));
      if (kind == 2)
        for (int y = 0; y < n; ++y)
          for (int x = 0; x < n; ++x) a(x, y) *= std::pow(10.0, -4.0 * (x + y) / std::max(1, n));
      std::vector<double> d(n);
      TTestMatrix z(n, n, 0, 0.0);
      ASSERT_EQ(SymEigInPlace(a.Start(), a.LineWidth(), n, d.data(), z.Start(), z.LineWidth()),
                TEigenvalueConvergence::qlOk);
      std::vector<double> l = a.Dense(), w(n);
      int lwork = 10 * n + 10, info = 0;
      std::vector<double> work(lwork);
      dsyev_("N", "U", &n, l.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
      ASSERT_EQ(info, 0);
      std::vector<double> sorted = d;
      std::sort(sorted.begin(), sorted.end());
      const double norm = test::NormInf(a);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(sorted[i], w[i], 10 * n * kEps * norm) << n << " kind " << kind;
      // ||A v - lambda v|| and orthonormality.
      TTestMatrix az = test::OracleProduct(a, false, z, false);
      double res = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) res = std::max(res, std::fabs(az(j, i) - d[j] * z(j, i)));
      EXPECT_LE(res, 10 * n * kEps * norm) << n;
      TTestMatrix ztz = test::OracleProduct(z, true, z, false);
      double dev = 0;
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) dev = std::max(dev, std::fabs(ztz(x, y) - (x == y)));
      EXPECT_LE(dev, 10 * n * kEps) << n;
    }
  }
}

// Entries near the top of the double range: no sum or difference inside the solvers may overflow (an infinite
// sum made every off-diagonal look negligible and the diagonal came back as the eigenvalues). [[a, b], [b, -a]]
// has the eigenvalues +-hypot(a, b); larger matrices go against dsyev and dgeev, which scale such input.
TEST_F(EigenTest, EntriesNearTheLargestDouble) {
  struct Case {
    double scale;
    int n;
  };
  std::mt19937_64 rng(41);
  for (const Case& k : {Case{1e308, 2}, Case{1.5e308, 2}, Case{0.5e308, 3}, Case{2.5e307, 6}, Case{1e307, 5}}) {
    TTestMatrix a = Symmetric(test::RandomMatrix(k.n, k.n, rng));
    if (k.n == 2) {
      a(0, 0) = 1;
      a(1, 0) = a(0, 1) = 0.5;
      a(1, 1) = -1;
    }
    double big = 0;
    for (int y = 0; y < k.n; ++y)
      for (int x = 0; x < k.n; ++x) big = std::max(big, std::fabs(a(x, y)));
    for (int y = 0; y < k.n; ++y)
      for (int x = 0; x < k.n; ++x) a(x, y) = a(x, y) / big * k.scale;
    int n = k.n;
    std::vector<double> want(n);
    if (n == 2) {
      want = {-std::hypot(a(0, 0), a(1, 0)), std::hypot(a(0, 0), a(1, 0))};
    } else {
      std::vector<double> l = a.Dense();
      int lwork = 10 * n + 10, info = 0;
      std::vector<double> work(lwork);
      dsyev_("N", "U", &n, l.data(), &n, want.data(), work.data(), &lwork, &info, 1, 1);
      ASSERT_EQ(info, 0);
    }
    for (double w : want) ASSERT_TRUE(std::isfinite(w)) << "the eigenvalues of the case must be doubles";
    const double tol = 10 * n * kEps * k.scale;

    std::vector<double> d(n);
    TTestMatrix z(n, n, 0, 0.0);
    ASSERT_EQ(SymEigInPlace(a.Start(), a.LineWidth(), n, d.data(), z.Start(), z.LineWidth()),
              TEigenvalueConvergence::qlOk);
    std::sort(d.begin(), d.end());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(d[i], want[i], tol) << "symmetric, scale " << k.scale << " n " << n;
    for (int j = 0; j < n; ++j) {
      double len = 0;
      for (int i = 0; i < n; ++i) len += z(j, i) * z(j, i);
      EXPECT_NEAR(len, 1, 10 * n * kEps) << "vector " << j;
    }

    std::vector<double> wr(n), wi(n);
    TTestMatrix v(n, n, 0, 0.0);
    ASSERT_EQ(EigInPlace(a.Start(), a.LineWidth(), n, wr.data(), wi.data(), v.Start(), v.LineWidth()),
              TEigenvalueConvergence::qlOk);
    std::sort(wr.begin(), wr.end());
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(wr[i], want[i], 1e3 * n * kEps * k.scale) << "general, scale " << k.scale << " n " << n;
      EXPECT_EQ(wi[i], 0);
    }
  }
}

// The other end of the range: entries near the smallest normal doubles. Their products underflow to zero inside
// the iterations, and a rotation's complex pair came back as a real double zero. The reference is the same
// matrix at ordinary size, solved by LAPACK, scaled by the same factor (an exact power of two).
TEST_F(EigenTest, EntriesNearTheSmallestDouble) {
  std::mt19937_64 rng(43);
  for (const double scale : {0x1p-560, 0x1p-700, 0x1p-990}) {
    for (int n : {2, 3, 6}) {
      TTestMatrix unit = test::RandomMatrix(n, n, rng);
      if (n == 2) {  // a rotation: eigenvalues +-i
        unit(0, 0) = unit(1, 1) = 0;
        unit(1, 0) = -1;
        unit(0, 1) = 1;
      }
      TTestMatrix a(n, n, 0, 0.0);
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) a(x, y) = unit(x, y) * scale;
      std::vector<double> l = unit.Dense(), lwr(n), lwi(n);
      int lwork = 10 * n + 10, info = 0, one = 1;
      std::vector<double> work(lwork);
      dgeev_("N", "N", &n, l.data(), &n, lwr.data(), lwi.data(), nullptr, &one, nullptr, &one, work.data(), &lwork,
             &info, 1, 1);
      ASSERT_EQ(info, 0);
      std::vector<double> wr(n), wi(n);
      TTestMatrix z(n, n, 0, 0.0);
      ASSERT_EQ(EigInPlace(a.Start(), a.LineWidth(), n, wr.data(), wi.data(), z.Start(), z.LineWidth()),
                TEigenvalueConvergence::qlOk);
      const double norm = test::NormInf(unit);
      std::vector<bool> used(n, false);
      for (int i = 0; i < n; ++i) {
        int best = -1;
        double dist = 1e300;
        for (int j = 0; j < n; ++j) {
          const double d = std::abs(cplx(wr[i], wi[i]) / scale - cplx(lwr[j], lwi[j]));
          if (!used[j] && d < dist) {
            dist = d;
            best = j;
          }
        }
        used[best] = true;
        EXPECT_LE(dist, 1e3 * n * kEps * norm) << "scale " << scale << " n " << n << " value " << i << ": "
                                               << wr[i] << (wi[i] < 0 ? "" : "+") << wi[i] << "i";
      }
    }
  }
}

TEST_F(EigenTest, GeneralAgreesWithDgeev) {
  std::mt19937_64 rng(37);
  for (int n : {1, 2, 3, 5, 10, 24, 25, 48, 64, 65, 100, 128, 129, 200}) {
    for (int kind = 0; kind < 2; ++kind) {
      TTestMatrix a = test::RandomMatrix(n, n, rng);
      if (kind == 1 && n > 2)
        for (int y = 0; y < n; ++y) a(n - 1, y) = a(0, y) + a(1, y);  // rank deficient
      std::vector<double> wr(n), wi(n);
      TTestMatrix z(n, n, 0, 0.0);
      ASSERT_EQ(EigInPlace(a.Start(), a.LineWidth(), n, wr.data(), wi.data(), z.Start(), z.LineWidth()),
                TEigenvalueConvergence::qlOk)
          << n;
      // Reference on the column-major transpose: same eigenvalues.
      std::vector<double> l = a.Dense(), lwr(n), lwi(n);
      int lwork = 10 * n + 10, info = 0, one = 1;
      std::vector<double> work(lwork);
      dgeev_("N", "N", &n, l.data(), &n, lwr.data(), lwi.data(), nullptr, &one, nullptr, &one, work.data(), &lwork,
             &info, 1, 1);
      ASSERT_EQ(info, 0);
      const double norm = test::NormInf(a);
      // Value multisets: every value of ours has a reference value near it, matched greedily.
      std::vector<bool> used(n, false);
      for (int i = 0; i < n; ++i) {
        int best = -1;
        double dist = 1e300;
        for (int j = 0; j < n; ++j)
          if (!used[j] && std::abs(cplx(wr[i], wi[i]) - cplx(lwr[j], lwi[j])) < dist) {
            dist = std::abs(cplx(wr[i], wi[i]) - cplx(lwr[j], lwi[j]));
            best = j;
          }
        used[best] = true;
        EXPECT_LE(dist, 1e3 * n * kEps * norm) << n << " value " << i;
      }
      // Residuals ||A v - lambda v|| of the normalised vectors.
      NormalizeEigVectors(z.Start(), z.LineWidth(), n, wi.data());
      double res = 0;
      for (int j = 0; j < n; ++j) {
        if (wi[j] < 0) continue;
        for (int i = 0; i < n; ++i) {
          cplx av = 0;
          for (int k = 0; k < n; ++k) av += a(k, i) * cplx(z(j, k), wi[j] > 0 ? z(j + 1, k) : 0.0);
          const cplx lv = cplx(wr[j], wi[j]) * cplx(z(j, i), wi[j] > 0 ? z(j + 1, i) : 0.0);
          res = std::max(res, std::abs(av - lv));
        }
      }
      EXPECT_LE(res, 100 * n * kEps * norm) << n << " kind " << kind;
    }
  }
}


// Max over the columns of |A v - lambda v| / (n max|a| max|v|); a complex pair is read from the columns j
// (real part) and j + 1 (imaginary part).
double EigenPairResidual(const std::vector<double>& a, int n, const TDoubleMatrix& vals, const TDoubleMatrix& vecs) {
  double normA = 0, worst = 0;
  for (double x : a) normA = std::max(normA, std::fabs(x));
  normA *= n;
  for (int j = 0; j < n; ++j) {
    const double wi = vals.GetItems(1, j);
    if (wi < 0) continue;
    const cplx lambda(vals.GetItems(0, j), wi);
    std::vector<cplx> v(n);
    double len = 0;
    for (int i = 0; i < n; ++i) {
      v[i] = cplx(vecs.GetItems(j, i), wi > 0 ? vecs.GetItems(j + 1, i) : 0.0);
      len = std::max(len, std::abs(v[i]));
    }
    EXPECT_GT(len, 0) << "column " << j;
    for (int i = 0; i < n; ++i) {
      cplx av = 0;
      for (int k = 0; k < n; ++k) av += a[i * n + k] * v[k];
      worst = std::max(worst, std::abs(av - lambda * v[i]) / (normA * len));
    }
  }
  return worst;
}

// The cyclic shift has the n-th roots of unity as eigenvalues; plain double shifts stall on it, so the
// exceptional shifts (and adding them back) decide the result.
TEST_F(EigenTest, CyclicPermutationNeedsExceptionalShift) {
  for (int n : {3, 4, 5, 8}) {
    std::vector<double> a(n * n, 0.0);
    for (int i = 0; i < n; ++i) a[((i + 1) % n) * n + i] = 1;
    TDoubleMatrix m(a, n, n);
    std::unique_ptr<TDoubleMatrix> only, vals, vecs;
    ASSERT_EQ(m.Eig(only), TEigenvalueConvergence::qlOk) << n;
    ASSERT_EQ(m.Eig(vals, vecs), TEigenvalueConvergence::qlOk) << n;
    std::vector<bool> used(n, false);
    for (int j = 0; j < n; ++j) {
      const cplx got(only->GetItems(0, j), only->GetItems(1, j));
      EXPECT_NEAR(got.real(), vals->GetItems(0, j), 1e-15);
      EXPECT_NEAR(got.imag(), vals->GetItems(1, j), 1e-15);
      int best = -1;
      double dist = 1e9;
      for (int k = 0; k < n; ++k) {
        const double d = std::abs(got - std::polar(1.0, 2 * M_PI * k / n));
        if (!used[k] && d < dist) dist = d, best = k;
      }
      ASSERT_GE(best, 0);
      used[best] = true;
      EXPECT_LT(dist, 1e-14) << "n " << n << " value " << got;
    }
    EXPECT_LT(EigenPairResidual(a, n, *vals, *vecs), 1e-15) << n;
  }
}

// A weighted cycle: zero diagonal, weights p and q below it and c in the corner. Its three eigenvalues are the
// cube roots of c p q, all of one modulus, so the ordinary shifts make no progress and only the exceptional
// shifts (at the 10th and 20th iteration, from the two lowest subdiagonal entries) break the stall.
std::vector<double> WeightedCycle(double c, double p, double q) { return {0, 0, c, p, 0, 0, 0, q, 0}; }

// These cycles converge on the 30th and last iteration the solver allows: the exceptional shifts, as they are
// taken, decide that they converge at all. The values against NumPy's.
TEST_F(EigenTest, StalledCyclesConvergeOnTheLastAllowedIteration) {
  const std::string python = test::PythonWith("numpy");
  if (python.empty()) TW_PEER_MISSING() << "python3-numpy is not installed";
  const std::vector<std::vector<double>> cases = {WeightedCycle(200, 3e-6, 5e-5), WeightedCycle(1e4, 1e-5, 1e-6)};
  std::ostringstream input;
  input.precision(17);
  for (const std::vector<double>& a : cases) {
    for (double v : a) input << v << ' ';
    input << '\n';
  }
  const char* script = R"(
import sys
import numpy as np
for line in sys.stdin:
    w = np.linalg.eigvals(np.array([float(t) for t in line.split()]).reshape(3, 3))
    print(' '.join(repr(float(x)) for v in w for x in (v.real, v.imag)))
)";
  std::string output;
  ASSERT_TRUE(test::RunNumpyScript(python, script, input.str(), output)) << "the NumPy script failed";
  std::istringstream lines(output);
  for (const std::vector<double>& a : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const std::vector<double> want = test::NumpyNumbers(line);
    ASSERT_EQ(want.size(), 6u) << line;
    TDoubleMatrix m(a, 3, 3);
    std::unique_ptr<TDoubleMatrix> only, vals, vecs;
    ASSERT_EQ(m.Eig(only), TEigenvalueConvergence::qlOk) << "corner " << a[2];
    ASSERT_EQ(m.Eig(vals, vecs), TEigenvalueConvergence::qlOk) << "corner " << a[2];
    std::vector<bool> used(3, false);
    for (int i = 0; i < 3; ++i) {
      const cplx got(only->GetItems(0, i), only->GetItems(1, i));
      EXPECT_EQ(got, cplx(vals->GetItems(0, i), vals->GetItems(1, i)));
      int best = -1;
      double dist = 1e300;
      for (int j = 0; j < 3; ++j) {
        const double d = std::abs(got - cplx(want[2 * j], want[2 * j + 1]));
        if (!used[j] && d < dist) dist = d, best = j;
      }
      ASSERT_GE(best, 0);
      used[best] = true;
      // The solver does not balance the matrix as NumPy's does: a rounding error d at the size of the corner
      // c, in the entry across from it, moves the values by about c d / (3 |value|), so they agree to that.
      EXPECT_LT(dist, a[2] * a[2] * kEps / std::abs(got)) << "corner " << a[2] << " value " << got;
    }
    EXPECT_LT(EigenPairResidual(a, 3, *vals, *vecs), 1e-15) << "corner " << a[2];
  }
}

// These cycles would need a 31st iteration: the solver gives up after 30 on one value and says so, in every
// form, and hands back no results (NumPy, whose limit is higher, finds values for them).
TEST_F(EigenTest, AStallBeyondThirtyIterationsIsReportedAsNoConvergence) {
  for (const std::vector<double>& a : {WeightedCycle(1e-6, 1e4, 2e-6), WeightedCycle(3e-6, 1e4, 2e-3)}) {
    SCOPED_TRACE(testing::Message() << "corner " << a[2] << " weights " << a[3] << ", " << a[7]);
    std::vector<double> wr(3), wi(3), z(9);
    EXPECT_EQ(EigInPlace(a.data(), 24, 3, wr.data(), wi.data(), nullptr, 24), TEigenvalueConvergence::qlNoConverge);
    EXPECT_EQ(EigInPlace(a.data(), 24, 3, wr.data(), wi.data(), z.data(), 24), TEigenvalueConvergence::qlNoConverge);
    // The outputs hold an earlier result first: a failure must not leave it looking like this one's.
    TDoubleMatrix m(a, 3, 3), solvable({2, 0, 0, 0, 3, 0, 0, 0, 4}, 3, 3);
    std::unique_ptr<TDoubleMatrix> only, vals, vecs;
    IMatrix ivals, ivecs;
    ASSERT_EQ(solvable.Eig(only), TEigenvalueConvergence::qlOk);
    ASSERT_EQ(solvable.Eig(vals, vecs, true), TEigenvalueConvergence::qlOk);
    ASSERT_EQ(solvable.Eig(ivals, ivecs, false), TEigenvalueConvergence::qlOk);
    EXPECT_EQ(m.Eig(only), TEigenvalueConvergence::qlNoConverge);
    EXPECT_FALSE(only);
    EXPECT_EQ(m.Eig(vals, vecs, true), TEigenvalueConvergence::qlNoConverge);
    EXPECT_FALSE(vals);
    EXPECT_FALSE(vecs);
    EXPECT_EQ(m.Eig(ivals, ivecs, false), TEigenvalueConvergence::qlNoConverge);
    EXPECT_FALSE(ivals);
    EXPECT_FALSE(ivecs);
  }
}

// Defective matrices: the back-substitution meets a zero denominator and stands in a tiny multiple
// (2.22e-16 times the Hessenberg norm) for it, so the vectors stay finite.
TEST_F(EigenTest, DefectiveMatricesGiveFiniteVectors) {
  {
    TDoubleMatrix j2({1, 1, 0, 1}, 2, 2);  // Hessenberg norm 3
    std::unique_ptr<TDoubleMatrix> vals, vecs;
    ASSERT_EQ(j2.Eig(vals, vecs), TEigenvalueConvergence::qlOk);
    EXPECT_EQ(vecs->GetItems(0, 0), 1);
    EXPECT_EQ(vecs->GetItems(0, 1), 0);
    EXPECT_EQ(vecs->GetItems(1, 0), -1);
    EXPECT_DOUBLE_EQ(vecs->GetItems(1, 1), 3 * 2.22e-16);
  }
  struct Case {
    int n;
    std::vector<double> a;
  };
  for (const Case& c : {Case{3, {2, 1, 0, 0, 2, 1, 0, 0, 2}}, Case{3, {2, 0, 0, 1, 2, 0, 0, 1, 2}},
                        Case{4, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
                        Case{4, {0, -1, 1, 0, 1, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1, 0}},
                        Case{5, {0, -1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}}}) {
    TDoubleMatrix m(c.a, c.n, c.n);
    std::unique_ptr<TDoubleMatrix> vals, vecs;
    ASSERT_EQ(m.Eig(vals, vecs, true), TEigenvalueConvergence::qlOk);
    for (int y = 0; y < c.n; ++y)
      for (int x = 0; x < c.n; ++x) ASSERT_TRUE(std::isfinite(vecs->GetItems(x, y)));
    EXPECT_LT(EigenPairResidual(c.a, c.n, *vals, *vecs), 1e-14) << c.n;
  }
}

// Non-symmetric matrices with real values and complex pairs mixed, with and without vectors: the values
// against dgeev's, the vectors by their residual.
TEST_F(EigenTest, MixedRealAndComplexValues) {
  struct Case {
    int n;
    std::vector<double> a;
  };
  for (const Case& c : {Case{4, {1, -2, 0, 3, 2, 1, 0, 0, 0, 0, 3, -4, 0, 5, 4, 3}},
                        Case{3, {1, 2, 3, 4, 5, 6, -4, 7, 8}},
                        Case{4, {1, 2, 3, 4, 0, 6, 7, 8, 0, 9, 10, 11, 0, 1, 12, 13}}}) {
    int n = c.n;
    TDoubleMatrix m(c.a, n, n);
    std::unique_ptr<TDoubleMatrix> only, vals, vecs;
    ASSERT_EQ(m.Eig(only), TEigenvalueConvergence::qlOk);
    ASSERT_EQ(m.Eig(vals, vecs), TEigenvalueConvergence::qlOk);
    EXPECT_LT(EigenPairResidual(c.a, n, *vals, *vecs), 1e-15);
    std::vector<double> l(c.a), lwr(n), lwi(n);  // dgeev reads columns: the transpose has the same values
    int lwork = 10 * n + 10, info = 0, one = 1;
    std::vector<double> work(lwork);
    dgeev_("N", "N", &n, l.data(), &n, lwr.data(), lwi.data(), nullptr, &one, nullptr, &one, work.data(), &lwork,
           &info, 1, 1);
    ASSERT_EQ(info, 0);
    std::vector<bool> used(n, false);
    for (int i = 0; i < n; ++i) {
      const cplx got(only->GetItems(0, i), only->GetItems(1, i));
      int best = -1;
      double dist = 1e300;
      for (int j = 0; j < n; ++j) {
        const double d = std::abs(got - cplx(lwr[j], lwi[j]));
        if (!used[j] && d < dist) dist = d, best = j;
      }
      ASSERT_GE(best, 0);
      used[best] = true;
      EXPECT_LT(dist, 1e-12) << "value " << got;
    }
  }
}

// A diagonal or triangular matrix has its diagonal as eigenvalues, exactly, however far apart its entries
// lie: a small one must not be flushed to zero on the way.
TEST_F(EigenTest, WideRangeKeepsSmallEigenvalues) {
  struct Case {
    std::vector<double> a;
    double big, small;
  };
  for (const Case& c : {Case{{1e200, 0, 0, 1e-200}, 1e200, 1e-200}, Case{{1e300, 1, 0, 1e-30}, 1e300, 1e-30},
                        Case{{1e-150, 0, 0, 1e300}, 1e300, 1e-150}, Case{{-1e250, 0, 3, 1e-100}, -1e250, 1e-100}}) {
    TDoubleMatrix m(c.a, 2, 2);
    std::unique_ptr<TDoubleMatrix> vals, vecs, sym;
    ASSERT_EQ(m.Eig(vals), TEigenvalueConvergence::qlOk);
    const double v0 = vals->GetItems(0, 0), v1 = vals->GetItems(0, 1);
    const bool bigFirst = std::fabs(v0) > std::fabs(v1);
    EXPECT_EQ(bigFirst ? v0 : v1, c.big);
    EXPECT_EQ(bigFirst ? v1 : v0, c.small) << "values " << v0 << " " << v1;
    ASSERT_EQ(m.Eig(vals, vecs), TEigenvalueConvergence::qlOk);
    EXPECT_EQ(std::fabs(vals->GetItems(0, 0)) > std::fabs(vals->GetItems(0, 1)) ? vals->GetItems(0, 1)
                                                                                  : vals->GetItems(0, 0),
              c.small)
        << "with vectors";
    if (c.a[1] == 0 && c.a[2] == 0) {
      ASSERT_EQ(m.SymEig(sym), TEigenvalueConvergence::qlOk);
      const double s0 = sym->GetItems(0, 0), s1 = sym->GetItems(0, 1);
      EXPECT_EQ(std::fabs(s0) < std::fabs(s1) ? s0 : s1, c.small) << "symmetric";
    }
  }
}

// A NaN or an infinity in the input leaves no eigenvalues to give: the solvers refuse it and hand back no
// results, rather than report finite numbers as solved.
TEST_F(EigenTest, NonFiniteInputIsNotReportedAsSolved) {
  for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    for (int at : {0, 4, 8, 3}) {
      std::vector<double> a = {1, 2, 3, 2, 5, 6, 3, 6, 9};
      a[at] = bad;
      TDoubleMatrix m(a, 3, 3);
      std::unique_ptr<TDoubleMatrix> vals, vecs, sym, symVecs;
      EXPECT_EQ(m.Eig(vals), TEigenvalueConvergence::qlMatrixError) << bad << " at " << at;
      EXPECT_FALSE(vals) << "vals handed back";
      EXPECT_EQ(m.Eig(vals, vecs), TEigenvalueConvergence::qlMatrixError) << bad << " at " << at;
      EXPECT_FALSE(vals) << "vals handed back";
      EXPECT_FALSE(vecs) << "vecs handed back";
      // The symmetric solver reads the lower triangle only: an entry above the diagonal is never seen.
      if (at % 3 <= at / 3) {
        EXPECT_EQ(m.SymEig(sym, symVecs), TEigenvalueConvergence::qlMatrixError) << bad << " at " << at;
        EXPECT_FALSE(sym) << "sym handed back";
        EXPECT_FALSE(symVecs) << "symVecs handed back";
      }
    }
  }
}

// A vector matrix too narrow for the result is refused before anything is written into it, the zero matrix too
// (its vectors, the identity, used to be written first).
TEST_F(EigenTest, ANarrowVectorMatrixIsRefusedBeforeAnyWrite) {
  const int n = 3;
  for (const std::vector<double>& a : {std::vector<double>(9, 0.0), std::vector<double>{1, 2, 0, 3, 4, 5, 0, 6, 7}}) {
    std::vector<double> wr(n), wi(n), z(8, 42.0);  // lines 8 bytes wide: one double each; the rest a guard
    EXPECT_THROW(EigInPlace(a.data(), 8 * n, n, wr.data(), wi.data(), z.data(), 8), EMatrixAssertionFailed);
    for (int i = 3; i < 8; ++i) EXPECT_EQ(z[i], 42.0) << i;
  }
}

// A call that fails with an exception leaves the shared outputs empty, as the other forms leave theirs, not
// holding the previous call's result.
TEST_F(EigenTest, SharedOutputsAreEmptyAfterAFailedCall) {
  TDoubleMatrix ok({2, 1, 1, 2}, 2, 2), wide({1, 2, 3, 4, 5, 6}, 3, 2);
  IMatrix a, b;
  ASSERT_EQ(ok.Eig(a, b, false), TEigenvalueConvergence::qlOk);
  EXPECT_THROW(wide.Eig(a, b, false), EBaseMatrixException);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  ASSERT_EQ(ok.SymEig(a), TEigenvalueConvergence::qlOk);
  EXPECT_THROW(wide.SymEig(a), EBaseMatrixException);
  EXPECT_FALSE(a);
}

// A vector whose component of largest magnitude comes out negative is divided by it too and shows +1 there
// (numpy: the vectors of [[1, 2], [3, 4]] scaled that way are (1, -0.686) and (0.457, 1)).
TEST_F(EigenTest, NormalisingTurnsANegativeLargestComponentIntoOne) {
  TDoubleMatrix a({1, 2, 3, 4}, 2, 2);
  std::unique_ptr<TDoubleMatrix> vals, vecs;
  ASSERT_EQ(a.Eig(vals, vecs, true), TEigenvalueConvergence::qlOk);
  for (int j = 0; j < 2; ++j) {
    const double v0 = vecs->GetItems(j, 0), v1 = vecs->GetItems(j, 1);
    EXPECT_EQ(std::fabs(v0) >= std::fabs(v1) ? v0 : v1, 1.0) << "column " << j;
    const double lambda = vals->GetItems(0, j);
    EXPECT_NEAR(v0 + 2 * v1, lambda * v0, 1e-14);
    EXPECT_NEAR(3 * v0 + 4 * v1, lambda * v1, 1e-14);
  }
}

// The symmetric solver reads the subdiagonal with its sign when it deflates: -1.5e-16 beside a diagonal of ones
// is not negligible (2 - 1.5e-16 differs from 2), so the vectors are the exact (1, +-1)/sqrt(2), as numpy's
// eigh gives, not the identity.
TEST_F(EigenTest, SymmetricDeflationReadsTheSubdiagonalWithItsSign) {
  TDoubleMatrix a({1, -1.5e-16, -1.5e-16, 1}, 2, 2);
  std::unique_ptr<TDoubleMatrix> vals, vecs;
  ASSERT_EQ(a.SymEig(vals, vecs), TEigenvalueConvergence::qlOk);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(std::fabs(vecs->GetItems(j, i)), std::sqrt(0.5), 1e-15);
}

}  // namespace
}  // namespace tidewell
