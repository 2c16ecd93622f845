// The element-set chain (server over HTTPS, cache, built-in sets) against `openssl s_server -WWW` on
// 127.0.0.1 with a test certificate authority, and the updater thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include "definitions/n2k_enum_tables.h"
#include "definitions/nmea0183_definitions.h"
#include "matrix/matrix_library.h"
#include "platform/program_file.h"
#include "platform/resources.h"
#include "simulator/satellites.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/node_harness.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"
#include "testsupport/tls_peer.h"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// The built-in sets with their titles changed, so that each source's satellites can be told apart.
std::string Renamed(const std::string& prefix) {
  const auto blob = FindResource("DefGPSTLE");
  std::string text(reinterpret_cast<const char*>(blob->data()), blob->size());
  std::string out;
  size_t start = 0;
  int n = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (n % 3 == 0) line = prefix + " " + line;
    out += line + "\n";
    ++n;
    start = end + 1;
  }
  return out;
}

using test::WaitUntil;
// The updater's first download and parse take a while on a loaded machine.
constexpr std::chrono::seconds kUpdaterWait{20};

class SatelliteSources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitMatrixLibrary();
    BuildNMEA0183Definitions();
    FillEnumDescriptions();
    RegisterSimulatorResources();
    dir_ = new test::TempDir;
    std::string error;
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) {
      missing_ = "the openssl command is not installed";
      return;
    }
    pki_ = new test::TestPki;
    if (!pki_->Make(dir_->Path() / "pki", {"IP:127.0.0.1", "DNS:localhost"}, error)) {
      setupError_ = error;
      return;
    }
    dir_->Write("www/NORAD/elements/gps-ops.txt", Renamed("SERVER"));
    dir_->Write("html/NORAD/elements/gps-ops.txt", "<html><body>Service unavailable</body></html>\n\n\n");
    www_ = new test::ServerProcess;
    if (!test::StartOpensslWww(*www_, *pki_, dir_->Path() / "www", error)) setupError_ = error;
    html_ = new test::ServerProcess;
    if (setupError_.empty() && !test::StartOpensslWww(*html_, *pki_, dir_->Path() / "html", error)) setupError_ = error;
  }
  static void TearDownTestSuite() {
    delete www_;
    delete html_;
    delete pki_;
    delete dir_;
  }
  void SetUp() override {
    if (!missing_.empty()) {
      TW_PEER_MISSING() << missing_;
    }
    ASSERT_TRUE(setupError_.empty()) << setupError_;
    env_ = std::make_unique<test::ScopedEnv>("SSL_CERT_FILE", pki_->CaCert.string());
    data_ = std::make_unique<test::ScopedEnv>("XDG_DATA_HOME", (local_.Path() / "data").string());
    SetProgramFile("/opt/somewhere/tidewell");
  }
  void TearDown() override { SetProgramFile({}); }

  TSatelliteSources Sources(const test::ServerProcess* server) {
    TSatelliteSources s = DefaultSatelliteSources();
    s.Server = server ? "https://127.0.0.1:" + std::to_string(server->Port()) : "";
    s.StartDelayMs = 0;
    return s;
  }
  fs::path Cache() const { return local_.Path() / "data" / "Morrow" / "tidewell" / "gps-ops.txt"; }
  void WriteCache(const std::string& text, std::chrono::hours age) {
    fs::create_directories(Cache().parent_path());
    std::ofstream(Cache(), std::ios::binary) << text;
    fs::last_write_time(Cache(), fs::file_time_type::clock::now() - age);
  }
  static std::string FirstName(const TSatelliteModel& m) {
    const auto s = m.Satellites();
    return s.empty() ? "" : s.front()->GetName();
  }

  static inline test::TempDir* dir_ = nullptr;
  static inline test::TestPki* pki_ = nullptr;
  static inline test::ServerProcess* www_ = nullptr;
  static inline test::ServerProcess* html_ = nullptr;
  static inline std::string missing_, setupError_;
  test::TempDir local_;
  std::unique_ptr<test::ScopedEnv> env_, data_;
};

TEST_F(SatelliteSources, TheCacheFileLivesInTheUserDataFolder) {
  EXPECT_EQ(DefaultSatelliteSources().CacheFile, Cache());
}

// The build names the public server; the environment variable takes its place when set, even empty (as for
// every test run, so that no test reaches the internet).
TEST_F(SatelliteSources, TheServerIsTheBuildsUnlessTheEnvironmentNamesAnother) {
  {
    test::ScopedEnv server("TW_GPS_ELEMENTS_SERVER", "https://127.0.0.1:9");
    EXPECT_EQ(DefaultSatelliteSources().Server, "https://127.0.0.1:9");
  }
  {
    test::ScopedEnv server("TW_GPS_ELEMENTS_SERVER", "");
    EXPECT_EQ(DefaultSatelliteSources().Server, "");
  }
  // Unset only while the test lasts: the tests after it must not reach the internet.
  test::ScopedEnv unset("TW_GPS_ELEMENTS_SERVER", std::nullopt);
  EXPECT_EQ(DefaultSatelliteSources().Server.rfind("https://", 0), 0u) << DefaultSatelliteSources().Server;
}

// The public server answers the old file name with a redirect to its query: the sets behind it are used,
// cached, and said to be the server's with their age; the sky they give is the one python3-sgp4 (through
// skyfield) computes from the same text.
TEST_F(SatelliteSources, TheServersRedirectIsFollowedAndItsSetsShown) {
  test::HttpsPeers peers;
  bool missing = false;
  const std::string error = peers.Start(missing);
  if (missing && !error.empty()) TW_PEER_MISSING() << error;
  ASSERT_TRUE(error.empty()) << error;
  test::ScopedEnv trust("SSL_CERT_FILE", peers.pki.CaCert.string());
  const std::string served = test::TempDir::Read(test::TestDataDir() / "gps-ops-served.txt");
  ASSERT_FALSE(served.empty());
  peers.dir.Write("www/NORAD/gps-ops.tle", served);

  TSatelliteSources sources = Sources(nullptr);
  sources.Server = peers.PyUrl("");
  TSatelliteModel m(sources);
  EXPECT_EQ(ElementSetText(m.ElementSetInfo(), 46367.25), "Element sets: not loaded yet");
  m.LoadTLE(true);
  ASSERT_EQ(m.Satellites().size(), 12u);
  EXPECT_EQ(FirstName(m), "GPS BIII-1  (PRN 04)");
  const TElementSetInfo info = m.ElementSetInfo();
  EXPECT_EQ(info.Source, TElementSetSource::Internet);
  EXPECT_EQ(info.Origin, sources.Server);
  // The newest epoch of the served sets is 26345.46577595 (2026-12-11 11:10:43 UTC).
  EXPECT_NEAR(info.NewestEpochJulian, TleEpochToJulian(26345.46577595), 1e-9);
  EXPECT_EQ(ElementSetText(info, 46367.25 + 3),  // 2026-12-14 06:00 UTC
            "Element sets: 127.0.0.1:" + std::to_string(peers.py.Port()) + ", 2.8 days old");
  // What was served is what is kept for the next start.
  const std::string cached = test::TempDir::Read(Cache());
  EXPECT_NE(cached.find("GPS BIII-6  (PRN 28)"), std::string::npos);

  // The same text through python3-sgp4: the same sky at Helsinki on 2026-12-11 06:00:00 UTC.
  const std::string python = test::PythonWith("skyfield.api");
  if (python.empty()) TW_PEER_MISSING() << "python3-skyfield (with python3-sgp4) is not installed";
  m.SetSatelliteObserver(24.9, 60.2);
  m.UpdateSatellitePositions(46367.25);
  const std::string script = (test::TestDataDir() / "sky_peer.py").string();
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen((python + " " + script + " sky " + Cache().string() + " 60.2 24.9 2026 12 11 6 0 0").c_str(), "r"),
      pclose);
  ASSERT_TRUE(pipe);
  std::map<int, std::pair<double, double>> oracle;
  int prn;
  double az, el;
  while (std::fscanf(pipe.get(), "%d %lf %lf", &prn, &az, &el) == 3) oracle[prn] = {az, el};
  ASSERT_EQ(oracle.size(), 12u);
  constexpr double kDeg = 3.14159265358979323846 / 180;
  for (const auto& sat : m.Satellites()) {
    SCOPED_TRACE(sat->GetName());
    const auto& [oaz, oel] = oracle.at(sat->GetN2kPRN());
    // Right at the horizon the two bend the line of sight differently.
    if (std::fabs(oel) < 1) continue;
    EXPECT_LT(std::fabs(std::remainder(sat->GetAtzimuth() / kDeg - oaz, 360.0)) * std::cos(oel * kDeg), 0.05);
    EXPECT_NEAR(sat->GetElevation() / kDeg, oel, 0.05);
  }
}

// Without the server the sets come from the cache or the built-in text, and say so.
TEST_F(SatelliteSources, TheSetsInUseAreNamedWithTheirAge) {
  WriteCache(Renamed("CACHE"), std::chrono::hours(72));
  TSatelliteModel cached(Sources(nullptr));
  cached.LoadTLE(true);
  EXPECT_EQ(cached.ElementSetInfo().Source, TElementSetSource::Cache);
  EXPECT_EQ(cached.ElementSetInfo().Origin, Cache().string());
  // The built-in nominal sets have their epoch at 2026-12-06 00:00 UTC (46362).
  EXPECT_EQ(ElementSetText(cached.ElementSetInfo(), 46362 + 1.3), "Element sets: saved copy, 1.3 days old");
  fs::remove(Cache());
  TSatelliteModel builtIn(Sources(nullptr));
  builtIn.LoadTLE(true);
  EXPECT_EQ(builtIn.ElementSetInfo().Source, TElementSetSource::BuiltIn);
  EXPECT_EQ(ElementSetText(builtIn.ElementSetInfo(), 46362 + 10.5), "Element sets: built-in nominal, 10.5 days old");
}

TEST_F(SatelliteSources, DownloadsAndCachesWhenThereIsNoCache) {
  TSatelliteModel m(Sources(www_));
  m.LoadTLE(true);
  EXPECT_EQ(m.Satellites().size(), 31u);
  EXPECT_EQ(FirstName(m), "SERVER GPS NOMINAL A1 (PRN 01)");
  const std::string cached = test::TempDir::Read(Cache());
  EXPECT_NE(cached.find("SERVER GPS NOMINAL F5 (PRN 31)"), std::string::npos);
}

TEST_F(SatelliteSources, AFreshCacheIsUsedWithoutARequest) {
  WriteCache(Renamed("CACHE"), std::chrono::hours(24));
  TSatelliteModel m(Sources(www_));
  m.LoadTLE(true);
  EXPECT_EQ(FirstName(m), "CACHE GPS NOMINAL A1 (PRN 01)");
}

TEST_F(SatelliteSources, AnOldCacheIsRefreshed) {
  WriteCache(Renamed("CACHE"), std::chrono::hours(72));
  TSatelliteModel m(Sources(www_));
  m.LoadTLE(true);
  EXPECT_EQ(FirstName(m), "SERVER GPS NOMINAL A1 (PRN 01)");
  EXPECT_NE(test::TempDir::Read(Cache()).find("SERVER"), std::string::npos);
}

TEST_F(SatelliteSources, WithoutInternetDataOnlyTheDownloadIsLeftOut) {
  WriteCache(Renamed("CACHE"), std::chrono::hours(72));
  TSatelliteModel m(Sources(www_));
  m.LoadTLE(false);
  EXPECT_EQ(FirstName(m), "CACHE GPS NOMINAL A1 (PRN 01)");
  EXPECT_EQ(test::TempDir::Read(Cache()).find("SERVER"), std::string::npos);
}

TEST_F(SatelliteSources, AnErrorPageIsNeitherUsedNorCached) {
  TSatelliteModel m(Sources(html_));
  m.LoadTLE(true);
  EXPECT_FALSE(fs::exists(Cache()));
  EXPECT_EQ(m.Satellites().size(), 31u);
  EXPECT_EQ(FirstName(m), "GPS NOMINAL A1 (PRN 01)");
}

TEST_F(SatelliteSources, NoServerAndNoCacheGiveTheBuiltInSets) {
  TSatelliteModel m(Sources(nullptr));
  m.LoadTLE(true);
  EXPECT_EQ(m.Satellites().size(), 31u);
  EXPECT_EQ(FirstName(m), "GPS NOMINAL A1 (PRN 01)");
  // A server that does not answer: the same.
  TSatelliteSources gone = Sources(nullptr);
  gone.Server = "https://127.0.0.1:" + std::to_string(test::FreeTcpPort());
  TSatelliteModel m2(gone);
  m2.LoadTLE(true);
  EXPECT_EQ(FirstName(m2), "GPS NOMINAL A1 (PRN 01)");
}

TEST_F(SatelliteSources, TheUpdaterRunsAndStops) {
  TSatelliteModel m(Sources(nullptr));
  m.SetSatelliteUpdatePeriod(0.1);  // runs as 0.25 s
  m.SetSatelliteElevationMask(0.1);
  m.StartSatellites(true, 24.9, 60.2);
  m.StartSatellites(true, 0, 0);  // only once
  ASSERT_TRUE(WaitUntil([&] { return m.UpdateCount() >= 3; }, kUpdaterWait));
  TN2kMessagePtr msg;
  EXPECT_FALSE(m.GetSatsInViewMessage(9, msg));  // a new source: nothing until the next update
  ASSERT_TRUE(WaitUntil([&] { return m.GetSatsInViewMessage(9, msg); }, kUpdaterWait));
  EXPECT_EQ(msg->Source(), 9);
  EXPECT_GE(m.GetSatellitesUsedCount(), 4);
  // Period 0 stops the updates (the period is read again within a second).
  m.SetSatelliteUpdatePeriod(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  const int stopped = m.UpdateCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(m.UpdateCount(), stopped);
  m.StopSatellites();
  m.StopSatellites();
  // Stopped, the model keeps no sky for the next main window to show or send before its own first update.
  EXPECT_FALSE(m.GetSatsInViewMessage(9, msg));
  EXPECT_TRUE(m.Satellites().empty());
  EXPECT_EQ(m.GetSatellitesUsedCount(), 0);
  EXPECT_EQ(m.GetSatellitesInViewCount(), 0);
  // Stopped, the model starts anew, as it does for the next main window of the process, with that window's
  // choice of the internet step.
  EXPECT_TRUE(m.InternetDataAllowed());
  m.SetSatelliteUpdatePeriod(0.1);
  m.StartSatellites(false, 24.9, 60.2);
  EXPECT_FALSE(m.InternetDataAllowed());
  EXPECT_TRUE(WaitUntil([&] { return m.Loaded() && m.UpdateCount() > stopped; }, kUpdaterWait));
  m.StopSatellites();
}

// A cached resonant set whose epoch columns carry fourteen digits and no point: the updater goes on updating the
// sky, and stopping it returns. The model is left behind when the stop does not return, so that the failure shows
// instead of a stuck run.
TEST_F(SatelliteSources, AnEpochOfDigitsWithoutAPointStallsNeitherTheUpdaterNorItsStop) {
  WriteCache(
      "GPS BIIR-2  (PRN 13)    \r\n"
      "1 24876U 97035A   99999999999999  .00000000  00000-0  00000-0 0  9990\r\n"
      "2 24876   0.0500  90.0000 0002000  90.0000 270.0000  1.00270000    00\r\n",
      std::chrono::hours(0));
  auto* m = new TSatelliteModel(Sources(nullptr));
  m->SetSatelliteUpdatePeriod(0.1);
  m->StartSatellites(false, 24.9, 60.2);
  EXPECT_TRUE(WaitUntil([&] { return m->Loaded() && m->UpdateCount() >= 2; }, kUpdaterWait)) << "updates: " << m->UpdateCount();
  EXPECT_EQ(m->Satellites().size(), 1u);
  auto stopped = std::make_shared<std::promise<void>>();
  auto returned = stopped->get_future();
  std::thread([m, stopped] {
    m->StopSatellites();
    stopped->set_value();
  }).detach();
  ASSERT_EQ(returned.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the stop never returned";
  delete m;
}

}  // namespace
}  // namespace tidewell
