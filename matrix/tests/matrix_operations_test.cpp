// Arithmetic, statistics and shaping of the dense matrix: checks in their order with their messages, result
// shapes, windows, and the in-place forms leaving a matrix alone when they fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/double_matrix.h"
#include "matrix/matrix_library.h"
#include "matrix/tests/numpy_script.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"

namespace tidewell {
namespace matrix_operations_test {
namespace {

using Mtx = std::unique_ptr<TDoubleMatrix>;

// The message of whatever the call raises: a matrix error, a kernel assertion, or "(none)".
std::string ErrorOf(const std::function<void()>& f) {
  // Two exception types are turned into text, and any other type leaves this helper and fails the
  // test. The prefix keeps a kernel assertion apart from a matrix error with the same wording, as
  // both kinds can say "Dimension error".
  try {
    f();
  } catch (const EBaseMatrixException& e) {
    return e.what();
  } catch (const EMatrixAssertionFailed& e) {
    return std::string("assert: ") + e.what();
  }
  return "(none)";
}

// Reads through the current window, row by row and without line padding, so a comparison says
// nothing about cells outside the window unless UseFullMatrix is called first.
std::vector<double> Values(const TDoubleMatrix& m) {
  return m.SubMatrix();
}

// The size assertion returns from this helper before the loop could index past the shorter vector,
// but the calling test carries on. The tolerance is absolute, which suits the values below 1 that
// it is given here.
void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-15) << "element " << i;
}

// Values are given row by row and the width comes before the height: {1, 2, 3, 4, 5, 6} with 2, 3
// is three rows of two.
TDoubleMatrix Make(std::initializer_list<double> v, int w, int h) {
  return TDoubleMatrix(v, w, h);
}

// A matrix with no data, as opposed to one filled with zeros. Operations differ on it: Max raises,
// ElementwiseNorm2 gives 0 and Diff gives a null pointer.
Mtx Empty() {
  auto m = std::make_unique<TDoubleMatrix>();
  m->Clear();
  return m;
}

class MatrixOperations : public ::testing::Test {
 protected:
  // GoogleTest runs this once before the first test of the suite, so the library is initialised
  // before a test body uses a matrix.
  static void SetUpTestSuite() { InitMatrixLibrary(); }
};

TEST_F(MatrixOperations, ChecksRaiseTheirOwnMessagesInOrder) {
  // Both hold six elements, so a check that compared element counts instead of width and height
  // would let them through.
  TDoubleMatrix a23(2, 3), a32(3, 2);
  // The owner must outlive the table, because the lambdas below hold a reference to the matrix and
  // run only in the final loop.
  Mtx emptyOwner = Empty();
  TDoubleMatrix& empty = *emptyOwner;
  TDoubleMatrix windowed(4, 4);
  // The window is 2 x 2, just as the operand of the MultInPlace cases, so the sizes fit and the
  // refusal can come only from the window not covering the whole storage.
  windowed.SetSubMatrix(1, 1, 2, 2);
  // Several calls break two rules at once, and the message then fixes which check runs first.
  // Adding a32 to the empty matrix is also a size mismatch, yet the missing data is reported. A 2
  // x 2 block at (1, 1) of a 2 x 2 matrix ends at 3 in both directions, and X is reported; from
  // (0, 1) X fits and Y is reported.
  const struct {
    const char* what;
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {"AddInplace sizes", [&] { a23.AddInplace(a32); }, "Matrix dimensions do not match"},
      {"Add sizes", [&] { a23.Add(a32); }, "Dimension error"},
      {"Add empty", [&] { empty.Add(a32); }, "No data assigned"},
      {"Sub sizes", [&] { a23.Sub(a32); }, "Dimension error"},
      {"SubInPlace sizes", [&] { a23.SubInPlace(a32); }, "Dimension error"},
      {"ElementWiseMult sizes", [&] { a23.ElementWiseMult(a32); }, "Dimension error"},
      {"ElementWiseDiv empty", [&] { empty.ElementWiseDiv(a32); }, "No data assigned"},
      {"MultInPlace window", [&] { windowed.MultInPlace(TDoubleMatrix(2, 2)); },
       "Operation only allowed on full matrices"},
      {"MultInPlaceT1 window", [&] { windowed.MultInPlaceT1(TDoubleMatrix(2, 2)); },
       "Operation only allowed on full matrices"},
      {"MultT1 heights", [&] { a23.MultT1(a32); }, "assert: Dimension error"},
      {"MultT2 widths", [&] { a23.MultT2(a32); }, "assert: Dimension error"},
      {"scalar Add empty", [&] { empty.Add(1.0); }, "Dimension Error"},
      {"Scale empty", [&] { empty.Scale(2.0); }, "Dimension Error"},
      {"Abs empty", [&] { empty.Abs(); }, "Dimension Error"},
      {"AbsInPlace empty", [&] { empty.AbsInPlace(); }, "No data assigned"},
      {"SQRT empty", [&] { empty.SQRT(); }, "No data assigned"},
      {"AddInPlace empty", [&] { empty.AddInPlace(1.0); }, "No data assigned"},
      {"Max empty", [&] { empty.Max(); }, "No data assigned"},
      {"AddVec length", [&] { a23.AddVecInPlace(TDoubleMatrix(1, 3), true); }, "Arguments dimension error"},
      {"Mask length",
       [&] {
         // One flag against the six elements of a23.
         const bool mask[] = {true};
         a23.MaskedSetValue(mask, 0);
       },
       "Error number of mask elements must be the same as the matrix dimension"},
      {"Mean empty", [&] { empty.Mean(true); }, "No data assigned"},
      {"Normalize empty", [&] { empty.Normalize(true); }, "Dimension error"},
      {"Diff to nothing", [&] { TDoubleMatrix(1, 3).Diff(true); }, "Dimension error"},
      {"SetRow length", [&] { a23.SetRow(0, std::vector<double>(3)); }, "Dimension Error"},
      {"SetRow index", [&] { a23.SetRow(3, std::vector<double>(2)); }, "Error index out of bounds"},
      {"SetColumn length", [&] { a23.SetColumn(0, std::vector<double>(2)); }, "Dimension error"},
      {"SetColumn index", [&] { a23.SetColumn(2, std::vector<double>(3)); }, "Error index out of bounds"},
      {"SetValue block x", [&] { TDoubleMatrix(2, 2).SetValue(7, 1, 1, 2, 2); }, "Dimension X Error"},
      {"SetValue block y", [&] { TDoubleMatrix(2, 2).SetValue(7, 0, 1, 2, 2); }, "Dimension Y Error"},
      {"SubMtx empty", [&] { empty.SubColMtx(std::vector<int>{0}); }, "Not allowed on an empty matrix"},
      {"SubColMtx list", [&] { a23.SubColMtx(std::vector<int>{2}); }, "Column index out of bounds"},
      {"SubRowMtx list", [&] { a23.SubRowMtx(std::vector<int>{-1}); }, "Row Index out of bounds"},
      {"SubColMtx range", [&] { a23.SubColMtx(0, 2); }, "Column Index out of bounds"},
      {"SubRowMtx range", [&] { TDoubleMatrix(2, 3).SubRowMtx(0, 5); }, "Row Index out of bounds"},
      {"Reshape empty", [&] { empty.Reshape(1, 1); }, "Error operation not allowed on empty matrices"},
      {"Reshape count", [&] { a23.Reshape(4, 2); }, "Error new dimension does not fit into the old one"},
      {"ReshapeInPlace window", [&] { windowed.ReshapeInPlace(4, 1); }, "Operation only allowed on full matrices"},
      {"RepeatMatrix zero", [&] { a23.RepeatMatrix(0, 1); }, "Dimension error"},
      {"Diag empty", [&] { empty.Diag(false); }, "No data assigned"},
      {"Trace not square", [&] { a23.Trace(); }, "Trace only defined on square matrices"},
  };
  // The cases share their operands and run in table order, so a call that wrongly succeeded could
  // change what later cases see. The name in the output tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message) << c.what;
}

TEST_F(MatrixOperations, ProductsWithTransposedOperands) {
  // 3 high, 2 wide times 3 high, 4 wide.
  TDoubleMatrix a = Make({1, 2, 3, 4, 5, 6}, 2, 3);
  TDoubleMatrix b = Make({1, 0, 2, 1, 0, 1, 1, 0, 1, 1, 0, 2}, 4, 3);
  // The transposed a is 2 high and 3 wide, so the product takes its height from the width of a and
  // its width from b. Its first element is column 0 of a times column 0 of b: 1*1 + 3*0 + 5*1 = 6.
  Mtx t1 = a.MultT1(b);
  EXPECT_EQ(t1->GetWidth(), 4);
  EXPECT_EQ(t1->GetHeight(), 2);
  // Computed before a is overwritten by the in-place product further down, which is compared with
  // it too. Exact equality is fair here because sums of small integer products are exact in
  // doubles, whatever the order of summation.
  Mtx expected = a.Transpose()->Mult(b);
  EXPECT_EQ(Values(*t1), Values(*expected));

  Mtx t2 = b.MultT2(*b.Clone());  // b x transpose(b): 3 x 3, symmetric
  EXPECT_EQ(t2->GetWidth(), 3);
  EXPECT_EQ(Values(*t2), Values(*b.Mult(*b.Transpose())));

  // The result is wider than the old matrix, 4 x 2 instead of 2 x 3, so the in-place form has to
  // change the shape as well as the values.
  a.MultInPlaceT1(b);
  EXPECT_EQ(a.GetWidth(), 4);
  EXPECT_EQ(Values(a), Values(*expected));
}

TEST_F(MatrixOperations, ScalarAndElementWise) {
  // Starting from 3, the first two cases pin both the order of operations and the argument order,
  // offset before factor: (3 + 1) * 2 = 8 against 3 * 2 + 1 = 7. Swapped arguments would give 5 in
  // either case.
  const struct {
    const char* what;
    std::function<void(TDoubleMatrix&)> op;
    double result;
  } cases[] = {
      {"AddAndScaleInPlace(1,2)", [](TDoubleMatrix& m) { m.AddAndScaleInPlace(1, 2); }, 8},
      {"ScaleAndAddInPlace(1,2)", [](TDoubleMatrix& m) { m.ScaleAndAddInPlace(1, 2); }, 7},
      {"AddInPlace(2)", [](TDoubleMatrix& m) { m.AddInPlace(2); }, 5},
      {"ScaleInPlace(-1)", [](TDoubleMatrix& m) { m.ScaleInPlace(-1); }, -3},
      {"SQRTInPlace", [](TDoubleMatrix& m) { m.SQRTInPlace(); }, std::sqrt(3.0)},
      {"func", [](TDoubleMatrix& m) { m.ElementwiseFuncInPlace(TMatrixFunc([](double& v) { v = v * v; })); }, 9},
  };
  for (const auto& c : cases) {
    // A fresh matrix for each case, since the operations change it and would otherwise build on
    // one another.
    TDoubleMatrix m(1, 1, 3);
    c.op(m);
    EXPECT_DOUBLE_EQ(m.GetItems(0, 0), c.result) << c.what;
  }

  TDoubleMatrix v = Make({5, 6}, 2, 1);
  const bool mask[] = {true, false};
  // A true flag keeps the element and a false one overwrites it: 5 stays and 6 becomes 0.
  v.MaskedSetValue(mask, 0);
  EXPECT_EQ(Values(v), (std::vector<double>{5, 0}));

  TDoubleMatrix n = Make({3, 4}, 2, 1);
  // The flag asks for the square root: 9 + 16 = 25 without it, 5 with it.
  EXPECT_EQ(n.ElementwiseNorm2(false), 25);
  EXPECT_EQ(n.ElementwiseNorm2(true), 5);
  EXPECT_EQ(Empty()->ElementwiseNorm2(true), 0);
  // A maximum that started from 0, or took in a zero from the padding after the three values of a
  // row, would return 0 here. The minimum below is the mirror image.
  EXPECT_EQ(TDoubleMatrix(3, 2, -1e308).Max(), -1e308);
  EXPECT_EQ(TDoubleMatrix(3, 2, 1e308).Min(), 1e308);
  EXPECT_EQ(Make({-2, 7, 3, 1}, 2, 2).Max(), 7);
}

TEST_F(MatrixOperations, FunctionFormsKeepTheWholeStorageOnlyWhereTheyShould) {
  TDoubleMatrix m = Make({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3);
  // The window covers 5, 6, 8 and 9, and d has the size of the window, not of the storage.
  m.SetSubMatrix(1, 1, 2, 2);
  TDoubleMatrix d(2, 2, 2);

  // Quotients and element functions return the whole storage with the window in place.
  Mtx q = m.ElementWiseDiv(d);
  // Widening the window of the result shows the cells around it. The four inside are halved to
  // 2.5, 3, 4 and 4.5, and the other five keep their values.
  q->UseFullMatrix();
  EXPECT_EQ(Values(*q), (std::vector<double>{1, 2, 3, 4, 2.5, 3, 7, 4, 4.5}));
  Mtx f = m.ElementwiseFunc(TMatrixFunc([](double& v) { v = -v; }));
  f->UseFullMatrix();
  EXPECT_EQ(Values(*f), (std::vector<double>{1, 2, 3, 4, -5, -6, 7, -8, -9}));
  // The others hold the window only.
  Mtx s = m.Scale(10);
  EXPECT_EQ(s->GetWidth(), 2);
  EXPECT_EQ(Values(*s), (std::vector<double>{50, 60, 80, 90}));
  // Neighbours reach the callback through the window start and line width.
  m.ElementwiseFuncInPlace(
      TMatrixMtxRefFunc([](double& v, const double*, TLineWidth, int x, int y) { v = 10 * y + x; }));
  // The x and y given to the callback count from the window's corner, not from that of the
  // storage: the old 5 at (1, 1) receives x = 0, y = 0 and becomes 0, and the old 9 becomes 10 * 1
  // + 1 = 11.
  m.UseFullMatrix();
  EXPECT_EQ(Values(m), (std::vector<double>{1, 2, 3, 4, 0, 1, 7, 10, 11}));
}

TEST_F(MatrixOperations, VectorBroadcast) {
  TDoubleMatrix m(3, 2, 1);
  TDoubleMatrix column = Make({10, 20, 30}, 1, 3);  // read down its column
  // With true the vector runs along a row, so its length must equal the width, 3, and it is added
  // to both rows.
  m.AddVecInPlace(column, true);
  EXPECT_EQ(Values(m), (std::vector<double>{11, 21, 31, 11, 21, 31}));
  TDoubleMatrix row = Make({1, 2}, 2, 1);
  // With false there is one vector element per row: 1 is taken from the first row and 2 from the
  // second, giving 10, 20, 30 and 9, 19, 29.
  Mtx sub = m.SubVec(row, false);
  EXPECT_EQ(Values(*sub), (std::vector<double>{10, 20, 30, 9, 19, 29}));
}

TEST_F(MatrixOperations, Statistics) {
  TDoubleMatrix m = Make({1, 2, 3, 5}, 2, 2);
  // True reduces along the rows and leaves one value per row: (1 + 2) / 2 = 1.5 and (3 + 5) / 2 =
  // 4. False leaves one value per column.
  Mtx rows = m.Mean(true);
  EXPECT_EQ(rows->GetWidth(), 1);
  EXPECT_EQ(Values(*rows), (std::vector<double>{1.5, 4}));
  Mtx cols = m.Mean(false);
  EXPECT_EQ(cols->GetHeight(), 1);
  EXPECT_EQ(Values(*cols), (std::vector<double>{2, 3.5}));

  TDoubleMatrix r = Make({1, 2, 3, 4}, 4, 1);
  // The second flag selects the divisor. The squared deviations from 2.5 add up to 5, divided by n
  // - 1 = 3 when unbiased and by n = 4 otherwise, which gives exactly 1.25.
  EXPECT_NEAR(r.Variance(true, true)->GetItems(0, 0), 5.0 / 3, 1e-15);
  EXPECT_EQ(r.Variance(true, false)->GetItems(0, 0), 1.25);
  EXPECT_NEAR(r.Std(true, false)->GetItems(0, 0), std::sqrt(1.25), 1e-15);
  // Means and variances are stacked along the reduced dimension, so three columns give a result 3
  // wide and 2 high.
  Mtx mv = TDoubleMatrix(3, 4).MeanVariance(false, false);
  EXPECT_EQ(mv->GetWidth(), 3);
  EXPECT_EQ(mv->GetHeight(), 2);

  // An even count averages the two middle values, (2 + 4) / 2 = 3, while an odd count takes the
  // middle one. The input is unsorted, so the order has to be established first.
  EXPECT_EQ(Make({5, 1, 4, 2}, 4, 1).Median(true)->GetItems(0, 0), 3);
  EXPECT_EQ(Make({5, 1, 4}, 3, 1).Median(true)->GetItems(0, 0), 4);

  TDoubleMatrix squares = Make({1, 4, 9}, 3, 1);
  // Each result is an element minus the one before it, 4 - 1 and 9 - 4, so the dimension shrinks
  // by one.
  EXPECT_EQ(Values(*squares.Diff(true)), (std::vector<double>{3, 5}));
  squares.DiffInPlace(true);
  EXPECT_EQ(squares.GetWidth(), 2);
  EXPECT_EQ(Values(squares), (std::vector<double>{3, 5}));
  // An empty matrix gives a null pointer here, whereas a matrix one wide, which has no neighbours
  // to subtract, raises a dimension error. Callers have to handle both.
  EXPECT_EQ(Empty()->Diff(true), nullptr);

  TDoubleMatrix constant(4, 2, 7);
  // The deviation of equal values is 0, and a plain division would turn 0 / 0 into NaN; zeros are
  // expected instead.
  constant.NormZeroMeanVarOne(true);
  EXPECT_EQ(Values(constant), std::vector<double>(8, 0));

  // False accumulates down the columns: the second row becomes 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_EQ(Values(*Make({1, 2, 3, 4}, 2, 2).CumulativeSum(false)), (std::vector<double>{1, 2, 4, 6}));
  Mtx sorted = Make({3, 1, 2, 9, 8, 7}, 3, 2).Sort(true);
  EXPECT_EQ(Values(*sorted), (std::vector<double>{1, 2, 3, 7, 8, 9}));
}

// The row and column statistics and the whole-window reductions of a window inside a larger matrix, against
// NumPy's on the same values (axis 1 for the row-wise results, axis 0 for the column-wise ones).
TEST_F(MatrixOperations, StatisticsAsNumpyComputesThem) {
  const std::string python = test::PythonWith("numpy");
  if (python.empty()) TW_PEER_MISSING() << "python3-numpy is not installed";
  // A fixed seed repeats the same values from run to run, so a mismatch can be reproduced.
  std::mt19937_64 rng(17);
  std::uniform_int_distribution<int> tenths(-60, 90);
  TDoubleMatrix m(9, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 9; ++x) m.SetItems(x, y, tenths(rng) / 10.0);  // repeated values for the medians and sorts
  // The window leaves cells free on all four sides of the 9 x 8 storage, so a result that takes in
  // a cell from outside it would differ from NumPy's.
  m.SetSubMatrix(2, 1, 6, 5);  // an even count along the rows, an odd one down the columns
  std::ostringstream input;
  // Seventeen significant digits are enough for a double to survive the trip through text
  // unchanged, so both sides compute on the same values.
  input.precision(17);
  input << m.GetWidth() << ' ' << m.GetHeight();
  for (double v : m.SubMatrix()) input << ' ' << v;
  input << '\n';
  // The script reads the width and height first and then the values row by row. It answers with
  // one line per result, a name, a bar and the flattened numbers, so the element order and count
  // are compared below but not the shape.
  const char* script = R"(
import sys
import numpy as np
v = [float(t) for t in sys.stdin.read().split()]
w, h = int(v[0]), int(v[1])
a = np.array(v[2:]).reshape(h, w)
def put(name, x):
    print(name + '|' + ' '.join(repr(float(t)) for t in np.ravel(x)))
for axis, tag in ((1, 'rows'), (0, 'columns')):
    put('Mean ' + tag, a.mean(axis=axis))
    put('Sum ' + tag, a.sum(axis=axis))
    put('Median ' + tag, np.median(a, axis=axis))
    for ddof, bias in ((1, 'unbiased'), (0, 'biased')):
        put('Variance ' + bias + ' ' + tag, a.var(axis=axis, ddof=ddof))
        put('Std ' + bias + ' ' + tag, a.std(axis=axis, ddof=ddof))
        mv = np.stack([a.mean(axis=axis), a.var(axis=axis, ddof=ddof)], axis=axis)
        put('MeanVariance ' + bias + ' ' + tag, mv)
    put('CumulativeSum ' + tag, np.cumsum(a, axis=axis))
    put('Diff ' + tag, np.diff(a, axis=axis))
    put('Sort ' + tag, np.sort(a, axis=axis))
    put('Normalize ' + tag, a / np.linalg.norm(a, axis=axis, keepdims=True))
    put('NormZeroMeanVarOne ' + tag,
        (a - a.mean(axis=axis, keepdims=True)) / a.std(axis=axis, ddof=1, keepdims=True))
put('Max', a.max())
put('Min', a.min())
put('ElementwiseNorm2', np.sum(a * a))
put('ElementwiseNorm2 sqrt', np.sqrt(np.sum(a * a)))
)";
  std::string output;
  ASSERT_TRUE(test::RunNumpyScript(python, script, input.str(), output)) << "the NumPy script failed";
  std::map<std::string, std::vector<double>> numpy;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // Lines without a bar are passed over, so other text in the output does not end up as a
    // result.
    const std::size_t cut = line.find('|');
    if (cut != std::string::npos) numpy[line.substr(0, cut)] = test::NumpyNumbers(line.substr(cut + 1));
  }
  // The names must match the script's to the letter. A missing one fails instead of comparing
  // against nothing, and the assertions leave only this lambda, so the remaining results are still
  // checked.
  const auto expect = [&](const std::string& name, const std::vector<double>& ours) {
    SCOPED_TRACE(name);
    const auto it = numpy.find(name);
    ASSERT_NE(it, numpy.end()) << "NumPy gave no " << name;
    ASSERT_EQ(ours.size(), it->second.size());
    // The tolerance is relative above 1 and absolute below it: 1e-13 for a mean of 0.3, 2e-12 for
    // a sum of 20. A purely relative bound would be too strict for results near zero.
    for (std::size_t i = 0; i < ours.size(); ++i)
      EXPECT_NEAR(ours[i], it->second[i], 1e-13 * std::max(1.0, std::fabs(it->second[i]))) << "element " << i;
  };
  // Works on a clone so that m and its window stay as they are for the next comparison, and reads
  // the result through the window that the operation leaves behind.
  const auto inPlace = [&](const std::function<void(TDoubleMatrix&)>& op) {
    auto copy = m.Clone();
    op(*copy);
    return copy->SubMatrix();
  };
  for (bool rowWise : {true, false}) {
    // The leading space is part of the key: "Mean" + " rows" is the name the script prints.
    const std::string tag = rowWise ? " rows" : " columns";
    expect("Mean" + tag, m.Mean(rowWise)->SubMatrix());
    expect("Sum" + tag, m.Sum(rowWise)->SubMatrix());
    expect("Median" + tag, m.Median(rowWise)->SubMatrix());
    for (bool unbiased : {true, false}) {
      const std::string bias = unbiased ? " unbiased" : " biased";
      expect("Variance" + bias + tag, m.Variance(rowWise, unbiased)->SubMatrix());
      expect("Std" + bias + tag, m.Std(rowWise, unbiased)->SubMatrix());
      expect("MeanVariance" + bias + tag, m.MeanVariance(rowWise, unbiased)->SubMatrix());
      // The in-place forms are held to the same NumPy entry as the forms that return a new matrix,
      // so the two cannot drift apart unnoticed.
      expect("Variance" + bias + tag, inPlace([&](TDoubleMatrix& c) { c.VarianceInPlace(rowWise, unbiased); }));
      expect("Std" + bias + tag, inPlace([&](TDoubleMatrix& c) { c.StdInPlace(rowWise, unbiased); }));
      expect("MeanVariance" + bias + tag, inPlace([&](TDoubleMatrix& c) { c.MeanVarianceInPlace(rowWise, unbiased); }));
    }
    expect("Mean" + tag, inPlace([&](TDoubleMatrix& c) { c.MeanInPlace(rowWise); }));
    expect("Sum" + tag, inPlace([&](TDoubleMatrix& c) { c.SumInPlace(rowWise); }));
    // The second argument keeps the old storage, which must not change the sums.
    expect("Sum" + tag, inPlace([&](TDoubleMatrix& c) { c.SumInPlace(rowWise, true); }));
    expect("Median" + tag, inPlace([&](TDoubleMatrix& c) { c.MedianInPlace(rowWise); }));
    expect("CumulativeSum" + tag, m.CumulativeSum(rowWise)->SubMatrix());
    expect("CumulativeSum" + tag, inPlace([&](TDoubleMatrix& c) { c.CumulativeSumInPlace(rowWise); }));
    expect("Diff" + tag, m.Diff(rowWise)->SubMatrix());
    expect("Diff" + tag, inPlace([&](TDoubleMatrix& c) { c.DiffInPlace(rowWise); }));
    expect("Sort" + tag, inPlace([&](TDoubleMatrix& c) { c.SortInPlace(rowWise); }));
    auto sorted = m.Sort(rowWise);  // a copy of the whole storage, sorted in the window
    expect("Sort" + tag, sorted->SubMatrix());
    expect("Normalize" + tag, inPlace([&](TDoubleMatrix& c) { c.Normalize(rowWise); }));
    // NumPy's side divides by the deviation with ddof=1, so the divisor is n - 1: 5 along the rows
    // of six and 4 down the columns of five.
    expect("NormZeroMeanVarOne" + tag, inPlace([&](TDoubleMatrix& c) { c.NormZeroMeanVarOne(rowWise); }));
  }
  expect("Max", {m.Max()});
  expect("Min", {m.Min()});
  expect("ElementwiseNorm2", {m.ElementwiseNorm2(false)});
  expect("ElementwiseNorm2 sqrt", {m.ElementwiseNorm2(true)});
}

TEST_F(MatrixOperations, SumInPlaceKeepingMemoryShrinksTheWindowOntoTheSums) {
  TDoubleMatrix m = Make({1, 2, 3, 4, 5, 6}, 2, 3);
  const double* storage = m.StartElement();
  // The row sums 3, 7 and 11 are written into the existing storage and the window narrows to one
  // column, so the pointer taken before stays valid.
  m.SumInPlace(true, true);
  EXPECT_EQ(m.StartElement(), storage);  // no new storage
  EXPECT_EQ(m.GetWidth(), 1);
  EXPECT_EQ(m.GetHeight(), 3);
  EXPECT_EQ(Values(m), (std::vector<double>{3, 7, 11}));

  TDoubleMatrix c = Make({1, 2, 3, 4, 5, 6}, 2, 3);
  // The same down the columns: 1 + 3 + 5 = 9 and 2 + 4 + 6 = 12 remain in a window one row high.
  c.SumInPlace(false, true);
  EXPECT_EQ(c.GetHeight(), 1);
  EXPECT_EQ(Values(c), (std::vector<double>{9, 12}));
}

TEST_F(MatrixOperations, NormalizeLeavesZeroRowsAndColumnsZero) {
  TDoubleMatrix m = Make({3, 4, 0, 0}, 2, 2);
  // The first row has length 5 and becomes 0.6 and 0.8. The second has length 0, where dividing
  // would give NaN, and must come back as zeros.
  m.Normalize(true);
  ExpectNear(Values(m), {0.6, 0.8, 0, 0});
  TDoubleMatrix c = Make({0, 3, 0, 4}, 2, 2);
  c.Normalize(false);
  ExpectNear(Values(c), {0, 0.6, 0, 0.8});
}

TEST_F(MatrixOperations, FailedInPlaceFormsLeaveTheMatrixAlone) {
  TDoubleMatrix m = Make({1, 2, 3, 4}, 2, 2);
  TDoubleMatrix wrong(3, 3);
  // The wording does not matter in this test, only that something is raised. The 3 x 3 operand
  // fits neither the sum nor the product, and a 3 x 1 shape holds three of the four elements.
  EXPECT_NE(ErrorOf([&] { m.AddInplace(wrong); }), "(none)");
  EXPECT_NE(ErrorOf([&] { m.MultInPlaceT2(wrong); }), "(none)");
  EXPECT_NE(ErrorOf([&] { m.ReshapeInPlace(3, 1); }), "(none)");
  // Shape and values are both checked, since an in-place form that resized before checking its
  // argument could fail with the numbers half intact.
  EXPECT_EQ(m.GetWidth(), 2);
  EXPECT_EQ(Values(m), (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(MatrixOperations, RowsColumnsAndBlocks) {
  TDoubleMatrix m(3, 2);
  m.SetRow(1, std::vector<double>{1, 2, 3});
  // Overlaps the row just set, and the later call wins: the 1 at the start of row 1 becomes 8.
  m.SetColumn(0, std::vector<double>{9, 8});
  EXPECT_EQ(Values(m), (std::vector<double>{9, 0, 0, 8, 2, 3}));
  TDoubleMatrix src = Make({4, 5, 6, 7, 8, 9}, 3, 2);
  // The last argument picks the source row, here 7, 8, 9. The column call after it then replaces
  // the 9 with 4 and the 3 below it with 7.
  m.SetRow(0, src, 1);
  m.SetColumn(2, src, 0);
  EXPECT_EQ(Values(m), (std::vector<double>{7, 8, 4, 8, 2, 7}));
  // The arguments after the value are x, y, width and height: two cells from (1, 0) in a single
  // row.
  m.SetValue(0.5, 1, 0, 2, 1);
  EXPECT_EQ(Values(m), (std::vector<double>{7, 0.5, 0.5, 8, 2, 7}));

  // Source rows, columns and negative corners outside the matrices are refused, not read or written.
  EXPECT_EQ(ErrorOf([&] { m.SetRow(0, src, 2); }), "Error index out of bounds");
  EXPECT_EQ(ErrorOf([&] { m.SetRow(0, src, -1); }), "Error index out of bounds");
  EXPECT_EQ(ErrorOf([&] { m.SetColumn(0, src, 3); }), "Error index out of bounds");
  EXPECT_EQ(ErrorOf([&] { m.SetValue(1, -1, 0, 1, 1); }), "Dimension X Error");
  EXPECT_EQ(ErrorOf([&] { m.SetValue(1, 0, -1, 1, 1); }), "Dimension Y Error");
}

TEST_F(MatrixOperations, SubMatrices) {
  TDoubleMatrix m = Make({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3);
  // Ranges include both ends, and a start above the end runs backwards, here columns 2, 1, 0.
  EXPECT_EQ(Values(*m.SubColMtx(2, 0)), (std::vector<double>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
  // An index may be repeated, which copies the column again, and an empty row list stands for all
  // rows.
  Mtx twice = m.SubMtx(std::vector<int>{0, 0}, {});
  EXPECT_EQ(twice->GetWidth(), 2);
  EXPECT_EQ(Values(*twice), (std::vector<double>{1, 1, 4, 4, 7, 7}));
  // Columns 1 to 2 run forwards and rows 2 to 1 backwards, so the row with 8 and 9 comes before
  // the one with 5 and 6.
  EXPECT_EQ(Values(*m.SubMtx(1, 2, 2, 1)), (std::vector<double>{8, 9, 5, 6}));
  EXPECT_EQ(Values(*m.SubRowMtx(std::vector<int>{2})), (std::vector<double>{7, 8, 9}));
}

TEST_F(MatrixOperations, ReshapingAndTiling) {
  TDoubleMatrix m = Make({1, 2, 3, 4, 5, 6}, 2, 3);
  EXPECT_EQ(Values(*m.Reshape(3, 2, false)), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // True reads and fills by columns. The source is read as 1, 3, 5, 2, 4, 6 and put down in pairs,
  // so the new columns are (1, 3), (5, 2) and (4, 6).
  EXPECT_EQ(Values(*m.Reshape(3, 2, true)), (std::vector<double>{1, 5, 4, 3, 2, 6}));
  Mtx v = Make({1, 2, 3, 4}, 2, 2).AsVector();
  EXPECT_EQ(v->GetWidth(), 4);
  EXPECT_EQ(v->GetHeight(), 1);
  EXPECT_EQ(Values(*Make({1, 2, 3, 4}, 2, 2).AsVector(true)), (std::vector<double>{1, 3, 2, 4}));

  TDoubleMatrix column = Make({1, 2, 3, 4, 5, 6}, 1, 6);
  const double* data = column.StartElement();
  column.ReshapeInPlace(2, 3);
  EXPECT_EQ(column.StartElement(), data);
  // The line width is in bytes: two doubles take 16, so the rows lie back to back in the storage
  // that was kept.
  EXPECT_EQ(column.LineWidth(), 16);
  EXPECT_EQ(Values(column), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // Further operations walk the dense rows correctly.
  EXPECT_EQ(Values(*column.Transpose()), (std::vector<double>{1, 3, 5, 2, 4, 6}));

  TDoubleMatrix padded = Make({1, 2, 3, 4, 5, 6}, 3, 2);  // rows padded to 4 doubles
  // The padding after the first three values has to be closed up. Reading the storage straight
  // through would put a padding value where the 4 belongs.
  padded.ReshapeInPlace(2, 3);
  EXPECT_EQ(Values(padded), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  Mtx tiles = Make({1, 2, 3, 4}, 2, 2).RepeatMatrix(2, 3);
  EXPECT_EQ(tiles->GetWidth(), 4);
  EXPECT_EQ(tiles->GetHeight(), 6);
  // Two copies across and three down. The cell (3, 5) is the last of the last tile, and (2, 4) is
  // the first of that same tile.
  EXPECT_EQ(tiles->GetItems(3, 5), 4);
  EXPECT_EQ(tiles->GetItems(2, 4), 1);
}

TEST_F(MatrixOperations, Diagonals) {
  TDoubleMatrix m = Make({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3);
  // An integer argument is an offset, positive above the main diagonal and negative below it. A
  // bool selects a different overload, so Diag(1) and Diag(true) are not interchangeable.
  EXPECT_EQ(Values(*m.Diag(1)), (std::vector<double>{2, 6}));
  EXPECT_EQ(Values(*m.Diag(-1)), (std::vector<double>{4, 8}));
  // In a 3 x 3 matrix the offsets run from -2 to 2, as a diagonal at 3 or -3 would have no
  // elements.
  EXPECT_EQ(ErrorOf([&] { m.Diag(3); }), "Offset out of bounds");
  EXPECT_EQ(ErrorOf([&] { m.Diag(-3); }), "Offset out of bounds");
  // False returns the diagonal as a vector, while true keeps the square shape with zeros
  // elsewhere.
  EXPECT_EQ(Values(*m.Diag(false)), (std::vector<double>{1, 5, 9}));
  EXPECT_EQ(Values(*m.Diag(true)), (std::vector<double>{1, 0, 0, 0, 5, 0, 0, 0, 9}));
  EXPECT_EQ(m.Trace(), 15);

  // On a vector the call works the other way round and builds a matrix. An offset of 1 adds one
  // column, making two values 3 wide and 2 high with element i at x = i + 1, y = i.
  Mtx up = Make({1, 2}, 1, 2).Diag(1);
  EXPECT_EQ(up->GetWidth(), 3);
  EXPECT_EQ(up->GetHeight(), 2);
  EXPECT_EQ(Values(*up), (std::vector<double>{0, 1, 0, 0, 0, 2}));
  // A row vector is taken just as the column vector above, and the negative offset adds a row
  // instead of a column.
  Mtx down = Make({1, 2}, 2, 1).Diag(-1);
  EXPECT_EQ(down->GetWidth(), 2);
  EXPECT_EQ(down->GetHeight(), 3);
  EXPECT_EQ(Values(*down), (std::vector<double>{0, 0, 1, 0, 0, 2}));
  EXPECT_EQ(Values(*Make({3, 4}, 1, 2).Diag(true)), (std::vector<double>{3, 0, 0, 4}));
}

}  // namespace
}  // namespace matrix_operations_test
}  // namespace tidewell
