#pragma once

// Due times of periodic messages on the sender's clock (seconds). Slots are worked out on whole microseconds:
// in doubles 10.0 is not a whole number of 0.1 s periods, so two ways of writing the same formula would
// disagree at exact multiples; in microseconds they cannot.

#include <cstdint>

namespace tidewell {

int64_t SecondsToMicros(double Seconds);
double MicrosToSeconds(int64_t Micros);
// The first multiple of Period strictly after Elapsed, plus Offset: (trunc(Elapsed / Period) + 1) * Period +
// Offset. Period must be above 0.
double NextSlot(double Elapsed, double Period, double Offset);
// Due + Period, exactly on microseconds.
double AddPeriod(double Due, double Period);

// The program-wide send-offset counter: each call returns the counter and moves it on by 1 ms, so that rows
// and devices made together send 1 ms apart. Any thread.
double NextSendOffset();
// Back to 0 (tests, and a program that builds its table anew).
void ResetSendOffsetCounter();

}  // namespace tidewell
