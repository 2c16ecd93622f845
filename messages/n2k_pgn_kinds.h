#pragma once

// What kind of PGN a number is, known without the PGN database: the proprietary ranges and the PGNs that
// travel as fast packets.

#include <cstdint>

namespace tidewell {

// 61184, 65280 to 65535, 126720, 130816 to 131071.
bool IsProprietaryPGN(uint32_t PGN);
// The PGNs sent as fast packets (longer than one CAN frame).
bool IsFastPacketPGN(uint32_t PGN);

}  // namespace tidewell
