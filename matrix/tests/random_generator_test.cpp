// Random generators: the published Mersenne Twister sequences, the linear generator's steps, Python's own
// Mersenne Twister as an independent check, bounded draws without bias, and the distributions.

#include "matrix/random_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/double_matrix.h"
#include "matrix/matrix_errors.h"
#include "matrix/matrix_library.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"

namespace tidewell {
namespace {

class RandomGenerator : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitMatrixLibrary(); }
};

TEST_F(RandomGenerator, MersenneTwisterGivesThePublishedSequences) {
  TRandomGenerator g(TRandomAlgorithm::raMersenneTwister);
  g.Init(5489);
  std::uint32_t last = 0;
  for (int i = 0; i < 10000; ++i) last = g.RandLW(0xFFFFFFFF);
  EXPECT_EQ(last, 4123659995u);

  // Never seeded: seeds itself with 5489.
  TRandomGenerator unseeded(TRandomAlgorithm::raMersenneTwister);
  TRandomGenerator seeded(TRandomAlgorithm::raMersenneTwister);
  seeded.Init(5489);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(unseeded.RandLW(0xFFFFFFFF), seeded.RandLW(0xFFFFFFFF));

  const std::uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  g.InitMersenneByArr(key);
  EXPECT_EQ(g.RandLW(0xFFFFFFFF), 1067595299u);
  EXPECT_EQ(g.RandLW(0xFFFFFFFF), 955945823u);
  EXPECT_EQ(g.RandLW(0xFFFFFFFF), 477289528u);
}

TEST_F(RandomGenerator, LinearGeneratorSteps) {
  TRandomGenerator g(TRandomAlgorithm::raSystem);
  g.Init(1);
  EXPECT_EQ(g.Random(), 134775814.0 / 4294967296.0);
  TRandomGenerator zero;  // state 0 until seeded
  EXPECT_EQ(zero.Random(), 1.0 / 4294967296.0);
}

// Expected values computed apart from this code, by a short Python program: the linear generator's bounded
// draws take the high 32 bits of state * range; the Mersenne Twister's take the output modulo the range (AND
// 0x7FFFFFFF first for the signed one); RandUint64 puts two draws with range 0xFFFFFFFF together (the first one
// high) and takes that modulo the range (no draw here falls in an incomplete top block, which is drawn again).
// RandInt64 is the same draw as RandUint64 on its (positive) range, so that it stays in [0, range)
// (BoundedDrawsStayInRangeWithoutBias holds that).
enum class RandomCall { Random, RandInt, RandLW, RandUint64, RandInt64 };
struct RandomDraw {
  RandomCall call;
  std::uint64_t range;
  double expected;            // Random
  std::uint64_t expectedInt;  // the others
};

void ExpectDraws(TRandomGenerator& g, const std::vector<RandomDraw>& draws, const char* what) {
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const RandomDraw& d = draws[i];
    switch (d.call) {
      case RandomCall::Random:
        EXPECT_EQ(g.Random(), d.expected) << what << " draw " << i;
        break;
      case RandomCall::RandInt:
        EXPECT_EQ(std::uint64_t(g.RandInt(static_cast<std::int32_t>(d.range))), d.expectedInt) << what << " draw " << i;
        break;
      case RandomCall::RandLW:
        EXPECT_EQ(std::uint64_t{g.RandLW(static_cast<std::uint32_t>(d.range))}, d.expectedInt) << what << " draw " << i;
        break;
      case RandomCall::RandUint64:
        EXPECT_EQ(g.RandUint64(d.range), d.expectedInt) << what << " draw " << i;
        break;
      case RandomCall::RandInt64:
        EXPECT_EQ(std::uint64_t(g.RandInt64(static_cast<std::int64_t>(d.range))), d.expectedInt)
            << what << " draw " << i;
        break;
    }
  }
}

TEST_F(RandomGenerator, EachAlgorithmDrawsByItsOwnFormulas) {
  using C = RandomCall;
  constexpr std::uint64_t kMax64 = 0xFFFFFFFFFFFFFFFFull;
  const std::vector<RandomDraw> linear = {
      // For the first two, the raw state words put together would be 2^32 + 1 more.
      {C::RandUint64, kMax64, 0, 578857712824986654ull},
      {C::RandUint64, kMax64, 0, 3736959214726032140ull},
      {C::Random, 0, 0.6716544185765088, 0},
      {C::RandInt, 100, 0, 31},
      {C::RandInt, 0x7FFFFFFF, 0, 347453115},
      {C::RandLW, 1000000, 0, 372238},
      {C::RandLW, 0xFFFFFFFF, 0, 1828254909},
      {C::RandUint64, 1000000000000ull, 0, 315287243411ull},
      {C::RandUint64, 0xFFFFFFFF, 0, 3914535261ull},
      {C::RandUint64, 7, 0, 4},
      {C::RandInt64, 1000000000000000ull, 0, 916261455470197ull},
      {C::RandInt64, 1099511627779ull, 0, 336376888379ull},
      {C::RandUint64, kMax64, 0, 12869831693197612721ull},
  };
  TRandomGenerator lcg(TRandomAlgorithm::raSystem);
  lcg.Init(1);
  ExpectDraws(lcg, linear, "linear");

  const std::vector<RandomDraw> mersenne = {
      {C::RandUint64, kMax64, 0, 15028999435905310454ull},
      {C::RandUint64, kMax64, 0, 16708911996216745849ull},
      {C::Random, 0, 0.12698681629350606, 0},
      {C::RandInt, 100, 0, 81},
      {C::RandInt, 0x7FFFFFFF, 0, 949333985},
      {C::RandLW, 1000000, 0, 962298},
      {C::RandLW, 0xFFFFFFFF, 0, 1323567403},
      {C::RandUint64, 1000000000000ull, 0, 827895858725ull},
      {C::RandUint64, 0xFFFFFFFF, 0, 2005235166ull},
      {C::RandUint64, 7, 0, 3},
      {C::RandInt64, 1000000000000000ull, 0, 883439475955428ull},
      {C::RandInt64, 1099511627779ull, 0, 386359743021ull},
      {C::RandUint64, kMax64, 0, 2907448088028288273ull},
  };
  TRandomGenerator mt(TRandomAlgorithm::raMersenneTwister);
  mt.Init(5489);
  ExpectDraws(mt, mersenne, "Mersenne Twister");
}

TEST_F(RandomGenerator, ChangingTheMethodRebindsTheDraws) {
  TRandomGenerator g(TRandomAlgorithm::raSystem);
  g.Init(1);
  EXPECT_EQ(g.RandLW(1000), 31u);
  // The Mersenne Twister's draws from here on; never seeded, it seeds itself with 5489.
  g.SetRandMethod(TRandomAlgorithm::raMersenneTwister);
  EXPECT_EQ(g.RandLW(0xFFFFFFFF), 3499211612u);
  EXPECT_EQ(g.RandLW(0xFFFFFFFF), 581869302u);
  // Choosing it again marks its state as not seeded.
  g.SetRandMethod(TRandomAlgorithm::raMersenneTwister);
  EXPECT_EQ(g.RandLW(0xFFFFFFFF), 3499211612u);
  // Back on the linear generator, which goes on from its own state.
  g.SetRandMethod(TRandomAlgorithm::raSystem);
  EXPECT_EQ(g.RandLW(1000), 861u);
  EXPECT_EQ(g.RandInt(50), 10);
  // Another method and back: the linear state is kept, the bound functions are the linear ones again.
  g.SetRandMethod(TRandomAlgorithm::raCryptoEngine);
  g.SetRandMethod(TRandomAlgorithm::raSystem);
  TRandomGenerator fresh(TRandomAlgorithm::raSystem);
  fresh.Init(1);
  for (int i = 0; i < 3; ++i) fresh.RandLW(1);
  EXPECT_EQ(g.Random(), fresh.Random());
}

TEST_F(RandomGenerator, SixtyFourBitDrawsHaveNoBiasForLargeRanges) {
  // 3 * 2^62: taken modulo the range alone, the results below 2^62 would come up half of the time.
  const std::uint64_t range = 3ull << 62;
  for (TRandomAlgorithm method : {TRandomAlgorithm::raSystem, TRandomAlgorithm::raMersenneTwister}) {
    TRandomGenerator g(method);
    g.Init(5);
    int low = 0;
    const int n = 30000;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t v = g.RandUint64(range);
      ASSERT_LT(v, range);
      if (v < (1ull << 62)) ++low;
    }
    EXPECT_NEAR(static_cast<double>(low) / n, 1.0 / 3, 0.015) << static_cast<int>(method);
  }
}

TEST_F(RandomGenerator, ChecksAndMisuse) {
  TRandomGenerator g(TRandomAlgorithm::raSystem);
  const std::uint32_t key[] = {1};
  try {
    g.InitMersenneByArr(key);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Function can only be called if random method is Mersenne Twister");
  }
  g.SetRandMethod(TRandomAlgorithm::raMersenneTwister);
  try {
    g.InitMersenneByArr({});
    FAIL() << "no error";
  } catch (const EMatrixAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Error init by array needs at least one element");
  }
  try {
    g.RandPoission(0);
    FAIL() << "no error";
  } catch (const EMatrixAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "mean < 1");
  }
  const double nan = g.RandErlang(0);
  std::uint64_t bits;
  std::memcpy(&bits, &nan, sizeof bits);
  EXPECT_EQ(bits, 0xFFF8000000000000ull);
}

TEST_F(RandomGenerator, RdrandOnlyWhereTheProcessorHasIt) {
  TCpuFeatures none;
  TRandomGenerator g;
  g.SetRandMethod(TRandomAlgorithm::raIntelRAND, none);
  EXPECT_EQ(g.RandMethod(), TRandomAlgorithm::raSystem);
  if (!CpuRDRANDSupported()) GTEST_SKIP() << "this processor has no RDRAND";
  g.SetRandMethod(TRandomAlgorithm::raIntelRAND);
  EXPECT_EQ(g.RandMethod(), TRandomAlgorithm::raIntelRAND);
  const double r = g.Random();
  EXPECT_GE(r, 0);
  EXPECT_LT(r, 1);
}

TEST_F(RandomGenerator, CryptoEngineDeliversManyRefills) {
  TRandomGenerator g(TRandomAlgorithm::raCryptoEngine);
  g.Init(0);
  std::vector<std::uint32_t> words;
  for (int i = 0; i < 2500; ++i) words.push_back(g.RandLW(0xFFFFFFFF));  // three refills of 1000 words
  std::sort(words.begin(), words.end());
  EXPECT_GT(std::unique(words.begin(), words.end()) - words.begin(), 2490);
}

TEST_F(RandomGenerator, BoundedDrawsStayInRangeWithoutBias) {
  for (TRandomAlgorithm method : {TRandomAlgorithm::raSystem, TRandomAlgorithm::raMersenneTwister,
                                  TRandomAlgorithm::raCryptoEngine}) {
    TRandomGenerator g(method);
    g.Init(7);
    for (int i = 0; i < 2000; ++i) {
      const std::int64_t v = g.RandInt64(std::int64_t{1} << 62);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, std::int64_t{1} << 62);
      ASSERT_LT(g.RandInt(3), 3);
      ASSERT_LT(g.RandUint64(5), 5u);
    }
  }
  // A range of 3 * 2^29 leaves the top quarter of 2^31 incomplete: modulo alone would give the lowest third
  // of the results twice the weight of the rest.
  TRandomGenerator g(TRandomAlgorithm::raMersenneTwister);
  g.Init(11);
  const std::int32_t range = 3 << 29;
  int low = 0;
  const int n = 60000;
  for (int i = 0; i < n; ++i)
    if (g.RandInt(range) < range / 3) ++low;
  EXPECT_NEAR(static_cast<double>(low) / n, 1.0 / 3, 0.01);
}

TEST_F(RandomGenerator, PermutationsAndDistributions) {
  TRandomGenerator g(TRandomAlgorithm::raMersenneTwister);
  g.Init(3);
  std::vector<std::int32_t> p = g.RandIndexArr(3, 7);
  std::sort(p.begin(), p.end());
  EXPECT_EQ(p, (std::vector<std::int32_t>{3, 4, 5, 6, 7}));

  // Two calls give the second, then the first variate of one pair.
  TRandomGenerator a(TRandomAlgorithm::raMersenneTwister), b(TRandomAlgorithm::raMersenneTwister);
  a.Init(9);
  b.Init(9);
  const double first = a.RandGauss();
  const double second = a.RandGauss();
  double u, v, s;
  do {
    u = 2 * b.Random() - 1;
    v = 2 * b.Random() - 1;
    s = u * u + v * v;
  } while (s >= 1 || s == 0);
  const double f = std::sqrt(-2 * std::log(s) / s);
  EXPECT_EQ(first, v * f);
  EXPECT_EQ(second, u * f);

  const struct {
    std::int32_t mean;
  } means[] = {{1}, {5}, {30}, {31}, {1000}, {100000}};
  for (const auto& m : means) {
    double sum = 0, sq = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
      const double k = g.RandPoission(m.mean);
      ASSERT_GE(k, 0);
      sum += k;
      sq += k * k;
    }
    const double mean = sum / n;
    const double var = sq / n - mean * mean;
    EXPECT_NEAR(mean, m.mean, 4 * std::sqrt(m.mean / double(n)) + 0.01) << m.mean;
    EXPECT_NEAR(var / m.mean, 1, 0.06) << m.mean;
  }
  // Erlang of a large shape no longer underflows.
  double sum = 0;
  for (int i = 0; i < 200; ++i) sum += g.RandErlang(1000);
  EXPECT_NEAR(sum / 200, 1000, 10);
}

TEST_F(RandomGenerator, SeededMatrixIsReproducible) {
  auto a = TDoubleMatrix::CreateRand(3, 2, TRandomAlgorithm::raMersenneTwister, 5489);
  TRandomGenerator g(TRandomAlgorithm::raMersenneTwister);
  g.Init(5489);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(a->GetItems(x, y), g.Random());
}

TEST_F(RandomGenerator, PythonsMersenneTwisterAgrees) {
  const std::string python = test::PythonWith("random");
  if (python.empty()) TW_PEER_MISSING() << "python3 is not installed";
  // Python seeds from the 32-bit words of the integer, lowest first: the published reference key.
  const std::string cmd = python +
                          " -c 'import random; r = random.Random(0x456_00000345_00000234_00000123);"
                          " print(*[r.getrandbits(32) for _ in range(1000)]); print(*[repr(r.random()) for _ in "
                          "range(100)])'";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  ASSERT_EQ(pclose(pipe), 0);

  TRandomGenerator g(TRandomAlgorithm::raMersenneTwister);
  const std::uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  g.InitMersenneByArr(key);
  std::istringstream in(out);
  for (int i = 0; i < 1000; ++i) {
    std::uint64_t expected = 0;
    in >> expected;
    ASSERT_EQ(std::uint64_t{g.RandLW(0xFFFFFFFF)}, expected) << "output " << i;
  }
  for (int i = 0; i < 100; ++i) {
    double expected = 0;
    in >> expected;
    ASSERT_EQ(g.Random(), expected) << "double " << i;
  }
}

}  // namespace
}  // namespace tidewell
