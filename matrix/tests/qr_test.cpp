// QR decomposition, Q forming and least squares: the matrix operations' cases, the blocking, progress, the
// zero-sub-column fault, and the raw routines against the reference LAPACK (dgeqrf, dorgqr, dgels, dlarfg).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "matrix/double_matrix.h"
#include "matrix/householder_qr.h"
#include "matrix/matrix_library.h"
#include "matrix/numeric_utils.h"
#include "matrix/tests/matrix_oracle.h"

extern "C" {
// Fortran linkage: each argument goes by address, and the trailing std::size_t is the hidden
// length of the one character argument, passed by value. Leaving it out would break the calling
// convention on compilers that expect it.
void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
            const int* ldb, double* work, const int* lwork, int* info, std::size_t);
// Overwrites alpha with beta and x with the tail of the reflector, whose leading 1 is implied and
// not stored.
void dlarfg_(const int* n, double* alpha, double* x, const int* incx, double* tau);
}

namespace tidewell {
namespace {

using test::kEps;
using test::TTestMatrix;

class QRTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitMatrixLibrary(); }
};

// Column-major copy (leading dimension = height) for LAPACK.
std::vector<double> ColMajor(const TTestMatrix& a) {
  // The cast comes before the multiplication, so the element count is computed in std::size_t and
  // not in int.
  std::vector<double> c(static_cast<std::size_t>(a.width) * a.height);
  // Element (x, y) lands at x * height + y: with height 3, a(1, 2) goes to index 5.
  for (int x = 0; x < a.width; ++x)
    for (int y = 0; y < a.height; ++y) c[static_cast<std::size_t>(x) * a.height + y] = a(x, y);
  return c;
}

// The column (3, 4) has norm 5, and beta takes the sign opposite to the leading 3, so R is the
// single value -5.
TEST_F(QRTest, SingleColumnGivesMinusFive) {
  TDoubleMatrix a({3, 4}, 1, 2);
  std::unique_ptr<TDoubleMatrix> R;
  EXPECT_EQ(a.QR(R), TQRResult::qrOK);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->GetWidth(), 1);
  EXPECT_EQ(R->GetHeight(), 1);
  EXPECT_DOUBLE_EQ(R->GetItems(0, 0), -5);
}

TEST_F(QRTest, FullOfTallMatrixReproducesIt) {
  TDoubleMatrix a({1, 2, 3, 4, 5, 6, 7, 9}, 2, 4);
  std::unique_ptr<TDoubleMatrix> Q, R;
  ASSERT_EQ(a.QRFull(Q, R), TQRResult::qrOK);
  ASSERT_EQ(Q->GetWidth(), 2);
  ASSERT_EQ(Q->GetHeight(), 4);
  ASSERT_EQ(R->GetWidth(), 2);
  ASSERT_EQ(R->GetHeight(), 2);
  // Compared exactly: the entry below the diagonal must be a written zero, not a leftover of the
  // reflector or a rounding residue.
  EXPECT_EQ(R->GetItems(0, 1), 0);
  // The columns of Q are orthonormal when transpose(Q) * Q is the identity. This is checked apart
  // from the product below, which a wrong Q and R pair could still satisfy.
  auto qtq = Q->MultT1(*Q);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_NEAR(qtq->GetItems(x, y), x == y ? 1 : 0, 1e-15);
  auto qr = Q->Mult(*R);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_NEAR(qr->GetItems(x, y), a.GetItems(x, y), 1e-14);
}

// With 3 columns and 2 rows there are only two reflectors, so Q is 2 x 2 and R keeps all 3 columns
// but only 2 rows.
TEST_F(QRTest, FullOfWideMatrixCutsRToItsRows) {
  TDoubleMatrix a({1, 2, 3, 4, 5, 7}, 3, 2);
  std::unique_ptr<TDoubleMatrix> Q, R;
  ASSERT_EQ(a.QRFull(Q, R), TQRResult::qrOK);
  ASSERT_EQ(Q->GetWidth(), 2);
  ASSERT_EQ(Q->GetHeight(), 2);
  ASSERT_EQ(R->GetWidth(), 3);
  ASSERT_EQ(R->GetHeight(), 2);
  auto qr = Q->Mult(*R);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(qr->GetItems(x, y), a.GetItems(x, y), 1e-14);
}

TEST_F(QRTest, LeastSquares) {
  // The rows are (1, 0), (0, 1), (1, 1). The normal equations are 2p + q = 4 and p + 2q = 4, so
  // both unknowns are 4/3.
  TDoubleMatrix a({1, 0, 0, 1, 1, 1}, 2, 3);
  TDoubleMatrix b({1, 1, 3}, 1, 3);
  std::unique_ptr<TDoubleMatrix> x;
  ASSERT_EQ(a.SolveLeastSquares(x, b), TQRResult::qrOK);
  ASSERT_EQ(x->GetWidth(), 1);
  ASSERT_EQ(x->GetHeight(), 2);
  EXPECT_NEAR(x->GetItems(0, 0), 4.0 / 3, 1e-15);
  EXPECT_NEAR(x->GetItems(0, 1), 4.0 / 3, 1e-15);
  EXPECT_EQ(a.GetItems(0, 2), 1);  // the function form works on a copy

  TDoubleMatrix wide({1, 2, 3, 4, 5, 6}, 3, 2);
  try {
    wide.SolveLeastSquares(x, b);
    FAIL() << "no exception";
  } catch (const EBaseMatrixException& e) {
    EXPECT_STREQ(e.what(), "Height must be at least width");
  }
  // Rank deficient: R has a zero on its diagonal, x is nil instead of a division by zero.
  TDoubleMatrix deficient({1, 0, 2, 0, 3, 0}, 2, 3);
  // The second column is all zero, so the second diagonal element of R is zero too. x still holds
  // the earlier solution here, hence the check that the call clears it.
  EXPECT_EQ(deficient.SolveLeastSquares(x, b), TQRResult::qrSingular);
  EXPECT_FALSE(x);
}

// A zero part below the diagonal is a valid reflector (tau 0), not a singular matrix: the identity, an upper
// triangle and a matrix whose column is already reduced factorise, and least squares solves them.
TEST_F(QRTest, ZeroSubColumnsAreNotSingular) {
  auto eye = TDoubleMatrix::CreateEye(3);
  TDoubleMatrix upper({2, 1, 1, 0, 3, 1, 0, 0, 4}, 3, 3);
  // The rows are (5, 1), (0, 2), (0, 3), (0, 4): the first column needs no reflection, while the
  // second still has 3 and 4 to eliminate under its diagonal 2.
  TDoubleMatrix reduced({5, 1, 0, 2, 0, 3, 0, 4}, 2, 4);
  // The pointers don't own anything; eye keeps the identity alive for the whole loop.
  for (TDoubleMatrix* a : {eye.get(), &upper, &reduced}) {
    std::unique_ptr<TDoubleMatrix> R, Q, x;
    EXPECT_EQ(a->QR(R), TQRResult::qrOK);
    ASSERT_EQ(a->QRFull(Q, R), TQRResult::qrOK);
    auto qr = Q->Mult(*R);
    for (int y = 0; y < a->GetHeight(); ++y)
      for (int c = 0; c < a->GetWidth(); ++c) EXPECT_NEAR(qr->GetItems(c, y), a->GetItems(c, y), 1e-14);
    TDoubleMatrix b(1, a->GetHeight(), 1.0);
    ASSERT_EQ(a->SolveLeastSquares(x, b), TQRResult::qrOK);
  }
  std::unique_ptr<TDoubleMatrix> R;
  ASSERT_EQ(upper.QR(R), TQRResult::qrOK);
  // The identity reflector keeps the upper triangle as it is.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(R->GetItems(x, y), upper.GetItems(x, y));
  // Here the diagonal element is zero as well as everything below it, which is what separates a
  // singular column from the already reduced ones above.
  TDoubleMatrix zeroColumn({0, 1, 0, 2, 0, 3}, 2, 3);
  std::unique_ptr<TDoubleMatrix> Q;
  // R still holds the factor of the upper triangle, so the null checks also show that a singular
  // result drops old outputs.
  EXPECT_EQ(zeroColumn.QRFull(Q, R), TQRResult::qrSingular);
  EXPECT_FALSE(Q);
  EXPECT_FALSE(R);
}

TEST_F(QRTest, BlockingAndProgress) {
  struct Case {
    int n;
    // One entry for each panel: first column, number of columns, and whether it was handled as a
    // blocked step. The panels cover the columns without gaps, and the last one is unblocked in
    // each case; for 60 they start at 0, 24 and 48.
    std::vector<std::tuple<int, int, bool>> panels;
  };
  const Case cases[] = {
      {30, {{0, 24, true}, {24, 6, false}}},
      {26, {{0, 26, false}}},
      {20, {{0, 10, true}, {10, 10, false}}},
      {60, {{0, 24, true}, {24, 24, true}, {48, 12, false}}},
  };
  std::mt19937_64 rng(3);
  for (const Case& c : cases) {
    std::vector<std::tuple<int, int, bool>> seen;
    // The observer stays set after the call and holds a reference to seen, which lives for one
    // iteration only. It must be reset before seen goes out of scope.
    SetQRPanelObserver([&](int first, int cols, bool blocked) { seen.emplace_back(first, cols, blocked); });
    TTestMatrix a = test::RandomMatrix(c.n, c.n, rng);
    std::vector<double> tau(static_cast<std::size_t>(c.n));
    std::vector<int> progress;
    QRDecompInPlace(
        a.Start(), a.LineWidth(), c.n, [&](int p) { progress.push_back(p); }, tau.data(), c.n);
    SetQRPanelObserver(nullptr);
    EXPECT_EQ(seen, c.panels) << c.n;
    ASSERT_EQ(static_cast<int>(progress.size()), c.n);
    // One call per column, in order, with integer division: for 30 columns the last value is 29 *
    // 100 / 30 = 96, so 100 is not reported from here.
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(progress[i], i * 100 / c.n);
  }
}

// The generator against dlarfg (same sign convention of beta), including inputs below the safe minimum.
TEST_F(QRTest, HouseholderGenerateMatchesReference) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> d(-1, 1);
  // 1e-310 is subnormal and 1e-300 has squares that underflow, while the squares of 1e300
  // overflow. A plain sum of squares would fail for these, so the scaling paths are exercised.
  for (double scale : {1.0, 1e-300, 1e-310, 1e300, 0.0}) {
    for (int n : {1, 2, 5, 17}) {
      std::vector<double> x(static_cast<std::size_t>(n));
      for (double& v : x) v = d(rng) * scale;
      // For scale 0 alpha stays nonzero, which leaves a zero tail under a nonzero leading element.
      double alpha = d(rng) * (scale == 0 ? 1 : scale);
      std::vector<double> lx = x;
      // tau starts at -1 so that a generator which forgets to write it can't pass where the
      // reference gives 0.
      double lalpha = alpha, ltau = 0, tau = -1;
      const int inc = 1;
      // alpha is passed on its own and the tail starts at index 1, so x[0] takes no part. For n =
      // 1 the tail is empty and the pointer is one past the end.
      dlarfg_(&n, &lalpha, lx.data() + 1, &inc, &ltau);
      const bool ok = HouseholderGenerate(x.data() + 1, 8, n, tau, alpha);
      // False reports a zero tail for n > 1. It comes with tau 0 and an unchanged alpha, so it is
      // not by itself a sign of singularity.
      EXPECT_EQ(ok, n <= 1 || scale != 0);
      EXPECT_NEAR(tau, ltau, 4 * kEps * std::max(1.0, std::fabs(ltau))) << scale << " " << n;
      // Near 1e-310 the relative tolerance underflows to zero; the absolute 1e-323 then leaves
      // room for two units of the smallest subnormal.
      EXPECT_NEAR(alpha, lalpha, 4 * kEps * std::fabs(lalpha) + 1e-323) << scale << " " << n;
      for (int i = 1; i < n; ++i) EXPECT_NEAR(x[i], lx[i], 8 * kEps * std::fabs(lx[i]) + 1e-300);
    }
  }
}

enum class Kind { Random, Graded, Hilbert, RankDeficient };

// The random matrix is drawn for each kind, even where it is overwritten, so the generator
// advances equally whatever the kind.
TTestMatrix MakeMatrix(Kind kind, int w, int h, std::mt19937_64& rng) {
  TTestMatrix a = test::RandomMatrix(w, h, rng);
  switch (kind) {
    case Kind::Random:
      break;
    case Kind::Graded:
      // The column scales fall from 1 to 1e-8: for w = 5 they are 1, 1e-2, 1e-4, 1e-6 and 1e-8.
      // The max avoids a division by zero for a single column.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a(x, y) *= std::pow(10.0, -8.0 * x / std::max(1, w - 1));
      break;
    case Kind::Hilbert:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a(x, y) = 1.0 / (x + y + 1);
      break;
    case Kind::RankDeficient:
      // From three columns up, the last one is the sum of the first two. The min keeps the index
      // valid for w = 1, where the column is merely doubled.
      for (int y = 0; y < h; ++y) a(w - 1, y) = a(0, y) + a(std::min(1, w - 1), y);
      break;
  }
  return a;
}

// R and tau against dgeqrf, Q against dorgqr's orthogonality and the residual A - QR, across the blocks.
TEST_F(QRTest, AgreesWithReferenceLapack) {
  std::mt19937_64 rng(7);
  // Pairs of width and height. They lie on both sides of 24 and 48 columns, where the number of
  // panels can change, and include a very tall and a wide matrix.
  const std::vector<std::pair<int, int>> sizes = {{1, 1},     {2, 2},     {3, 5},     {23, 23},   {24, 24},   {25, 25},
                                                  {30, 40},   {47, 47},   {48, 60},   {49, 49},   {64, 64},   {65, 70},
                                                  {100, 100}, {128, 128}, {129, 140}, {200, 200}, {8, 10000}, {40, 20}};
  for (Kind kind : {Kind::Random, Kind::Graded, Kind::Hilbert, Kind::RankDeficient}) {
    for (auto [w, h] : sizes) {
      if (kind != Kind::Random && h > 1000) continue;
      const TTestMatrix a = MakeMatrix(kind, w, h, rng);
      TTestMatrix r = a;
      const int k = std::min(w, h);
      std::vector<double> tau(static_cast<std::size_t>(k));
      // Afterwards r holds R on and above the diagonal and the reflectors below it, so every later
      // use must pick the part it needs.
      QRDecompInPlace(r.Start(), r.LineWidth(), w, nullptr, tau.data(), h);

      std::vector<double> l = ColMajor(a);
      std::vector<double> ltau(static_cast<std::size_t>(k));
      const int lwork = 64 * std::max(w, 1);
      std::vector<double> work(static_cast<std::size_t>(lwork));
      int info = 0;
      dgeqrf_(&h, &w, l.data(), &h, ltau.data(), work.data(), &lwork, &info);
      const double norm = test::MaxAbs(a);
      const double tol = 20 * std::max(w, h) * kEps * norm;
      int bad = 0;
      // Rows of R beyond the numerical rank (Hilbert) are rounding noise in both: compared only where the
      // diagonal stands clear of it.
      for (int y = 0; y < k && bad < 3; ++y)
        for (int x = y; x < w && bad < 3; ++x) {
          if (kind == Kind::Hilbert && std::fabs(l[static_cast<std::size_t>(y) * h + y]) < 1e-6 * norm) continue;
          // Written as a negated <= so that a NaN on either side counts as a mismatch. The count
          // in bad ends both loops after three reports.
          if (!(std::fabs(r(x, y) - l[static_cast<std::size_t>(x) * h + y]) <= tol * std::sqrt(double(h)))) {
            ADD_FAILURE() << "R(" << x << "," << y << ") " << w << "x" << h << " kind " << int(kind) << ": " << r(x, y)
                          << " vs " << l[static_cast<std::size_t>(x) * h + y];
            ++bad;
          }
        }
      if (kind == Kind::Random) {
        // Only for random matrices: the other kinds can reduce a column to rounding noise, and tau
        // then depends on that noise.
        for (int i = 0; i < k; ++i) EXPECT_NEAR(tau[i], ltau[i], 100 * std::max(w, h) * kEps) << w << "x" << h;
      }

      // Q: orthonormal columns and A = Q R.
      TTestMatrix q = r;
      // Needs the reflectors and tau of the decomposition and overwrites them, which is why it
      // works on a copy and r keeps R for the residual.
      QFromQRInPlace(q.Start(), q.LineWidth(), w, nullptr, tau.data(), h);
      // More columns than rows can't be orthonormal, so wide matrices stop at the comparison of R.
      if (h >= w) {
        TTestMatrix qtq = test::OracleProduct(q, true, q, false);
        double dev = 0;
        for (int y = 0; y < w; ++y)
          for (int x = 0; x < w; ++x) dev = std::max(dev, std::fabs(qtq(x, y) - (x == y ? 1 : 0)));
        EXPECT_LE(dev, 10 * h * kEps) << w << "x" << h;
        // R is copied into a zeroed square because r still has the reflectors below its diagonal,
        // and they must not enter the product.
        TTestMatrix rr(w, w, 0, 0.0);
        for (int y = 0; y < w; ++y)
          for (int x = y; x < w; ++x) rr(x, y) = r(x, y);
        TTestMatrix qr = test::OracleProduct(q, false, rr, false);
        double res = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) res = std::max(res, std::fabs(qr(x, y) - a(x, y)));
        EXPECT_LE(res, 10 * h * kEps * norm) << w << "x" << h;
      }
    }
  }
}

// Least squares against dgels on full-rank tall systems.
TEST_F(QRTest, LeastSquaresAgreesWithDgels) {
  std::mt19937_64 rng(9);
  for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 3}, {5, 5}, {20, 50}, {30, 31}, {60, 200}, {8, 10000}}) {
    TTestMatrix a = test::RandomMatrix(w, h, rng);
    TTestMatrix b = test::RandomMatrix(1, h, rng);
    // The solver factorises its matrix in place; a has to stay intact for the reference call.
    TTestMatrix work = a;
    TTestMatrix x(1, w, 0, 0.0);
    ASSERT_EQ(QRLeastSquares(x.Start(), x.LineWidth(), work.Start(), nullptr, h, w, b.LineWidth(), b.Start(),
                             work.LineWidth()),
              TQRResult::qrOK);
    std::vector<double> l = ColMajor(a);
    std::vector<double> lb = b.Dense();
    const int one = 1, lwork = 64 * (w + h);
    std::vector<double> lw(static_cast<std::size_t>(lwork));
    int info = 0;
    // The solution replaces the first w entries of lb. The entries after them hold residual
    // information and are not compared.
    dgels_("N", &h, &w, &one, l.data(), &h, lb.data(), &h, lw.data(), &lwork, &info, 1);
    ASSERT_EQ(info, 0);
    // The tolerance is far wider than rounding, since the error of a solution grows with the
    // condition of the matrix. It is absolute for small values and relative above 1.
    for (int i = 0; i < w; ++i) EXPECT_NEAR(x(0, i), lb[i], 1e-10 * std::max(1.0, std::fabs(lb[i]))) << w << "x" << h;
  }
}

}  // namespace
}  // namespace tidewell
