// Cholesky decomposition: the matrix operation's cases, blocking and progress, what it reads, exceptions, and
// the factor against the reference dpotrf across the block boundaries.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <stdexcept>
#include <vector>

#include "matrix/cholesky.h"
#include "matrix/double_matrix.h"
#include "matrix/matrix_library.h"
#include "matrix/tests/matrix_oracle.h"

extern "C" void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t);

namespace tidewell {
namespace {

using test::kEps;
using test::TTestMatrix;

class CholeskyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitMatrixLibrary(); }
};

// A x transpose(A) + n I: symmetric positive definite.
TTestMatrix SpdMatrix(int n, std::mt19937_64& rng) {
  const TTestMatrix a = test::RandomMatrix(n, n, rng);
  TTestMatrix s = test::OracleProduct(a, false, a, true);
  for (int i = 0; i < n; ++i) s(i, i) += n;
  return s;
}

TEST_F(CholeskyTest, Cases) {
  std::unique_ptr<TDoubleMatrix> L;
  TDoubleMatrix a({4, 2, 2, 3}, 2, 2);
  ASSERT_EQ(a.Cholesky(L), TCholeskyResult::crOk);
  EXPECT_EQ(L->GetItems(0, 0), 2);
  EXPECT_EQ(L->GetItems(1, 0), 0);
  EXPECT_EQ(L->GetItems(0, 1), 1);
  EXPECT_EQ(L->GetItems(1, 1), 1.4142135623730951);

  TDoubleMatrix indefinite({1, 2, 2, 1}, 2, 2);
  EXPECT_EQ(indefinite.Cholesky(L), TCholeskyResult::crNoPositiveDefinite);
  EXPECT_FALSE(L);

  TDoubleMatrix nine({9}, 1, 1);
  std::vector<int> progress;
  nine.SetLineEQProgress([&](int p) { progress.push_back(p); });
  ASSERT_EQ(nine.Cholesky(L), TCholeskyResult::crOk);
  EXPECT_EQ(L->GetItems(0, 0), 3);
  EXPECT_EQ(progress, std::vector<int>{100});

  TDoubleMatrix wide(3, 2, 1.0);
  try {
    wide.Cholesky(L);
    FAIL() << "no exception";
  } catch (const EBaseMatrixException& e) {
    EXPECT_STREQ(e.what(), "Cholesky decomposition is only allowed on square matrices");
  }
}

TEST_F(CholeskyTest, ReadsTheLowerTriangleOnly) {
  TDoubleMatrix a({4, 1e300, 2, 3}, 2, 2);  // garbage above the diagonal
  std::unique_ptr<TDoubleMatrix> L;
  ASSERT_EQ(a.Cholesky(L), TCholeskyResult::crOk);
  EXPECT_EQ(L->GetItems(0, 1), 1);
  EXPECT_EQ(L->GetItems(1, 1), 1.4142135623730951);
  // The raw routine leaves the strict upper triangle alone.
  std::vector<double> raw = {4, -9, 2, 3};
  ASSERT_EQ(CholeskyInPlace(raw.data(), 16, 2, nullptr, 0), TCholeskyResult::crOk);
  EXPECT_EQ(raw[1], -9);
}

// A NaN pivot is no verdict on definiteness: it is carried into the factor (L(i, i) = sqrt(c)), which then
// shows it, while a negative or zero pivot still ends with crNoPositiveDefinite.
TEST_F(CholeskyTest, NaNPivotIsCarriedIntoTheFactor) {
  const double nan = std::nan("");
  struct Case {
    std::vector<double> a;  // 2 x 2, row order
    TCholeskyResult result;
    std::vector<double> l;  // the factor in row order (NaN where it is not a number)
  };
  const Case cases[] = {
      {{4, 2, 2, nan}, TCholeskyResult::crOk, {2, 0, 1, nan}},
      // 4 - (1 / sqrt(NaN))^2 is NaN too.
      {{nan, 1, 1, 4}, TCholeskyResult::crOk, {nan, 0, nan, nan}},
      {{4, 2, 2, 1}, TCholeskyResult::crNoPositiveDefinite, {}},
  };
  for (const Case& k : cases) {
    TDoubleMatrix a(std::span<const double>(k.a), 2, 2);
    std::unique_ptr<TDoubleMatrix> L;
    ASSERT_EQ(a.Cholesky(L), k.result) << k.a[0] << ' ' << k.a[3];
    if (k.result != TCholeskyResult::crOk) continue;
    const std::vector<double> got = L->SubMatrix();
    for (std::size_t i = 0; i < k.l.size(); ++i) {
      if (std::isnan(k.l[i]))
        EXPECT_TRUE(std::isnan(got[i])) << i;
      else
        EXPECT_EQ(got[i], k.l[i]) << i;
    }
  }
}

TEST_F(CholeskyTest, BlocksOf24And6ReportEightyAndHundred) {
  std::mt19937_64 rng(1);
  const TTestMatrix s = SpdMatrix(30, rng);
  auto m = TDoubleMatrix::CreateDyn(s.Dense(), 30, 30);
  std::vector<int> progress;
  m->SetLineEQProgress([&](int p) { progress.push_back(p); });
  std::unique_ptr<TDoubleMatrix> L;
  ASSERT_EQ(m->Cholesky(L), TCholeskyResult::crOk);
  EXPECT_EQ(progress, (std::vector<int>{80, 100}));
}

// Only the numeric outcome is a result: an exception inside the factorisation (here from the progress
// callback) reaches the caller instead of turning into crNoPositiveDefinite.
TEST_F(CholeskyTest, ExceptionsPropagate) {
  TDoubleMatrix a({4, 2, 2, 3}, 2, 2);
  a.SetLineEQProgress([](int) { throw std::runtime_error("cancelled"); });
  std::unique_ptr<TDoubleMatrix> L;
  EXPECT_THROW(a.Cholesky(L), std::runtime_error);
  EXPECT_FALSE(L);
}

TEST_F(CholeskyTest, AgreesWithDpotrf) {
  std::mt19937_64 rng(2);
  for (int n : {1, 2, 5, 23, 24, 25, 47, 48, 49, 63, 64, 65, 100, 127, 128, 129, 200}) {
    const TTestMatrix s = SpdMatrix(n, rng);
    TTestMatrix ours = s;
    ASSERT_EQ(CholeskyInPlace(ours.Start(), ours.LineWidth(), n, nullptr, 0), TCholeskyResult::crOk) << n;
    // Row-major lower = column-major upper.
    std::vector<double> l = s.Dense();
    int info = 0;
    dpotrf_("U", &n, l.data(), &n, &info, 1);
    ASSERT_EQ(info, 0);
    double worst = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x <= y; ++x)
        worst = std::max(worst, std::fabs(ours(x, y) - l[static_cast<std::size_t>(y) * n + x]) / std::sqrt(s(y, y)));
    EXPECT_LE(worst, 4 * n * kEps) << n;
  }
  // Not positive definite in the second block: reported, not thrown.
  TTestMatrix bad = SpdMatrix(40, rng);
  bad(30, 30) = -1;
  EXPECT_EQ(CholeskyInPlace(bad.Start(), bad.LineWidth(), 40, nullptr, 0), TCholeskyResult::crNoPositiveDefinite);
}

}  // namespace
}  // namespace tidewell
