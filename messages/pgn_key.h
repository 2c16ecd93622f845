#pragma once

// The key that files a PGN together with its manufacturer: the one form shared by the PGN database, the
// received messages and the find rules, so that a rule's key finds the messages it matches.

#include <cstdint>

namespace tidewell {

// Bits 0-31 the PGN; bits 32-47 zero for a standard PGN, or the proprietary filter (manufacturer code OR
// 0x9800: bits 43 and 44 set, industry group 4 in bits 45-47) for a PGN of one manufacturer.
using PGN64 = uint64_t;

// The manufacturer code is the 11-bit code; the bits above it are left to the key's own form.
inline PGN64 MakePGNKey(uint32_t PGN, uint16_t MfgCode) {
  PGN64 key = PGN;
  if (MfgCode != 0) key |= PGN64{static_cast<uint16_t>(MfgCode | 0x9800)} << 32;
  return key;
}

}  // namespace tidewell
