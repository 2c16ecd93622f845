// Blocked products in both variants, and the public multiplication entry on both sides of its size threshold.

#include "matrix/blocked_matrix_mult.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"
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
