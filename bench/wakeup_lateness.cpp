// How late this machine wakes a thread, with nothing of the program involved: what any 10 ms timer here can do at
// best. The GUI latency benchmark's motion timer and event latency are judged against it.
//
//   - 10 ms sleeps (clock_nanosleep, relative) and 10 ms poll() timeouts, each with the thread's default timer
//     slack and with 1 us: lateness past the 10 ms (p50, p99, max, share over 5 ms);
//   - a wake-up passed from one thread to another (an eventfd written every 5 ms, read by a thread waiting in
//     poll()): the time until the woken thread runs, what a queued event to a sleeping GUI thread costs at least;
//   - a thread that never sleeps, reading the clock in a loop: every gap over 2 ms is time its processor was taken
//     away. Where the system switched it out, its processor time stands still over the gap; where the time is
//     charged to it as running, it went outside this system (a virtual machine's host ran something else on the
//     processor), and no program here can win it back.
//
// Run it once on a quiet machine and once under load (a build), beside bench_gui_latency.
//
//   build/release/bench/bench_wakeup_lateness [seconds per part, default 5]

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/quantile.h"

namespace {

using tidewell::bench::Quantile;

double NowMs(clockid_t clock = CLOCK_MONOTONIC) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::string FirstLine(const char* file) {
  std::ifstream f(file);
  std::string line;
  std::getline(f, line);
  return line;
}

void PrintLateness(const char* name, std::vector<double> late) {
  std::sort(late.begin(), late.end());
  if (late.empty()) return;
  const auto over5 = late.end() - std::upper_bound(late.begin(), late.end(), 5.0);
  std::printf("%-34s n %5zu  late p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms  over 5 ms %5.2f %%\n", name, late.size(),
              Quantile(late, 0.5), Quantile(late, 0.99), late.back(),
              100.0 * static_cast<double>(over5) / static_cast<double>(late.size()));
}

template <typename Wait>
void Sleeps(const char* name, double seconds, unsigned long slackNs, Wait wait) {
  const unsigned long before = static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
  if (slackNs) prctl(PR_SET_TIMERSLACK, slackNs, 0, 0, 0);
  std::vector<double> late;
  const double end = NowMs() + seconds * 1000;
  while (NowMs() < end) {
    const double start = NowMs();
    wait();
    late.push_back(NowMs() - start - 10);
  }
  prctl(PR_SET_TIMERSLACK, before, 0, 0, 0);
  PrintLateness(name, std::move(late));
}

void CrossThreadWakeUps(double seconds) {
  const int fd = eventfd(0, 0);
  if (fd < 0) return;
  std::atomic<double> sentAt{0};
  std::atomic<bool> stop{false};
  std::vector<double> latency;
  std::thread waiter([&] {
    pollfd p{fd, POLLIN, 0};
    while (!stop) {
      if (poll(&p, 1, 100) <= 0) continue;
      const double woke = NowMs();
      uint64_t value = 0;
      if (read(fd, &value, sizeof value) == sizeof value && !stop) latency.push_back(woke - sentAt.load());
    }
  });
  const double end = NowMs() + seconds * 1000;
  const timespec fiveMs{0, 5'000'000};
  while (NowMs() < end) {
    clock_nanosleep(CLOCK_MONOTONIC, 0, &fiveMs, nullptr);
    sentAt = NowMs();
    const uint64_t one = 1;
    if (write(fd, &one, sizeof one) != sizeof one) break;
  }
  stop = true;  // the waiter sees it within its 100 ms poll timeout
  waiter.join();
  close(fd);
  std::sort(latency.begin(), latency.end());
  if (latency.empty()) return;
  std::printf("%-34s n %5zu  wake  p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", "eventfd to a thread in poll()",
              latency.size(), Quantile(latency, 0.5), Quantile(latency, 0.99), latency.back());
}

void Spinner(double seconds) {
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  const double start = NowMs();
  double last = start, lastCpu = NowMs(CLOCK_THREAD_CPUTIME_ID), lost = 0, charged = 0, longest = 0;
  long gaps = 0, gaps10 = 0;
  while (last - start < seconds * 1000) {
    const double now = NowMs(), cpu = NowMs(CLOCK_THREAD_CPUTIME_ID);
    const double gap = now - last;
    if (gap > 2) {
      ++gaps;
      lost += gap;
      charged += cpu - lastCpu;
      if (gap > 10) ++gaps10;
      longest = std::max(longest, gap);
    }
    last = now;
    lastCpu = cpu;
  }
  getrusage(RUSAGE_THREAD, &after);
  std::printf(
      "%-34s %.0f s: %ld gaps over 2 ms (%ld over 10 ms), longest %.1f ms, %.0f ms lost (%.1f %%) of which "
      "%.0f ms charged to the thread as running; involuntary context switches %ld\n",
      "never-sleeping thread", seconds, gaps, gaps10, longest, lost, lost / (seconds * 10), charged,
      after.ru_nivcsw - before.ru_nivcsw);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5;
  const std::string loadBefore = FirstLine("/proc/loadavg");
  const timespec tenMs{0, 10'000'000};
  const auto nanosleep10 = [&] { clock_nanosleep(CLOCK_MONOTONIC, 0, &tenMs, nullptr); };
  const auto poll10 = [] { poll(nullptr, 0, 10); };
  std::printf("clock source %s, default timer slack %ld ns\n",
              FirstLine("/sys/devices/system/clocksource/clocksource0/current_clocksource").c_str(),
              static_cast<long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)));
  Sleeps("10 ms sleep, default slack", seconds, 0, nanosleep10);
  Sleeps("10 ms sleep, slack 1 us", seconds, 1000, nanosleep10);
  Sleeps("10 ms poll, default slack", seconds, 0, poll10);
  Sleeps("10 ms poll, slack 1 us", seconds, 1000, poll10);
  CrossThreadWakeUps(seconds);
  Spinner(seconds);
  std::printf("load average before %s\n             after  %s\n", loadBefore.c_str(),
              FirstLine("/proc/loadavg").c_str());
  return 0;
}
