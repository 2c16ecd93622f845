// The real program offscreen between two socat pty pairs: gpsd reads the NMEA 0183 far end, canboatjs decodes
// what the NMEA 2000 far end received; SIGTERM closes the program cleanly with its settings saved.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "foundation/geodesy.h"
#include "platform/child_process.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_peer.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"
#include "testsupport/node_harness.h"
#include "simulator/tests/test_angles.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using Peer = test::ChildPeer;

int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

bool Listening(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

using test::WaitUntil;

using test::kPi;

TEST(ProgramEndToEnd, GpsdAndCanboatSeeWhatTheProgramSends) {
  const std::filesystem::path program = test::BinaryDir() / "simulator/tidewell";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "the program is built without Qt";
  test::TempDir dir;
  const auto p = [&](const char* name) { return (dir / name).string(); };

  Peer socat1, socat2;
  if (!socat1.Start({"socat", "pty,raw,echo=0,link=" + p("n0183"), "pty,raw,echo=0,link=" + p("n0183far")}))
    TW_PEER_MISSING() << "socat is not installed; scripts/install-deps.sh installs it";
  ASSERT_TRUE(socat2.Start({"socat", "pty,raw,echo=0,link=" + p("n2k"), "pty,raw,echo=0,link=" + p("n2kfar")}));
  ASSERT_TRUE(WaitUntil(
      [&] { return std::filesystem::exists(dir / "n0183far") && std::filesystem::exists(dir / "n2kfar"); }, 5s));

  dir.Write("t.ini",
            "[FormOptions-Params]\r\nNMEA0183Port=" + p("n0183") +
                "\r\nNMEA0183BaudRate=115200\r\nNMEA2000Port=" + p("n2k") +
                " - Actisense NGT-1\r\nDualEngineSimulation=0\r\nSendRMC=1\r\nSendGGA=1\r\nSendHDT=1\r\nSendHDG=0\r\n"
                "NMEA0183RapidDelay=200\r\n"
                "[N2kPGNOptions]\r\nFrame_Headingrapid.CBPGNEnabled=1\r\nFrame_LatLonrapid.CBPGNEnabled=1\r\n"
                "Frame_Depth.CBPGNEnabled=1\r\nFrame_Mainportenginerapid.CBPGNEnabled=1\r\n");

  // The NMEA 2000 far end, captured raw.
  const int n2kFar = open(p("n2kfar").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(n2kFar, 0);
  termios t{};
  tcgetattr(n2kFar, &t);
  cfmakeraw(&t);
  tcsetattr(n2kFar, TCSANOW, &t);

  Peer app;
  ASSERT_TRUE(app.Start({program.string(), "-options", "t.ini", "-RunStartDelay", "50"}, dir.Path().string(),
                        {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + p("config")}));
  // The program is up once Run sent its first bytes: a control file written from then on is newer than the
  // program's start, however slowly the machine started it.
  std::string n2kBytes;
  const auto readN2k = [&] {
    char buf[4096];
    for (ssize_t n; (n = read(n2kFar, buf, sizeof buf)) > 0;) n2kBytes.append(buf, static_cast<size_t>(n));
  };
  ASSERT_TRUE(WaitUntil(
      [&] {
        readN2k();
        return !n2kBytes.empty();
      },
      30s));
  // Heading 30 degrees, Engine1 full ahead, no current, no wind.
  const double heading = 30 * kPi / 180;
  dir.Write("ControlData.txt", "TrueHeading=" + std::to_string(heading) +
                                   "\nWindSpeed=0\nCurrentSpeed=0\nEngine1.Gear=0\nEngine1.Speed=50\n");

  // gpsd on the NMEA 0183 far end, private socket and port.
  Peer gpsd;
  const int port = FreeLoopbackPort();
  if (!gpsd.Start({"gpsd", "-N", "-n", "-F", p("gpsd.sock"), "-S", std::to_string(port), p("n0183far")}))
    TW_PEER_MISSING() << "gpsd is not installed; scripts/install-deps.sh installs it";
  if (!WaitUntil([&] { return Listening(port); }, 10s)) TW_PEER_MISSING() << "gpsd did not start listening";
  Peer pipe;
  ASSERT_TRUE(pipe.Start({"gpspipe", "-w", "127.0.0.1:" + std::to_string(port)}));

  struct FixSeen {
    double t, lat, lon, track, speed;
  };
  std::vector<FixSeen> fixes;
  std::optional<double> gpsdHeading;
  std::vector<FixSeen> turnFixes;
  bool turning = false, ruddered = false;
  auto end = Clock::now() + 12s;
  const auto collect = [&] {
    for (const std::string& line : pipe.ReadLines(200ms)) {
      const auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_object()) continue;
      if (j.value("class", "") == "TPV" && j.contains("lat") && j.contains("track") && j.contains("speed") &&
          j.contains("time")) {
        // Seconds of the day from the fix's time text "...Thh:mm:ss.sssZ".
        const std::string tt = j["time"].get<std::string>();
        const double sec =
            std::stod(tt.substr(11, 2)) * 3600 + std::stod(tt.substr(14, 2)) * 60 + std::stod(tt.substr(17));
        if (ruddered && !turning) continue;  // the turn is starting
        (turning ? turnFixes : fixes)
            .push_back({sec, j["lat"].get<double>(), j["lon"].get<double>(), j["track"].get<double>(),
                        j["speed"].get<double>()});
      }
      if (j.value("class", "") == "ATT" && j.contains("heading") && !ruddered) gpsdHeading = j["heading"].get<double>();
    }
    readN2k();
  };
  while (Clock::now() < end) collect();
  // The rudder from "ControlData.txt": the course turns at 0.1 * rudder * SOW (rad/s).
  const double rudder = 0.1;
  ruddered = true;
  dir.Write("ControlData.txt", "Rudder=" + std::to_string(rudder) + "\n");
  const auto turnStart = Clock::now();
  end = turnStart + 8s;
  while (Clock::now() < end) {
    turning = Clock::now() > turnStart + 1500ms;  // the file applied and the course turning steadily
    collect();
  }
  // The close request: FormClose runs, settings are saved, exit 0.
  kill(app.c.Pid, SIGTERM);
  ASSERT_TRUE(WaitUntil([&] { return app.Ended(); }, 10s));
  EXPECT_EQ(app.status, 0);
  close(n2kFar);
  const std::string ini = test::TempDir::Read(dir / "t.ini");
  EXPECT_NE(ini.find("[Controls]"), std::string::npos);

  // gpsd: the course, the speed, the fixes along the course and the heading from HDT.
  ASSERT_GE(fixes.size(), 4u);
  const FixSeen& a = fixes[fixes.size() / 3];
  const FixSeen& b = fixes.back();
  const double sog = 20 * 1852.0 / 3600;  // full ahead at the default maximum speed (20 kn)
  EXPECT_NEAR(b.track, 30.0, 0.2);
  EXPECT_NEAR(b.speed, sog, 0.03);
  ASSERT_GT(b.t, a.t);
  EXPECT_NEAR(InitialBearing(a.lat, a.lon, b.lat, b.lon) * 180 / kPi, 30.0, 0.5);
  EXPECT_NEAR(GreatCircleDistance(a.lat, a.lon, b.lat, b.lon), sog * (b.t - a.t), sog * (b.t - a.t) * 0.01);
  ASSERT_TRUE(gpsdHeading);
  EXPECT_NEAR(*gpsdHeading, 30.0, 0.1);
  // The turn, from the fixes' own times.
  ASSERT_GE(turnFixes.size(), 3u);
  const FixSeen& t0 = turnFixes.front();
  const FixSeen& t1 = turnFixes.back();
  ASSERT_GT(t1.t, t0.t);
  const double turnRate = (t1.track - t0.track) / (t1.t - t0.t);  // deg/s
  const double expectedRate = 0.1 * rudder * sog * 180 / kPi;
  EXPECT_NEAR(turnRate, expectedRate, expectedRate * 0.05) << t0.track << " -> " << t1.track;

  // canboatjs on the NMEA 2000 capture.
  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode()) TW_PEER_MISSING() << "canboatjs is not installed (scripts/install-test-peers.sh)";
  const auto capture = dir.Write("n2k.bin", n2kBytes);
  const std::filesystem::path script = test::SourceDir() / "node/tests/canboat_actisense_decode.js";
  const std::string cmd = test::NodeCommand() + " " + test::ShellQuoted(script) + " " + test::ShellQuoted(*modules) +
                          " " + test::ShellQuoted(capture) + " " + test::ShellQuoted(dir / "n2k.json");
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(dir / "n2k.json"), nullptr, false);
  ASSERT_TRUE(decoded.is_array());
  std::vector<int> claimSources;
  bool rowBeforeClaims = false;
  std::optional<double> heading127250, depth, offset;
  std::map<long, int> headingCounts;
  std::optional<double> engineSpeed;
  std::vector<std::pair<double, double>> positions129025;
  for (const auto& m : decoded) {
    if (!m.contains("pgn")) continue;
    const int pgn = m["pgn"].get<int>();
    if (pgn == 60928)
      claimSources.push_back(m["src"].get<int>());
    else if (claimSources.size() < 6 && pgn != 126996 && pgn != 126993)
      rowBeforeClaims = true;
    const auto& f = m["fields"];
    // The heading held longest (before the turn), not one of the turning values that end the capture.
    if (pgn == 127250 && f.contains("heading") && f["heading"].is_number())
      ++headingCounts[std::lround(f["heading"].get<double>() * 10000)];
    if (pgn == 128267 && f.contains("depth") && f["depth"].is_number()) {
      depth = f["depth"].get<double>();
      if (f.contains("offset") && f["offset"].is_number()) offset = f["offset"].get<double>();
    }
    if (pgn == 129025 && f.contains("latitude") && f["latitude"].is_number() && f.contains("longitude") &&
        f["longitude"].is_number())
      positions129025.emplace_back(f["latitude"].get<double>(), f["longitude"].get<double>());
    if (pgn == 127488 && f.contains("speed") && f["speed"].is_number()) engineSpeed = f["speed"].get<double>();
  }
  ASSERT_GE(claimSources.size(), 6u) << decoded.size() << " messages decoded from " << n2kBytes.size() << " bytes";
  EXPECT_EQ(std::vector<int>(claimSources.begin(), claimSources.begin() + 6),
            (std::vector<int>{100, 101, 102, 103, 104, 105}));
  EXPECT_FALSE(rowBeforeClaims);
  for (const auto& [h, n] : headingCounts)
    if (!heading127250 || n > headingCounts[std::lround(*heading127250 * 10000)]) heading127250 = h / 10000.0;
  ASSERT_TRUE(heading127250);
  EXPECT_NEAR(*heading127250, heading, 0.0002);
  ASSERT_TRUE(depth && offset);
  EXPECT_NEAR(*depth, 11.1, 0.01);
  EXPECT_NEAR(*offset, -1.1, 0.001);
  // 129025 comes ten times a second along the same track: the one nearest a fix gpsd read from RMC is within
  // 2 m of it (one tenth of a second is about 1 m at this speed).
  ASSERT_FALSE(positions129025.empty());
  for (const FixSeen* fix : {&a, &b}) {
    double nearest = 1e9;
    for (const auto& [lat, lon] : positions129025)
      nearest = std::min(nearest, GreatCircleDistance(fix->lat, fix->lon, lat, lon));
    EXPECT_LT(nearest, 2.0) << fix->lat << " " << fix->lon;
  }
  // 127488 carries the engine speed the RPM sentence is made from: "Engine1.Speed=50" (Hz) is 3000 RPM. (gpsd
  // does not pass the RPM sentence on, so its text is checked by the sentence tests.)
  ASSERT_TRUE(engineSpeed);
  EXPECT_NEAR(*engineSpeed, 3000, 0.5);
}

}  // namespace
}  // namespace tidewell
