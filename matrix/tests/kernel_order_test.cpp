// Each vector kernel level adds up in its own, fixed order: the SSE2 level in two lanes (eight partial sums in a row
// sum), the AVX level in four, the FMA level in four with its vector multiply-adds fused. Every reduction and dot
// product of every level is held bit for bit to that order written out lane by lane (kernel_order_model.h), on
// the table of shapes of kernel_conformance.h with values of very different magnitudes (so that another order
// rounds differently) and zeros of both signs. Levels this processor (or this build) lacks are skipped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_library.h"
#include "matrix/tests/kernel_conformance.h"
#include "matrix/tests/kernel_order_model.h"

namespace tidewell {
namespace kernel_order_test {
namespace {

using test::ConformanceLayouts;
using test::TGuardedMatrix;
using test::TLayout;
using G = TGuardedMatrix;
namespace order = test::order;

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class KernelOrder : public ::testing::TestWithParam<TKernelLevel> {
 protected:
  void SetUp() override {
    InitMatrixLibrary();
    tables_ = test::InstallLevel(GetParam());
    SelectKernelSet(klFMA, false);
    if (!tables_.available)
      GTEST_SKIP() << "kernel level " << int(GetParam()) << " is not available on this processor or in this build";
  }
  void TearDown() override { SelectKernelSet(klFMA, false); }

  const TKernelTable& L() const { return tables_.level; }
  TKernelLevel Level() const { return GetParam(); }

  // Values of magnitudes between 2^-30 and 2^30 with both signs, a few of them zeros of either sign.
  double Value() {
    const int kind = static_cast<int>(rng_() % 16);
    if (kind == 0) return 0.0;
    if (kind == 1) return -0.0;
    const double m = std::uniform_real_distribution<double>(0.5, 1)(rng_);
    return std::ldexp(kind % 2 ? m : -m, static_cast<int>(rng_() % 61) - 30);
  }
  G Operand(int w, int h, const TLayout& l) {
    G m(w, h, l.padding, l.atGuard, l.misalign8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) m(x, y) = Value();
    return m;
  }
  // A destination prefilled with values that must be overwritten (or, beside the results, kept).
  G Dest(int w, int h, const TLayout& l) { return Operand(w, h, l); }

  // Every element of got equals want bit for bit.
  static void ExpectBits(const G& got, const G& want, const std::string& what) {
    for (int y = 0; y < want.Height(); ++y)
      for (int x = 0; x < want.Width(); ++x)
        ASSERT_TRUE(SameBits(got(x, y), want(x, y)))
            << what << " (" << x << ", " << y << "): " << got(x, y) << " instead of " << want(x, y);
    EXPECT_TRUE(got.PaddingIntact()) << what << ": padding written";
  }

  // The single-row form of the AVX and FMA front ends: a column-wise reduction of one contiguous column (line
  // width 8) runs as a row-wise one over one row of height elements (needsDest8: only with a destination line
  // width of 8 as well).
  bool SingleRowForm(const G& a, TLineWidth destLineWidth, bool needsDest8) const {
    return order::Wide(Level()) && a.Width() == 1 && a.LineWidth() == 8 && (!needsDest8 || destLineWidth == 8);
  }

  test::TLevelTables tables_;
  std::mt19937_64 rng_{8128};
};

template <typename Body>
void ForEachLayout(Body body) {
  for (const TLayout& l : ConformanceLayouts()) {
    SCOPED_TRACE(l.Name());
    body(l);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Reductions

TEST_P(KernelOrder, SumsMeansAndVariancesFollowTheLevelsOrder) {
  const TKernelLevel level = Level();
  ForEachLayout([&](const TLayout& l) {
    const int w = l.width, h = l.height;
    const G a = Operand(w, h, l);
    // Row-wise: one result a row; column-wise: one a column, each column down the rows in order at every level
    // (the plain order), except a single contiguous column at the AVX and FMA levels: a row of h elements.
    for (bool rowWise : {true, false}) {
      SCOPED_TRACE(rowWise ? "row-wise" : "column-wise");
      const int count = rowWise ? h : w;
      const bool asRow = !rowWise && SingleRowForm(a, 8, false);
      const auto sumOf = [&](int i) {
        if (asRow) return order::RowSum(level, a.Start(), h);
        if (rowWise) return order::RowSum(level, a.Row(i), w);
        double s = 0;
        for (int y = 0; y < h; ++y) s = s + a(i, y);
        return s;
      };
      const int n = rowWise ? w : h;
      const auto sqDevOf = [&](int i, double mean) {
        if (asRow) return order::RowSquaredDeviations(level, a.Start(), h, mean);
        if (rowWise) return order::RowSquaredDeviations(level, a.Row(i), w, mean);
        double s = 0;
        for (int y = 0; y < h; ++y) s = s + (a(i, y) - mean) * (a(i, y) - mean);
        return s;
      };
      const int results = asRow ? 1 : count;
      G sum = rowWise ? Dest(1, h, l) : Dest(w, 1, l), want(sum);
      L().KernelSum(sum.Start(), sum.LineWidth(), a.Start(), a.LineWidth(), w, h, rowWise);
      for (int i = 0; i < results; ++i) (rowWise ? want(0, i) : want(i, 0)) = sumOf(i);
      ExpectBits(sum, want, "sum");
      G mean(want);
      L().KernelMean(mean.Start(), mean.LineWidth(), a.Start(), a.LineWidth(), w, h, rowWise);
      for (int i = 0; i < results; ++i) (rowWise ? want(0, i) : want(i, 0)) = sumOf(i) / n;
      ExpectBits(mean, want, "mean");
      for (bool unbiased : {false, true}) {
        const double divisor = unbiased ? (n > 1 ? n - 1 : 1) : n;
        G var = rowWise ? Dest(1, h, l) : Dest(w, 1, l), wantVar(var);
        L().KernelVariance(var.Start(), var.LineWidth(), a.Start(), a.LineWidth(), w, h, rowWise, unbiased);
        for (int i = 0; i < results; ++i) {
          const double m = sumOf(i) / n;
          (rowWise ? wantVar(0, i) : wantVar(i, 0)) = sqDevOf(i, m) / divisor;
        }
        ExpectBits(var, wantVar, unbiased ? "unbiased variance" : "variance");
        // Mean and variance side by side (rows) or in two rows (columns); the single-row form only with a
        // destination line of 8 bytes, where both layouts put the pair at the same places.
        G mv = rowWise ? Dest(2, h, l) : Dest(w, 2, l), wantMv(mv);
        L().KernelMeanVariance(mv.Start(), mv.LineWidth(), a.Start(), a.LineWidth(), w, h, rowWise, unbiased);
        const bool mvAsRow = !rowWise && SingleRowForm(a, mv.LineWidth(), true);
        for (int i = 0; i < count; ++i) {
          double m, v;
          if (mvAsRow || !asRow) {
            m = sumOf(i) / n;
            v = sqDevOf(i, m) / divisor;
          } else {
            // The column itself, in the plain order.
            double s = 0, d = 0;
            for (int y = 0; y < h; ++y) s = s + a(i, y);
            m = s / n;
            for (int y = 0; y < h; ++y) d = d + (a(i, y) - m) * (a(i, y) - m);
            v = d / divisor;
          }
          if (rowWise) {
            wantMv(0, i) = m;
            wantMv(1, i) = v;
          } else {
            wantMv(i, 0) = m;
            wantMv(i, 1) = v;
          }
        }
        ExpectBits(mv, wantMv, "mean and variance");
      }
    }
  });
}

TEST_P(KernelOrder, NormsAndNormalisationFollowTheLevelsOrder) {
  const TKernelLevel level = Level();
  ForEachLayout([&](const TLayout& l) {
    const int w = l.width, h = l.height;
    const G a = Operand(w, h, l);
    // The sum of squares over the whole matrix; a single contiguous column is one row at every vector level.
    order::TSquares squares(level);
    if (w == 1 && a.LineWidth() == 8)
      squares.AddRow(a.Start(), h);
    else
      for (int y = 0; y < h; ++y) squares.AddRow(a.Row(y), w);
    for (bool doSqrt : {false, true}) {
      const double want = doSqrt ? std::sqrt(squares.Total()) : squares.Total();
      const double got = L().KernelElementwiseNorm2(a.Start(), a.LineWidth(), w, h, doSqrt);
      ASSERT_TRUE(SameBits(got, want)) << (doSqrt ? "norm " : "sum of squares ") << got << " instead of " << want;
    }
    // Rows scaled to unit length by 1 / the root of their own sum of squares; columns by theirs, summed down the
    // rows in order (a single contiguous column at the AVX and FMA levels: as one row).
    const auto factor = [](double sumOfSquares) { return sumOfSquares > 0 ? 1 / std::sqrt(sumOfSquares) : 0.0; };
    G rows = Dest(w, h, l), wantRows(rows);
    L().KernelNormalize(rows.Start(), rows.LineWidth(), a.Start(), a.LineWidth(), w, h, true);
    for (int y = 0; y < h; ++y) {
      order::TSquares row(level);
      row.AddRow(a.Row(y), w);
      const double f = factor(row.Total());
      for (int x = 0; x < w; ++x) wantRows(x, y) = a(x, y) * f;
    }
    ExpectBits(rows, wantRows, "normalised rows");
    G columns = Dest(w, h, l), wantColumns(columns);
    L().KernelNormalize(columns.Start(), columns.LineWidth(), a.Start(), a.LineWidth(), w, h, false);
    for (int x = 0; x < w; ++x) {
      double s = 0;
      if (SingleRowForm(a, columns.LineWidth(), true)) {
        order::TSquares row(level);
        row.AddRow(a.Start(), h);
        s = row.Total();
      } else {
        for (int y = 0; y < h; ++y) s = s + a(x, y) * a(x, y);
      }
      for (int y = 0; y < h; ++y) wantColumns(x, y) = a(x, y) * factor(s);
    }
    ExpectBits(columns, wantColumns, "normalised columns");
  });
}

TEST_P(KernelOrder, MaximaAndMinimaFollowTheLevelsLanes) {
  const TKernelLevel level = Level();
  ForEachLayout([&](const TLayout& l) {
    G a = Operand(l.width, l.height, l);
    // Not-a-number elements here and there are passed over.
    for (int y = 0; y < l.height; ++y)
      if ((y + l.width) % 3 == 0) a((y * 7) % l.width, y) = std::numeric_limits<double>::quiet_NaN();
    for (bool max : {true, false}) {
      const double got = (max ? L().KernelMax : L().KernelMin)(a.Start(), l.width, l.height, a.LineWidth());
      const double want = order::Extreme(level, max, a.Start(), l.width, l.height, a.LineWidth());
      ASSERT_TRUE(SameBits(got, want)) << (max ? "max " : "min ") << got << " instead of " << want;
    }
  });
  // All zeros of both signs: which zero comes back is the lanes' business, and the model's.
  G zeros(20, 3, 1, false, false);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 20; ++x) zeros(x, y) = (x * 5 + y) % 3 == 0 ? 0.0 : -0.0;
  for (bool max : {true, false}) {
    const double got = (max ? L().KernelMax : L().KernelMin)(zeros.Start(), 20, 3, zeros.LineWidth());
    EXPECT_TRUE(SameBits(got, order::Extreme(level, max, zeros.Start(), 20, 3, zeros.LineWidth())));
  }
}

// Rows of 16 elements where the orders part: one where the plain sum is 4, the SSE2 level's eight partial sums
// give 1 and the AVX level's four lanes 2; and a sum of squares that is 2^54 in one running sum or in two lanes and
// 2^54 + 4 in four lanes (the 1s meet in one lane there instead of vanishing one by one against 2^54).
TEST_P(KernelOrder, SixteenElementRowsPartTheOrders) {
  const double big = std::ldexp(1.0, 53);
  alignas(32) const double row[16] = {1, 0, 1, 0, 0, 0, 0, 1, big, 0, 0, 0, -big, 0, 0, 0};
  double sum = -1;
  L().KernelSum(&sum, 8, row, 16 * 8, 16, 1, true);
  EXPECT_EQ(sum, Level() == klSSE2 ? 1.0 : 2.0);
  double plainSum = -1;
  tables_.plain.KernelSum(&plainSum, 8, row, 16 * 8, 16, 1, true);
  EXPECT_EQ(plainSum, 4.0);

  const double root = std::ldexp(1.0, 27);
  alignas(32) const double squares[16] = {root, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  const double norm = L().KernelElementwiseNorm2(squares, 16 * 8, 16, 1, false);
  EXPECT_EQ(norm, std::ldexp(1.0, 54) + (Level() == klSSE2 ? 0 : 4));
  EXPECT_EQ(tables_.plain.KernelElementwiseNorm2(squares, 16 * 8, 16, 1, false), std::ldexp(1.0, 54));
}

// ---------------------------------------------------------------------------------------------------------
// Products

TEST_P(KernelOrder, TransposedAndDirectProductsFollowTheLevelsOrder) {
  const TKernelLevel level = Level();
  ForEachLayout([&](const TLayout& l) {
    const int n = l.width, m = l.height, k = (l.width + l.height) % 7 + 1;
    const G a = Operand(n, m, l), bt = Operand(n, k, l), b = Operand(k, n, l);
    G got = Dest(k, m, l), want(got);
    L().KernelMultT2(got.Start(), got.LineWidth(), a.Start(), bt.Start(), n, m, n, k, a.LineWidth(), bt.LineWidth());
    // Inner lengths below 3 run the plain kernel at every level.
    for (int y = 0; y < m; ++y)
      for (int x = 0; x < k; ++x) want(x, y) = order::ProductDot(n < 3 ? klPlain : level, a.Row(y), bt.Row(x), n);
    ExpectBits(got, want, "mt1 * transpose(mt2)");
    // The direct product: through a transposed copy of mt2 when both widths exceed 1, else the matrix-vector
    // product for one column of mt2, else (an inner length of 1) the plain kernel.
    G direct = Dest(k, m, l), wantDirect(direct);
    L().KernelMultDirect(direct.Start(), direct.LineWidth(), a.Start(), b.Start(), n, m, k, n, a.LineWidth(),
                         b.LineWidth());
    std::vector<double> column(static_cast<std::size_t>(n));
    for (int x = 0; x < k; ++x) {
      for (int i = 0; i < n; ++i) column[i] = b(x, i);
      for (int y = 0; y < m; ++y) {
        if (n > 1 && k > 1)
          wantDirect(x, y) = order::ProductDot(level, a.Row(y), column.data(), n);
        else if (k == 1)
          wantDirect(x, y) = order::MatVecDot(level, a.Row(y), b.Start(), b.LineWidth(), n);
        else
          wantDirect(x, y) = order::ProductDot(klPlain, a.Row(y), column.data(), n);
      }
    }
    ExpectBits(direct, wantDirect, "mt1 * mt2");
  });
}

TEST_P(KernelOrder, MatrixVectorProductsFollowTheLevelsOrder) {
  const TKernelLevel level = Level();
  ForEachLayout([&](const TLayout& l) {
    const int w = l.width, h = l.height;
    const G a = Operand(w, h, l);
    std::vector<double> v(3 * static_cast<std::size_t>(std::max(w, h)) + 4);
    for (double& e : v) e = Value();
    for (TLineWidth incV : {8, 24}) {
      for (const auto& [alpha, beta] : {std::pair{1.0, 0.0}, {-0.75, 2.5}, {0.0, -3.0}, {1.5, 1.0}}) {
        SCOPED_TRACE("alpha " + std::to_string(alpha) + " beta " + std::to_string(beta) + " stride " +
                     std::to_string(incV));
        G got = Dest(1, h, l), want(got);
        L().KernelMatVecMult(got.Start(), got.LineWidth(), a.Start(), v.data(), a.LineWidth(), incV, w, h, alpha, beta);
        for (int y = 0; y < h; ++y)
          want(0, y) =
              order::MatVecFinish(level, want(0, y), order::MatVecDot(level, a.Row(y), v.data(), incV, w), alpha, beta);
        ExpectBits(got, want, "mt1 * V");
        G gotT = Dest(1, w, l), wantT(gotT);
        L().KernelMatVecMultT(gotT.Start(), gotT.LineWidth(), a.Start(), v.data(), a.LineWidth(), incV, w, h, alpha,
                              beta);
        for (int x = 0; x < w; ++x)
          wantT(0, x) = order::Blend(
              wantT(0, x), order::MatVecTDot(level, a.Start(), a.LineWidth(), v.data(), incV, w, h, x), alpha, beta);
        ExpectBits(gotT, wantT, "transpose(mt1) * V");
      }
    }
  });
}

TEST_P(KernelOrder, TriangularProductsFollowTheLevelsOrder) {
  const TKernelLevel level = Level();
  ForEachLayout([&](const TLayout& l) {
    const int n = l.width, h = l.height;
    const G a = Operand(n, h, l), u = Operand(n, n, l);
    {
      // Slot 6: dest (j, i) = mt1 (j, i) + row i of mt1 after j dot row j of mt2 after j; also in place.
      G got = Dest(n, h, l), want(got);
      L().KernelTriaMultT2UnitUpper(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), u.Start(), u.LineWidth(), n,
                                    h, n, n);
      for (int i = 0; i < h; ++i)
        for (int j = 0; j < n; ++j) {
          const int count = n - j - 1;
          want(j, i) = count > 0 ? a(j, i) + order::TriaDot(level, a.Row(i) + j + 1, u.Row(j) + j + 1, count) : a(j, i);
        }
      ExpectBits(got, want, "T2 unit upper");
      G self(a);
      L().KernelTriaMultT2UnitUpper(self.Start(), self.LineWidth(), self.Start(), self.LineWidth(), u.Start(),
                                    u.LineWidth(), n, h, n, n);
      ExpectBits(self, want, "T2 unit upper in place");
    }
    {
      // Slot 7: element j := row i from j dot row j of mt2 from j, columns ascending.
      G got(a), want(a);
      L().KernelTriaMultT2UpperInPlace(got.Start(), got.LineWidth(), u.Start(), u.LineWidth(), n, h, n, n);
      for (int i = 0; i < h; ++i)
        for (int j = 0; j < n; ++j) want(j, i) = order::TriaDot(level, want.Row(i) + j, u.Row(j) + j, n - j);
      ExpectBits(got, want, "T2 upper in place");
    }
    {
      // Slot 8: element m += row i before m dot row m of mt2 before m, columns descending.
      G got(a), want(a);
      L().KernelTriaMultT2UnitLowerInPlace(got.Start(), got.LineWidth(), u.Start(), u.LineWidth(), n, h, n, n);
      for (int i = 0; i < h; ++i)
        for (int m = n - 1; m >= 1; --m)
          want(m, i) = want(m, i) + (level == klSSE2 ? order::TriaDotPairsOfPairs(want.Row(i), u.Row(m), m)
                                                     : order::TriaDot(level, want.Row(i), u.Row(m), m));
      ExpectBits(got, want, "T2 unit lower in place");
    }
    {
      // Slot 5: dest (n x n) = transpose(mt1) * unit lower of a square h x h operand.
      const G lo = Operand(h, h, l);
      G got = Dest(h, n, l), want(got);
      L().KernelTriaMultT1UnitLower(got.Start(), got.LineWidth(), a.Start(), a.LineWidth(), lo.Start(), lo.LineWidth(),
                                    n, h, h, h);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < h; ++j)
          want(j, i) =
              order::TriaT1UnitLower(level, a.Start(), a.LineWidth(), lo.Start(), lo.LineWidth(), h, h, h, i, j);
      ExpectBits(got, want, "T1 unit lower");
    }
    {
      // Slots 9 and 10 walk a column of the triangle one element at a time: the plain kernels at every level.
      for (auto slot : {&TKernelTable::KernelTriaMultUpperInPlace, &TKernelTable::KernelTriaMultUnitUpperInPlace}) {
        G got(a), want(a);
        (L().*slot)(got.Start(), got.LineWidth(), u.Start(), u.LineWidth(), n, h, n, n);
        (tables_.plain.*slot)(want.Start(), want.LineWidth(), u.Start(), u.LineWidth(), n, h, n, n);
        ExpectBits(got, want, "upper in place");
      }
    }
  });
}

TEST_P(KernelOrder, ConvolutionFollowsTheLevelsOrder) {
  const TKernelLevel level = Level();
  for (int filterLen : {1, 2, 3, 4, 6, 8, 12, 16, 20, 32, 36}) {
    for (int filterOffset : {0, 1, 2}) {
      SCOPED_TRACE("filter length " + std::to_string(filterLen) + ", filter " + std::to_string(8 * filterOffset) +
                   " bytes past a 32-byte boundary");
      const int count = 29;
      G in(count + filterLen, 1, 0, true, false);
      for (int x = 0; x < count + filterLen; ++x) in(x, 0) = Value();
      alignas(32) double filterStore[40];
      double* filter = filterStore + filterOffset;
      for (int j = 0; j < filterLen; ++j) filter[j] = Value();
      std::vector<double> got(count);
      const double* input = in.Start() + filterLen - 1;
      L().KernelConvolve(got.data(), input, filter, count, filterLen);
      for (int i = 0; i < count; ++i) {
        const double want = order::Convolve(level, input, filter, i, filterLen);
        ASSERT_TRUE(SameBits(got[i], want)) << "output " << i << ": " << got[i] << " instead of " << want;
      }
    }
  }
}

std::string LevelName(const ::testing::TestParamInfo<TKernelLevel>& info) {
  return info.param == klSSE2 ? "SSE2" : info.param == klAVX ? "AVX" : "FMA";
}

INSTANTIATE_TEST_SUITE_P(Levels, KernelOrder, ::testing::Values(klSSE2, klAVX, klFMA), LevelName);

}  // namespace
}  // namespace kernel_order_test
}  // namespace tidewell
