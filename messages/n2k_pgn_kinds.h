#pragma once

// What kind of PGN a number is, known without the PGN database: the proprietary ranges and the PGNs that
// travel as fast packets.

#include <cstdint>

namespace tidewell {

// The internal PGN of the message that reports a gap in a fast packet; outside the range a bus can carry.
inline constexpr uint32_t FastPacketErrorPGN = 1000000;
// The largest PGN a bus carries (18 bits).
inline constexpr uint32_t MaxBusPGN = 0x3FFFF;

// The program's own message numbers outside the bus range (the fast-packet gap report).
bool IsInternalPGN(uint32_t PGN);
// 61184, 65280 to 65535, 126720, 130816 to 131071.
bool IsProprietaryPGN(uint32_t PGN);
// The PGNs sent as fast packets (longer than one CAN frame).
bool IsFastPacketPGN(uint32_t PGN);

}  // namespace tidewell
