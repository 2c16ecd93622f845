#pragma once

// Thread priorities as the program names them, applied best effort: raising a priority needs a privilege the
// user may not have, and a thread that stays at normal priority still works, so nothing here fails.

namespace tidewell {

enum class TThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// Applies the priority to the calling thread as its scheduling niceness; ignored where not permitted.
void SetCurrentThreadPriority(TThreadPriority Priority);

}  // namespace tidewell
