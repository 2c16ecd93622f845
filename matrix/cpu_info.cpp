#include "matrix/cpu_info.h"
#include "matrix/mtx_thread_pool.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace tidewell {

namespace {

constinit TCpuCounts gCounts{};

bool ReadInt(const std::filesystem::path& file, long& value) {
  std::ifstream in(file);
  return static_cast<bool>(in >> value);
}

// Distinct (package, core) pairs of the online processors; 0 when the topology cannot be read.
int CountPhysicalCores(const std::filesystem::path& root) {
  std::error_code ec;
  const std::filesystem::path cpuDir = root / "devices/system/cpu";
  std::set<std::pair<long, long>> cores;
  for (std::filesystem::directory_iterator it(cpuDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
        !std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    long package = 0, core = 0;
    if (!ReadInt(it->path() / "topology/physical_package_id", package) ||
        !ReadInt(it->path() / "topology/core_id", core))
      continue;
    cores.emplace(package, core);
  }
  return static_cast<int>(cores.size());
}

}  // namespace

void InitCpuCounts(const char* sysRoot) {
  TCpuCounts c;
  const int physical = CountPhysicalCores(sysRoot);
  // The processors this process may run on (a container or taskset narrows them), not those the machine has.
  c.LogicalProcessors = std::clamp(AffinityProcessorCount(), 1, 64);
  c.CoresUpTo3 = std::min(physical, 3);
  c.PhysicalCores = physical > 0 ? physical : c.LogicalProcessors;
  gCounts = c;
}

const TCpuCounts& CpuCounts() {
  return gCounts;
}

std::int64_t PerfCounterNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace tidewell
