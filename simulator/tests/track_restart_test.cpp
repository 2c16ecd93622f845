// The real program, started twice over the same settings file: the track saved in the options and "Follow
// track" are taken up again at start-up, the vessel sits on the saved point and heads for the next one (RMC and
// BWR on the NMEA 0183 pty), and the close keeps the track in the settings for the next start.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/build_paths.h"
#include "testsupport/child_peer.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Fields(const std::string& sentence) {
  std::vector<std::string> f;
  std::stringstream in(sentence.substr(0, sentence.find('*')));
  for (std::string cell; std::getline(in, cell, ',');) f.push_back(cell);
  return f;
}

// "ddmm.mmmmm" or "dddmm.mmmmm" with its hemisphere letter, in degrees.
double NmeaDegrees(const std::string& value, const std::string& hemisphere, int degreeDigits) {
  const double deg = std::stod(value.substr(0, degreeDigits)) + std::stod(value.substr(degreeDigits)) / 60;
  return hemisphere == "S" || hemisphere == "W" ? -deg : deg;
}

// The first sentence starting with Prefix in what the port sent (empty when none).
std::string Sentence(const std::string& bytes, const std::string& prefix) {
  const size_t at = bytes.find(prefix);
  if (at == std::string::npos) return {};
  const size_t end = bytes.find("\r\n", at);
  return end == std::string::npos ? std::string() : bytes.substr(at, end - at);
}

struct Seen {
  std::string Rmc, Bwr;
};

// One run of the program over dir/t.ini: Run starts at once, the sentences of the first second are read, then the
// system's close request ends it (settings saved).
Seen RunOnce(const test::TempDir& dir, test::PtyPair& n0183) {
  const std::filesystem::path program = test::BinaryDir() / "simulator/tidewell";
  test::ChildPeer app;
  EXPECT_TRUE(app.Start({program.string(), "-options", "t.ini", "-RunStartDelay", "50"}, dir.Path().string(),
                        {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (dir / "config").string()}));
  Seen seen;
  // A BWR whose fields are filled (following) and an RMC after it: the once-a-second set is complete.
  const std::string bytes = n0183.ReadMasterUntil(
      [](const std::string& b) {
        const size_t bwr = b.find("$GPBWR");
        return bwr != std::string::npos && b.find("$GPRMC", bwr) != std::string::npos &&
               b.find("\r\n", b.find("$GPRMC", bwr)) != std::string::npos;
      },
      30s);
  const size_t bwr = bytes.find("$GPBWR");
  if (bwr != std::string::npos) {
    seen.Bwr = Sentence(bytes.substr(bwr), "$GPBWR");
    seen.Rmc = Sentence(bytes.substr(bwr), "$GPRMC");
  }
  if (seen.Bwr.empty()) ADD_FAILURE() << "the port sent: " << bytes.substr(0, 600);
  kill(app.c.Pid, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + 15s;
  while (!app.Ended() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(app.Ended());
  EXPECT_EQ(app.status, 0);
  return seen;
}

TEST(TrackRestart, TheSavedTrackIsFollowedAgainAfterEachStart) {
  if (!std::filesystem::exists(test::BinaryDir() / "simulator/tidewell"))
    GTEST_SKIP() << "the program is built without Qt";
  test::TempDir dir;
  test::PtyPair n0183;
  ASSERT_TRUE(n0183.Ok()) << n0183.Error();
  // Three points along the parallel 10 N, eastwards.
  dir.Write("harbour.gpx",
            R"(<?xml version="1.0"?><gpx version="1.1"><trk><name>Harbour run</name><trkseg>)"
            R"(<trkpt lat="10.0" lon="20.00"/><trkpt lat="10.0" lon="20.01"/><trkpt lat="10.0" lon="20.02"/>)"
            R"(</trkseg></trk></gpx>)");
  const std::string trackPath = (dir / "harbour.gpx").string();
  // What the user left at the last close: the track chosen in the options, following on at point 1.
  dir.Write("t.ini", "[FormOptions-Params]\r\nNMEA0183Port=" + n0183.SlavePath() +
                         "\r\nNMEA0183BaudRate=115200\r\nNMEA2000Port=\r\nDualEngineSimulation=0\r\n"
                         "SendRMC=1\r\nSendBWR=1\r\nTrackPath=" + trackPath +
                         "\r\nTrackName=Harbour run\r\nFirstTrackPoint=0\r\nLastTrackPoint=2\r\n"
                         "[FormMain-Params]\r\nCBFollowTrack=1\r\nEditCurTrackPoint=1\r\n");

  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const Seen seen = RunOnce(dir, n0183);
    // BWR names the next point (index 2, its position) while following.
    const std::vector<std::string> bwr = Fields(seen.Bwr);
    ASSERT_GE(bwr.size(), 13u) << seen.Bwr;
    EXPECT_NEAR(NmeaDegrees(bwr[2], bwr[3], 2), 10.0, 1e-6);
    EXPECT_NEAR(NmeaDegrees(bwr[4], bwr[5], 3), 20.02, 1e-6);
    EXPECT_NEAR(std::stod(bwr[6]), 90.0, 0.5);  // bearing to it
    EXPECT_EQ(bwr[12], "0002");
    // The vessel on the saved point (or on its way from it to the next).
    const std::vector<std::string> rmc = Fields(seen.Rmc);
    ASSERT_GE(rmc.size(), 9u) << seen.Rmc;
    EXPECT_NEAR(NmeaDegrees(rmc[3], rmc[4], 2), 10.0, 1e-4);
    const double lon = NmeaDegrees(rmc[5], rmc[6], 3);
    EXPECT_GE(lon, 20.01 - 1e-6);
    EXPECT_LE(lon, 20.02);
    EXPECT_NEAR(std::stod(rmc[8]), 90.0, 0.5);  // course over ground at the next point
    // The close kept the track and the following for the next start.
    const std::string ini = test::TempDir::Read(dir / "t.ini");
    EXPECT_NE(ini.find("TrackPath=" + trackPath), std::string::npos);
    EXPECT_NE(ini.find("TrackName=Harbour run"), std::string::npos);
    EXPECT_NE(ini.find("CBFollowTrack=1"), std::string::npos);
  }
}

}  // namespace
}  // namespace tidewell
