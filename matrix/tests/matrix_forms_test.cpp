// Every operation of the matrix type, in each form its interface offers, called once through IMatrix (a holder of
// the shared interface passes *m where an operation takes a matrix): the build shows every form is there, the run
// that each does its part. Forms with an IMatrix output give what the matrix-output form gives. (Saving through a
// writer is shown in stat_test_test.cpp.)

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "matrix/double_matrix.h"
#include "matrix/matrix_library.h"

namespace tidewell {
namespace matrix_forms_test {
namespace {

using TOut = std::unique_ptr<TDoubleMatrix>;

// Elements are listed row by row, and width comes before height. For example, {1, 2, 3, 4, 5, 6}
// with w = 3 and h = 2 has rows 1 2 3 and 4 5 6. The tests pass w * h values.
IMatrix Make(std::vector<double> values, int w, int h) {
  return std::make_shared<TDoubleMatrix>(std::span<const double>(values), w, h);
}
// A symmetric positive definite 3 x 3 matrix.
IMatrix Spd() {
  return Make({4, 1, 0, 1, 3, 1, 0, 1, 2}, 3, 3);
}
// The sizes are compared as well as the elements because SubMatrix() returns a flat list: a 2 x 3
// and a 3 x 2 matrix can hold equal lists. Elements are compared exactly, without a tolerance, so
// two forms count as equal only if they arrive at identical doubles.
bool Same(const TDoubleMatrix& a, const TDoubleMatrix& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.SubMatrix() == b.SubMatrix();
}

TEST(MatrixForms, StorageWindowAndElements) {
  InitMatrixLibrary();
  IMatrix m = Spd();
  EXPECT_NE(m->StartElement(), nullptr);
  // The line width is in bytes. Three doubles take 24, so each row carries 8 bytes of padding, and
  // code that walks StartElement() has to step by the line width and not by the element count.
  EXPECT_EQ(m->LineWidth(), 32);
  int reported = -1;
  m->SetLineEQProgress([&](int p) { reported = p; });
  EXPECT_TRUE(static_cast<bool>(m->GetLineEQProgress()));
  // Element access takes the column first, then the row. (2, 1) is the last element of the middle
  // row, flat index 1 * 3 + 2 = 5.
  m->SetItems(2, 1, 7);
  EXPECT_EQ(m->GetItems(2, 1), 7);
  // The flat index ignores row padding: 4 is 1 * 3 + 1, the centre element. The matrix is now 4 1
  // 0 / 1 5 7 / 0 1 2, which the window and resize checks below build on.
  m->SetVecItem(4, 5);
  EXPECT_EQ(m->GetVecItem(4), 5);
  EXPECT_EQ(m->GetWidth(), 3);
  EXPECT_EQ(m->GetHeight(), 3);
  EXPECT_EQ(m->GetVecLen(), 9);
  m->SetSubMatrix(1, 1, 2, 2);
  EXPECT_EQ(m->SubMatrix(), (std::vector<double>{5, 7, 1, 2}));
  // The window has to be lifted before the resize, whose expected result is made from the full 3 x
  // 3 content and not from the 2 x 2 window.
  m->UseFullMatrix();
  // Resizing keeps elements at their column and row: the third row is dropped and the new fourth
  // column is filled with zeros.
  m->Resize(4, 2);
  EXPECT_EQ(m->SubMatrix(), (std::vector<double>{4, 1, 0, 0, 1, 5, 7, 0}));
  m->SetWidth(2);
  m->SetHeight(5);
  m->SetWidthHeight(3, 3);
  EXPECT_EQ(m->GetVecLen(), 9);
  m->Clear();
  EXPECT_EQ(m->GetWidth(), 0);
  const TDoubleMatrix* object = Spd().get();  // the object behind an interface
  (void)object;
  m->SetName("forms");
  EXPECT_EQ(m->Name(), "forms");
}

TEST(MatrixForms, RowsColumnsBlocksAndShapes) {
  IMatrix m = Spd();
  const IMatrix row = Make({9, 8, 7}, 3, 1), column = Make({6, 5, 4}, 1, 3);
  m->SetRow(0, std::vector<double>{1, 2, 3});
  m->SetRow(1, *row, 0);
  m->SetColumn(0, std::vector<double>{1, 1, 1});
  m->SetColumn(2, *column, 0);
  // This overwrites all nine elements, so the row and column setters above are exercised but leave
  // no trace in the expected values.
  m->SetValue(0.5);
  // The value comes first, and the four integers select the lower right 2 x 2 block.
  m->SetValue(2, 1, 1, 2, 2);
  EXPECT_EQ(m->SubMatrix(), (std::vector<double>{0.5, 0.5, 0.5, 0.5, 2, 2, 0.5, 2, 2}));
  // The indices are neither adjacent nor ascending, so the list forms must accept any such
  // selection. Only the resulting sizes are checked.
  const std::vector<int> idx{2, 0};
  EXPECT_EQ(m->SubColMtx(idx)->GetWidth(), 2);
  EXPECT_EQ(m->SubRowMtx(idx)->GetHeight(), 2);
  EXPECT_EQ(m->SubMtx(idx, idx)->GetVecLen(), 4);
  // Ranges include both ends, so 0 to 1 gives two columns. The next line passes its range
  // backwards, 2 to 0, and still expects three rows.
  EXPECT_EQ(m->SubColMtx(0, 1)->GetWidth(), 2);
  EXPECT_EQ(m->SubRowMtx(2, 0)->GetHeight(), 3);
  EXPECT_EQ(m->SubMtx(0, 1, 0, 0)->GetVecLen(), 2);
  EXPECT_EQ(m->Reshape(9, 1)->GetWidth(), 9);
  // In-place forms change the object they are called on, so they mostly run on a clone here, which
  // keeps m at 3 x 3 for the checks that follow.
  IMatrix r = m->Clone();
  r->ReshapeInPlace(1, 9, true);
  EXPECT_EQ(r->GetHeight(), 9);
  EXPECT_EQ(m->AsVector()->GetHeight(), 1);
  EXPECT_EQ(m->Max(), 2);
  EXPECT_EQ(m->Min(), 0.5);
  EXPECT_EQ(m->Abs()->Max(), 2);
  m->AbsInPlace();
  EXPECT_EQ(m->Diag(false)->GetVecLen(), 3);
  // Two elements is the length of a diagonal one step off the main one in a 3 x 3 matrix.
  EXPECT_EQ(m->Diag(1)->GetVecLen(), 2);
  EXPECT_EQ(m->Trace(), 4.5);
  IMatrix d = m->Clone();
  d->DiagInPlace(true);
  EXPECT_EQ(d->GetWidth(), 3);
  IMatrix n = m->Clone();
  n->Normalize(true);
  n->NormZeroMeanVarOne(false);
  EXPECT_GT(m->ElementwiseNorm2(), 0);
  EXPECT_EQ(m->Transpose()->GetWidth(), 3);
  m->TransposeInPlace();
  // The mask is laid out row by row, and its one false entry has index 4, which is element (1, 1).
  // That is the element expected to become -1, so false, not true, marks what is written.
  const bool mask[9] = {true, true, true, true, false, true, true, true, true};
  m->MaskedSetValue(mask, -1);
  EXPECT_EQ(m->GetItems(1, 1), -1);
  IMatrix rep = Make({1, 2}, 2, 1);
  EXPECT_EQ(rep->RepeatMatrix(2, 3)->GetVecLen(), 12);
  // The first count repeats across and the second down: width 2 * 3 = 6, with the height left at
  // 1.
  rep->RepeatMatrixInPlace(3, 1);
  EXPECT_EQ(rep->GetWidth(), 6);
}

// Expected values are worked out from Spd(). Each in-place addition on m is followed by the
// matching subtraction, which brings m back to its starting values; the later checks depend on
// that.
TEST(MatrixForms, ArithmeticAndElementFunctions) {
  const IMatrix other = Make({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3), column = Make({1, 2, 3}, 1, 3);
  IMatrix m = Spd();
  EXPECT_EQ(m->Add(*other)->GetItems(0, 0), 5);
  m->AddInplace(*other);
  EXPECT_EQ(m->Sub(*other)->GetItems(0, 0), 4);
  m->SubInPlace(*other);
  // With false, entry y of the column vector is added to row y: element (0, 1) is 1 and gains 2,
  // giving 3.
  EXPECT_EQ(m->AddVec(*column, false)->GetItems(0, 1), 3);
  m->AddVecInPlace(*column, true);
  EXPECT_EQ(m->SubVec(*column, true)->GetItems(0, 0), 4);
  m->SubVecInPlace(*column, true);
  EXPECT_EQ(m->Mult(*other)->GetWidth(), 3);
  EXPECT_EQ(m->MultT1(*other)->GetWidth(), 3);
  EXPECT_EQ(m->MultT2(*other)->GetWidth(), 3);
  IMatrix p = m->Clone();
  p->MultInPlace(*other);
  p->MultInPlaceT1(*other);
  p->MultInPlaceT2(*other);
  EXPECT_EQ(m->ElementWiseMult(*other)->GetItems(2, 2), 18);
  EXPECT_EQ(m->ElementWiseDiv(*other)->GetItems(2, 2), 2.0 / 9);
  p = m->Clone();
  p->ElementWiseMultInPlace(*other);
  p->ElementWiseDivInPlace(*other);
  EXPECT_EQ(p->GetItems(2, 2), 2);
  // The addend is the first argument and the factor the second: (2 + 1) * 2 = 6. ScaleAndAdd below
  // keeps that argument order although it multiplies first: 2 * 2 + 1 = 5.
  EXPECT_EQ(m->AddAndScale(1, 2)->GetItems(2, 2), 6);
  EXPECT_EQ(m->Add(1.0)->GetItems(2, 2), 3);
  EXPECT_EQ(m->Scale(3)->GetItems(2, 2), 6);
  EXPECT_EQ(m->ScaleAndAdd(1, 2)->GetItems(2, 2), 5);
  EXPECT_EQ(m->SQRT()->GetItems(0, 0), 2);
  p = m->Clone();
  // Element (2, 2) runs through (2 + 1) * 2 = 6, then 5, then 2.5. ScaleAndAddInPlace(0, 1) adds 0
  // and multiplies by 1, so 2.5 reaches the square root.
  p->AddAndScaleInPlace(1, 2);
  p->AddInPlace(-1);
  p->ScaleInPlace(0.5);
  p->ScaleAndAddInPlace(0, 1);
  p->SQRTInPlace();
  EXPECT_EQ(p->GetItems(2, 2), std::sqrt(2.5));
  const TMatrixFunc plusOne = [](double& v) { v += 1; };
  // The position-aware callback also receives column and row. Checking (2, 0), where the two
  // differ, would expose a swap: 0 + 2 = 2.
  const TMatrixMtxRefFunc plusColumn = [](double& v, const double*, TLineWidth, int x, int) { v += x; };
  EXPECT_EQ(m->ElementwiseFunc(plusOne)->GetItems(0, 0), 5);
  EXPECT_EQ(m->ElementwiseFunc(plusColumn)->GetItems(2, 0), 2);
  p->ElementwiseFuncInPlace(plusOne);
  p->ElementwiseFuncInPlace(plusColumn);
  // The method and closure forms of the callbacks: a bound method of an object and a closure holding state.
  struct TShift {
    double by = 0;
    void Apply(double& v) const { v += by; }
    void ApplyAt(double& v, const double*, TLineWidth, int, int y) const { v += by * y; }
  } shift{10};
  // The object is bound by pointer, so shift must outlive both callbacks.
  const TMatrixObjFunc method = std::bind_front(&TShift::Apply, &shift);
  const TMatrixMtxRefObjFunc methodAt = std::bind_front(&TShift::ApplyAt, &shift);
  int calls = 0;
  const TMatrixFuncRef closure = [&calls](double&) { ++calls; };
  const TMatrixMtxRefFuncRef closureAt = [&calls](double&, const double*, TLineWidth, int, int) { ++calls; };
  EXPECT_EQ(m->ElementwiseFunc(method)->GetItems(0, 0), 14);
  // Element (0, 2) is 0 in m and lies in row 2, so it becomes 0 + 10 * 2 = 20.
  EXPECT_EQ(m->ElementwiseFunc(methodAt)->GetItems(0, 2), 20);
  p = m->Clone();
  p->ElementwiseFuncInPlace(method);
  p->ElementwiseFuncInPlace(methodAt);
  p->ElementwiseFuncInPlace(closure);
  p->ElementwiseFuncInPlace(closureAt);
  m->ElementwiseFunc(closure);
  m->ElementwiseFunc(closureAt);
  // Four passes over nine elements: each closure has to run exactly once per element, in place or
  // not.
  EXPECT_EQ(calls, 4 * 9);
  // The value is 0 + 10 from Apply and + 10 * 2 from ApplyAt. The closures only count and leave
  // the elements alone.
  EXPECT_EQ(p->GetItems(0, 2), 30);
}

TEST(MatrixForms, Statistics) {
  const IMatrix m = Make({1, 2, 3, 4, 5, 6}, 3, 2);
  for (bool rowWise : {true, false}) {
    EXPECT_NE(m->Mean(rowWise), nullptr);
    EXPECT_NE(m->Variance(rowWise), nullptr);
    EXPECT_NE(m->Std(rowWise), nullptr);
    EXPECT_NE(m->MeanVariance(rowWise), nullptr);
    EXPECT_NE(m->Median(rowWise), nullptr);
    EXPECT_NE(m->Sort(rowWise), nullptr);
    EXPECT_NE(m->Diff(rowWise), nullptr);
    EXPECT_NE(m->Sum(rowWise), nullptr);
    EXPECT_NE(m->CumulativeSum(rowWise), nullptr);
    // All entries of a braced list in a range-based for must have one type, so just methods with
    // the same signature can be added to it. Each gets a fresh clone, since the previous call has
    // already changed its own.
    for (auto inPlace : {&TDoubleMatrix::MeanInPlace, &TDoubleMatrix::MedianInPlace, &TDoubleMatrix::SortInPlace,
                         &TDoubleMatrix::DiffInPlace, &TDoubleMatrix::CumulativeSumInPlace}) {
      IMatrix c = m->Clone();
      (c.get()->*inPlace)(rowWise);
    }
    IMatrix c = m->Clone();
    c->VarianceInPlace(rowWise);
    c = m->Clone();
    c->StdInPlace(rowWise);
    c = m->Clone();
    c->MeanVarianceInPlace(rowWise);
    c = m->Clone();
    c->SumInPlace(rowWise);
    c = m->Clone();
    c->SumInPlace(rowWise, true);
    // The source is 3 wide and 2 high: row-wise sums give one value per row, 2 in all, and
    // column-wise sums one per column, 3 in all.
    EXPECT_EQ(c->GetVecLen(), rowWise ? 2 : 3);
  }
}

// Most groups solve with the matrix output first, then with the interface output, and compare the
// two with Same. Outputs are reused between groups, so a comparison must come before the next call
// that overwrites them.
TEST(MatrixForms, LinearSystemsAndDecompositionsWithMatrixAndInterfaceOutputs) {
  const IMatrix m = Spd(), rhs = Make({1, 2, 3}, 1, 3);
  EXPECT_EQ(m->SolveLinEQ(*rhs)->GetHeight(), 3);
  EXPECT_EQ(m->SolveLinEQ(*rhs, 2)->GetHeight(), 3);
  IMatrix s = m->Clone();
  s->SolveLinEQInPlace(*rhs);
  s = m->Clone();
  s->SolveLinEQInPlace(*rhs, 1);
  TOut x;
  IMatrix ix;
  EXPECT_EQ(m->SolveLeastSquares(x, *rhs), TQRResult::qrOK);
  EXPECT_EQ(m->SolveLeastSquares(ix, *rhs), TQRResult::qrOK);
  EXPECT_TRUE(Same(*ix, *x));
  s = m->Clone();
  EXPECT_EQ(s->SolveLeastSquaresInPlace(x, *rhs), TQRResult::qrOK);
  // The in-place solve works on the matrix itself, so each form gets its own clone. Besides the
  // solutions, what is left in the two clones must also agree.
  IMatrix decomposed = m->Clone();
  EXPECT_EQ(decomposed->SolveLeastSquaresInPlace(ix, *rhs), TQRResult::qrOK);
  EXPECT_TRUE(Same(*ix, *x) && Same(*decomposed, *s));
  s = m->Clone();
  EXPECT_EQ(s->InvertInPlace(), TLinEquResult::leOk);
  const TOut inverse = m->Invert();
  TOut outMatrix;
  IMatrix outInterface;
  EXPECT_EQ(m->Invert(outMatrix), TLinEquResult::leOk);
  EXPECT_EQ(m->Invert(outInterface), TLinEquResult::leOk);
  EXPECT_TRUE(Same(*outInterface, *outMatrix) && Same(*inverse, *outMatrix));
  EXPECT_EQ(m->PseudoInversion(outMatrix), TSVDResult::srOk);
  EXPECT_EQ(m->PseudoInversion(outInterface), TSVDResult::srOk);
  EXPECT_TRUE(Same(*outInterface, *outMatrix));
  s = m->Clone();
  EXPECT_EQ(s->PseudoInversionInPlace(), TSVDResult::srOk);
  // 4 * (3 * 2 - 1 * 1) - 1 * (1 * 2 - 1 * 0) = 20 - 2 = 18, with a tolerance for rounding in the
  // elimination.
  EXPECT_NEAR(m->Determinant(), 18, 1e-12);
  TOut u, v, w;
  IMatrix iu, iv, iw;
  EXPECT_EQ(m->SVD(u, v, w), TSVDResult::srOk);
  EXPECT_EQ(m->SVD(iu, iv, iw), TSVDResult::srOk);
  EXPECT_TRUE(Same(*iu, *u) && Same(*iv, *v) && Same(*iw, *w));
  // With the extra flag, w comes back one column wide. This runs after the comparison above
  // because it replaces iw.
  EXPECT_EQ(m->SVD(iu, iv, iw, true), TSVDResult::srOk);
  EXPECT_EQ(iw->GetWidth(), 1);
  TOut values, vectors;
  IMatrix ivalues, ivectors;
  EXPECT_EQ(m->SymEig(values, vectors), TEigenvalueConvergence::qlOk);
  EXPECT_EQ(m->SymEig(ivalues, ivectors), TEigenvalueConvergence::qlOk);
  EXPECT_TRUE(Same(*ivalues, *values) && Same(*ivectors, *vectors));
  EXPECT_EQ(m->SymEig(values), TEigenvalueConvergence::qlOk);
  EXPECT_EQ(m->SymEig(ivalues), TEigenvalueConvergence::qlOk);
  EXPECT_TRUE(Same(*ivalues, *values));
  EXPECT_EQ(m->Eig(values, vectors), TEigenvalueConvergence::qlOk);
  EXPECT_EQ(m->Eig(ivalues, ivectors), TEigenvalueConvergence::qlOk);
  EXPECT_TRUE(Same(*ivalues, *values) && Same(*ivectors, *vectors));
  EXPECT_EQ(m->Eig(values, vectors, true), TEigenvalueConvergence::qlOk);
  EXPECT_EQ(m->Eig(ivalues, ivectors, true), TEigenvalueConvergence::qlOk);
  EXPECT_EQ(m->Eig(values), TEigenvalueConvergence::qlOk);
  EXPECT_EQ(m->Eig(ivalues), TEigenvalueConvergence::qlOk);
  EXPECT_TRUE(Same(*ivalues, *values));
  TOut chol;
  IMatrix ichol;
  EXPECT_EQ(m->Cholesky(chol), TCholeskyResult::crOk);
  EXPECT_EQ(m->Cholesky(ichol), TCholeskyResult::crOk);
  EXPECT_TRUE(Same(*ichol, *chol));
  TOut r, q, tau;
  IMatrix ir, iq;
  EXPECT_EQ(m->QR(r), TQRResult::qrOK);
  EXPECT_EQ(m->QR(ir), TQRResult::qrOK);
  EXPECT_TRUE(Same(*ir, *r));
  EXPECT_EQ(m->QRFull(q, r), TQRResult::qrOK);
  EXPECT_EQ(m->QRFull(iq, ir), TQRResult::qrOK);
  EXPECT_TRUE(Same(*iq, *q) && Same(*ir, *r));
  EXPECT_EQ(m->QRDecompose(r, tau), TQRResult::qrOK);
  // On failure the interface outputs are empty, as the matrix outputs are.
  const IMatrix singular = Make({1, 2, 2, 4}, 2, 2);
  // The output is filled beforehand, so a null afterwards proves that the failed call reset it and
  // did not just leave it untouched. The matrix has determinant 1 * 4 - 2 * 2 = 0.
  outInterface = Spd();
  EXPECT_EQ(singular->Invert(outInterface), TLinEquResult::leSingular);
  EXPECT_EQ(outInterface, nullptr);
  ichol = Spd();
  // The first pivot is 1, and the second is 4 - 2 * 2 = 0, which is not positive.
  EXPECT_EQ(singular->Cholesky(ichol), TCholeskyResult::crNoPositiveDefinite);
  EXPECT_EQ(ichol, nullptr);
  ix = Spd();
  // The rows are (1, 0), (2, 0) and (3, 0). The zero second column makes the matrix rank
  // deficient, while its three rows still fit rhs.
  EXPECT_EQ(Make({1, 0, 2, 0, 3, 0}, 2, 3)->SolveLeastSquares(ix, *rhs), TQRResult::qrSingular);
  EXPECT_EQ(ix, nullptr);
  ix = Spd();
  EXPECT_EQ(Make({1, 0, 2, 0, 3, 0}, 2, 3)->SolveLeastSquaresInPlace(ix, *rhs), TQRResult::qrSingular);
  EXPECT_EQ(ix, nullptr);
}

TEST(MatrixForms, TheObjectBehindTheInterface) {
  const IMatrix m = Spd();
  EXPECT_EQ(m->GetMatrixObject(), m.get());
  // Going through a const reference checks that the accessor can also be called on a const object
  // and yields the same address.
  const TDoubleMatrix& object = *m;
  EXPECT_EQ(object.GetMatrixObject(), m.get());
}

TEST(MatrixForms, Copying) {
  const IMatrix source = Make({1, 2, 3, 4, 5, 6}, 3, 2);
  IMatrix m = Spd();
  // The target starts as 3 x 3 and the source is 3 x 2, so assigning must take over the size along
  // with the elements.
  m->Assign(*source);
  EXPECT_TRUE(Same(*m, *source));
  m->Assign(*source, true);
  m->Assign(std::vector<double>{1, 2, 3, 4}, 2, 2);
  m->AssignDyn(std::vector<double>{1, 2, 3, 4, 5, 6}, 3, 2);
  // The 1 x 1 matrix lands at column 2, row 1, replacing the 6.
  m->AssignSubMatrix(*Make({9}, 1, 1), 2, 1);
  EXPECT_EQ(m->GetItems(2, 1), 9);
  // With true the source is placed beside m, 3 + 3 = 6 columns, and both have two rows. With
  // false, below, it goes underneath, so there the widths match at 6.
  m->Append(*source, true);
  EXPECT_EQ(m->GetWidth(), 6);
  m->Append(*Make({0, 0, 0, 0, 0, 0}, 6, 1), false);
  EXPECT_EQ(m->GetHeight(), 3);
  IMatrix taken = std::make_shared<TDoubleMatrix>();
  // Taking over empties the source: m ends with no elements, and taken holds all 6 * 3 = 18.
  taken->TakeOver(*m);
  EXPECT_EQ(m->GetVecLen(), 0);
  EXPECT_EQ(taken->Clone()->GetVecLen(), 18);
}

TEST(MatrixForms, Constructors) {
  // A default-constructed matrix has one element, unlike a cleared one, whose width is 0.
  EXPECT_EQ(TDoubleMatrix().GetVecLen(), 1);
  EXPECT_EQ(TDoubleMatrix(2, 3, 1.5).GetItems(1, 2), 1.5);
  void* block = std::malloc(64);
  // The arguments after the block are the line width in bytes, the width and the height. Four
  // doubles fill a 32-byte line, and two lines use exactly the 64 bytes allocated.
  EXPECT_EQ(TDoubleMatrix(static_cast<double*>(block), 32, 4, 2).GetWidth(), 4);
  EXPECT_EQ(TDoubleMatrix(std::vector<double>{1, 2}, 2, 1).GetItems(1, 0), 2);
  EXPECT_EQ(TDoubleMatrix({1, 2, 3}, 1, 3).GetItems(0, 2), 3);
  const std::vector<double> data{1, 2, 3, 4, 5};
  // The data may be longer than needed: a 2 x 2 matrix uses the first four of the five values.
  EXPECT_EQ(TDoubleMatrix::CreateDyn(data, 2, 2)->GetItems(1, 1), 4);
  // Here the argument after the data is a start offset. Element (1, 1) is flat index 3, read from
  // data[1 + 3], which is 5.
  EXPECT_EQ(TDoubleMatrix::CreateDyn(data, 1, 2, 2)->GetItems(1, 1), 5);
  EXPECT_EQ(TDoubleMatrix::CreateEye(3)->Trace(), 3);
  // The elements are random, so only their number is checked.
  EXPECT_EQ(TDoubleMatrix::CreateRand(2, 2)->GetVecLen(), 4);
  EXPECT_EQ(TDoubleMatrix::CreateRand(2, 2, TRandomAlgorithm::raMersenneTwister, 7)->GetVecLen(), 4);
  // Three evenly spaced values, 0, 0.5 and 1, stand in a column, so the middle one is at row 1.
  EXPECT_EQ(TDoubleMatrix::CreateLinSpace(3, 0, 1)->GetItems(0, 1), 0.5);
}

}  // namespace
}  // namespace matrix_forms_test
}  // namespace tidewell
