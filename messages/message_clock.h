#pragma once

// The message clock: the one time base of message time stamps. A stopwatch started once at start-up plus
// the UTC time read at that moment, so stamps are monotonic and cheap, and never jump with the wall clock.
//
// It runs on the process clock (platform/clock.h). The program never changes that; a test that installs a fake
// process clock gets a message clock started anew on the fake (from the next reading or InitMessageClock), and
// one started anew on the system clock once the fake is removed, so no message clock outlives its clock.

#include "foundation/date_time.h"
#include "foundation/perf_stop_watch.h"

namespace tidewell {

// Starts the clock on the process clock and reads the UTC start time. Called once at start-up before other
// threads run; later calls change nothing while the process clock stays. The readers below start it themselves
// if nobody did.
void InitMessageClock();

const TPerfStopWatch& MessageClock();
// UTC at the moment the clock started.
TDateTime MessageClockStart();
// Now, as a UTC day count.
TDateTime MessageClockNow();
// Seconds since the clock started.
double MessageClockElapsed();

}  // namespace tidewell
