#pragma once

// The key that files a PGN together with its manufacturer: the one form shared by the PGN database, the
// received messages and the find rules, so that a rule's key finds the messages it matches.

#include <cstdint>

namespace tidewell {

// Bits 0-31 the PGN; bits 32-47 zero for a standard PGN, or the proprietary filter (manufacturer code OR
// 0x9800: bits 43 and 44 set, industry group 4 in bits 45-47) for a PGN of one manufacturer.
using PGN64 = uint64_t;

// The 16-bit value that opens a manufacturer's proprietary data: the code, bits 11 and 12, industry group 4.
constexpr uint16_t ManufacturerFilter(uint16_t MfgCode) {
  return static_cast<uint16_t>(MfgCode | 0x9800);
}

// The key of a PGN under a proprietary filter (0 for a standard PGN).
constexpr PGN64 PGNKeyOfFilter(uint32_t PGN, uint16_t ProprietaryFilter) {
  return PGN64{PGN} | (PGN64{ProprietaryFilter} << 32);
}

// The manufacturer code is the 11-bit code; the bits above it are left to the key's own form.
constexpr PGN64 MakePGNKey(uint32_t PGN, uint16_t MfgCode) {
  return PGNKeyOfFilter(PGN, MfgCode != 0 ? ManufacturerFilter(MfgCode) : 0);
}

}  // namespace tidewell
