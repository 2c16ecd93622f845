// Our SGP4/SDP4 against the python3-sgp4 library over the verification file it carries. That library
// implements the revised model; we keep the original one. Near-earth sets and deep-space sets without
// resonance agree within 1 km; the sets listed in kExpectedDifferences differ for known reasons, and an
// entry that stops differing fails, so the list stays true.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

#include "simulator/sgp4.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// Sets whose positions differ by more than 1 km, and why.
const std::map<std::string, const char*> kExpectedDifferences = {
    // Low inclinations (below 0.2 rad), where the Lyddane form of the lunar-solar periodics applies: the
    // revised model keeps the node in 0..2pi and uses the perturbed inclination in the short periodics.
    {"04632", "Lyddane periodics at 11.5 degrees"},
    {"20413", "Lyddane periodics at 12.4 degrees, high eccentricity; both spans"},
    {"23177", "Lyddane periodics at 7 degrees"},
    // Resonant orbits: the revised model restarts its resonance integrator differently and updates the
    // inclination-dependent terms; one-day and half-day sets alike.
    {"09998", "one-day resonance, 9.5 degrees"},
    {"14128", "one-day resonance, 11.4 degrees"},
    {"25954", "one-day resonance, low inclination"},
    {"26900", "one-day resonance, inclination turning negative"},
    {"28626", "one-day resonance, inclination below 3 degrees"},
    {"33335", "one-day resonance, inclination near 0"},
    // Extreme near-earth and error cases: the original model's Kepler solution and drag part from the
    // revised one before the set fails in both.
    {"23333", "eccentricity 0.97: the original Kepler iteration does not converge after about 200 min"},
    {"28350", "perigee 127 km with heavy drag: decays within the span"},
    {"33333", "fails with a negative semi-latus rectum after 25 min"},
};

struct SetResult {
  std::string catnr;
  int irez = 0;
  std::string l1, l2;
  double maxDiff = 0;
  int points = 0;
  bool peerError = false;
  double errorTime = 0;
  bool oursFailed = false;
};

TEST(Sgp4Peer, AgreesWithTheIndependentLibrary) {
  const std::string python = test::PythonWith("sgp4");
  if (python.empty()) {
    TW_PEER_MISSING() << "python3-sgp4 is not installed";
  }
  const std::string cmd = python + " " + (test::TestDataDir() / "sgp4_peer.py").string();
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  if (out.starts_with("NOFILE")) GTEST_SKIP() << "the python3-sgp4 package carries no SGP4-VER.TLE here";

  std::vector<SetResult> results;
  std::unique_ptr<TSGPSatellite> sat;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("SET ")) {
      SetResult r;
      r.catnr = line.substr(4, 5);
      const size_t sp = line.find(' ', 10);
      r.irez = std::stoi(line.substr(10, sp - 10));
      const size_t bar = line.find(" | ");
      r.l1 = line.substr(sp + 1, bar - sp - 1);
      r.l2 = line.substr(bar + 3);
      sat = std::make_unique<TSGPSatellite>(r.catnr, r.l1, r.l2);
      results.push_back(r);
      continue;
    }
    ASSERT_FALSE(results.empty());
    SetResult& r = results.back();
    std::istringstream row(line.substr(2));
    double t = 0;
    row >> t;
    vector pos, vel;
    sat->iflag = 1;
    const bool ok = PropagateSince(*sat, pos, vel, t);
    if (line[0] == 'E') {
      r.peerError = true;
      r.errorTime = t;
      if (!ok) r.oursFailed = true;
      continue;
    }
    double x, y, z;
    row >> x >> y >> z;
    if (!ok) {
      r.oursFailed = true;
      continue;
    }
    ScaleSatState(pos, vel);
    r.maxDiff = std::max(r.maxDiff,
                         std::sqrt((pos.x - x) * (pos.x - x) + (pos.y - y) * (pos.y - y) + (pos.z - z) * (pos.z - z)));
    ++r.points;
  }
  ASSERT_GT(results.size(), 20u);
  for (const auto& r : results) {
    const bool differs = r.maxDiff > 1.0 || r.oursFailed != r.peerError;
    if (differs)
      std::printf("%s resonance=%d points=%d largest difference %.3f km, library error %d, ours failed %d\n",
                  r.catnr.c_str(), r.irez, r.points, r.maxDiff, r.peerError, r.oursFailed);
    const auto expected = kExpectedDifferences.find(r.catnr);
    if (expected != kExpectedDifferences.end()) {
      EXPECT_TRUE(differs) << r.catnr << " no longer differs: " << expected->second;
    } else {
      EXPECT_FALSE(differs) << r.catnr << " differs by " << r.maxDiff << " km";
    }
  }
}

}  // namespace
}  // namespace tidewell
