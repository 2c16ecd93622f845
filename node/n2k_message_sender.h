#pragma once

// The one thread that sends everything periodic on NMEA 2000: the simulated devices' product and
// configuration information, periodic claims and heartbeats, and every ticked sendable row. It keeps one clock
// (a stopwatch in seconds) on which every next-send time of rows and devices is expressed, runs a pass
// whenever something is due and sleeps to the absolute due time in between.

#include "foundation/perf_stop_watch.h"
#include "platform/clock.h"

#include <atomic>
#include <functional>
#include <thread>

namespace tidewell {

class TN2kPGNOptionsList;
class TN2kSimulatorDevices;

class TNMEA2000MessageSender {
 public:
  // Whether the NMEA 2000 port is open.
  using TPortOpen = std::function<bool()>;

  // Paused, on the process clock; the thread starts at once unless StartThread is false (tests then call Pass
  // themselves). APortOpen tells whether the port is open; by default the wiring's N2kComThread is asked.
  explicit TNMEA2000MessageSender(bool StartThread = true, TPortOpen APortOpen = {});
  ~TNMEA2000MessageSender();
  TNMEA2000MessageSender(const TNMEA2000MessageSender&) = delete;
  TNMEA2000MessageSender& operator=(const TNMEA2000MessageSender&) = delete;

  bool SendPaused() const { return FSendPaused.load(); }
  void SetSendPaused(bool val) { FSendPaused = val; }

  // One pass of the loop; returns the seconds to sleep before the next. Sender thread (or a test).
  double Pass();
  // Seconds on the sender's clock.
  double Elapsed() const { return PerfTimer.Elapsed(); }
  bool ScheduleInitialised() const { return FInitialised; }
  // Passes run so far (for tests and benchmarks).
  uint64_t PassCount() const { return FPasses.load(); }

  // Paused or port closed: this long between passes.
  static constexpr double IdleSleep = 0.1;
  // Never longer than this between passes while sending.
  static constexpr double MaxSleep = 0.05;
  // A pass more than this late is followed by another at once.
  static constexpr double LateLimit = 0.01;

 private:
  void Execute();

  const TPortOpen PortOpen;
  TPerfStopWatch PerfTimer;
  std::atomic<bool> FSendPaused{true};
  std::atomic<bool> FTerminated{false};
  std::atomic<uint64_t> FPasses{0};
  double FNext = 0;
  bool FInitialised = false;
  std::thread FThread;
};

}  // namespace tidewell
