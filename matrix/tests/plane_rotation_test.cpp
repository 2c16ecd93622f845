// The rotation generator: the values of the cases that matter, its invariants against the reference LAPACK's
// rotation and the plain sequence appliers' skip and exchange rules.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_library.h"
#include "matrix/plane_rotation.h"

extern "C" void dlartg_(const double* f, const double* g, double* c, double* s, double* r);

namespace tidewell {
namespace {

TEST(GeneratePlaneRot, Cases) {
  struct Case {
    double f, g, c, s, r;
  };
  const Case cases[] = {
      {3, 4, 0.6, 0.8, 5}, {-3, 4, -0.6, 0.8, 5}, {-4, 3, 0.8, -0.6, -5}, {0, 0, 1, 0, 0},
      {0, 2.5, 0, 1, 2.5}, {7, 0, 1, 0, 7},       {-7, 0, 1, 0, -7},
  };
  for (const Case& k : cases) {
    double c, s, r;
    GeneratePlaneRot(c, s, r, k.f, k.g);
    EXPECT_DOUBLE_EQ(c, k.c) << k.f << ", " << k.g;
    EXPECT_DOUBLE_EQ(s, k.s) << k.f << ", " << k.g;
    EXPECT_DOUBLE_EQ(r, k.r) << k.f << ", " << k.g;
  }
}

// The scaling pair is exact: huge and tiny inputs give r without the error of inexact reciprocal constants.
TEST(GeneratePlaneRot, ExtremeMagnitudesNeitherOverflowNorLoseDigits) {
  double c, s, r;
  GeneratePlaneRot(c, s, r, 1e200, 1e200);
  // c = f1 / r rounds to within one unit in the last place of 1/sqrt(2) = 0.70710678118654752...
  EXPECT_NEAR(c, 0.7071067811865476, 1.2e-16);
  EXPECT_EQ(s, c);
  EXPECT_EQ(r, 1.4142135623730951e200);
  GeneratePlaneRot(c, s, r, 3e-200, 4e-200);
  EXPECT_DOUBLE_EQ(c, 0.6);
  EXPECT_DOUBLE_EQ(s, 0.8);
  EXPECT_DOUBLE_EQ(r, 5e-200);
  GeneratePlaneRot(c, s, r, 1e300, -1e300);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_DOUBLE_EQ(r, std::sqrt(2.0) * 1e300);
}

// Against the reference dlartg, whose sign convention differs: the invariants, and |r| agrees.
TEST(GeneratePlaneRot, InvariantsAgainstReferenceRotation) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-300, 300);
  for (int t = 0; t < 2000; ++t) {
    const double f = std::ldexp(mant(rng), expo(rng));
    const double g = std::ldexp(mant(rng), t % 3 == 0 ? expo(rng) : expo(rng) / 10);
    double c, s, r;
    GeneratePlaneRot(c, s, r, f, g);
    double lc, ls, lr;
    dlartg_(&f, &g, &lc, &ls, &lr);
    EXPECT_NEAR(c * c + s * s, 1.0, 1e-15);
    const double scale = std::max(std::fabs(f), std::fabs(g));
    EXPECT_NEAR((c * f + s * g) / scale, r / scale, 1e-15 * std::fabs(r / scale) + 1e-300);
    EXPECT_NEAR((-s * f + c * g) / scale, 0.0, 1e-15);
    EXPECT_NEAR(std::fabs(r), std::fabs(lr), 1e-15 * std::fabs(lr));
    if (std::fabs(f) > std::fabs(g)) {
      EXPECT_GT(c, 0);
    }
  }
}

// An infinite or NaN argument cannot be scaled into range: the generator returns at once with what IEEE
// arithmetic gives for r = sqrt(f^2 + g^2), c = f / r, s = g / r. Each call runs on a thread of its own so that
// a generator that never returns fails the test instead of hanging the run.
TEST(GeneratePlaneRot, NonFiniteArgumentsReturnAtOnce) {
  const double inf = INFINITY, nan = std::nan("");
  struct Case {
    double f, g, c, s, r;
  };
  const Case cases[] = {
      {inf, 1, nan, 0, inf},     {1, inf, 0, nan, inf},      {-inf, 2, nan, 0, inf},      {inf, -inf, nan, nan, inf},
      {1e300, inf, 0, nan, inf}, {inf, 1e-300, nan, 0, inf}, {nan, 1e300, nan, nan, nan}, {1e300, nan, nan, nan, nan},
  };
  const auto same = [](double got, double want) { return std::isnan(want) ? std::isnan(got) : got == want; };
  for (const Case& k : cases) {
    struct Result {
      std::mutex m;
      std::condition_variable cv;
      bool done = false;
      double c = 0, s = 0, r = 0;
    };
    auto result = std::make_shared<Result>();
    std::thread([result, f = k.f, g = k.g] {
      double c, s, r;
      GeneratePlaneRot(c, s, r, f, g);
      std::lock_guard lock(result->m);
      result->c = c;
      result->s = s;
      result->r = r;
      result->done = true;
      result->cv.notify_one();
    }).detach();
    std::unique_lock lock(result->m);
    if (!result->cv.wait_for(lock, std::chrono::seconds(30), [&] { return result->done; })) {
      ADD_FAILURE() << "GeneratePlaneRot(" << k.f << ", " << k.g << ") did not return";
      continue;
    }
    EXPECT_TRUE(same(result->c, k.c)) << k.f << ", " << k.g << ": c " << result->c;
    EXPECT_TRUE(same(result->s, k.s)) << k.f << ", " << k.g << ": s " << result->s;
    EXPECT_TRUE(same(result->r, k.r)) << k.f << ", " << k.g << ": r " << result->r;
  }
}

TEST(RotationSequences, RowsSkipIdentityPairsAndExchangeWithSign) {
  InitMatrixLibrary();
  // Three rows of two columns; the first pair is the identity (skipped), the second (0, 1) exchanges.
  std::vector<double> a = {1, 2, 3, 4, 5, 6};
  const double C[] = {1, 0};
  const double S[] = {0, 1};
  KernelRotSeqRowsForward(2, 3, a.data(), 16, C, S);
  EXPECT_EQ(a, (std::vector<double>{1, 2, 5, 6, -3, -4}));
  std::vector<double> b = {1, 2, 3, 4, 5, 6};
  KernelRotSeqRowsBackward(2, 3, b.data(), 16, C, S);
  EXPECT_EQ(b, (std::vector<double>{1, 2, 5, 6, -3, -4}));
}

}  // namespace
}  // namespace tidewell
