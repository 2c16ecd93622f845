// The dense matrix type: storage, window, copying, products, inversion and the satellite geometry road.

#include "matrix/double_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "matrix/matrix_library.h"
#include "matrix/tests/error_text.h"
#include "matrix/tests/matrix_oracle.h"

namespace tidewell {
namespace {

using test::TTestMatrix;

using test::ErrorOf;

// SubMatrix returns the current window row by row without line padding, so tests compare plain
// lists. A 5 x 3 matrix gives 15 values even though its 64-byte lines have room for 24.
std::vector<double> Values(const TDoubleMatrix& m) {
  return m.SubMatrix();
}

// The element list has to be dense and row by row, width times height long, because the
// constructor refuses a list of another size.
TDoubleMatrix FromTest(const TTestMatrix& t) {
  return TDoubleMatrix(t.Dense(), t.width, t.height);
}

// Only the window is carried over: the result has the window's size, and its data is replaced by
// the dense row-by-row values. A windowed operand can therefore go straight to the reference
// routines.
TTestMatrix ToTest(const TDoubleMatrix& m) {
  TTestMatrix t(m.GetWidth(), m.GetHeight());
  t.data = m.SubMatrix();
  return t;
}

class DoubleMatrix : public ::testing::Test {
 protected:
  // Google Test calls this once, before the first test of the suite, so the library is initialised
  // before a matrix operation runs here.
  static void SetUpTestSuite() { InitMatrixLibrary(); }
};

TEST_F(DoubleMatrix, ConstructionAndStorage) {
  // A default-constructed matrix is 1 x 1 holding 0, not empty. Tests that need a matrix without
  // data therefore call Clear() on it first.
  TDoubleMatrix unit;
  EXPECT_EQ(unit.GetWidth(), 1);
  EXPECT_EQ(unit.GetHeight(), 1);
  EXPECT_EQ(unit.GetItems(0, 0), 0);

  struct Shape {
    int w, h;
    TLineWidth lineWidth;
  };
  // Line widths are in bytes and rounded up to a multiple of 32: 4 doubles fill 32 exactly, 5 take
  // 40 and get 64, 2 take 16 and get 32. A single column is the exception and stays dense at 8.
  for (const Shape& s : {Shape{4, 3, 32}, Shape{5, 3, 64}, Shape{1, 3, 8}, Shape{2, 1, 32}}) {
    TDoubleMatrix m(s.w, s.h, 2.5);
    EXPECT_EQ(m.LineWidth(), s.lineWidth) << s.w << "x" << s.h;
    // The first element lies on a 32-byte boundary, for the unpadded single column as well as for
    // the padded shapes.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.StartElement()) % 32, 0u);
    EXPECT_EQ(Values(m), std::vector<double>(static_cast<std::size_t>(s.w * s.h), 2.5));
  }
  TDoubleMatrix zeros(3, 2);
  EXPECT_EQ(Values(zeros), std::vector<double>(6, 0.0));

  const TDoubleMatrix fromArray({1, 2, 3, 4, 5, 6}, 3, 2);
  EXPECT_EQ(fromArray.GetItems(2, 1), 6);
  const std::vector<double> data = {9, 1, 2, 3, 4};
  // The source may be longer than needed: a 2 x 2 matrix takes the first four of the five values
  // and ignores the rest.
  EXPECT_EQ(Values(*TDoubleMatrix::CreateDyn(data, 2, 2)), (std::vector<double>{9, 1, 2, 3}));
  // The extra argument is an offset into the source. Starting at index 1, the four values needed
  // end exactly at the last of the five.
  EXPECT_EQ(Values(*TDoubleMatrix::CreateDyn(data, 1, 2, 2)), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(Values(*TDoubleMatrix::CreateEye(3)), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // With a single point there is no step to divide by, and the result is the start value 5, not
  // the end value 9.
  EXPECT_EQ(Values(*TDoubleMatrix::CreateLinSpace(1, 5, 9)), (std::vector<double>{5}));
  EXPECT_EQ(Values(*TDoubleMatrix::CreateLinSpace(3, 0, 1)), (std::vector<double>{0, 0.5, 1}));
  const auto lin = TDoubleMatrix::CreateLinSpace(11, 0, 0.7);
  EXPECT_EQ(lin->GetWidth(), 1);
  EXPECT_EQ(lin->GetItems(0, 10), 0.7);  // exactly the end value
  const auto rand = TDoubleMatrix::CreateRand(20, 10);
  // The bounds start crossed over, lo at 1 and hi at 0, so that the values themselves set them.
  // The last check, lo < hi, rules out a generator that returns one constant.
  double lo = 1, hi = 0;
  for (double v : Values(*rand)) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, 0);
  EXPECT_LT(hi, 1);
  EXPECT_LT(lo, hi);

  // A malloc'ed block is taken over without copying and freed with the matrix.
  double* block = static_cast<double*>(std::malloc(6 * 8));
  for (int i = 0; i < 6; ++i) block[i] = i;
  // The second argument is the line width in bytes: 24 is three doubles with no padding, so item
  // (1, 1) is element 1 * 3 + 1 = 4 of the block. The matrix owns the block from here on, and the
  // test must not free it.
  TDoubleMatrix owner(block, 24, 3, 2);
  EXPECT_EQ(owner.StartElement(), block);
  EXPECT_EQ(owner.GetItems(1, 1), 4);
}

TEST_F(DoubleMatrix, ConstructionErrors) {
  const std::vector<double> four = {1, 2, 3, 4};
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  // Three of the cases miss by size. "array size" offers 4 values for 3 places, "dyn too short"
  // has 3 values left after offset 1 but needs 4, and the owned block is given 16 bytes a line
  // where three doubles take 24.
  const Case cases[] = {
      {"zero width", [] { TDoubleMatrix m(0, 3); }, "Dimension error"},
      {"negative height", [] { TDoubleMatrix m(3, -1, 1); }, "Dimension error"},
      {"array size", [&] { TDoubleMatrix m(four, 3, 1); }, "Dimension error"},
      {"dyn too short", [&] { TDoubleMatrix::CreateDyn(four, 1, 2, 2); }, "Dimension error"},
      {"dyn empty", [&] { TDoubleMatrix::CreateDyn(four, 0, 2); }, "Dimension error"},
      {"linspace empty", [] { TDoubleMatrix::CreateLinSpace(0, 1, 2); }, "Dimension error"},
      // The block is freed even though the construction fails (the leak checker watches this).
      {"owned line width", [] { TDoubleMatrix m(static_cast<double*>(std::malloc(64)), 16, 3, 2); }, "Dimension error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message) << c.what;
  // A negative length ends in a different exception type and message than the zero length in the
  // table, so a caller that handles one does not thereby handle the other.
  EXPECT_EQ(ErrorOf<EMatrixAssertionFailed>([] { TDoubleMatrix::CreateLinSpace(-1, 0, 1); }),
            "Error: initialized by negative len");
}

TEST_F(DoubleMatrix, ElementAccess) {
  const int n = 6;
  TDoubleMatrix m(4, n, 0);
  // Coordinates are x first, then y, so this fills the last column and leaves the other three at
  // 0.
  for (int y = 0; y < n; ++y) m.SetItems(3, y, -1.0);
  EXPECT_EQ(m.GetItems(3, 5), -1.0);
  // The vector index counts row by row over the width: 5 = 1 * 4 + 1. Index 7 = 1 * 4 + 3 below
  // falls in the last column and so reads the -1 set before.
  m.SetVecItem(5, 7.5);  // row 1, column 1
  EXPECT_EQ(m.GetItems(1, 1), 7.5);
  EXPECT_EQ(m.GetVecItem(7), -1.0);
  EXPECT_EQ(m.GetVecLen(), 24);
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  // The upper limits are tested at the first invalid position: x = 4 for width 4, y = n for n
  // rows, and index 24 for a length of 24.
  const Case outside[] = {
      {"x past width", [&] { m.GetItems(4, 0); }},     {"negative x", [&] { m.GetItems(-1, 0); }},
      {"y past height", [&] { m.SetItems(0, n, 1); }}, {"vec past end", [&] { m.GetVecItem(24); }},
      {"negative vec", [&] { m.SetVecItem(-1, 0); }},
  };
  for (const Case& c : outside) EXPECT_EQ(ErrorOf(c.call), "Dimension error") << c.what;
}

TEST_F(DoubleMatrix, WindowOverTheStorage) {
  TDoubleMatrix m({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3);
  // Arguments are x, y, width and height. Coordinates then count from the window's corner, so item
  // (0, 0) is the stored item (1, 1), which is 5.
  m.SetSubMatrix(1, 1, 2, 2);
  EXPECT_EQ(m.GetWidth(), 2);
  EXPECT_EQ(m.GetItems(0, 0), 5);
  EXPECT_EQ(Values(m), (std::vector<double>{5, 6, 8, 9}));
  // Column 2 exists in the 3 x 3 storage but lies outside the 2 wide window. Bounds follow the
  // window, not the storage.
  EXPECT_EQ(ErrorOf([&] { m.GetItems(2, 0); }), "Dimension error");
  // The start plus the size must fit the storage: 2 + 2 = 4 exceeds the width of 3 here, and the
  // height in the next check. A negative width is reported as an x error too.
  EXPECT_EQ(ErrorOf([&] { m.SetSubMatrix(2, 0, 2, 1); }), "Dimension x error");
  EXPECT_EQ(ErrorOf([&] { m.SetSubMatrix(0, 2, 1, 2); }), "Dimension y error");
  EXPECT_EQ(ErrorOf([&] { m.SetSubMatrix(1, 0, -1, 1); }), "Dimension x error");
  EXPECT_EQ(m.GetItems(0, 0), 5);  // a failed move keeps the window
  // Operations see the window only.
  const auto t = m.Transpose();
  EXPECT_EQ(Values(*t), (std::vector<double>{5, 8, 6, 9}));
  const auto c = m.Clone();
  EXPECT_EQ(Values(*c), (std::vector<double>{5, 6, 8, 9}));
  EXPECT_EQ(ErrorOf([&] { m.TransposeInPlace(); }), "Operation only allowed on full matrices");
  // Moving the window does not touch the storage, so the full view shows the original values
  // again. This call is also what lifts the ban on full-matrix operations such as
  // TransposeInPlace.
  m.UseFullMatrix();
  EXPECT_EQ(m.GetWidth(), 3);
  EXPECT_EQ(m.GetItems(0, 0), 1);
}

TEST_F(DoubleMatrix, SizeChanges) {
  TDoubleMatrix m({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3);
  m.SetWidthHeight(3, 3);  // same size: contents kept
  EXPECT_EQ(m.GetItems(2, 2), 9);
  // Resize keeps the overlap of old and new shape and fills the rest with 0: the first two columns
  // of the three rows survive, and the fourth row is new.
  m.Resize(2, 4);
  EXPECT_EQ(Values(m), (std::vector<double>{1, 2, 4, 5, 7, 8, 0, 0}));
  // Unlike Resize, a change through SetHeight does not keep the contents. All four items are 0
  // afterwards, although the old matrix had values in those places.
  m.SetHeight(2);
  EXPECT_EQ(Values(m), (std::vector<double>{0, 0, 0, 0}));
  m.SetWidth(5);
  EXPECT_EQ(m.GetWidth(), 5);
  EXPECT_EQ(ErrorOf([&] { m.Resize(0, 2); }), "Width and height need to be greater than 0");
  EXPECT_EQ(ErrorOf([&] { m.SetWidthHeight(2, 0); }), "Dimension error");

  // Resizing copies from the window.
  TDoubleMatrix w({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3);
  w.SetSubMatrix(1, 1, 2, 2);
  // The window holds 5, 6 over 8, 9. Its first row is kept and the third column filled with 0;
  // reading the full storage instead would give 1, 2, 3.
  w.Resize(3, 1);
  EXPECT_EQ(Values(w), (std::vector<double>{5, 6, 0}));

  // Clear leaves a 0 x 0 matrix with a null start element. Item access then fails the ordinary
  // bounds check instead of reaching the null storage.
  m.Clear();
  EXPECT_EQ(m.GetWidth(), 0);
  EXPECT_EQ(m.StartElement(), nullptr);
  EXPECT_EQ(ErrorOf([&] { m.GetItems(0, 0); }), "Dimension error");
}

TEST_F(DoubleMatrix, CopyingAndTakingOver) {
  TDoubleMatrix source({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3);
  source.SetName("geometry");
  source.SetSubMatrix(0, 1, 2, 2);

  TDoubleMatrix whole;
  whole.Assign(source);  // the whole storage, and the window with it
  EXPECT_EQ(whole.Name(), "geometry");
  EXPECT_EQ(Values(whole), (std::vector<double>{4, 5, 7, 8}));
  // Opening the copy to its full size shows what was copied: nine elements here, but only four
  // below, where Assign was told to take the window alone.
  whole.UseFullMatrix();
  EXPECT_EQ(whole.GetVecLen(), 9);

  TDoubleMatrix window;
  window.Assign(source, true);  // only the window
  EXPECT_EQ(window.GetWidth(), 2);
  EXPECT_EQ(Values(window), (std::vector<double>{4, 5, 7, 8}));
  window.UseFullMatrix();
  EXPECT_EQ(window.GetVecLen(), 4);
  // Source and target share one storage here, so the values have to be read before that storage is
  // replaced or released.
  window.Assign(window, true);  // a copy of itself is still itself
  EXPECT_EQ(Values(window), (std::vector<double>{4, 5, 7, 8}));

  window.Assign(std::vector<double>{1, 2, 3}, 1, 3);
  EXPECT_EQ(window.GetWidth(), 1);
  EXPECT_EQ(ErrorOf([&] { window.AssignDyn(std::vector<double>{1, 2, 3}, 2, 2); }), "Dimension error");

  TDoubleMatrix target(4, 4, 0);
  TDoubleMatrix patch({1, 2, 3, 4}, 2, 2);
  // The patch goes in at column 2, row 1, so its last item (1, 1) lands on (3, 2). Item (1, 1) of
  // the target lies just left of it and stays 0.
  target.AssignSubMatrix(patch, 2, 1);
  EXPECT_EQ(target.GetItems(3, 2), 4);
  EXPECT_EQ(target.GetItems(1, 1), 0);
  // The patch has to fit completely: 3 + 2 = 5 exceeds the width of 4. It is refused, not clipped.
  EXPECT_EQ(ErrorOf([&] { target.AssignSubMatrix(patch, 3, 0); }), "Dimension error");
  EXPECT_EQ(ErrorOf([&] { target.AssignSubMatrix(patch, -1, 0); }), "Dimension error");

  TDoubleMatrix donor({1, 2, 3, 4, 5, 6}, 3, 2);
  // The address is noted before the transfer because the donor's start element is null afterwards.
  // TakeOver leaves the donor as Clear would: 0 x 0 and without data.
  double* storage = donor.StartElement();
  target.TakeOver(donor);
  EXPECT_EQ(target.StartElement(), storage);  // moved, not copied
  EXPECT_EQ(target.GetWidth(), 3);
  EXPECT_EQ(donor.GetWidth(), 0);
  EXPECT_EQ(donor.GetHeight(), 0);
  EXPECT_EQ(donor.StartElement(), nullptr);
  EXPECT_EQ(ErrorOf([&] { donor.GetItems(0, 0); }), "Dimension error");
}

TEST_F(DoubleMatrix, Appending) {
  TDoubleMatrix m({1, 2, 3, 4}, 2, 2);
  // With true the other matrix is joined on the right, so each row grows by one: 1, 2, 5 and 3, 4,
  // 6. With false, as in the next call, it is added below, and the widths must agree.
  m.Append(TDoubleMatrix({5, 6}, 1, 2), true);
  EXPECT_EQ(Values(m), (std::vector<double>{1, 2, 5, 3, 4, 6}));
  m.Append(TDoubleMatrix({7, 8, 9}, 3, 1), false);
  EXPECT_EQ(Values(m), (std::vector<double>{1, 2, 5, 3, 4, 6, 7, 8, 9}));
  // The matrix grows from three rows to six, so the old last row 7, 8, 9 appears again as row 5.
  // Reading the argument after the resize would read the changed matrix.
  m.Append(m, false);  // itself, read before the resize
  EXPECT_EQ(m.GetHeight(), 6);
  EXPECT_EQ(m.GetItems(2, 5), 9);
  EXPECT_EQ(ErrorOf([&] { m.Append(TDoubleMatrix(1, 2), true); }), "Dimension error, number of rows are not equal");
  EXPECT_EQ(ErrorOf([&] { m.Append(TDoubleMatrix(2, 1), false); }), "Dimension error, number of columns are not equal");
}

TEST_F(DoubleMatrix, Transposition) {
  const int n = 7;
  // Each item encodes its own place as 10 * y + x, so a wrong index shows in the value. Item (5,
  // 2) of the transpose comes from column 2, row 5 and must be 52.
  TDoubleMatrix g(4, n, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < 4; ++x) g.SetItems(x, y, 10 * y + x);
  const auto t = g.Transpose();
  EXPECT_EQ(t->GetWidth(), n);
  EXPECT_EQ(t->GetHeight(), 4);
  EXPECT_EQ(t->GetItems(5, 2), 52);

  g.TransposeInPlace();
  EXPECT_EQ(g.GetWidth(), n);
  EXPECT_EQ(g.GetItems(5, 2), 52);

  // A dense column becomes a row without moving, and back.
  auto column = TDoubleMatrix::CreateLinSpace(5, 1, 5);
  // A single column has no padding between its items, so its memory already has the layout of a
  // dense row. The unchanged address shows that only the dimensions and line width are rewritten.
  double* storage = column->StartElement();
  column->TransposeInPlace();
  EXPECT_EQ(column->GetWidth(), 5);
  EXPECT_EQ(column->GetHeight(), 1);
  EXPECT_EQ(column->StartElement(), storage);
  EXPECT_EQ(Values(*column), (std::vector<double>{1, 2, 3, 4, 5}));
  column->TransposeInPlace();
  EXPECT_EQ(column->GetWidth(), 1);
  // Turning back restores the 8-byte line of a single column. A line width left over from the row
  // form would send item (0, 4) to the wrong address.
  EXPECT_EQ(column->LineWidth(), 8);
  EXPECT_EQ(column->GetItems(0, 4), 5);

  TDoubleMatrix empty;
  empty.Clear();
  EXPECT_EQ(ErrorOf([&] { empty.Transpose(); }), "No data assigned");
  EXPECT_EQ(ErrorOf([&] { empty.TransposeInPlace(); }), "No data assigned");
}

TEST_F(DoubleMatrix, ProductsAgreeWithReferenceBlas) {
  // The fixed seed makes the engine deliver the same sequence in each run, so a failing shape can
  // be reproduced.
  std::mt19937_64 rng(201);
  struct Shape {
    int rows, inner, cols;
  };
  for (const Shape& s :
       {Shape{1, 1, 1}, Shape{3, 4, 5}, Shape{33, 48, 31}, Shape{130, 129, 128}, Shape{513, 20, 513}}) {
    // RandomMatrix takes the width first: a is inner wide and rows high, b is cols wide and inner
    // high. The width of the left factor equals the height of the right, as the product requires.
    const TTestMatrix a = test::RandomMatrix(s.inner, s.rows, rng), b = test::RandomMatrix(s.cols, s.inner, rng);
    const TDoubleMatrix ma = FromTest(a), mb = FromTest(b);
    const auto product = ma.Mult(mb);
    test::ExpectProductClose(ToTest(*product), a, false, b, false, 4);
    TDoubleMatrix inPlace = FromTest(a);
    inPlace.MultInPlace(mb);
    EXPECT_EQ(inPlace.GetWidth(), s.cols);
    EXPECT_EQ(inPlace.GetHeight(), s.rows);
    // The in-place product must equal the function form exactly, with no tolerance. Only the
    // function form is measured against the reference product.
    EXPECT_EQ(Values(inPlace), Values(*product));
  }
  // Windows into larger matrices.
  TDoubleMatrix big = FromTest(test::RandomMatrix(9, 8, rng));
  // The windows are chosen to fit each other: 5 wide and 6 high here, 3 wide and 5 high for the
  // other. The full matrices, 9 wide against 9 high, would multiply too, so the comparison would
  // expose a window that was ignored.
  big.SetSubMatrix(2, 1, 5, 6);
  TDoubleMatrix other = FromTest(test::RandomMatrix(7, 9, rng));
  other.SetSubMatrix(1, 2, 3, 5);
  test::ExpectProductClose(ToTest(*big.Mult(other)), ToTest(big), false, ToTest(other), false, 4);

  TDoubleMatrix a(3, 2), b(2, 3), empty;
  empty.Clear();
  // A mismatch stops in the product kernel's precondition; MultInPlace checks it itself.
  EXPECT_EQ(ErrorOf<EMatrixAssertionFailed>([&] { a.Mult(a); }), "Dimension error");
  EXPECT_EQ(ErrorOf([&] { empty.Mult(a); }), "No data assigned");
  EXPECT_EQ(ErrorOf([&] { a.Mult(empty); }), "No data assigned");
  EXPECT_EQ(ErrorOf([&] { a.MultInPlace(a); }), "Dimension error");
  EXPECT_EQ(ErrorOf([&] { empty.MultInPlace(a); }), "No data assigned");
  // The window is 2 wide and b is 3 high, so the sizes do not match either. The message shows that
  // the full-matrix check comes before the size check.
  a.SetSubMatrix(0, 0, 2, 2);
  EXPECT_EQ(ErrorOf([&] { a.MultInPlace(b); }), "Operation only allowed on full matrices");
}

TEST_F(DoubleMatrix, Inversion) {
  auto eye = TDoubleMatrix::CreateEye(4);
  EXPECT_EQ(eye->InvertInPlace(), TLinEquResult::leOk);
  EXPECT_EQ(Values(*eye), Values(*TDoubleMatrix::CreateEye(4)));

  std::mt19937_64 rng(203);
  const TTestMatrix a = test::RandomMatrix(40, 40, rng);
  TDoubleMatrix m = FromTest(a);
  std::vector<int> seen;
  m.SetLineEQProgress([&](int p) { seen.push_back(p); });
  ASSERT_EQ(m.InvertInPlace(), TLinEquResult::leOk);
  // The progress callback must end with 100 on a successful inversion; what it reports in between
  // is not fixed here.
  EXPECT_EQ(seen.back(), 100);
  const TTestMatrix want = test::OracleInverse(a);
  const TTestMatrix got = ToTest(m);
  for (std::size_t i = 0; i < got.data.size(); ++i) EXPECT_NEAR(got.data[i], want.data[i], 1e-10);

  // Function and out forms.
  const TDoubleMatrix original = FromTest(a);
  const auto inverse = original.Invert();
  EXPECT_EQ(Values(*inverse), Values(m));
  // The out pointer starts with a matrix in it, so finding it null afterwards proves that a failed
  // inversion resets it instead of leaving the old object behind.
  std::unique_ptr<TDoubleMatrix> out = std::make_unique<TDoubleMatrix>();
  TDoubleMatrix singular({1, 2, 2, 4}, 2, 2);
  EXPECT_EQ(singular.Invert(out), TLinEquResult::leSingular);
  EXPECT_EQ(out, nullptr);
  // A singular matrix is reported in two ways: this form has no result code and throws, while the
  // out form and InvertInPlace return leSingular. In place, the original values must survive the
  // failure.
  EXPECT_EQ(ErrorOf<ELinEQSingularException>([&] { singular.Invert(); }), "Singular matrix");
  EXPECT_EQ(singular.InvertInPlace(), TLinEquResult::leSingular);
  EXPECT_EQ(Values(singular), (std::vector<double>{1, 2, 2, 4}));

  // Only the window is inverted, and the result replaces the matrix.
  TDoubleMatrix windowed({9, 9, 9, 9, 2, 0, 9, 0, 4}, 3, 3);
  // The window covers 2, 0 over 0, 4, whose inverse is 0.5, 0 over 0, 0.25. The nines lie outside
  // and would spoil the result if they were read. Afterwards the matrix itself is 2 wide.
  windowed.SetSubMatrix(1, 1, 2, 2);
  ASSERT_EQ(windowed.InvertInPlace(), TLinEquResult::leOk);
  EXPECT_EQ(windowed.GetWidth(), 2);
  EXPECT_EQ(Values(windowed), (std::vector<double>{0.5, 0, 0, 0.25}));

  TDoubleMatrix wide(4, 3), empty;
  empty.Clear();
  EXPECT_EQ(ErrorOf([&] { wide.InvertInPlace(); }), "Operation only allowed on square matrices");
  EXPECT_EQ(ErrorOf([&] { wide.Invert(); }), "Operation only allowed on square matrices");
  EXPECT_EQ(ErrorOf([&] { empty.InvertInPlace(); }), "No data assigned");
}

TEST_F(DoubleMatrix, DeterminantAndLinearSystems) {
  // The first pivot position holds 0, so elimination needs a row exchange. Each exchange flips the
  // sign, which gives -1 where a lost flip would give 1.
  EXPECT_EQ(TDoubleMatrix({0, 1, 1, 0}, 2, 2).Determinant(), -1);
  TDoubleMatrix wide(3, 2), empty;
  empty.Clear();
  EXPECT_EQ(ErrorOf([&] { wide.Determinant(); }), "Determinant only allowed on square matrices");
  EXPECT_EQ(ErrorOf([&] { empty.Determinant(); }), "No data assigned");

  const TDoubleMatrix a({4, -2, 1, -2, 4, -2, 1, -2, 4}, 3, 3);
  // Each column is a right-hand side of its own: 11, -16, 17 and 3, 6, -8. They are solved in one
  // call, and the solution has the same shape, 2 wide and 3 high.
  const TDoubleMatrix b({11, 3, -16, 6, 17, -8}, 2, 3);
  const auto x = a.SolveLinEQ(b, 2);
  // Multiplying the solution back by the coefficients must reproduce the right-hand sides, which
  // tests it without a second solver.
  const auto back = a.Mult(*x);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(back->GetItems(c, r), b.GetItems(c, r), 1e-13);
  const std::vector<double> unrefined = Values(*a.SolveLinEQ(b)), refined = Values(*x);
  for (std::size_t i = 0; i < refined.size(); ++i) EXPECT_NEAR(unrefined[i], refined[i], 1e-14);

  TDoubleMatrix coefficients({4, -2, 1, -2, 4, -2, 1, -2, 4}, 3, 3);
  // The solution replaces the coefficients, so the object changes from 3 x 3 to 2 wide and 3 high.
  // A caller who still needs the coefficients has to use SolveLinEQ.
  coefficients.SolveLinEQInPlace(b, 2);
  EXPECT_EQ(coefficients.GetWidth(), 2);
  EXPECT_EQ(coefficients.GetHeight(), 3);
  EXPECT_EQ(Values(coefficients), Values(*x));

  TDoubleMatrix singular({1, 2, 2, 4}, 2, 2);
  // The right-hand side is all zeros, for which x = 0 would be a solution, yet the system is
  // refused because the verdict concerns the coefficients. The text also differs from the
  // "Singular matrix" of Invert.
  EXPECT_EQ(ErrorOf<ELinEQSingularException>([&] { singular.SolveLinEQ(TDoubleMatrix(1, 2)); }), "Matrix is singular");
  EXPECT_EQ(ErrorOf<ELinEQSingularException>([&] { singular.SolveLinEQInPlace(TDoubleMatrix(1, 2)); }),
            "Matrix is singular");
  EXPECT_EQ(Values(singular), (std::vector<double>{1, 2, 2, 4}));
  EXPECT_EQ(ErrorOf([&] { a.SolveLinEQ(TDoubleMatrix(1, 2)); }), "Dimension error");
  // Here the row counts agree, 2 and 2, so what is refused is the coefficient matrix that is not
  // square.
  EXPECT_EQ(ErrorOf([&] { wide.SolveLinEQ(TDoubleMatrix(1, 2)); }), "Dimension error");
  EXPECT_EQ(ErrorOf([&] { empty.SolveLinEQ(a); }), "No data assigned");
}

// The satellite model's use: G (4 wide, one row per satellite: line of sight and -1), then G^T G inverted;
// its diagonal gives the dilutions of precision.
std::unique_ptr<TDoubleMatrix> Geometry(const std::vector<std::pair<double, double>>& azimuthElevationDegrees) {
  const int n = static_cast<int>(azimuthElevationDegrees.size());
  auto g = std::make_unique<TDoubleMatrix>(4, n, 0);
  for (int y = 0; y < n; ++y) {
    // The angles come in degrees, and the standard functions take radians.
    const double az = azimuthElevationDegrees[y].first * M_PI / 180,
                 el = azimuthElevationDegrees[y].second * M_PI / 180;
    // Azimuth 0 points along the second column and 90 degrees along the first; elevation 90 leaves
    // only the third. The three parts form a unit vector, since cos² + sin² = 1 holds for both
    // angles.
    g->SetItems(0, y, std::cos(el) * std::sin(az));
    g->SetItems(1, y, std::cos(el) * std::cos(az));
    g->SetItems(2, y, std::sin(el));
    g->SetItems(3, y, -1.0);
  }
  return g;
}

TEST_F(DoubleMatrix, SatelliteGeometryRoad) {
  std::mt19937_64 rng(207);
  std::uniform_real_distribution<double> azimuth(0, 360), elevation(5, 90);
  for (int sats = 4; sats <= 12; ++sats)
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<std::pair<double, double>> view;
      for (int i = 0; i < sats; ++i) view.emplace_back(azimuth(rng), elevation(rng));
      const auto g = Geometry(view);
      IMatrix normal(g->Transpose());
      // The transpose is one column per satellite wide and 4 high, so the product with G is 4 x 4
      // however many satellites are in view.
      normal->MultInPlace(*g);
      ASSERT_EQ(normal->GetWidth(), 4);
      ASSERT_EQ(normal->GetHeight(), 4);
      // G^T G is symmetric, and the mirrored items are compared exactly, not within a tolerance:
      // both must come out of the product rounded the same way.
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < r; ++c) EXPECT_EQ(normal->GetItems(c, r), normal->GetItems(r, c));
      const TTestMatrix want = test::OracleInverse(ToTest(*normal));
      // The norm of the matrix times the norm of its inverse is the condition number, which bounds
      // how much rounding errors can grow. The tolerance below scales with it, so an unfavourable
      // geometry gets a wider margin and a good one stays strict.
      const double condition = test::NormInf(ToTest(*normal)) * test::NormInf(want);
      ASSERT_EQ(normal->InvertInPlace(), TLinEquResult::leOk) << sats << " satellites, condition " << condition;
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(normal->GetItems(k, k), want(k, k), 16 * test::kEps * condition * std::fabs(want(k, k)));
    }
}

// Three satellites cannot fix position and clock: G^T G is singular, whatever rounding makes of it. The
// inversion must say so and leave the matrix alone, so the model keeps its previous dilutions.
TEST_F(DoubleMatrix, ThreeSatellitesAreSingular) {
  std::mt19937_64 rng(211);
  std::uniform_real_distribution<double> azimuth(0, 360), elevation(5, 90);
  for (int trial = 0; trial < 2000; ++trial) {
    // Three rows give G a rank of at most 3, so the 4 x 4 product cannot have full rank. Rounding
    // may still leave a tiny nonzero last pivot, so a test for an exact zero would not be enough.
    const auto g =
        Geometry({{azimuth(rng), elevation(rng)}, {azimuth(rng), elevation(rng)}, {azimuth(rng), elevation(rng)}});
    IMatrix normal(g->Transpose());
    normal->MultInPlace(*g);
    const std::vector<double> before = Values(*normal);
    ASSERT_EQ(normal->InvertInPlace(), TLinEquResult::leSingular) << "trial " << trial;
    ASSERT_EQ(Values(*normal), before);
  }
}

// Badly scaled matrices that solve exactly are solved and inverted, not refused as singular.
TEST_F(DoubleMatrix, BadlyScaledMatricesSolveAndInvert) {
  // The diagonal entries differ by a factor of 1e20, but each equation stands alone and gives 1. A
  // singularity test that measured pivots against the largest entry of the whole matrix would
  // refuse this.
  const TDoubleMatrix system({1e10, 0, 0, 1e-10}, 2, 2);
  EXPECT_EQ(Values(*system.SolveLinEQ(TDoubleMatrix({1e10, 1e-10}, 1, 2))), (std::vector<double>{1, 1}));
  // The expected value is written as a division because the comparison is exact, and the rounded
  // quotient need not equal the literal 1e17.
  EXPECT_EQ(Values(*TDoubleMatrix({1, 0, 0, 1e-17}, 2, 2).Invert()), (std::vector<double>{1, 0, 0, 1 / 1e-17}));
  TDoubleMatrix tiny({1, 0, 0, 1e-300}, 2, 2);
  ASSERT_EQ(tiny.InvertInPlace(), TLinEquResult::leOk);
  EXPECT_EQ(tiny.GetItems(1, 1), 1 / 1e-300);
  // Their determinants are plain numbers however the pivots' running product would overflow or underflow.
  for (const std::vector<double>& d :
       {std::vector<double>{1e200, 1e200, 1e-200, 1e-200}, std::vector<double>{1e-200, 1e-200, 1e200, 1e200}}) {
    // The true determinant is 1, but multiplying the pivots in order passes through 1e400 in the
    // first case, beyond the double range, and through 1e-400 in the second, which becomes 0.
    // Neither could be recovered by the later factors.
    TDoubleMatrix m(4, 4);
    for (int i = 0; i < 4; ++i) m.SetItems(i, i, d[i]);
    EXPECT_NEAR(m.Determinant(), 1.0, 1e-15);
    EXPECT_NE(m.Invert(), nullptr);
  }
}

// Near the threshold of singularity the matrix type gives one verdict: a matrix whose system solves also
// inverts, and one that is refused is refused by both (Hilbert and Vandermonde matrices of orders around it).
TEST_F(DoubleMatrix, SolvingAndInvertingAgreeNearSingularity) {
  // The test does not fix the order at which refusal begins. It demands only that solving and
  // inverting change their verdict together.
  for (int n = 9; n <= 14; ++n) {
    TDoubleMatrix hilbert(n, n), vandermonde(n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        hilbert.SetItems(x, y, 1.0 / (x + y + 1));
        // Row y holds the falling powers of y + 1 and ends with 1: for n = 9 the second row runs
        // from 256 down to 1.
        vandermonde.SetItems(x, y, std::pow(y + 1.0, n - 1 - x));
      }
    for (TDoubleMatrix* m : {&hilbert, &vandermonde}) {
      SCOPED_TRACE((m == &hilbert ? "Hilbert " : "Vandermonde ") + std::to_string(n));
      bool solves = true;
      try {
        // Only the singularity exception counts as a verdict; a different exception leaves the
        // loop and fails the test.
        m->SolveLinEQ(TDoubleMatrix(1, n, 1.0), 1);
      } catch (const ELinEQSingularException&) {
        solves = false;
      }
      std::unique_ptr<TDoubleMatrix> inverse;
      EXPECT_EQ(m->Invert(inverse) == TLinEquResult::leOk, solves);
      // Determinant does not apply the singularity verdict: it must be nonzero even for orders
      // that the solver and the inversion refuse.
      EXPECT_EQ(m->Determinant() != 0, true);  // the determinant is asked for its value all the same
    }
  }
}

// A derived matrix class makes the function-style results of its own class.
class TTaggedMatrix : public TDoubleMatrix {
 public:
  using TDoubleMatrix::TDoubleMatrix;
  // The base class obtains its result objects through this virtual factory, so overriding it is
  // enough to give transposes, products, clones, inverses and solutions the derived class.
  std::unique_ptr<TDoubleMatrix> ResultClass(int aWidth, int aHeight) const override {
    return std::make_unique<TTaggedMatrix>(aWidth, aHeight);
  }
};

TEST_F(DoubleMatrix, ResultsTakeTheClassOfTheMatrix) {
  // The matrix has to be invertible, because Invert and SolveLinEQ throw on a singular one and
  // would return no object to inspect. It also serves as its own right-hand side.
  const TTaggedMatrix m({2, 0, 0, 4}, 2, 2);
  EXPECT_NE(dynamic_cast<TTaggedMatrix*>(m.Transpose().get()), nullptr);
  EXPECT_NE(dynamic_cast<TTaggedMatrix*>(m.Mult(m).get()), nullptr);
  EXPECT_NE(dynamic_cast<TTaggedMatrix*>(m.Clone().get()), nullptr);
  EXPECT_NE(dynamic_cast<TTaggedMatrix*>(m.Invert().get()), nullptr);
  EXPECT_NE(dynamic_cast<TTaggedMatrix*>(m.SolveLinEQ(m).get()), nullptr);
}

// A derived class that redefines every operation the matrix type declares virtual; each override notes its name
// and hands on to the base. `override` on each makes the build fail when an operation is not virtual; the calls
// through IMatrix show the override is reached, also from the class's own operations built on others.
class TOverridingMatrix : public TDoubleMatrix {
 public:
  using TDoubleMatrix::TDoubleMatrix;
  // The list is mutable because const operations such as Add and Mult record themselves too.
  // Entries stand in call order, so the first is the operation the caller asked for.
  mutable std::vector<std::string> calls;

// The note must come before the call to the base. Otherwise an operation that runs another
// override inside would be recorded after it, and the first entry would be wrong.
#define TW_NOTE(name) calls.push_back(name)
  // The factory leaves no note, so the lists compared below hold operations only. Each result
  // starts with an empty list of its own.
  std::unique_ptr<TDoubleMatrix> ResultClass(int aWidth, int aHeight) const override {
    return std::make_unique<TOverridingMatrix>(aWidth, aHeight);
  }
  TQRResult QRDecompose(std::unique_ptr<TDoubleMatrix>& R, std::unique_ptr<TDoubleMatrix>& tau) const override {
    TW_NOTE("QRDecompose");
    return TDoubleMatrix::QRDecompose(R, tau);
  }
  void AddInplace(const TDoubleMatrix& Value) override {
    TW_NOTE("AddInplace");
    // The qualified name switches virtual dispatch off for this call. Without it the override
    // would call itself endlessly.
    TDoubleMatrix::AddInplace(Value);
  }
  // Declaring this overload hides the inherited ones of the same name, so the using-declaration
  // after it makes them visible again.
  std::unique_ptr<TDoubleMatrix> Add(const TDoubleMatrix& Value) const override {
    TW_NOTE("Add");
    return TDoubleMatrix::Add(Value);
  }
  using TDoubleMatrix::Add;
  void SubInPlace(const TDoubleMatrix& Value) override {
    TW_NOTE("SubInPlace");
    TDoubleMatrix::SubInPlace(Value);
  }
  std::unique_ptr<TDoubleMatrix> Sub(const TDoubleMatrix& Value) const override {
    TW_NOTE("Sub");
    return TDoubleMatrix::Sub(Value);
  }
  void MultInPlace(const TDoubleMatrix& Value) override {
    TW_NOTE("MultInPlace");
    // Only this outer call is bound to the base. Inside it the base calls Mult virtually, which is
    // why one in-place product leaves two notes.
    TDoubleMatrix::MultInPlace(Value);
  }
  std::unique_ptr<TDoubleMatrix> Mult(const TDoubleMatrix& Value) const override {
    TW_NOTE("Mult");
    return TDoubleMatrix::Mult(Value);
  }
  void MultInPlaceT1(const TDoubleMatrix& Value) override {
    TW_NOTE("MultInPlaceT1");
    TDoubleMatrix::MultInPlaceT1(Value);
  }
  std::unique_ptr<TDoubleMatrix> MultT1(const TDoubleMatrix& Value) const override {
    TW_NOTE("MultT1");
    return TDoubleMatrix::MultT1(Value);
  }
  void MultInPlaceT2(const TDoubleMatrix& Value) override {
    TW_NOTE("MultInPlaceT2");
    TDoubleMatrix::MultInPlaceT2(Value);
  }
  std::unique_ptr<TDoubleMatrix> MultT2(const TDoubleMatrix& Value) const override {
    TW_NOTE("MultT2");
    return TDoubleMatrix::MultT2(Value);
  }
  void ElementWiseMultInPlace(const TDoubleMatrix& Value) override {
    TW_NOTE("ElementWiseMultInPlace");
    TDoubleMatrix::ElementWiseMultInPlace(Value);
  }
  std::unique_ptr<TDoubleMatrix> ElementWiseMult(const TDoubleMatrix& Value) const override {
    TW_NOTE("ElementWiseMult");
    return TDoubleMatrix::ElementWiseMult(Value);
  }
  void ElementWiseDivInPlace(const TDoubleMatrix& Value) override {
    TW_NOTE("ElementWiseDivInPlace");
    TDoubleMatrix::ElementWiseDivInPlace(Value);
  }
  std::unique_ptr<TDoubleMatrix> ElementWiseDiv(const TDoubleMatrix& Value) const override {
    TW_NOTE("ElementWiseDiv");
    return TDoubleMatrix::ElementWiseDiv(Value);
  }
  void AddAndScaleInPlace(double Offset, double Scale) override {
    TW_NOTE("AddAndScaleInPlace");
    TDoubleMatrix::AddAndScaleInPlace(Offset, Scale);
  }
  std::unique_ptr<TDoubleMatrix> AddAndScale(double Offset, double Scale) const override {
    TW_NOTE("AddAndScale");
    return TDoubleMatrix::AddAndScale(Offset, Scale);
  }
  std::unique_ptr<TDoubleMatrix> Median(bool RowWise) const override {
    TW_NOTE("Median");
    return TDoubleMatrix::Median(RowWise);
  }
  void SortInPlace(bool RowWise) override {
    TW_NOTE("SortInPlace");
    TDoubleMatrix::SortInPlace(RowWise);
  }
  void ElementwiseFuncInPlace(const TMatrixFunc& func) override {
    TW_NOTE("ElementwiseFuncInPlace");
    TDoubleMatrix::ElementwiseFuncInPlace(func);
  }
  std::unique_ptr<TDoubleMatrix> ElementwiseFunc(const TMatrixFunc& func) const override {
    TW_NOTE("ElementwiseFunc");
    return TDoubleMatrix::ElementwiseFunc(func);
  }
  // This overload differs from the previous pair only in the callback type, so its note carries a
  // suffix. Without it a call that reached the wrong overload would still match.
  void ElementwiseFuncInPlace(const TMatrixMtxRefFunc& func) override {
    TW_NOTE("ElementwiseFuncInPlace (reference)");
    TDoubleMatrix::ElementwiseFuncInPlace(func);
  }
  std::unique_ptr<TDoubleMatrix> ElementwiseFunc(const TMatrixMtxRefFunc& func) const override {
    TW_NOTE("ElementwiseFunc (reference)");
    return TDoubleMatrix::ElementwiseFunc(func);
  }
  std::unique_ptr<TDoubleMatrix> SolveLinEQ(const TDoubleMatrix& Value, int numRefinements) const override {
    TW_NOTE("SolveLinEQ");
    return TDoubleMatrix::SolveLinEQ(Value, numRefinements);
  }
  void SolveLinEQInPlace(const TDoubleMatrix& Value, int numRefinements) override {
    TW_NOTE("SolveLinEQInPlace");
    TDoubleMatrix::SolveLinEQInPlace(Value, numRefinements);
  }
  TQRResult SolveLeastSquaresInPlace(std::unique_ptr<TDoubleMatrix>& x, const TDoubleMatrix& b) override {
    TW_NOTE("SolveLeastSquaresInPlace");
    return TDoubleMatrix::SolveLeastSquaresInPlace(x, b);
  }
  TQRResult SolveLeastSquares(std::unique_ptr<TDoubleMatrix>& x, const TDoubleMatrix& b) const override {
    TW_NOTE("SolveLeastSquares");
    return TDoubleMatrix::SolveLeastSquares(x, b);
  }
  TLinEquResult InvertInPlace() override {
    TW_NOTE("InvertInPlace");
    return TDoubleMatrix::InvertInPlace();
  }
  std::unique_ptr<TDoubleMatrix> Invert() const override {
    TW_NOTE("Invert");
    return TDoubleMatrix::Invert();
  }
  TLinEquResult Invert(std::unique_ptr<TDoubleMatrix>& InvMtx) const override {
    TW_NOTE("Invert (out)");
    return TDoubleMatrix::Invert(InvMtx);
  }
  double Determinant() const override {
    TW_NOTE("Determinant");
    return TDoubleMatrix::Determinant();
  }
  // The case table calls SVD without the last argument. Default arguments are taken from the
  // static type of the call, TDoubleMatrix, so the override does not need to repeat one.
  TSVDResult SVD(std::unique_ptr<TDoubleMatrix>& U, std::unique_ptr<TDoubleMatrix>& V,
                 std::unique_ptr<TDoubleMatrix>& W, bool onlyDiagElements) const override {
    TW_NOTE("SVD");
    return TDoubleMatrix::SVD(U, V, W, onlyDiagElements);
  }
  TCholeskyResult Cholesky(std::unique_ptr<TDoubleMatrix>& Chol) const override {
    TW_NOTE("Cholesky");
    return TDoubleMatrix::Cholesky(Chol);
  }
  TQRResult QRFull(std::unique_ptr<TDoubleMatrix>& Q, std::unique_ptr<TDoubleMatrix>& R) const override {
    TW_NOTE("QRFull");
    return TDoubleMatrix::QRFull(Q, R);
  }
#undef TW_NOTE
};

TEST_F(DoubleMatrix, ADerivedClassesOperationsAreReachedThroughIMatrix) {
  using TOut = std::unique_ptr<TDoubleMatrix>;
  // The matrix 4, 1, 0 / 1, 3, 1 / 0, 1, 2 is symmetric with leading minors 4, 11 and 18, hence
  // positive definite. Cholesky, inversion and solving can all succeed on it. Each call makes a
  // new object with an empty list.
  const auto spd = [] {
    return std::make_shared<TOverridingMatrix>(std::vector<double>{4, 1, 0, 1, 3, 1, 0, 1, 2}, 3, 3);
  };
  // No item is 0, so the elementwise division has no zero divisor. The matrix itself is singular,
  // which does no harm as long as it is only an operand.
  const IMatrix other = std::make_shared<TDoubleMatrix>(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3);
  const IMatrix column = std::make_shared<TDoubleMatrix>(std::vector<double>{1, 2, 3}, 1, 3);
  struct TCase {
    // The name doubles as the expected first note, so it must match the text in the override
    // exactly, including suffixes such as "(out)".
    const char* name;
    // The callable takes the base type, so a call reaches the derived class only by virtual
    // dispatch.
    std::function<void(TDoubleMatrix& m)> call;
  };
  const TCase cases[] = {
      {"Add", [&](TDoubleMatrix& m) { m.Add(*other); }},
      {"AddInplace", [&](TDoubleMatrix& m) { m.AddInplace(*other); }},
      {"Sub", [&](TDoubleMatrix& m) { m.Sub(*other); }},
      {"SubInPlace", [&](TDoubleMatrix& m) { m.SubInPlace(*other); }},
      {"Mult", [&](TDoubleMatrix& m) { m.Mult(*other); }},
      {"MultInPlace", [&](TDoubleMatrix& m) { m.MultInPlace(*other); }},
      {"MultT1", [&](TDoubleMatrix& m) { m.MultT1(*other); }},
      {"MultInPlaceT1", [&](TDoubleMatrix& m) { m.MultInPlaceT1(*other); }},
      {"MultT2", [&](TDoubleMatrix& m) { m.MultT2(*other); }},
      {"MultInPlaceT2", [&](TDoubleMatrix& m) { m.MultInPlaceT2(*other); }},
      {"ElementWiseMult", [&](TDoubleMatrix& m) { m.ElementWiseMult(*other); }},
      {"ElementWiseMultInPlace", [&](TDoubleMatrix& m) { m.ElementWiseMultInPlace(*other); }},
      {"ElementWiseDiv", [&](TDoubleMatrix& m) { m.ElementWiseDiv(*other); }},
      {"ElementWiseDivInPlace", [&](TDoubleMatrix& m) { m.ElementWiseDivInPlace(*other); }},
      {"AddAndScale", [&](TDoubleMatrix& m) { m.AddAndScale(1, 2); }},
      {"AddAndScaleInPlace", [&](TDoubleMatrix& m) { m.AddAndScaleInPlace(1, 2); }},
      {"Median", [&](TDoubleMatrix& m) { m.Median(true); }},
      {"SortInPlace", [&](TDoubleMatrix& m) { m.SortInPlace(false); }},
      {"ElementwiseFunc", [&](TDoubleMatrix& m) { m.ElementwiseFunc(TMatrixFunc([](double& v) { v += 1; })); }},
      {"ElementwiseFuncInPlace",
       [&](TDoubleMatrix& m) { m.ElementwiseFuncInPlace(TMatrixFunc([](double& v) { v += 1; })); }},
      {"ElementwiseFunc (reference)",
       [&](TDoubleMatrix& m) {
         m.ElementwiseFunc(TMatrixMtxRefFunc([](double& v, const double*, TLineWidth, int x, int) { v += x; }));
       }},
      {"ElementwiseFuncInPlace (reference)",
       [&](TDoubleMatrix& m) {
         m.ElementwiseFuncInPlace(TMatrixMtxRefFunc([](double& v, const double*, TLineWidth, int x, int) { v += x; }));
       }},
      {"SolveLinEQ", [&](TDoubleMatrix& m) { m.SolveLinEQ(*column, 1); }},
      {"SolveLinEQInPlace", [&](TDoubleMatrix& m) { m.SolveLinEQInPlace(*column); }},
      {"SolveLeastSquares",
       [&](TDoubleMatrix& m) {
         TOut x;
         m.SolveLeastSquares(x, *column);
       }},
      {"SolveLeastSquaresInPlace",
       [&](TDoubleMatrix& m) {
         TOut x;
         m.SolveLeastSquaresInPlace(x, *column);
       }},
      {"InvertInPlace", [&](TDoubleMatrix& m) { m.InvertInPlace(); }},
      {"Invert", [&](TDoubleMatrix& m) { m.Invert(); }},
      {"Invert (out)",
       [&](TDoubleMatrix& m) {
         TOut inv;
         m.Invert(inv);
       }},
      {"Determinant", [&](TDoubleMatrix& m) { m.Determinant(); }},
      {"SVD",
       [&](TDoubleMatrix& m) {
         TOut u, v, w;
         m.SVD(u, v, w);
       }},
      {"Cholesky",
       [&](TDoubleMatrix& m) {
         TOut l;
         m.Cholesky(l);
       }},
      {"QRFull",
       [&](TDoubleMatrix& m) {
         TOut q, r;
         m.QRFull(q, r);
       }},
  };
  for (const TCase& c : cases) {
    // Each case gets a new matrix, since the in-place operations change it and the notes would
    // pile up. Both pointers share one object: the base pointer makes the call, the derived one
    // reads the notes.
    const std::shared_ptr<TOverridingMatrix> derived = spd();
    const IMatrix m = derived;
    c.call(*m);
    // This has to stop the test, because front() on an empty vector is undefined. Only the first
    // note is compared below, as the base may go on to call other overrides.
    ASSERT_FALSE(derived->calls.empty()) << c.name << " bypassed the derived class";
    EXPECT_EQ(derived->calls.front(), c.name);
  }
  // The class's own operations built on others reach the overrides too: the in-place product through Mult, the
  // least-squares solution and the full QR through QRDecompose; and the function forms make the derived class.
  const std::shared_ptr<TOverridingMatrix> derived = spd();
  const IMatrix m = derived;
  m->MultInPlace(*other);
  // Here the whole list is compared, not just its first entry, so the product must go through Mult
  // exactly once.
  EXPECT_EQ(derived->calls, (std::vector<std::string>{"MultInPlace", "Mult"}));
  // The notes of the product are dropped so that the next list begins with QRFull. The matrix
  // keeps the product, which is still 3 x 3 and fits the addition further down.
  derived->calls.clear();
  TOut q, r;
  m->QRFull(q, r);
  EXPECT_EQ(derived->calls, (std::vector<std::string>{"QRFull", "QRDecompose"}));
  EXPECT_NE(dynamic_cast<TOverridingMatrix*>(m->Add(*other).get()), nullptr);
  // A new matrix is needed because m now holds a product with the singular operand, which is
  // singular as well; Invert would throw on it instead of returning an object.
  const IMatrix fresh = spd();
  EXPECT_NE(dynamic_cast<TOverridingMatrix*>(fresh->Invert().get()), nullptr);
}

}  // namespace
}  // namespace tidewell
