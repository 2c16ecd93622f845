#pragma once

// TDoubleMatrix: the library's dense matrix of doubles, stored row by row in 32-byte aligned memory, seen
// through a movable rectangular window (the sub-matrix) on which every operation works. Shared ownership goes
// through IMatrix (a shared pointer; its holders pass *matrix where an operation takes a matrix). Operations named
// ...InPlace change the matrix itself, the others return a new matrix owned by the caller.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_const.h"
#include "matrix/matrix_errors.h"

namespace tidewell {

class TDoubleMatrix;
using IMatrix = std::shared_ptr<TDoubleMatrix>;

class TDoubleMatrix {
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
  std::unique_ptr<TDoubleMatrix> Mult(const TDoubleMatrix& Value) const;
  void MultInPlace(const TDoubleMatrix& Value);

  // Linear equations
  TLinEquResult InvertInPlace();
  std::unique_ptr<TDoubleMatrix> Invert() const;
  TLinEquResult Invert(std::unique_ptr<TDoubleMatrix>& InvMtx) const;
  double Determinant() const;
  std::unique_ptr<TDoubleMatrix> SolveLinEQ(const TDoubleMatrix& Value, int numRefinements = 0) const;
  void SolveLinEQInPlace(const TDoubleMatrix& Value, int numRefinements = 0);

 private:
  // New zero-filled storage of this size; the window becomes the whole of it.
  void ReserveMem(int aWidth, int aHeight);
  void CheckItem(int x, int y) const;
  void CheckSquareNonEmpty() const;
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
