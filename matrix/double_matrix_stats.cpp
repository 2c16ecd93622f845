// Row and column statistics of TDoubleMatrix. RowWise gives one result per row, computed along the row; otherwise
// one per column. The InPlace forms build the result first and take it over only once it exists, so a failure
// leaves the matrix as it was.

#include "matrix/double_matrix.h"
#include "matrix/kernel_addressing.h"

namespace tidewell {

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::StatisticResult(bool RowWise, int perItem) const {
  return RowWise ? ResultClass(perItem, fSubHeight) : ResultClass(fSubWidth, perItem);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Mean(bool RowWise) const {
  CheckNotEmpty();
  auto m = StatisticResult(RowWise, 1);
  KernelMean(m->fData, m->fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise);
  return m;
}

void TDoubleMatrix::MeanInPlace(bool RowWise) {
  auto m = Mean(RowWise);
  TakeOver(*m);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Variance(bool RowWise, bool unbiased) const {
  CheckNotEmpty();
  auto m = StatisticResult(RowWise, 1);
  KernelVariance(m->fData, m->fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise, unbiased);
  return m;
}

void TDoubleMatrix::VarianceInPlace(bool RowWise, bool unbiased) {
  auto m = Variance(RowWise, unbiased);
  TakeOver(*m);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Std(bool RowWise, bool unbiased) const {
  auto m = Variance(RowWise, unbiased);
  m->SQRTInPlace();
  return m;
}

void TDoubleMatrix::StdInPlace(bool RowWise, bool unbiased) {
  auto m = Std(RowWise, unbiased);
  TakeOver(*m);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::MeanVariance(bool RowWise, bool unbiased) const {
  CheckNotEmpty();
  auto m = StatisticResult(RowWise, 2);
  KernelMeanVariance(m->fData, m->fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise, unbiased);
  return m;
}

void TDoubleMatrix::MeanVarianceInPlace(bool RowWise, bool unbiased) {
  auto m = MeanVariance(RowWise, unbiased);
  TakeOver(*m);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Median(bool RowWise) const {
  CheckNotEmpty();
  auto m = StatisticResult(RowWise, 1);
  KernelMedian(m->fData, m->fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise, nullptr);
  return m;
}

void TDoubleMatrix::MedianInPlace(bool RowWise) {
  auto m = Median(RowWise);
  TakeOver(*m);
}

void TDoubleMatrix::SortInPlace(bool RowWise) {
  CheckNotEmpty();
  KernelSort(StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise, nullptr);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Sort(bool RowWise) const {
  CheckNotEmpty();
  auto m = FullCopy();
  m->SortInPlace(RowWise);
  return m;
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Sum(bool RowWise) const {
  CheckNotEmpty();
  auto m = StatisticResult(RowWise, 1);
  KernelSum(m->fData, m->fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise);
  return m;
}

void TDoubleMatrix::SumInPlace(bool RowWise) {
  auto m = Sum(RowWise);
  TakeOver(*m);
}

void TDoubleMatrix::SumInPlace(bool RowWise, bool keepMemory) {
  if (!keepMemory) {
    SumInPlace(RowWise);
    return;
  }
  CheckNotEmpty();
  // The sums go over the storage's first column (row) beside the window, so the shrunk window shows them; each
  // row's sum is written after the row was read, and column sums are all taken before any is written.
  if (RowWise) {
    double* dest = RowOf(fData, fLineWidth, fOffsetY);
    KernelSum(dest, fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, true);
    fOffsetX = 0;
    fSubWidth = 1;
  } else {
    double* dest = fData + fOffsetX;
    KernelSum(dest, fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, false);
    fOffsetY = 0;
    fSubHeight = 1;
  }
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::CumulativeSum(bool RowWise) const {
  auto m = std::make_unique<TDoubleMatrix>(fSubWidth, fSubHeight);
  KernelCumulativeSum(m->fData, m->fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise);
  return m;
}

void TDoubleMatrix::CumulativeSumInPlace(bool RowWise) {
  KernelCumulativeSum(StartElement(), fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Diff(bool RowWise) const {
  if (fSubWidth <= 0 || fSubHeight <= 0) return nullptr;
  auto m = RowWise ? ResultClass(fSubWidth - 1, fSubHeight) : ResultClass(fSubWidth, fSubHeight - 1);
  KernelDiff(m->fData, m->fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise);
  return m;
}

void TDoubleMatrix::DiffInPlace(bool RowWise) {
  if (fSubWidth <= 0 || fSubHeight <= 0) return;
  // Each difference reads its own element and the next one, which is written only afterwards.
  KernelDiff(StartElement(), fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise);
  if (RowWise)
    --fSubWidth;
  else
    --fSubHeight;
}

void TDoubleMatrix::Normalize(bool RowWise) {
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("Dimension error");
  auto m = ResultClass(fSubWidth, fSubHeight);
  KernelNormalize(m->fData, m->fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise);
  TakeOver(*m);
}

void TDoubleMatrix::NormZeroMeanVarOne(bool RowWise) {
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("Dimension error");
  KernelNormZeroMeanVarOne(StartElement(), fLineWidth, fSubWidth, fSubHeight, RowWise);
}

}  // namespace tidewell
