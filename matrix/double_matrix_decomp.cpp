// The decompositions of TDoubleMatrix: QR and least squares, Cholesky, singular values and eigenvalues. The
// numeric work happens in the raw routines; these operations check the sizes and own the result matrices.

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "matrix/cholesky.h"
#include "matrix/double_matrix.h"
#include "matrix/eigen_solvers.h"
#include "matrix/householder_qr.h"
#include "matrix/svd.h"

namespace tidewell {

namespace {

// Factors a matrix, solves with it, and delivers the results through output pointers. The pattern
// is shared: outputs are emptied first, sizes are checked, result matrices are allocated, and a
// raw routine fills them through pointers and line widths. A numeric failure comes back as a
// result code, while wrong sizes raise an error. QR and QRFull both build on QRDecompose, and the
// in-place pseudo-inverse on the copying one. The overloads that take IMatrix hold no numeric
// code; they go through HandOver to the unique_ptr overloads.
void ZeroBelowDiagonal(TDoubleMatrix& m) {
  // Row y loses columns 0 to y - 1, capped at the width: in a matrix 3 wide and 5 high, row 1
  // clears one element and row 4 clears three.
  for (int y = 1; y < m.GetHeight(); ++y)
    for (int x = 0; x < std::min(y, m.GetWidth()); ++x) m.SetItems(x, y, 0);
}

}  // namespace

// Leaves the factorisation packed: R holds the triangle on and above the diagonal, with the data
// for Q below it and in tau. QR and QRFull unpack it.
TQRResult TDoubleMatrix::QRDecompose(std::unique_ptr<TDoubleMatrix>& R, std::unique_ptr<TDoubleMatrix>& tau) const {
  R.reset();
  tau.reset();
  CheckNotEmpty();
  try {
    R = Clone();
    // One row with an entry for each column of the window.
    tau = ResultClass(fSubWidth, 1);
    const bool singular =
        QRDecompInPlace(R->StartElement(), R->LineWidth(), fSubWidth, fLinEQProgress, tau->StartElement(), fSubHeight);
    return singular ? TQRResult::qrSingular : TQRResult::qrOK;
  } catch (...) {
    // R may already be filled when a later step throws, so both are dropped and the caller does
    // not see half a factorisation.
    R.reset();
    tau.reset();
    throw;
  }
}

TQRResult TDoubleMatrix::QR(std::unique_ptr<TDoubleMatrix>& R) const {
  std::unique_ptr<TDoubleMatrix> tau;
  const TQRResult result = QRDecompose(R, tau);
  if (result == TQRResult::qrSingular) return result;
  // The triangle has no more than min(width, height) rows: 3 wide and 5 high leaves 3 by 3, while
  // 5 wide and 3 high keeps its 3 rows.
  R->Resize(fSubWidth, std::min(fSubWidth, fSubHeight));
  // What lies below the diagonal belongs to the packed form of Q and is not part of R.
  ZeroBelowDiagonal(*R);
  return TQRResult::qrOK;
}

TQRResult TDoubleMatrix::QRFull(std::unique_ptr<TDoubleMatrix>& Q, std::unique_ptr<TDoubleMatrix>& R) const {
  Q.reset();
  std::unique_ptr<TDoubleMatrix> tau;
  const TQRResult result = QRDecompose(R, tau);
  if (result == TQRResult::qrSingular) {
    // QRDecompose fills R even for a singular matrix, so it is dropped here and both outputs are
    // null.
    R.reset();
    return result;
  }
  try {
    // Q is built from the packed factors, so this copy must be taken before ZeroBelowDiagonal
    // erases them from R.
    Q = R->FullCopy();
    QFromQRInPlace(Q->StartElement(), Q->LineWidth(), fSubWidth, fLinEQProgress, tau->StartElement(), fSubHeight);
    const int k = std::min(fSubWidth, fSubHeight);
    // Cuts both factors to the inner size k. For 3 wide and 5 high, Q becomes 3 wide and 5 high
    // and R 3 by 3; for 5 wide and 3 high, Q is 3 by 3 and R keeps 5 by 3. A square matrix needs
    // no cut.
    if (fSubWidth != fSubHeight) {
      Q->SetSubMatrix(0, 0, k, fSubHeight);
      Q = Q->Clone();
      R->SetSubMatrix(0, 0, fSubWidth, k);
      R = R->Clone();
    }
    ZeroBelowDiagonal(*R);
  } catch (...) {
    Q.reset();
    R.reset();
    throw;
  }
  return TQRResult::qrOK;
}

TQRResult TDoubleMatrix::SolveLeastSquares(std::unique_ptr<TDoubleMatrix>& x, const TDoubleMatrix& b) const {
  x.reset();
  CheckNotEmpty();
  // Checked ahead of the clone too, so that a wrong shape raises before a copy is paid for.
  if (fSubHeight < fSubWidth) RaiseMatrixError("Height must be at least width");
  // The solver works in the storage it is given, so the const form hands it a clone.
  auto copy = Clone();
  return copy->SolveLeastSquaresInPlace(x, b);
}

TQRResult TDoubleMatrix::SolveLeastSquaresInPlace(std::unique_ptr<TDoubleMatrix>& x, const TDoubleMatrix& b) {
  x.reset();
  CheckNotEmpty();
  if (fSubHeight < fSubWidth) RaiseMatrixError("Height must be at least width");
  // b may have more rows than this matrix, but not fewer, and needs at least one column.
  if (b.fSubHeight < fSubHeight || b.fSubWidth < 1) RaiseMatrixError("Dimension error");
  // One unknown for each column of the matrix, stored as a single column.
  x = ResultClass(1, fSubWidth);
  const TQRResult result = QRLeastSquares(x->StartElement(), x->LineWidth(), StartElement(), nullptr, fSubHeight,
                                          fSubWidth, b.LineWidth(), b.StartElement(), fLineWidth);
  // The solution was allocated before the outcome was known; a singular matrix leaves x null.
  if (result == TQRResult::qrSingular) x.reset();
  return result;
}

TCholeskyResult TDoubleMatrix::Cholesky(std::unique_ptr<TDoubleMatrix>& Chol) const {
  Chol.reset();
  if (fSubWidth < 1 || fSubWidth != fSubHeight)
    RaiseMatrixError("Cholesky decomposition is only allowed on square matrices");
  // Only a non-positive pivot is a result; anything else (out of memory included) propagates.
  auto L = FullCopy();
  const TCholeskyResult result = CholeskyInPlace(L->StartElement(), L->LineWidth(), fSubWidth, fLinEQProgress, 0);
  if (result != TCholeskyResult::crOk) return result;
  // The factor is lower triangular, so everything right of the diagonal is cleared: in a 3 by 3
  // matrix, row 0 clears columns 1 and 2, and row 2 clears nothing.
  for (int y = 0; y < fSubHeight; ++y)
    for (int x = y + 1; x < fSubWidth; ++x) L->SetItems(x, y, 0);
  // Handed over as the last step, so Chol stays null on a failed pivot or an exception without any
  // cleanup code.
  Chol = std::move(L);
  return result;
}

TSVDResult TDoubleMatrix::SVD(std::unique_ptr<TDoubleMatrix>& U, std::unique_ptr<TDoubleMatrix>& V,
                              std::unique_ptr<TDoubleMatrix>& W, bool onlyDiagElements) const {
  U.reset();
  V.reset();
  W.reset();
  if (fSubWidth < 1 || fSubHeight < 1) RaiseMatrixError("Dimension error");
  // The number of singular values: 3 for a matrix 5 wide and 3 high.
  const int k = std::min(fSubWidth, fSubHeight);
  TSVDResult result;
  try {
    // Either a column of k values or a k by k diagonal matrix. In the second case the loop below
    // writes just the diagonal, so the other elements stay as ResultClass delivers them.
    W = onlyDiagElements ? ResultClass(1, k) : ResultClass(k, k);
    std::vector<double> values(static_cast<std::size_t>(k));
    // The raw routines are given a matrix at least as high as it is wide, so a wide one takes the
    // other branch through its transpose.
    if (fSubHeight >= fSubWidth) {
      U = Clone();
      V = ResultClass(fSubWidth, fSubWidth);
      result =
          SVDDecomposeWithCopy(U->StartElement(), U->LineWidth(), StartElement(), fLineWidth, fSubWidth, fLinEQProgress,
                               SVDPanelSize, V->LineWidth(), V->StartElement(), values.data(), fSubHeight);
    } else {
      // The transpose is tall: its left vectors are this matrix's right ones.
      V = Transpose();
      // For 5 wide and 3 high, the transpose in V is 3 wide and 5 high, and U is 3 by 3.
      U = ResultClass(fSubHeight, fSubHeight);
      result = SVDDecompose(V->StartElement(), V->LineWidth(), fSubHeight, fLinEQProgress, SVDPanelSize, U->LineWidth(),
                            U->StartElement(), values.data(), fSubWidth);
      // Undoes the detour through the transpose: in the same example V ends 5 wide and 3 high.
      U->TransposeInPlace();
      V->TransposeInPlace();
    }
    // Without convergence the contents are unusable, so all three outputs go back to null.
    if (result != TSVDResult::srOk) {
      U.reset();
      V.reset();
      W.reset();
      return result;
    }
    for (int i = 0; i < k; ++i) {
      if (onlyDiagElements)
        W->SetItems(0, i, values[i]);
      else
        W->SetItems(i, i, values[i]);
    }
  } catch (...) {
    U.reset();
    V.reset();
    W.reset();
    throw;
  }
  return result;
}

TSVDResult TDoubleMatrix::PseudoInversion(std::unique_ptr<TDoubleMatrix>& Mtx) const {
  Mtx.reset();
  if (fSubWidth < 1 || fSubHeight < 1) RaiseMatrixError("Dimension error");
  // Width and height swap: the pseudo-inverse of a matrix 3 wide and 5 high is 5 wide and 3 high.
  auto result = ResultClass(fSubHeight, fSubWidth);
  const TSVDResult r = PseudoInverse(result->StartElement(), result->LineWidth(), StartElement(), fLinEQProgress,
                                     fSubHeight, fSubWidth, fLineWidth);
  if (r == TSVDResult::srOk) Mtx = std::move(result);
  return r;
}

TSVDResult TDoubleMatrix::PseudoInversionInPlace() {
  // Works on a copy: the matrix stays as it was when the decomposition does not converge.
  std::unique_ptr<TDoubleMatrix> inverse;
  const TSVDResult r = PseudoInversion(inverse);
  if (r == TSVDResult::srOk) TakeOver(*inverse);
  return r;
}

TEigenvalueConvergence TDoubleMatrix::SymEig(std::unique_ptr<TDoubleMatrix>& EigVals) const {
  std::unique_ptr<TDoubleMatrix> vectors;
  // The vectors are computed all the same and then discarded, so this form saves the caller an
  // argument, not work.
  return SymEig(EigVals, vectors);
}

TEigenvalueConvergence TDoubleMatrix::SymEig(std::unique_ptr<TDoubleMatrix>& EigVals,
                                             std::unique_ptr<TDoubleMatrix>& EigVect) const {
  EigVals.reset();
  EigVect.reset();
  if (fSubWidth < 1 || fSubWidth != fSubHeight)
    RaiseMatrixError("Eigenvalue calculation only allowed on square matrices");
  auto values = ResultClass(1, fSubWidth);
  auto vectors = ResultClass(fSubWidth, fSubWidth);
  const TEigenvalueConvergence result = SymEigInPlace(StartElement(), fLineWidth, fSubWidth, values->StartElement(),
                                                      vectors->StartElement(), vectors->LineWidth());
  // The outputs were emptied above and are assigned after this test, so they stay null unless the
  // solver converged.
  if (result != TEigenvalueConvergence::qlOk) return result;
  EigVals = std::move(values);
  EigVect = std::move(vectors);
  return result;
}

TEigenvalueConvergence TDoubleMatrix::Eig(std::unique_ptr<TDoubleMatrix>& EigVals) const {
  EigVals.reset();
  if (fSubWidth < 1 || fSubWidth != fSubHeight) RaiseMatrixError("Eigenvalues are only defined for square matrices");
  // A real matrix can have complex eigenvalues, so real and imaginary parts are collected
  // separately.
  std::vector<double> wr(static_cast<std::size_t>(fSubWidth)), wi(static_cast<std::size_t>(fSubWidth));
  const TEigenvalueConvergence result =
      EigInPlace(StartElement(), fLineWidth, fSubWidth, wr.data(), wi.data(), nullptr, 0);
  if (result != TEigenvalueConvergence::qlOk) return result;
  // One row for each eigenvalue, real part in column 0 and imaginary part in column 1: 2 - 3i is
  // stored as 2 and -3.
  auto values = ResultClass(2, fSubWidth);
  for (int i = 0; i < fSubWidth; ++i) {
    values->SetItems(0, i, wr[i]);
    values->SetItems(1, i, wi[i]);
  }
  EigVals = std::move(values);
  return result;
}

TEigenvalueConvergence TDoubleMatrix::Eig(std::unique_ptr<TDoubleMatrix>& EigVals,
                                          std::unique_ptr<TDoubleMatrix>& EigVect, bool normEigVecs) const {
  EigVals.reset();
  EigVect.reset();
  if (fSubWidth < 1 || fSubWidth != fSubHeight) RaiseMatrixError("Eigenvalues are only defined for square matrices");
  std::vector<double> wr(static_cast<std::size_t>(fSubWidth)), wi(static_cast<std::size_t>(fSubWidth));
  auto vectors = ResultClass(fSubWidth, fSubWidth);
  const TEigenvalueConvergence result = EigInPlace(StartElement(), fLineWidth, fSubWidth, wr.data(), wi.data(),
                                                   vectors->StartElement(), vectors->LineWidth());
  if (result != TEigenvalueConvergence::qlOk) return result;
  // The imaginary parts go along because they tell which eigenvalues are complex.
  if (normEigVecs) NormalizeEigVectors(vectors->StartElement(), vectors->LineWidth(), fSubWidth, wi.data());
  auto values = ResultClass(2, fSubWidth);
  for (int i = 0; i < fSubWidth; ++i) {
    values->SetItems(0, i, wr[i]);
    values->SetItems(1, i, wi[i]);
  }
  EigVals = std::move(values);
  EigVect = std::move(vectors);
  return result;
}

namespace {

// Calls call with unique outputs, one for each shared one, and hands them over.
template <typename F, typename... Shared>
auto HandOver(F call, Shared&... shared) {
  // The array starts with null pointers, so an output that call does not fill reaches its shared
  // counterpart as null.
  std::array<std::unique_ptr<TDoubleMatrix>, sizeof...(Shared)> outs;
  // Emptied first: a call that throws leaves no earlier result behind, as the other forms leave none.
  ((shared.reset()), ...);
  // std::apply spreads the array into separate arguments and passes them by reference, so call
  // fills the elements of outs directly.
  const auto result = std::apply(call, outs);
  // The comma fold runs from left to right, so the index pairs the first output with the first
  // shared pointer, and so on.
  std::size_t i = 0;
  ((shared = std::move(outs[i++])), ...);
  return result;
}

}  // namespace

TLinEquResult TDoubleMatrix::Invert(IMatrix& InvMtx) const {
  // Inside the lambda m is a unique_ptr, which selects the other overload; with an IMatrix the
  // call would come back here.
  return HandOver([this](auto& m) { return Invert(m); }, InvMtx);
}

TSVDResult TDoubleMatrix::PseudoInversion(IMatrix& Mtx) const {
  return HandOver([this](auto& m) { return PseudoInversion(m); }, Mtx);
}

TSVDResult TDoubleMatrix::SVD(IMatrix& U, IMatrix& V, IMatrix& W, bool onlyDiagElements) const {
  // Capturing by reference holds because HandOver runs the lambda before it returns.
  return HandOver([&](auto& u, auto& v, auto& w) { return SVD(u, v, w, onlyDiagElements); }, U, V, W);
}

TEigenvalueConvergence TDoubleMatrix::SymEig(IMatrix& EigVals) const {
  return HandOver([this](auto& values) { return SymEig(values); }, EigVals);
}

TEigenvalueConvergence TDoubleMatrix::SymEig(IMatrix& EigVals, IMatrix& EigVect) const {
  return HandOver([this](auto& values, auto& vectors) { return SymEig(values, vectors); }, EigVals, EigVect);
}

TEigenvalueConvergence TDoubleMatrix::Eig(IMatrix& EigVals) const {
  return HandOver([this](auto& values) { return Eig(values); }, EigVals);
}

TEigenvalueConvergence TDoubleMatrix::Eig(IMatrix& EigVals, IMatrix& EigVect, bool normEigVecs) const {
  return HandOver([&](auto& values, auto& vectors) { return Eig(values, vectors, normEigVecs); }, EigVals, EigVect);
}

TCholeskyResult TDoubleMatrix::Cholesky(IMatrix& Chol) const {
  return HandOver([this](auto& m) { return Cholesky(m); }, Chol);
}

TQRResult TDoubleMatrix::QR(IMatrix& R) const {
  return HandOver([this](auto& m) { return QR(m); }, R);
}

TQRResult TDoubleMatrix::QRFull(IMatrix& Q, IMatrix& R) const {
  return HandOver([this](auto& q, auto& r) { return QRFull(q, r); }, Q, R);
}

TQRResult TDoubleMatrix::SolveLeastSquares(IMatrix& x, const TDoubleMatrix& b) const {
  return HandOver([&](auto& solution) { return SolveLeastSquares(solution, b); }, x);
}

TQRResult TDoubleMatrix::SolveLeastSquaresInPlace(IMatrix& x, const TDoubleMatrix& b) {
  // Unlike the form above, this one works in the matrix's own storage, so its contents are used up
  // by the solve.
  return HandOver([&](auto& solution) { return SolveLeastSquaresInPlace(solution, b); }, x);
}

}  // namespace tidewell
