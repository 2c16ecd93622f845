// The track file readers: Nobeltec sections, CSV headers and cells, GPX tracks and routes, the registry order;
// gpsbabel and gpxpy write the files the GPX and CSV readers must agree with.

#include "simulator/track_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace track_readers_test {
namespace {

using test::TempDir;
using Names = std::vector<std::string>;

std::string Iso(double t) {
  return DateToISO8601(t).substr(0, 19);
}

TEST(TrackReaders, NobeltecPointLines) {
  struct Case {
    const char* line;
    double lat, lon;
  } cases[] = {{"59 20.5 N 24 45.0 E 2024-01-31 12:00:00Z", 59.341667, 24.75},
               {"59 20.5 S 24 45.0 W 2024-01-31 12:00:00Z", -59.341667, -24.75},
               {"  0 30.0 N   1 0.0 E   2024-01-31 12:00:00Z", 0.5, 1.0}};
  for (const auto& c : cases) {
    TTrackPoint p;
    ASSERT_TRUE(ParseNobeltecPoint(c.line, p)) << c.line;
    EXPECT_NEAR(p.Lat, c.lat, 1e-6) << c.line;
    EXPECT_NEAR(p.Lon, c.lon, 1e-9) << c.line;
    EXPECT_EQ(Iso(p.GetTime()), "2024-01-31T12:00:00") << c.line;
  }
  TTrackPoint p;
  EXPECT_FALSE(ParseNobeltecPoint("59 20.5 N 24 45.0 E", p));
  EXPECT_FALSE(ParseNobeltecPoint("59 x N 24 45.0 E 2024-01-31 12:00:00Z", p));
}

constexpr const char* kNobeltec =
    "Header line\r\n"
    "[]\r\n"
    "Name=Ghost\r\n"
    "[++GUID-A++]\r\n"
    "Type=Track\r\n"
    "Comment=Harbour run again\r\n"
    "Name=Harbour\r\n"
    "TrackMarks = {{\r\n"
    "59 20.5 N 24 45.0 E 2024-01-31 12:00:00Z\r\n"
    "59 21.0 N 24 46.0 E 2024-01-31 12:10:00Z\r\n"
    "}}\r\n"
    "[++GUID-B++]\r\n"
    "Name=Harbour run\r\n"
    "Type=track\r\n"
    "TrackMarks = {{\r\n"
    "60 0.0 N 25 0.0 E 2024-01-31 13:00:00Z\r\n"
    "}}\r\n"
    "[++GUID-C++]\r\n"
    "Name=A mark\r\n"
    "Type=Mark\r\n"
    "TrackMarks = {{\r\n"
    "61 0.0 N 25 0.0 E 2024-01-31 13:00:00Z\r\n"
    "}}\r\n"
    "[++GUID-D++]\r\n"
    "Type=Track\r\n"
    "TrackMarks = {{\r\n"
    "61 0.0 N 25 0.0 E 2024-01-31 13:00:00Z\r\n"
    "}}\r\n"
    "[++GUID-F++]\r\n"
    "Type=Track\r\n"
    "Name=  \r\n"
    "TrackMarks = {{\r\n"
    "62 0.0 N 25 0.0 E 2024-01-31 13:00:00Z\r\n"
    "}}\r\n"
    "[++GUID-E++]\r\n"
    "Name=Empty\r\n"
    "Type=Track\r\n"
    "TrackMarks = {{\r\n"
    "}}\r\n";

TEST(TrackReaders, NobeltecSections) {
  TempDir dir;
  const std::string file = dir.Write("tracks.txt", kNobeltec).string();
  Names names;
  ASSERT_TRUE(ListNobeltecTracks(file, names, false, nullptr));
  // Type before name and name before type both list; a mark, a track without a name line and one with an empty
  // name do not.
  EXPECT_EQ(names, (Names{"Harbour", "Harbour run", "Empty"}));
  ASSERT_TRUE(ListNobeltecTracks(file, names, true, nullptr));
  EXPECT_EQ(names, (Names{"Harbour", "Harbour run"})) << "a track without points is not preloaded";

  // "Harbour" is part of other lines; its own section is the one read.
  ITrackPtr t = ReadNobeltecTrack(file, "Harbour", nullptr);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetCount(), 2);
  EXPECT_EQ(t->GetGUID(), "GUID-A");
  EXPECT_NEAR(t->GetPoint(0).Lat, 59.341667, 1e-6);
  EXPECT_GT(t->GetPoint(1).Dist, 900) << "distances are resolved";
  EXPECT_NEAR(t->GetPoint(1).TimeDiff, 600, 1e-6);

  t = ReadNobeltecTrack(file, "Harbour run", nullptr);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetCount(), 1);
  EXPECT_EQ(t->GetGUID(), "GUID-B");
  // What is not listed does not read either: the empty name (asked as it is or as the file writes it) and the
  // mark, although both have points.
  EXPECT_FALSE(ReadNobeltecTrack(file, "", nullptr));
  EXPECT_FALSE(ReadNobeltecTrack(file, "  ", nullptr));
  EXPECT_FALSE(ReadNobeltecTrack(file, "A mark", nullptr));
  EXPECT_FALSE(ReadNobeltecTrack(file, "Empty", nullptr));
  EXPECT_FALSE(ReadNobeltecTrack(file, "Nowhere", nullptr));
  EXPECT_FALSE(ReadNobeltecTrack((dir / "missing.txt").string(), "Harbour", nullptr));
}

TEST(TrackReaders, CsvHeadersCellsAndNames) {
  TempDir dir;
  const std::string semi = dir.Write("semi.csv",
                                     "Time;Latitude;Longitude;Speed\n"
                                     "2024-01-31 12:00:00;59.5;24.75;3.5\n"
                                     "2024-01-31 12:00:10;59.6;24.76;4\n"
                                     "2024-01-31 12:00:20;59.7;24.77;4;extra\n"
                                     "2024-01-31 12:00:30;\"59.8\";24.78;bad\n")
                               .string();
  Names names;
  ASSERT_TRUE(ListCsvTracks(semi, names, false, nullptr));
  EXPECT_EQ(names, Names{semi});
  ITrackPtr t = ReadCsvTrack(semi, semi, nullptr);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetName(), semi);
  ASSERT_EQ(t->GetCount(), 3) << "the line with one cell too many is skipped";
  EXPECT_EQ(t->GetPoint(0).Speed, 3.5);
  EXPECT_EQ(t->GetPoint(1).Speed, 4);
  EXPECT_EQ(t->GetPoint(2).Lat, 59.8);
  EXPECT_FALSE(ReadCsvTrack(semi, "other", nullptr));

  const std::string two = dir.Write("two.csv", "Latitude,Longitude\n1,2\n").string();
  EXPECT_FALSE(ListCsvTracks(two, names, false, nullptr));
  EXPECT_FALSE(ReadCsvTrack(two, two, nullptr));
  const std::string noLat = dir.Write("nolat.csv", "Lat,Lon\n1,2\n3,4\n").string();
  EXPECT_FALSE(ListCsvTracks(noLat, names, false, nullptr));

  EXPECT_EQ(SplitCsvLine("a,\"b,c\",\"d\"\"e\",", ','), (Names{"a", "b,c", "d\"e", ""}));
}

constexpr const char* kGpx = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test">
  <trk><name>Two segments</name>
    <trkseg>
      <trkpt lat="59.5" lon="24.5"><time>2024-01-31T12:00:00Z</time></trkpt>
      <trkpt lon="24.6"><time>2024-01-31T12:00:05Z</time></trkpt>
      <trkpt lat="x" lon="24.6"/>
      <trkpt lat="59.51" lon="24.51"><time>2024-01-31T12:00:10Z</time></trkpt>
    </trkseg>
    <trkseg><trkpt lat="1" lon="1"/></trkseg>
  </trk>
  <rte>
    <rtept lat="60" lon="25"><time>2024-02-01T08:00:00Z</time></rtept>
    <rtept lat="60.1" lon="25.1"/>
  </rte>
  <trk><extensions><guid>g-123</guid></extensions><trkseg><trkpt lat="2" lon="3"/></trkseg></trk>
  <trk><trkseg><trkpt lat="5" lon="5"/></trkseg></trk>
</gpx>)";

TEST(TrackReaders, GpxTracksAndRoutes) {
  TempDir dir;
  const std::string file = dir.Write("t.gpx", kGpx).string();
  Names names;
  ASSERT_TRUE(ListGpxTracks(file, names, false, nullptr));
  EXPECT_EQ(names, (Names{"Two segments", "2024-02-01T08:00:00Z", "g-123"}));

  int busy = 0;
  ITrackPtr t = ReadGpxTrack(file, "Two segments", [&](int p) { busy += p < 0; });
  ASSERT_TRUE(t);
  ASSERT_EQ(t->GetCount(), 2) << "first segment only, points without a position left out";
  EXPECT_EQ(t->GetPoint(1).Lat, 59.51);
  EXPECT_EQ(Iso(t->GetPoint(1).GetTime()), "2024-01-31T12:00:10");
  EXPECT_NEAR(t->GetPoint(1).Speed, t->GetPoint(1).Dist / 10, 1e-4) << "speed from the times";

  t = ReadGpxTrack(file, "2024-02-01T08:00:00Z", nullptr);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetCount(), 2);
  t = ReadGpxTrack(file, "g-123", nullptr);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetGUID(), "g-123");
  // The track with nothing to name it by is not listed, and no name reads it.
  EXPECT_FALSE(ReadGpxTrack(file, "", nullptr));

  const std::string other = dir.Write("other.gpx", "<kml><trk><name>x</name></trk></kml>").string();
  EXPECT_FALSE(ListGpxTracks(other, names, false, nullptr));
  EXPECT_FALSE(ReadGpxTrack(other, "x", nullptr));
  const std::string broken = dir.Write("broken.gpx", "<gpx><trk>").string();
  EXPECT_FALSE(ReadGpxTrack(broken, "x", nullptr));
}

TEST(TrackReaders, TheRegistryAsksNobeltecCsvThenGpx) {
  // A program started again in one process registers nothing more: the file dialog offers each reader once.
  RegisterTrackReaders();
  RegisterTrackReaders();
  ASSERT_GE(TrackHandlers().Count(), 3);
  EXPECT_EQ(TrackHandlers().Handler(0).ID, "Nobeltec");
  EXPECT_EQ(TrackHandlers().Handler(1).ID, "CSV");
  EXPECT_EQ(TrackHandlers().Handler(2).ID, "GPX");
  EXPECT_EQ(TrackFileFilter(), "Nobeltec|*.txt|CSV Format|*.CSV|GPS Exchange Format|*.GPX");
  TempDir dir;
  const std::string gpx = dir.Write("t.gpx", kGpx).string();
  ITrackPtr t = ReadTrackFile(gpx, "Two segments", nullptr);
  ASSERT_TRUE(t);
  EXPECT_GT(t->GetTotalLength(), 0);
  const std::string nob = dir.Write("n.txt", kNobeltec).string();
  EXPECT_TRUE(ReadTrackFile(nob, "Harbour", nullptr));
}

// Lines a reader cannot take whole are reported with the file, the line number and what was wrong; the other
// lines read as they would without them.
TEST(TrackReaders, LinesThatDoNotReadAreReportedWithFileAndLine) {
  RegisterTrackReaders();
  struct Case {
    const char* File;
    const char* Text;
    const char* Name;  // empty: the file's path (a CSV track)
    std::vector<double> Lats;
    std::vector<std::pair<int, std::string>> Problems;  // line number, what and the line
  } cases[] = {
      {"bad.csv",
       "Time;Latitude;Longitude;Speed\n2024-01-31;60.1;24.9;5\n2024-01-31;60,2;24.9;5\n"
       "2024-01-31;60.3;24.9;5;extra\n\n2024-01-31;60.4;24.9;five\n2024-01-31;60.5;24.9;\n",
       "",
       {60.1, 60.4, 60.5},
       {{3, "unreadable latitude; line skipped: 2024-01-31;60,2;24.9;5"},
        {4, "5 cells where the header has 4; line skipped: 2024-01-31;60.3;24.9;5;extra"},
        {6, "unreadable speed; point kept without it: 2024-01-31;60.4;24.9;five"}}},
      {"bad.txt",
       "[++G-1++]\nName=Harbour run\nType=Track\nTrackMarks = {{\n"
       "59 30.0 N 24 45.0 E 2024-01-31 12:00:00Z\n"
       "59 3O.0 N 24 45.1 E 2024-01-31 12:01:00Z\n"
       "60 0.0 N 24 45.2 E 2024-13-01 12:02:00Z\n"
       "60 30.0 N 24 45.4 E\n"
       "garbage\n"
       "61 0.0 N 24 45.3 E 2024-01-31 12:03:00Z\n}}\n",
       "Harbour run",
       {59.5, 60.0, 61.0},
       {{6, "unreadable position; line skipped: 59 3O.0 N 24 45.1 E 2024-01-31 12:01:00Z"},
        {7, "impossible date or time; point kept without a time: 60 0.0 N 24 45.2 E 2024-13-01 12:02:00Z"},
        {8, "no time; line skipped: 60 30.0 N 24 45.4 E"},
        {9, "not a point (a position and a time); line skipped: garbage"}}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = dir.Write(c.File, c.Text).string();
    TTrackReadProblems problems;
    ITrackPtr t = ReadTrackFile(path, *c.Name ? c.Name : path, nullptr);
    ASSERT_TRUE(t);
    std::vector<double> lats;
    for (int i = 0; i < t->GetCount(); ++i) lats.push_back(t->GetPoint(i).Lat);
    EXPECT_EQ(lats, c.Lats);
    Names expected;
    for (const auto& [line, what] : c.Problems)
      expected.push_back(path + ", line " + std::to_string(line) + ": " + what);
    EXPECT_EQ(problems.Lines(), expected);
  }
  // Without a collector the readers read as before and keep nothing.
  const std::string csv = dir.Write("again.csv", cases[0].Text).string();
  EXPECT_TRUE(ReadTrackFile(csv, csv, nullptr));
  TTrackReadProblems later;
  EXPECT_TRUE(later.Lines().empty());
}

// A long unreadable line is shown cut short, and the cut never splits a character: the message stays valid UTF-8
// whether the character at the cut takes two, three or four bytes.
TEST(TrackReaders, ALongReportedLineIsCutBetweenCharacters) {
  RegisterTrackReaders();
  const std::string filler(75, 'x');
  struct Case {
    std::string Line;   // the unreadable line (longer than 80 bytes)
    std::string Shown;  // what the report shows of it
  } cases[] = {
      {filler + "a\xC3\xA9" + std::string(10, 'y'), filler + "a..."},          // é over bytes 76-77
      {filler + "\xE2\x82\xAC" + std::string(10, 'y'), filler + "..."},        // € over bytes 75-77
      {filler + "a\xF0\x9F\x8C\x8A" + std::string(10, 'y'), filler + "a..."},  // a wave over 76-79
      {filler + "ab\xC3\xA9" + std::string(10, 'y'), filler + "ab..."},        // é starts at the cut
      {filler + "abc\xC3\xA9" + std::string(10, 'y'), filler + "ab..."},       // ASCII at the cut
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    const std::string path = dir.Write("long.txt",
                                       "[++G-1++]\nName=Long\nType=Track\nTrackMarks = {{\n"
                                       "59 30.0 N 24 45.0 E 2024-01-31 12:00:00Z\n" +
                                           c.Line + "\n}}\n")
                                 .string();
    TTrackReadProblems problems;
    ASSERT_TRUE(ReadTrackFile(path, "Long", nullptr));
    EXPECT_EQ(problems.Lines(),
              Names{path + ", line 6: not a point (a position and a time); line skipped: " + c.Shown});
  }
}

// Files saved with a UTF-8 byte-order mark ("CSV UTF-8" from a spreadsheet, an editor's Nobeltec or GPX file)
// read as the same files without it.
TEST(TrackReaders, FilesStartingWithAByteOrderMarkRead) {
  RegisterTrackReaders();
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* File;
    std::string Text;
    const char* Name;  // empty: the file's path (a CSV track)
    double FirstLat;
  } cases[] = {
      {"comma.csv", "Latitude,Longitude,Speed\r\n59.5,24.75,3\r\n59.6,24.76,4\r\n", "", 59.5},
      {"semicolon.csv", "\"Latitude\";\"Longitude\"\n60.5;25.75\n60.6;25.76\n", "", 60.5},
      {"nobeltec.txt",
       "[++G-1++]\r\nName=Bom run\r\nType=Track\r\nTrackMarks = {{\r\n"
       "59 20.5 N 24 45.0 E 2024-01-31 12:00:00Z\r\n59 20.6 N 24 45.1 E 2024-01-31 12:01:00Z\r\n}}\r\n",
       "Bom run", 59.341667},
      {"track.gpx",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\"><trk><name>Bom</name><trkseg>"
       "<trkpt lat=\"61.5\" lon=\"24.5\"/><trkpt lat=\"61.6\" lon=\"24.6\"/></trkseg></trk></gpx>",
       "Bom", 61.5},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = dir.Write(c.File, bom + c.Text).string();
    const std::string name = *c.Name ? c.Name : path;
    Names names;
    ASSERT_TRUE(ListTracksInFile(path, names, -1, true, nullptr));
    EXPECT_EQ(names, Names{name});
    ITrackPtr t = ReadTrackFile(path, name, nullptr);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->GetCount(), 2);
    EXPECT_NEAR(t->GetPoint(0).Lat, c.FirstLat, 1e-6);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The seeds of the track readers' fuzz corpus: every reader's list agrees with its reads. A user picks a name
// from the list and must get that track; a track that reads must be on the list for the user to pick.

// The names a reader could be asked for in a file, found without the readers: the empty name, the file's path,
// the text after the first '=' of each line (blanks around it trimmed) and the text between each '>' and the
// next '<'.
std::set<std::string> TrackReadersTestNamesInFile(const std::string& path, const std::string& bytes) {
  std::set<std::string> names{"", path};
  const auto trim = [](std::string t) {
    const size_t a = t.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    return t.substr(a, t.find_last_not_of(" \t\r") - a + 1);
  };
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);)
    if (const size_t eq = line.find('='); eq != std::string::npos) names.insert(trim(line.substr(eq + 1)));
  for (size_t open = bytes.find('>'); open != std::string::npos; open = bytes.find('>', open + 1))
    if (const size_t close = bytes.find('<', open); close != std::string::npos)
      names.insert(bytes.substr(open + 1, close - open - 1));
  return names;
}

TEST(TrackReaders, EverySeedsListAgreesWithItsReads) {
  const std::filesystem::path corpus = test::SourceDir() / "fuzz/corpus/tracks";
  using TList = bool (*)(const std::string&, Names&, bool, const TTrackProgress&);
  using TRead = ITrackPtr (*)(const std::string&, const std::string&, const TTrackProgress&);
  const struct {
    const char* id;
    TList list;
    TRead read;
  } readers[] = {{"Nobeltec", ListNobeltecTracks, ReadNobeltecTrack},
                 {"CSV", ListCsvTracks, ReadCsvTrack},
                 {"GPX", ListGpxTracks, ReadGpxTrack}};
  int seeds = 0, listedTracks = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string path = entry.path().string();
    ++seeds;
    std::set<std::string> asked = TrackReadersTestNamesInFile(path, TempDir::Read(entry.path()));
    for (const auto& r : readers) {
      const std::string where = entry.path().filename().string() + ", " + r.id;
      Names listed, names;
      r.list(path, listed, true, nullptr);
      r.list(path, names, false, nullptr);
      asked.insert(names.begin(), names.end());
      for (const std::string& name : listed) {
        ++listedTracks;
        const ITrackPtr track = r.read(path, name, nullptr);
        ASSERT_TRUE(track) << where << ": \"" << name << "\" is listed and does not read";
        EXPECT_GT(track->GetCount(), 0) << where << ": " << name;
        EXPECT_EQ(track->GetName(), name) << where;
      }
      for (const std::string& name : asked) {
        const ITrackPtr track = r.read(path, name, nullptr);
        if (track && track->GetCount() > 0) {
          EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end())
              << where << ": \"" << name << "\" reads and is not listed";
        }
      }
    }
  }
  EXPECT_GT(seeds, 0) << corpus;
  EXPECT_GT(listedTracks, 0) << "the seeds hold tracks";
}

// ---------------------------------------------------------------------------------------------------------
// Files written by gpsbabel and gpxpy.

std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return pclose(p) == 0 ? out : "FAILED: " + out;
}

struct Source {
  double lat, lon, speed;
  const char* time;
};
constexpr Source kPoints[] = {{59.123456, 10.654321, 2.5, "12:00:00"},
                              {59.124, -10.655, 3.25, "12:00:10"},
                              {-33.5, 151.25, 0.5, "12:00:20"},
                              {0.000001, -0.000002, 7, "12:00:30"}};

TEST(TrackReaders, AgreeWithGpsbabel) {
  if (std::system("gpsbabel -V >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "gpsbabel is not installed";
  TempDir dir;
  std::string csv = "Latitude,Longitude,Speed,Date,Time\n";
  for (const Source& p : kPoints)
    csv += std::to_string(p.lat) + "," + std::to_string(p.lon) + "," + std::to_string(p.speed) + ",2024/05/01," +
           p.time + "\n";
  const std::string source = dir.Write("source.csv", csv).string();

  for (const char* version : {"1.0", "1.1"}) {
    for (const char* kind : {"trk", "rte"}) {
      const std::string gpx = (dir / (std::string(kind) + version + ".gpx")).string();
      // gpsbabel reads a CSV's date and time in its own zone: the source's times are UTC, the reader's zone the
      // test's.
      const std::string cmd = "TZ=UTC gpsbabel -i unicsv -f '" + source + "' -x transform," + kind +
                              "=wpt,del -o gpx,gpxver=" + version + " -F '" + gpx + "' 2>&1";
      ASSERT_EQ(Shell(cmd).rfind("FAILED", 0), std::string::npos) << cmd;
      Names names;
      ASSERT_TRUE(ListGpxTracks(gpx, names, false, nullptr)) << gpx;
      ASSERT_EQ(names.size(), 1u) << gpx;
      ITrackPtr t = ReadGpxTrack(gpx, names[0], nullptr);
      ASSERT_TRUE(t) << gpx;
      ASSERT_EQ(t->GetCount(), 4) << gpx;
      for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(t->GetPoint(i).Lat, kPoints[i].lat, 1e-9) << gpx << " point " << i;
        EXPECT_NEAR(t->GetPoint(i).Lon, kPoints[i].lon, 1e-9) << gpx << " point " << i;
        EXPECT_EQ(Iso(t->GetPoint(i).GetTime()), std::string("2024-05-01T") + kPoints[i].time) << gpx;
      }
    }
  }

  const std::string unicsv = (dir / "babel.csv").string();
  const std::string cmd = "gpsbabel -i unicsv -f '" + source + "' -o unicsv,fields=lat+lon+speed+utc_d+utc_t -F '" +
                          unicsv + "' 2>&1";
  ASSERT_EQ(Shell(cmd).rfind("FAILED", 0), std::string::npos) << cmd;
  ITrackPtr t = ReadCsvTrack(unicsv, unicsv, nullptr);
  ASSERT_TRUE(t) << Shell("cat '" + unicsv + "'");
  ASSERT_EQ(t->GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(t->GetPoint(i).Lat, kPoints[i].lat, 1e-6) << i;
    EXPECT_NEAR(t->GetPoint(i).Lon, kPoints[i].lon, 1e-6) << i;
    EXPECT_NEAR(t->GetPoint(i).Speed, kPoints[i].speed, 1e-6) << i;
  }
}

TEST(TrackReaders, AgreeWithGpxpyOnTheOddCases) {
  const std::string python = test::PythonWith("gpxpy");
  if (python.empty()) TW_PEER_MISSING() << "python3-gpxpy is not installed";
  TempDir dir;
  const std::string script = dir.Write("write.py", R"(import sys, datetime, gpxpy.gpx
g = gpxpy.gpx.GPX()
t = gpxpy.gpx.GPXTrack(name='Split')
g.tracks.append(t)
for seg in ([(59.5, 24.5), (59.6, 24.6)], [(1.0, 1.0)]):
    s = gpxpy.gpx.GPXTrackSegment()
    t.segments.append(s)
    for i, (la, lo) in enumerate(seg):
        s.points.append(gpxpy.gpx.GPXTrackPoint(la, lo, time=datetime.datetime(2024, 3, 1, 10, 0, 10 * i, tzinfo=datetime.timezone.utc)))
r = gpxpy.gpx.GPXRoute()
g.routes.append(r)
r.points.append(gpxpy.gpx.GPXRoutePoint(61.0, 26.0, time=datetime.datetime(2024, 3, 2, 9, 30, 0, tzinfo=datetime.timezone.utc)))
r.points.append(gpxpy.gpx.GPXRoutePoint(61.1, 26.1))
open(sys.argv[1], 'w').write(g.to_xml())
)").string();
  const std::string gpx = (dir / "odd.gpx").string();
  ASSERT_EQ(Shell(python + " '" + script + "' '" + gpx + "' 2>&1"), "");
  Names names;
  ASSERT_TRUE(ListGpxTracks(gpx, names, false, nullptr));
  // GPX puts routes before tracks.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].substr(0, 19), "2024-03-02T09:30:00") << "an unnamed route goes by its first point's time";
  EXPECT_EQ(names[1], "Split");
  ITrackPtr split = ReadGpxTrack(gpx, "Split", nullptr);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->GetCount(), 2) << "only the first segment";
  ITrackPtr route = ReadGpxTrack(gpx, names[0], nullptr);
  ASSERT_TRUE(route);
  EXPECT_EQ(route->GetCount(), 2);
}

}  // namespace
}  // namespace track_readers_test
}  // namespace tidewell
