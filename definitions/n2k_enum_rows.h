#pragma once

// The rows of the compiled-in NMEA 2000 enumeration tables, for their builder.

#include <cstdint>
#include <span>

#include "definitions/compiled_enums.h"

namespace tidewell {

// The device functions of one device class.
struct TDeviceFunctionRows {
  uint8_t DeviceClass;
  std::span<const TEnumRow> Rows;
};

// ManufacturerCodes, IndustryGroups and DeviceClasses.
std::span<const TEnumListSource> N2kNetworkEnumLists();
// One entry per device class that has functions, in ascending class order.
std::span<const TDeviceFunctionRows> N2kDeviceFunctionRows();
// The code lists of the PGN fields, in building order.
std::span<const TEnumListSource> N2kFieldEnumLists();

}  // namespace tidewell
