/*
 * Works out send times by rounding seconds to whole microseconds, calculating on integers and
 * converting back.
 */
#include "node/send_schedule.h"

#include <atomic>
#include <cmath>

namespace tidewell {

namespace {
std::atomic<int64_t> gSendOffsetMs{0};
}

int64_t SecondsToMicros(double Seconds) {
  return std::llround(Seconds * 1e6);
}

double MicrosToSeconds(int64_t Micros) {
  return static_cast<double>(Micros) / 1e6;
}

double NextSlot(double Elapsed, double Period, double Offset) {
  const int64_t p = SecondsToMicros(Period);
  // A period that rounds to 0 would divide by zero below.
  if (p <= 0) return Elapsed + Offset;
  int64_t e = SecondsToMicros(Elapsed);
  // floor, also for a (never expected) negative time
  int64_t slots = e / p;
  // Division truncates towards zero: -150000 / 100000 gives -1, corrected to -2, so the next slot
  // is -0.1 s.
  if (e % p != 0 && e < 0) --slots;
  // Elapsed 10.0, period 0.1, offset 0.003: slots is 100, so the result is 10.103.
  return MicrosToSeconds((slots + 1) * p + SecondsToMicros(Offset));
}

double AddPeriod(double Due, double Period) {
  return MicrosToSeconds(SecondsToMicros(Due) + SecondsToMicros(Period));
}

double NextSendOffset() {
  return static_cast<double>(gSendOffsetMs.fetch_add(1)) / 1000.0;
}

void ResetSendOffsetCounter() {
  gSendOffsetMs = 0;
}

}  // namespace tidewell
