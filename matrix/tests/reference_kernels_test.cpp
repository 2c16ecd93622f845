// The plain kernels: their checks, element-wise results, reductions and products against the reference BLAS.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "matrix/matrix_errors.h"
#include "matrix/simple_matrix_operations.h"
#include "matrix/tests/matrix_oracle.h"

namespace tidewell {
namespace reference_kernels_test {
namespace {

using test::TTestMatrix;
// Used as a filler: NaN compares unequal to everything, itself included, so a slot that was not
// written or an operand that should have been ignored shows up in the result.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Turns the assertion into text. A call that doesn't fail gives "(none)", which matches no
// expected message, so a missing check is reported like a wrong one. Other exception types pass
// through and fail the test.
std::string AssertionOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EMatrixAssertionFailed& e) {
    return e.what();
  }
  return "(none)";
}

TEST(PlainKernelChecks, FailBeforeWritingAnything) {
  TTestMatrix a(4, 4, 0, 1.0), b(4, 4, 0, 1.0);
  // Larger than the 4 x 4 operands and filled with 5, so that writes at any of the line widths
  // used below stay inside the buffer and are noticed.
  TTestMatrix d(8, 8, 0, 5.0);
  double* D = d.Start();
  const double* A = a.Start();
  const double* B = b.Start();
  struct Case {
    const char* what;
    // Wrapped in a lambda so that the call runs inside the try block of AssertionOf and not while
    // the table is built.
    std::function<void()> call;
    const char* message;
  };
  // Line widths are bytes: 64 is a row of 8 doubles, 32 a row of 4, and 24 or 16 is too short for
  // 4 columns. The messages are compared exactly, including the differing case of "Dimension
  // error" and "Dimension Error", so callers may rely on their text.
  const Case cases[] = {
      {"MultDirect inner", [&] { plain::KernelMultDirect(D, 64, A, B, 3, 4, 4, 4, 32, 32); }, "Dimension error"},
      {"MultDirect dest", [&] { plain::KernelMultDirect(D, 16, A, B, 4, 4, 3, 4, 32, 32); },
       "Line widths do not match"},
      {"MultT2 widths", [&] { plain::KernelMultT2(D, 64, A, B, 4, 4, 3, 4, 32, 32); }, "Dimension error"},
      {"MultT2 dest", [&] { plain::KernelMultT2(D, 16, A, B, 4, 4, 4, 4, 32, 32); }, "Destination width error"},
      {"Strassen inner", [&] { plain::KernelMultStrassen(D, 64, A, B, 3, 4, 4, 4, 32, 32); }, "Dimension error"},
      {"Copy width", [&] { plain::KernelCopy(D, 64, A, 32, 0, 4); }, "Dimension error"},
      {"Copy line", [&] { plain::KernelCopy(D, 24, A, 32, 4, 4); }, "Dimension error"},
      {"SetValue line", [&] { plain::KernelSetValue(D, 24, 4, 4, 1); }, "Dimension error"},
      {"Transpose size", [&] { plain::KernelTranspose(D, 64, A, 32, 4, 0); }, "Dimension Error"},
      {"Transpose dest", [&] { plain::KernelTranspose(D, 24, A, 32, 4, 4); }, "Line width does not match"},
      {"TransposeInPlace", [&] { plain::KernelTransposeInPlace(D, 64, 0); }, "Dimension Error"},
      {"Add size", [&] { plain::KernelAdd(D, 64, A, B, 0, 4, 32, 32); }, "Dimension error"},
      {"ElementWiseMult line", [&] { plain::KernelElementWiseMult(D, 64, A, B, 4, 4, 24, 32); }, "Dimension error"},
      {"ElementWiseDiv dest", [&] { plain::KernelElementWiseDiv(D, 16, A, B, 4, 4, 32, 32); }, "Dimension error"},
      {"AddValue line", [&] { plain::KernelAddValue(D, 16, 4, 4, 1); }, "Dimension error"},
      {"SQRT line", [&] { plain::KernelSQRT(D, 16, 4, 4); }, "Dimension Error"},
      {"Abs size", [&] { plain::KernelAbs(D, 64, 4, -1); }, "Dimension Error"},
      {"AddVec size", [&] { plain::KernelAddVec(D, 64, A, 8, 0, 4, true); }, "Dimension Error"},
      {"Max size", [&] { plain::KernelMax(A, 4, 0, 32); }, "Dimension error"},
      {"Norm2 line", [&] { plain::KernelElementwiseNorm2(A, 16, 4, 4, true); }, "Dimension error"},
      {"Normalize dest", [&] { plain::KernelNormalize(D, 16, A, 32, 4, 4, true); }, "Dimension error"},
      {"Mean size", [&] { plain::KernelMean(D, 64, A, 32, 0, 4, true); }, "No data assigned"},
      {"Median size", [&] { plain::KernelMedian(D, 64, A, 32, 4, 0, false, nullptr); }, "No data assigned"},
      {"Sort size", [&] { plain::KernelSort(D, 64, 0, 4, true, nullptr); }, "No data assigned"},
      {"MeanVariance dest", [&] { plain::KernelMeanVariance(D, 8, A, 32, 4, 4, true, false); },
       "Results linewidth is too short"},
      {"Diff size", [&] { plain::KernelDiff(D, 64, A, 32, 4, 0, true); }, "No data assigned"},
      {"TriaMultT1UnitLower", [&] { plain::KernelTriaMultT1UnitLower(D, 64, A, 32, B, 32, 4, 4, 4, 3); },
       "Dimension error"},
      {"TriaMultT2UnitUpper", [&] { plain::KernelTriaMultT2UnitUpper(D, 64, A, 32, B, 32, 4, 4, 4, 3); },
       "Width1 <> height1"},
      {"TriaMultT2UpperInPlace", [&] { plain::KernelTriaMultT2UpperInPlace(D, 64, B, 32, 4, 4, 4, 3); },
       "width1 <> height2"},
      {"TriaMultT2UnitLowerInPlace", [&] { plain::KernelTriaMultT2UnitLowerInPlace(D, 64, B, 32, 4, 4, 3, 4); },
       "Widths need to be the same"},
      {"TriaMultUpperInPlace", [&] { plain::KernelTriaMultUpperInPlace(D, 64, B, 32, 4, 4, 4, 3); }, "Dimension error"},
      {"TriaMultUnitUpperInPlace", [&] { plain::KernelTriaMultUnitUpperInPlace(D, 64, B, 32, 4, 4, 3, 4); },
       "Widths need to be the same"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssertionOf(c.call), c.message) << c.what;
    // The whole buffer is scanned after each case, so a stray write is charged to the kernel that
    // made it. ASSERT stops there, since later cases would otherwise report the same damage.
    for (double v : d.data) ASSERT_EQ(v, 5.0) << c.what << " wrote into its destination";
  }
}

// Element-wise operations on padded operands: exact results, padding untouched, dest may be a source.
TEST(PlainKernels, ElementWiseOperations) {
  using Binary = void (*)(double*, TLineWidth, const double*, const double*, int, int, TLineWidth, TLineWidth);
  struct Case {
    const char* name;
    Binary kernel;
    // The scalar rule each element must follow.
    double (*op)(double, double);
  };
  const Case cases[] = {
      {"Add", plain::KernelAdd, [](double a, double b) { return a + b; }},
      {"Sub", plain::KernelSub, [](double a, double b) { return a - b; }},
      {"ElementWiseMult", plain::KernelElementWiseMult, [](double a, double b) { return a * b; }},
      {"ElementWiseDiv", plain::KernelElementWiseDiv, [](double a, double b) { return a / b; }},
  };
  std::mt19937_64 rng(3);
  for (const Case& c : cases) {
    // The three matrices have paddings of 2, 1 and 3 doubles, so their line widths are 72, 64 and
    // 80 bytes. A kernel that steps one operand by the line width of another reads wrong elements.
    const TTestMatrix a = test::RandomMatrix(7, 5, rng, 2);
    const TTestMatrix b = test::RandomMatrix(7, 5, rng, 1);
    TTestMatrix d(7, 5, 3);
    c.kernel(d.Start(), d.LineWidth(), a.Start(), b.Start(), 7, 5, a.LineWidth(), b.LineWidth());
    // Destination and first source are the same memory here, so each element has to be read before
    // it is overwritten.
    TTestMatrix inPlace = a;
    c.kernel(inPlace.Start(), inPlace.LineWidth(), inPlace.Start(), b.Start(), 7, 5, inPlace.LineWidth(),
             b.LineWidth());
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        // Exact equality is fair because each element is the result of one correctly rounded
        // operation.
        EXPECT_EQ(d(x, y), c.op(a(x, y), b(x, y))) << c.name;
        EXPECT_EQ(inPlace(x, y), d(x, y)) << c.name;
      }
    EXPECT_TRUE(d.PaddingIntact()) << c.name;
    EXPECT_TRUE(inPlace.PaddingIntact()) << c.name;
  }
}

TEST(PlainKernels, InPlaceScalarOperations) {
  struct Case {
    const char* name;
    std::function<void(TTestMatrix&)> kernel;
    // Gives the expected value from the original element alone; the matrix has already been
    // changed when it is called.
    std::function<double(double)> op;
  };
  // AddAndScale and ScaleAndAdd both take the offset first and the factor second, and differ in
  // the order of the steps. With 1.5 and -3, an element 2 becomes (2 + 1.5) * -3 = -10.5 in the
  // first and 2 * -3 + 1.5 = -4.5 in the second.
  const Case cases[] = {
      {"AddValue", [](TTestMatrix& m) { plain::KernelAddValue(m.Start(), m.LineWidth(), m.width, m.height, 2.5); },
       [](double v) { return v + 2.5; }},
      {"AddAndScale",
       [](TTestMatrix& m) { plain::KernelAddAndScale(m.Start(), m.LineWidth(), m.width, m.height, 1.5, -3); },
       [](double v) { return (v + 1.5) * -3; }},
      {"ScaleAndAdd",
       [](TTestMatrix& m) { plain::KernelScaleAndAdd(m.Start(), m.LineWidth(), m.width, m.height, 1.5, -3); },
       [](double v) { return v * -3 + 1.5; }},
      {"SQRT", [](TTestMatrix& m) { plain::KernelSQRT(m.Start(), m.LineWidth(), m.width, m.height); },
       [](double v) { return std::sqrt(v); }},
      {"Abs", [](TTestMatrix& m) { plain::KernelAbs(m.Start(), m.LineWidth(), m.width, m.height); },
       [](double v) { return std::fabs(v); }},
      {"SetValue", [](TTestMatrix& m) { plain::KernelSetValue(m.Start(), m.LineWidth(), m.width, m.height, 9); },
       [](double) { return 9.0; }},
      {"ElementwiseFunc",
       [](TTestMatrix& m) {
         // The callback is wrapped explicitly because the kernel also accepts a callback with
         // position arguments; the wrapper type selects the form that sees just the element.
         plain::KernelElementwiseFunc(m.Start(), m.LineWidth(), m.width, m.height,
                                      TMatrixFunc([](double& v) { v = v * v; }));
       },
       [](double v) { return v * v; }},
  };
  std::mt19937_64 rng(5);
  for (const Case& c : cases) {
    // Values are drawn between 0 and 4: a negative one would make the square root NaN, which fails
    // even against an equal NaN.
    const TTestMatrix original = test::RandomMatrix(5, 3, rng, 3, 0.0, 4.0);
    TTestMatrix m = original;
    c.kernel(m);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(m(x, y), c.op(original(x, y))) << c.name;
    EXPECT_TRUE(m.PaddingIntact()) << c.name;
  }
}

TEST(PlainKernels, VectorOperationsAlongRowsAndColumns) {
  std::mt19937_64 rng(9);
  const TTestMatrix original = test::RandomMatrix(4, 3, rng, 1);
  // A strided vector: every second double of the buffer.
  const std::vector<double> buffer = {1, -1, 2, -1, 3, -1, 4, -1};
  // Row-wise adds vector element x to column x of each row and needs 4 elements; column-wise adds
  // element y to the whole of row y and needs 3.
  for (bool rowWise : {true, false}) {
    TTestMatrix added = original, subtracted = original;
    // The vector stride is 16 bytes, so the -1 entries between the values must be stepped over;
    // using one of them would change the result visibly.
    plain::KernelAddVec(added.Start(), added.LineWidth(), buffer.data(), 16, 4, 3, rowWise);
    plain::KernelSubVec(subtracted.Start(), subtracted.LineWidth(), buffer.data(), 16, 4, 3, rowWise);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const double v = buffer[2 * (rowWise ? x : y)];
        EXPECT_EQ(added(x, y), original(x, y) + v);
        EXPECT_EQ(subtracted(x, y), original(x, y) - v);
      }
    EXPECT_TRUE(added.PaddingIntact());
  }
  TTestMatrix a = test::RandomMatrix(3, 4, rng, 2);
  const TTestMatrix before = a;
  const TTestMatrix b = test::RandomMatrix(4, 3, rng, 1);
  // Subtracts transpose(b) in place. The sizes given are those of a, 3 wide and 4 high, while b is
  // 4 wide and 3 high: a(2, 3) loses b(3, 2).
  plain::KernelSubT(a.Start(), a.LineWidth(), b.Start(), b.LineWidth(), 3, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(a(x, y), before(x, y) - b(y, x));
}

TEST(PlainKernels, CopyTransposeSwapAndFill) {
  std::mt19937_64 rng(13);
  const TTestMatrix src = test::RandomMatrix(5, 3, rng, 2);
  // The paddings differ, so the copy has to go row by row; one block copy would shift the rows and
  // overwrite the padding.
  TTestMatrix copy(5, 3, 1);
  plain::KernelCopy(copy.Start(), copy.LineWidth(), src.Start(), src.LineWidth(), 5, 3);
  EXPECT_EQ(copy.Dense(), src.Dense());
  EXPECT_TRUE(copy.PaddingIntact());

  // A copy within a row that overlaps itself behaves as a block move.
  std::vector<double> row = {1, 2, 3, 4, 5};
  // The destination begins one double after the source. Copying upwards element by element would
  // repeat the first value and give 1, 1, 1, 1, 1.
  plain::KernelCopy(row.data() + 1, 40, row.data(), 40, 4, 1);
  EXPECT_EQ(row, (std::vector<double>{1, 1, 2, 3, 4}));

  // The destination has width and height swapped, whereas the kernel is given the size of the
  // source.
  TTestMatrix t(3, 5, 2);
  plain::KernelTranspose(t.Start(), t.LineWidth(), src.Start(), src.LineWidth(), 5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(t(y, x), src(x, y));
  EXPECT_TRUE(t.PaddingIntact());

  TTestMatrix sq = test::RandomMatrix(5, 5, rng, 3);
  const TTestMatrix sqBefore = sq;
  // Takes one side length only, since a transpose in place with unchanged line width needs a
  // square matrix.
  plain::KernelTransposeInPlace(sq.Start(), sq.LineWidth(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(sq(x, y), sqBefore(y, x));
  EXPECT_TRUE(sq.PaddingIntact());

  TTestMatrix rows = test::RandomMatrix(4, 2, rng);
  const TTestMatrix rowsBefore = rows;
  // Takes row pointers and a number of doubles, with no line width: each row is one contiguous
  // run.
  plain::KernelSwapRows(&rows(0, 0), &rows(0, 1), 4);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(rows(x, 0), rowsBefore(x, 1));
    EXPECT_EQ(rows(x, 1), rowsBefore(x, 0));
  }

  std::vector<double> mem(6, 1.0);
  // The size is in bytes: 44 bytes hold 5 doubles and 4 bytes over, so the sixth element keeps its
  // 1.0.
  plain::KernelFillMemory(mem.data(), 5 * 8 + 4, 2.5);  // only whole doubles
  EXPECT_EQ(mem, (std::vector<double>{2.5, 2.5, 2.5, 2.5, 2.5, 1.0}));

  TTestMatrix picked(2, 3);
  // Indices may come in any order and may repeat. The lengths of the two lists give the size of
  // the result, 2 wide and 3 high, with picked(0, 0) taken from src(4, 2) and its first two rows
  // equal.
  const std::vector<int> cols = {4, 0}, rowIdx = {2, 2, 0};
  plain::KernelCopyIndexed(picked.Start(), picked.LineWidth(), src.Start(), src.LineWidth(), cols, rowIdx);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 2; ++k) EXPECT_EQ(picked(k, i), src(cols[k], rowIdx[i]));
}

TEST(PlainKernels, ElementCallbackSeesPositionsInRowOrder) {
  TTestMatrix m(3, 2, 1, 0.0);
  std::vector<std::pair<int, int>> visits;
  plain::KernelElementwiseFunc(m.Start(), m.LineWidth(), 3, 2,
                               TMatrixMtxRefFunc([&](double& v, const double* data, TLineWidth lw, int x, int y) {
                                 // The callback gets the start of the matrix with each call, not
                                 // the address of the current element, so that together with the
                                 // line width it can reach any other element.
                                 EXPECT_EQ(data, m.Start());
                                 EXPECT_EQ(lw, m.LineWidth());
                                 visits.emplace_back(x, y);
                                 // v is a reference into the matrix, so the assignment is the
                                 // result: position (2, 1) gets 12.
                                 v = 10 * y + x;
                               }));
  // Row by row, x running fastest. A callback that keeps state between calls depends on this
  // order.
  EXPECT_EQ(visits, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(m(2, 1), 12);
  EXPECT_TRUE(m.PaddingIntact());
}

TEST(PlainKernels, ReductionEdgeCases) {
  const std::vector<double> row = {1, 2, 3, 4};
  double v = 0;
  // The mean of 1 to 4 is 2.5 and the squared deviations add up to 5. The last argument selects
  // the divisor: false divides by 4 and gives 1.25, true divides by 3 and gives 1.666...
  plain::KernelVariance(&v, 8, row.data(), 32, 4, 1, true, false);
  EXPECT_EQ(v, 1.25);
  plain::KernelVariance(&v, 8, row.data(), 32, 4, 1, true, true);
  EXPECT_EQ(v, 1.6666666666666667);
  const double single = 5;
  // With one value the divisor n - 1 is zero; the result must be 0 and not the NaN of 0 / 0.
  plain::KernelVariance(&v, 8, &single, 8, 1, 1, true, true);
  EXPECT_EQ(v, 0);

  const std::vector<double> even = {5, 1, 4, 2}, odd = {5, 1, 4};
  // Sorted, the values are 1, 2, 4, 5, and an even count takes the mean of the middle two, (2 + 4)
  // / 2 = 3. A null work buffer is allowed.
  plain::KernelMedian(&v, 8, even.data(), 32, 4, 1, true, nullptr);
  EXPECT_EQ(v, 3);
  // A work buffer given by the caller holds one line of values, here 3, so that the sorting
  // doesn't touch the source.
  std::vector<double> tmp(3);
  plain::KernelMedian(&v, 8, odd.data(), 24, 3, 1, true, tmp.data());
  EXPECT_EQ(v, 4);
  EXPECT_EQ(even, (std::vector<double>{5, 1, 4, 2}));  // the source keeps its order
  const std::vector<double> huge = {1.5e308, 1.7e308};
  // The plain sum is 3.2e308, beyond the largest double of about 1.8e308, so adding first and
  // halving afterwards would give infinity.
  plain::KernelMedian(&v, 8, huge.data(), 16, 2, 1, true, nullptr);
  EXPECT_EQ(v, 1.6e308);  // the mean of two large values does not overflow

  const std::vector<double> squares = {1, 4, 9};
  // Three values have two differences, 4 - 1 = 3 and 9 - 4 = 5. The -1 in the third slot shows
  // that the kernel leaves the last element of the line alone.
  std::vector<double> diff = {0, 0, -1};
  plain::KernelDiff(diff.data(), 24, squares.data(), 24, 3, 1, true);
  EXPECT_EQ(diff, (std::vector<double>{3, 5, -1}));

  // NaNs are passed over, even as the first element. If nothing else is present, the results are
  // the limits of the double range: the lowest value for the maximum and the highest for the
  // minimum.
  const std::vector<double> withNaN = {kNaN, -2, -7}, allNaN = {kNaN, kNaN};
  EXPECT_EQ(plain::KernelMax(withNaN.data(), 3, 1, 24), -2);
  EXPECT_EQ(plain::KernelMin(withNaN.data(), 3, 1, 24), -7);
  EXPECT_EQ(plain::KernelMax(allNaN.data(), 1, 2, 8), -1.7976931348623157e308);
  EXPECT_EQ(plain::KernelMin(allNaN.data(), 1, 2, 8), 1.7976931348623157e308);

  const std::vector<double> m = {3, 4, 0, 5};
  // The squares 9, 16, 0 and 25 add up to 50. The flag decides whether the root is taken, so false
  // returns the squared norm.
  EXPECT_EQ(plain::KernelElementwiseNorm2(m.data(), 16, 2, 2, false), 50);
  EXPECT_EQ(plain::KernelElementwiseNorm2(m.data(), 16, 2, 2, true), std::sqrt(50.0));
}

// Row-wise results land one per row (destLineWidth apart), column-wise ones in a row of width doubles.
TEST(PlainKernels, StatisticsAlongRowsAndColumns) {
  std::mt19937_64 rng(17);
  const TTestMatrix src = test::RandomMatrix(5, 4, rng, 1);
  for (bool rowWise : {true, false}) {
    // count is the number of lines reduced and n the number of values in each: 4 lines of 5 values
    // row-wise, 5 lines of 4 values column-wise. This gives both an odd and an even count for the
    // median.
    const int count = rowWise ? 4 : 5, n = rowWise ? 5 : 4;
    auto value = [&](int line, int i) { return rowWise ? src(i, line) : src(line, i); };
    std::vector<double> wantSum(count), wantMean(count), wantVar(count), wantMedian(count);
    for (int line = 0; line < count; ++line) {
      double s = 0;
      std::vector<double> values;
      for (int i = 0; i < n; ++i) {
        // Added from the first element to the last, because the sums are compared exactly below. A
        // kernel that adds in another order may round differently and fail here.
        s += value(line, i);
        values.push_back(value(line, i));
      }
      wantSum[line] = s;
      wantMean[line] = s / n;
      double dev = 0;
      // The deviations are taken from the computed mean. Results are compared within a few units
      // in the last place, not exactly, as the kernel may combine the terms differently.
      for (int i = 0; i < n; ++i) dev += (value(line, i) - s / n) * (value(line, i) - s / n);
      wantVar[line] = dev / (n - 1);
      std::sort(values.begin(), values.end());
      // For 5 values this is the element at index 2; for 4 values it is the mean of those at
      // indices 1 and 2.
      wantMedian[line] = n % 2 ? values[n / 2] : (values[n / 2] + values[n / 2 - 1]) / 2;
    }
    // Row-wise destinations use a stride of three doubles to show the line width is honoured.
    const TLineWidth dlw = rowWise ? 24 : 40;
    // Filled with NaN so that a result written to the wrong place leaves a NaN where the value is
    // expected. 15 doubles hold either 4 results at a stride of 3 or 5 results side by side.
    std::vector<double> sum(15, kNaN), mean(15, kNaN), var(15, kNaN), median(15, kNaN), mv(30, kNaN);
    plain::KernelSum(sum.data(), dlw, src.Start(), src.LineWidth(), 5, 4, rowWise);
    plain::KernelMean(mean.data(), dlw, src.Start(), src.LineWidth(), 5, 4, rowWise);
    plain::KernelVariance(var.data(), dlw, src.Start(), src.LineWidth(), 5, 4, rowWise, true);
    plain::KernelMedian(median.data(), dlw, src.Start(), src.LineWidth(), 5, 4, rowWise, nullptr);
    plain::KernelMeanVariance(mv.data(), dlw, src.Start(), src.LineWidth(), 5, 4, rowWise, true);
    for (int line = 0; line < count; ++line) {
      const std::size_t at = rowWise ? 3 * line : line;
      EXPECT_EQ(sum[at], wantSum[line]);
      EXPECT_EQ(mean[at], wantMean[line]);
      EXPECT_DOUBLE_EQ(var[at], wantVar[line]);
      EXPECT_EQ(median[at], wantMedian[line]);
      EXPECT_EQ(mv[at], wantMean[line]);
      // The variance follows the mean in the direction of the reduction: the next double row-wise,
      // the same column one row of 5 doubles further down column-wise. The destination therefore
      // needs two columns or two rows.
      EXPECT_DOUBLE_EQ(mv[rowWise ? at + 1 : at + 5], wantVar[line]);
    }
  }
}

TEST(PlainKernels, NormalizeCumulativeSumAndSort) {
  std::mt19937_64 rng(19);
  const TTestMatrix src = test::RandomMatrix(4, 3, rng, 1);
  for (bool rowWise : {true, false}) {
    TTestMatrix norm(4, 3, 2), cum(4, 3, 1);
    plain::KernelNormalize(norm.Start(), norm.LineWidth(), src.Start(), src.LineWidth(), 4, 3, rowWise);
    plain::KernelCumulativeSum(cum.Start(), cum.LineWidth(), src.Start(), src.LineWidth(), 4, 3, rowWise);
    // The same roles as in the statistics: lines are treated independently, and n values make up
    // each of them.
    const int lines = rowWise ? 3 : 4, n = rowWise ? 4 : 3;
    for (int line = 0; line < lines; ++line) {
      double squares = 0, running = 0;
      for (int i = 0; i < n; ++i) {
        const int x = rowWise ? i : line, y = rowWise ? line : i;
        squares += norm(x, y) * norm(x, y);
        running += src(x, y);
        // An exact comparison, so the kernel has to accumulate from the first element on, just as
        // running does.
        EXPECT_EQ(cum(x, y), running);
      }
      // Normalizing divides a line by its Euclidean norm, so its squares add up to 1 apart from
      // rounding.
      EXPECT_NEAR(squares, 1.0, 4 * test::kEps);
    }
    EXPECT_TRUE(norm.PaddingIntact());

    TTestMatrix sorted = src;
    // Sorts each line by itself in ascending order, in place and with no work buffer from the
    // caller.
    plain::KernelSort(sorted.Start(), sorted.LineWidth(), 4, 3, rowWise, nullptr);
    for (int line = 0; line < lines; ++line)
      for (int i = 1; i < n; ++i) {
        const int x = rowWise ? i : line, y = rowWise ? line : i;
        const int px = rowWise ? i - 1 : line, py = rowWise ? line : i - 1;
        EXPECT_LE(sorted(px, py), sorted(x, y));
      }
    EXPECT_TRUE(sorted.PaddingIntact());
  }
}

// A rows x inner matrix times an inner x cols matrix gives rows x cols.
struct ProductShape {
  int rows, inner, cols;
};
// Single rows and columns, odd sizes, and sizes on both sides of 32, 48 and 64, so that remainders
// as well as full blocks are covered.
const ProductShape kProductShapes[] = {{1, 1, 1},   {1, 7, 1},    {7, 1, 5},    {3, 5, 7},    {4, 4, 4},
                                       {5, 9, 13},  {31, 33, 32}, {32, 32, 32}, {33, 47, 49}, {48, 48, 48},
                                       {64, 3, 70}, {65, 65, 65}, {2, 130, 3},  {129, 17, 1}};

TEST(PlainProducts, DirectProductMatchesReferenceBlas) {
  std::mt19937_64 rng(23);
  for (const ProductShape& s : kProductShapes) {
    // Matrices are created with the width first, so the left operand is inner wide and rows high,
    // and the right one cols wide and inner high.
    const TTestMatrix a = test::RandomMatrix(s.inner, s.rows, rng, 3);
    const TTestMatrix b = test::RandomMatrix(s.cols, s.inner, rng, 1);
    TTestMatrix c(s.cols, s.rows, 2);
    plain::KernelMultDirect(c.Start(), c.LineWidth(), a.Start(), b.Start(), s.inner, s.rows, s.cols, s.inner,
                            a.LineWidth(), b.LineWidth());
    test::ExpectProductClose(c, a, false, b, false);
    EXPECT_TRUE(c.PaddingIntact());
  }
}

TEST(PlainProducts, TransposedProductMatchesReferenceBlas) {
  std::mt19937_64 rng(29);
  for (const ProductShape& s : kProductShapes) {
    const TTestMatrix a = test::RandomMatrix(s.inner, s.rows, rng, 1);
    // The second operand is stored already transposed: its width is the inner length, and each of
    // its rows yields one column of the result. This is why the kernel requires equal widths.
    const TTestMatrix b = test::RandomMatrix(s.inner, s.cols, rng, 2);
    TTestMatrix c(s.cols, s.rows, 1);
    plain::KernelMultT2(c.Start(), c.LineWidth(), a.Start(), b.Start(), s.inner, s.rows, s.inner, s.cols, a.LineWidth(),
                        b.LineWidth());
    test::ExpectProductClose(c, a, false, b, true);
    EXPECT_TRUE(c.PaddingIntact());
  }
}

TEST(PlainProducts, StrassenMatchesDirectProduct) {
  std::mt19937_64 rng(31);
  // Shapes below the cut, at one level with every parity of rows, inner length and columns, and two levels.
  const ProductShape shapes[] = {{32, 32, 32}, {64, 64, 64}, {65, 65, 65}, {66, 65, 64}, {65, 66, 64},
                                 {64, 66, 65}, {65, 64, 66}, {67, 65, 67}, {33, 40, 70}, {140, 133, 135}};
  for (const ProductShape& s : shapes) {
    const TTestMatrix a = test::RandomMatrix(s.inner, s.rows, rng, 1);
    const TTestMatrix b = test::RandomMatrix(s.cols, s.inner, rng, 3);
    // direct is the yardstick here instead of BLAS, since the plain product has its own comparison
    // above.
    TTestMatrix strassen(s.cols, s.rows, 2), direct(s.cols, s.rows);
    plain::KernelMultStrassen(strassen.Start(), strassen.LineWidth(), a.Start(), b.Start(), s.inner, s.rows, s.cols,
                              s.inner, a.LineWidth(), b.LineWidth());
    plain::KernelMultDirect(direct.Start(), direct.LineWidth(), a.Start(), b.Start(), s.inner, s.rows, s.cols, s.inner,
                            a.LineWidth(), b.LineWidth());
    EXPECT_TRUE(strassen.PaddingIntact());
    // Up to 32 rows the recursion doesn't start and the direct product does the work, so the two
    // results must be equal to the last bit.
    if (s.rows <= 32) {
      EXPECT_EQ(strassen.Dense(), direct.Dense());
      continue;
    }
    // Strassen's error bound is normwise: a modest multiple of n eps max|A| max|B| n.
    const double tol = 8 * s.inner * test::kEps * test::MaxAbs(a) * test::MaxAbs(b) * s.inner;
    for (int y = 0; y < s.rows; ++y)
      for (int x = 0; x < s.cols; ++x)
        ASSERT_NEAR(strassen(x, y), direct(x, y), tol)
            << s.rows << "x" << s.inner << "x" << s.cols << " at " << x << "," << y;
  }
}

// Explicit triangular factors built from mt2 for the oracle.
enum class Tri { UnitLower, UnitUpper, Upper, Lower };
// Writes out the triangle that a kernel only implies: the elements on the unused side become 0,
// and the unit kinds put 1 on the diagonal whatever m holds there.
TTestMatrix Triangle(const TTestMatrix& m, Tri kind) {
  TTestMatrix t(m.width, m.height, 0, 0.0);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      // x is the column and y the row, so an element lies below the diagonal when y is greater
      // than x.
      const bool below = y > x, above = x > y;
      switch (kind) {
        case Tri::UnitLower:
          t(x, y) = below ? m(x, y) : (x == y ? 1 : 0);
          break;
        case Tri::UnitUpper:
          t(x, y) = above ? m(x, y) : (x == y ? 1 : 0);
          break;
        case Tri::Upper:
          t(x, y) = below ? 0 : m(x, y);
          break;
        case Tri::Lower:
          t(x, y) = above ? 0 : m(x, y);
          break;
      }
    }
  return t;
}

TEST(PlainProducts, TriangularProductsMatchReferenceBlas) {
  std::mt19937_64 rng(37);
  for (int n : {1, 2, 5, 9}) {
    // Keeps the other operand from being square, so that swapped width and height arguments are
    // caught.
    const int m = n + 3;
    // Filled completely, including the diagonal and the side the kernels must ignore. If a kernel
    // read one of those elements, its result would differ from that of the explicit triangle.
    const TTestMatrix tri = test::RandomMatrix(n, n, rng, 1);
    {  // dest = transpose(mt1) * unit lower
      // m wide and n high, so its transpose is m x n and fits the n x n triangle; the result is n
      // wide and m high.
      const TTestMatrix a = test::RandomMatrix(m, n, rng, 2);
      TTestMatrix d(n, m, 1);
      plain::KernelTriaMultT1UnitLower(d.Start(), d.LineWidth(), a.Start(), a.LineWidth(), tri.Start(), tri.LineWidth(),
                                       m, n, n, n);
      test::ExpectProductClose(d, a, true, Triangle(tri, Tri::UnitLower), false, 4);
    }
    {  // dest = mt1 * transpose(unit upper), also with dest = mt1
      TTestMatrix a = test::RandomMatrix(n, m, rng, 2);
      TTestMatrix d(n, m, 1);
      plain::KernelTriaMultT2UnitUpper(d.Start(), d.LineWidth(), a.Start(), a.LineWidth(), tri.Start(), tri.LineWidth(),
                                       n, m, n, n);
      test::ExpectProductClose(d, a, false, Triangle(tri, Tri::UnitUpper), true, 4);
      const TTestMatrix separate = d;
      // Element j of a result row needs elements j and later of the same source row, since the
      // triangle is upper. Working from left to right therefore reads nothing that was already
      // overwritten, and the result must match the separate one exactly.
      plain::KernelTriaMultT2UnitUpper(a.Start(), a.LineWidth(), a.Start(), a.LineWidth(), tri.Start(), tri.LineWidth(),
                                       n, m, n, n);
      EXPECT_EQ(a.Dense(), separate.Dense());
    }
    // The four kernels share one signature and overwrite their first operand, so a table of
    // pointers with the triangle kind and its transposition is enough to describe them.
    struct InPlace {
      void (*kernel)(double*, TLineWidth, const double*, TLineWidth, int, int, int, int);
      Tri kind;
      bool transposed;
    };
    const InPlace inPlace[] = {{plain::KernelTriaMultT2UpperInPlace, Tri::Upper, true},
                               {plain::KernelTriaMultT2UnitLowerInPlace, Tri::UnitLower, true},
                               {plain::KernelTriaMultUpperInPlace, Tri::Upper, false},
                               {plain::KernelTriaMultUnitUpperInPlace, Tri::UnitUpper, false}};
    for (const InPlace& k : inPlace) {
      const TTestMatrix a = test::RandomMatrix(n, m, rng, 1);
      TTestMatrix work = a;
      // work is replaced by the product; a keeps the operand for the comparison.
      k.kernel(work.Start(), work.LineWidth(), tri.Start(), tri.LineWidth(), n, m, n, n);
      test::ExpectProductClose(work, a, false, Triangle(tri, k.kind), k.transposed, 4);
      EXPECT_TRUE(work.PaddingIntact());
    }
  }
}

TEST(PlainProducts, MatrixVectorProductsMatchReferenceBlas) {
  std::mt19937_64 rng(41);
  // The kernels compute dest = alpha * A * v + beta * dest, with A transposed in the second form.
  struct Case {
    double alpha, beta;
  };
  // Beta 0 replaces dest, while alpha 0 leaves nothing but the scaling.
  const Case cases[] = {{1, 0}, {2.5, -1}, {-1, 0.5}, {0, 2}};
  for (const Case& c : cases)
    for (int h : {1, 3, 4, 7, 9}) {
      const int w = h + 2;
      const TTestMatrix a = test::RandomMatrix(w, h, rng, 1);
      for (bool transposed : {false, true}) {
        // The plain product takes one input for each column and gives one output for each row; the
        // transposed one exchanges the two lengths.
        const int inLen = transposed ? h : w, outLen = transposed ? w : h;
        const TTestMatrix v = test::RandomMatrix(1, inLen, rng, 1);  // a column, 16 bytes apart
        TTestMatrix dest = test::RandomMatrix(1, outLen, rng, 2);    // 24 bytes apart
        std::vector<double> want(static_cast<std::size_t>(outLen));
        // Saved before the kernel runs, because beta brings the old content of dest into the
        // result. The copy is dense, hence the output increment of 1 in the reference call.
        for (int i = 0; i < outLen; ++i) want[i] = dest(0, i);
        if (transposed)
          plain::KernelMatVecMultT(dest.Start(), dest.LineWidth(), a.Start(), v.Start(), a.LineWidth(), v.LineWidth(),
                                   w, h, c.alpha, c.beta);
        else
          plain::KernelMatVecMult(dest.Start(), dest.LineWidth(), a.Start(), v.Start(), a.LineWidth(), v.LineWidth(), w,
                                  h, c.alpha, c.beta);
        // Row-major A is column-major transpose(A).
        const char trans = transposed ? 'N' : 'T';
        // BLAS counts strides in doubles and the kernels count them in bytes: v has one padding
        // double, so its 16 bytes are an increment of 2.
        const int lda = a.stride, inc = 2, outInc = 1;
        // Seen as column-major, the matrix has w rows and h columns, which is why w is passed
        // first. The last 1 is the hidden length of the character argument.
        dgemv_(&trans, &w, &h, &c.alpha, a.Start(), &lda, v.Start(), &inc, &c.beta, want.data(), &outInc, 1);
        for (int i = 0; i < outLen; ++i)
          EXPECT_NEAR(dest(0, i), want[i], 4 * (inLen + 2) * test::kEps * (std::fabs(want[i]) + 3 * inLen));
        EXPECT_TRUE(dest.PaddingIntact());
      }
    }
}

TEST(PlainProducts, MatrixVectorProductsIgnoreWhatTheScalingsExclude) {
  // Each element is NaN, so even a product with 0 would carry NaN into dest. Only a kernel that
  // doesn't touch the matrix gives clean numbers.
  TTestMatrix a(3, 3, 0, kNaN);
  const std::vector<double> v = {1, 2, 3};
  std::vector<double> dest = {4, 5, 6};
  // alpha 0 and beta 1: nothing to do, even with NaNs in the matrix.
  plain::KernelMatVecMult(dest.data(), 8, a.Start(), v.data(), a.LineWidth(), 8, 3, 3, 0, 1);
  EXPECT_EQ(dest, (std::vector<double>{4, 5, 6}));
  // alpha 0: the matrix is not used, dest only scaled.
  plain::KernelMatVecMultT(dest.data(), 8, a.Start(), v.data(), a.LineWidth(), 8, 3, 3, 0, 2);
  EXPECT_EQ(dest, (std::vector<double>{8, 10, 12}));
  // beta 0: dest is not read, so garbage (NaN) in it does not survive.
  const TTestMatrix ones(3, 3, 0, 1.0);
  std::vector<double> garbage = {kNaN, kNaN, kNaN};
  // Multiplying by a beta of 0 is not enough, since 0 * NaN is NaN; dest has to be assigned. Each
  // row of ones times (1, 2, 3) is 6, and alpha 2 makes it 12 in the transposed call.
  plain::KernelMatVecMult(garbage.data(), 8, ones.Start(), v.data(), ones.LineWidth(), 8, 3, 3, 1, 0);
  EXPECT_EQ(garbage, (std::vector<double>{6, 6, 6}));
  garbage.assign(3, kNaN);
  plain::KernelMatVecMultT(garbage.data(), 8, ones.Start(), v.data(), ones.LineWidth(), 8, 3, 3, 2, 0);
  EXPECT_EQ(garbage, (std::vector<double>{12, 12, 12}));
}

TEST(PlainProducts, RankUpdatesMatchReferenceBlas) {
  std::mt19937_64 rng(43);
  const int w = 6, h = 5;
  // x has one element for each row and y one for each column. Their paddings of 1 and 2 give the
  // increments 2 and 3 used for BLAS.
  const TTestMatrix x = test::RandomMatrix(1, h, rng, 1), y = test::RandomMatrix(1, w, rng, 2);
  TTestMatrix a = test::RandomMatrix(w, h, rng, 1);
  TTestMatrix want = a;
  plain::KernelRank1Update(a.Start(), a.LineWidth(), w, h, x.Start(), y.Start(), x.LineWidth(), y.LineWidth(), -1.5);
  const double alpha = -1.5;
  const int incY = 3, incX = 2, lda = want.stride;
  // In column-major order the array is transpose(A), and transpose(x * transpose(y)) is y *
  // transpose(x). So y goes first and the sizes are exchanged.
  dger_(&w, &h, &alpha, y.Start(), &incY, x.Start(), &incX, want.Start(), &lda);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) EXPECT_NEAR(a(c, r), want(c, r), 4 * test::kEps * (std::fabs(want(c, r)) + 4));

  // C := beta C + alpha A A^T on the lower triangle; the upper triangle is left alone.
  const TTestMatrix m = test::RandomMatrix(7, 4, rng, 1);
  TTestMatrix c = test::RandomMatrix(4, 4, rng, 1);
  const TTestMatrix cBefore = c;
  // The 7 columns of m are the inner length, and c is 4 x 4, the number of rows of m.
  plain::KernelSymRankKUpdate(c.Start(), c.LineWidth(), m.Start(), m.LineWidth(), 7, 4, 2.0, -0.5);
  const TTestMatrix aat = test::OracleProduct(m, false, m, true);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // j is the column and i the row, so this branch covers the lower triangle with its diagonal.
      // Above it the old values must survive bit for bit, which is why they are compared exactly.
      if (j <= i)
        EXPECT_NEAR(c(j, i), -0.5 * cBefore(j, i) + 2.0 * aat(j, i), 32 * test::kEps * 10);
      else
        EXPECT_EQ(c(j, i), cBefore(j, i));
    }
}

TEST(PlainProducts, SolveAgainstTransposedLowerTriangle) {
  std::mt19937_64 rng(47);
  const int n = 6, h = 4;
  TTestMatrix l = test::RandomMatrix(n, n, rng, 1);
  for (int i = 0; i < n; ++i) l(i, i) += 4;  // well away from singular
  l(1, 4) = 0;                               // a zero below the diagonal is skipped
  TTestMatrix b = test::RandomMatrix(n, h, rng, 2);
  TTestMatrix want = b;
  // Overwrites each of the h rows of b with its solution x of x * transpose(L) = b. Each row is a
  // separate system of n unknowns, and every unknown depends on the ones before it.
  plain::KernelSolveLowerRightT(l.Start(), l.LineWidth(), b.Start(), b.LineWidth(), n, h);
  // Column-major, the row-major arrays hold transpose(L) (upper) and transpose(X): X transpose(L) = B reads
  // L transpose(X) = transpose(B), a left-side solve with the transposed upper triangle.
  const double one = 1;
  const int ldl = l.stride, ldb = want.stride;
  // The letters stand for left side, upper triangle, transposed, and a diagonal that is not taken
  // as 1. The right-hand sides are the h rows of b, which column-major reading turns into columns;
  // the four trailing 1s are the hidden string lengths.
  dtrsm_("L", "U", "T", "N", &n, &h, &one, l.Start(), &ldl, want.Start(), &ldb, 1, 1, 1, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < n; ++x) EXPECT_NEAR(b(x, y), want(x, y), 64 * test::kEps * (1 + std::fabs(want(x, y))));
  EXPECT_TRUE(b.PaddingIntact());
}

TEST(PlainKernels, RotationsMatchReferenceBlas) {
  std::mt19937_64 rng(53);
  const TTestMatrix x0 = test::RandomMatrix(1, 5, rng, 1), y0 = test::RandomMatrix(1, 5, rng, 2);
  TTestMatrix x = x0, y = y0, wx = x0, wy = y0;
  // 0.36 + 0.64 = 1, so the pair is a true rotation and lengths are preserved.
  const double c = 0.6, s = 0.8;
  // Both vectors are changed together: x becomes c * x + s * y and y becomes c * y - s * x, both
  // from the old values. Their strides of 16 and 24 bytes are the increments 2 and 3 below.
  plain::KernelApplyPlaneRot(5, x.Start(), x.LineWidth(), y.Start(), y.LineWidth(), c, s);
  const int n = 5, incx = 2, incy = 3;
  drot_(&n, wx.Start(), &incx, wy.Start(), &incy, &c, &s);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(x(0, i), wx(0, i), 4 * test::kEps);
    EXPECT_NEAR(y(0, i), wy(0, i), 4 * test::kEps);
  }

  // Sequences of rotations equal the same rotations applied one by one to neighbouring rows or columns.
  const std::vector<double> C = {0.6, 1.0, 0.0, -0.8}, S = {0.8, 0.0, 1.0, 0.6};
  const TTestMatrix a0 = test::RandomMatrix(5, 5, rng, 1);
  for (int variant = 0; variant < 4; ++variant) {
    TTestMatrix a = a0, want = a0;
    // Variants 0 and 1 rotate rows, 2 and 3 columns; the even ones run forward and the odd ones
    // backward.
    const bool rows = variant < 2, forward = variant % 2 == 0;
    if (rows && forward) plain::KernelRotSeqRowsForward(5, 5, a.Start(), a.LineWidth(), C.data(), S.data());
    if (rows && !forward) plain::KernelRotSeqRowsBackward(5, 5, a.Start(), a.LineWidth(), C.data(), S.data());
    if (!rows && forward) plain::KernelRotSeqColumnsForward(5, 5, a.Start(), a.LineWidth(), C.data(), S.data());
    if (!rows && !forward) plain::KernelRotSeqColumnsBackward(5, 5, a.Start(), a.LineWidth(), C.data(), S.data());
    for (int k = 0; k < 4; ++k) {
      // Neighbouring rotations share a row or column, so their order changes the result. Backward
      // starts with the last pair, 3, and goes down to 0.
      const int i = forward ? k : 3 - k;
      // The elements of a row are adjacent, and those of a column are one full stride apart,
      // padding included.
      const int len = 5, one = 1, stride = want.stride;
      if (rows)
        drot_(&len, &want(0, i), &one, &want(0, i + 1), &one, &C[i], &S[i]);
      else
        drot_(&len, &want(i, 0), &stride, &want(i + 1, 0), &stride, &C[i], &S[i]);
    }
    for (int yy = 0; yy < 5; ++yy)
      for (int xx = 0; xx < 5; ++xx) EXPECT_NEAR(a(xx, yy), want(xx, yy), 8 * test::kEps) << variant;
  }

  // An identity pair is skipped along rows (NaNs stay put), but computed along columns (NaN spreads).
  TTestMatrix nanRows(2, 2, 0, 1.0), nanCols(2, 2, 0, 1.0);
  nanRows(0, 0) = kNaN;
  nanCols(0, 0) = kNaN;
  const double one = 1, zero = 0;
  plain::KernelRotSeqRowsForward(2, 2, nanRows.Start(), nanRows.LineWidth(), &one, &zero);
  // Computing the identity would give 1 * 1 - 0 * NaN, which is NaN. The unchanged 1.0 proves that
  // the pair was skipped.
  EXPECT_EQ(nanRows(0, 1), 1.0);
  plain::KernelRotSeqColumnsForward(2, 2, nanCols.Start(), nanCols.LineWidth(), &one, &zero);
  // The same expression is evaluated here, so the NaN of column 0 reaches column 1. The two
  // directions are thus not interchangeable for data with NaNs.
  EXPECT_TRUE(std::isnan(nanCols(1, 0)));
}

TEST(PlainKernels, Convolution) {
  // A is read filterLen - 1 elements before its start.
  const std::vector<double> signal = {1, 2, 3, 4, 5, 6};
  const std::vector<double> filter = {1, 10, 100};
  // Six samples and a filter of three leave 6 - 3 + 1 = 4 positions where the filter is fully
  // covered.
  std::vector<double> out(4);
  // The start is moved on by two so that the backward reads stay inside signal. The filter runs
  // against the signal: the first output is 3 * 1 + 2 * 10 + 1 * 100 = 321.
  plain::KernelConvolve(out.data(), signal.data() + 2, filter.data(), 4, 3);
  EXPECT_EQ(out, (std::vector<double>{321, 432, 543, 654}));
}

}  // namespace
}  // namespace reference_kernels_test
}  // namespace tidewell
