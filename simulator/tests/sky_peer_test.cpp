// The sky of the built-in constellation against skyfield (offline time scale) and the dilutions of
// precision against numpy, from the same geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>

#include <nlohmann/json.hpp>

#include "definitions/n2k_enum_tables.h"
#include "definitions/nmea0183_definitions.h"
#include "matrix/matrix_library.h"
#include "node/io_wiring.h"
#include "platform/resources.h"
#include "simulator/satellites.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"
#include "simulator/tests/test_angles.h"

namespace tidewell {
namespace sky_peer_test {
namespace {

using test::kDeg;

// Checks the simulator's satellite model against two outside calculations made from the same
// element sets, observer and moment. Each test writes the built-in resource to a temporary file,
// lets the Python script turn it into azimuths and elevations keyed by PRN, and steps its own
// model to the same instant. The first test compares the model's angles directly, then feeds the
// positions of the used satellites back to the script to compare the dilutions of precision. The
// second sends the satellites-in-view message through the gateway port on a pseudo-terminal and
// compares what canboatjs decodes from the captured bytes.
std::string Capture(const std::string& cmd) {
  // The deleter closes the pipe on every return. The exit status is dropped, so a failing command
  // shows up only as missing or short output, which the callers catch by counting what they parse.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  return out;
}

class SkyPeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitMatrixLibrary();
    BuildNMEA0183Definitions();
    FillEnumDescriptions();
    RegisterSimulatorResources();
  }
};

TEST_F(SkyPeer, AzimuthElevationAndDOPsAgree) {
  const std::string python = test::PythonWith("skyfield.api");
  // One interpreter has to offer both modules, because the same command runs the script's sky and
  // dops modes.
  if (python.empty() || test::PythonWith("numpy") != python) {
    TW_PEER_MISSING() << "python3-skyfield and python3-numpy are not installed";
  }
  test::TempDir dir;
  const auto blob = FindResource("DefGPSTLE");
  ASSERT_TRUE(blob);
  const auto file = dir.Write("sets.txt", std::string_view(reinterpret_cast<const char*>(blob->data()), blob->size()));
  const double lat = 60.2, lon = 24.9;
  // Days counted from 1899-12-30: 46362 is 2026-12-06, .5 is noon, and 1234 s adds 20 min 34 s.
  // The script gets the same instant as separate numbers, so the two must be changed together.
  const double when = 46362.5 + 1234.0 / 86400;  // 2026-12-06 12:20:34 UTC

  TSatelliteSources none;
  none.CacheFile = dir / "no-cache.txt";
  TSatelliteModel m(none);
  ASSERT_TRUE(m.LoadTLEFromResource());
  // Longitude comes first here, while the script's command line takes latitude first.
  m.SetSatelliteObserver(lon, lat);
  m.SetSatelliteElevationMask(5 * kDeg);
  m.SetSatelliteSNRMask(0);
  m.UpdateSatellitePositions(when);

  std::istringstream sky(Capture(python + " " + (test::TestDataDir() / "sky_peer.py").string() + " sky " +
                                 file.string() + " 60.2 24.9 2026 12 6 12 20 34"));
  std::map<int, std::pair<double, double>> oracle;
  int prn;
  double az, el;
  while (sky >> prn >> az >> el) oracle[prn] = {az, el};
  // Stops on short output before the lookups below, where at() would throw for an absent PRN.
  ASSERT_EQ(oracle.size(), 31u);
  int visible = 0;
  for (const auto& s : m.Satellites()) {
    const auto& [oaz, oel] = oracle.at(s->GetN2kPRN());
    SCOPED_TRACE(s->GetName());
    // Folds the difference into -180 to 180 degrees, so 359.98 against 0.01 counts as -0.03 and
    // not 359.97.
    double daz = std::remainder(s->GetAtzimuth() / kDeg - oaz, 360.0);
    // Azimuth circles shrink towards the zenith, so the error is scaled to an angle on the sky:
    // 0.2 degrees of azimuth at 80 degrees elevation counts as about 0.035 and passes.
    EXPECT_LT(std::fabs(daz) * std::cos(oel * kDeg), 0.05);
    EXPECT_NEAR(s->GetElevation() / kDeg, oel, 0.05);
    if (s->GetVisible()) ++visible;
  }
  EXPECT_GE(visible, 5);

  // DOPs of the used set, from the same positions.
  TGeodetic obs;
  SetObserver(obs, when, 0, lon, lat);
  vector opos, ovel;
  ObserverPosVel(obs, opos, ovel, DateTimeToJulian(when));
  std::ostringstream in;
  // 17 significant digits carry a double through text unchanged, so rounding takes nothing from
  // the 1e-6 tolerance below.
  in.precision(17);
  in << opos.x << ' ' << opos.y << ' ' << opos.z << ' ' << obs.lat << ' ' << obs.theta << '\n';
  int used = 0;
  for (const auto& s : m.Satellites()) {
    if (!s->GetIsUsed()) continue;
    const vector p = std::dynamic_pointer_cast<TSatellite>(s)->Position();
    in << p.x << ' ' << p.y << ' ' << p.z << '\n';
    ++used;
  }
  // Position and receiver clock are four unknowns, so fewer than four satellites give no dilutions
  // to compare.
  ASSERT_GE(used, 4);
  const auto input = dir.Write("used.txt", in.str());
  std::istringstream dops(
      Capture(python + " " + (test::TestDataDir() / "sky_peer.py").string() + " dops < " + input.string()));
  double expected[5];
  for (double& d : expected) ASSERT_TRUE(static_cast<bool>(dops >> d));
  double got[5];
  m.GetSatelliteDOPs(got[0], got[1], got[2], got[3], got[4]);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
}

// canboatjs decodes the 129540 that the gateway port sends for this sky: the fields are the oracle's.
TEST_F(SkyPeer, CanboatDecodesTheSatsInViewOfThisSky) {
  const std::string python = test::PythonWith("skyfield.api");
  if (python.empty()) {
    TW_PEER_MISSING() << "python3-skyfield is not installed";
  }
  const auto modules = test::FindPeerModules();
  if (!modules) {
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  }
  if (!test::HaveNode()) {
    TW_PEER_MISSING() << "node is not installed";
  }
  test::TempDir dir;
  const auto blob = FindResource("DefGPSTLE");
  ASSERT_TRUE(blob);
  const auto file = dir.Write("sets.txt", std::string_view(reinterpret_cast<const char*>(blob->data()), blob->size()));
  const double when = 46362.5 + 1234.0 / 86400;  // 2026-12-06 12:20:34 UTC
  std::istringstream sky(Capture(python + " " + (test::TestDataDir() / "sky_peer.py").string() + " sky " +
                                 file.string() + " -33.9 18.4 2026 12 6 12 20 34"));
  std::map<int, std::pair<double, double>> oracle;
  int prn;
  double az, el;
  while (sky >> prn >> az >> el) oracle[prn] = {az, el};
  ASSERT_EQ(oracle.size(), 31u);

  TSatelliteSources none;
  none.CacheFile = dir / "no-cache.txt";
  TSatelliteModel m(none);
  ASSERT_TRUE(m.LoadTLEFromResource());
  m.SetSatelliteObserver(18.4, -33.9);
  TN2kMessagePtr msg;
  // The result is ignored here, before anything is built; the same request must succeed after the
  // build.
  m.GetSatsInViewMessage(42, msg);  // the row's source
  m.UpdateSatellitePositions(when);
  m.BuildSatsInViewMessage();
  ASSERT_TRUE(m.GetSatsInViewMessage(42, msg));

  CreateProtocolHandlers();
  TProtocolWiring* w = ProtocolWiring();
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  std::string error;
  w->N2kComThread->SetPortSettings(pty.SlavePath(), 230400, error);
  ASSERT_TRUE(w->N2kComThread->Initialize(error)) << error;
  N2kMsgCommandByte = ActisenseN2kMsgReceived;
  SendN2kMessage(msg);
  test::GatewayPeer peer(pty);
  ASSERT_EQ(peer.ReadFrames(1).size(), 1u);
  // The frame is already held by the peer, so the handlers can go before the decoding starts.
  FreeProtocolHandlers();

  const auto capture = dir.Write("capture.bin", peer.Received());
  const auto output = dir / "decoded.json";
  std::string command = test::NodeCommand();
  for (const std::filesystem::path& argument :
       {test::SourceDir() / "node/tests/canboat_actisense_decode.js", *modules, capture, output}) {
    command += ' ';
    command += test::ShellQuoted(argument);
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(output));
  ASSERT_EQ(decoded.size(), 1u) << decoded.dump();
  const auto& d = decoded[0];
  ASSERT_FALSE(d.contains("error")) << d.dump();
  EXPECT_EQ(d["pgn"], 129540);
  EXPECT_EQ(d["src"], 42);
  const auto& list = d["fields"]["list"];
  ASSERT_TRUE(list.is_array()) << d.dump();
  ASSERT_GE(list.size(), 5u) << d.dump();
  EXPECT_EQ(d["fields"]["satsInView"], list.size());
  for (const auto& s : list) {
    SCOPED_TRACE(s.dump());
    const int p = s["prn"].get<int>();
    const auto& [oaz, oel] = oracle.at(p);
    EXPECT_GT(oel, 0);
    EXPECT_NEAR(s["elevation"].get<double>() / kDeg, oel, 0.05);
    // Unlike the first test, the azimuth error is not scaled by the elevation, so the limit is
    // tighter high in the sky.
    EXPECT_LT(std::fabs(std::remainder(s["azimuth"].get<double>() / kDeg - oaz, 360.0)), 0.05);
    // The expected value comes from the simulator's own formula fed with the oracle's elevation in
    // degrees, so this checks the value the message carries, not the formula.
    EXPECT_NEAR(s["snr"].get<double>(), SatelliteSNR(oel), 0.1);
  }
}

}  // namespace
}  // namespace sky_peer_test
}  // namespace tidewell
