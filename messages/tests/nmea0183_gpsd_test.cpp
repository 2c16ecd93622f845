// gpsd, an independent decoder, reads the sentences we build from a pseudo-terminal and must report the
// position, time, course, speed and heading we put in them.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "messages/nmea0183_msg.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

extern char** environ;

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A child program with its output going to a file or to a pipe this object reads.
class Child {
 public:
  ~Child() { Stop(); }

  // Starts argv[0] from PATH. With outputFile the child's stdout and stderr go there, else stdout comes
  // through ReadLines. False with the reason in error when it cannot be started.
  bool Start(const std::vector<std::string>& args, const std::string& outputFile, std::string& error) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (outputFile.empty()) {
      if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
      }
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeFds[1] >= 0) close(pipeFds[1]);
    if (rc != 0) {
      if (pipeFds[0] >= 0) close(pipeFds[0]);
      pid_ = -1;
      error = args[0] + ": " + std::strerror(rc);
      return false;
    }
    out_ = pipeFds[0];
    if (out_ >= 0) fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  // True while the child runs.
  bool Running() {
    if (pid_ < 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  // Complete lines the child wrote, waiting up to the timeout for at least one.
  std::vector<std::string> ReadLines(std::chrono::milliseconds timeout) {
    std::vector<std::string> lines;
    const auto deadline = Clock::now() + timeout;
    while (out_ >= 0) {
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof(buffer));
      if (n > 0) {
        pending_.append(buffer, static_cast<size_t>(n));
        size_t eol;
        while ((eol = pending_.find('\n')) != std::string::npos) {
          lines.push_back(pending_.substr(0, eol));
          pending_.erase(0, eol + 1);
        }
        continue;
      }
      if (n == 0 || !lines.empty()) break;
      if (errno != EAGAIN && errno != EINTR) break;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, RemainingMs(deadline)) <= 0) break;
    }
    return lines;
  }

  // SIGTERM, then SIGKILL if it has not ended within two seconds.
  void Stop() {
    if (out_ >= 0) close(out_);
    out_ = -1;
    if (pid_ < 0) return;
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + 2s;
    while (Running() && Clock::now() < deadline) {
      pollfd none{-1, 0, 0};
      poll(&none, 0, 10);
    }
    if (pid_ >= 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

// A TCP port on the loopback that nobody listens on right now.
int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

bool Listening(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  close(s);
  return ok;
}

// What the sentences say.
struct Fix {
  TDateTime utc;        // date and time of the fix
  double latitude;      // degrees, south negative
  double longitude;     // degrees, west negative
  double courseDeg;     // over ground, true
  double speedKnots;    // over ground
  double headingDeg;    // true
  double windAngleDeg;  // relative
  double windSpeedKnots;
};

std::string Sentence(TNMEA0183Msg& msg) {
  msg.EndMsg();
  const std::vector<uint8_t> bytes = msg.GetSendData();
  return {bytes.begin(), bytes.end()};
}

std::string Fixed(double v, int decimals) {
  return FormatFixed(v, decimals, 1, NMEA0183FormatSettings());
}

// GGA, RMC, HDT, VTG and MWV as the simulator writes them.
std::string BuildSentences(const Fix& f) {
  const TFormatSettings& fs = NMEA0183FormatSettings();
  const std::string time = FormatDateTime(fs.LongTimeFormat, f.utc, fs);
  std::string out;

  TNMEA0183Msg gga("test out");
  gga.StartMsg("GP", "GGA");
  gga.AddNMEA0183Data(time);
  gga.AddLatitude(f.latitude, true, ",");
  gga.AddLongitude(f.longitude, true, ",");
  gga.AddNMEA0183Data("1");
  gga.AddNMEA0183Data("08");
  gga.AddNMEA0183Data("0.9");
  gga.AddNMEA0183Data2("12.5", "M");
  gga.AddNMEA0183Data2("21.3", "M");
  gga.AddNMEA0183Data("");
  gga.AddNMEA0183Data("");
  out += Sentence(gga);

  TNMEA0183Msg rmc("test out");
  rmc.StartMsg("GPRMC");
  rmc.AddNMEA0183Data(time);
  rmc.AddNMEA0183Data("A");
  rmc.AddLatitude(f.latitude, true, ",");
  rmc.AddLongitude(f.longitude, true, ",");
  rmc.AddNMEA0183Data(Fixed(f.speedKnots, 1));
  rmc.AddNMEA0183Data(Fixed(f.courseDeg, 1));
  rmc.AddNMEA0183Data(FormatDateTime(fs.ShortDateFormat, f.utc, fs));
  rmc.AddAngle(-12.6, true, ",");
  rmc.AddNMEA0183Data("A");
  out += Sentence(rmc);

  TNMEA0183Msg hdt("test out");
  hdt.StartMsg("HCHDT");
  hdt.AddNMEA0183Data(Fixed(f.headingDeg, 1));
  hdt.AddNMEA0183Data("T");
  out += Sentence(hdt);

  TNMEA0183Msg vtg("test out");
  vtg.StartMsg("GPVTG");
  vtg.AddNMEA0183Data2(Fixed(f.courseDeg, 1), "T");
  vtg.AddNMEA0183Data2("", "M", false, ",M");
  vtg.AddNMEA0183Data2(Fixed(f.speedKnots, 1), "N");
  vtg.AddNMEA0183Data2(Fixed(f.speedKnots * 1.852, 1), "K");
  vtg.AddNMEA0183Data("A");
  out += Sentence(vtg);

  TNMEA0183Msg mwv("test out");
  mwv.StartMsg("IIMWV");
  mwv.AddNMEA0183Data2(Fixed(f.windAngleDeg, 1), "R");
  mwv.AddNMEA0183Data2(Fixed(f.windSpeedKnots, 1), "N");
  mwv.AddNMEA0183Data("A");
  out += Sentence(mwv);
  return out;
}

struct Seen {
  std::optional<nlohmann::json> tpv;  // the first report with time, position, course and speed
  std::optional<double> heading;
};

TEST(NMEA0183WithGpsd, GpsdReportsWhatOurSentencesSay) {
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  test::TempDir dir;

  // gpsd on the slave end with a private control socket and port.
  Child gpsd;
  int port = 0;
  std::string error;
  for (int attempt = 0; attempt < 3 && port == 0; ++attempt) {
    const int candidate = FreeLoopbackPort();
    gpsd.Stop();
    if (!gpsd.Start(
            {"gpsd", "-N", "-n", "-F", (dir / "gpsd.sock").string(), "-S", std::to_string(candidate), pty.SlavePath()},
            (dir / "gpsd.log").string(), error))
      TW_PEER_MISSING() << "gpsd cannot run here (" << error << "); scripts/install-deps.sh installs it";
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline && gpsd.Running() && !Listening(candidate)) {
      pollfd none{-1, 0, 0};
      poll(&none, 0, 20);
    }
    if (gpsd.Running() && Listening(candidate)) port = candidate;
  }
  if (port == 0) TW_PEER_MISSING() << "gpsd did not start listening: " << test::TempDir::Read(dir / "gpsd.log");

  Child pipe;
  ASSERT_TRUE(pipe.Start({"gpspipe", "-w", "127.0.0.1:" + std::to_string(port)}, "", error)) << error;

  // Today's date (gpsd refuses dates far from the system clock), a time with hundredths.
  const TDateTime today = std::floor(UtcNow());
  const Fix fix{today + (12 * 3600 + 35 * 60 + 19.5) / 86400.0, -33.856812, 151.215347, 84.4, 22.4, 123.4, 214.8, 10.2};
  SetNMEA0183MsgTermination("\r\n");
  const std::string sentences = BuildSentences(fix);
  SetNMEA0183MsgTermination("");

  Seen seen;
  std::vector<std::string> transcript;
  const auto deadline = Clock::now() + 30s;
  while (Clock::now() < deadline && !(seen.tpv && seen.heading)) {
    // gpsd may open and probe the line at any moment: keep sending until it has reported.
    ASSERT_TRUE(pty.WriteMaster(sentences));
    pty.ReadMasterUntil([](const std::string&) { return true; }, 0ms);
    for (const std::string& line : pipe.ReadLines(300ms)) {
      transcript.push_back(line);
      const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_object()) continue;
      const std::string cls = j.value("class", "");
      if (cls == "TPV" && j.contains("time") && j.contains("lat") && j.contains("track") && j.contains("speed") &&
          !seen.tpv)
        seen.tpv = j;
      if (cls == "ATT" && j.contains("heading")) seen.heading = j["heading"].get<double>();
    }
  }
  std::string log;
  for (const std::string& line : transcript) log += line + "\n";
  ASSERT_TRUE(seen.tpv) << "no full fix from gpsd; sent:\n" << sentences << "gpspipe:\n" << log;
  ASSERT_TRUE(seen.heading) << "no heading from gpsd; gpspipe:\n" << log;

  const nlohmann::json& tpv = *seen.tpv;
  EXPECT_GE(tpv.value("mode", 0), 2);
  EXPECT_EQ(tpv["time"].get<std::string>(), FormatDateTime("yyyy-mm-dd'T'hh:nn:ss.zzz'Z'", fix.utc)) << log;
  EXPECT_NEAR(tpv["lat"].get<double>(), fix.latitude, 1e-6);
  EXPECT_NEAR(tpv["lon"].get<double>(), fix.longitude, 1e-6);
  EXPECT_NEAR(tpv["track"].get<double>(), fix.courseDeg, 1e-3);
  EXPECT_NEAR(tpv["speed"].get<double>(), fix.speedKnots * 1852.0 / 3600.0, 1e-3);
  EXPECT_NEAR(*seen.heading, fix.headingDeg, 1e-3);
  // The variation written with AddAngle(-12.6): 012.6,W.
  if (tpv.contains("magvar")) {
    EXPECT_NEAR(tpv["magvar"].get<double>(), -12.6, 1e-3);
  }
}

}  // namespace
}  // namespace tidewell
