#pragma once

// Small numeric routines shared across the matrix library: sorting and selection of doubles, machine epsilon
// scaling, the safe minimum and block-size rounding.

#include <cstdint>

namespace tidewell {

// 2^-52, the distance from 1.0 to the next double.
inline constexpr double cMachineEpsilon = 2.220446049250313e-16;

// Smallest normal double divided by the machine epsilon of 1: 2^-970. Values below it cannot be inverted
// and scaled without losing precision to underflow.
inline constexpr double SafeMinimum = 2.2250738585072014e-308 / cMachineEpsilon;

// Sorts the first count values ascending in place. Values that are not numbers sort before every number.
void SortDoubles(double* values, int count);

// The value that stands at 0-based position k when the first count values are sorted ascending (not-a-number
// values first). Reorders the values partially. 0 when count is 0; k must be below count.
double KthSmallest(double* values, int count, std::uint32_t k);

// x times 2^-52.
double MachineEps(double x);

// The smallest power of two that is not below min(a, b); 1 when either is 1 or less; at most 2^30.
int BlockSizePow2(int a, int b);

}  // namespace tidewell
