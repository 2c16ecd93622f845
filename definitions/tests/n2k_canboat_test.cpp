// Cross-check of our NMEA 2000 messages and gateway frames against canboatjs, an independent NMEA 2000 decoder.
//
// Our side builds a realistic set of messages with the typed writers, frames them as 0x93 gateway frames and
// hands the byte stream to canboatjs's Actisense serial parser: it must accept every frame (framing, escaping,
// checksum) and decode the addresses and the field values we wrote, and so must our own decoding through the
// compiled-in table. The other way round, canboatjs encodes the same values and frames them as it sends them to
// a gateway; our receiver must take every frame and decode those values.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/n2k_message.h"
#include "messages/tests/n2k_test_support.h"
#include "testsupport/peer_skip.h"
#include "testsupport/node_peers.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A value both sides read as not available (canboatjs: null).
constexpr double NA = std::numeric_limits<double>::quiet_NaN();
// Turns radians into degrees. Positions are written in degrees and canboatjs returns degrees, but
// our decoder returns radians, so the position checks use this as Factor.
constexpr double Deg = 180 / std::numbers::pi;

// One field: our field number, canboat's field id, the value in canboat's unit, our SI value times Factor in
// that unit, and the tolerance of the comparison.
struct TNumberCheck {
  // Numbering starts at 1 and runs on through repeated groups: in the GNSS case a station takes
  // three fields, so the second station's type is 16 + 3 = 19.
  uint32_t Field;
  const char* Id;
  double Value;
  // Ours times Factor must give Value. Engine speed is 25 turns per second on our side and 1500
  // per minute in canboat, hence 60; fuel flow is in cubic metres per second against litres per
  // hour, hence 3.6e6.
  double Factor = 1;
  // The step the value was written in. Half of it is allowed, since rounding to the nearest step
  // is off by no more; 0 suits plain integers.
  double Tolerance = 0;
};

struct TTextCheck {
  uint32_t Field;
  const char* Id;
  const char* Text;
  // canboatjs takes texts as single-byte ASCII both ways: it writes no UTF-16 text and reads the encoding of
  // one (0) as UTF-8.
  bool CanboatText = true;
};

struct TCrossCase {
  const char* Name;
  uint32_t PGN;
  uint8_t Priority;
  uint8_t Source;
  uint8_t Destination;
  // Writes the payload only; Build() opens and closes the message around it. Being a plain
  // function pointer, it takes only lambdas without captures.
  void (*Build)(TN2kMessage&);
  std::vector<TNumberCheck> Numbers;
  std::vector<TTextCheck> Texts;
  // canboatjs encodes the case too (it cannot encode the variable pairs of a group function).
  bool Encode = true;
};

// The table is built on the first call and kept for the rest of the run, so pointers to its cases
// stay valid; the encoding test stores such pointers.
const std::vector<TCrossCase>& Cases() {
  static const std::vector<TCrossCase> cases = {
      {"heading",
       127250,
       2,
       10,
       255,
       [](TN2kMessage& m) {
         m.AddByte(7);
         m.Add2ByteUDouble(1.0, 1e-4);
         // The false makes this a value that is not available instead of a deviation of 0, and
         // both decoders must report it so.
         m.Add2ByteDouble(0, 1e-4, false);
         m.Add2ByteDouble(-0.05, 1e-4);
         m.AddByte(0xFD);
       },
       {{1, "sid", 7},
        {2, "heading", 1.0, 1, 1e-4},
        {3, "deviation", NA},
        {4, "variation", -0.05, 1, 1e-4},
        {5, "reference", 1}},
       {}},
      {"wind",
       130306,
       2,
       11,
       255,
       [](TN2kMessage& m) {
         m.AddByte(0);
         m.Add2ByteUDouble(5.5, 0.01);
         m.Add2ByteUDouble(1.2345, 1e-4);
         // The low three bits of 0xFA are 010, reference 2. The unused bits above are ones, as are
         // the two filler bytes that follow.
         m.AddByte(0xFA);
         m.Add2ByteUInt(0xFFFF);
       },
       {{2, "windSpeed", 5.5, 1, 0.01}, {3, "windAngle", 1.2345, 1, 1e-4}, {4, "reference", 2}},
       {}},
      {"position rapid",
       129025,
       2,
       12,
       255,
       [](TN2kMessage& m) {
         m.Add4ByteDouble(60.1234567, 1e-7);
         m.Add4ByteDouble(-24.5, 1e-7);
       },
       {{1, "latitude", 60.1234567, Deg, 1e-7}, {2, "longitude", -24.5, Deg, 1e-7}},
       {}},
      {"depth",
       128267,
       3,
       13,
       255,
       [](TN2kMessage& m) {
         m.AddByte(1);
         m.Add4ByteUDouble(12.34, 0.01);
         m.Add2ByteDouble(-0.5, 0.001);
         m.Add1ByteUDouble(100, 10);
       },
       {{2, "depth", 12.34, 1, 0.01}, {3, "offset", -0.5, 1, 0.001}, {4, "range", 100, 1, 10}},
       {}},
      {"engine rapid",
       127488,
       2,
       14,
       255,
       [](TN2kMessage& m) {
         m.AddByte(0);
         m.Add2ByteUDouble(1500, 0.25);
         m.Add2ByteUDouble(150000, 100);
         m.Add1ByteInt(-5);
         m.Add2ByteUInt(0xFFFF);
       },
       {{1, "instance", 0}, {2, "speed", 1500, 60, 0.25}, {3, "boostPressure", 150000, 1, 100}, {4, "tiltTrim", -5}},
       {}},
      {"engine dynamic (fast packet)",
       127489,
       2,
       14,
       255,
       [](TN2kMessage& m) {
         // The payload comes to 26 bytes, more than the 8 that one CAN frame carries, so this case
         // covers a message that needs fast packet on the bus.
         m.AddByte(1);
         m.Add2ByteUDouble(350000, 100);
         m.Add2ByteUDouble(360.5, 0.1);
         m.Add2ByteUDouble(353.15, 0.01);
         m.Add2ByteDouble(13.8, 0.01);
         m.Add2ByteDouble(12.5, 0.1);
         // Seconds on both sides, in spite of canboat's id for the field: 4442400 s is 1234 hours.
         m.Add4ByteUInt(4442400);
         m.Add2ByteUDouble(100000, 100);
         m.Add2ByteUDouble(250000, 1000);
         // This filler byte and the two 16-bit words after it are fields 10 to 12, which is why
         // the engine load is field 13.
         m.AddByte(0xFF);
         m.Add2ByteUInt(0);
         m.Add2ByteUInt(0);
         m.Add1ByteInt(75);
         m.Add1ByteInt(-10);
       },
       {{1, "instance", 1},
        {2, "oilPressure", 350000, 1, 100},
        {3, "oilTemperature", 360.5, 1, 0.1},
        {4, "temperature", 353.15, 1, 0.01},
        {5, "alternatorPotential", 13.8, 1, 0.01},
        {6, "fuelRate", 12.5, 3.6e6, 0.1},
        {7, "totalEngineHours", 4442400, 1, 1},
        {8, "coolantPressure", 100000, 1, 100},
        {9, "fuelPressure", 250000, 1, 1000},
        {13, "engineLoad", 75, 1, 1},
        {14, "engineTorque", -10, 1, 1}},
       {}},
      {"GNSS position with two reference stations",
       129029,
       3,
       15,
       255,
       [](TN2kMessage& m) {
         m.AddByte(3);
         m.Add2ByteUInt(19844);
         m.Add4ByteUDouble(43200.5, 1e-4);
         m.Add8ByteDouble(60.123456789, 1e-16);
         m.Add8ByteDouble(24.987654321, 1e-16);
         m.Add8ByteDouble(12.5, 1e-6);
         // Two values share the byte: type 3 in the low four bits, method 2 in the high four.
         m.AddByte(0x23);
         m.AddByte(0xFD);
         m.AddByte(12);
         m.Add2ByteDouble(0.8, 0.01);
         m.Add2ByteDouble(1.5, 0.01);
         m.Add4ByteDouble(18.25, 0.01);
         // Has to equal the number of station entries that follow, since a decoder learns from it
         // how many to read.
         m.AddByte(2);
         // Station type in the low four bits, id in the twelve above: type 0 with id 101 gives
         // 1616, and type 1 with id 202 further down gives 3233.
         m.Add2ByteUInt(0 | (101 << 4));
         m.Add2ByteUDouble(2.5, 0.01);
         m.Add2ByteUInt(1 | (202 << 4));
         m.Add2ByteUDouble(4, 0.01);
       },
       {{4, "latitude", 60.123456789, Deg, 1e-9},
        {5, "longitude", 24.987654321, Deg, 1e-9},
        {6, "altitude", 12.5, 1, 1e-6},
        {7, "gnssType", 3},
        {8, "method", 2},
        {9, "integrity", 1},
        {11, "numberOfSvs", 12},
        {12, "hdop", 0.8, 1, 0.01},
        {13, "pdop", 1.5, 1, 0.01},
        {14, "geoidalSeparation", 18.25, 1, 0.01},
        {15, "referenceStations", 2},
        {16, "list.0.referenceStationType", 0},
        {17, "list.0.referenceStationId", 101},
        {19, "list.1.referenceStationType", 1},
        {20, "list.1.referenceStationId", 202}},
       {}},
      {"product information (fixed texts)",
       126996,
       6,
       16,
       255,
       [](TN2kMessage& m) {
         m.Add2ByteUDouble(2.1, 0.001);
         m.Add2ByteUInt(1234);
         // Each text takes a fixed 32 bytes however short it is. The expected texts have no
         // padding, so both decoders must strip it.
         m.AddStr("Tidewell simulator", 32);
         m.AddStr("1.2.3", 32);
         m.AddStr("A1", 32);
         m.AddStr("SN-0001", 32);
         m.AddByte(1);
         m.AddByte(2);
       },
       {{2, "productCode", 1234}, {7, "certificationLevel", 1}, {8, "loadEquivalency", 2}},
       {{3, "modelId", "Tidewell simulator"},
        {4, "softwareVersionCode", "1.2.3"},
        {5, "modelVersion", "A1"},
        {6, "modelSerialCode", "SN-0001"}}},
      {"alert text (variable texts, one in UTF-16)",
       126985,
       2,
       17,
       255,
       [](TN2kMessage& m) {
         m.AddByte(0x12);
         m.AddByte(1);
         m.AddByte(0);
         m.Add2ByteUInt(42);
         m.Add8ByteUInt(0x1234567890ABCDEFull);
         m.AddByte(0);
         m.AddByte(0);
         m.AddByte(3);
         m.AddByte(0);
         m.AddVarStr("Low oil pressure", 64);
         // The first two bytes are the UTF-8 form of the Greek letter Omega, which ASCII lacks, so
         // the text goes out as UTF-16. The false in its check keeps it out of the text
         // comparisons with canboatjs, while our own decoder must still return it as UTF-8.
         m.AddVarStr("\xCE\xA9mega engine room", 128);
       },
       {{1, "alertType", 2},
        {2, "alertCategory", 1},
        {3, "alertSystem", 1},
        {5, "alertId", 42},
        {9, "alertOccurrenceNumber", 3}},
       {{11, "alertTextDescription", "Low oil pressure"},
        {12, "alertLocationTextDescription", "\xCE\xA9mega engine room", false}}},
      {"group function request with a pair",
       126208,
       3,
       18,
       35,
       [](TN2kMessage& m) {
         m.AddByte(0);
         m.Add3ByteUInt(127250);
         // Milliseconds here, seconds in canboat, so the check has Factor 0.001: 1000 * 0.001 = 1.
         m.Add4ByteUInt(1000);
         m.Add2ByteUInt(0xFFFF);
         m.AddByte(1);
         m.AddByte(5);
         m.AddByte(1);
       },
       {{2, "pgn", 127250}, {3, "transmissionInterval", 1, 0.001, 1e-3}, {5, "numberOfParameters", 1}},
       {},
       false},
      {"ISO request to one device",
       59904,
       6,
       100,
       23,
       [](TN2kMessage& m) { m.Add3ByteUInt(126996); },
       {{1, "pgn", 126996}},
       {}},
  };
  return cases;
}

class N2kCanboat : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitDataTypes();
    BuildPGNDatabase();
    InitN2kMessageDefinitions();
  }

  void SetUp() override {
    test::MessageTestClock();
    Modules = test::FindPeerModules();
    if (!Modules) TW_PEER_MISSING() << "canboatjs is not installed (scripts/install-test-peers.sh installs it)";
    if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
    Script = test::SourceDir() / "definitions/tests/n2k_canboat_frames.js";
  }

  // The tests call the script with mode decode or encode; it reads in and writes out. Modules is
  // dereferenced, so SetUp must have found it first. The function returns void because ASSERT_EQ
  // requires that.
  void RunNode(const std::string& mode, const fs::path& in, const fs::path& out) {
    const std::string command = test::NodeCommand() + " " + test::ShellQuoted(Script) + " " + test::ShellQuoted(*Modules) + " " + mode +
                                " " + test::ShellQuoted(in) + " " + test::ShellQuoted(out);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  std::optional<fs::path> Modules;
  fs::path Script;
  test::TempDir Dir;
};

TN2kMessagePtr Build(const TCrossCase& c) {
  auto m = std::make_shared<TN2kMessage>();
  m->StartMsg(c.Source, c.Destination, c.Priority, static_cast<int32_t>(c.PGN));
  c.Build(*m);
  m->EndMsg();
  return m;
}

// Our decoding of the case's fields.
void CheckOurFields(const TN2kMessage& m, const TCrossCase& c, bool FromCanboat, const std::string& context) {
  ASSERT_NE(m.ResolvePGNHeader(), nullptr) << context;
  for (const TNumberCheck& n : c.Numbers) {
    const double ours = m.GetFieldValue(n.Field);
    // NaN never compares equal, so the expectation is recognised with isnan, while our decoder
    // reports the same state as the number N2kDoubleNA.
    if (std::isnan(n.Value)) {
      EXPECT_EQ(ours, N2kDoubleNA) << context << ": field " << n.Field;
      continue;
    }
    // The relative part covers floating-point error, which matters for fields with Tolerance 0.
    // For the wind speed 5.5 at step 0.01 the limit is 0.005 + 5.5e-9.
    EXPECT_NEAR(ours * n.Factor, n.Value, n.Tolerance / 2 + 1e-9 * std::fabs(n.Value))
        << context << ": field " << n.Field;
  }
  for (const TTextCheck& t : c.Texts) {
    // Leaves out only the texts that were never handed to canboatjs for encoding; in messages we
    // built ourselves every listed text is checked.
    if (t.CanboatText || !FromCanboat) {
      EXPECT_EQ(m.GetFieldAsStr(t.Field), t.Text) << context << ": field " << t.Field;
    }
  }
}

TEST_F(N2kCanboat, CanboatAcceptsOurFramesAndReadsOurValues) {
  std::vector<uint8_t> stream;
  for (const TCrossCase& c : Cases()) {
    const TN2kMessagePtr m = Build(c);
    ASSERT_EQ(m->Protocol(), ActisenseN2kMsgReceived);
    CheckOurFields(*m, c, false, std::string("ours, ") + c.Name);
    const std::vector<uint8_t> frame = m->GetAsActisense();
    // The frames follow each other without a gap, so canboatjs has to find their borders from the
    // framing alone.
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  const fs::path in = Dir / "ours.bin";
  const fs::path out = Dir / "canboat.json";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before node opens it.
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  RunNode("decode", in, out);
  std::ifstream file(out);
  const json decoded = json::parse(file);
  // canboatjs drops a frame whose framing, length or checksum it does not accept: every one must be there.
  ASSERT_EQ(decoded.size(), Cases().size()) << decoded.dump();
  for (size_t i = 0; i < Cases().size(); ++i) {
    const TCrossCase& c = Cases()[i];
    const json& d = decoded[i];
    ASSERT_FALSE(d.contains("error")) << c.Name << ": " << d.dump();
    EXPECT_EQ(d["pgn"], c.PGN) << c.Name;
    EXPECT_EQ(d["src"], c.Source) << c.Name;
    EXPECT_EQ(d["dst"], c.Destination) << c.Name;
    EXPECT_EQ(d["prio"], c.Priority) << c.Name;
    const json& fields = d["fields"];
    for (const TNumberCheck& n : c.Numbers) {
      // An id such as list.0.referenceStationId is looked up as one flat key, so the script has to
      // deliver group members under their dotted names.
      ASSERT_TRUE(fields.contains(n.Id)) << c.Name << ": " << n.Id << " in " << fields.dump();
      const json& v = fields[n.Id];
      if (std::isnan(n.Value)) {
        EXPECT_TRUE(v.is_null()) << c.Name << ": " << n.Id << " = " << v.dump();
        continue;
      }
      // Enumerated fields such as reference must come as numbers too; a name in their place fails
      // here, before get would throw.
      ASSERT_TRUE(v.is_number()) << c.Name << ": " << n.Id << " = " << v.dump();
      EXPECT_NEAR(v.get<double>(), n.Value, n.Tolerance / 2 + 1e-9 * std::fabs(n.Value)) << c.Name << ": " << n.Id;
    }
    for (const TTextCheck& t : c.Texts) {
      ASSERT_TRUE(fields.contains(t.Id)) << c.Name << ": " << t.Id;
      if (t.CanboatText) {
        EXPECT_EQ(fields[t.Id].dump(), json(t.Text).dump()) << c.Name;
      }
    }
  }
}

TEST_F(N2kCanboat, OurReceiverDecodesWhatCanboatFrames) {
  json input = json::array();
  // Keeps the encoded cases in the order of input, so that frame i finds its case although those
  // with Encode false are left out.
  std::vector<const TCrossCase*> encoded;
  for (const TCrossCase& c : Cases()) {
    if (!c.Encode) continue;
    json fields = json::object();
    for (const TNumberCheck& n : c.Numbers) {
      if (std::string(n.Id).rfind("list.", 0) == 0) continue;
      // Value is already in canboat's unit, so Factor plays no part here; null stands for not
      // available.
      fields[n.Id] = std::isnan(n.Value) ? json() : json(n.Value);
    }
    for (const TTextCheck& t : c.Texts)
      if (t.CanboatText) fields[t.Id] = t.Text;
    // The repeating group as canboat lists it.
    json list = json::array();
    for (const TNumberCheck& n : c.Numbers) {
      const std::string id = n.Id;
      if (id.rfind("list.", 0) != 0) continue;
      // For list.1.referenceStationId the search starts at 5, just after the prefix, and finds the
      // dot at 6: the text between gives index 1 and the rest is the name. The list is first
      // padded with empty objects up to that index.
      const size_t dot = id.find('.', 5);
      const size_t index = std::stoul(id.substr(5, dot - 5));
      while (list.size() <= index) list.push_back(json::object());
      list[index][id.substr(dot + 1)] = n.Value;
    }
    if (!list.empty()) fields["list"] = list;
    input.push_back(
        {{"pgn", c.PGN}, {"prio", c.Priority}, {"dst", c.Destination}, {"src", c.Source}, {"fields", fields}});
    encoded.push_back(&c);
  }
  const fs::path in = Dir / "canboat_in.json";
  const fs::path out = Dir / "canboat_frames.bin";
  std::ofstream(in) << input.dump();
  RunNode("encode", in, out);
  std::ifstream file(out, std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration. These iterators
  // deliver raw bytes and skip no whitespace.
  const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  int badChecksums = 0;
  const std::vector<std::vector<uint8_t>> bodies = test::Unframe(stream, &badChecksums);
  EXPECT_EQ(badChecksums, 0);
  ASSERT_EQ(bodies.size(), encoded.size());
  for (size_t i = 0; i < bodies.size(); ++i) {
    const TCrossCase& c = *encoded[i];
    // New for each message, so that no time offset carries over from one frame to the next.
    TSourceTimeOffset offset;
    const TN2kMessagePtr m =
        CreateReceivedN2kMessage("N2k in", offset, test::kT0, bodies[i], static_cast<int32_t>(bodies[i].size()));
    ASSERT_TRUE(m) << c.Name;
    // canboatjs frames messages as for sending to a gateway, so the protocol differs from the one
    // our own frames have in the other test. The source address is not compared in this direction.
    EXPECT_EQ(m->Protocol(), ActisenseN2kMsgSend) << c.Name;
    EXPECT_EQ(m->PGN(), c.PGN) << c.Name;
    EXPECT_EQ(m->Priority(), c.Priority) << c.Name;
    EXPECT_EQ(m->Destination(), c.Destination) << c.Name;
    CheckOurFields(*m, c, true, std::string("from canboat, ") + c.Name);
  }
}

}  // namespace
}  // namespace tidewell
