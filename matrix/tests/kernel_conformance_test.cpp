// Every slot of each vector kernel level against the plain level, on the table of shapes of
// kernel_conformance.h: element-wise operations, moves, column reductions, rotations and every computation
// that keeps the plain accumulation order are equal bit for bit; row reductions and dot products agree within
// n * eps * (sum of |terms|); products of small integers are exact at every level. Levels this processor (or
// this build) lacks are skipped with a message.

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/cpu_features.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"
#include "matrix/matrix_library.h"
#include "matrix/simple_matrix_operations.h"
#include "matrix/tests/kernel_conformance.h"
#include "matrix/tests/matrix_oracle.h"
#include "matrix/vector_rotations.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
// The memory-failure test asks for more than the address space holds: the allocator answers with nothing, as
// the C library's does, instead of stopping the program.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace tidewell {
namespace {

using test::ConformanceLayouts;
using test::ExpectWithin;
using test::TGuardedMatrix;
using test::TLayout;
using G = TGuardedMatrix;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string AssertionOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EMatrixAssertionFailed& e) {
    return e.what();
  }
  return "(none)";
}

class KernelConformance : public ::testing::TestWithParam<TKernelLevel> {
 protected:
  void SetUp() override {
    DetectCpuFeaturesOnce();
    tables_ = test::InstallLevel(GetParam());
    if (!tables_.available) {
      SelectKernelSet(klFMA, false);
      GTEST_SKIP() << "kernel level " << int(GetParam()) << " is not available on this processor or in this build";
    }
    // The level's own versions are installed, not the plain ones.
    ASSERT_NE(L().KernelAdd, P().KernelAdd);
    ASSERT_NE(L().KernelMultDirect, P().KernelMultDirect);
  }
  void TearDown() override { SelectKernelSet(klFMA, false); }

  static void DetectCpuFeaturesOnce() {
    static const bool done = [] {
      InitMatrixLibrary();
      return true;
    }();
    (void)done;
  }

  // Runs body(layout) for every layout of the table.
  template <typename Body>
  void ForEachLayout(Body body) {
    for (const TLayout& l : ConformanceLayouts()) {
      SCOPED_TRACE(l.Name());
      body(l);
      if (HasFatalFailure()) return;
    }
  }
  G Random(const TLayout& l, double lo = -1, double hi = 1) {
    G m(l.width, l.height, l.padding, l.atGuard, l.misalign8);
    m.Fill(rng_, lo, hi);
    return m;
  }
  G RandomShape(int w, int h, const TLayout& l, double lo = -1, double hi = 1) {
    G m(w, h, l.padding, l.atGuard, l.misalign8);
    m.Fill(rng_, lo, hi);
    return m;
  }
  G Integers(int w, int h, const TLayout& l) {
    G m(w, h, l.padding, l.atGuard, l.misalign8);
    m.FillIntegers(rng_);
    return m;
  }
  static G Abs(const G& m) {
    G a(m);
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) a(x, y) = std::fabs(a(x, y));
    return a;
  }
  static void ExpectSame(const G& got, const G& want, const char* what) {
    EXPECT_TRUE(got.SameBits(want)) << what;
    EXPECT_TRUE(got.PaddingIntact()) << what << ": padding written";
  }

  test::TLevelTables tables_;
  const TKernelTable& P() const { return tables_.plain; }
  const TKernelTable& L() const { return tables_.level; }
  std::mt19937_64 rng_{55};
};

// ---------------------------------------------------------------------------------------------------------
// Element-wise operations and moves: bit for bit.

TEST_P(KernelConformance, ElementWiseBinaryOperationsEqualPlain) {
  using TBinary = TMatrixBinaryFunc TKernelTable::*;
  const std::pair<const char*, TBinary> ops[] = {{"add", &TKernelTable::KernelAdd},
                                                 {"sub", &TKernelTable::KernelSub},
                                                 {"mult", &TKernelTable::KernelElementWiseMult},
                                                 {"div", &TKernelTable::KernelElementWiseDiv}};
  ForEachLayout([&](const TLayout& l) {
    const G a = Random(l), b = Random(l);
    for (const auto& [name, slot] : ops) {
      G want = Random(l), got(want);
      (P().*slot)(want.Start(), want.LineWidth(), a.Start(), b.Start(), l.width, l.height, a.LineWidth(),
                  b.LineWidth());
      (L().*slot)(got.Start(), got.LineWidth(), a.Start(), b.Start(), l.width, l.height, a.LineWidth(), b.LineWidth());
      ExpectSame(got, want, name);
      // In place: dest is the first operand.
      G inPlace(a), inPlaceWant(a);
      (P().*slot)(inPlaceWant.Start(), a.LineWidth(), inPlaceWant.Start(), b.Start(), l.width, l.height, a.LineWidth(),
                  b.LineWidth());
      (L().*slot)(inPlace.Start(), a.LineWidth(), inPlace.Start(), b.Start(), l.width, l.height, a.LineWidth(),
                  b.LineWidth());
      ExpectSame(inPlace, inPlaceWant, name);
    }
  });
}

TEST_P(KernelConformance, ElementWiseUnaryOperationsEqualPlain) {
  ForEachLayout([&](const TLayout& l) {
    const G a = Random(l, -3, 3);
    auto check = [&](const char* name, auto run) {
      G want(a), got(a);
      run(P(), want);
      run(L(), got);
      ExpectSame(got, want, name);
    };
    check("add and scale", [&](const TKernelTable& t, G& m) {
      t.KernelAddAndScale(m.Start(), m.LineWidth(), l.width, l.height, 0.3, -1.7);
    });
    check("scale and add", [&](const TKernelTable& t, G& m) {
      t.KernelScaleAndAdd(m.Start(), m.LineWidth(), l.width, l.height, 0.3, -1.7);
    });
    check("abs", [&](const TKernelTable& t, G& m) { t.KernelAbs(m.Start(), m.LineWidth(), l.width, l.height); });
    check("sqrt of negatives and positives",
          [&](const TKernelTable& t, G& m) { t.KernelSQRT(m.Start(), m.LineWidth(), l.width, l.height); });
    check("add value",
          [&](const TKernelTable& t, G& m) { t.KernelAddValue(m.Start(), m.LineWidth(), l.width, l.height, 0.25); });
    check("set value",
          [&](const TKernelTable& t, G& m) { t.KernelSetValue(m.Start(), m.LineWidth(), l.width, l.height, -2.5); });
  });
}

TEST_P(KernelConformance, VectorAddAndSubtractEqualPlain) {
  ForEachLayout([&](const TLayout& l) {
    const G a = Random(l);
    std::vector<double> b(2 * static_cast<std::size_t>(std::max(l.width, l.height)));
    for (double& v : b) v = std::uniform_real_distribution<double>(-1, 1)(rng_);
    for (bool rowWise : {true, false})
      for (TLineWidth inc : {8, 16}) {
        for (auto slot : {&TKernelTable::KernelAddVec, &TKernelTable::KernelSubVec}) {
          G want(a), got(a);
          (P().*slot)(want.Start(), want.LineWidth(), b.data(), inc, l.width, l.height, rowWise);
          (L().*slot)(got.Start(), got.LineWidth(), b.data(), inc, l.width, l.height, rowWise);
          ExpectSame(got, want, rowWise ? "row-wise" : "column");
        }
      }
  });
}

TEST_P(KernelConformance, CopyTransposeSwapAndSubTEqualPlain) {
  ForEachLayout([&](const TLayout& l) {
    const G a = Random(l);
    {
      G want = RandomShape(l.width, l.height, l), got(want);
      P().KernelCopy(want.Start(), want.LineWidth(), a.Start(), a.LineWidth(), l.width, l.height);
      L().KernelCopy(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), l.width, l.height);
      ExpectSame(got, want, "copy");
    }
    {
      G want = RandomShape(l.height, l.width, l), got(want);
      P().KernelTranspose(want.Start(), want.LineWidth(), a.Start(), a.LineWidth(), l.width, l.height);
      L().KernelTranspose(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), l.width, l.height);
      ExpectSame(got, want, "transpose");
    }
    {
      G want(a), got(a);
      G other = Random(l), otherWant(other);
      P().KernelSwapRows(want.Row(l.height - 1), otherWant.Row(0), l.width);
      L().KernelSwapRows(got.Row(l.height - 1), other.Row(0), l.width);
      ExpectSame(got, want, "swap");
      ExpectSame(other, otherWant, "swap");
    }
    {
      const G b = RandomShape(l.height, l.width, l);
      G want(a), got(a);
      P().KernelSubT(want.Start(), want.LineWidth(), b.Start(), b.LineWidth(), l.width, l.height);
      L().KernelSubT(got.Start(), got.LineWidth(), b.Start(), b.LineWidth(), l.width, l.height);
      ExpectSame(got, want, "subtract transposed");
    }
    if (l.width <= l.height) {
      G want(a), got(a);
      P().KernelTransposeInPlace(want.Start(), want.LineWidth(), l.width);
      L().KernelTransposeInPlace(got.Start(), got.LineWidth(), l.width);
      ExpectSame(got, want, "transpose in place");
    }
  });
}

TEST_P(KernelConformance, FillMemoryEqualsPlainFromEveryStart) {
  for (int offset = 0; offset < 4; ++offset)
    for (int count : {0, 1, 2, 15, 16, 17, 33, 100}) {
      SCOPED_TRACE("offset " + std::to_string(offset) + ", " + std::to_string(count) + " doubles");
      G want(count + offset + 1, 1, 0, true, false);
      want.Set(1.5);
      G got(want);
      P().KernelFillMemory(want.Start() + offset, 8 * std::int64_t{count}, -0.0);
      L().KernelFillMemory(got.Start() + offset, 8 * std::int64_t{count}, -0.0);
      ExpectSame(got, want, "fill");
    }
}

// ---------------------------------------------------------------------------------------------------------
// Reductions

TEST_P(KernelConformance, MaxAndMinEqualPlainWithNaNsAnywhere) {
  ForEachLayout([&](const TLayout& l) {
    G a = Random(l);
    EXPECT_EQ(L().KernelMax(a.Start(), l.width, l.height, a.LineWidth()),
              P().KernelMax(a.Start(), l.width, l.height, a.LineWidth()));
    EXPECT_EQ(L().KernelMin(a.Start(), l.width, l.height, a.LineWidth()),
              P().KernelMin(a.Start(), l.width, l.height, a.LineWidth()));
    // A NaN in any position is passed over, as at the plain level.
    for (int y = 0; y < l.height; y += std::max(1, l.height / 3))
      for (int x = 0; x < l.width; ++x) {
        G n(a);
        n(x, y) = kNaN;
        ASSERT_EQ(L().KernelMax(n.Start(), l.width, l.height, n.LineWidth()),
                  P().KernelMax(n.Start(), l.width, l.height, n.LineWidth()))
            << "NaN at " << x << ", " << y;
        ASSERT_EQ(L().KernelMin(n.Start(), l.width, l.height, n.LineWidth()),
                  P().KernelMin(n.Start(), l.width, l.height, n.LineWidth()))
            << "NaN at " << x << ", " << y;
      }
    // Values beyond +-1.7e308 are found too.
    G big(a);
    big.Set(-1.75e308);
    EXPECT_EQ(L().KernelMax(big.Start(), l.width, l.height, big.LineWidth()), -1.75e308);
    big.Set(1.75e308);
    EXPECT_EQ(L().KernelMin(big.Start(), l.width, l.height, big.LineWidth()), 1.75e308);
    big.Set(kNaN);
    EXPECT_EQ(L().KernelMax(big.Start(), l.width, l.height, big.LineWidth()), -DBL_MAX);
    EXPECT_EQ(L().KernelMin(big.Start(), l.width, l.height, big.LineWidth()), DBL_MAX);
  });
}

TEST_P(KernelConformance, ColumnReductionsEqualPlainRowReductionsAgreeWithinRounding) {
  ForEachLayout([&](const TLayout& l) {
    const G a = Random(l, -2, 3);
    const G absA = Abs(a);
    const int w = l.width, h = l.height;
    // At the AVX and FMA levels a column-wise reduction of a single contiguous column runs as a row-wise one over
    // one row (kernel_order_test.cpp holds it to that order); every other column reduction keeps the plain order.
    const bool columnAsRow = GetParam() >= klAVX && w == 1 && a.LineWidth() == 8;
    using TReduce = TMatrixReduceFunc TKernelTable::*;
    for (auto [name, slot] :
         {std::pair<const char*, TReduce>{"sum", &TKernelTable::KernelSum}, {"mean", &TKernelTable::KernelMean}}) {
      G want = RandomShape(w, 1, l), got(want);
      (P().*slot)(want.Start(), want.LineWidth(), a.Start(), a.LineWidth(), w, h, false);
      (L().*slot)(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), w, h, false);
      if (!columnAsRow) ExpectSame(got, want, name);
      G rowWant = RandomShape(1, h, l), rowGot(rowWant), bound(rowWant);
      (P().*slot)(rowWant.Start(), rowWant.LineWidth(), a.Start(), a.LineWidth(), w, h, true);
      (L().*slot)(rowGot.Start(), rowGot.LineWidth(), a.Start(), a.LineWidth(), w, h, true);
      (P().*slot)(bound.Start(), bound.LineWidth(), absA.Start(), absA.LineWidth(), w, h, true);
      ExpectWithin(rowGot, rowWant, bound, w, name);
    }
    for (bool unbiased : {false, true}) {
      G want = RandomShape(w, 2, l), got(want);
      P().KernelVariance(want.Start(), want.LineWidth(), a.Start(), a.LineWidth(), w, h, false, unbiased);
      L().KernelVariance(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), w, h, false, unbiased);
      if (!columnAsRow) ExpectSame(got, want, "variance");
      P().KernelMeanVariance(want.Start(), want.LineWidth(), a.Start(), a.LineWidth(), w, h, false, unbiased);
      L().KernelMeanVariance(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), w, h, false, unbiased);
      if (!columnAsRow) ExpectSame(got, want, "mean and variance");
      // Row-wise: the variance within n * eps of the sum of squares (a value of the same size as the result
      // times n, since the values are of order 1).
      G rowWant = RandomShape(2, h, l), rowGot(rowWant), bound(rowWant);
      P().KernelMeanVariance(rowWant.Start(), rowWant.LineWidth(), a.Start(), a.LineWidth(), w, h, true, unbiased);
      L().KernelMeanVariance(rowGot.Start(), rowGot.LineWidth(), a.Start(), a.LineWidth(), w, h, true, unbiased);
      bound.Set(9.0);  // |x - mean| <= 5 here: each squared term at most 25, divided by the count
      ExpectWithin(rowGot, rowWant, bound, 4 * w, "row mean and variance");
      EXPECT_TRUE(rowGot.PaddingIntact());
    }
    for (bool rowWise : {false, true}) {
      G want = RandomShape(w, h, l), got(want);
      P().KernelCumulativeSum(want.Start(), want.LineWidth(), a.Start(), a.LineWidth(), w, h, rowWise);
      L().KernelCumulativeSum(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), w, h, rowWise);
      ExpectSame(got, want, "cumulative sum");
      P().KernelDiff(want.Start(), want.LineWidth(), a.Start(), a.LineWidth(), w, h, rowWise);
      L().KernelDiff(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), w, h, rowWise);
      ExpectSame(got, want, "differences");
    }
    {
      G want = RandomShape(w, h, l), got(want);
      P().KernelNormalize(want.Start(), want.LineWidth(), a.Start(), a.LineWidth(), w, h, false);
      L().KernelNormalize(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), w, h, false);
      if (!columnAsRow) ExpectSame(got, want, "normalize columns");
      G bound(want);
      P().KernelNormalize(want.Start(), want.LineWidth(), a.Start(), a.LineWidth(), w, h, true);
      L().KernelNormalize(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), w, h, true);
      bound.Set(1.0);
      ExpectWithin(got, want, bound, 2 * w, "normalize rows");
      EXPECT_TRUE(got.PaddingIntact());
    }
    {
      const double want = P().KernelElementwiseNorm2(a.Start(), a.LineWidth(), w, h, false);
      const double got = L().KernelElementwiseNorm2(a.Start(), a.LineWidth(), w, h, false);
      EXPECT_NEAR(got, want, 2.0 * w * h * test::kEps * want) << "sum of squares";
    }
  });
}

TEST_P(KernelConformance, RowSumOfTwentyValuesAgreesWithinRoundingColumnSumWithItsOrder) {
  // Twenty values of very different size: the eight partial sums may round differently from one running sum.
  G a(20, 1, 0, false, false);
  for (int x = 0; x < 20; ++x) a(x, 0) = (x % 2 ? 1e16 : 1.0) * (x + 1) * (x % 3 ? 1 : -1);
  double want = 0, got = 0, bound = 0;
  P().KernelSum(&want, 8, a.Start(), a.LineWidth(), 20, 1, true);
  L().KernelSum(&got, 8, a.Start(), a.LineWidth(), 20, 1, true);
  for (int x = 0; x < 20; ++x) bound += std::fabs(a(x, 0));
  EXPECT_LE(std::fabs(got - want), 20 * test::kEps * bound);
  // The same values as a contiguous column are summed in row order at the SSE2 level, and as the row at the AVX
  // and FMA levels.
  G c(1, 20, 0, false, false);
  for (int y = 0; y < 20; ++y) c(0, y) = a(y, 0);
  const double rowSum = got;
  P().KernelSum(&want, 8, c.Start(), c.LineWidth(), 1, 20, false);
  L().KernelSum(&got, 8, c.Start(), c.LineWidth(), 1, 20, false);
  EXPECT_EQ(got, GetParam() >= klAVX ? rowSum : want);
}

// ---------------------------------------------------------------------------------------------------------
// Products

TEST_P(KernelConformance, ProductsOfSmallIntegersAreExactAtEveryLevel) {
  ForEachLayout([&](const TLayout& l) {
    const int n = l.width, m = l.height, k = (l.width + l.height) / 2 + 1;
    const G a = Integers(n, m, l), b = Integers(k, n, l), bt = Integers(n, k, l);
    {
      G want = RandomShape(k, m, l), got(want);
      P().KernelMultDirect(want.Start(), want.LineWidth(), a.Start(), b.Start(), n, m, k, n, a.LineWidth(),
                           b.LineWidth());
      L().KernelMultDirect(got.Start(), got.LineWidth(), a.Start(), b.Start(), n, m, k, n, a.LineWidth(),
                           b.LineWidth());
      ExpectSame(got, want, "direct product");
    }
    {
      G want = RandomShape(k, m, l), got(want);
      P().KernelMultT2(want.Start(), want.LineWidth(), a.Start(), bt.Start(), n, m, n, k, a.LineWidth(),
                       bt.LineWidth());
      L().KernelMultT2(got.Start(), got.LineWidth(), a.Start(), bt.Start(), n, m, n, k, a.LineWidth(), bt.LineWidth());
      ExpectSame(got, want, "product with transposed");
    }
    for (auto slot : {&TKernelTable::KernelMultBlocked, &TKernelTable::KernelMultBlockedT2}) {
      const bool t2 = slot == &TKernelTable::KernelMultBlockedT2;
      const G& second = t2 ? bt : b;
      G want = RandomShape(k, m, l), got(want);
      (P().*slot)(want.Start(), want.LineWidth(), a.Start(), second.Start(), n, m, t2 ? n : k, t2 ? k : n,
                  a.LineWidth(), second.LineWidth(), 8, TMatrixMultDestOperation::doNone, nullptr);
      (L().*slot)(got.Start(), got.LineWidth(), a.Start(), second.Start(), n, m, t2 ? n : k, t2 ? k : n, a.LineWidth(),
                  second.LineWidth(), 8, TMatrixMultDestOperation::doNone, nullptr);
      ExpectSame(got, want, t2 ? "blocked T2" : "blocked");
    }
    {
      // transpose(a) * c, c as high as a
      const G c = Integers(k, m, l);
      G want = RandomShape(k, n, l), got(want);
      P().KernelMultBlockedT1(want.Start(), want.LineWidth(), a.Start(), c.Start(), n, m, k, m, a.LineWidth(),
                              c.LineWidth(), 8, TMatrixMultDestOperation::doAdd, nullptr);
      L().KernelMultBlockedT1(got.Start(), got.LineWidth(), a.Start(), c.Start(), n, m, k, m, a.LineWidth(),
                              c.LineWidth(), 8, TMatrixMultDestOperation::doAdd, nullptr);
      ExpectSame(got, want, "blocked T1");
    }
  });
}

TEST_P(KernelConformance, ProductsAgreeWithTheReferenceBlas) {
  ForEachLayout([&](const TLayout& l) {
    const int n = l.width, m = l.height, k = (l.width + 2 * l.height) % 19 + 1;
    const G a = Random(l), b = RandomShape(k, n, l), bt = RandomShape(n, k, l);
    G got = RandomShape(k, m, l);
    L().KernelMultDirect(got.Start(), got.LineWidth(), a.Start(), b.Start(), n, m, k, n, a.LineWidth(), b.LineWidth());
    test::ExpectProductClose(got.Dense(), a.Dense(), false, b.Dense(), false);
    EXPECT_TRUE(got.PaddingIntact());
    L().KernelMultT2(got.Start(), got.LineWidth(), a.Start(), bt.Start(), n, m, n, k, a.LineWidth(), bt.LineWidth());
    test::ExpectProductClose(got.Dense(), a.Dense(), false, bt.Dense(), true);
    EXPECT_TRUE(got.PaddingIntact());
  });
}

TEST_P(KernelConformance, MatrixVectorProductsAndRankOneUpdate) {
  ForEachLayout([&](const TLayout& l) {
    const int w = l.width, h = l.height;
    const G a = Random(l);
    for (TLineWidth incV : {8, 24}) {
      std::vector<double> v(3 * static_cast<std::size_t>(std::max(w, h)));
      for (double& e : v) e = std::uniform_real_distribution<double>(-1, 1)(rng_);
      for (const auto& [alpha, beta] : {std::pair{1.0, 0.0}, {-0.5, 2.0}, {0.0, 3.0}, {2.0, 1.0}}) {
        SCOPED_TRACE("alpha " + std::to_string(alpha) + " beta " + std::to_string(beta));
        // dest := beta dest + alpha a v; the plain level and dgemv (a row-major matrix is dgemv's transpose)
        // on the same operands.
        const G start = RandomShape(1, h, l);
        G want(start), got(start);
        P().KernelMatVecMult(want.Start(), want.LineWidth(), a.Start(), v.data(), a.LineWidth(), incV, w, h, alpha,
                             beta);
        L().KernelMatVecMult(got.Start(), got.LineWidth(), a.Start(), v.data(), a.LineWidth(), incV, w, h, alpha, beta);
        G bound(start);
        for (int y = 0; y < h; ++y) {
          double s = 0;
          for (int x = 0; x < w; ++x) s += std::fabs(a(x, y) * v[x * (incV / 8)]);
          bound(0, y) = std::fabs(alpha) * s + std::fabs(beta * start(0, y));
        }
        ExpectWithin(got, want, bound, w, "matrix times vector");
        EXPECT_TRUE(got.PaddingIntact());
        std::vector<double> ref(static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) ref[y] = start(0, y);
        const int lda = static_cast<int>(a.LineWidth() / 8), incx = static_cast<int>(incV / 8), one = 1;
        dgemv_("T", &w, &h, &alpha, a.Start(), &lda, v.data(), &incx, &beta, ref.data(), &one, 1);
        for (int y = 0; y < h; ++y)
          ASSERT_NEAR(got(0, y), ref[y], 2 * (w + 1) * test::kEps * bound(0, y) + 1e-300) << "row " << y;
        // transpose: dest has w elements
        G wantT = RandomShape(1, w, l), gotT(wantT), startT(wantT);
        P().KernelMatVecMultT(wantT.Start(), wantT.LineWidth(), a.Start(), v.data(), a.LineWidth(), incV, w, h, alpha,
                              beta);
        L().KernelMatVecMultT(gotT.Start(), gotT.LineWidth(), a.Start(), v.data(), a.LineWidth(), incV, w, h, alpha,
                              beta);
        if (GetParam() != klFMA) {
          ExpectSame(gotT, wantT, "transposed matrix times vector");
        } else {
          // Fused multiply-adds round once per term instead of twice: within product rounding of plain.
          G boundT(wantT);
          for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int y = 0; y < h; ++y) s += std::fabs(a(x, y) * v[y * (incV / 8)]);
            boundT(0, x) = std::fabs(alpha) * s + std::fabs(beta * startT(0, x));
          }
          ExpectWithin(gotT, wantT, boundT, h + 2, "transposed matrix times vector");
          EXPECT_TRUE(gotT.PaddingIntact());
        }
      }
      // Rank-1 update: A += alpha x y^T with x strided, y contiguous.
      G want(a), got(a);
      P().KernelRank1Update(want.Start(), want.LineWidth(), w, h, v.data(), v.data() + 1, incV, 8, -1.25);
      L().KernelRank1Update(got.Start(), got.LineWidth(), w, h, v.data(), v.data() + 1, incV, 8, -1.25);
      ExpectSame(got, want, "rank-1 update");
      // ... and against dger on the column-major view (A^T += alpha y x^T).
      test::TTestMatrix ref = a.Dense();
      const int one = 1, incx = static_cast<int>(incV / 8), ld = w;
      const double alpha = -1.25;
      dger_(&w, &h, &alpha, v.data() + 1, &one, v.data(), &incx, ref.Start(), &ld);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_NEAR(got(x, y), ref(x, y), 4 * test::kEps * (std::fabs(a(x, y)) + 2)) << x << ", " << y;
    }
  });
}

TEST_P(KernelConformance, TriangularProductsAgreeWithPlainWithinRounding) {
  ForEachLayout([&](const TLayout& l) {
    const int n = l.width, h = l.height;
    const G a = Random(l), u = RandomShape(n, n, l);
    const G absA = Abs(a), absU = Abs(u);
    auto inPlace = [&](const char* name, TMatrixTriaMultInPlaceFunc TKernelTable::*slot) {
      G want(a), got(a), bound(absA);
      (P().*slot)(want.Start(), want.LineWidth(), u.Start(), u.LineWidth(), n, h, n, n);
      (L().*slot)(got.Start(), got.LineWidth(), u.Start(), u.LineWidth(), n, h, n, n);
      (P().*slot)(bound.Start(), bound.LineWidth(), absU.Start(), absU.LineWidth(), n, h, n, n);
      ExpectWithin(got, want, bound, n, name);
      EXPECT_TRUE(got.PaddingIntact()) << name;
    };
    inPlace("T2 upper in place", &TKernelTable::KernelTriaMultT2UpperInPlace);
    inPlace("T2 unit lower in place", &TKernelTable::KernelTriaMultT2UnitLowerInPlace);
    inPlace("upper in place", &TKernelTable::KernelTriaMultUpperInPlace);
    inPlace("unit upper in place", &TKernelTable::KernelTriaMultUnitUpperInPlace);
    {
      // dest = a * transpose(U), also in place (dest = a).
      G want = RandomShape(n, h, l), got(want), bound(want);
      P().KernelTriaMultT2UnitUpper(want.Start(), want.LineWidth(), a.Start(), a.LineWidth(), u.Start(), u.LineWidth(),
                                    n, h, n, n);
      L().KernelTriaMultT2UnitUpper(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), u.Start(), u.LineWidth(), n,
                                    h, n, n);
      P().KernelTriaMultT2UnitUpper(bound.Start(), bound.LineWidth(), absA.Start(), absA.LineWidth(), absU.Start(),
                                    absU.LineWidth(), n, h, n, n);
      ExpectWithin(got, want, bound, n, "T2 unit upper");
      G self(a);
      L().KernelTriaMultT2UnitUpper(self.Start(), self.LineWidth(), self.Start(), self.LineWidth(), u.Start(),
                                    u.LineWidth(), n, h, n, n);
      EXPECT_TRUE(self.SameBits(got)) << "in place equals into a separate dest";
    }
    {
      // dest (n x n) = transpose(a) * L with L = unit lower of a square h x h operand
      const G lo = RandomShape(h, h, l);
      G want = RandomShape(h, n, l), got(want);
      P().KernelTriaMultT1UnitLower(want.Start(), want.LineWidth(), a.Start(), a.LineWidth(), lo.Start(),
                                    lo.LineWidth(), n, h, h, h);
      L().KernelTriaMultT1UnitLower(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), lo.Start(), lo.LineWidth(),
                                    n, h, h, h);
      if (GetParam() != klFMA) {
        ExpectSame(got, want, "T1 unit lower (same order as plain)");
      } else {
        // Same order as plain, each multiply-add fused: within product rounding.
        const G absLo = Abs(lo);
        G bound(want);
        P().KernelTriaMultT1UnitLower(bound.Start(), bound.LineWidth(), absA.Start(), absA.LineWidth(), absLo.Start(),
                                      absLo.LineWidth(), n, h, h, h);
        ExpectWithin(got, want, bound, h, "T1 unit lower (fused)");
        EXPECT_TRUE(got.PaddingIntact());
      }
    }
  });
}

TEST_P(KernelConformance, StrassenEqualsTheDirectProductForEveryFinishingCase) {
  // One recursion level for every parity of (inner, rows, columns), and two levels.
  const int sizes[][3] = {{66, 66, 66}, {65, 66, 66}, {66, 65, 66}, {66, 66, 65},    {66, 65, 65},
                          {65, 65, 66}, {65, 66, 65}, {65, 65, 65}, {140, 133, 137}, {40, 70, 20}};
  SelectKernelSet(GetParam(), true);
  const TMatrixMultFunc strassen = KernelTable().KernelMultDirect;
  SelectKernelSet(GetParam(), false);
  for (const auto& s : sizes) {
    const int inner = s[0], rows = s[1], cols = s[2];
    SCOPED_TRACE(std::to_string(inner) + " inner, " + std::to_string(rows) + " x " + std::to_string(cols));
    for (bool misalign : {false, true}) {
      const TLayout l{1, 1, 1, false, misalign};
      const G a = RandomShape(inner, rows, l), b = RandomShape(cols, inner, l);
      G got = RandomShape(cols, rows, l);
      strassen(got.Start(), got.LineWidth(), a.Start(), b.Start(), inner, rows, cols, inner, a.LineWidth(),
               b.LineWidth());
      // Strassen's rounding grows with the recursion: a generous factor over the bound of a plain sum.
      test::ExpectProductClose(got.Dense(), a.Dense(), false, b.Dense(), false, 16);
      EXPECT_TRUE(got.PaddingIntact());
      const G ia = Integers(inner, rows, l), ib = Integers(cols, inner, l);
      G want = RandomShape(cols, rows, l);
      P().KernelMultDirect(want.Start(), want.LineWidth(), ia.Start(), ib.Start(), inner, rows, cols, inner,
                           ia.LineWidth(), ib.LineWidth());
      strassen(got.Start(), got.LineWidth(), ia.Start(), ib.Start(), inner, rows, cols, inner, ia.LineWidth(),
               ib.LineWidth());
      EXPECT_TRUE(got.SameBits(want)) << "small integers are exact";
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Rotations and convolution

TEST_P(KernelConformance, RotationsEqualPlainBitForBit) {
  ForEachLayout([&](const TLayout& l) {
    const G a = Random(l);
    const int w = l.width, h = l.height;
    std::vector<double> c(static_cast<std::size_t>(std::max(w, h))), s(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
      const double t = std::uniform_real_distribution<double>(-3, 3)(rng_);
      c[i] = std::cos(t);
      s[i] = std::sin(t);
    }
    if (c.size() > 1) {
      c[1] = 1;  // an identity rotation: skipped for rows, computed for columns
      s[1] = 0;
    }
    for (auto slot : {&TKernelTable::KernelRotSeqRowsForward, &TKernelTable::KernelRotSeqRowsBackward,
                      &TKernelTable::KernelRotSeqColumnsForward, &TKernelTable::KernelRotSeqColumnsBackward}) {
      G want(a), got(a);
      (P().*slot)(w, h, want.Start(), want.LineWidth(), c.data(), s.data());
      (L().*slot)(w, h, got.Start(), got.LineWidth(), c.data(), s.data());
      ExpectSame(got, want, "rotation sequence");
    }
    // Plane rotation of two rows (contiguous) and of two columns (strided).
    for (bool columns : {false, true}) {
      G want(a), got(a);
      const int n = columns ? h : w;
      if (columns && w < 2) continue;
      if (!columns && h < 2) continue;
      const TLineWidth inc = columns ? a.LineWidth() : 8;
      double* wx = columns ? want.Start() : want.Row(0);
      double* wy = columns ? want.Start() + 1 : want.Row(1);
      double* gx = columns ? got.Start() : got.Row(0);
      double* gy = columns ? got.Start() + 1 : got.Row(1);
      P().KernelApplyPlaneRot(n, wx, inc, wy, inc, c[0], s[0]);
      L().KernelApplyPlaneRot(n, gx, inc, gy, inc, c[0], s[0]);
      ExpectSame(got, want, columns ? "plane rotation of columns" : "plane rotation of rows");
      // drot on the same operands
      G ref(a);
      const int incb = static_cast<int>(inc / 8);
      drot_(&n, columns ? ref.Start() : ref.Row(0), &incb, columns ? ref.Start() + 1 : ref.Row(1), &incb, &c[0], &s[0]);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_NEAR(got(x, y), ref(x, y), 4 * test::kEps) << x << ", " << y;
    }
  });
}

TEST_P(KernelConformance, RotationEdgeCases) {
  // c = 0, s = 1: every x becomes the old y and every y minus the old x.
  std::vector<double> x = {1, 2, 3}, y = {4, 5, 6};
  L().KernelApplyPlaneRot(3, x.data(), 8, y.data(), 8, 0, 1);
  EXPECT_EQ(x, (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(y, (std::vector<double>{-1, -2, -3}));
  // The first rotation of rows (1, 0) is skipped even over NaNs; the second rotates rows 1 and 2.
  std::vector<double> m = {kNaN, 1, 2, 3, 4, 5};  // 2 wide, 3 high
  const double c[] = {1, 0.6}, s[] = {0, 0.8};
  L().KernelRotSeqRowsForward(2, 3, m.data(), 16, c, s);
  EXPECT_TRUE(std::isnan(m[0]));
  EXPECT_EQ(m[1], 1);
  EXPECT_DOUBLE_EQ(m[2], 0.8 * 4 + 0.6 * 2);
  EXPECT_DOUBLE_EQ(m[4], 0.6 * 4 - 0.8 * 2);
  // Columns never skip: the identity spreads a NaN to its neighbour.
  std::vector<double> row = {kNaN, 2, 3};
  const double ci[] = {1, 1}, si[] = {0, 0};
  L().KernelRotSeqColumnsForward(3, 1, row.data(), 24, ci, si);
  EXPECT_TRUE(std::isnan(row[1]));
  std::vector<double> plainRow = {1, 2, 3};
  L().KernelRotSeqColumnsBackward(3, 1, plainRow.data(), 24, ci, si);
  EXPECT_EQ(plainRow, (std::vector<double>{1, 2, 3}));
}

TEST_P(KernelConformance, ConvolutionAgreesWithPlainWithinRounding) {
  for (int filterLen : {1, 2, 3, 8, 10, 17, 32}) {
    SCOPED_TRACE("filter length " + std::to_string(filterLen));
    const int count = 23;
    G in(count + filterLen, 1, 0, true, false);
    in.Fill(rng_);
    alignas(32) double filter[32];
    for (int j = 0; j < filterLen; ++j) filter[j] = std::uniform_real_distribution<double>(-1, 1)(rng_);
    std::vector<double> want(count), got(count);
    const double* a = in.Start() + filterLen - 1;
    P().KernelConvolve(want.data(), a, filter, count, filterLen);
    L().KernelConvolve(got.data(), a, filter, count, filterLen);
    for (int i = 0; i < count; ++i) EXPECT_NEAR(got[i], want[i], 2.0 * filterLen * test::kEps * filterLen) << i;
    // A filter off its 16-byte boundary is accepted too.
    L().KernelConvolve(got.data(), a, filter + 1, count, filterLen - 1 > 0 ? filterLen - 1 : 1);
    P().KernelConvolve(want.data(), a, filter + 1, count, filterLen - 1 > 0 ? filterLen - 1 : 1);
    for (int i = 0; i < count; ++i) EXPECT_NEAR(got[i], want[i], 2.0 * filterLen * test::kEps * filterLen) << i;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Front ends: shortcuts, checks, and the faults of the vector versions that are mended here.

TEST_P(KernelConformance, ProductShortcutsGiveThePlainResults) {
  std::mt19937_64 rng(7);
  G a(3, 3, 1, true, false), col(1, 3, 0, true, false), row(3, 1, 0, true, false);
  a.FillIntegers(rng);
  col.FillIntegers(rng);
  row.FillIntegers(rng);
  // 3 x 3 by a 3-high column: the matrix-vector road; dest holding NaN must not leak into the result.
  G want(1, 3, 0, true, false), got(1, 3, 0, true, false);
  want.Set(kNaN);
  got.Set(kNaN);
  P().KernelMultDirect(want.Start(), 8, a.Start(), col.Start(), 3, 3, 1, 3, a.LineWidth(), 8);
  L().KernelMultDirect(got.Start(), 8, a.Start(), col.Start(), 3, 3, 1, 3, a.LineWidth(), 8);
  EXPECT_TRUE(got.SameBits(want));
  // Width1 = 1: an outer product.
  G outerWant(3, 3, 0, true, false), outerGot(3, 3, 0, true, false);
  P().KernelMultDirect(outerWant.Start(), 24, col.Start(), row.Start(), 1, 3, 3, 1, 8, 24);
  L().KernelMultDirect(outerGot.Start(), 24, col.Start(), row.Start(), 1, 3, 3, 1, 8, 24);
  EXPECT_TRUE(outerGot.SameBits(outerWant));
  // KernelMultT2 with widths 2 and 3.
  for (int w : {2, 3}) {
    G m1(w, 5, 0, false, true), m2(w, 4, 1, false, false);
    m1.Fill(rng);
    m2.Fill(rng);
    G tw(4, 5, 0, true, false), tg(4, 5, 0, true, false);
    P().KernelMultT2(tw.Start(), tw.LineWidth(), m1.Start(), m2.Start(), w, 5, w, 4, m1.LineWidth(), m2.LineWidth());
    L().KernelMultT2(tg.Start(), tg.LineWidth(), m1.Start(), m2.Start(), w, 5, w, 4, m1.LineWidth(), m2.LineWidth());
    test::ExpectProductClose(tg.Dense(), m1.Dense(), false, m2.Dense(), true);
    if (w == 2) {
      EXPECT_TRUE(tg.SameBits(tw)) << "widths 2 run the plain kernel";
    }
  }
}

// The matrix-vector products read only what their scalings use, at the plain level and at this one, on every
// road of each (rows 32-byte aligned or not, contiguous and strided vectors, four-lane bodies and their tails): a
// zero alpha touches neither the matrix nor the vector (NaNs there stay out), a zero beta never reads the
// destination (a NaN there does not survive), both zero leave zeros.
TEST_P(KernelConformance, MatrixVectorProductsReadOnlyWhatTheirScalingsUse) {
  struct TScaling {
    double alpha, beta;
  };
  const TScaling scalings[] = {{0, 0}, {0, -2}, {1.5, 0}, {1.5, 0.5}, {0, 1}};
  // Doubles from a 32-byte boundary on, or 8 bytes past one.
  struct TBuffer {
    std::vector<double> raw;
    double* p = nullptr;
    TBuffer(std::size_t count, bool shifted) : raw(count + 8) {
      const auto at = reinterpret_cast<std::uintptr_t>(raw.data());
      p = reinterpret_cast<double*>((at + 31) / 32 * 32 + (shifted ? 8 : 0));
    }
  };
  const double gap = -3.25;
  std::uniform_real_distribution<double> dist(-1, 1);
  for (const TKernelTable* table : {&P(), &L()})
    for (bool transposed : {false, true})
      for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 33})
        for (int height : {1, 3, 6})
          for (int vectorStride : {1, 3})
            for (bool shifted : {false, true})
              for (const TScaling& s : scalings) {
                SCOPED_TRACE(::testing::Message()
                             << (table == &P() ? "plain " : "level ") << (transposed ? "MatVecMultT " : "MatVecMult ")
                             << width << " x " << height << ", vector stride " << vectorStride
                             << (shifted ? ", shifted" : ", aligned") << ", alpha " << s.alpha << ", beta " << s.beta);
                const int inLen = transposed ? height : width, outLen = transposed ? width : height;
                const int matStride = shifted ? width + 1 : (width + 3) / 4 * 4;
                TBuffer mat(static_cast<std::size_t>(matStride) * height, shifted);
                TBuffer vec(static_cast<std::size_t>(vectorStride) * inLen, shifted);
                TBuffer dest(2 * static_cast<std::size_t>(outLen), false);
                for (int y = 0; y < height; ++y)
                  for (int x = 0; x < width; ++x) mat.p[y * matStride + x] = s.alpha == 0 ? kNaN : dist(rng_);
                for (int i = 0; i < inLen; ++i) vec.p[i * vectorStride] = s.alpha == 0 ? kNaN : dist(rng_);
                std::vector<double> old(static_cast<std::size_t>(outLen));
                for (int i = 0; i < outLen; ++i) {
                  old[i] = s.beta == 0 ? kNaN : dist(rng_);
                  dest.p[2 * i] = old[i];
                  dest.p[2 * i + 1] = gap;
                }
                (transposed ? table->KernelMatVecMultT : table->KernelMatVecMult)(
                    dest.p, 16, mat.p, vec.p, 8 * TLineWidth{matStride}, 8 * TLineWidth{vectorStride}, width, height,
                    s.alpha, s.beta);
                for (int i = 0; i < outLen; ++i) {
                  const double got = dest.p[2 * i];
                  ASSERT_EQ(dest.p[2 * i + 1], gap) << "written between the destination's elements";
                  const double kept = s.beta == 0 ? 0.0 : s.beta * old[i];
                  if (s.alpha == 0) {
                    ASSERT_EQ(got, kept) << "element " << i;
                    continue;
                  }
                  long double dot = 0, size = 0;
                  for (int k = 0; k < inLen; ++k) {
                    const double a = transposed ? mat.p[k * matStride + i] : mat.p[i * matStride + k];
                    dot += static_cast<long double>(a) * vec.p[k * vectorStride];
                    size += std::fabs(a * vec.p[k * vectorStride]);
                  }
                  ASSERT_NEAR(got, static_cast<double>(s.alpha * dot + kept),
                              4 * (inLen + 2) * test::kEps * static_cast<double>(s.alpha * size + std::fabs(kept)))
                      << "element " << i;
                }
              }
}

TEST_P(KernelConformance, SumsOfShortRowsAndColumnsAndTheMeanVarianceDestination) {
  // 1 ... 17 in one row: every partial sum exact, so every body gives 153 whatever its order.
  double row[17];
  for (int i = 0; i < 17; ++i) row[i] = i + 1;
  double sum = 0;
  L().KernelSum(&sum, 8, row, 17 * 8, 17, 1, true);
  EXPECT_EQ(sum, 153);
  // A contiguous column of 7 summed column-wise: one value.
  double column[2] = {-1, -1};
  L().KernelSum(column, 8, row, 8, 1, 7, false);
  EXPECT_EQ(column[0], 28);
  EXPECT_EQ(column[1], -1) << "written past the one column";
  // A 5-element contiguous column gets the value added like a row of 5.
  double five[6] = {1, 2, 3, 4, 5, 99};
  L().KernelAddValue(five, 8, 1, 5, 0.5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(five[i], i + 1.5) << i;
  EXPECT_EQ(five[5], 99);
  // Row-wise mean and variance write two values a row: a destination line of one double is refused.
  double mv[8] = {};
  EXPECT_EQ(AssertionOf([&] { L().KernelMeanVariance(mv, 8, row, 17 * 8, 17, 1, true, false); }), "Dimension error");
}

TEST_P(KernelConformance, CumulativeSumOfOneColumnWithAndWithoutGaps) {
  const double src[] = {1, 2, 3, 4, 5};
  double gapped[15] = {}, dense[5] = {}, plainDense[5] = {};
  L().KernelCumulativeSum(gapped, 24, src, 8, 1, 5, false);
  L().KernelCumulativeSum(dense, 8, src, 8, 1, 5, false);
  P().KernelCumulativeSum(plainDense, 8, src, 8, 1, 5, false);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(gapped[3 * i], dense[i]);
    EXPECT_EQ(gapped[3 * i + 1], 0);
    EXPECT_EQ(dense[i], plainDense[i]);
  }
  EXPECT_EQ(dense[4], 15);
}

TEST_P(KernelConformance, MaxAndMinOfEmptyOperandsAndShortLineWidths) {
  const double v[4] = {1, 2, 3, 4};
  EXPECT_EQ(L().KernelMax(v, 0, 3, 0), -1.7976931348623157e308);
  EXPECT_EQ(L().KernelMin(v, 2, 0, 0), 1.7976931348623157e308);
  EXPECT_EQ(AssertionOf([&] { L().KernelMax(v, 2, 2, 8); }), "Dimension error");
  EXPECT_EQ(AssertionOf([&] { L().KernelMin(v, 2, 2, 8); }), "Dimension error");
  EXPECT_EQ(L().KernelElementwiseNorm2(v, 16, 0, 2, true), 0);
  // -1.75e308 lies below the old start value of -1.7e308 of the vector search.
  const double low[3] = {-1.75e308, -1.75e308, -1.75e308};
  EXPECT_EQ(L().KernelMax(low, 3, 1, 24), -1.75e308);
  EXPECT_EQ(P().KernelMax(low, 3, 1, 24), -1.75e308);
}

TEST_P(KernelConformance, TransposeOfOneRowAndChecks) {
  const double src[5] = {1, 2, 3, 4, 5};
  double want[5] = {}, got[5] = {};
  P().KernelTranspose(want, 8, src, 40, 5, 1);
  L().KernelTranspose(got, 8, src, 40, 5, 1);
  EXPECT_EQ(std::vector<double>(got, got + 5), std::vector<double>(want, want + 5));
  EXPECT_EQ(AssertionOf([&] { L().KernelTranspose(got, 16, src, 16, 3, 1); }), "Dimension error");
}

TEST_P(KernelConformance, FillMemoryOf136Bytes) {
  // One 128-byte block of non-temporal stores and one element; nothing after it.
  G m(20, 1, 0, false, false);
  m.Set(9);
  ASSERT_EQ(reinterpret_cast<std::uintptr_t>(m.Start()) % 16, 0u);
  L().KernelFillMemory(m.Start(), 136, 0.5);
  for (int x = 0; x < 17; ++x) EXPECT_EQ(m(x, 0), 0.5) << x;
  for (int x = 17; x < 20; ++x) EXPECT_EQ(m(x, 0), 9) << x;
}

TEST_P(KernelConformance, DirectProductChecksAndMemoryFailure) {
  const double a[4] = {1, 2, 3, 4};
  double dest[4] = {-1, -1, -1, -1};
  EXPECT_EQ(AssertionOf([&] { L().KernelMultDirect(dest, 16, a, a, 2, 2, 2, 3, 16, 16); }), "Dimension error");
  EXPECT_EQ(AssertionOf([&] { L().KernelMultDirect(dest, 8, a, a, 2, 2, 2, 2, 16, 16); }), "Line widths do not match");
  // A transposed copy of (1 << 28) x (1 << 20) doubles cannot be had: the error comes before anything is
  // read or written (the operands here are far too small to be read).
  const int huge = 1 << 28, wide = 1 << 20;
  EXPECT_EQ(AssertionOf([&] {
              L().KernelMultDirect(dest, 8 * TLineWidth{wide}, a, a, huge, 1, wide, huge, 8 * TLineWidth{huge},
                                   8 * TLineWidth{wide});
            }),
            "Error could not reserve transpose memory");
  EXPECT_EQ(std::vector<double>(dest, dest + 4), std::vector<double>(4, -1.0));
  // Empty operands return at once.
  L().KernelMultDirect(dest, 8, a, a, 0, 2, 2, 0, 8, 8);
  EXPECT_EQ(std::vector<double>(dest, dest + 4), std::vector<double>(4, -1.0));
}

// NumPy, an independent implementation, on the same operands: the product (within n eps |A||B|), exactly rounded
// row sums (math.fsum) for the row reductions, and the rotation formulas evaluated element-wise.
std::map<std::string, std::vector<double>> RunNumpy(const std::string& python, const std::string& input) {
  test::TempDir dir;
  const auto in = dir.Write("in.txt", input);
  const std::string script = (test::TestDataDir() / "numpy_vector_kernels.py").string();
  const std::string cmd = python + " '" + script + "' < '" + in.string() + "'";
  std::map<std::string, std::vector<double>> out;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return out;
  std::string text;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
  if (pclose(pipe) != 0) return {};
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream items(line);
    std::string name;
    items >> name;
    double v;
    while (items >> v) out[name].push_back(v);
  }
  return out;
}

void Put(std::ostringstream& os, const char* name, const G& m) {
  os << name << ' ' << m.Width() << ' ' << m.Height();
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x) os << ' ' << m(x, y);
  os << '\n';
}

TEST_P(KernelConformance, NumpyAgreesOnProductsRowSumsAndRotations) {
  const std::string python = test::PythonWith("numpy");
  if (python.empty()) TW_PEER_MISSING() << "python3-numpy is not installed";
  const int inner = 65, rows = 33, cols = 17, n = 37;
  const TLayout l{1, 1, 1, false, true};
  const G a = RandomShape(inner, rows, l, -1e3, 1e3), b = RandomShape(cols, inner, l);
  G x = RandomShape(n, 2, l);
  const double c = std::cos(0.7), s = std::sin(0.7);
  std::ostringstream input;
  input.precision(17);
  Put(input, "a", a);
  Put(input, "b", b);
  input << "cs " << c << ' ' << s << "\nx";
  for (int i = 0; i < n; ++i) input << ' ' << x(i, 0);
  input << "\ny";
  for (int i = 0; i < n; ++i) input << ' ' << x(i, 1);
  input << '\n';
  auto ref = RunNumpy(python, input.str());
  ASSERT_FALSE(ref.empty()) << "the NumPy script failed";
  ASSERT_EQ(ref["product"].size(), std::size_t{rows} * cols);

  G prod = RandomShape(cols, rows, l);
  L().KernelMultDirect(prod.Start(), prod.LineWidth(), a.Start(), b.Start(), inner, rows, cols, inner, a.LineWidth(),
                       b.LineWidth());
  for (int y = 0; y < rows; ++y)
    for (int xx = 0; xx < cols; ++xx) {
      const std::size_t i = static_cast<std::size_t>(y) * cols + xx;
      ASSERT_NEAR(prod(xx, y), ref["product"][i], 2.0 * inner * test::kEps * ref["abs_product"][i]) << xx << ", " << y;
    }
  G sums = RandomShape(1, rows, l);
  L().KernelSum(sums.Start(), sums.LineWidth(), a.Start(), a.LineWidth(), inner, rows, true);
  for (int y = 0; y < rows; ++y) {
    double absSum = 0;
    for (int xx = 0; xx < inner; ++xx) absSum += std::fabs(a(xx, y));
    ASSERT_NEAR(sums(0, y), ref["row_sums"][y], inner * test::kEps * absSum) << "row " << y;
  }
  L().KernelApplyPlaneRot(n, x.Row(0), 8, x.Row(1), 8, c, s);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(x(i, 0), ref["rot_x"][i]) << i;
    EXPECT_EQ(x(i, 1), ref["rot_y"][i]) << i;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The AVX rotations are the SSE2 code VEX-encoded; the AVX levels install them. They are checked here against the
// plain kernels on the same table of shapes wherever the processor runs AVX.
TEST(AvxRotations, EqualPlainBitForBit) {
  InitMatrixLibrary();
  if (!(CpuFeatures().AVX && CpuFeatures().OSSavesYMM)) GTEST_SKIP() << "this processor does not run AVX code";
  std::mt19937_64 rng(56);
  using TRot = void (*)(int, int, double*, TLineWidth, const double*, const double*);
  const std::pair<TRot, TRot> pairs[] = {{plain::KernelRotSeqRowsForward, avx::KernelRotSeqRowsForward},
                                         {plain::KernelRotSeqRowsBackward, avx::KernelRotSeqRowsBackward},
                                         {plain::KernelRotSeqColumnsForward, avx::KernelRotSeqColumnsForward},
                                         {plain::KernelRotSeqColumnsBackward, avx::KernelRotSeqColumnsBackward}};
  for (const TLayout& l : ConformanceLayouts()) {
    SCOPED_TRACE(l.Name());
    G a(l.width, l.height, l.padding, l.atGuard, l.misalign8);
    a.Fill(rng);
    std::vector<double> c(static_cast<std::size_t>(std::max(l.width, l.height))), s(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
      const double t = std::uniform_real_distribution<double>(-3, 3)(rng);
      c[i] = std::cos(t);
      s[i] = std::sin(t);
    }
    for (const auto& [plainRot, avxRot] : pairs) {
      G want(a), got(a);
      plainRot(l.width, l.height, want.Start(), want.LineWidth(), c.data(), s.data());
      avxRot(l.width, l.height, got.Start(), got.LineWidth(), c.data(), s.data());
      ASSERT_TRUE(got.SameBits(want));
    }
    for (TLineWidth inc : {TLineWidth{8}, a.LineWidth()}) {
      if (inc != 8 && l.width < 2) continue;
      const int n = inc == 8 ? l.width : l.height;
      G want(a), got(a);
      double* wy = inc == 8 ? (l.height > 1 ? want.Row(1) : nullptr) : want.Start() + 1;
      double* gy = inc == 8 ? (l.height > 1 ? got.Row(1) : nullptr) : got.Start() + 1;
      if (wy == nullptr) continue;
      plain::KernelApplyPlaneRot(n, want.Start(), inc, wy, inc, c[0], s[0]);
      avx::KernelApplyPlaneRot(n, got.Start(), inc, gy, inc, c[0], s[0]);
      ASSERT_TRUE(got.SameBits(want));
    }
  }
}

// The four-lane transposed product at the AVX and FMA levels with the destination and both operands 0, 8, 16
// or 24 bytes past a 32-byte boundary, line widths that are and are not multiples of 32, and inner widths 1 to 9
// (no four-lane step, one step and a tail of 1 to 3, two steps) and a few longer ones, up to three chunks of
// the inner dimension. Each result is one
// four-lane accumulator (position p in lane p mod 4), the 0 to 3 positions left over multiplied and added in
// order into lane 0, folded as (lane0 + lane2) + (lane1 + lane3): the AVX level gives exactly that, the FMA
// level the same for small integers and within product rounding otherwise; widths below 3 give the plain
// result. Nothing beside the results is written.
// The AVX and FMA tables (with the plain one beside each), the FMA level installed again afterwards.
struct TWideLevels {
  test::TLevelTables avx, fma;
};
TWideLevels InstallWideLevels() {
  InitMatrixLibrary();
  TWideLevels t{test::InstallLevel(klAVX), test::InstallLevel(klFMA)};
  SelectKernelSet(klFMA, false);
  return t;
}

TEST(WideTransposedProduct, EveryAlignmentAndOddWidthAgainstTheFourLaneModelAndPlain) {
  const auto [avxTables, fmaTables] = InstallWideLevels();
  if (!avxTables.available) GTEST_SKIP() << "this processor (or its OS) runs no AVX level";
  const TKernelTable& plainT = avxTables.plain;
  std::mt19937_64 rng(56);
  static constexpr double kGuard = -7.25e101;
  // A buffer of rows*stride doubles starting `offset` bytes past a 32-byte boundary, guarded on both sides.
  struct TBuf {
    std::vector<double> store;
    double* p;
    TBuf(int rows, int stride, int offset) : store(static_cast<std::size_t>(rows) * stride + 16, kGuard) {
      const std::uintptr_t base = (reinterpret_cast<std::uintptr_t>(store.data()) + 32 + 31) / 32 * 32;
      p = reinterpret_cast<double*>(base + offset);
    }
  };
  const int m = 5, k = 7;  // rows of mt1, rows of mt2
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 35, 130, 389, 1029}) {
    for (int offset : {0, 8, 16, 24}) {
      for (bool padded : {false, true}) {
        // padded: every line width a multiple of 32 bytes; else the rows are packed.
        const int s1 = padded ? (n + 3) / 4 * 4 : n, sd = padded ? 8 : k;
        for (bool integers : {true, false}) {
          SCOPED_TRACE("n " + std::to_string(n) + " offset " + std::to_string(offset) + (padded ? " padded" : "") +
                       (integers ? " integers" : " random"));
          // mt2 on the same offset as the others, or 8 bytes further on.
          for (int shift : {0, 8}) {
            SCOPED_TRACE("mt2 shift " + std::to_string(shift));
            TBuf a(m, s1, offset), b(k, s1, (offset + shift) % 32);
            for (int y = 0; y < m; ++y)
              for (int x = 0; x < n; ++x)
                a.p[y * s1 + x] = integers ? double(int(rng() % 19) - 9) : std::uniform_real_distribution<>(-1, 1)(rng);
            for (int y = 0; y < k; ++y)
              for (int x = 0; x < n; ++x)
                b.p[y * s1 + x] = integers ? double(int(rng() % 19) - 9) : std::uniform_real_distribution<>(-1, 1)(rng);
            TBuf want(m, sd, offset);
            plainT.KernelMultT2(want.p, 8 * sd, a.p, b.p, n, m, n, k, 8 * s1, 8 * s1);
            for (const test::TLevelTables* t : {&avxTables, &fmaTables}) {
              if (!t->available) continue;
              const bool fma = t == &fmaTables;
              SCOPED_TRACE(fma ? "FMA" : "AVX");
              TBuf got(m, sd, offset);
              const std::vector<double> before = got.store;
              t->level.KernelMultT2(got.p, 8 * sd, a.p, b.p, n, m, n, k, 8 * s1, 8 * s1);
              for (std::size_t i = 0; i < got.store.size(); ++i) {
                const std::ptrdiff_t e = &got.store[i] - got.p;
                const bool result = e >= 0 && e / sd < m && e % sd < k;
                if (!result) {
                  ASSERT_EQ(std::memcmp(&got.store[i], &before[i], 8), 0) << "written outside at " << e;
                }
              }
              for (int y = 0; y < m; ++y)
                for (int x = 0; x < k; ++x) {
                  const double* ra = a.p + y * s1;
                  const double* rb = b.p + x * s1;
                  double lane[4] = {0, 0, 0, 0}, bound = 0;
                  const int n4 = n - n % 4;
                  for (int i = 0; i < n4; ++i) lane[i % 4] += ra[i] * rb[i];
                  for (int i = n4; i < n; ++i) lane[0] += ra[i] * rb[i];
                  for (int i = 0; i < n; ++i) bound += std::fabs(ra[i] * rb[i]);
                  const double model = n < 3 ? want.p[y * sd + x] : (lane[0] + lane[2]) + (lane[1] + lane[3]);
                  const double r = got.p[y * sd + x];
                  if (!fma || integers || n < 3) {
                    ASSERT_EQ(std::memcmp(&r, &model, 8), 0)
                        << "result (" << x << ", " << y << "): " << r << " vs " << model;
                  } else {
                    ASSERT_LE(std::fabs(r - model), 2 * (n + 1) * DBL_EPSILON * bound) << "(" << x << ", " << y << ")";
                  }
                  if (integers) {
                    EXPECT_EQ(r, want.p[y * sd + x]) << "small integers are exact";
                  }
                }
            }
          }
        }
      }
    }
  }
}

// The four-lane bodies of adding a value, adding and scaling, and scaling and adding (the AVX level's, also
// installed at the FMA level): every start 0, 8, 16 or 24 bytes past a 32-byte boundary, line widths that are
// and are not multiples of 32 bytes, even and odd widths around the 16- and 2-element steps, and single
// contiguous columns (one row of height elements) of every length up to 37. Each element gets exactly the
// plain kernel's operation; nothing beside the matrix is written.
TEST(WideElementWise, EveryAlignmentWidthAndColumnEqualsPlain) {
  const auto [avxTables, fmaTables] = InstallWideLevels();
  if (!avxTables.available) GTEST_SKIP() << "this processor (or its OS) runs no AVX level";
  std::mt19937_64 rng(13);
  static constexpr double kGuard = -7.25e101;
  struct TOp {
    const char* name;
    std::function<void(const TKernelTable&, double*, TLineWidth, int, int)> run;
  };
  const TOp ops[] = {
      {"add value",
       [](const TKernelTable& t, double* d, TLineWidth lw, int w, int h) { t.KernelAddValue(d, lw, w, h, 0.3); }},
      {"add and scale", [](const TKernelTable& t, double* d, TLineWidth lw, int w,
                           int h) { t.KernelAddAndScale(d, lw, w, h, 0.3, -1.7); }},
      {"scale and add", [](const TKernelTable& t, double* d, TLineWidth lw, int w,
                           int h) { t.KernelScaleAndAdd(d, lw, w, h, 0.3, -1.7); }},
  };
  // (width, height, doubles per line): packed and padded rows, and single contiguous columns.
  std::vector<std::array<int, 3>> shapes;
  for (int w : {2, 3, 4, 5, 15, 16, 17, 18, 31, 32, 33, 35})
    for (int stride : {w, (w + 3) / 4 * 4, w + 1}) shapes.push_back({w, 3, stride});
  for (int h = 1; h <= 37; ++h) shapes.push_back({1, h, 1});
  for (const auto& [w, h, stride] : shapes) {
    for (int offset : {0, 8, 16, 24}) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " stride " + std::to_string(stride) + " offset " +
                   std::to_string(offset));
      std::vector<double> source(static_cast<std::size_t>(h) * stride + 16, kGuard);
      const std::uintptr_t base = (reinterpret_cast<std::uintptr_t>(source.data()) + 32 + 31) / 32 * 32;
      const std::ptrdiff_t at =
          (static_cast<std::ptrdiff_t>(base + offset) - reinterpret_cast<std::ptrdiff_t>(source.data())) / 8;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          source[static_cast<std::size_t>(at + y * stride + x)] = std::uniform_real_distribution<>(-3, 3)(rng);
      for (const TOp& op : ops) {
        SCOPED_TRACE(op.name);
        std::vector<double> want = source;
        op.run(avxTables.plain, want.data() + at, 8 * TLineWidth{stride}, w, h);
        for (const test::TLevelTables* t : {&avxTables, &fmaTables}) {
          if (!t->available) continue;
          std::vector<double> got = source;
          op.run(t->level, got.data() + at, 8 * TLineWidth{stride}, w, h);
          ASSERT_EQ(std::memcmp(got.data(), want.data(), 8 * got.size()), 0)
              << (t == &fmaTables ? "FMA" : "AVX") << " level differs from plain (or wrote beside the matrix)";
        }
      }
    }
  }
  // An empty matrix is left alone.
  double one = 1;
  avxTables.level.KernelAddValue(&one, 8, 0, 1, 5);
  avxTables.level.KernelScaleAndAdd(&one, 8, 1, 0, 5, 5);
  EXPECT_EQ(one, 1);
}

// The FMA level against the AVX level: products differ by no more than product rounding and are identical for
// small integers (every partial sum exact); a matrix-vector product with a strided vector runs the same
// unfused body at both levels.
TEST(FmaLevel, ProductsDifferFromAVXByProductRoundingOnly) {
  InitMatrixLibrary();
  const test::TLevelTables fmaTables = test::InstallLevel(klFMA);
  const test::TLevelTables avxTables = test::InstallLevel(klAVX);
  SelectKernelSet(klFMA, false);
  if (!fmaTables.available || !avxTables.available)
    GTEST_SKIP() << "this processor (or its OS) runs no AVX and FMA levels";
  const TKernelTable& F = fmaTables.level;
  const TKernelTable& A = avxTables.level;
  std::mt19937_64 rng(563);
  for (const TLayout& l : ConformanceLayouts()) {
    SCOPED_TRACE(l.Name());
    const int n = l.width, m = l.height, k = (l.width + l.height) % 13 + 1;
    for (bool integers : {true, false}) {
      G a(n, m, l.padding, l.atGuard, l.misalign8), b(k, n, l.padding, l.atGuard, l.misalign8);
      if (integers) {
        a.FillIntegers(rng);
        b.FillIntegers(rng);
      } else {
        a.Fill(rng);
        b.Fill(rng);
      }
      G want(k, m, l.padding, l.atGuard, l.misalign8), got(want);
      A.KernelMultDirect(want.Start(), want.LineWidth(), a.Start(), b.Start(), n, m, k, n, a.LineWidth(),
                         b.LineWidth());
      F.KernelMultDirect(got.Start(), got.LineWidth(), a.Start(), b.Start(), n, m, k, n, a.LineWidth(), b.LineWidth());
      EXPECT_TRUE(got.PaddingIntact());
      if (integers) {
        EXPECT_TRUE(got.SameBits(want)) << "small integers";
      } else {
        G bound(want);
        for (int y = 0; y < m; ++y)
          for (int x = 0; x < k; ++x) {
            double s = 0;
            for (int i = 0; i < n; ++i) s += std::fabs(a(i, y) * b(x, i));
            bound(x, y) = s;
          }
        ExpectWithin(got, want, bound, n, "FMA against AVX product");
      }
    }
    // Matrix times a strided vector: bit-identical.
    G a(n, m, l.padding, l.atGuard, l.misalign8);
    a.Fill(rng);
    std::vector<double> v(3 * static_cast<std::size_t>(n));
    for (double& e : v) e = std::uniform_real_distribution<double>(-1, 1)(rng);
    G want(1, m, l.padding, l.atGuard, l.misalign8);
    want.Fill(rng);
    G got(want);
    A.KernelMatVecMult(want.Start(), want.LineWidth(), a.Start(), v.data(), a.LineWidth(), 24, n, m, 0.75, -1.5);
    F.KernelMatVecMult(got.Start(), got.LineWidth(), a.Start(), v.data(), a.LineWidth(), 24, n, m, 0.75, -1.5);
    EXPECT_TRUE(got.SameBits(want)) << "strided matrix-vector product";
  }
}
#endif

std::string LevelName(const ::testing::TestParamInfo<TKernelLevel>& info) {
  switch (info.param) {
    case klPlain:
      return "Plain";
    case klSSE2:
      return "SSE2";
    case klAVX:
      return "AVX";
    case klFMA:
      return "FMA";
  }
  return "Unknown";
}

}  // namespace

void PrintTo(TKernelLevel level, std::ostream* os) {
  *os << static_cast<int>(level);
}

namespace {

INSTANTIATE_TEST_SUITE_P(Levels, KernelConformance, ::testing::Values(klSSE2, klAVX, klFMA), LevelName);

}  // namespace
}  // namespace tidewell
