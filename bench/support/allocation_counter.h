#pragma once

// Counts every allocation made through operator new in a benchmark program, so a benchmark can report
// allocations per operation. Linking this in (by calling AllocationCount) replaces the global operator new.

#include <cstdint>

namespace tidewell::bench {

// Allocations made so far by the whole process.
uint64_t AllocationCount();

}  // namespace tidewell::bench
