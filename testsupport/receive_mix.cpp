/*
 * Builds a stream of received bytes from a seed: gateway frames, NMEA 0183 sentences or a blend of
 * both. MakeReceiveMix picks the kind of each item, and Mixer appends it to the result and raises
 * the matching counter, which in turn ends the loop. One generator feeds every choice, so adding,
 * removing or moving a single draw changes everything after it for the same seed.
 */
#include "testsupport/receive_mix.h"

#include "testsupport/node_harness.h"

#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

namespace tidewell::test {

namespace {

// Holds a reference to the caller's ReceiveMix, which must outlive it, and carries the clock and
// packet sequence from one item to the next.
class Mixer {
 public:
  Mixer(uint32_t seed, ReceiveMix& out) : rng_(seed), out_(out) {}

  // Gives 0 to n - 1; n must not be 0. The plain remainder avoids the standard distributions,
  // whose results differ between libraries.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(rng_() % 1000000) / 1e6); }

  // The DLE overwrites a byte instead of being inserted, so the length stays n. A 0x10 can also
  // turn up by chance.
  std::string RandomBytes(size_t n) {
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng_() & 0xFF);
    // Every fifth message carries a DLE in its data, doubled on the wire.
    if (n > 2 && Below(5) == 0) s[Below(static_cast<uint32_t>(n))] = 0x10;
    return s;
  }

  // Counts frames, not messages: a position split over several CAN frames raises the counter once
  // for each frame sent.
  void Frame(const std::string& body) {
    out_.Bytes += FrameGatewayBody(body);
    ++out_.N2kFrames;
  }

  void AddN2k() {
    struct Pgn {
      uint32_t Number;
      uint8_t Length;
      uint8_t Priority;
    };
    // Single-frame PGNs a boat under way sends most, then fast packets the gateway hands over joined.
    static constexpr Pgn Common[] = {{127250, 8, 2}, {127251, 8, 2}, {129025, 8, 2}, {129026, 8, 2},
                                     {130306, 8, 2}, {128267, 8, 3}, {127488, 8, 2}, {130316, 8, 5},
                                     {127245, 8, 2}, {128259, 8, 2}, {126992, 8, 3}, {127508, 8, 6}};
    static constexpr Pgn Joined[] = {{129029, 43, 3}, {127489, 26, 2}, {129540, 60, 6}, {126996, 134, 6},
                                     {129038, 28, 4}, {129284, 34, 3}, {128275, 14, 6}, {65280, 8, 7},
                                     {130824, 12, 7}};
    // Time moves on 1 to 20 ms per message, so stamps never repeat or run backwards.
    ms_ += 1 + Below(20);
    // Of 100 picks, 70 are single frames, 15 joined fast packets and 15 raw ones. Their source
    // ranges (20-27, 30-33, 40-41) don't overlap, so joined and raw 129029 never share a sender.
    const uint32_t pick = Below(100);
    if (pick < 70) {
      const Pgn& p = Common[Below(std::size(Common))];
      Frame(GatewayBody93(p.Priority, p.Number, 0xFF, static_cast<uint8_t>(20 + Below(8)), ms_,
                          RandomBytes(p.Length)));
    } else if (pick < 85) {
      const Pgn& p = Joined[Below(std::size(Joined))];
      Frame(GatewayBody93(p.Priority, p.Number, 0xFF, static_cast<uint8_t>(30 + Below(4)), ms_,
                          RandomBytes(p.Length)));
    } else {
      // A GNSS position as raw CAN frames, which the handler joins; now and then one frame is lost.
      const uint8_t source = static_cast<uint8_t>(40 + Below(2));
      const uint32_t id = CanId(3, 129029, source);
      // The sequence number wraps after 7. Successive packets differ in it, so a packet missing a
      // frame isn't completed by frames of the next.
      const std::vector<std::string> frames = FastPacketFrames(static_cast<uint8_t>(sequence_++ & 7), RandomBytes(43));
      // The first frame is never the lost one. With 7 frames, lost is 1 to 6, or 7 when none is
      // dropped, an index the loop doesn't reach.
      const size_t lost = Below(10) == 0 ? 1 + Below(static_cast<uint32_t>(frames.size() - 1)) : frames.size();
      for (size_t i = 0; i < frames.size(); ++i) {
        if (i == lost) continue;
        Frame(RawCanBody(id, ms_++, frames[i]));
      }
    }
  }

  void AddSentence() {
    char buf[160];
    const uint32_t hh = Below(24), mm = Below(60), ss = Below(60), cs = Below(100);
    const double lat = Uniform(0, 89.99), lon = Uniform(0, 179.99);
    // NMEA writes degrees and minutes run together: 48.5125 splits into 48 and 30.75 and prints as
    // 4830.7500.
    const int latD = static_cast<int>(lat), lonD = static_cast<int>(lon);
    const double latM = (lat - latD) * 60, lonM = (lon - lonD) * 60;
    const char ns = Below(2) ? 'N' : 'S', ew = Below(2) ? 'E' : 'W';
    const double sog = Uniform(0, 30), cog = Uniform(0, 359.9);
    switch (Below(13)) {
      case 0:
        std::snprintf(buf, sizeof buf, "GPGGA,%02u%02u%02u.%02u,%02d%07.4f,%c,%03d%07.4f,%c,%u,%02u,%.1f,%.1f,M,%.1f,M,,",
                      hh, mm, ss, cs, latD, latM, ns, lonD, lonM, ew, 1 + Below(2), 4 + Below(9), Uniform(0.5, 3),
                      Uniform(-5, 60), Uniform(-30, 50));
        break;
      case 1:
        // The day stops at 28, so the date is valid in every month.
        std::snprintf(buf, sizeof buf, "GPRMC,%02u%02u%02u.%02u,A,%02d%07.4f,%c,%03d%07.4f,%c,%.1f,%.1f,%02u%02u%02u,%.1f,%c,A",
                      hh, mm, ss, cs, latD, latM, ns, lonD, lonM, ew, sog, cog, 1 + Below(28), 1 + Below(12),
                      Below(30), Uniform(0, 20), Below(2) ? 'E' : 'W');
        break;
      case 2:
        std::snprintf(buf, sizeof buf, "GPVTG,%.1f,T,%.1f,M,%.2f,N,%.2f,K,A", cog, cog, sog, sog * 1.852);
        break;
      case 3:
        std::snprintf(buf, sizeof buf, "GPGSA,A,3,%02u,%02u,,%02u,%02u,,,%02u,,,,,%.1f,%.1f,%.1f", 1 + Below(32),
                      1 + Below(32), 1 + Below(32), 1 + Below(32), 1 + Below(32), Uniform(1, 4), Uniform(0.5, 2),
                      Uniform(1, 3));
        break;
      case 4:
        // The third satellite's signal field is left empty, as for one in view but not tracked.
        std::snprintf(buf, sizeof buf, "GPGSV,3,%u,11,%02u,%02u,%03u,%02u,%02u,%02u,%03u,%02u,%02u,%02u,%03u,,%02u,%02u,%03u,%02u",
                      1 + Below(3), 1 + Below(32), Below(90), Below(360), Below(50), 1 + Below(32), Below(90),
                      Below(360), Below(50), 1 + Below(32), Below(90), Below(360), 1 + Below(32), Below(90),
                      Below(360), Below(50));
        break;
      case 5:
        std::snprintf(buf, sizeof buf, "HEHDT,%.1f,T", cog);
        break;
      case 6:
        std::snprintf(buf, sizeof buf, "HCHDG,%.1f,0.0,E,%.1f,W", cog, Uniform(0, 20));
        break;
      case 7:
        std::snprintf(buf, sizeof buf, "WIMWV,%.1f,%c,%.1f,%c,A", Uniform(0, 359.9), Below(2) ? 'R' : 'T',
                      Uniform(0, 40), "NMK"[Below(3)]);
        break;
      case 8: {
        // One depth feeds all three units so that they agree: 10 m gives 32.8 feet and 5.5
        // fathoms.
        const double m = Uniform(0.5, 120);
        std::snprintf(buf, sizeof buf, "SDDBT,%.1f,f,%.1f,M,%.1f,F", m * 3.28084, m, m * 0.546807);
        break;
      }
      case 9:
        std::snprintf(buf, sizeof buf, "SDDPT,%.1f,%.1f,", Uniform(0.5, 120), Uniform(-2, 2));
        break;
      case 10:
        std::snprintf(buf, sizeof buf, "VWVHW,%.1f,T,%.1f,M,%.1f,N,%.1f,K", cog, cog, sog, sog * 1.852);
        break;
      case 11:
        std::snprintf(buf, sizeof buf, "YXMTW,%.2f,C", Uniform(-1, 30));
        break;
      default:
        std::snprintf(buf, sizeof buf, "IIXDR,C,%.2f,C,TempAir,P,%.5f,B,Barometer", Uniform(-10, 35),
                      Uniform(0.95, 1.05));
        break;
    }
    // The checksum covers the characters between '$' and '*', neither included, which is why buf
    // holds neither.
    uint8_t sum = 0;
    for (const char* c = buf; *c; ++c) sum ^= static_cast<uint8_t>(*c);
    // One sentence in a hundred arrives with a wrong checksum.
    if (Below(100) == 0) sum ^= 0x5A;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    out_.Bytes += '$';
    out_.Bytes += buf;
    out_.Bytes += tail;
    // Sentences with a wrong checksum count too.
    ++out_.Sentences;
  }

 private:
  std::mt19937 rng_;
  ReceiveMix& out_;
  uint32_t ms_ = 1000;
  uint32_t sequence_ = 0;
};

}  // namespace

ReceiveMix MakeReceiveMix(uint32_t seed, int64_t items, ReceiveMixKind kind) {
  ReceiveMix mix;
  Mixer m(seed, mix);
  mix.Bytes.reserve(static_cast<size_t>(items) * 40);
  // The total is checked only between items, so a raw packet's several frames can carry it past
  // the number asked for.
  while (mix.N2kFrames + mix.Sentences < items) {
    // Only the blend draws here, taking a sentence in 3 of 10 picks.
    const bool sentence =
        kind == ReceiveMixKind::SentencesOnly || (kind == ReceiveMixKind::Both && m.Below(10) < 3);
    if (sentence)
      m.AddSentence();
    else
      m.AddN2k();
  }
  return mix;
}

}  // namespace tidewell::test
