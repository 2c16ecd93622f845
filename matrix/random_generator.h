#pragma once

// The matrix library's random numbers: uniform doubles, bounded integers, permutations and four distributions
// on one of four interchangeable algorithms. Seeded sequences are reproducible for the linear generator and the
// Mersenne Twister. A generator has no lock: one thread uses it at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "matrix/cpu_features.h"

namespace tidewell {

enum class TRandomAlgorithm { raSystem, raMersenneTwister, raIntelRAND, raCryptoEngine };

// The draws of one algorithm, bound to the generator that owns its state: a bounded signed integer, a bounded
// unsigned integer and a uniform double.
using TRandomInt = std::function<std::int32_t(std::int32_t ARange)>;
using TRandomLW = std::function<std::uint32_t(std::uint32_t ARange)>;
using TRandomDouble = std::function<double()>;

// The operating system's cryptographic random source.
class TOsRndEngine {
 public:
  virtual ~TOsRndEngine() = default;
  virtual void Init(std::uint32_t Seed) = 0;
  virtual std::uint32_t Random() = 0;
};

// Reads getrandom(2), 4000 bytes per refill; the seed is ignored. A failure raises std::system_error.
class TUrandomEngine : public TOsRndEngine {
 public:
  TUrandomEngine();
  void Init(std::uint32_t Seed) override;
  std::uint32_t Random() override;

 private:
  std::array<std::uint32_t, 1000> fBuf{};
  int fBufIdx = 1000;
};

class TRandomGenerator {
 public:
  explicit TRandomGenerator(TRandomAlgorithm aRandMethod = TRandomAlgorithm::raSystem);
  ~TRandomGenerator();
  TRandomGenerator(const TRandomGenerator&) = delete;
  TRandomGenerator& operator=(const TRandomGenerator&) = delete;

  TRandomAlgorithm RandMethod() const { return fRandMethod; }
  // RDRAND is taken only where the processor has it, otherwise raSystem.
  void SetRandMethod(TRandomAlgorithm Value);
  void SetRandMethod(TRandomAlgorithm Value, const TCpuFeatures& Features);

  // Seeds the algorithm in force; 0 takes a seed from the clock.
  void Init(std::uint32_t Seed);
  void InitMersenneByArr(std::span<const std::uint32_t> initKey);

  // Uniform on [0, 1).
  double Random();
  // [0, 2147483646].
  std::int32_t RandInt();
  // [0, ARange) for ARange >= 1; [0, aRange) for aRange >= 1.
  std::int32_t RandInt(std::int32_t ARange);
  std::uint32_t RandLW(std::uint32_t aRange);
  std::int64_t RandInt64(std::int64_t aRange);
  std::uint64_t RandUint64(std::uint64_t aRange);
  // aFrom..aTo in random order; the second shuffles idx in place.
  std::vector<std::int32_t> RandIndexArr(std::int32_t aFrom, std::int32_t aTo);
  void RandIndexArr(std::span<std::int32_t> idx);

  double RandGauss();
  double RandExp();
  double RandErlang(std::int32_t k);
  std::int32_t RandPoission(std::int32_t mean);

 private:
  // The draws of each algorithm; SetRandMethod binds one set of them to fRandDbl, fRandInt and fRandLW.
  double SysRandDbl();
  std::int32_t SysRandInt(std::int32_t ARange);
  std::uint32_t SysRandLW(std::uint32_t ARange);
  double MersenneRandDbl();
  // The draws of the algorithms that deliver whole 32-bit words (Mersenne Twister, RDRAND, the system's
  // source); Word is the member that delivers the next one.
  template <std::uint32_t (TRandomGenerator::*Word)()>
  double WordRandDbl();
  template <std::uint32_t (TRandomGenerator::*Word)()>
  std::int32_t WordRandInt(std::int32_t ARange);
  template <std::uint32_t (TRandomGenerator::*Word)()>
  std::uint32_t WordRandLW(std::uint32_t ARange);

  std::uint32_t MersenneOutput();
  std::uint32_t RdRand32();
  std::uint32_t OsEngineWord();
  void MersenneInit(std::uint32_t Seed);

  bool fRandGFlag = false;
  double fRandG2 = 0;
  TRandomAlgorithm fRandMethod = TRandomAlgorithm::raSystem;
  TRandomDouble fRandDbl;
  TRandomInt fRandInt;
  TRandomLW fRandLW;
  std::uint32_t fSysRandSeed = 0;
  std::unique_ptr<TOsRndEngine> fOsRndEngine;
  std::vector<std::uint32_t> fMt;
  std::array<std::uint32_t, 2> fmag01{0, 0x9908B0DFu};
  int fMTi = 625;
};

// Means above this are drawn by transformed rejection instead of multiplying uniforms.
inline constexpr std::int32_t kPoissonRejectionThreshold = 30;

}  // namespace tidewell
