// Real GPX files from two independent producers (gpsbabel and the gpxpy library) load and walk the way the
// track reader walks them; gpxpy, reading the same files, says what the walk must find.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"
#include "xmldoc/library.h"
#include "xmldoc/strings/streams.h"
#include "testsupport/python_peer.h"
#include "xmldoc/xml/xml_document.h"

namespace tidewell {
namespace {

// Returns what the command writes to its standard output. An empty result can mean a command that
// could not start, one that failed or one that printed nothing.
std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Output of a failed command is discarded, so a dump that breaks off halfway is not taken for a
  // complete one.
  if (pclose(p) != 0) out.clear();
  return out;
}

// The shell itself reports a non-zero status when it cannot find the program, so a missing tool
// and a failing one both give false.
bool HaveGpsbabel() {
  return std::system("gpsbabel -V >/dev/null 2>&1") == 0;
}

// The defaults stand for missing elements: a point without "ele" keeps height 0, one without
// "time" an empty string.
struct Point {
  double lat = 0, lon = 0, ele = 0;
  std::string time;  // to the second
};

// Parses with from_chars, which ignores the locale and rounds to the nearest double, so equal
// decimal texts give identical values and the tests can compare without a tolerance. Text that is
// no number records a failure and yields 0.
double Number(std::string_view s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_EQ(r.ec, std::errc()) << "not a number: " << s;
  return v;
}

// Expects one point per line as latitude, longitude, height and time, separated by white space.
// Lines with fewer than four fields are skipped; a point lost that way shows up later as a
// difference in count.
std::vector<Point> ParseDump(const std::string& dump) {
  std::vector<Point> points;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    // The last line may lack its newline; start then moves past the end and the loop stops.
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(start, end - start);
    start = end + 1;
    char lat[64], lon[64], ele[64], time[64];
    // The width 63 leaves room for the terminating zero in each 64-byte buffer.
    if (std::sscanf(line.c_str(), "%63s %63s %63s %63s", lat, lon, ele, time) != 4) continue;
    points.push_back({Number(lat), Number(lon), Number(ele), time});
  }
  return points;
}

// Walks a GPX file as the track reader does: document element, "trk", "trkseg", then the "trkpt" siblings
// with their "lat"/"lon" attributes and the texts of "ele" and "time".
std::vector<Point> WalkLikeTheTrackReader(const std::string& file, std::string* trackName = nullptr) {
  TXdXMLDocument doc(true);
  doc.SetEncoding("UTF-8");
  doc.SetNodeIndentStr("  ");
  TXdFileStream stream(file, TXdFileStream::fmOpenRead);
  doc.LoadFromStream(stream);
  std::vector<Point> points;
  TXdXMLNode* gpx = doc.DocumentElement();
  // EXPECT with an explicit return, because the ASSERT macros can only be used in functions
  // returning void.
  EXPECT_NE(gpx, nullptr);
  if (gpx == nullptr) return points;
  EXPECT_EQ(gpx->LocalName(), "gpx");
  for (TXdXMLNode* trk = gpx->ChildNodes()->FindNode("trk"); trk != nullptr; trk = trk->NextSibling()) {
    // FindNode gives only the first "trk"; the siblings after it can be any kind of node, so type
    // and name are checked again for each.
    if (trk->NodeType() != ntElement || trk->LocalName() != "trk") continue;
    if (trackName != nullptr && trk->ChildNodes()->FindNode("name") != nullptr)
      *trackName = trk->ChildNodes()->FindNode("name")->Text();
    // Takes the first "trkseg" of each track; points in further segments are not collected.
    TXdXMLNode* seg = trk->ChildNodes()->FindNode("trkseg");
    if (seg == nullptr) continue;
    TXdXMLNodeList* kids = seg->ChildNodes();
    for (int i = 0; i < kids->Count(); ++i) {
      TXdXMLNode* pt = kids->GetNodeByIndex(i);
      if (pt->NodeType() != ntElement || pt->LocalName() != "trkpt") continue;
      EXPECT_TRUE(pt->HasAttribute("lat"));
      Point p;
      p.lat = Number(pt->GetAttribute("lat"));
      p.lon = Number(pt->GetAttribute("lon"));
      if (TXdXMLNode* ele = pt->ChildNodes()->FindNode("ele")) p.ele = Number(ele->Text());
      // Nineteen characters reach to the seconds: "2024-05-01T12:00:00Z" becomes
      // "2024-05-01T12:00:00", which also cuts off fractions.
      if (TXdXMLNode* time = pt->ChildNodes()->FindNode("time")) p.time = time->Text().substr(0, 19);
      points.push_back(p);
    }
  }
  return points;
}

// The size is asserted first so that indexing peer stays in range. A failed ASSERT leaves only
// this helper, not the calling test, so callers must check the size again before they index the
// points themselves.
void ExpectSamePoints(const std::vector<Point>& ours, const std::vector<Point>& peer, const std::string& what) {
  ASSERT_EQ(ours.size(), peer.size()) << what;
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].lat, peer[i].lat) << what << " point " << i;
    EXPECT_EQ(ours[i].lon, peer[i].lon) << what << " point " << i;
    EXPECT_EQ(ours[i].ele, peer[i].ele) << what << " point " << i;
    EXPECT_EQ(ours[i].time, peer[i].time) << what << " point " << i;
  }
}

class GpxFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    python_ = test::PythonWith("gpxpy");
    if (python_.empty()) TW_PEER_MISSING() << "python3-gpxpy is not installed";
    // Quoted for the shell, since the path goes into command lines as it stands.
    tool_ = "'" + (test::TestDataDir() / "gpxpy_tool.py").string() + "'";
  }
  // If the script fails, RunCommand returns nothing and the list is empty, so the comparison with
  // a non-empty walk fails instead of passing unnoticed.
  std::vector<Point> GpxpyDump(const std::string& file) {
    return ParseDump(RunCommand(python_ + " " + tool_ + " dump '" + file + "'"));
  }

  // Declared first, hence destroyed last: the library stays initialised while the other members
  // are torn down.
  TXdLibraryScope lib_;
  test::TempDir dir_;
  std::string python_;
  std::string tool_;
};

// The CSV rows are read as waypoints, and the transform filter turns them into a track and deletes
// the originals. The rows cover negative coordinates, a height of 0, markup characters and a
// non-ASCII letter.
TEST_F(GpxFiles, WrittenByGpsbabel) {
  if (!HaveGpsbabel()) TW_PEER_MISSING() << "gpsbabel is not installed";
  const auto csv = dir_.Write("track.csv",
                              "No,Latitude,Longitude,Altitude,Date,Time,Name\n"
                              "1,59.123456,10.654321,3.5,2024/05/01,12:00:00,Start\n"
                              "2,59.124,-10.655,4.25,2024/05/01,12:00:10,Buoy & <mark>\n"
                              "3,-33.5,151.25,0,2024/05/01,12:00:20,\xC3\x85lesund\n");
  for (const char* version : {"1.0", "1.1"}) {
    const std::string gpx = (dir_ / (std::string("babel") + version + ".gpx")).string();
    const std::string cmd = "gpsbabel -i unicsv -f '" + csv.string() +
                            "' -x transform,trk=wpt,del -o gpx,gpxver=" + version + " -F '" + gpx + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::vector<Point> ours = WalkLikeTheTrackReader(gpx);
    ExpectSamePoints(ours, GpxpyDump(gpx), std::string("gpsbabel GPX ") + version);
    ASSERT_EQ(ours.size(), 3u);
    // A fixed value from the CSV, so the result is tied to the input and not only to what the peer
    // reads.
    EXPECT_EQ(ours[1].lon, -10.655);

    // Texts come back decoded, UTF-8 as it stands in the file.
    TXdXMLDocument doc(true);
    // Unlike the walker, this does not call SetEncoding, so the encoding checked below is not one
    // the test supplied.
    doc.LoadFromFile(gpx);
    TXdXMLNode* seg = doc.DocumentElement()->ChildNodes()->FindNode("trk")->ChildNodes()->FindNode("trkseg");
    // Stepping straight to NextSibling, and to Last below, relies on the white space between
    // points not appearing as nodes of its own.
    EXPECT_EQ(seg->ChildNodes()->FindNode("trkpt")->NextSibling()->ChildNodes()->FindNode("name")->Text(),
              "Buoy & <mark>");
    EXPECT_EQ(seg->ChildNodes()->Last()->ChildNodes()->FindNode("name")->Text(), "\xC3\x85lesund");
    EXPECT_EQ(doc.Encoding(), "UTF-8");
  }
}

TEST_F(GpxFiles, WrittenByGpxpy) {
  const std::string gpx = (dir_ / "gpxpy.gpx").string();
  ASSERT_EQ(std::system((python_ + " " + tool_ + " write '" + gpx + "'").c_str()), 0);
  std::string trackName;
  const std::vector<Point> ours = WalkLikeTheTrackReader(gpx, &trackName);
  ExpectSamePoints(ours, GpxpyDump(gpx), "gpxpy GPX 1.1");
  EXPECT_EQ(ours.size(), 5u);
  EXPECT_EQ(trackName, "Track \xC3\xA9\xC3\xB8");

  // The same file shifted across the read-chunk boundary walks the same.
  const std::string bytes = test::TempDir::Read(gpx);
  // The padding goes right after the declaration, where XML permits white space; nothing may
  // precede the declaration itself.
  const size_t declEnd = bytes.find("?>") + 2;
  const size_t rootAt = bytes.find("<gpx");
  // Moves "<gpx" from byte 8152 in steps of 37 up to byte 8559, so the boundary at 8192 falls at
  // different places in the root tag or in the padding before it. In the second round the tag
  // starts at 8189 and is split between "<gp" and "x". The subtraction is unsigned, so the root
  // must start no later than byte 8152 in the original file.
  for (size_t pad = 8192 - rootAt - 40; pad < 8192 - rootAt + 400; pad += 37) {
    const std::string shifted = bytes.substr(0, declEnd) + std::string(pad, ' ') + bytes.substr(declEnd);
    const auto file = dir_.Write("shifted.gpx", shifted);
    // Compares with the points already checked against gpxpy, which saves running the script in
    // each round.
    ExpectSamePoints(WalkLikeTheTrackReader(file.string()), ours, "shifted by " + std::to_string(pad));
  }
}

// The first point has prefixed "lat" and "lon" attributes and the second plain ones, and the
// walker asks for both by the bare name. The expected values are literals here; no dump from gpxpy
// is involved.
TEST_F(GpxFiles, NamespacePrefixedElementsAreFoundByLocalName) {
  const auto file = dir_.Write("prefixed.gpx",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<gpx:gpx xmlns:gpx=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\">\n"
                               " <gpx:trk><gpx:trkseg>\n"
                               "  <gpx:trkpt gpx:lat=\"59.5\" gpx:lon=\"-10.25\"><gpx:ele>2.5</gpx:ele>"
                               "<gpx:time>2024-05-01T12:00:00Z</gpx:time></gpx:trkpt>\n"
                               "  <gpx:trkpt lat=\"59.6\" lon=\"-10.26\"><gpx:ele>3</gpx:ele>"
                               "<gpx:time>2024-05-01T12:00:05Z</gpx:time></gpx:trkpt>\n"
                               " </gpx:trkseg></gpx:trk>\n</gpx:gpx>\n");
  const std::vector<Point> ours = WalkLikeTheTrackReader(file.string());
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(ours[0].lat, 59.5);
  EXPECT_EQ(ours[0].lon, -10.25);
  EXPECT_EQ(ours[1].ele, 3.0);
  EXPECT_EQ(ours[1].time, "2024-05-01T12:00:05");
}

}  // namespace
}  // namespace tidewell
