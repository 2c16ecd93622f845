#pragma once

// The NMEA 2000 gateway's binary framing as the far end of a serial line writes and reads it, laid out from the
// wire format alone (no code shared with the program's own codec, so a fault in one is not hidden by the same
// fault in the other). The implementations live in node_harness.cpp; this header has no waits, so tests of the
// windows include it beside their own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::test {

// A body on the wire: DLE STX, the body with every DLE doubled, the checksum (the byte that makes the body
// and it sum to 0 modulo 256, doubled when it is a DLE), DLE ETX.
std::string FrameGatewayBody(std::string_view body);

// Gateway bodies, laid out by hand (little endian):
//   0x93: 93, length (bytes after it), priority, PGN (3), destination, source, device time (4, ms), data
//         length, data
//   0x94: 94, length, priority, PGN (3), destination, data length, data
// A raw CAN frame is a 0x93 body with priority 0x20 whose PGN and destination bytes hold the 29-bit CAN id.
std::string GatewayBody93(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source, uint32_t deviceMs,
                          std::string_view data);
std::string GatewayBody94(uint8_t priority, uint32_t pgn, uint8_t destination, std::string_view data);
std::string RawCanBody(uint32_t canId, uint32_t deviceMs, std::string_view data);
// The 29-bit CAN id of a broadcast (PDU2) or addressed (PDU1) message.
uint32_t CanId(uint8_t priority, uint32_t pgn, uint8_t source, uint8_t destination = 0xFF);
// The frames of a fast packet: frame 0 carries the sequence, the length and 6 bytes, every further frame the
// sequence, its number and 7 bytes; the last one is filled up with 0xFF.
std::vector<std::string> FastPacketFrames(uint8_t sequence, std::string_view payload);

// Frames found in a byte stream, in order.
struct GatewayFrames {
  std::vector<std::string> Bodies;  // bodies of good frames, without the checksum
  int BadChecksums = 0;
  int FramingErrors = 0;  // a DLE followed by something else than STX, ETX or DLE
  std::string Rest;       // bytes of an unfinished frame at the end
};
GatewayFrames ParseGatewayFrames(std::string_view bytes);

}  // namespace tidewell::test
