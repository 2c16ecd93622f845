// The compass heading on the wire. The whole program, started as main starts it on a settings file that still
// holds the compass heading an earlier run saved (a stale one), with its NMEA 0183 and NMEA 2000 ports on
// pseudo-terminals. From the first sentences on, after "ControlData.txt" turned the vessel, and after a control-data
// line and a plotter's group-function command wrote the compass heading itself (which is derived, and takes no
// value), pynmea2 reads HDG's heading + deviation + variation as HDT's heading, and canboatjs reads the magnetic
// PGN 127250 (heading + deviation) as the true one less the variation.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "simulator/tests/pynmea2_script.h"
#include "simulator/tests/ui/program_under_test.h"
#include "testsupport/gateway_frames.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace heading_wire_journey_test {
namespace {

using nlohmann::json;
constexpr double kPi = std::numbers::pi;

// The headings of every HDG and HDT sentence pynmea2 reads (checksums checked), in order; deviation and variation
// signed (east positive).
const std::string kReadHeadings = test::Pynmea2Script(R"(    east = lambda d: 1 if d == 'E' else -1
    if m.sentence_type == 'HDG':
        out.append({'type': 'HDG', 'heading': float(m.heading), 'deviation': east(m.dev_dir) * float(m.deviation),
                    'variation': east(m.var_dir) * float(m.variation)})
    elif m.sentence_type == 'HDT':
        out.append({'type': 'HDT', 'heading': float(m.heading)})
)");

// a - b wrapped to [-period/2, period/2).
double Off(double a, double b, double period) {
  return std::remainder(a - b, period);
}

class HeadingOnTheWire : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error(); }
  void TearDown() override { FProgram.Stop(); }

  // What both far ends received since the last call, read while the program's loop runs for that long.
  void ReadFor(int ms) {
    test::WaitUntil(
        [&] {
          Sentences += n0183.ReadMasterUntil([](const std::string&) { return false; }, std::chrono::milliseconds(1));
          Frames += n2k.ReadMasterUntil([](const std::string&) { return false; }, std::chrono::milliseconds(1));
          return false;
        },
        ms);
  }
  // Reads until both ends hold a few headings of each kind (or the deadline passes).
  void ReadHeadings() {
    test::WaitUntil(
        [&] {
          ReadFor(200);
          size_t hdt = 0, headings = 0;
          for (size_t at = 0; (at = Sentences.find("HDT,", at)) != std::string::npos; ++at) ++hdt;
          for (const std::string& body : test::ParseGatewayFrames(Frames).Bodies)
            if (body.size() > 5 && static_cast<uint8_t>(body[3]) == 0x12 && static_cast<uint8_t>(body[4]) == 0xF1 &&
                static_cast<uint8_t>(body[5]) == 0x01)
              ++headings;
          return hdt >= 4 && headings >= 8;
        },
        30000);
  }

  // The last HDG and HDT pynmea2 read: HDT is the expected heading, HDG adds up to it.
  void CheckSentences(double expectedDeg) {
    const auto capture = dir.Write("sentences.txt", Sentences);
    std::string out;
    ASSERT_TRUE(test::RunPython(python, dir.Write("read_headings.py", kReadHeadings), {capture.string()}, out)) << out;
    json hdg, hdt;
    for (const json& s : json::parse(out)) {
      EXPECT_NE(s["type"], "error") << s.dump();
      (s["type"] == "HDG" ? hdg : hdt) = s;
    }
    ASSERT_TRUE(hdg.is_object() && hdt.is_object()) << Sentences;
    EXPECT_NEAR(hdt["heading"].get<double>(), expectedDeg, 0.051) << hdt.dump();
    // Each of the three is rounded to a tenth.
    EXPECT_NEAR(Off(hdg["heading"].get<double>() + hdg["deviation"].get<double>() + hdg["variation"].get<double>(),
                    hdt["heading"].get<double>(), 360),
                0, 0.151)
        << hdg.dump() << " beside " << hdt.dump();
  }

  // The last true and magnetic PGN 127250 canboatjs decoded: the true one is the expected heading, the magnetic
  // heading and deviation add up to it less the variation.
  void CheckMessages(double expectedRad) {
    std::string error;
    const auto decoded = test::CanboatDecodeCaptureText(Frames, *modules, error);
    ASSERT_TRUE(decoded) << error;
    json trueHeading, magnetic;
    for (const json& m : json::parse(*decoded)) {
      if (m.value("pgn", 0) != 127250) continue;
      const json& f = m["fields"];
      (f["reference"] == 0 ? trueHeading : magnetic) = f;
    }
    ASSERT_TRUE(trueHeading.is_object() && magnetic.is_object()) << "no true and magnetic 127250";
    EXPECT_NEAR(trueHeading["heading"].get<double>(), expectedRad, 0.0001) << trueHeading.dump();
    ASSERT_TRUE(magnetic["heading"].is_number() && magnetic["deviation"].is_number() &&
                magnetic["variation"].is_number())
        << magnetic.dump();
    // Each field is whole ten-thousandths of a radian.
    EXPECT_NEAR(Off(magnetic["heading"].get<double>() + magnetic["deviation"].get<double>(),
                    trueHeading["heading"].get<double>() - magnetic["variation"].get<double>(), 2 * kPi),
                0, 0.00016)
        << magnetic.dump() << " beside " << trueHeading.dump();
  }

  test::TempDir dir;
  test::PtyPair n0183, n2k;
  std::string Sentences, Frames;
  std::string python;
  std::optional<std::filesystem::path> modules;
  test::ProgramUnderTest FProgram;

 private:
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (dir / "config").string()};
  // "ControlData.txt" is looked for in the current folder.
  test::ScopedCurrentDir FCurrent{dir.Path()};
};

TEST_F(HeadingOnTheWire, HdgAndTheMagneticHeadingAddUpToTheTrueHeadingFromTheStartAndAfterEveryWrite) {
  python = test::PythonWith("pynmea2");
  if (python.empty()) TW_PEER_MISSING() << "python3-nmea2 is not installed (scripts/install-deps.sh --test)";
  modules = test::FindPeerModules();
  if (!modules || !test::HaveNode())
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";

  // An earlier run left a compass heading of 2.5 rad that belongs to no heading, beside the heading, deviation and
  // variation a first start has (0, 0 and 7.1 degrees east): loading them moves none of them, so only the start's
  // own derivation puts the compass heading right.
  const auto settings = dir.Write("settings.ini", "[FormOptions-Params]\r\nNMEA0183Port=" + n0183.SlavePath() +
                                                      "\r\nNMEA2000Port=" + n2k.SlavePath() +
                                                      " - Actisense NGT-1\r\nSendHDG=1\r\nSendHDT=1\r\nSendMTW=1\r\n"
                                                      "NMEA0183RapidDelay=200\r\n"
                                                      "[N2kPGNOptions]\r\nFrame_Headingrapid.CBPGNEnabled=1\r\n"
                                                      "Frame_Headingrapidmagnetig.CBPGNEnabled=1\r\n"
                                                      "[Controls]\r\nCompassHeading=2.5\r\n");
  ASSERT_TRUE(FProgram.Start(settings));
  ASSERT_TRUE(FProgram.ClickRun()) << "Run did not start";
  {
    SCOPED_TRACE("from the start");
    ReadHeadings();
    CheckSentences(0);
    CheckMessages(0);
  }
  // Another program steers through the control file: heading 30 degrees, a deviation of 0.03 rad west.
  dir.Write("ControlData.txt", "TrueHeading=0.5236\nDeviation=-0.03\n");
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        ReadFor(100);
        return Sentences.find("HDT,30.0,T") != std::string::npos;
      },
      20000))
      << "the control file was not applied: " << Sentences.substr(Sentences.size() > 300 ? Sentences.size() - 300 : 0);
  // What follows the write only.
  Sentences.clear();
  Frames.clear();
  {
    SCOPED_TRACE("after the control file");
    ReadHeadings();
    CheckSentences(30);
    CheckMessages(0.5236);
  }

  // The control file writes the compass heading itself (and the water temperature, which tells that the file was
  // applied): the compass heading stays what the heading makes it.
  dir.Write("ControlData.txt", "CompassHeading=1.0\nWaterTemperature=300.15\n");
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        ReadFor(100);
        return Sentences.find("MTW,27.0,C") != std::string::npos;
      },
      20000))
      << "the control file was not applied";
  Sentences.clear();
  Frames.clear();
  {
    SCOPED_TRACE("after the control file wrote the compass heading");
    ReadHeadings();
    CheckSentences(30);
    CheckMessages(0.5236);
  }

  // A plotter at 30 commands the magnetic heading row's device (group function 126208, PGN 127250, one pair:
  // field 2, the heading, 0.5236 rad): the true heading row holds that heading already, the magnetic one would take
  // it into the compass heading. The command is answered, and the headings stay in step.
  int magneticSource = -1;
  for (const std::string& body : test::ParseGatewayFrames(Frames).Bodies)
    if (body.size() > 20 && static_cast<uint8_t>(body[0]) == 0x93 && static_cast<uint8_t>(body[3]) == 0x12 &&
        static_cast<uint8_t>(body[4]) == 0xF1 && static_cast<uint8_t>(body[5]) == 0x01 &&
        (static_cast<uint8_t>(body[20]) & 0x03) == 1)
      magneticSource = static_cast<uint8_t>(body[7]);
  ASSERT_GE(magneticSource, 0) << "no magnetic heading on the wire";
  const std::string command("\x01\x12\xF1\x01\xF8\x01\x02\x74\x14", 9);
  ASSERT_TRUE(n2k.WriteMaster(
      test::FrameGatewayBody(test::GatewayBody93(3, 126208, static_cast<uint8_t>(magneticSource), 30, 0, command))));
  // The parameter codes of the acknowledgements (126208, function 2, PGN 127250) the plotter got, one per row.
  const auto answers = [&] {
    std::vector<int> codes;
    for (const std::string& body : test::ParseGatewayFrames(Frames).Bodies)
      if (body.size() > 19 && static_cast<uint8_t>(body[3]) == 0x00 && static_cast<uint8_t>(body[4]) == 0xED &&
          static_cast<uint8_t>(body[5]) == 0x01 && static_cast<uint8_t>(body[6]) == 30 &&
          static_cast<uint8_t>(body[13]) == 2 && static_cast<uint8_t>(body[14]) == 0x12)
        codes.push_back(static_cast<uint8_t>(body[19]) & 0x0F);
    return codes;
  };
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        ReadFor(100);
        return answers().size() >= 2;
      },
      20000))
      << "the command was not answered";
  // The magnetic row's: the compass heading cannot be written ("request or command is not supported").
  const std::vector<int> codes = answers();
  EXPECT_NE(std::find(codes.begin(), codes.end(), 5), codes.end());
  Sentences.clear();
  Frames.clear();
  {
    SCOPED_TRACE("after the plotter's command");
    ReadHeadings();
    CheckSentences(30);
    CheckMessages(0.5236);
  }
}

}  // namespace
}  // namespace heading_wire_journey_test
}  // namespace tidewell
