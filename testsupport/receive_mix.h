#pragma once

// A recording of what a busy gateway port carries, made up from a seed: 0x93 frames of common single-frame
// PGNs, joined fast packets in one frame, fast packets as raw CAN frames (now and then with a lost frame),
// doubled DLEs, and NMEA 0183 sentences of the usual navigation talkers in between. The same seed always
// gives the same bytes, so a recording can be regenerated and checked in, and a benchmark can feed the same
// traffic to our road and to an independent decoder.

#include <cstdint>
#include <string>

namespace tidewell::test {

enum class ReceiveMixKind { Both, N2kOnly, SentencesOnly };

struct ReceiveMix {
  std::string Bytes;
  int64_t N2kFrames = 0;   // gateway frames in Bytes
  int64_t Sentences = 0;   // NMEA 0183 sentences in Bytes
};

// About `items` frames and sentences (a fast packet's raw frames count one each).
ReceiveMix MakeReceiveMix(uint32_t seed, int64_t items, ReceiveMixKind kind = ReceiveMixKind::Both);

}  // namespace tidewell::test
