#pragma once

// Processor counts and the high-resolution time stamp of the matrix library, read once at start-up.

#include <cstdint>

namespace tidewell {

struct TCpuCounts {
  int LogicalProcessors = 1;  // at most 64
  int PhysicalCores = 1;      // the logical count when the cores cannot be counted
  int CoresUpTo3 = 0;         // physical cores, at most 3; 0 when the cores could not be counted
};

// Counts the processors; sysRoot is the sysfs root to read ("/sys" unless a test gives another).
void InitCpuCounts(const char* sysRoot = "/sys");
const TCpuCounts& CpuCounts();

// Performance-counter time stamp and its counts per second.
inline constexpr std::int64_t PerfCounterFrequency = 1'000'000'000;
std::int64_t PerfCounterNow();

}  // namespace tidewell
