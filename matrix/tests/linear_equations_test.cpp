// LU decomposition, inversion, determinant and linear systems on raw storage, against the reference LAPACK.

#include "matrix/linear_equations.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/matrix_errors.h"
#include "matrix/tests/matrix_oracle.h"
#include "matrix/tests/numpy_script.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"

namespace tidewell {
namespace {

using test::TTestMatrix;

TTestMatrix Copy(const TTestMatrix& m, int padding) {
  TTestMatrix c(m.width, m.height, padding);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) c(x, y) = m(x, y);
  return c;
}

// Our inverse against LAPACK's, within what the condition of the matrix allows, and its residual A X - I.
void ExpectInverseOfMatrix(const TTestMatrix& a, const char* what) {
  const int n = a.width;
  TTestMatrix x = Copy(a, 3);
  ASSERT_EQ(LUInvertInPlace(x.Start(), x.LineWidth(), n, {}), TLinEquResult::leOk) << what << " n=" << n;
  EXPECT_TRUE(x.PaddingIntact());
  const TTestMatrix want = test::OracleInverse(a);
  ASSERT_EQ(want.width, n);
  const double condition = test::NormInf(a) * test::NormInf(want);
  const double tol = 4 * n * test::kEps * condition * test::MaxAbs(want);
  double worst = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) worst = std::max(worst, std::fabs(x(c, r) - want(c, r)));
  EXPECT_LE(worst, tol) << what << " n=" << n << " condition " << condition;

  TTestMatrix residual = test::OracleProduct(a, false, Copy(x, 0), false);
  for (int i = 0; i < n; ++i) residual(i, i) -= 1;
  EXPECT_LE(test::MaxAbs(residual), 4 * n * test::kEps * test::NormInf(a) * test::NormInf(Copy(x, 0)))
      << what << " n=" << n;
}

TEST(LUInversion, RandomMatricesAcrossTheBlockSizes) {
  std::mt19937_64 rng(101);
  for (int n : {1, 2, 3, 4, 5, 7, 16, 31, 32, 33, 47, 48, 49, 50, 64, 96, 97, 98, 100, 128, 129, 130, 200, 512}) {
    ExpectInverseOfMatrix(test::RandomMatrix(n, n, rng), "random");
  }
}

TEST(LUInversion, IllConditionedMatrices) {
  std::mt19937_64 rng(103);
  for (int n : {6, 50, 130})
    for (double condition : {1e4, 1e8, 1e11}) ExpectInverseOfMatrix(test::ConditionedMatrix(n, condition, rng), "svd");
  for (int n : {4, 6, 8, 10}) ExpectInverseOfMatrix(test::Hilbert(n), "hilbert");
  // Badly scaled rows need the row interchanges: a tiny leading element must not be used as the pivot.
  TTestMatrix pivoting(3, 3);
  const double values[] = {1e-20, 1, 1, 1, 1, 0, 0, 1, 1e-3};
  pivoting.data.assign(values, values + 9);
  ExpectInverseOfMatrix(pivoting, "pivoting");
}

TEST(LUInversion, SmallCasesAndSingularMatrices) {
  double one[1] = {2};
  EXPECT_EQ(LUInvertInPlace(one, 8, 1, {}), TLinEquResult::leOk);
  EXPECT_EQ(one[0], 0.5);
  one[0] = 0;
  EXPECT_EQ(LUInvertInPlace(one, 8, 1, {}), TLinEquResult::leSingular);
  EXPECT_EQ(one[0], 0);

  double swap[4] = {0, 1, 1, 0};
  EXPECT_EQ(LUInvertInPlace(swap, 16, 2, {}), TLinEquResult::leOk);
  EXPECT_EQ(std::vector<double>(swap, swap + 4), (std::vector<double>{0, 1, 1, 0}));

  // The last row is the sum of the first two: singular, and left exactly as it was.
  TTestMatrix dependent(4, 4, 1);
  const double rows[] = {1, 2, 3, 4, 2, -1, 0.5, 7, 3, 1, 3.5, 11, 0, 5, 1, -2};
  for (int i = 0; i < 16; ++i) dependent(i % 4, i / 4) = rows[i];
  const TTestMatrix before = dependent;
  EXPECT_EQ(LUInvertInPlace(dependent.Start(), dependent.LineWidth(), 4, {}), TLinEquResult::leSingular);
  EXPECT_EQ(dependent.data, before.data);

  // Magnitudes: a pivot of 1e-300 is fine, 5e-308 is too small to divide by.
  double tiny[1] = {1e-300};
  EXPECT_EQ(LUInvertInPlace(tiny, 8, 1, {}), TLinEquResult::leOk);
  EXPECT_DOUBLE_EQ(tiny[0], 1e300);
  double tooTiny[1] = {5e-308};
  EXPECT_EQ(LUInvertInPlace(tooTiny, 8, 1, {}), TLinEquResult::leSingular);

  // Infinite and not-a-number elements give no usable inverse.
  for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    double m[4] = {1, 2, 3, bad};
    EXPECT_EQ(LUInvertInPlace(m, 16, 2, {}), TLinEquResult::leSingular);
  }
}

// Singular in exact arithmetic but not after rounding: the last pivot is rounding noise, not zero. Such a
// matrix must be reported singular instead of inverted into huge garbage.
TEST(LUInversion, NumericallySingularMatricesAreReported) {
  // Third row = first + second, each sum rounded.
  TTestMatrix rounded(3, 3);
  const double r[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.1 + 0.4, 0.2 + 0.5, 0.3 + 0.6};
  rounded.data.assign(r, r + 9);
  EXPECT_NE(LUDeterminant(rounded.Start(), rounded.LineWidth(), 3, {}), 0.0);  // the noise pivot is not zero
  TTestMatrix work = rounded;
  EXPECT_EQ(LUInvertInPlace(work.Start(), work.LineWidth(), 3, {}), TLinEquResult::leSingular);
  EXPECT_EQ(work.data, rounded.data);
  const TTestMatrix rhs(1, 3, 0, 1.0);
  TTestMatrix solution(1, 3);
  EXPECT_EQ(LUSolveSystem(rounded.Start(), rounded.LineWidth(), 3, rhs.Start(), rhs.LineWidth(), solution.Start(),
                          solution.LineWidth(), 1, 0, {}),
            TLinEquResult::leSingular);

  // Random rank-deficient matrices of several sizes.
  std::mt19937_64 rng(107);
  for (int n : {4, 20, 60, 130}) {
    const TTestMatrix left = test::RandomMatrix(n - 1, n, rng), right = test::RandomMatrix(n, n - 1, rng);
    TTestMatrix product = test::OracleProduct(left, false, right, false);
    EXPECT_EQ(LUInvertInPlace(product.Start(), product.LineWidth(), n, {}), TLinEquResult::leSingular) << n;
  }

  // Nearly but not numerically singular: still inverted.
  double close[4] = {1, 1, 1, 1 + 1e-9};
  EXPECT_EQ(LUInvertInPlace(close, 16, 2, {}), TLinEquResult::leOk);
  EXPECT_NEAR(close[3], 1e9, 1e9 * 1e-6);
}

// Scaling rows and columns changes no matrix's singularity. Badly scaled matrices that solve exactly are solved
// and inverted, not refused for pivots that are small only next to other rows' elements.
TEST(LUScaledSystems, BadlyScaledDiagonalsSolveExactly) {
  double tinyPivot[4] = {1, 0, 0, 1e-300};
  int pivots[2] = {-1, -1};
  ASSERT_EQ(LUDecomposeInPlace(tinyPivot, 16, 2, {}, pivots), TLinEquResult::leOk);
  EXPECT_EQ(std::vector<double>(tinyPivot, tinyPivot + 4), (std::vector<double>{1, 0, 0, 1e-300}));
  EXPECT_EQ(pivots[0], 0);
  EXPECT_EQ(pivots[1], 1);

  double inverse[4] = {1, 0, 0, 1e-17};
  ASSERT_EQ(LUInvertInPlace(inverse, 16, 2, {}), TLinEquResult::leOk);
  EXPECT_EQ(std::vector<double>(inverse, inverse + 4), (std::vector<double>{1, 0, 0, 1 / 1e-17}));
  double huge[4] = {1, 0, 0, 1e-300};
  ASSERT_EQ(LUInvertInPlace(huge, 16, 2, {}), TLinEquResult::leOk);
  EXPECT_EQ(huge[3], 1 / 1e-300);

  const double a[4] = {1e10, 0, 0, 1e-10}, b[2] = {1e10, 1e-10};
  double x[2] = {0, 0};
  ASSERT_EQ(LUSolveSystem(a, 16, 2, b, 8, x, 8, 1, 0, {}), TLinEquResult::leOk);
  EXPECT_EQ(x[0], 1);
  EXPECT_EQ(x[1], 1);
}

// Random systems, scaled by powers of ten between 1e-140 and 1e140 on rows and columns, against LAPACK's
// equilibrated solve and its condition estimate of the equilibrated matrix (dgeequ, dgecon): where LAPACK finds
// the equilibrated matrix well conditioned, the decomposition, the inversion and the solver all succeed and the
// solution agrees with LAPACK's in the equilibrated unknowns; where it finds it singular to working precision
// (rank-deficient matrices, however scaled), all three report the matrix singular.
TEST(LUScaledSystems, SingularExactlyWhereLapacksEquilibratedConditionSaysSo) {
  std::mt19937_64 rng(4099);
  std::uniform_int_distribution<int> decade(-140, 140);
  // The matrix with rows and columns scaled, and a right-hand side of the same row scales (so that the unknowns
  // of the equilibrated system are of order 1).
  const auto scaled = [&](TTestMatrix m, std::vector<double>& b) {
    const int n = m.width;
    std::vector<double> rowScale(static_cast<std::size_t>(n)), colScale(static_cast<std::size_t>(n));
    for (double& s : rowScale) s = std::pow(10.0, decade(rng));
    for (double& s : colScale) s = std::pow(10.0, decade(rng));
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) m(x, y) *= rowScale[y] * colScale[x];
    b.resize(static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y) b[y] = std::uniform_real_distribution<double>(-1, 1)(rng) * rowScale[y];
    return m;
  };
  struct TVerdicts {
    TLinEquResult decomposition, inversion, solution;
  };
  const auto ours = [](const TTestMatrix& a, const std::vector<double>& b, std::vector<double>& x) {
    const int n = a.width;
    TTestMatrix lu = Copy(a, 1), inverse = Copy(a, 2);
    std::vector<int> pivots(static_cast<std::size_t>(n));
    x.assign(static_cast<std::size_t>(n), 0.0);
    return TVerdicts{LUDecomposeInPlace(lu.Start(), lu.LineWidth(), n, {}, pivots.data()),
                     LUInvertInPlace(inverse.Start(), inverse.LineWidth(), n, {}),
                     LUSolveSystem(a.Start(), a.LineWidth(), n, b.data(), 8, x.data(), 8, 1, 2, {})};
  };
  for (int n : {2, 3, 8, 40, 130}) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE("n " + std::to_string(n) + " trial " + std::to_string(trial));
      std::vector<double> b;
      {
        // Well conditioned once equilibrated.
        const TTestMatrix a = scaled(test::ConditionedMatrix(n, 100, rng), b);
        const test::TEquilibratedLapack lapack = test::EquilibratedLapack(a, b);
        ASSERT_FALSE(lapack.singular);
        ASSERT_GT(lapack.rcond, 1e3 * n * test::kEps) << "the case is not what it should show";
        std::vector<double> x;
        const TVerdicts v = ours(a, b, x);
        EXPECT_EQ(v.decomposition, TLinEquResult::leOk);
        EXPECT_EQ(v.inversion, TLinEquResult::leOk);
        ASSERT_EQ(v.solution, TLinEquResult::leOk);
        double largest = 0;
        for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(lapack.x[i] / lapack.colScale[i]));
        for (int i = 0; i < n; ++i)
          EXPECT_NEAR(x[i] / lapack.colScale[i], lapack.x[i] / lapack.colScale[i],
                      16 * n * test::kEps / lapack.rcond * largest)
              << "unknown " << i;
      }
      {
        // Rank n - 1, then scaled: singular to working precision however the rows and columns are scaled.
        const TTestMatrix left = test::RandomMatrix(n - 1, n, rng), right = test::RandomMatrix(n, n - 1, rng);
        const TTestMatrix a = scaled(test::OracleProduct(left, false, right, false), b);
        const test::TEquilibratedLapack lapack = test::EquilibratedLapack(a, b);
        ASSERT_TRUE(lapack.singular || lapack.rcond < test::kEps) << "LAPACK's rcond " << lapack.rcond;
        std::vector<double> x;
        const TVerdicts v = ours(a, b, x);
        EXPECT_EQ(v.decomposition, TLinEquResult::leSingular);
        EXPECT_EQ(v.inversion, TLinEquResult::leSingular);
        EXPECT_EQ(v.solution, TLinEquResult::leSingular);
      }
    }
  }
}

// NumPy on the systems of the band between clearly solvable and clearly singular: for each, the condition number
// (1-norm, from NumPy's inverse) of the matrix with every row's and then every column's largest magnitude brought
// into [0.5, 1) by a power of two, and NumPy's solution of the system; one line per system.
constexpr const char* kNumpyConditionScript = R"(
import sys
import numpy as np
for line in sys.stdin:
    v = [float(t) for t in line.split()]
    if not v:
        continue
    n = int(v[0])
    a = np.array(v[1:1 + n * n]).reshape(n, n)
    b = np.array(v[1 + n * n:1 + n * n + n])
    rows = np.array([-np.frexp(np.max(np.abs(r)))[1] for r in a])
    m = np.ldexp(a, rows[:, None])
    cols = np.array([-np.frexp(np.max(np.abs(m[:, j])))[1] for j in range(n)])
    m = np.ldexp(m, cols[None, :])
    try:
        kappa = np.linalg.norm(m, 1) * np.linalg.norm(np.linalg.inv(m), 1)
        x = np.linalg.solve(a, b)
    except np.linalg.LinAlgError:
        kappa, x = float('inf'), np.full(n, np.nan)
    print(repr(float(kappa)), ' '.join(repr(float(t)) for t in x))
)";

// Vandermonde matrix of the points 1 .. n: row i holds the powers n-1 .. 0 of i + 1.
TTestMatrix Vandermonde(int n) {
  TTestMatrix v(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) v(x, y) = std::pow(y + 1.0, n - 1 - x);
  return v;
}

// The decomposition, the inversion and the solver say the same of every matrix, and what they say is what NumPy's
// condition number of the equilibrated matrix says wherever that lies more than 25 % from 1 / (n eps). The
// cases lie in the band where the three disagreed when the decomposition and the solver estimated the condition
// and the inversion computed it: Hilbert and Vandermonde matrices around order 11 and 12, matrices with singular
// values spread over 12 to 18 decades, some with rows and columns scaled by powers of ten.
TEST(LUSingularity, OneVerdictForTheDecompositionTheInversionAndTheSolverAsNumpyFindsIt) {
  const std::string python = test::PythonWith("numpy");
  if (python.empty()) TW_PEER_MISSING() << "python3-numpy is not installed";
  struct TCase {
    std::string name;
    TTestMatrix a;
    std::vector<double> b;
  };
  std::vector<TCase> cases;
  std::mt19937_64 rng(211);
  std::uniform_real_distribution<double> unit(-1, 1);
  const auto add = [&](std::string name, TTestMatrix a) {
    std::vector<double> b(static_cast<std::size_t>(a.width));
    for (double& v : b) v = unit(rng);
    cases.push_back({std::move(name), std::move(a), std::move(b)});
  };
  for (int n = 9; n <= 13; ++n) add("Hilbert(" + std::to_string(n) + ")", test::Hilbert(n));
  for (int n = 10; n <= 14; ++n) add("Vandermonde(" + std::to_string(n) + ")", Vandermonde(n));
  add("10 x 10 of condition 1.9e15", test::ConditionedMatrix(10, 1.9e15, rng));
  // Orders on both sides of the block size of the factorisation (48), whose Schur updates go through the blocked
  // product beyond it.
  const int orders[] = {2, 3, 4, 6, 10, 16, 25, 40, 60, 100};
  std::uniform_real_distribution<double> decades(12, 18);
  std::uniform_int_distribution<int> scaleDecade(-60, 60);
  for (int i = 0; i < 400; ++i) {
    const int n = orders[i % 10];
    const double condition = std::pow(10.0, decades(rng));
    TTestMatrix a = test::ConditionedMatrix(n, condition, rng);
    if (i % 3 == 0) {
      for (int y = 0; y < n; ++y) {
        const double rowScale = std::pow(10.0, scaleDecade(rng));
        for (int x = 0; x < n; ++x) a(x, y) *= rowScale;
      }
      for (int x = 0; x < n; ++x) {
        const double colScale = std::pow(10.0, scaleDecade(rng));
        for (int y = 0; y < n; ++y) a(x, y) *= colScale;
      }
    }
    std::ostringstream name;
    name << "random " << i << ": order " << n << ", singular values over " << condition;
    add(name.str(), std::move(a));
  }

  std::ostringstream input;
  input.precision(17);
  for (const TCase& c : cases) {
    input << c.a.width;
    for (double v : c.a.Dense()) input << ' ' << v;
    for (double v : c.b) input << ' ' << v;
    input << '\n';
  }
  std::string output;
  ASSERT_TRUE(test::RunNumpyScript(python, kNumpyConditionScript, input.str(), output)) << "the NumPy script failed";
  std::istringstream lines(output);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.a.width;
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const std::vector<double> numbers = test::NumpyNumbers(line);
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(n) + 1);
    const double kappa = numbers[0];
    const std::vector<double> numpyX(numbers.begin() + 1, numbers.end());

    TTestMatrix lu = Copy(c.a, 1), inverse = Copy(c.a, 2), x(1, n, 3);
    std::vector<int> pivots(static_cast<std::size_t>(n));
    const TLinEquResult decomposition = LUDecomposeInPlace(lu.Start(), lu.LineWidth(), n, {}, pivots.data());
    const TLinEquResult inversion = LUInvertInPlace(inverse.Start(), inverse.LineWidth(), n, {});
    const TLinEquResult solution =
        LUSolveSystem(c.a.Start(), c.a.LineWidth(), n, c.b.data(), 8, x.Start(), x.LineWidth(), 1, 0, {});
    EXPECT_EQ(inversion, decomposition);
    EXPECT_EQ(solution, decomposition);

    // Both conditions come from computed inverses, which near the threshold agree to a few percent.
    const double threshold = 1 / (n * test::kEps);
    if (kappa < 0.8 * threshold) {
      EXPECT_EQ(decomposition, TLinEquResult::leOk) << "condition " << kappa;
    } else if (kappa > 1.25 * threshold) {
      EXPECT_EQ(decomposition, TLinEquResult::leSingular) << "condition " << kappa;
    }
    if (solution == TLinEquResult::leOk && kappa < threshold) {
      // A solved system is as accurate as its condition lets partial pivoting be: both solutions lie within about
      // kappa n eps of the true one, relative to its largest unknown.
      double largest = 0, difference = 0;
      for (int i = 0; i < n; ++i) {
        largest = std::max(largest, std::fabs(numpyX[i]));
        difference = std::max(difference, std::fabs(x(0, i) - numpyX[i]));
      }
      EXPECT_LE(difference, 8 * kappa * n * test::kEps * largest) << "condition " << kappa;
    }
  }
}

TEST(LUDecomposition, FactorsReproduceThePermutedMatrix) {
  std::mt19937_64 rng(109);
  for (int n : {1, 3, 49, 97, 150}) {
    const TTestMatrix a = test::RandomMatrix(n, n, rng, 2);
    TTestMatrix lu = a;
    std::vector<int> pivots(static_cast<std::size_t>(n), -5);
    ASSERT_EQ(LUDecomposeInPlace(lu.Start(), lu.LineWidth(), n, {}, pivots.data()), TLinEquResult::leOk);
    EXPECT_TRUE(lu.PaddingIntact());
    TTestMatrix l(n, n, 0, 0.0), u(n, n, 0, 0.0), pa = Copy(a, 0);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) (x < y ? l : u)(x, y) = lu(x, y);
    for (int i = 0; i < n; ++i) {
      l(i, i) = 1;
      ASSERT_GE(pivots[i], i);
      ASSERT_LT(pivots[i], n);
      for (int x = 0; x < n; ++x) std::swap(pa(x, i), pa(x, pivots[i]));
    }
    const TTestMatrix product = test::OracleProduct(l, false, u, false);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) ASSERT_NEAR(product(x, y), pa(x, y), 8 * n * test::kEps) << n;
    // Partial pivoting keeps every multiplier at most 1 in magnitude.
    EXPECT_LE(test::MaxAbs(l), 1.0);

    // Solve with a strided right-hand side: every fourth double.
    std::vector<double> b(4 * static_cast<std::size_t>(n), 99.0), x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[i] = std::sin(i + 1.0);
    for (int r = 0; r < n; ++r) {
      b[4 * r] = 0;
      for (int c = 0; c < n; ++c) b[4 * r] += a(c, r) * x[c];
    }
    std::vector<int> seen;
    LUSolveVector(
        lu.Start(), lu.LineWidth(), n, [&](int p) { seen.push_back(p); }, b.data(), 32, pivots.data());
    EXPECT_EQ(seen, (std::vector<int>{0, 50, 100}));
    for (int r = 0; r < n; ++r) {
      EXPECT_NEAR(b[4 * r], x[r], 1e-9) << n;
      EXPECT_EQ(b[4 * r + 1], 99.0);
    }
  }
}

TEST(LUDeterminant, AgreesWithLapackAndKeepsTheMatrix) {
  std::mt19937_64 rng(113);
  for (int n : {1, 2, 5, 48, 49, 100}) {
    const TTestMatrix a = test::RandomMatrix(n, n, rng, 1, -2, 2);
    const TTestMatrix before = a;
    const double got = LUDeterminant(a.Start(), a.LineWidth(), n, {});
    EXPECT_EQ(a.data, before.data);
    const double want = test::OracleDeterminant(a);
    EXPECT_NEAR(got, want, std::fabs(want) * 64 * n * test::kEps) << n;
  }
  double swap[4] = {0, 1, 1, 0};
  EXPECT_EQ(LUDeterminant(swap, 16, 2, {}), -1);
  for (int exchanges : {1, 2}) {
    TTestMatrix p(4, 4, 0, 0.0);
    const int order1[] = {1, 0, 2, 3}, order2[] = {1, 0, 3, 2};
    for (int i = 0; i < 4; ++i) p((exchanges == 1 ? order1 : order2)[i], i) = 1;
    EXPECT_EQ(LUDeterminant(p.Start(), p.LineWidth(), 4, {}), exchanges == 1 ? -1 : 1);
  }
  double singular[4] = {1, 2, 2, 4};
  EXPECT_EQ(LUDeterminant(singular, 16, 2, {}), 0);
  // A tiny but honest determinant is a value, not singularity.
  double scaled[4] = {1, 0, 0, 1e-20};
  EXPECT_EQ(LUDeterminant(scaled, 16, 2, {}), 1e-20);
}

// Determinants of badly scaled matrices whose pivots overflow or underflow in a running product although the
// determinant is a plain number, against NumPy's (which adds the logarithms of the pivots).
TEST(LUDeterminant, BadlyScaledMatricesAsNumpyComputesThem) {
  const std::string python = test::PythonWith("numpy");
  if (python.empty()) TW_PEER_MISSING() << "python3-numpy is not installed";
  std::vector<TTestMatrix> cases;
  const auto diagonal = [&](std::vector<double> d, bool reversedRows) {
    const int n = static_cast<int>(d.size());
    TTestMatrix m(n, n, 1, 0.0);
    for (int i = 0; i < n; ++i) m(i, reversedRows ? n - 1 - i : i) = d[i];
    cases.push_back(m);
  };
  diagonal({1e200, 1e200, 1e-200, 1e-200}, false);
  diagonal({1e-200, 1e-200, 1e200, 1e200}, false);
  diagonal({1e200, 1e-200, 1e200, 1e-200, 1e300, 1e-300}, false);
  diagonal({-1e250, 1e250, 1e-250, 1e-250, 3}, true);  // rows in reverse order: the interchanges' sign too
  diagonal({1e-160, 1e-160}, false);                   // a subnormal determinant
  std::mt19937_64 rng(307);
  for (int n : {3, 5, 8, 20}) {
    TTestMatrix m = test::RandomMatrix(n, n, rng, 2);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        m(x, y) *= std::pow(10.0, y % 2 == 0 ? 150 : -150) * std::pow(10.0, x % 3 == 0 ? 80 : -60);
    cases.push_back(m);
  }
  std::ostringstream input;
  input.precision(17);
  for (const TTestMatrix& m : cases) {
    input << m.width;
    for (double v : m.Dense()) input << ' ' << v;
    input << '\n';
  }
  const char* script = R"(
import sys
import numpy as np
for line in sys.stdin:
    v = [float(t) for t in line.split()]
    n = int(v[0])
    print(repr(float(np.linalg.det(np.array(v[1:]).reshape(n, n)))))
)";
  std::string output;
  ASSERT_TRUE(test::RunNumpyScript(python, script, input.str(), output)) << "the NumPy script failed";
  std::istringstream lines(output);
  for (const TTestMatrix& m : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const double want = test::NumpyNumbers(line).at(0);
    const double got = LUDeterminant(m.Start(), m.LineWidth(), m.width, {});
    ASSERT_TRUE(std::isfinite(want)) << line;
    // NumPy's exponential of a sum of logarithms keeps about 13 digits.
    EXPECT_NEAR(got, want, 1e-12 * std::fabs(want)) << "order " << m.width;
  }
  // Where the determinant itself is out of range, it rounds once: to infinity of its sign, or to zero.
  for (const auto& [d, want] : {std::pair{std::vector<double>{1e200, -1e200, 1e200}, -HUGE_VAL},
                                std::pair{std::vector<double>{1e-200, 1e-200, 1e-200}, 0.0}}) {
    TTestMatrix m(3, 3, 0, 0.0);
    for (int i = 0; i < 3; ++i) m(i, i) = d[i];
    EXPECT_EQ(LUDeterminant(m.Start(), m.LineWidth(), 3, {}), want);
  }
}

TEST(LUSolveSystem, SolvesWithAndWithoutRefinement) {
  std::mt19937_64 rng(127);
  const int n = 60, m = 3;
  const TTestMatrix a = test::RandomMatrix(n, n, rng, 1);
  const TTestMatrix b = test::RandomMatrix(m, n, rng, 2);
  TTestMatrix plainX(m, n, 1), refined(m, n, 3);
  ASSERT_EQ(LUSolveSystem(a.Start(), a.LineWidth(), n, b.Start(), b.LineWidth(), plainX.Start(), plainX.LineWidth(), m,
                          0, {}),
            TLinEquResult::leOk);
  ASSERT_EQ(LUSolveSystem(a.Start(), a.LineWidth(), n, b.Start(), b.LineWidth(), refined.Start(), refined.LineWidth(),
                          m, 2, {}),
            TLinEquResult::leOk);
  EXPECT_TRUE(refined.PaddingIntact());
  const TTestMatrix ax = test::OracleProduct(a, false, Copy(refined, 0), false);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < m; ++c) {
      EXPECT_NEAR(refined(c, r), plainX(c, r), 1e-10);
      // Backward error: the residual is at rounding level of |A| |x|.
      EXPECT_NEAR(ax(c, r), b(c, r), 4 * n * test::kEps * test::NormInf(a) * test::MaxAbs(refined));
    }
  // Each column is refined against its own residual: solving the columns one at a time gives the same.
  for (int c = 0; c < m; ++c) {
    TTestMatrix column(1, n), x(1, n);
    for (int r = 0; r < n; ++r) column(0, r) = b(c, r);
    LUSolveSystem(a.Start(), a.LineWidth(), n, column.Start(), column.LineWidth(), x.Start(), x.LineWidth(), 1, 2, {});
    for (int r = 0; r < n; ++r) EXPECT_EQ(x(0, r), refined(c, r));
  }
  TTestMatrix zero(n, n, 0, 0.0), out(m, n);
  EXPECT_EQ(LUSolveSystem(zero.Start(), zero.LineWidth(), n, b.Start(), b.LineWidth(), out.Start(), out.LineWidth(), m,
                          1, {}),
            TLinEquResult::leSingular);
}

TEST(LUSolveSystem, ProgressShares) {
  std::mt19937_64 rng(131);
  const int n = 10, m = 4;
  const TTestMatrix a = test::RandomMatrix(n, n, rng), b = test::RandomMatrix(m, n, rng);
  TTestMatrix x(m, n);
  std::vector<int> seen;
  LUSolveSystem(a.Start(), a.LineWidth(), n, b.Start(), b.LineWidth(), x.Start(), x.LineWidth(), m, 1,
                [&](int p) { seen.push_back(p); });
  // The decomposition reports column by column into 0..80, the refinement one value per right-hand side.
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(n + m + 1));
  for (int i = 0; i < n; ++i) EXPECT_EQ(seen[i], (i + 1) * 100 / n * 8 / 10);
  EXPECT_EQ(seen[n - 1], 80);
  for (int i = 0; i < m; ++i) EXPECT_EQ(seen[n + i], (i * 100 / m) * 2 / 10 + 80);
  EXPECT_EQ(seen.back(), 100);

  seen.clear();
  TTestMatrix inv = a;
  LUInvertInPlace(inv.Start(), inv.LineWidth(), n, [&](int p) { seen.push_back(p); });
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(seen.back(), 100);
}

TEST(LURawChecks, SizesAreAsserted) {
  double m[4] = {1, 2, 3, 4};
  auto message = [](auto f) -> std::string {
    try {
      f();
    } catch (const EMatrixAssertionFailed& e) {
      return e.what();
    }
    return "(none)";
  };
  EXPECT_EQ(message([&] { LUInvertInPlace(m, 8, 2, {}); }), "Dimension Error");
  EXPECT_EQ(message([&] { LUInvertInPlace(m, 16, 0, {}); }), "Dimension error");
  EXPECT_EQ(message([&] { LUDeterminant(m, 8, 2, {}); }), "Dimension error");
  int pivots[2];
  double dest[4];
  EXPECT_EQ(message([&] { LUDecomposeCopy(m, 16, dest, 16, 0, pivots, {}); }), "Dimension Error");
  EXPECT_EQ(message([&] { LUSolveVector(m, 8, 2, {}, dest, 8, pivots); }), "Dimension Error");
  EXPECT_EQ(std::vector<double>(m, m + 4), (std::vector<double>{1, 2, 3, 4}));
}

// Rows 3 GiB apart: the row addresses of the factorisation must not wrap around at 2 GiB.
TEST(LULargeStrides, RowsBeyondTwoGibibytes) {
  const TLineWidth lineWidth = TLineWidth{3} << 30;
  const std::size_t size = static_cast<std::size_t>(lineWidth) + 4096;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) GTEST_SKIP() << "no room for a 3 GiB reservation";
  double* row0 = static_cast<double*>(p);
  double* row1 = reinterpret_cast<double*>(static_cast<char*>(p) + lineWidth);
  row0[0] = 4;
  row0[1] = 7;
  row1[0] = 2;
  row1[1] = 6;
  EXPECT_DOUBLE_EQ(LUDeterminant(row0, lineWidth, 2, {}), 10);
  EXPECT_EQ(LUInvertInPlace(row0, lineWidth, 2, {}), TLinEquResult::leOk);
  EXPECT_DOUBLE_EQ(row0[0], 0.6);
  EXPECT_DOUBLE_EQ(row0[1], -0.7);
  EXPECT_DOUBLE_EQ(row1[0], -0.2);
  EXPECT_DOUBLE_EQ(row1[1], 0.4);
  munmap(p, size);
}

}  // namespace
}  // namespace tidewell
