/*
 * Turns raw words from one of four sources into uniform doubles, bounded integers, shuffles and
 * Gaussian, exponential, Erlang and Poisson values. SetRandMethod binds three std::function
 * members to the draws of the chosen algorithm, and the public methods reach the source through
 * them. Init or InitMersenneByArr seeds after the method is chosen. The distributions are built on
 * Random and the shuffles on RandInt, so they work the same over whichever source is bound. One
 * set of state members serves them all, and a draw advances it, so the order of calls decides a
 * seeded sequence.
 */
#include "matrix/random_generator.h"

#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <system_error>

#include "matrix/cpu_info.h"
#include "matrix/matrix_errors.h"

namespace tidewell {

namespace {

constexpr double kTwoPowMinus32 = 1.0 / 4294967296.0;
constexpr double kTwoPowMinus53 = 1.0 / 9007199254740992.0;

// Keeps the low 32 bits of the performance counter, the part that changes fastest.
std::uint32_t ClockSeed() {
  return static_cast<std::uint32_t>(PerfCounterNow());
}

// The target attribute lets this one function use the instruction without building the whole file
// for it. It must run only on a processor that has RDRAND, which the fallback in SetRandMethod
// ensures. False means that no random value was ready.
__attribute__((target("rdrnd"))) bool RdRandStep(std::uint32_t& value) {
  unsigned int v = 0;
  const bool ok = __builtin_ia32_rdrand32_step(&v) != 0;
  value = v;
  return ok;
}

}  // namespace

// Operating-system engine

TUrandomEngine::TUrandomEngine() = default;

void TUrandomEngine::Init(std::uint32_t) {
  auto* bytes = reinterpret_cast<unsigned char*>(fBuf.data());
  std::size_t filled = 0;
  const std::size_t size = sizeof(fBuf);
  // getrandom may return fewer bytes than asked, or be interrupted by a signal: keep reading until full.
  while (filled < size) {
    const ssize_t n = getrandom(bytes + filled, size - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(n);
  }
  // Set after the buffer is full: when a refill from Random throws, the index stays at the end and
  // the next draw tries the refill again.
  fBufIdx = 0;
}

std::uint32_t TUrandomEngine::Random() {
  // fBufIdx starts at 1000, the buffer size, so the first draw fills the buffer even when Init was
  // not called.
  if (fBufIdx >= static_cast<int>(fBuf.size())) Init(0);
  return fBuf[static_cast<std::size_t>(fBufIdx++)];
}

// Generator

TRandomGenerator::TRandomGenerator(TRandomAlgorithm aRandMethod) {
  // This does not seed. Without Init, raSystem starts from seed 0, whose first double is 1 *
  // 2^-32, and the Mersenne Twister seeds itself at its first draw.
  SetRandMethod(aRandMethod);
}

TRandomGenerator::~TRandomGenerator() = default;

void TRandomGenerator::SetRandMethod(TRandomAlgorithm Value) {
  SetRandMethod(Value, CpuFeatures());
}

void TRandomGenerator::SetRandMethod(TRandomAlgorithm Value, const TCpuFeatures& Features) {
  // The engine exists just while raCryptoEngine is in force; OsEngineWord relies on that case
  // creating it again.
  fOsRndEngine.reset();
  // Value is replaced before it is stored, so after a fallback RandMethod() reports raSystem and
  // Init seeds the linear generator.
  if (Value == TRandomAlgorithm::raIntelRAND && !CpuRDRANDSupported(Features)) Value = TRandomAlgorithm::raSystem;
  fRandMethod = Value;
  switch (Value) {
    case TRandomAlgorithm::raSystem:
      // The bound functions hold this, so they are valid only for the object that made them;
      // copying the generator is deleted for that reason to hold.
      fRandDbl = std::bind_front(&TRandomGenerator::SysRandDbl, this);
      fRandInt = std::bind_front(&TRandomGenerator::SysRandInt, this);
      fRandLW = std::bind_front(&TRandomGenerator::SysRandLW, this);
      break;
    case TRandomAlgorithm::raMersenneTwister:
      fRandDbl = std::bind_front(&TRandomGenerator::MersenneRandDbl, this);
      fRandInt = std::bind_front(&TRandomGenerator::WordRandInt<&TRandomGenerator::MersenneOutput>, this);
      fRandLW = std::bind_front(&TRandomGenerator::WordRandLW<&TRandomGenerator::MersenneOutput>, this);
      fMt.assign(624, 0);
      // fMTi holds three states: 0 to 623 is the next word to hand out, 624 a used-up block, 625 a
      // state not yet seeded.
      fMTi = 625;
      break;
    case TRandomAlgorithm::raIntelRAND:
      fRandDbl = std::bind_front(&TRandomGenerator::WordRandDbl<&TRandomGenerator::RdRand32>, this);
      fRandInt = std::bind_front(&TRandomGenerator::WordRandInt<&TRandomGenerator::RdRand32>, this);
      fRandLW = std::bind_front(&TRandomGenerator::WordRandLW<&TRandomGenerator::RdRand32>, this);
      break;
    case TRandomAlgorithm::raCryptoEngine:
      fRandDbl = std::bind_front(&TRandomGenerator::WordRandDbl<&TRandomGenerator::OsEngineWord>, this);
      fRandInt = std::bind_front(&TRandomGenerator::WordRandInt<&TRandomGenerator::OsEngineWord>, this);
      fRandLW = std::bind_front(&TRandomGenerator::WordRandLW<&TRandomGenerator::OsEngineWord>, this);
      fOsRndEngine = std::make_unique<TUrandomEngine>();
      break;
  }
}

void TRandomGenerator::Init(std::uint32_t Seed) {
  switch (fRandMethod) {
    case TRandomAlgorithm::raSystem:
      fSysRandSeed = Seed != 0 ? Seed : ClockSeed();
      break;
    case TRandomAlgorithm::raMersenneTwister:
      MersenneInit(Seed != 0 ? Seed : ClockSeed());
      break;
    case TRandomAlgorithm::raIntelRAND:
      break;
    case TRandomAlgorithm::raCryptoEngine:
      // The engine ignores the seed; the call discards what is left in its buffer and reads fresh
      // bytes.
      fOsRndEngine->Init(Seed != 0 ? Seed : ClockSeed());
      break;
  }
}

void TRandomGenerator::MersenneInit(std::uint32_t Seed) {
  fMt.resize(624);
  fMt[0] = Seed;
  for (std::uint32_t i = 1; i < 624; ++i) fMt[i] = 1812433253u * (fMt[i - 1] ^ (fMt[i - 1] >> 30)) + i;
  // Marks the block as used up, so the next MersenneOutput generates new words instead of handing
  // out the raw seed state.
  fMTi = 624;
  fmag01 = {0, 0x9908B0DFu};
}

void TRandomGenerator::InitMersenneByArr(std::span<const std::uint32_t> initKey) {
  if (fRandMethod != TRandomAlgorithm::raMersenneTwister)
    throw std::runtime_error("Function can only be called if random method is Mersenne Twister");
  TW_MATRIX_ASSERT(!initKey.empty(), "Error init by array needs at least one element");
  MersenneInit(19650218u);
  std::size_t i = 1;
  std::size_t j = 0;
  // Runs over the longer of state and key, so every key element is mixed in and every state word
  // touched; a short key is repeated through j.
  for (std::size_t k = std::max<std::size_t>(624, initKey.size()); k > 0; --k) {
    fMt[i] = (fMt[i] ^ ((fMt[i - 1] ^ (fMt[i - 1] >> 30)) * 1664525u)) + initKey[j] + static_cast<std::uint32_t>(j);
    ++i;
    ++j;
    if (i >= 624) {
      // Word i is mixed from word i - 1. Copying the last word to index 0 lets the chain go on
      // when i returns to 1.
      fMt[0] = fMt[623];
      i = 1;
    }
    if (j >= initKey.size()) j = 0;
  }
  // Starts at the i the first loop left, 2 for a key of up to 624 elements, and its 623 steps
  // visit each index from 1 to 623 once.
  for (std::size_t k = 623; k > 0; --k) {
    fMt[i] = (fMt[i] ^ ((fMt[i - 1] ^ (fMt[i - 1] >> 30)) * 1566083941u)) - static_cast<std::uint32_t>(i);
    ++i;
    if (i >= 624) {
      fMt[0] = fMt[623];
      i = 1;
    }
  }
  // A set top bit guarantees a state that is not all zero; from an all-zero state the recurrence
  // would yield zeros for ever.
  fMt[0] = 0x80000000u;
}

std::uint32_t TRandomGenerator::MersenneOutput() {
  if (fMTi > 624) MersenneInit(5489);
  if (fMTi >= 624) {
    int kk = 0;
    // The first 227 words combine with words 397 places ahead, which still belong to the old
    // block. The next loop reaches 227 places back, to words already renewed in this pass, so the
    // update must run upwards in place.
    for (; kk < 624 - 397; ++kk) {
      const std::uint32_t y = (fMt[kk] & 0x80000000u) | (fMt[kk + 1] & 0x7FFFFFFFu);
      fMt[kk] = fMt[kk + 397] ^ (y >> 1) ^ fmag01[y & 1];
    }
    for (; kk < 623; ++kk) {
      const std::uint32_t y = (fMt[kk] & 0x80000000u) | (fMt[kk + 1] & 0x7FFFFFFFu);
      fMt[kk] = fMt[kk + (397 - 624)] ^ (y >> 1) ^ fmag01[y & 1];
    }
    const std::uint32_t y = (fMt[623] & 0x80000000u) | (fMt[0] & 0x7FFFFFFFu);
    fMt[623] = fMt[396] ^ (y >> 1) ^ fmag01[y & 1];
    fMTi = 0;
  }
  std::uint32_t y = fMt[static_cast<std::size_t>(fMTi++)];
  // Tempering: these shifts change the word handed out and leave the state as it is.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

std::uint32_t TRandomGenerator::RdRand32() {
  std::uint32_t value = 0;
  // RDRAND may fail for a moment when its source is drained, so ten tries are made before the
  // failure is raised.
  for (int attempt = 0; attempt < 10; ++attempt)
    if (RdRandStep(value)) return value;
  throw std::runtime_error("Error - RDRAND failed too often");
}

std::uint32_t TRandomGenerator::OsEngineWord() {
  return fOsRndEngine->Random();
}

// Linear congruential generator

double TRandomGenerator::SysRandDbl() {
  fSysRandSeed = fSysRandSeed * 134775813u + 1u;
  return fSysRandSeed * kTwoPowMinus32;
}

std::int32_t TRandomGenerator::SysRandInt(std::int32_t ARange) {
  fSysRandSeed = fSysRandSeed * 134775813u + 1u;
  // Scales the 32-bit state to the range by keeping the high half of the product: state 0x80000000
  // with ARange 10 gives 5. The high bits decide the result, and they are the better ones in a
  // generator with a power-of-two modulus.
  const std::int64_t product = static_cast<std::int64_t>(fSysRandSeed) * static_cast<std::int64_t>(ARange);
  return static_cast<std::int32_t>(product >> 32);
}

std::uint32_t TRandomGenerator::SysRandLW(std::uint32_t ARange) {
  fSysRandSeed = fSysRandSeed * 134775813u + 1u;
  return static_cast<std::uint32_t>((std::uint64_t{fSysRandSeed} * ARange) >> 32);
}

// Word generators

double TRandomGenerator::MersenneRandDbl() {
  // 27 bits and 26 bits form one 53-bit integer, a * 2^26 + b, which a double holds exactly; the
  // largest result is therefore still below 1. Two words are used per double.
  const std::uint32_t a = MersenneOutput() >> 5;
  const std::uint32_t b = MersenneOutput() >> 6;
  return (a * 67108864.0 + b) * kTwoPowMinus53;
}

template <std::uint32_t (TRandomGenerator::*Word)()>
double TRandomGenerator::WordRandDbl() {
  return (this->*Word)() * kTwoPowMinus32;
}

template <std::uint32_t (TRandomGenerator::*Word)()>
std::int32_t TRandomGenerator::WordRandInt(std::int32_t ARange) {
  // Draws from the incomplete top block of 2^31 would make low values more likely: they are drawn again.
  const std::uint32_t range = static_cast<std::uint32_t>(ARange);
  // The largest multiple of range within 2^31. For range 10 it is 2147483640, so the top 8 values
  // are drawn again. It is above 2^30, so fewer than half of the draws are rejected. The range
  // must not be 0, which RandInt checks.
  const std::uint32_t limit = 0x80000000u - (0x80000000u % range);
  std::uint32_t x;
  do x = (this->*Word)() & 0x7FFFFFFFu;
  while (x >= limit);
  return static_cast<std::int32_t>(x % range);
}

template <std::uint32_t (TRandomGenerator::*Word)()>
std::uint32_t TRandomGenerator::WordRandLW(std::uint32_t ARange) {
  // Needs 64 bits: for a power of two such as 8 the limit is 2^32 itself, and no word is rejected.
  const std::uint64_t limit = 0x100000000ull - (0x100000000ull % ARange);
  std::uint32_t x;
  do x = (this->*Word)();
  while (x >= limit);
  return x % ARange;
}

// Draws on the bound functions

double TRandomGenerator::Random() {
  return fRandDbl();
}

std::int32_t TRandomGenerator::RandInt() {
  return RandInt(0x7FFFFFFF);
}

std::int32_t TRandomGenerator::RandInt(std::int32_t ARange) {
  TW_MATRIX_ASSERT(ARange >= 1, "Division by zero");
  return fRandInt(ARange);
}

std::uint32_t TRandomGenerator::RandLW(std::uint32_t aRange) {
  TW_MATRIX_ASSERT(aRange >= 1, "Division by zero");
  return fRandLW(aRange);
}

std::uint64_t TRandomGenerator::RandUint64(std::uint64_t aRange) {
  TW_MATRIX_ASSERT(aRange >= 1, "Division by zero");
  // Each half is a bounded draw below 0xFFFFFFFF, so v lies below kSpan. Where kSpan is not a multiple of
  // aRange, the draws in the incomplete top block would make the low results more likely (twice as likely for
  // ranges above 2^63): they are drawn again.
  constexpr std::uint64_t kSpan = 0xFFFFFFFEFFFFFFFFull;
  // For aRange above kSpan the remainder would be kSpan itself and the limit 0, which no draw
  // could pass.
  const std::uint64_t limit = aRange <= kSpan ? kSpan - kSpan % aRange : kSpan;
  std::uint64_t v;
  do {
    // The high half is drawn in its own statement, which fixes the order of the two draws and with
    // it the seeded sequence.
    const std::uint64_t high = fRandLW(0xFFFFFFFFu);
    v = (high << 32) + fRandLW(0xFFFFFFFFu);
  } while (v >= limit);
  return v % aRange;
}

std::int64_t TRandomGenerator::RandInt64(std::int64_t aRange) {
  // Checked before the cast, since a negative range would turn into a huge unsigned one.
  TW_MATRIX_ASSERT(aRange >= 1, "Division by zero");
  // The unsigned draw on the same range. Drawing the high word below 0x8FFFFFFF and taking a signed modulo
  // would make about one draw in nine negative, and a bounded draw that leaves [0, aRange) is of no use to a
  // caller that indexes or offsets with it.
  return static_cast<std::int64_t>(RandUint64(static_cast<std::uint64_t>(aRange)));
}

std::vector<std::int32_t> TRandomGenerator::RandIndexArr(std::int32_t aFrom, std::int32_t aTo) {
  // Widened to 64 bits before subtracting, so distant bounds do not overflow. 3..6 gives four
  // entries; aTo below aFrom gives an empty vector.
  std::vector<std::int32_t> idx(aTo >= aFrom ? static_cast<std::size_t>(std::int64_t{aTo} - aFrom + 1) : 0);
  std::iota(idx.begin(), idx.end(), aFrom);
  RandIndexArr(idx);
  return idx;
}

void TRandomGenerator::RandIndexArr(std::span<std::int32_t> idx) {
  // Fisher-Yates from the end: position n - 1 receives one of the first n entries, itself
  // included, and is then left alone. Fewer than two entries use no draw.
  for (std::size_t n = idx.size(); n >= 2; --n) {
    const auto j = static_cast<std::size_t>(RandInt(static_cast<std::int32_t>(n)));
    std::swap(idx[j], idx[n - 1]);
  }
}

double TRandomGenerator::RandGauss() {
  // Each pass of the loop below yields two values. The flag turns true on the call that computes
  // them and false on the next, which returns the stored one without drawing.
  fRandGFlag = !fRandGFlag;
  if (!fRandGFlag) return fRandG2;
  double u, v, s;
  do {
    u = 2 * Random() - 1;
    v = 2 * Random() - 1;
    s = u * u + v * v;
  } while (s >= 1 || s == 0);
  const double f = std::sqrt(-2 * std::log(s) / s);
  fRandG2 = u * f;
  return v * f;
}

double TRandomGenerator::RandExp() {
  double u;
  // Random can return 0, whose logarithm is infinite, but it stays below 1, so the result is above
  // 0.
  do u = Random();
  while (u == 0);
  return -std::log(u);
}

double TRandomGenerator::RandErlang(std::int32_t k) {
  if (k < 1) {
    const std::uint64_t bits = 0xFFF8000000000000ull;
    double nan;
    std::memcpy(&nan, &bits, sizeof nan);
    return nan;
  }
  // A sum of logarithms rather than the logarithm of a product: the product of a few hundred uniforms
  // underflows to 0.
  double sum = 0;
  for (std::int32_t i = 0; i < k; ++i) sum += RandExp();
  return sum;
}

std::int32_t TRandomGenerator::RandPoission(std::int32_t mean) {
  TW_MATRIX_ASSERT(mean >= 1, "mean < 1");
  if (mean <= kPoissonRejectionThreshold) {
    // Counts the uniforms whose product stays above e^-mean. For mean 1 the limit is about 0.368:
    // draws 0.8, 0.5 and 0.6 give products 0.8, 0.4 and 0.24, so count is 3 and the result 2.
    const double L = std::exp(-static_cast<double>(mean));
    std::int32_t count = 0;
    double p = 1;
    while (L < p) {
      ++count;
      p *= Random();
    }
    return count - 1;
  }
  // Transformed rejection with squeeze: constant cost and no underflow for large means.
  const double lam = mean;
  const double slam = std::sqrt(lam);
  const double loglam = std::log(lam);
  const double b = 0.931 + 2.53 * slam;
  const double a = -0.059 + 0.02483 * b;
  const double invalpha = 1.1239 + 1.1328 / (b - 3.4);
  const double vr = 0.9277 - 3.6224 / (b - 2);
  for (;;) {
    const double U = Random() - 0.5;
    const double V = Random();
    const double us = 0.5 - std::fabs(U);
    const double k = std::floor((2 * a / us + b) * U + lam + 0.43);
    // Accepts most candidates without a logarithm. k cannot be negative here, because the mean is
    // above 30 and us is at least 0.07.
    if (us >= 0.07 && V <= vr) return static_cast<std::int32_t>(k);
    // Also catches U = -0.5, where us is 0 and k becomes minus infinity.
    if (k < 0 || (us < 0.013 && V > us)) continue;
    // The exact test: the right side is the logarithm of the Poisson probability of k, with
    // lgamma(k + 1) standing for log k!.
    if (std::log(V) + std::log(invalpha) - std::log(a / (us * us) + b) <= -lam + k * loglam - std::lgamma(k + 1))
      return static_cast<std::int32_t>(k);
  }
}

}  // namespace tidewell
