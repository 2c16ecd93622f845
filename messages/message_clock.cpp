#include "messages/message_clock.h"

namespace tidewell {

namespace {

struct TMessageClockState {
  TPerfStopWatch Clock{0.0};
  TDateTime Start = UtcNow();
};

const TMessageClockState& State() {
  static const TMessageClockState state;
  return state;
}

}  // namespace

void InitMessageClock() {
  State();
}

const TPerfStopWatch& MessageClock() {
  return State().Clock;
}

TDateTime MessageClockStart() {
  return State().Start;
}

TDateTime MessageClockNow() {
  const TMessageClockState& s = State();
  return s.Clock.Elapsed() / 86400.0 + s.Start;
}

double MessageClockElapsed() {
  return State().Clock.Elapsed();
}

}  // namespace tidewell
