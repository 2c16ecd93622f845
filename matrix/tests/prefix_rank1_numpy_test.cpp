// Running sums and differences down tall columns, of a single contiguous column into a destination with gaps, and
// the rank-1 update with a strided Y, at every vector level, against NumPy. The column bodies keep their running
// sums in a buffer between strips of 16 rows, and each group of four columns carries its sum over to the next
// strip: only columns beyond the last group of sixteen and more than 16 rows reach that carry.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/kernel_dispatch.h"
#include "matrix/kernel_table.h"
#include "matrix/matrix_library.h"
#include "matrix/tests/kernel_conformance.h"
#include "matrix/tests/numpy_script.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"

namespace tidewell {
namespace {

// Input: lines "cumsum|diff w h rowwise values..." and "rank1 w h alpha x... | y... | a...".
// Output: one line per input line with the results (17 significant digits round-trip exactly).
const char* kScript = R"PY(
import sys
import numpy as np
for line in sys.stdin:
    t = line.split()
    if not t:
        continue
    if t[0] in ('cumsum', 'diff'):
        w, h, rw = int(t[1]), int(t[2]), int(t[3])
        a = np.array([float(v) for v in t[4:]]).reshape(h, w)
        ax = 1 if rw else 0
        r = np.cumsum(a, axis=ax) if t[0] == 'cumsum' else np.diff(a, axis=ax)
    else:
        w, h, alpha = int(t[1]), int(t[2]), float(t[3])
        v = [float(x) for x in t[4:]]
        x, y, a = np.array(v[:h]), np.array(v[h:h + w]), np.array(v[h + w:]).reshape(h, w)
        r = a + np.outer(alpha * x, y)
    print(' '.join(repr(float(v)) for v in np.ravel(r)))
)PY";

std::vector<std::vector<double>> Numpy(const std::string& python, const std::string& input) {
  std::string output;
  std::vector<std::vector<double>> lines;
  if (!test::RunNumpyScript(python, kScript, input, output)) return lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(test::NumpyNumbers(line));
  return lines;
}

class VectorLevels : public ::testing::TestWithParam<TKernelLevel> {
 protected:
  void SetUp() override {
    InitMatrixLibrary();
    tables_ = test::InstallLevel(GetParam());
    if (!tables_.available) GTEST_SKIP() << "level " << int(GetParam()) << " is not available here";
    python_ = test::PythonWith("numpy");
  }
  void TearDown() override { SelectKernelSet(klFMA, false); }
  const TKernelTable& L() const { return tables_.level; }
  test::TLevelTables tables_;
  std::string python_;
  std::mt19937_64 rng_{162};
};

TEST_P(VectorLevels, RunningSumsAndDifferencesDownTallColumnsAsNumpy) {
  if (python_.empty()) TW_PEER_MISSING() << "python3-numpy is not installed";
  struct TCase {
    int w, h;
  };
  std::vector<TCase> cases;
  for (int w = 1; w <= 17; ++w)
    for (int h : {17, 33}) cases.push_back({w, h});
  std::vector<test::TGuardedMatrix> src;
  std::ostringstream input;
  input.precision(17);
  for (const TCase& c : cases) {
    src.emplace_back(c.w, c.h, 1, false, false);
    src.back().Fill(rng_);
    for (const char* k : {"cumsum", "diff"}) {
      input << k << ' ' << c.w << ' ' << c.h << " 0";
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) input << ' ' << src.back()(x, y);
      input << '\n';
    }
  }
  const auto ref = Numpy(python_, input.str());
  ASSERT_EQ(ref.size(), 2 * cases.size()) << "the NumPy script failed";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto [w, h] = cases[i];
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    test::TGuardedMatrix sum(w, h, 1, false, false), diff(w, h, 1, false, false);
    sum.Set(-7);
    diff.Set(-7);
    L().KernelCumulativeSum(sum.Start(), sum.LineWidth(), src[i].Start(), src[i].LineWidth(), w, h, false);
    L().KernelDiff(diff.Start(), diff.LineWidth(), src[i].Start(), src[i].LineWidth(), w, h, false);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(sum(x, y), ref[2 * i][static_cast<std::size_t>(y) * w + x]) << "running sum (" << x << ", " << y << ")";
        if (y + 1 < h)
          ASSERT_EQ(diff(x, y), ref[2 * i + 1][static_cast<std::size_t>(y) * w + x]) << "difference (" << x << ", " << y << ")";
        else
          ASSERT_EQ(diff(x, y), -7) << "the last row of differences is left as it was";
      }
    EXPECT_TRUE(sum.PaddingIntact());
    EXPECT_TRUE(diff.PaddingIntact());
  }
}

TEST_P(VectorLevels, DifferencesOfOneContiguousColumnLandOneDestinationLineApart) {
  const double src[] = {1, 4, 9, 16, 25, 36, 49};
  double gapped[21], dense[7];
  for (double& v : gapped) v = -7;
  for (double& v : dense) v = -7;
  L().KernelDiff(gapped, 24, src, 8, 1, 7, false);
  L().KernelDiff(dense, 8, src, 8, 1, 7, false);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(gapped[3 * i], 2 * i + 3) << i;
    EXPECT_EQ(gapped[3 * i + 1], -7) << "written into the gap after " << i;
    EXPECT_EQ(dense[i], 2 * i + 3) << i;
  }
  EXPECT_EQ(gapped[18], -7) << "the last element is left as it was";
  EXPECT_EQ(dense[6], -7) << "the last element is left as it was";
}

TEST_P(VectorLevels, RankOneUpdateWithStridedVectorsAsNumpy) {
  if (python_.empty()) TW_PEER_MISSING() << "python3-numpy is not installed";
  const int w = 13, h = 7;
  const double alpha = -1.25;
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<double> xs(3 * h), ys(2 * w);
  for (double& v : xs) v = dist(rng_);
  for (double& v : ys) v = dist(rng_);
  test::TGuardedMatrix a(w, h, 3, false, false);
  a.Fill(rng_);
  // X read backwards (incX -8 from its last element), Y every other double (incY 16).
  std::ostringstream input;
  input.precision(17);
  input << "rank1 " << w << ' ' << h << ' ' << alpha;
  for (int i = 0; i < h; ++i) input << ' ' << xs[h - 1 - i];
  for (int i = 0; i < w; ++i) input << ' ' << ys[2 * i];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) input << ' ' << a(x, y);
  input << '\n';
  const auto ref = Numpy(python_, input.str());
  ASSERT_EQ(ref.size(), 1u) << "the NumPy script failed";
  L().KernelRank1Update(a.Start(), a.LineWidth(), w, h, &xs[h - 1], ys.data(), -8, 16, alpha);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(a(x, y), ref[0][static_cast<std::size_t>(y) * w + x]) << x << ", " << y;
  EXPECT_TRUE(a.PaddingIntact());
}

INSTANTIATE_TEST_SUITE_P(Levels, VectorLevels, ::testing::Values(klSSE2, klAVX, klFMA));

}  // namespace
}  // namespace tidewell
