/*
 * Reads the CPUID flags into one file-wide set and answers capability questions from it.
 * DetectCpuFeatures fills a local set and stores it in gFeatures as its last step; the queries
 * without an argument pass gFeatures to their one-argument forms. The store is a plain assignment,
 * so detection has to finish before other threads read. On other processor families the flags stay
 * false.
 */
#include "matrix/cpu_features.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TW_MATRIX_X86 1
#endif

namespace tidewell {

namespace {

// constinit sets the all-false state at compile time, so even a query from another static
// initialiser reads defined values.
constinit TCpuFeatures gFeatures{};

#if defined(TW_MATRIX_X86)
struct TCpuidRegs {
  unsigned a = 0, b = 0, c = 0, d = 0;
};

TCpuidRegs Cpuid(unsigned leaf, unsigned subLeaf = 0) {
  TCpuidRegs r;
  __cpuid_count(leaf, subLeaf, r.a, r.b, r.c, r.d);
  return r;
}

bool Bit(unsigned value, int bit) {
  return ((value >> bit) & 1u) != 0;
}

std::uint64_t ReadXcr0() {
  std::uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (std::uint64_t{hi} << 32) | lo;
}
#endif

}  // namespace

void DetectCpuFeatures() {
  TCpuFeatures f;
#if defined(TW_MATRIX_X86)
  // __get_cpuid_max returns 0 where the CPUID instruction is missing.
  const unsigned maxLeaf = __get_cpuid_max(0, nullptr);
  // Each group of flags is read only if the processor reports its leaf; otherwise the group keeps
  // its false defaults.
  if (maxLeaf >= 1) {
    const TCpuidRegs r = Cpuid(1);
    f.MMX = Bit(r.d, 23);
    f.SSE = Bit(r.d, 25);
    f.SSE2 = Bit(r.d, 26);
    f.SSE3 = Bit(r.c, 0);
    f.SSSE3 = Bit(r.c, 9);
    f.FMA3 = Bit(r.c, 12);
    f.SSE41 = Bit(r.c, 19);
    f.SSE42 = Bit(r.c, 20);
    f.AES = Bit(r.c, 25);
    f.AVX = Bit(r.c, 28);
    f.RDRAND = Bit(r.c, 30);
  }
  if (maxLeaf >= 7) {
    const TCpuidRegs r = Cpuid(7, 0);
    f.FSGSBASE = Bit(r.b, 0);
    f.BMI1 = Bit(r.b, 3);
    f.AVX2 = Bit(r.b, 5);
    f.BMI2 = Bit(r.b, 8);
    f.AVX512F = Bit(r.b, 16);
    f.AVX512DQ = Bit(r.b, 17);
    f.RDSEED = Bit(r.b, 18);
    f.ADX = Bit(r.b, 19);
    f.AVX512IFMA = Bit(r.b, 21);
    f.AVX512PF = Bit(r.b, 26);
    f.AVX512ER = Bit(r.b, 27);
    f.AVX512CD = Bit(r.b, 28);
    f.SHA = Bit(r.b, 29);
    f.AVX512BW = Bit(r.b, 30);
    f.AVX512VL = Bit(r.b, 31);
    f.AVX512VBMI = Bit(r.c, 1);
  }
  // Extended leaves have a maximum of their own, counted from 0x80000000.
  const unsigned maxExtended = __get_cpuid_max(0x80000000u, nullptr);
  if (maxExtended >= 0x80000001u) {
    const TCpuidRegs r = Cpuid(0x80000001u);
    f.ABM = Bit(r.c, 5);
    f.SSE4A = Bit(r.c, 6);
    f.XOP = Bit(r.c, 11);
    f.FMA4 = Bit(r.c, 16);
    f.LongMode64 = Bit(r.d, 29);
  }
  if ((f.AVX || f.AVX2) && maxLeaf >= 1) {
    // XGETBV may only run when the operating system has enabled it (OSXSAVE).
    const TCpuidRegs r = Cpuid(1);
    if (Bit(r.c, 27) && Bit(r.c, 28)) {
      const std::uint64_t xcr0 = ReadXcr0();
      // An XCR0 of 0xE7 sets both flags; 0x07 sets OSSavesYMM only, since bits 5 to 7 are clear.
      f.OSSavesAVX512 = (xcr0 & 0xE6) == 0xE6;
      f.OSSavesYMM = (xcr0 & 0x6) == 0x6;
    }
  }
#endif
  gFeatures = f;
}

const TCpuFeatures& CpuFeatures() {
  return gFeatures;
}

bool CpuSSE3Supported(const TCpuFeatures& f) {
  return f.SSE3;
}
// AVX instructions fault while the operating system has not enabled the YMM state, so the
// processor's flag alone cannot decide.
bool CpuAVXLevelSupported(const TCpuFeatures& f) {
  return f.AVX2 && f.OSSavesYMM;
}
// AVX2 is not tested here: a processor with FMA3 but without AVX2 passes this query and fails
// CpuAVXLevelSupported.
bool CpuFMALevelSupported(const TCpuFeatures& f) {
  return f.OSSavesYMM && f.FMA3;
}
bool CpuRDRANDSupported(const TCpuFeatures& f) {
  return f.RDRAND;
}
bool CpuSSE3Supported() {
  return CpuSSE3Supported(gFeatures);
}
bool CpuAVXLevelSupported() {
  return CpuAVXLevelSupported(gFeatures);
}
bool CpuFMALevelSupported() {
  return CpuFMALevelSupported(gFeatures);
}
bool CpuRDRANDSupported() {
  return CpuRDRANDSupported(gFeatures);
}

}  // namespace tidewell
