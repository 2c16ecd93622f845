#pragma once

// TDoubleMatrix: the library's dense matrix of doubles, stored row by row in 32-byte aligned memory, seen
// through a movable rectangular window (the sub-matrix) on which every operation works. Shared ownership goes
// through IMatrix (a shared pointer; its holders pass *matrix where an operation takes a matrix). Operations named
// ...InPlace change the matrix itself, the others return a new matrix owned by the caller.
//
// A derived class may redefine the operations declared virtual (the products, sums and differences, element-wise
// products and quotients, offset and scaling, median and sorting, the element functions, the linear systems,
// inversion, determinant and decompositions, and ResultClass); a call through IMatrix or a base reference, and the
// class's own operations built on them, reach its version. A derived class that redefines one overload of a name
// brings the others back with a using-declaration.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "matrix/kernel_dispatch.h"
#include "matrix/math_persistence.h"
#include "matrix/matrix_const.h"
#include "matrix/matrix_errors.h"
#include "matrix/random_generator.h"

namespace tidewell {

class TDoubleMatrix;
using IMatrix = std::shared_ptr<TDoubleMatrix>;

class TDoubleMatrix : public TBaseMathPersistence {
 public:
  // A 1 x 1 matrix holding 0.
  TDoubleMatrix();
  // aWidth x aHeight, every element initVal.
  TDoubleMatrix(int aWidth, int aHeight, double initVal = 0);
  // Takes ownership of a block from malloc without copying; it is freed with the matrix, also when this fails.
  TDoubleMatrix(double* data, TLineWidth aLineWidth, int aWidth, int aHeight);
  // W x H values, row by row.
  TDoubleMatrix(std::span<const double> Mtx, int W, int H);
  TDoubleMatrix(std::initializer_list<double> Mtx, int W, int H);
  virtual ~TDoubleMatrix();

  TDoubleMatrix(const TDoubleMatrix&) = delete;
  TDoubleMatrix& operator=(const TDoubleMatrix&) = delete;

  static std::unique_ptr<TDoubleMatrix> CreateDyn(std::span<const double> Data, int aWidth, int aHeight);
  static std::unique_ptr<TDoubleMatrix> CreateDyn(std::span<const double> Data, std::int64_t fromDataIdx, int aWidth,
                                                  int aHeight);
  static std::unique_ptr<TDoubleMatrix> CreateEye(int aWidth);
  // Uniform values in [0, 1).
  static std::unique_ptr<TDoubleMatrix> CreateRand(int aWidth, int aHeight);
  // Filled in row order from a generator of that algorithm and seed (0: seeded from the clock).
  static std::unique_ptr<TDoubleMatrix> CreateRand(int aWidth, int aHeight, TRandomAlgorithm method,
                                                   std::uint32_t seed);
  // A column vector from StartVal to EndVal in equal steps.
  static std::unique_ptr<TDoubleMatrix> CreateLinSpace(int aVecLen, double StartVal, double EndVal);

  // A new, zero-filled matrix of the class of this one, for the results of function-style operations.
  virtual std::unique_ptr<TDoubleMatrix> ResultClass(int aWidth, int aHeight) const;

  // Storage and window
  double* StartElement() const;
  TLineWidth LineWidth() const { return fLineWidth; }
  int GetWidth() const { return fSubWidth; }
  int GetHeight() const { return fSubHeight; }
  std::int64_t GetVecLen() const { return std::int64_t{fSubWidth} * fSubHeight; }
  void SetWidth(int aWidth);
  void SetHeight(int aHeight);
  void SetWidthHeight(int aWidth, int aHeight);
  void Resize(int aNewWidth, int aNewHeight);
  void Clear();
  void SetSubMatrix(int x, int y, int Subwidth, int Subheight);
  void UseFullMatrix();
  std::vector<double> SubMatrix() const;
  // The object behind an IMatrix holder (or a reference): this matrix itself.
  TDoubleMatrix* GetMatrixObject() { return this; }
  const TDoubleMatrix* GetMatrixObject() const { return this; }

  const std::string& Name() const { return fName; }
  void SetName(const std::string& aName) { fName = aName; }
  const TLinEquProgress& GetLineEQProgress() const { return fLinEQProgress; }
  void SetLineEQProgress(TLinEquProgress value) { fLinEQProgress = std::move(value); }

  // Elements of the window; (x, y) is column x of row y.
  double GetItems(int x, int y) const;
  void SetItems(int x, int y, double Value);
  double GetVecItem(std::int64_t idx) const;
  void SetVecItem(std::int64_t idx, double Value);

  // Copying
  void Assign(const TDoubleMatrix& Value, bool OnlySubElements = false);
  void Assign(std::span<const double> Mtx, int W, int H);
  void AssignDyn(std::span<const double> Value, int W, int H);
  void AssignSubMatrix(const TDoubleMatrix& Value, int X, int Y);
  void Append(const TDoubleMatrix& Value, bool appendColumns);
  void TakeOver(TDoubleMatrix& Value);
  std::unique_ptr<TDoubleMatrix> Clone() const;

  // Transposition and products
  std::unique_ptr<TDoubleMatrix> Transpose() const;
  void TransposeInPlace();
  virtual std::unique_ptr<TDoubleMatrix> Mult(const TDoubleMatrix& Value) const;
  virtual void MultInPlace(const TDoubleMatrix& Value);

  // Matrix sums and products. Operands are the windows; results are new matrices of ResultClass.
  virtual std::unique_ptr<TDoubleMatrix> Add(const TDoubleMatrix& Value) const;
  virtual void AddInplace(const TDoubleMatrix& Value);
  virtual std::unique_ptr<TDoubleMatrix> Sub(const TDoubleMatrix& Value) const;
  virtual void SubInPlace(const TDoubleMatrix& Value);
  // transpose(this) x Value, and this x transpose(Value).
  virtual std::unique_ptr<TDoubleMatrix> MultT1(const TDoubleMatrix& Value) const;
  virtual void MultInPlaceT1(const TDoubleMatrix& Value);
  virtual std::unique_ptr<TDoubleMatrix> MultT2(const TDoubleMatrix& Value) const;
  virtual void MultInPlaceT2(const TDoubleMatrix& Value);
  virtual std::unique_ptr<TDoubleMatrix> ElementWiseMult(const TDoubleMatrix& Value) const;
  virtual void ElementWiseMultInPlace(const TDoubleMatrix& Value);
  virtual std::unique_ptr<TDoubleMatrix> ElementWiseDiv(const TDoubleMatrix& Value) const;
  virtual void ElementWiseDivInPlace(const TDoubleMatrix& Value);

  // Scalar and unary operations on every element of the window.
  std::unique_ptr<TDoubleMatrix> Add(double Value) const;
  void AddInPlace(double Value);
  std::unique_ptr<TDoubleMatrix> Scale(double Value) const;
  void ScaleInPlace(double Value);
  // (x + Offset) * Scale
  virtual std::unique_ptr<TDoubleMatrix> AddAndScale(double Offset, double Scale) const;
  virtual void AddAndScaleInPlace(double Offset, double Scale);
  // x * aScale + aOffset
  std::unique_ptr<TDoubleMatrix> ScaleAndAdd(double aOffset, double aScale) const;
  void ScaleAndAddInPlace(double aOffset, double aScale);
  std::unique_ptr<TDoubleMatrix> Abs() const;
  void AbsInPlace();
  std::unique_ptr<TDoubleMatrix> SQRT() const;
  void SQRTInPlace();
  virtual std::unique_ptr<TDoubleMatrix> ElementwiseFunc(const TMatrixFunc& func) const;
  virtual void ElementwiseFuncInPlace(const TMatrixFunc& func);
  virtual std::unique_ptr<TDoubleMatrix> ElementwiseFunc(const TMatrixMtxRefFunc& func) const;
  virtual void ElementwiseFuncInPlace(const TMatrixMtxRefFunc& func);

  // A row or column vector added to (subtracted from) every row (rowWise) or every column.
  std::unique_ptr<TDoubleMatrix> AddVec(const TDoubleMatrix& aVec, bool rowWise) const;
  void AddVecInPlace(const TDoubleMatrix& Value, bool rowWise);
  std::unique_ptr<TDoubleMatrix> SubVec(const TDoubleMatrix& aVec, bool rowWise) const;
  void SubVecInPlace(const TDoubleMatrix& Value, bool rowWise);

  // Whole-window reductions.
  double Max() const;
  double Min() const;
  double ElementwiseNorm2(bool doSqrt = true) const;
  // Elements whose mask entry is false become newVal; one entry per window element in row order.
  void MaskedSetValue(std::span<const bool> Mask, double newVal);

  // Row (RowWise) or column statistics.
  std::unique_ptr<TDoubleMatrix> Mean(bool RowWise) const;
  void MeanInPlace(bool RowWise);
  std::unique_ptr<TDoubleMatrix> Variance(bool RowWise, bool unbiased = true) const;
  void VarianceInPlace(bool RowWise, bool unbiased = true);
  std::unique_ptr<TDoubleMatrix> Std(bool RowWise, bool unbiased = true) const;
  void StdInPlace(bool RowWise, bool unbiased = true);
  std::unique_ptr<TDoubleMatrix> MeanVariance(bool RowWise, bool unbiased = true) const;
  void MeanVarianceInPlace(bool RowWise, bool unbiased = true);
  virtual std::unique_ptr<TDoubleMatrix> Median(bool RowWise) const;
  void MedianInPlace(bool RowWise);
  std::unique_ptr<TDoubleMatrix> Sort(bool RowWise) const;
  virtual void SortInPlace(bool RowWise);
  std::unique_ptr<TDoubleMatrix> Sum(bool RowWise) const;
  void SumInPlace(bool RowWise);
  // keepMemory: the sums are written into the storage's first column (row) and the window shrinks onto them.
  void SumInPlace(bool RowWise, bool keepMemory);
  std::unique_ptr<TDoubleMatrix> CumulativeSum(bool RowWise) const;
  void CumulativeSumInPlace(bool RowWise);
  // Null for an empty matrix.
  std::unique_ptr<TDoubleMatrix> Diff(bool RowWise) const;
  void DiffInPlace(bool RowWise);
  void Normalize(bool RowWise);
  void NormZeroMeanVarOne(bool RowWise);

  // Rows, columns and blocks.
  void SetRow(int row, std::span<const double> Values);
  void SetRow(int row, const TDoubleMatrix& Values, int ValRow);
  void SetColumn(int col, std::span<const double> Values);
  void SetColumn(int col, const TDoubleMatrix& Values, int ValCols);
  void SetValue(double initVal);
  void SetValue(double initVal, int x, int y, int aWidth, int aHeight);
  // Index lists; an empty list means every column (row). Indices may repeat and come in any order.
  std::unique_ptr<TDoubleMatrix> SubMtx(std::span<const int> colIdx, std::span<const int> rowIdx) const;
  std::unique_ptr<TDoubleMatrix> SubColMtx(std::span<const int> colIdx) const;
  std::unique_ptr<TDoubleMatrix> SubRowMtx(std::span<const int> rowIdx) const;
  // Ranges, both ends included, descending when to < from.
  std::unique_ptr<TDoubleMatrix> SubColMtx(int fromIdx, int toIdx) const;
  std::unique_ptr<TDoubleMatrix> SubRowMtx(int fromIdx, int toIdx) const;
  std::unique_ptr<TDoubleMatrix> SubMtx(int fromColIdx, int ToColIdx, int fromRowIdx, int ToRowIdx) const;
  std::unique_ptr<TDoubleMatrix> Reshape(int newWidth, int newHeight, bool ColMajor = false) const;
  void ReshapeInPlace(int newWidth, int newHeight, bool ColMajor = false);
  // Always a row vector.
  std::unique_ptr<TDoubleMatrix> AsVector(bool ColMajor = false) const;
  std::unique_ptr<TDoubleMatrix> RepeatMatrix(int numX, int numY) const;
  void RepeatMatrixInPlace(int numX, int numY);
  std::unique_ptr<TDoubleMatrix> Diag(bool createDiagMtx) const;
  void DiagInPlace(bool createDiagMtx);
  std::unique_ptr<TDoubleMatrix> Diag(int K) const;
  double Trace() const;

  // Persistence: "MTX" with its name, storage size, every storage element and the window.
  std::string PersistenceId() const override { return "MTX"; }
  int PropertyKindOf(const std::string& Name) const override;
  void LoadStringProperty(const std::string& Name, const std::string& Value) override;
  void LoadIntProperty(const std::string& Name, std::int32_t Value) override;
  void LoadDoubleArrProperty(const std::string& Name, std::span<const double> Values) override;

  // Linear equations
  virtual TLinEquResult InvertInPlace();
  virtual std::unique_ptr<TDoubleMatrix> Invert() const;
  virtual TLinEquResult Invert(std::unique_ptr<TDoubleMatrix>& InvMtx) const;
  virtual double Determinant() const;
  virtual std::unique_ptr<TDoubleMatrix> SolveLinEQ(const TDoubleMatrix& Value, int numRefinements = 0) const;
  virtual void SolveLinEQInPlace(const TDoubleMatrix& Value, int numRefinements = 0);

  // QR decomposition. QRDecompose: R the decomposition in place (reflectors below the diagonal), tau 1 high.
  virtual TQRResult QRDecompose(std::unique_ptr<TDoubleMatrix>& R, std::unique_ptr<TDoubleMatrix>& tau) const;
  // R alone (min(width, height) high, zero below the diagonal); on qrSingular the raw decomposition.
  TQRResult QR(std::unique_ptr<TDoubleMatrix>& R) const;
  // Q (min(width, height) orthonormal columns) and R; both nil on qrSingular.
  virtual TQRResult QRFull(std::unique_ptr<TDoubleMatrix>& Q, std::unique_ptr<TDoubleMatrix>& R) const;
  // Least-squares solution of this x = b (b's first column); x nil on qrSingular. The in-place form leaves this
  // matrix holding its QR decomposition.
  virtual TQRResult SolveLeastSquares(std::unique_ptr<TDoubleMatrix>& x, const TDoubleMatrix& b) const;
  virtual TQRResult SolveLeastSquaresInPlace(std::unique_ptr<TDoubleMatrix>& x, const TDoubleMatrix& b);
  // L of A = L transpose(L) (zero above the diagonal); nil on crNoPositiveDefinite. Only the lower triangle of
  // the window is read.
  virtual TCholeskyResult Cholesky(std::unique_ptr<TDoubleMatrix>& Chol) const;
  // this = U diag(W) V with V's rows the right singular vectors; k = min(width, height): U height x k, V k x width,
  // W k values (a column vector) or, with onlyDiagElements false, a k x k diagonal matrix. All nil on
  // srNoConvergence.
  virtual TSVDResult SVD(std::unique_ptr<TDoubleMatrix>& U, std::unique_ptr<TDoubleMatrix>& V,
                         std::unique_ptr<TDoubleMatrix>& W, bool onlyDiagElements = false) const;
  // The Moore-Penrose pseudo-inverse (height wide, width high); nil (function form) or unchanged (in place) on
  // srNoConvergence.
  TSVDResult PseudoInversion(std::unique_ptr<TDoubleMatrix>& Mtx) const;
  TSVDResult PseudoInversionInPlace();
  // Eigenvalues of a symmetric matrix (only the lower triangle read): EigVals n high and 1 wide, EigVect with
  // the vectors in its columns. Unsorted. Nil outputs unless qlOk.
  TEigenvalueConvergence SymEig(std::unique_ptr<TDoubleMatrix>& EigVals) const;
  TEigenvalueConvergence SymEig(std::unique_ptr<TDoubleMatrix>& EigVals, std::unique_ptr<TDoubleMatrix>& EigVect) const;
  // Eigenvalues of a general matrix: EigVals n high and 2 wide (real, imaginary part); EigVect with the
  // vectors in its columns, a complex pair as real and imaginary part of the first value's vector. With
  // normEigVecs every vector's component of largest magnitude becomes 1. Nil outputs unless qlOk.
  TEigenvalueConvergence Eig(std::unique_ptr<TDoubleMatrix>& EigVals) const;
  TEigenvalueConvergence Eig(std::unique_ptr<TDoubleMatrix>& EigVals, std::unique_ptr<TDoubleMatrix>& EigVect,
                             bool normEigVecs = false) const;

  // The same with shared outputs, for holders of IMatrix: each calls the form above (a derived class's version
  // of it where there is one) and hands its outputs over; empty where that form leaves them empty.
  TLinEquResult Invert(IMatrix& InvMtx) const;
  TSVDResult PseudoInversion(IMatrix& Mtx) const;
  TSVDResult SVD(IMatrix& U, IMatrix& V, IMatrix& W, bool onlyDiagElements = false) const;
  TEigenvalueConvergence SymEig(IMatrix& EigVals) const;
  TEigenvalueConvergence SymEig(IMatrix& EigVals, IMatrix& EigVect) const;
  TEigenvalueConvergence Eig(IMatrix& EigVals) const;
  TEigenvalueConvergence Eig(IMatrix& EigVals, IMatrix& EigVect, bool normEigVecs = false) const;
  TCholeskyResult Cholesky(IMatrix& Chol) const;
  TQRResult QR(IMatrix& R) const;
  TQRResult QRFull(IMatrix& Q, IMatrix& R) const;
  TQRResult SolveLeastSquares(IMatrix& x, const TDoubleMatrix& b) const;
  TQRResult SolveLeastSquaresInPlace(IMatrix& x, const TDoubleMatrix& b);

 protected:
  void WriteProperties() override;

 private:
  // New zero-filled storage of this size; the window becomes the whole of it.
  void ReserveMem(int aWidth, int aHeight);
  void CheckItem(int x, int y) const;
  void CheckSquareNonEmpty() const;
  void CheckNotEmpty() const;
  void CheckSameSize(const TDoubleMatrix& Value, const char* message) const;
  bool IsFull() const { return fSubWidth == fWidth && fSubHeight == fHeight; }
  // A new matrix holding a copy of the window (the function forms' starting point).
  std::unique_ptr<TDoubleMatrix> WindowCopy() const;
  // A new matrix of ResultClass holding the whole storage with this window (Assign without the flag).
  std::unique_ptr<TDoubleMatrix> FullCopy() const;
  // A new result of one value per row (RowWise: perItem wide, height high) or per column (width wide, perItem high).
  std::unique_ptr<TDoubleMatrix> StatisticResult(bool RowWise, int perItem) const;
  std::unique_ptr<TDoubleMatrix> SubMtxChecked(std::span<const int> colIdx, std::span<const int> rowIdx,
                                               const char* colMessage, const char* rowMessage) const;
  double* Item(int x, int y) const;

  std::unique_ptr<void, TFreeDeleter> fMemory;
  double* fData = nullptr;
  TLineWidth fLineWidth = 0;
  int fHeight = 0;
  int fWidth = 0;
  std::string fName;
  int fSubWidth = 0;
  int fSubHeight = 0;
  int fOffsetX = 0;
  int fOffsetY = 0;
  TLinEquProgress fLinEQProgress;
};

}  // namespace tidewell
