// NMEA 0183 text as a whole process, beside gpsdecode (Debian's gpsd-clients) on the same stream.
//
// The stream: the sentences the program itself sends (the simulator's rapid heading set and its once-a-second
// set with every sentence switched on: HDG, HDT, BWR, GLL, RMC, GGA, VTG, ZDA, VHW, RPM, RSA, MTW, DPT, MWD,
// MWV true and relative by turns, VWR, ROT, in the simulator's order and layout, written with the sentence
// writers it uses) from a vessel whose values wander from second to second, and after each second two AIS
// sentences (!AIVDM position reports; now and then static data in two parts) and one proprietary sentence
// ($PGRME, $PGRMZ or $PSMDST); every sentence ends in CR LF. The same seed always gives the same bytes (--make
// writes them).
//
// The road: the file read in 64 KiB reads through the sentence splitter (fed as a port's handler set feeds it),
// and every sentence written out as the message log's CSV export writes it (source, time stamp, talker,
// formatter, description and the value text of every defined field), or with --road lines as its parsed text
// lines (the message-information view: the message lines and each field's caption and text). The program links
// what that road needs and nothing more, as a tool built on these libraries would.
//
//   build/release/bench/bench_nmea0183_text --make FILE [--sentences N]   writes the stream (200,000 sentences)
//   build/release/bench/bench_nmea0183_text FILE [--road export|lines] [--out FILE]
//       one whole run over FILE, its text to --out (standard output by default), its figures on standard error
//   build/release/bench/bench_nmea0183_text [--compare] [--sentences N] [--rounds N] [--cpu N] [--road ...]
//       makes the stream in a temporary folder and times whole processes on one pinned processor, round after
//       round in turn: this program over the file (text to /dev/null), and gpsdecode < FILE > /dev/null;
//       reports the median of each, sentences per second and the ratio (target: 6 times gpsdecode's rate).
//
// For a profiler: perf record build/release/bench/bench_nmea0183_text FILE --out /dev/null

#include "definitions/nmea0183_definitions.h"
#include "foundation/data_types.h"
#include "messages/message_clock.h"
#include "messages/message_logs.h"
#include "messages/message_text.h"
#include "messages/nmea0183_handler.h"
#include "messages/nmea0183_msg.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSeed = 1883;
constexpr int64_t kDefaultSentences = 200000;
constexpr double kTargetRatio = 6;

// ---------------------------------------------------------------------------------------------------------------
// The stream

class TStreamMaker {
 public:
  explicit TStreamMaker(uint32_t Seed) : FRng(Seed) {}

  // Exactly Count sentences, each followed by CR LF.
  std::string Make(int64_t Count) {
    std::string out;
    out.reserve(static_cast<size_t>(Count) * 60);
    int64_t made = 0;
    const auto add = [&](std::string_view sentence) {
      if (made >= Count) return;
      out += sentence;
      out += "\r\n";
      ++made;
    };
    TVessel v;
    while (made < Count) {
      Wander(v);
      AddProgramSentences(v, add);
      // What a receiver beside the program adds in a second: AIS targets and a plotter's own sentences.
      for (int i = 0; i < 2; ++i) AddAis(add);
      AddProprietary(add);
    }
    return out;
  }

 private:
  std::mt19937 FRng;

  double Uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(FRng() % 1000000) / 1e6; }
  uint32_t Below(uint32_t n) { return FRng() % n; }

  // The vessel's values of one second: degrees, knots, metres, as the sentences carry them.
  struct TVessel {
    int64_t Seconds = 1751371200;  // 2025-07-01 12:00:00 UTC
    int Hundredths = 0;
    double Lat = 60.15, Lon = 24.95;
    double Heading = 0, Deviation = 0, Variation = 6, Cog = 0, Sog = 0, Sow = 0, Rot = 0;
    int Satellites = 9;
    double Hdop = 0.9, Altitude = 12.5, Rpm = 1800, Rudder = 0, Water = 15, Depth = 24, Offset = 0.5;
    double WindSpeed = 8, WindDirection = 230, Aws = 10, Awa = 40;
    double NextLat = 60.2, NextLon = 25.03, Bearing = 45, Distance = 3.5;
  };

  // One second of a vessel under way: every value takes a small step.
  void Wander(TVessel& v) {
    v.Seconds += 1;
    v.Hundredths = static_cast<int>(Below(3));
    v.Heading = std::fmod(v.Heading + Uniform(-3, 3) + 360, 360);
    v.Deviation = Uniform(-2, 2);
    v.Variation = Uniform(5, 9);
    v.Cog = std::fmod(v.Heading + Uniform(-2, 2) + 360, 360);
    v.Sog = std::clamp(v.Sog + Uniform(-0.4, 0.4), 0.0, 20.0);
    v.Sow = v.Sog * Uniform(0.9, 1.1);
    v.Rot = Uniform(-60, 60);
    constexpr double kDeg = std::numbers::pi / 180;
    v.Lat += v.Sog / 3600 / 60 * std::cos(v.Cog * kDeg);
    v.Lon += v.Sog / 3600 / 60 * std::sin(v.Cog * kDeg) / std::cos(v.Lat * kDeg);
    v.Satellites = 6 + static_cast<int>(Below(8));
    v.Hdop = Uniform(0.6, 2.5);
    v.Altitude = Uniform(8, 16);
    v.Rpm = Uniform(1500, 2200);
    v.Rudder = Uniform(-20, 20);
    v.Water = 15 + Uniform(-0.5, 0.5);
    v.Depth = std::clamp(v.Depth + Uniform(-1, 1), 2.0, 200.0);
    v.WindSpeed = Uniform(3, 14);
    v.WindDirection = Uniform(200, 260);
    v.Aws = v.WindSpeed + Uniform(0, 4);
    v.Awa = Uniform(-150, 150);
    v.NextLat = v.Lat + 0.05;
    v.NextLon = v.Lon + 0.08;
    v.Bearing = Uniform(40, 50);
    v.Distance = Uniform(2.7, 4.9);
  }

  static std::string One(double v) { return FormatFloatPattern("0.0", v, NMEA0183FormatSettings()); }
  static double Deg360(double d) { return std::fmod(std::fmod(d, 360) + 360, 360); }

  // The sentences of the simulator's rapid heading set and its once-a-second set with every sentence switched
  // on, in its order and layout, written with the sentence writers it uses.
  template <typename TAdd>
  void AddProgramSentences(const TVessel& v, const TAdd& add) {
    char text[64];
    const std::time_t seconds = static_cast<std::time_t>(v.Seconds);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    std::snprintf(text, sizeof text, "%02d%02d%02d.%02d", tm.tm_hour, tm.tm_min, tm.tm_sec, v.Hundredths);
    const std::string time = text;
    std::snprintf(text, sizeof text, "%02d%02d%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
    const std::string date = text;
    const auto ew = [](double d) { return d >= 0 ? "E" : "W"; };
    const auto send = [&](TNMEA0183Msg& m) {
      m.EndMsg();
      add(m.MsgText());
    };
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("HCHDG");
      m.AddNMEA0183Data(One(Deg360(v.Heading - v.Deviation - v.Variation)));
      m.AddNMEA0183Data2(One(std::fabs(v.Deviation)), ew(v.Deviation));
      m.AddNMEA0183Data2(One(std::fabs(v.Variation)), ew(v.Variation));
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("HCHDT");
      m.AddNMEA0183Data2(One(v.Heading), "T");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("GPBWR");
      m.AddNMEA0183Data(time);
      m.AddLatitude(v.NextLat);
      m.AddLongitude(v.NextLon);
      m.AddNMEA0183Data2(One(v.Bearing), "T");
      m.AddNMEA0183Data2(One(Deg360(v.Bearing - v.Variation)), "M");
      m.AddNMEA0183Data2(One(v.Distance), "N");
      m.AddNMEA0183Data("0003");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("GPGLL");
      m.AddLatitude(v.Lat);
      m.AddLongitude(v.Lon);
      m.AddNMEA0183Data(time);
      m.AddNMEA0183Data("A");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("GPRMC");
      m.AddNMEA0183Data(time);
      m.AddNMEA0183Data("A");
      m.AddLatitude(v.Lat);
      m.AddLongitude(v.Lon);
      m.AddNMEA0183Data(One(v.Sog));
      m.AddNMEA0183Data(One(v.Cog));
      m.AddNMEA0183Data(date);
      m.AddAngle(v.Variation);
      m.AddNMEA0183Data("A");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("GPGGA");
      m.AddNMEA0183Data(time);
      m.AddLatitude(v.Lat);
      m.AddLongitude(v.Lon);
      m.AddNMEA0183Data("1");
      std::snprintf(text, sizeof text, "%2.2d", v.Satellites);
      m.AddNMEA0183Data(text);
      m.AddNMEA0183Data(One(v.Hdop));
      m.AddNMEA0183Data(One(v.Altitude));
      m.AddNMEA0183Data("M");
      m.AddNMEA0183Data("15.5");
      m.AddNMEA0183Data("M");
      m.AddNMEA0183Data("2.0");
      m.AddNMEA0183Data("0000");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("GPVTG");
      m.AddNMEA0183Data2(One(v.Cog), "T");
      m.AddNMEA0183Data2(One(Deg360(v.Cog - v.Variation)), "M");
      m.AddNMEA0183Data2(One(v.Sog), "N");
      m.AddNMEA0183Data2(One(v.Sog * 1.852), "K");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("GPZDA");
      m.AddNMEA0183Data(time);
      std::snprintf(text, sizeof text, "%02d", tm.tm_mday);
      m.AddNMEA0183Data(text);
      std::snprintf(text, sizeof text, "%02d", tm.tm_mon + 1);
      m.AddNMEA0183Data(text);
      std::snprintf(text, sizeof text, "%04d", tm.tm_year + 1900);
      m.AddNMEA0183Data(text);
      m.AddNMEA0183Data("02");
      m.AddNMEA0183Data("00");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("VWVHW");
      m.AddNMEA0183Data2(One(v.Heading), "T");
      m.AddNMEA0183Data2(One(Deg360(v.Heading - v.Variation)), "M");
      m.AddNMEA0183Data2(One(v.Sow), "N");
      m.AddNMEA0183Data2(One(v.Sow * 1.852), "K");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("VWRPM");
      m.AddNMEA0183Data("E");
      m.AddNMEA0183Data("1");
      m.AddNMEA0183Data(FormatInt(RoundToInt64(v.Rpm)));
      m.AddNMEA0183Data("50");
      m.AddNMEA0183Data("A");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("GPRSA");
      m.AddNMEA0183Data2(One(v.Rudder), "A");
      m.AddNMEA0183Data("");
      m.AddNMEA0183Data("V");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("SDMTW");
      m.AddNMEA0183Data2(One(v.Water), "C");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("SDDPT");
      m.AddNMEA0183Data(One(v.Depth - v.Offset));
      m.AddNMEA0183Data(One(v.Offset));
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("WIMWD");
      m.AddNMEA0183Data2(One(v.WindDirection), "T");
      m.AddNMEA0183Data2(One(Deg360(v.WindDirection - v.Variation)), "M");
      m.AddNMEA0183Data2(One(v.WindSpeed * 3600 / 1852), "N");
      m.AddNMEA0183Data2(One(v.WindSpeed), "M");
      send(m);
    }
    {
      // True and relative wind by turns, as the program sends them with both on.
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("WIMWV");
      if (v.Seconds % 2 == 0) {
        m.AddNMEA0183Data2(One(Deg360(v.WindDirection - v.Heading)), "T");
        m.AddNMEA0183Data2(One(v.WindSpeed), "M");
      } else {
        m.AddNMEA0183Data2(One(Deg360(v.Awa)), "R");
        m.AddNMEA0183Data2(One(v.Aws), "M");
      }
      m.AddNMEA0183Data("A");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("WIVWR");
      m.AddNMEA0183Data2(One(std::fabs(v.Awa)), v.Awa <= 0 ? "L" : "R");
      m.AddNMEA0183Data2(One(v.Aws * 3.6 / 1.852), "N");
      m.AddNMEA0183Data2(One(v.Aws), "M");
      m.AddNMEA0183Data2(One(v.Aws * 3.6), "K");
      send(m);
    }
    {
      TNMEA0183Msg m("NMEA0183 out");
      m.StartMsg("GPROT");
      m.AddNMEA0183Data2(One(v.Rot), "A");
      send(m);
    }
  }

  // AIS six-bit payloads.
  class TBits {
   public:
    void Put(uint64_t Value, int Bits) {
      for (int i = Bits - 1; i >= 0; --i) FBits.push_back(((Value >> i) & 1) != 0);
    }
    // The armoured text and the fill bits.
    std::string Armoured(int& Fill) const {
      std::string text;
      Fill = static_cast<int>((6 - FBits.size() % 6) % 6);
      for (size_t at = 0; at < FBits.size(); at += 6) {
        int v = 0;
        for (size_t b = at; b < at + 6; ++b) v = v * 2 + (b < FBits.size() && FBits[b] ? 1 : 0);
        text += static_cast<char>(v < 40 ? v + 48 : v + 56);
      }
      return text;
    }

   private:
    std::vector<bool> FBits;
  };

  static std::string Sentence(std::string body) {
    AppendNMEA0183Checksum(body);
    return body;
  }

  template <typename TAdd>
  void AddAis(const TAdd& add) {
    const char channel = Below(2) ? 'A' : 'B';
    const uint32_t mmsi = 230000000 + Below(9999999);
    if (Below(10) != 0) {
      // A position report (message 1 or 3).
      TBits b;
      b.Put(Below(4) == 0 ? 3 : 1, 6);
      b.Put(0, 2);
      b.Put(mmsi, 30);
      b.Put(Below(2) ? 0 : 5, 4);
      b.Put(static_cast<uint32_t>(static_cast<int8_t>(Below(21) - 10)) & 0xFF, 8);
      b.Put(Below(200), 10);
      b.Put(Below(2), 1);
      b.Put(static_cast<uint32_t>(static_cast<int32_t>(Uniform(24, 26) * 600000)) & 0x0FFFFFFF, 28);
      b.Put(static_cast<uint32_t>(static_cast<int32_t>(Uniform(59.5, 60.5) * 600000)) & 0x07FFFFFF, 27);
      b.Put(Below(3600), 12);
      b.Put(Below(360), 9);
      b.Put(Below(60), 6);
      b.Put(0, 2);
      b.Put(0, 3);
      b.Put(0, 1);
      b.Put(Below(1 << 19), 19);
      int fill = 0;
      const std::string payload = b.Armoured(fill);
      add(Sentence("!AIVDM,1,1,," + std::string(1, channel) + "," + payload + "," + std::to_string(fill)));
      return;
    }
    // Static and voyage data (message 5) in two sentences.
    TBits b;
    b.Put(5, 6);
    b.Put(0, 2);
    b.Put(mmsi, 30);
    b.Put(0, 2);
    b.Put(9000000 + Below(999999), 30);
    const auto text = [&](std::string_view s, size_t chars) {
      for (size_t i = 0; i < chars; ++i) {
        const char c = i < s.size() ? s[i] : '@';
        b.Put(static_cast<uint32_t>(c >= 64 ? c - 64 : c), 6);
      }
    };
    text("OH" + std::to_string(1000 + Below(9000)), 7);
    text("SEA TRIAL " + std::to_string(Below(100)), 20);
    b.Put(70, 8);
    b.Put(Below(100), 9);
    b.Put(Below(100), 9);
    b.Put(Below(30), 6);
    b.Put(Below(30), 6);
    b.Put(1, 4);
    b.Put(1 + Below(12), 4);
    b.Put(1 + Below(28), 5);
    b.Put(Below(24), 5);
    b.Put(Below(60), 6);
    b.Put(20 + Below(100), 8);
    text("HELSINKI", 20);
    b.Put(0, 1);
    b.Put(0, 1);
    int fill = 0;
    const std::string payload = b.Armoured(fill);
    const std::string id = std::to_string(Below(10));
    add(Sentence("!AIVDM,2,1," + id + "," + std::string(1, channel) + "," + payload.substr(0, 60) + ",0"));
    add(Sentence("!AIVDM,2,2," + id + "," + std::string(1, channel) + "," + payload.substr(60) + "," +
                 std::to_string(fill)));
  }

  template <typename TAdd>
  void AddProprietary(const TAdd& add) {
    char buf[96];
    switch (Below(3)) {
      case 0:
        std::snprintf(buf, sizeof buf, "$PGRME,%.1f,M,%.1f,M,%.1f,M", Uniform(2, 20), Uniform(3, 30), Uniform(4, 36));
        break;
      case 1:
        std::snprintf(buf, sizeof buf, "$PGRMZ,%u,f,3", 20 + Below(40));
        break;
      default:
        std::snprintf(buf, sizeof buf, "$PSMDST,%u,%.1f,%.2f", Below(4), Uniform(0, 50), Uniform(0, 1));
        break;
    }
    add(Sentence(buf));
  }
};

// ---------------------------------------------------------------------------------------------------------------
// The road

void Setup() {
  InitMessageClock();
  InitDataTypes();
  BuildNMEA0183Definitions();
  InitNMEA0183Messages();
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The parsed lines of every sentence into one buffer, written whenever it passes 1 MiB.
class TLinesOut {
 public:
  explicit TLinesOut(int Fd) : FFd(Fd) { FLines.Text.reserve(2 << 20); }
  ~TLinesOut() { Flush(); }
  void Add(const IRawMessage& m) {
    m.AppendParsedLines(FLines);
    if (FLines.Text.size() > (1 << 20)) Flush();
  }
  void Flush() {
    const char* p = FLines.Text.data();
    size_t left = FLines.Text.size();
    while (left > 0) {
      const ssize_t n = ::write(FFd, p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    FLines.Clear();
  }

 private:
  int FFd;
  TParsedLines FLines;
};

int RunFile(const std::string& File, const std::string& Road, const std::string& Out) {
  const auto start = Clock::now();
  Setup();
  const int in = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::fprintf(stderr, "cannot open %s: %s\n", File.c_str(), std::strerror(errno));
    return 2;
  }
  const std::string outName = Out.empty() ? "/dev/stdout" : Out;
  int64_t sentences = 0;
  TNMEA0183Handler splitter("EBL");
  std::unique_ptr<TMessageStreamFieldSaver> saver;
  std::unique_ptr<TLinesOut> lines;
  int linesFd = -1;
  if (Road == "lines") {
    linesFd = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (linesFd < 0) {
      std::fprintf(stderr, "cannot create %s: %s\n", outName.c_str(), std::strerror(errno));
      return 2;
    }
    lines = std::make_unique<TLinesOut>(linesFd);
    splitter.SetOnReceiveMsg([&](const IRawMessagePtr& m) {
      lines->Add(*m);
      ++sentences;
    });
  } else {
    // The log's CSV export, chunk by chunk as a save writes a store.
    saver = std::make_unique<TMessageStreamFieldSaver>(outName, DotFormatSettings());
    splitter.SetOnReceiveMsg([&](const IRawMessagePtr& m) {
      saver->AddMessage(m);
      if (++sentences % 500 == 0) saver->Flush();
    });
  }
  const auto roadStart = Clock::now();
  // The handler set's part: a byte no sentence owns is offered to the splitter's IsDataStart, and the splitter
  // is fed while it collects a sentence (across reads too).
  std::vector<uint8_t> buffer(65536);
  bool collecting = false;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::span<const uint8_t> read(buffer.data(), static_cast<size_t>(n));
    for (int i = 0; i < n;) {
      if (!collecting && !splitter.IsDataStart(read[static_cast<size_t>(i)])) {
        ++i;
        continue;
      }
      int newMessages = 0;
      collecting = splitter.HandleData(read, static_cast<uint32_t>(n), i, newMessages);
    }
  }
  ::close(in);
  if (saver) saver->Save();
  if (lines) {
    lines.reset();
    ::close(linesFd);
  }
  const double road = Seconds(roadStart), whole = Seconds(start);
  std::fprintf(stderr, "%lld sentences, road %.3f s (%.0f sentences/s), from start %.3f s (%.0f sentences/s)\n",
               static_cast<long long>(sentences), road, static_cast<double>(sentences) / road, whole,
               static_cast<double>(sentences) / whole);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Whole processes side by side

// Runs Argv (a program found on the PATH) with standard input from In and standard output to /dev/null, on
// processor Cpu; its wall seconds (negative when it failed) and its processor seconds.
double TimeProcess(const std::vector<std::string>& Argv, const std::string& In, int Cpu, double& CpuSeconds) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, In.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child inherits this process's processor mask: pinned here, for the child's lifetime only.
  cpu_set_t old, one;
  sched_getaffinity(0, sizeof old, &old);
  CPU_ZERO(&one);
  CPU_SET(Cpu, &one);
  sched_setaffinity(0, sizeof one, &one);
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  const double wall = Seconds(start);
  getrusage(RUSAGE_CHILDREN, &after);
  sched_setaffinity(0, sizeof old, &old);
  posix_spawn_file_actions_destroy(&actions);
  const auto secs = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  CpuSeconds = secs(after.ru_utime) + secs(after.ru_stime) - secs(before.ru_utime) - secs(before.ru_stime);
  if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return wall;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Compare(int64_t Count, int Rounds, int Cpu, const std::string& Road) {
  const fs::path dir = fs::temp_directory_path() / ("tw_nmea0183_text_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "mix.nmea";
  {
    const std::string stream = TStreamMaker(kSeed).Make(Count);
    std::ofstream(file, std::ios::binary) << stream;
    std::printf("stream: %lld sentences, %.1f MB, seed %u\n", static_cast<long long>(Count),
                static_cast<double>(stream.size()) / 1e6, kSeed);
  }
  if (Cpu < 0) Cpu = sched_getcpu();
  std::printf("whole processes on processor %d, %d rounds in turn, medians (road: %s)\n", Cpu, Rounds, Road.c_str());
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const bool haveGpsdecode = std::system("command -v gpsdecode > /dev/null 2>&1") == 0;
  if (!haveGpsdecode) std::printf("  gpsdecode: not installed (Debian package gpsd-clients), ours alone\n");
  std::vector<double> ours, oursCpu, theirs, theirsCpu;
  for (int r = 0; r < Rounds; ++r) {
    double cpu = 0;
    const double s = TimeProcess({self, file.string(), "--road", Road, "--out", "/dev/null"}, "/dev/null", Cpu, cpu);
    if (s < 0) {
      std::printf("  our run failed\n");
      fs::remove_all(dir);
      return 1;
    }
    ours.push_back(s);
    oursCpu.push_back(cpu);
    if (!haveGpsdecode) continue;
    const double g = TimeProcess({"gpsdecode"}, file.string(), Cpu, cpu);
    if (g < 0) {
      std::printf("  gpsdecode failed to run\n");
      fs::remove_all(dir);
      return 1;
    }
    theirs.push_back(g);
    theirsCpu.push_back(cpu);
  }
  const double n = static_cast<double>(Count);
  const double oursS = Median(ours);
  std::printf("  %-22s %8.3f s (cpu %.3f s) %10.0f sentences/s\n", "ours", oursS, Median(oursCpu), n / oursS);
  if (!theirs.empty()) {
    const double theirsS = Median(theirs);
    std::printf("  %-22s %8.3f s (cpu %.3f s) %10.0f sentences/s\n", "gpsdecode", theirsS, Median(theirsCpu),
                n / theirsS);
    std::printf("  %-22s %8.2fx (by processor time %.2fx; target %.0fx)\n", "ours / gpsdecode", theirsS / oursS,
                Median(theirsCpu) / Median(oursCpu), kTargetRatio);
  }
  fs::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace tidewell

int main(int argc, char** argv) {
  using namespace tidewell;
  int64_t count = kDefaultSentences;
  int rounds = 11, cpu = -1;
  std::string make, file, road = "export", out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--make" && more)
      make = argv[++i];
    else if (a == "--sentences" && more)
      count = std::max<int64_t>(1, std::atoll(argv[++i]));
    else if (a == "--rounds" && more)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--cpu" && more)
      cpu = std::atoi(argv[++i]);
    else if (a == "--road" && more)
      road = argv[++i];
    else if (a == "--out" && more)
      out = argv[++i];
    else if (a == "--compare")
      continue;
    else if (!a.empty() && a[0] != '-')
      file = a;
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (road != "export" && road != "lines") {
    std::fprintf(stderr, "--road is export or lines\n");
    return 2;
  }
  if (!make.empty()) {
    InitMessageClock();
    const std::string stream = TStreamMaker(kSeed).Make(count);
    std::ofstream f(make, std::ios::binary);
    f << stream;
    if (!f) {
      std::fprintf(stderr, "cannot write %s\n", make.c_str());
      return 1;
    }
    return 0;
  }
  if (!file.empty()) return RunFile(file, road, out);
  InitMessageClock();
  return Compare(count, rounds, cpu, road);
}
