// Saving and loading a matrix as named properties: the storage with every element, then the window.

#include <cstdint>
#include <vector>

#include "matrix/double_matrix.h"
#include "matrix/kernel_addressing.h"
#include "platform/ascii_case.h"

namespace tidewell {

// Names match without regard to ASCII case, and the kind given for a name agrees with the Load
// method below that accepts it.
int TDoubleMatrix::PropertyKindOf(const std::string& Name) const {
  if (SameTextAscii(Name, "Name")) return pkString;
  for (const char* n : {"Width", "Height", "SubWidth", "SubHeight", "OffsetX", "OffsetY"})
    if (SameTextAscii(Name, n)) return pkInteger;
  if (SameTextAscii(Name, "data")) return pkDoubleArr;
  return pkNone;
}

// The order serves the loader: LoadDoubleArrProperty checks the array against Width and Height, so
// both precede data, and LoadIntProperty refuses them once the storage exists.
void TDoubleMatrix::WriteProperties() {
  const int subWidth = fSubWidth, subHeight = fSubHeight, offsetX = fOffsetX, offsetY = fOffsetY;
  StoreString("Name", fName);
  StoreInt("Width", fWidth);
  StoreInt("Height", fHeight);
  std::vector<double> data;
  data.reserve(static_cast<std::size_t>(std::int64_t{fWidth} * fHeight));
  // Rows are packed without padding at the line end: a storage 3 wide and 2 high gives 6 values,
  // and row 1 starts at index 3.
  for (int y = 0; y < fHeight; ++y) {
    const double* row = RowOf(fData, fLineWidth, y);
    data.insert(data.end(), row, row + fWidth);
  }
  StoreDoubleArr("data", data);
  // Sizes go before offsets. With Width 10, a window 4 wide at offset 6 loads as 0 + 4 <= 10, then
  // 6 + 4 <= 10; the offset first, against a window still 10 wide, would be refused.
  StoreInt("SubWidth", subWidth);
  StoreInt("SubHeight", subHeight);
  StoreInt("OffsetX", offsetX);
  StoreInt("OffsetY", offsetY);
}

void TDoubleMatrix::LoadStringProperty(const std::string& Name, const std::string& Value) {
  if (SameTextAscii(Name, "Name"))
    fName = Value;
  else
    TBaseMathPersistence::LoadStringProperty(Name, Value);
}

void TDoubleMatrix::LoadIntProperty(const std::string& Name, std::int32_t Value) {
  // The storage size is taken only before the storage exists, and a window only where it fits the storage:
  // a damaged file must not leave the matrix addressing memory it does not own.
  if (SameTextAscii(Name, "Width") || SameTextAscii(Name, "Height")) {
    if (fData != nullptr) RaiseMatrixError("Dimension error");
    (SameTextAscii(Name, "Width") ? fWidth : fHeight) = Value;
    return;
  }
  if (SameTextAscii(Name, "SubWidth")) {
    // The sum is formed in 64 bits, since an offset plus a large Value could overflow an int and
    // slip past the check.
    if (Value < 0 || std::int64_t{fOffsetX} + Value > fWidth) RaiseMatrixError("Dimension x error");
    fSubWidth = Value;
  } else if (SameTextAscii(Name, "SubHeight")) {
    if (Value < 0 || std::int64_t{fOffsetY} + Value > fHeight) RaiseMatrixError("Dimension y error");
    fSubHeight = Value;
  } else if (SameTextAscii(Name, "OffsetX")) {
    if (Value < 0 || std::int64_t{Value} + fSubWidth > fWidth) RaiseMatrixError("Dimension x error");
    fOffsetX = Value;
  } else if (SameTextAscii(Name, "OffsetY")) {
    if (Value < 0 || std::int64_t{Value} + fSubHeight > fHeight) RaiseMatrixError("Dimension y error");
    fOffsetY = Value;
  } else {
    TBaseMathPersistence::LoadIntProperty(Name, Value);
  }
}

void TDoubleMatrix::LoadDoubleArrProperty(const std::string& Name, std::span<const double> Values) {
  // An empty array goes to the base class even under the name data, so no storage is reserved for
  // it here.
  if (!SameTextAscii(Name, "data") || Values.empty()) {
    TBaseMathPersistence::LoadDoubleArrProperty(Name, Values);
    return;
  }
  const int width = fWidth, height = fHeight;
  if (width <= 0 || height <= 0 || std::int64_t{width} * height != static_cast<std::int64_t>(Values.size()))
    RaiseMatrixError("The loaded array does not fit the expected size.");
  ReserveMem(width, height);
  // The values are densely packed, so their line width is 8 bytes times width, while the storage
  // keeps its own fLineWidth.
  KernelCopy(fData, fLineWidth, Values.data(), 8 * TLineWidth{width}, width, height);
}

}  // namespace tidewell
