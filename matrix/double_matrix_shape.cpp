// Moving elements of TDoubleMatrix without arithmetic: rows, columns and blocks, sub-matrices by index lists and
// ranges, reshaping, tiling and diagonals.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "matrix/double_matrix.h"

namespace tidewell {

namespace {

// Gives 0 to count - 1; a negative count gives an empty list instead of a huge allocation.
std::vector<int> AllIndices(int count) {
  std::vector<int> v(static_cast<std::size_t>(std::max(count, 0)));
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// from, from+1, ..., to, or downwards when to < from.
std::vector<int> RangeIndices(int from, int to) {
  std::vector<int> v;
  // The difference is taken in 64 bits because bounds far apart, one of them negative, could
  // overflow an int.
  v.reserve(static_cast<std::size_t>(std::abs(std::int64_t{to} - from)) + 1);
  const int step = to < from ? -1 : 1;
  // The end test follows the push, so both ends are included and i is not stepped past to: 4 to 2
  // gives 4, 2 steps later ends at 2, and equal ends give one index.
  for (int i = from;; i += step) {
    v.push_back(i);
    if (i == to) break;
  }
  return v;
}

bool InRange(int i, int count) {
  return i >= 0 && i < count;
}

}  // namespace

// Rows, columns and blocks

void TDoubleMatrix::SetRow(int row, std::span<const double> Values) {
  if (static_cast<std::int64_t>(Values.size()) != fSubWidth) RaiseMatrixError("Dimension Error");
  if (!InRange(row, fSubHeight)) RaiseMatrixError("Error index out of bounds");
  // Item addresses relative to the window, and the elements of one row are contiguous, so a plain
  // range copy is enough here; a column has to be addressed row by row.
  std::copy(Values.begin(), Values.end(), Item(0, row));
}

void TDoubleMatrix::SetRow(int row, const TDoubleMatrix& Values, int ValRow) {
  if (Values.fSubWidth != fSubWidth) RaiseMatrixError("Dimension Error");
  // The source row is checked too: an index outside the source would read beyond its storage.
  if (!InRange(row, fSubHeight) || !InRange(ValRow, Values.fSubHeight)) RaiseMatrixError("Error index out of bounds");
  std::copy_n(Values.Item(0, ValRow), fSubWidth, Item(0, row));
}

void TDoubleMatrix::SetColumn(int col, std::span<const double> Values) {
  if (static_cast<std::int64_t>(Values.size()) != fSubHeight) RaiseMatrixError("Dimension error");
  if (!InRange(col, fSubWidth)) RaiseMatrixError("Error index out of bounds");
  for (int y = 0; y < fSubHeight; ++y) *Item(col, y) = Values[static_cast<std::size_t>(y)];
}

void TDoubleMatrix::SetColumn(int col, const TDoubleMatrix& Values, int ValCols) {
  if (Values.fSubHeight != fSubHeight) RaiseMatrixError("Dimension error");
  if (!InRange(col, fSubWidth) || !InRange(ValCols, Values.fSubWidth)) RaiseMatrixError("Error index out of bounds");
  for (int y = 0; y < fSubHeight; ++y) *Item(col, y) = *Values.Item(ValCols, y);
}

// An empty window is left alone without an error, unlike the block form below, which raises when
// the block does not fit.
void TDoubleMatrix::SetValue(double initVal) {
  if (fSubWidth <= 0 || fSubHeight <= 0) return;
  KernelSetValue(StartElement(), fLineWidth, fSubWidth, fSubHeight, initVal);
}

void TDoubleMatrix::SetValue(double initVal, int x, int y, int aWidth, int aHeight) {
  // Negative corners or sizes are refused as well: they would write outside the window.
  if (x < 0 || aWidth < 0 || std::int64_t{x} + aWidth > fSubWidth) RaiseMatrixError("Dimension X Error");
  if (y < 0 || aHeight < 0 || std::int64_t{y} + aHeight > fSubHeight) RaiseMatrixError("Dimension Y Error");
  // A block of zero size may pass the checks with x equal to fSubWidth, so it returns before Item
  // forms an address beyond the window.
  if (aWidth == 0 || aHeight == 0) return;
  KernelSetValue(Item(x, y), fLineWidth, aWidth, aHeight, initVal);
}

// Sub-matrices

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::SubMtxChecked(std::span<const int> colIdx, std::span<const int> rowIdx,
                                                            const char* colMessage, const char* rowMessage) const {
  // Common path of the index-list and range forms, which differ in the messages they pass in.
  // Indices may repeat and come in any order: columns {2, 0, 2} give a result 3 wide with column 2
  // at both ends.
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("Not allowed on an empty matrix");
  std::vector<int> allCols;
  std::vector<int> allRows;
  // An empty list stands for the full extent. The span then points into allCols, which is declared
  // at function scope so that it outlives the copy below.
  if (colIdx.empty()) colIdx = allCols = AllIndices(fSubWidth);
  if (rowIdx.empty()) rowIdx = allRows = AllIndices(fSubHeight);
  // Both lists are checked in full before the result is created, because the indexed copy is given
  // them as they are.
  for (int c : colIdx)
    if (!InRange(c, fSubWidth)) RaiseMatrixError(colMessage);
  for (int r : rowIdx)
    if (!InRange(r, fSubHeight)) RaiseMatrixError(rowMessage);
  auto m = ResultClass(static_cast<int>(colIdx.size()), static_cast<int>(rowIdx.size()));
  KernelCopyIndexed(m->fData, m->fLineWidth, StartElement(), fLineWidth, colIdx, rowIdx);
  return m;
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::SubMtx(std::span<const int> colIdx, std::span<const int> rowIdx) const {
  return SubMtxChecked(colIdx, rowIdx, "Column index out of bounds", "Row Index out of bounds");
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::SubColMtx(std::span<const int> colIdx) const {
  return SubMtx(colIdx, {});
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::SubRowMtx(std::span<const int> rowIdx) const {
  return SubMtx({}, rowIdx);
}

// On a window without rows the last row index becomes -1, which the range check in SubMtx refuses.
std::unique_ptr<TDoubleMatrix> TDoubleMatrix::SubColMtx(int fromIdx, int toIdx) const {
  return SubMtx(fromIdx, toIdx, 0, fSubHeight - 1);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::SubRowMtx(int fromIdx, int toIdx) const {
  return SubMtx(0, fSubWidth - 1, fromIdx, toIdx);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::SubMtx(int fromColIdx, int ToColIdx, int fromRowIdx,
                                                     int ToRowIdx) const {
  // The ends are checked before the index lists are built, which bounds their length by the window
  // size. A start beyond the end is allowed and mirrors the order: columns 3 to 1 come out as 3,
  // 2, 1.
  if (!InRange(fromColIdx, fSubWidth) || !InRange(ToColIdx, fSubWidth))
    RaiseMatrixError("Column Index out of bounds");
  if (!InRange(fromRowIdx, fSubHeight) || !InRange(ToRowIdx, fSubHeight)) RaiseMatrixError("Row Index out of bounds");
  const std::vector<int> cols = RangeIndices(fromColIdx, ToColIdx);
  const std::vector<int> rows = RangeIndices(fromRowIdx, ToRowIdx);
  return SubMtxChecked(cols, rows, "Column Index out of bounds", "Row Index out of bounds");
}

// Reshaping and tiling

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Reshape(int newWidth, int newHeight, bool ColMajor) const {
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("Error operation not allowed on empty matrices");
  if (newWidth <= 0 || newHeight <= 0 || std::int64_t{newWidth} * newHeight != GetVecLen())
    RaiseMatrixError("Error new dimension does not fit into the old one");
  auto m = ResultClass(newWidth, newHeight);
  // Element k of the reading order goes to element k of the same order in the result.
  const std::int64_t count = GetVecLen();
  // For a window 3 wide and 2 high reshaped to 2 wide and 3 high, k = 3 by rows moves (x 0, y 1)
  // to (x 1, y 1); with ColMajor it moves (x 1, y 1) to (x 1, y 0).
  for (std::int64_t k = 0; k < count; ++k) {
    const double v = ColMajor ? *Item(static_cast<int>(k / fSubHeight), static_cast<int>(k % fSubHeight))
                              : *Item(static_cast<int>(k % fSubWidth), static_cast<int>(k / fSubWidth));
    if (ColMajor)
      *m->Item(static_cast<int>(k / newHeight), static_cast<int>(k % newHeight)) = v;
    else
      *m->Item(static_cast<int>(k % newWidth), static_cast<int>(k / newWidth)) = v;
  }
  return m;
}

void TDoubleMatrix::ReshapeInPlace(int newWidth, int newHeight, bool ColMajor) {
  if (fWidth <= 0 || fHeight <= 0) RaiseMatrixError("Error operation not allowed on empty matrices");
  // A partial window is refused because the fast path below relabels the whole storage, including
  // elements outside such a window.
  if (!IsFull()) RaiseMatrixError("Operation only allowed on full matrices");
  if (newWidth <= 0 || newHeight <= 0 || std::int64_t{newWidth} * newHeight != GetVecLen())
    RaiseMatrixError("Error new dimension does not fit into the old one");
  if (fLineWidth == 8 * TLineWidth{fWidth} && !ColMajor) {
    // Dense rows read the same in any row length: only the bookkeeping changes.
    fLineWidth = 8 * TLineWidth{newWidth};
    fWidth = newWidth;
    fHeight = newHeight;
    // Has to follow the new fWidth and fHeight, since the window must match the new shape and not
    // the old one.
    UseFullMatrix();
    return;
  }
  // Padded lines or column order need the elements moved. The result is complete before TakeOver,
  // so an error in Reshape leaves this matrix as it was.
  auto m = Reshape(newWidth, newHeight, ColMajor);
  TakeOver(*m);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::AsVector(bool ColMajor) const {
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("Error operation not allowed on empty matrices");
  if (fSubHeight == 1) return Clone();
  const std::int64_t count = GetVecLen();
  // The length becomes the width of a one-row matrix, so it has to fit an int before the cast
  // below.
  if (count > INT32_MAX) RaiseMatrixError("Error new dimension does not fit into the old one");
  return Reshape(static_cast<int>(count), 1, ColMajor);
}

void TDoubleMatrix::RepeatMatrixInPlace(int numX, int numY) {
  // Both sizes are computed in 64 bits and checked, so the casts and the int products that place
  // the tiles cannot overflow. An empty window gives 0 and is refused.
  const std::int64_t w = std::int64_t{numX} * fSubWidth;
  const std::int64_t h = std::int64_t{numY} * fSubHeight;
  if (numX <= 0 || numY <= 0 || w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
    RaiseMatrixError("Dimension error");
  auto m = ResultClass(static_cast<int>(w), static_cast<int>(h));
  // Tile (a, b) starts at column a * fSubWidth and row b * fSubHeight. The source stays intact
  // while it is copied repeatedly, because the tiles go into a separate matrix.
  for (int b = 0; b < numY; ++b)
    for (int a = 0; a < numX; ++a)
      KernelCopy(m->Item(a * fSubWidth, b * fSubHeight), m->fLineWidth, StartElement(), fLineWidth, fSubWidth,
                 fSubHeight);
  TakeOver(*m);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::RepeatMatrix(int numX, int numY) const {
  auto m = Clone();
  m->RepeatMatrixInPlace(numX, numY);
  return m;
}

// Diagonals

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Diag(bool createDiagMtx) const {
  CheckNotEmpty();
  const int n = std::min(fSubWidth, fSubHeight);
  // Without createDiagMtx the main diagonal is returned as a single column. A window 4 wide and 3
  // high gives 3 values, and a vector gives just its first element.
  if (!createDiagMtx) {
    auto m = std::make_unique<TDoubleMatrix>(1, n);
    for (int i = 0; i < n; ++i) *m->Item(0, i) = *Item(i, i);
    return m;
  }
  // A vector of length len, lying or standing, is spread along the diagonal of a len by len
  // matrix; a wider window falls through and keeps its own diagonal in an n by n matrix.
  if (fSubWidth == 1 || fSubHeight == 1) {
    const int len = static_cast<int>(GetVecLen());
    auto m = std::make_unique<TDoubleMatrix>(len, len);
    for (int i = 0; i < len; ++i) *m->Item(i, i) = GetVecItem(i);
    return m;
  }
  auto m = std::make_unique<TDoubleMatrix>(n, n);
  for (int i = 0; i < n; ++i) *m->Item(i, i) = *Item(i, i);
  return m;
}

void TDoubleMatrix::DiagInPlace(bool createDiagMtx) {
  auto m = Diag(createDiagMtx);
  TakeOver(*m);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Diag(int K) const {
  CheckNotEmpty();
  if (fSubWidth > 1 && fSubHeight > 1) {
    // Positive K counts columns to the right and negative K rows downwards. K is widened before
    // the negation because the smallest int has no positive counterpart.
    if (K >= 0 ? K >= fSubWidth : -std::int64_t{K} >= fSubHeight) RaiseMatrixError("Offset out of bounds");
    // For a window 5 wide and 3 high, K = 1 gives min(4, 3) = 3 elements, K = 3 gives min(2, 3) =
    // 2, and K = -1 gives min(5, 2) = 2.
    const int len = K >= 0 ? std::min(fSubWidth - K, fSubHeight) : std::min(fSubWidth, fSubHeight + K);
    auto m = std::make_unique<TDoubleMatrix>(1, len);
    for (int i = 0; i < len; ++i) *m->Item(0, i) = K >= 0 ? *Item(i + K, i) : *Item(i, i - K);
    return m;
  }
  // A vector becomes a matrix with the vector on its K-th diagonal.
  const std::int64_t len = GetVecLen();
  // The side grows by the offset: a vector of 3 with K = 2 makes a matrix 5 wide and 3 high with
  // values at (2, 0), (3, 1) and (4, 2); K = -2 makes it 3 wide and 5 high.
  const std::int64_t w = K >= 0 ? len + K : len;
  const std::int64_t h = K >= 0 ? len : len - std::int64_t{K};
  if (w > INT32_MAX || h > INT32_MAX) RaiseMatrixError("Offset out of bounds");
  auto m = std::make_unique<TDoubleMatrix>(static_cast<int>(w), static_cast<int>(h));
  for (int i = 0; i < len; ++i) {
    if (K >= 0)
      *m->Item(i + K, i) = GetVecItem(i);
    else
      *m->Item(i, i - K) = GetVecItem(i);
  }
  return m;
}

double TDoubleMatrix::Trace() const {
  CheckNotEmpty();
  if (fSubWidth != fSubHeight) RaiseMatrixError("Trace only defined on square matrices");
  double sum = 0;
  for (int i = 0; i < fSubWidth; ++i) sum += *Item(i, i);
  return sum;
}

}  // namespace tidewell
