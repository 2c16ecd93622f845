/*
 * Turns a priority into a niceness for the calling thread alone and discards the system's answer,
 * so a refused change leaves the old niceness in place.
 */
#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tidewell {

void SetCurrentThreadPriority(TThreadPriority Priority) {
  // Higher niceness means less CPU time, hence the negative values for the higher priorities.
  int nice = 0;
  switch (Priority) {
    case TThreadPriority::Idle:
      nice = 19;
      break;
    case TThreadPriority::Lowest:
      nice = 10;
      break;
    case TThreadPriority::Lower:
      nice = 5;
      break;
    case TThreadPriority::Normal:
      nice = 0;
      break;
    case TThreadPriority::Higher:
      nice = -5;
      break;
    case TThreadPriority::Highest:
      nice = -10;
      break;
    case TThreadPriority::TimeCritical:
      nice = -15;
      break;
  }
  // On Linux the niceness is per thread when given the thread's own id.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  (void)setpriority(PRIO_PROCESS, tid, nice);
}

}  // namespace tidewell
