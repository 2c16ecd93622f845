// Blocked products in both variants, and the public multiplication entry on both sides of its size threshold.

#include "matrix/blocked_matrix_mult.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"
#include "matrix/matrix_library.h"
#include "matrix/simple_matrix_operations.h"
#include "matrix/tests/kernel_conformance.h"
#include "matrix/tests/matrix_oracle.h"

namespace tidewell {
namespace {

using test::TTestMatrix;
using TBlockedFunc = void (*)(double*, TLineWidth, const double*, const double*, int, int, int, int, TLineWidth,
                              TLineWidth, int, TMatrixMultDestOperation, double*);

enum class Form { Normal, T1, T2 };
struct Variant {
  const char* name;
  TBlockedFunc kernel;
  Form form;
};
const Variant kVariants[] = {
    {"plain", plain::KernelMultBlocked, Form::Normal},        {"plain T1", plain::KernelMultBlockedT1, Form::T1},
    {"plain T2", plain::KernelMultBlockedT2, Form::T2},       {"vector", vectorized::KernelMultBlocked, Form::Normal},
    {"vector T1", vectorized::KernelMultBlockedT1, Form::T1}, {"vector T2", vectorized::KernelMultBlockedT2, Form::T2},
};

struct Operands {
  TTestMatrix a, b;
  int rows, cols;
};

// Operands for a result of rows x cols with the given inner length, laid out as the form expects.
Operands MakeOperands(Form form, int rows, int inner, int cols, std::mt19937_64& rng) {
  Operands o;
  o.rows = rows;
  o.cols = cols;
  o.a = form == Form::T1 ? test::RandomMatrix(rows, inner, rng, 1) : test::RandomMatrix(inner, rows, rng, 3);
  o.b = form == Form::T2 ? test::RandomMatrix(inner, cols, rng, 2) : test::RandomMatrix(cols, inner, rng, 1);
  return o;
}

void RunProduct(const Variant& v, const Operands& o, TTestMatrix& dest, int blockSize, TMatrixMultDestOperation op,
                double* mem = nullptr) {
  v.kernel(dest.Start(), dest.LineWidth(), o.a.Start(), o.b.Start(), o.a.width, o.a.height, o.b.width, o.b.height,
           o.a.LineWidth(), o.b.LineWidth(), blockSize, op, mem);
}

TEST(BlockedProducts, AgreeWithReferenceBlasForEveryOperation) {
  std::mt19937_64 rng(71);
  struct Shape {
    int rows, inner, cols, block;
  };
  // Remainder blocks of 1 to 3 in every dimension, blocks exactly fitting, one block larger than everything,
  // and an inner length of 130 over blocks of 128 (a last inner block of 2).
  const Shape shapes[] = {{5, 7, 6, 2},  {9, 10, 11, 4},  {8, 8, 8, 4},     {13, 6, 3, 4},
                          {3, 2, 1, 16}, {20, 23, 21, 8}, {64, 64, 64, 48}, {128, 130, 40, 128}};
  for (const Variant& v : kVariants)
    for (const Shape& s : shapes) {
      const Operands o = MakeOperands(v.form, s.rows, s.inner, s.cols, rng);
      const bool ta = v.form == Form::T1, tb = v.form == Form::T2;
      TTestMatrix dest(s.cols, s.rows, 2, -1.0);
      RunProduct(v, o, dest, s.block, TMatrixMultDestOperation::doNone);
      test::ExpectProductClose(dest, o.a, ta, o.b, tb, 4);
      EXPECT_TRUE(dest.PaddingIntact()) << v.name;

      // doAdd and doSub combine with what dest held.
      const TTestMatrix base = test::RandomMatrix(s.cols, s.rows, rng, 1);
      const TTestMatrix product = test::OracleProduct(o.a, ta, o.b, tb);
      const TTestMatrix bound = test::OracleProduct(o.a, ta, o.b, tb, true);
      for (auto op : {TMatrixMultDestOperation::doAdd, TMatrixMultDestOperation::doSub}) {
        TTestMatrix d = base;
        RunProduct(v, o, d, s.block, op);
        const double sign = op == TMatrixMultDestOperation::doAdd ? 1 : -1;
        for (int y = 0; y < s.rows; ++y)
          for (int x = 0; x < s.cols; ++x)
            ASSERT_NEAR(d(x, y), base(x, y) + sign * product(x, y), 4 * (s.inner + 1) * test::kEps * (bound(x, y) + 1))
                << v.name << " " << s.rows << "x" << s.inner << "x" << s.cols;
      }
    }
}

// A copy of m whose rows start on 32-byte boundaries (shift 0) or shift doubles after one, stride elements apart.
struct TPlaced {
  std::vector<double> storage;
  double* start = nullptr;
  TLineWidth lineWidth = 0;
};
TPlaced Place(const TTestMatrix& m, int stride, int shift) {
  TPlaced p;
  p.storage.assign(static_cast<std::size_t>(stride) * m.height + 4 + shift, 0.0);
  double* base = p.storage.data();
  while (reinterpret_cast<std::uintptr_t>(base) % 32 != 0) ++base;
  p.start = base + shift;
  p.lineWidth = 8 * TLineWidth{stride};
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) p.start[static_cast<std::size_t>(y) * stride + x] = m(x, y);
  return p;
}

// The blocked product's arithmetic, written out: for every block of the result, the products of its inner blocks
// in the form mt1 * transpose(mt2) (the installed KernelMultT2 where the block is at least 4 x 4, the plain one
// where it is narrower) added in inner-block order onto zeros.
TTestMatrix BlockedModel(Form form, const Operands& o, int inner, int b) {
  // rowsA(k, i): element k of row i of the first factor; rowsB(k, j): element k of column j of the second.
  TTestMatrix rowsA(inner, o.rows), rowsB(inner, o.cols);
  for (int k = 0; k < inner; ++k) {
    for (int i = 0; i < o.rows; ++i) rowsA(k, i) = form == Form::T1 ? o.a(i, k) : o.a(k, i);
    for (int j = 0; j < o.cols; ++j) rowsB(k, j) = form == Form::T2 ? o.b(k, j) : o.b(j, k);
  }
  TTestMatrix result(o.cols, o.rows);
  for (int by = 0; by < o.rows; by += b)
    for (int bx = 0; bx < o.cols; bx += b) {
      const int h = std::min(b, o.rows - by), w = std::min(b, o.cols - bx);
      std::vector<double> acc(static_cast<std::size_t>(h) * w, 0.0), part(acc.size());
      for (int bk = 0; bk < inner; bk += b) {
        const int k = std::min(b, inner - bk);
        const auto t2 = w >= 4 && h >= 4 ? &KernelMultT2 : &plain::KernelMultT2;
        t2(part.data(), 8 * TLineWidth{w}, &rowsA(bk, by), &rowsB(bk, bx), k, h, k, w, rowsA.LineWidth(),
           rowsB.LineWidth());
        for (std::size_t e = 0; e < acc.size(); ++e) acc[e] = acc[e] + part[e];
      }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) result(bx + x, by + y) = acc[static_cast<std::size_t>(y) * w + x];
    }
  return result;
}

// Where the block loops run, how operands are copied, aligned or transposed, and whether dest or a work block
// adds up the partial products: none of it changes a bit of the result at any vector level.
TEST(BlockedProducts, VectorVariantsAddTheBlockProductsBitForBit) {
  InitMatrixLibrary();
  std::mt19937_64 rng(89);
  struct Shape {
    int rows, inner, cols, block, shift;
  };
  // Remainder blocks of 1 to 3 in every dimension and of 4 or more, rows of fewer than 4, a product of one
  // block, operands on 32-byte boundaries (shift 0, the kernels' aligned loads) and 8 or 16 bytes beside them.
  const Shape shapes[] = {{130, 131, 129, 32, 0}, {129, 70, 130, 32, 1}, {3, 40, 50, 16, 0},  {50, 40, 3, 16, 2},
                          {37, 300, 45, 128, 0},  {64, 64, 64, 48, 1},   {9, 10, 11, 4, 0},   {20, 3, 20, 8, 0}};
  for (const TKernelLevel level : {klSSE2, klAVX, klFMA}) {
    if (!test::InstallLevel(level).available) continue;
    for (const Variant& v : kVariants) {
      if (v.kernel == &plain::KernelMultBlocked || v.kernel == &plain::KernelMultBlockedT1 ||
          v.kernel == &plain::KernelMultBlockedT2)
        continue;
      for (const Shape& s : shapes) {
        const std::string what = std::string(v.name) + " level " + std::to_string(int(level)) + " " +
                                 std::to_string(s.rows) + "x" + std::to_string(s.inner) + "x" +
                                 std::to_string(s.cols) + " block " + std::to_string(s.block);
        const Operands o = MakeOperands(v.form, s.rows, s.inner, s.cols, rng);
        const TTestMatrix want = BlockedModel(v.form, o, s.inner, s.block);
        const TPlaced a = Place(o.a, (o.a.width + 3) / 4 * 4 + s.shift, s.shift);
        const TPlaced b = Place(o.b, (o.b.width + 3) / 4 * 4 + s.shift, s.shift);
        const TTestMatrix base = test::RandomMatrix(s.cols, s.rows, rng);
        for (auto op :
             {TMatrixMultDestOperation::doNone, TMatrixMultDestOperation::doAdd, TMatrixMultDestOperation::doSub}) {
          TPlaced d = Place(base, s.cols + 1, 0);
          v.kernel(d.start, d.lineWidth, a.start, b.start, o.a.width, o.a.height, o.b.width, o.b.height, a.lineWidth,
                   b.lineWidth, s.block, op, nullptr);
          int bad = 0;
          for (int y = 0; y < s.rows && bad < 3; ++y)
            for (int x = 0; x < s.cols && bad < 3; ++x) {
              const double expected = op == TMatrixMultDestOperation::doNone  ? want(x, y)
                                      : op == TMatrixMultDestOperation::doAdd ? base(x, y) + want(x, y)
                                                                              : base(x, y) - want(x, y);
              const double got = d.start[static_cast<std::size_t>(y) * (s.cols + 1) + x];
              if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(expected)) {
                ADD_FAILURE() << what << " op " << int(op) << " element (" << x << ", " << y << "): " << got
                              << " instead of " << expected;
                ++bad;
              }
            }
          // Nothing written beside the result.
          for (int y = 0; y < s.rows; ++y) ASSERT_EQ(d.start[static_cast<std::size_t>(y) * (s.cols + 1) + s.cols], 0.0);
        }
      }
    }
  }
  SelectKernelSet(klFMA, false);
}

// The four-lane levels add each block product in the transposed product itself (no block stored and read back);
// what that adds is what their KernelMultT2 computes, onto zeros or onto what dest holds.
TEST(BlockedProducts, FourLaneLevelsAddBlockProductsInTheirTransposedProduct) {
  InitMatrixLibrary();
  std::mt19937_64 rng(97);
  const int rows = 7, inner = 130, cols = 9;
  const TTestMatrix a = test::RandomMatrix(inner, rows, rng, 1), b = test::RandomMatrix(inner, cols, rng, 3);
  const TTestMatrix base = test::RandomMatrix(cols, rows, rng, 2);
  for (const TKernelLevel level : {klPlain, klSSE2, klAVX, klFMA}) {
    if (!test::InstallLevel(level).available) continue;
    const TMatrixMultT2AddFunc add = KernelMultT2AddBody();
    ASSERT_EQ(add != nullptr, level >= klAVX) << int(level);
    if (add == nullptr) continue;
    TTestMatrix product(cols, rows);
    KernelMultT2(product.Start(), product.LineWidth(), a.Start(), b.Start(), inner, rows, inner, cols, a.LineWidth(),
                 b.LineWidth());
    for (const bool ontoZero : {true, false}) {
      TTestMatrix d = base;
      add(d.Start(), d.LineWidth(), a.Start(), b.Start(), inner, rows, cols, a.LineWidth(), b.LineWidth(), ontoZero);
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
          const double want = (ontoZero ? 0.0 : base(x, y)) + product(x, y);
          ASSERT_EQ(std::bit_cast<std::uint64_t>(d(x, y)), std::bit_cast<std::uint64_t>(want))
              << "level " << int(level) << " onto zero " << ontoZero << " (" << x << ", " << y << ")";
        }
      EXPECT_TRUE(d.PaddingIntact());
    }
  }
  SelectKernelSet(klFMA, false);
}

TEST(BlockedProducts, EmptyOperandsLeaveDestinationAlone) {
  std::vector<double> dest(16, 5.0), a(16, 1.0);
  for (const Variant& v : kVariants) {
    v.kernel(dest.data(), 32, a.data(), a.data(), 0, 4, 4, 4, 32, 32, 4, TMatrixMultDestOperation::doNone, nullptr);
    v.kernel(dest.data(), 32, a.data(), a.data(), 4, 4, 4, 0, 32, 32, 4, TMatrixMultDestOperation::doNone, nullptr);
    for (double d : dest) ASSERT_EQ(d, 5.0) << v.name;
  }
}

TEST(BlockedProducts, ChecksComeFirst) {
  std::vector<double> dest(64, 5.0), a(64, 1.0);
  for (const Variant& v : kVariants) {
    auto message = [&](const std::function<void()>& f) -> std::string {
      try {
        f();
      } catch (const EMatrixAssertionFailed& e) {
        return e.what();
      }
      return "(none)";
    };
    const auto none = TMatrixMultDestOperation::doNone;
    // Inner dimensions that do not match in each form: 4 x 4 operands with one size changed.
    EXPECT_EQ(message([&] { v.kernel(dest.data(), 64, a.data(), a.data(), 3, 3, 3, 4, 64, 64, 4, none, nullptr); }),
              v.form == Form::Normal ? "Dimension error"
              : v.form == Form::T1   ? "Dimension error"
                                     : "(none)")
        << v.name;
    EXPECT_EQ(message([&] { v.kernel(dest.data(), 8, a.data(), a.data(), 4, 4, 4, 4, 32, 32, 4, none, nullptr); }),
              "Line widths do not match")
        << v.name;
    EXPECT_EQ(message([&] { v.kernel(dest.data(), 32, a.data(), a.data(), -4, 4, 4, 4, 32, 32, 4, none, nullptr); }),
              "Dimension error")
        << v.name;
    const bool acceptsOne = v.kernel == &plain::KernelMultBlocked;
    EXPECT_EQ(message([&] { v.kernel(dest.data(), 32, a.data(), a.data(), 4, 4, 4, 4, 32, 32, 1, none, nullptr); }),
              acceptsOne ? "(none)" : "Error blocksize must be at least 2")
        << v.name;
  }
}

TEST(BlockedProducts, PlainDefaultBlockSize) {
  EXPECT_EQ(plain::PlainBlockedDefaultBlockSize(1000, 1000), 250);
  EXPECT_EQ(plain::PlainBlockedDefaultBlockSize(100, 100), 100);
  EXPECT_EQ(plain::PlainBlockedDefaultBlockSize(30, 30), 30);
  EXPECT_EQ(plain::PlainBlockedDefaultBlockSize(10, 600), 150);

  std::mt19937_64 rng(73);
  const Operands o = MakeOperands(Form::Normal, 70, 90, 80, rng);
  TTestMatrix dest(80, 70);
  RunProduct(kVariants[0], o, dest, 0, TMatrixMultDestOperation::doNone);
  test::ExpectProductClose(dest, o.a, false, o.b, false, 4);
}

TEST(BlockedProducts, WorkAreaOfTheCallerOrOfAnySize) {
  std::mt19937_64 rng(79);
  // A caller's work area of exactly four 48 x 48 blocks, on purpose not 32-byte aligned for the vector form.
  std::vector<double> work(static_cast<std::size_t>(BlockedMultMemSize(48) / 8) + 1);
  for (const Variant& v : kVariants) {
    const Operands o = MakeOperands(v.form, 100, 97, 99, rng);
    TTestMatrix dest(99, 100);
    RunProduct(v, o, dest, 48, TMatrixMultDestOperation::doNone, work.data() + 1);
    test::ExpectProductClose(dest, o.a, v.form == Form::T1, o.b, v.form == Form::T2, 4);
    // A block size far beyond the operands needs no work area of that size.
    const Operands small = MakeOperands(v.form, 6, 5, 7, rng);
    TTestMatrix d2(7, 6);
    RunProduct(v, small, d2, 1 << 20, TMatrixMultDestOperation::doNone);
    test::ExpectProductClose(d2, small.a, v.form == Form::T1, small.b, v.form == Form::T2, 4);
  }
}

TEST(MultiplicationEntry, AgreesWithReferenceBlasAcrossTheBlockedThreshold) {
  std::mt19937_64 rng(83);
  struct Shape {
    int rows, inner, cols;
  };
  // Square at the threshold, and rectangles on both sides of it: direct while the operands hold few elements,
  // blocked with remainder blocks once one holds 512 x 512 or more.
  const Shape shapes[] = {{512, 512, 512}, {600, 10, 600}, {10, 600, 10}, {1, 1000, 1},
                          {700, 400, 3},   {600, 520, 7},  {511, 511, 9}};
  for (const Shape& s : shapes) {
    const TTestMatrix a = test::RandomMatrix(s.inner, s.rows, rng, 1);
    const TTestMatrix b = test::RandomMatrix(s.cols, s.inner, rng, 3);
    TTestMatrix c(s.cols, s.rows, 2);
    KernelMult(c.Start(), c.LineWidth(), a.Start(), b.Start(), s.inner, s.rows, s.cols, s.inner, a.LineWidth(),
               b.LineWidth());
    test::ExpectProductClose(c, a, false, b, false, 4);
    EXPECT_TRUE(c.PaddingIntact());
  }
  const TTestMatrix a = test::RandomMatrix(9, 40, rng, 1), b = test::RandomMatrix(7, 40, rng);
  TTestMatrix t1(7, 9);
  KernelMultT1(t1.Start(), t1.LineWidth(), a.Start(), b.Start(), 9, 40, 7, 40, a.LineWidth(), b.LineWidth());
  test::ExpectProductClose(t1, a, true, b, false, 4);
}

}  // namespace
}  // namespace tidewell
