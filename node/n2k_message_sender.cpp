/*
 * Keeps periodic NMEA 2000 traffic on time: a pass asks the simulated devices and then the rows
 * for their next due times, all on one stopwatch, and the thread sleeps until the earliest. The
 * first pass after a pause sets due times through the Init calls, and later passes send. FNext
 * carries the planned time over to the next pass so that lateness can be measured.
 */
#include "node/n2k_message_sender.h"

#include "node/io_wiring.h"
#include "node/n2k_pgn_options_list.h"
#include "node/n2k_simulator_devices.h"
#include "platform/thread_priority.h"

#include <pthread.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace tidewell {

namespace {

bool WiringPortOpen() {
  TProtocolWiring* wiring = ProtocolWiring();
  return wiring && wiring->N2kComThread && wiring->N2kComThread->IsComOpen();
}

}  // namespace

TNMEA2000MessageSender::TNMEA2000MessageSender(bool StartThread, TPortOpen APortOpen)
    : PortOpen(APortOpen ? std::move(APortOpen) : TPortOpen(WiringPortOpen)) {
  if (StartThread) FThread = std::thread([this] { Execute(); });
}

TNMEA2000MessageSender::~TNMEA2000MessageSender() {
  FTerminated = true;
  if (FThread.joinable()) FThread.join();
}

double TNMEA2000MessageSender::Pass() {
  ++FPasses;
  // Dropping the schedule here makes the first pass after a pause compute fresh due times. A
  // closed port, by contrast, leaves the schedule as it is.
  if (FSendPaused) {
    FInitialised = false;
    return IdleSleep;
  }
  if (!PortOpen()) return IdleSleep;

  const double E = PerfTimer.Elapsed();
  // With FNext = 2.000 and E = 2.015 the pass is over 10 ms late, so next starts at E and the
  // returned sleep is 0.
  double next = E > FNext + LateLimit ? E : E + MaxSleep;
  TN2kSimulatorDevices* devices = N2kSimulatorDevices();
  TN2kPGNOptionsList* rows = N2kPGNOptionsList();
  if (!FInitialised) {
    if (devices) next = std::min(next, devices->InitPeriodicDeviceInfo(E));
    double r = E + 0.1;
    if (rows) {
      std::lock_guard g(rows->DataLock());
      for (int32_t i = 0; TFramePGNOptions* row = rows->N2kPGNOptions(i); ++i)
        r = i == 0 ? row->InitNextSend(E) : std::min(r, row->InitNextSend(E));
    }
    next = std::min(next, r);
    FInitialised = true;
  } else {
    if (devices) next = std::min(next, devices->SendPeriodicDeviceInfo(E));
    if (rows) {
      // The lock is taken once per row, so the owner may change the list between two rows.
      for (int32_t i = 0;; ++i) {
        std::lock_guard g(rows->DataLock());
        TFramePGNOptions* row = rows->N2kPGNOptions(i);
        if (!row) break;
        const double E2 = PerfTimer.Elapsed();
        row->BuildMessageToSend(E2);
        next = std::min(next, row->SendBuildedMessage(E2));
      }
    }
  }
  FNext = next;
  return std::max(0.0, next - PerfTimer.Elapsed());
}

void TNMEA2000MessageSender::Execute() {
  pthread_setname_np(pthread_self(), "N2kSender");
  SetCurrentThreadPriority(TThreadPriority::Highest);
  // Wake when asked, not up to 50 us later.
  prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
  while (!FTerminated) {
    double sleep = Pass();
    // Short enough that ending the thread never waits long.
    sleep = std::min(sleep, IdleSleep);
    if (sleep <= 0) continue;
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    // The sum can exceed one second: 0.05 s on a tv_nsec of 980000000 gives 1030000000, carried as
    // 1 s and 30000000 ns.
    const int64_t ns = static_cast<int64_t>(std::llround(sleep * 1e9)) + due.tv_nsec;
    due.tv_sec += static_cast<time_t>(ns / 1000000000);
    due.tv_nsec = static_cast<long>(ns % 1000000000);
    // The due time is absolute, so a sleep interrupted by a signal resumes without growing longer.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
  }
}

}  // namespace tidewell
