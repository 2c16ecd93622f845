/*
 * Supplies the defaults that let a concrete data source get by with GetValue alone; the integer
 * and the description are derived through virtual calls, so overrides take effect there too.
 */
#include "messages/data_source.h"

#include <cstdint>
#include <limits>

#include "foundation/number_text.h"

namespace tidewell {

void TDataSource::SetCaption(const std::string&) {}

std::string TDataSource::GetCaption() const {
  return {};
}

void TDataSource::SetValue(double) {}

int32_t TDataSource::GetAsInteger() const {
  // Rounding goes through 64 bits so that the limits can be tested before narrowing: 3e9 gives
  // 2147483647. The not-available value -1e9 lies inside the 32-bit range and comes out as
  // -1000000000.
  const int64_t v = RoundToInt64(GetValue());
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

bool TDataSource::GetEnabledExt() const {
  return true;
}

void TDataSource::SetEnabledExt(bool) {}

std::string TDataSource::GetLinkID() const {
  return FLinkID;
}

std::string TDataSource::GetRefDescription() const {
  return "Source: " + GetLinkID();
}

bool TDataSource::IsWritable() const {
  return false;
}

bool TDataSource::GetRange(double& Min, double& Max) const {
  Min = std::numeric_limits<double>::min();
  Max = std::numeric_limits<double>::max();
  return false;
}

bool TDataSource::CheckSetValue(double) {
  return false;
}

bool TDataSource::CheckSetStrValue(const std::string&) {
  return false;
}

TDataTypes TDataSource::DataType() const {
  return DT_Number;
}

}  // namespace tidewell
