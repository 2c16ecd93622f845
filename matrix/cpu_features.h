#pragma once

// The processor's feature flags, read once at start-up; the kernel dispatch and the random engines consult
// them through the queries below.

namespace tidewell {

struct TCpuFeatures {
  bool MMX = false;
  bool LongMode64 = false;
  bool ABM = false;
  bool RDRAND = false;
  bool RDSEED = false;
  bool BMI1 = false;
  bool BMI2 = false;
  bool ADX = false;
  bool FSGSBASE = false;
  bool SSE = false;
  bool SSE2 = false;
  bool SSE3 = false;
  bool SSSE3 = false;
  bool SSE41 = false;
  bool SSE42 = false;
  bool SSE4A = false;
  bool AES = false;
  bool SHA = false;
  bool AVX = false;
  bool XOP = false;
  bool FMA3 = false;
  bool FMA4 = false;
  bool AVX2 = false;
  bool AVX512F = false;
  bool AVX512CD = false;
  bool AVX512PF = false;
  bool AVX512ER = false;
  bool AVX512VL = false;
  bool AVX512BW = false;
  bool AVX512DQ = false;
  bool AVX512IFMA = false;
  bool AVX512VBMI = false;
  bool OSSavesYMM = false;     // XGETBV(0) has bits 1 and 2 set
  bool OSSavesAVX512 = false;  // XGETBV(0) has bits 1, 2, 5, 6 and 7 set
};

// Reads the flags of the processor this runs on (all stay false on a processor without CPUID).
void DetectCpuFeatures();
// The flags as last detected; all false before DetectCpuFeatures has run.
const TCpuFeatures& CpuFeatures();

// The queries on a given set of flags, and on the detected ones.
bool CpuSSE3Supported(const TCpuFeatures& f);
bool CpuAVXLevelSupported(const TCpuFeatures& f);  // AVX2 flag and the OS saves the YMM state
bool CpuFMALevelSupported(const TCpuFeatures& f);  // FMA3 flag and the OS saves the YMM state
bool CpuRDRANDSupported(const TCpuFeatures& f);
bool CpuSSE3Supported();
bool CpuAVXLevelSupported();
bool CpuFMALevelSupported();
bool CpuRDRANDSupported();

}  // namespace tidewell
