// The element-set chain (server over HTTPS, cache, built-in sets) against `openssl s_server -WWW` on
// 127.0.0.1 with a test certificate authority, and the updater thread.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "definitions/n2k_enum_tables.h"
#include "definitions/nmea0183_definitions.h"
#include "matrix/matrix_library.h"
#include "platform/program_file.h"
#include "platform/resources.h"
#include "simulator/satellites.h"
#include "testsupport/peer_skip.h"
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

bool WaitUntil(const std::function<bool()>& condition, int seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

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
  EXPECT_EQ(DefaultSatelliteSources().Server, "");  // no server unless the build names one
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
  ASSERT_TRUE(WaitUntil([&] { return m.UpdateCount() >= 3; }));
  TN2kMessagePtr msg;
  EXPECT_FALSE(m.GetSatsInViewMessage(9, msg));  // a new source: nothing until the next update
  ASSERT_TRUE(WaitUntil([&] { return m.GetSatsInViewMessage(9, msg); }));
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
}

}  // namespace
}  // namespace tidewell
