// Singular value decomposition and pseudo-inverse: the matrix operations' cases, paths and progress, the 2 x 2
// routines against dlas2/dlasv2 and the decomposition against the reference dgesvd.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "matrix/double_matrix.h"
#include "matrix/matrix_library.h"
#include "matrix/svd.h"
#include "matrix/tests/matrix_oracle.h"

extern "C" {
// Fortran calling convention: scalars go by pointer, and the two trailing sizes are the hidden
// lengths of the one-character strings jobu and jobvt, which is why the calls end in 1, 1. The
// matrix is column-major and dgesvd overwrites it, so callers must pass a copy they can lose.
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda, double* s,
             double* u, const int* ldu, double* vt, const int* ldvt, double* work, const int* lwork, int* info,
             std::size_t, std::size_t);
// Both 2 x 2 routines take the upper triangular matrix with f and h on the diagonal and g above
// it. dlas2 gives only the two singular values, while dlasv2 adds the sine and cosine of the left
// and right rotations.
void dlas2_(const double* f, const double* g, const double* h, double* ssmin, double* ssmax);
void dlasv2_(const double* f, const double* g, const double* h, double* ssmin, double* ssmax, double* snr, double* csr,
             double* snl, double* csl);
}

namespace tidewell {
namespace svd_test {
namespace {

using test::kEps;
using test::TTestMatrix;

class SVDTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitMatrixLibrary(); }
};

// U diag(W) V reproduces A; U's columns and V's rows orthonormal.
void ExpectReproduces(const TDoubleMatrix& a, const TDoubleMatrix& U, const TDoubleMatrix& V, const TDoubleMatrix& W,
                      double tol) {
  // Thin shapes: with k the smaller side, U is k wide and V is k high. The asserts come before the
  // loops so that a wrong shape is not indexed, but they return from this helper only and the
  // calling test goes on. W is read at (i, i), so pass the diagonal form and not the single-column
  // one.
  const int k = std::min(a.GetWidth(), a.GetHeight());
  ASSERT_EQ(U.GetWidth(), k);
  ASSERT_EQ(U.GetHeight(), a.GetHeight());
  ASSERT_EQ(V.GetWidth(), a.GetWidth());
  ASSERT_EQ(V.GetHeight(), k);
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      double s = 0;
      for (int i = 0; i < k; ++i) s += U.GetItems(i, y) * W.GetItems(i, i) * V.GetItems(x, i);
      EXPECT_NEAR(s, a.GetItems(x, y), tol);
    }
}

TEST_F(SVDTest, DiagonalWithNegativeEntry) {
  TDoubleMatrix a({3, 0, 0, -2}, 2, 2);
  std::unique_ptr<TDoubleMatrix> U, V, W;
  ASSERT_EQ(a.SVD(U, V, W), TSVDResult::srOk);
  EXPECT_EQ(W->GetItems(0, 0), 3);
  EXPECT_EQ(W->GetItems(1, 1), 2);
  EXPECT_EQ(W->GetItems(1, 0), 0);
  ExpectReproduces(a, *U, *V, *W, 1e-15);
  // The sign went into V (U stays the identity of the diagonal's order).
  EXPECT_EQ(std::fabs(U->GetItems(0, 0)), 1);
  // From -2 = u * 2 * v the product u * v has to be -1. This check holds whichever of the two
  // factors carries the sign.
  EXPECT_EQ(U->GetItems(1, 1) * V->GetItems(1, 1), -1);

  // With true as the last argument the singular values come back as one column, so value i sits at
  // (0, i) instead of (i, i).
  std::unique_ptr<TDoubleMatrix> Wv;
  ASSERT_EQ(a.SVD(U, V, Wv, true), TSVDResult::srOk);
  EXPECT_EQ(Wv->GetWidth(), 1);
  EXPECT_EQ(Wv->GetHeight(), 2);
  EXPECT_EQ(Wv->GetItems(0, 1), 2);
}

TEST_F(SVDTest, WideMatrixShapes) {
  TDoubleMatrix a({1, 2, 3, 4, 5, 7}, 3, 2);
  std::unique_ptr<TDoubleMatrix> U, V, W;
  ASSERT_EQ(a.SVD(U, V, W), TSVDResult::srOk);
  EXPECT_EQ(U->GetWidth(), 2);
  EXPECT_EQ(U->GetHeight(), 2);
  EXPECT_EQ(V->GetWidth(), 3);
  EXPECT_EQ(V->GetHeight(), 2);
  EXPECT_EQ(W->GetWidth(), 2);
  ExpectReproduces(a, *U, *V, *W, 1e-14);
}

// RecordPath captures nothing, so what it is told lands in this global. A vector rather than a
// single flag lets the test also see how often it was called.
std::vector<bool> gPaths;
void RecordPath(bool qrFirst) {
  gPaths.push_back(qrFirst);
}

TEST_F(SVDTest, PathsAndProgress) {
  std::mt19937_64 rng(4);
  struct Case {
    int w, h;
    bool qrFirst;
  };
  // Heights of 5 and 2 times the width take the QR step first; 1.5 times the width and the square
  // case do not.
  for (const Case& c : {Case{2, 10, true}, Case{2, 3, false}, Case{100, 100, false}, Case{30, 60, true}}) {
    const TTestMatrix t = test::RandomMatrix(c.w, c.h, rng);
    auto a = TDoubleMatrix::CreateDyn(t.Dense(), c.w, c.h);
    std::vector<int> progress;
    a->SetLineEQProgress([&](int p) { progress.push_back(p); });
    gPaths.clear();
    SetSVDPathObserver(RecordPath);
    std::unique_ptr<TDoubleMatrix> U, V, W;
    ASSERT_EQ(a->SVD(U, V, W), TSVDResult::srOk);
    // The observer is not tied to one matrix, so it is removed at once to keep later
    // decompositions from adding to gPaths.
    SetSVDPathObserver(nullptr);
    // The braces make a one-element list, so a second report from the same decomposition fails as
    // well as a wrong path.
    EXPECT_EQ(gPaths, std::vector<bool>{c.qrFirst}) << c.w << "x" << c.h;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    for (int mark : {20, 40}) EXPECT_NE(std::find(progress.begin(), progress.end(), mark), progress.end()) << mark;
    for (int p : progress) {
      EXPECT_GE(p, 0);
      EXPECT_LE(p, 100);
    }
    if (c.w == 100) {
      // The bidiagonalisation's panels report into 0..30 and the last passes it: 9, 18, 28, 37, then 20.
      const auto at20 = std::find(progress.begin(), progress.end(), 20);
      // Progress is not monotone here: 37 comes before the first 20, so a callback must not count
      // on rising values. If 20 were absent, the range would reach the end and the maximum would
      // be 100.
      EXPECT_EQ(*std::max_element(progress.begin(), at20), 37);
    }
    ExpectReproduces(*a, *U, *V, *W, 1e-12);
    for (int i = 0; i + 1 < W->GetWidth(); ++i) {
      EXPECT_GE(W->GetItems(i, i), W->GetItems(i + 1, i + 1));
      EXPECT_GE(W->GetItems(i + 1, i + 1), 0);
    }
  }
}

TEST_F(SVDTest, TwoByTwoRoutinesAgreeWithReference) {
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> d(-1, 1);
  std::uniform_int_distribution<int> ex(-40, 40);
  // Distance in units of the floating-point spacing just above |b|: for b = 1 and a = 1 + 2^-51 it
  // is 2. The early return covers equal infinities, whose difference would be NaN, and zeros of
  // opposite sign. Against b = 0 the unit is the smallest subnormal, so practically only a zero
  // passes.
  auto ulps = [](double a, double b) {
    if (a == b) return 0.0;
    return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b));
  };
  // Hand-picked f, g, h: diagonal, zero on the diagonal, all zero, a dominant g, mixed signs and
  // extreme ranges. For {3, 4, 0} the singular values are 5 and 0.
  std::vector<std::array<double, 3>> inputs = {{1, 0, 1},    {0, 1, 0},  {3, 4, 0},          {0, 0, 0},
                                               {1, 1e20, 1}, {-2, 0, 5}, {1e-300, 1, 1e300}, {2, 1, -2}};
  // The exponent is drawn before the mantissa in a statement of its own, so every compiler makes the same inputs.
  auto scaled = [&] {
    const int e = ex(rng);
    return std::ldexp(d(rng), e);
  };
  // A braced list is evaluated left to right, which fixes the draws to the order f, g, h. Every
  // seventh input has g = 0, a diagonal matrix, and draws nothing for it.
  for (int i = 0; i < 3000; ++i) inputs.push_back({scaled(), i % 7 == 0 ? 0 : scaled(), scaled()});
  for (const auto& [f, g, h] : inputs) {
    double mn, mx, lmn, lmx;
    SingularValues2x2(f, g, h, mn, mx);
    dlas2_(&f, &g, &h, &lmn, &lmx);
    EXPECT_LE(ulps(mn, lmn), 2) << f << " " << g << " " << h;
    EXPECT_LE(ulps(mx, lmx), 2) << f << " " << g << " " << h;
    double snr, csr, snl, csl, lsnr, lcsr, lsnl, lcsl;
    TriangularSVD2x2(f, g, h, mn, mx, snr, csr, snl, csl);
    dlasv2_(&f, &g, &h, &lmn, &lmx, &lsnr, &lcsr, &lsnl, &lcsl);
    // Signs count here, in the values and in the rotations, because ulps takes a - b: a sine of
    // the right size but opposite sign fails.
    for (auto [ours, ref] : {std::pair{mn, lmn}, {mx, lmx}, {snr, lsnr}, {csr, lcsr}, {snl, lsnl}, {csl, lcsl}})
      EXPECT_LE(ulps(ours, ref), 2) << f << " " << g << " " << h << ": " << ours << " vs " << ref;
  }
}

enum class Kind { Random, Graded, Hilbert, RankDeficient };

// The random matrix is drawn for every kind, even Hilbert, which then overwrites each element.
// Elements are addressed as (column, row).
TTestMatrix Make(Kind kind, int w, int h, std::mt19937_64& rng) {
  TTestMatrix a = test::RandomMatrix(w, h, rng);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Columns shrink evenly from 1 to 1e-10: for w = 3 the factors are 1, 1e-5 and 1e-10. The
      // max keeps a single column from dividing by zero.
      if (kind == Kind::Graded) a(x, y) *= std::pow(10.0, -10.0 * x / std::max(1, w - 1));
      if (kind == Kind::Hilbert) a(x, y) = 1.0 / (x + y + 1);
    }
  // The last column becomes a combination of two others, so the rank is at most w - 1. This needs
  // w >= 3: for w = 2, w / 2 is the last column itself and nothing becomes dependent.
  if (kind == Kind::RankDeficient)
    for (int y = 0; y < h; ++y) a(w - 1, y) = a(0, y) - 2 * a(w / 2, y);
  return a;
}

TEST_F(SVDTest, AgreesWithDgesvd) {
  std::mt19937_64 rng(12);
  const std::vector<std::pair<int, int>> sizes = {
      {1, 1},   {1, 5},   {5, 1},   {2, 2},    {3, 4},   {10, 16},   {10, 17},   {23, 23},   {25, 25},  {24, 40},
      {48, 48}, {49, 60}, {64, 64}, {65, 100}, {90, 50}, {128, 128}, {129, 129}, {200, 200}, {8, 10000}};
  for (Kind kind : {Kind::Random, Kind::Graded, Kind::Hilbert, Kind::RankDeficient}) {
    for (auto [w, h] : sizes) {
      // Below three columns RankDeficient would build the last column from itself, and the
      // 10000-row size is run once only, with random data.
      if (kind != Kind::Random && (h > 1000 || w < 3)) continue;
      const TTestMatrix a = Make(kind, w, h, rng);
      auto m = TDoubleMatrix::CreateDyn(a.Dense(), w, h);
      std::unique_ptr<TDoubleMatrix> U, V, W;
      ASSERT_EQ(m->SVD(U, V, W, true), TSVDResult::srOk) << w << "x" << h;
      const int k = std::min(w, h);
      // Reference: the row-major matrix is the column-major transpose, whose singular values are the same.
      std::vector<double> l = a.Dense();
      std::vector<double> s(static_cast<std::size_t>(k));
      // lwork = -1 makes the first call a size query: it decomposes nothing and puts the best
      // workspace length in q. With "N" for both jobs the vector arrays are not touched, yet their
      // leading dimension must still be at least 1.
      int lwork = -1, info = 0;
      double q;
      const int ldu = 1;
      dgesvd_("N", "N", &w, &h, l.data(), &w, s.data(), nullptr, &ldu, nullptr, &ldu, &q, &lwork, &info, 1, 1);
      lwork = static_cast<int>(q);
      std::vector<double> work(static_cast<std::size_t>(lwork));
      dgesvd_("N", "N", &w, &h, l.data(), &w, s.data(), nullptr, &ldu, nullptr, &ldu, work.data(), &lwork, &info, 1, 1);
      ASSERT_EQ(info, 0);
      const double smax = s[0];
      // dgesvd returns values in descending order, so matching by index also checks our order. The
      // tolerance is relative to the largest value, 1600 * kEps * smax for 200 x 200, so tiny
      // values of graded matrices are held only to that absolute error.
      for (int i = 0; i < k; ++i)
        EXPECT_NEAR(W->GetItems(0, i), s[i], 8 * std::max(w, h) * kEps * smax) << w << "x" << h << " " << i;
      // Residual and orthogonality.
      double res = 0, orthoU = 0, orthoV = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          double v = 0;
          for (int i = 0; i < k; ++i) v += U->GetItems(i, y) * W->GetItems(0, i) * V->GetItems(x, i);
          res = std::max(res, std::fabs(v - a(x, y)));
        }
      // Both products are k x k. The opposite ones, U U^T and V^T V, would not be the identity for
      // thin factors of a non-square matrix.
      auto utu = U->MultT1(*U);
      auto vvt = V->MultT2(*V);
      for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x) {
          orthoU = std::max(orthoU, std::fabs(utu->GetItems(x, y) - (x == y)));
          orthoV = std::max(orthoV, std::fabs(vvt->GetItems(x, y) - (x == y)));
        }
      // The residual grows with the size of A and is scaled by smax; the vectors have unit length,
      // so their bound is not.
      const double tol = 10 * std::max(w, h) * kEps;
      EXPECT_LE(res, tol * smax) << w << "x" << h << " kind " << int(kind);
      EXPECT_LE(orthoU, tol) << w << "x" << h;
      EXPECT_LE(orthoV, tol) << w << "x" << h;
    }
  }
}

TEST_F(SVDTest, VectorsAgreeWithDgesvdUpToSign) {
  std::mt19937_64 rng(13);
  for (auto [w, h] : std::vector<std::pair<int, int>>{{6, 9}, {30, 30}, {20, 50}}) {
    const TTestMatrix a = test::RandomMatrix(w, h, rng);
    auto m = TDoubleMatrix::CreateDyn(a.Dense(), w, h);
    std::unique_ptr<TDoubleMatrix> U, V, W;
    ASSERT_EQ(m->SVD(U, V, W, true), TSVDResult::srOk);
    // Column-major A^T (w x h): its U is our V^T, its VT our U^T.
    std::vector<double> l = a.Dense();
    const int k = std::min(w, h);
    std::vector<double> s(k), lu(static_cast<std::size_t>(w) * k), lvt(static_cast<std::size_t>(k) * h);
    // Enough workspace without a size query: 2250 doubles for 6 x 9.
    int lwork = 10 * (w + h) * (w + h), info = 0;
    std::vector<double> work(static_cast<std::size_t>(lwork));
    dgesvd_("S", "S", &w, &h, l.data(), &w, s.data(), lu.data(), &w, lvt.data(), &k, work.data(), &lwork, &info, 1, 1);
    ASSERT_EQ(info, 0);
    for (int i = 0; i < k; ++i) {
      // Column i of lu (w values) is right singular vector i of A: our V row i, up to sign.
      double dot = 0;
      for (int x = 0; x < w; ++x) dot += lu[static_cast<std::size_t>(i) * w + x] * V->GetItems(x, i);
      // Two unit vectors have a dot product of 1 or -1 only when they are parallel, so the
      // absolute value drops the free choice of sign.
      EXPECT_NEAR(std::fabs(dot), 1, 1e-10) << i;
    }
  }
}

TEST_F(SVDTest, PseudoInversion) {
  std::unique_ptr<TDoubleMatrix> P;
  // A projection is its own pseudo-inverse. The zero singular value must contribute 0 and not 1 /
  // 0.
  TDoubleMatrix a({1, 0, 0, 0}, 2, 2);
  ASSERT_EQ(a.PseudoInversion(P), TSVDResult::srOk);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(P->GetItems(x, y), a.GetItems(x, y));

  // The extreme case with no nonzero singular value: the result is all zeros in the transposed
  // shape, and a NaN from a division would fail the comparison.
  TDoubleMatrix zero(3, 2, 0.0);
  ASSERT_EQ(zero.PseudoInversion(P), TSVDResult::srOk);
  EXPECT_EQ(P->GetWidth(), 2);
  EXPECT_EQ(P->GetHeight(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(P->GetItems(x, y), 0);

  // Full rank, 3 high and 2 wide: (A^T A)^-1 A^T; and the wide transpose gives the transposed result.
  TDoubleMatrix tall({1, 2, 3, 4, 5, 7}, 2, 3);
  ASSERT_EQ(tall.PseudoInversion(P), TSVDResult::srOk);
  // A^T A is {35, 49; 49, 69} with determinant 14, so the inverse exists and the textbook formula
  // can serve as reference.
  auto ata = tall.MultT1(tall);
  auto expected = ata->Invert()->MultT2(tall);
  ASSERT_EQ(P->GetWidth(), 3);
  ASSERT_EQ(P->GetHeight(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(P->GetItems(x, y), expected->GetItems(x, y), 1e-13);
  auto wide = tall.Transpose();
  std::unique_ptr<TDoubleMatrix> Pw;
  ASSERT_EQ(wide->PseudoInversion(Pw), TSVDResult::srOk);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(Pw->GetItems(y, x), expected->GetItems(x, y), 1e-13);

  // The call replaces the matrix and its shape, 2 x 3 becoming 3 wide and 2 high, so it runs on a
  // clone.
  auto inPlace = tall.Clone();
  ASSERT_EQ(inPlace->PseudoInversionInPlace(), TSVDResult::srOk);
  EXPECT_EQ(inPlace->GetWidth(), 3);
  EXPECT_NEAR(inPlace->GetItems(1, 1), expected->GetItems(1, 1), 1e-13);
}

// Matrices far outside the safe range are scaled in and their values scaled back.
TEST_F(SVDTest, TinyAndHugeMatricesKeepTheirValues) {
  std::mt19937_64 rng(21);
  const TTestMatrix t = test::RandomMatrix(5, 7, rng);
  auto base = TDoubleMatrix::CreateDyn(t.Dense(), 5, 7);
  std::unique_ptr<TDoubleMatrix> U, V, W0, W;
  ASSERT_EQ(base->SVD(U, V, W0, true), TSVDResult::srOk);
  // Squares of such elements underflow to 0 or overflow to infinity, so a norm taken directly from
  // them would be lost.
  for (double scale : {1e-300, 1e300}) {
    auto m = base->Scale(scale);
    ASSERT_EQ(m->SVD(U, V, W, true), TSVDResult::srOk);
    // Dividing by the scale brings the values back to the size of W0, so one absolute tolerance
    // serves both scales.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(W->GetItems(0, i) / scale, W0->GetItems(0, i), 1e-13) << scale;
  }
}

// The in-place form works on a copy: a decomposition that stops half-way (here a progress callback throws
// after the bidiagonalisation, where non-convergence would also stop it) leaves the matrix as it was.
TEST_F(SVDTest, PseudoInversionInPlaceKeepsMatrixWhenTheDecompositionStops) {
  TDoubleMatrix a({1, 2, 3, 4, 5, 7}, 2, 3);
  a.SetLineEQProgress([](int p) {
    // Earlier marks pass through, so work has really been done by the time the exception leaves
    // the decomposition.
    if (p == 40) throw std::runtime_error("stopped");
  });
  EXPECT_THROW(a.PseudoInversionInPlace(), std::runtime_error);
  ASSERT_EQ(a.GetWidth(), 2);
  ASSERT_EQ(a.GetHeight(), 3);
  // The shape is checked first because a finished inversion would have made it 3 wide and 2 high;
  // then the elements are compared in the order they were given.
  const double want[] = {1, 2, 3, 4, 5, 7};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.GetVecItem(i), want[i]);
}

}  // namespace
}  // namespace svd_test
}  // namespace tidewell
