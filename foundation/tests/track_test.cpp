/*
 * Builds small tracks point by point, runs ResolveDistDirSpeeds over them and checks the
 * distances, times and speeds it fills in, then checks how track readers are registered and
 * chosen. Test points lie on one meridian, so a distance in metres maps directly to a latitude.
 * The derived figures are read only after the resolve pass, which must follow the last AddPoint.
 * The reader tests use fakes that count their calls, so the order of asking can be checked as well
 * as the answer.
 */
#include "foundation/track.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tidewell {
namespace {

// Seconds in a day. Point times are counted in days, so seconds / kDay turns a test's seconds into
// a time offset.
constexpr double kDay = 86400.0;
constexpr double kT0 = 45000.5;  // a day count

// Degrees of latitude for a distance north on the track model's sphere.
double North(double metres) {
  // Arc length divided by radius gives radians, then degrees; one degree is about 111125 m.
  // Results agree with the track only while both use the same radius.
  return metres / 6367000.0 * 180.0 / std::numbers::pi;
}

// The defaults give a point with neither time nor speed, because SetTime ignores 0.
std::unique_ptr<TTrackPoint> Point(double lat, double lon, double time = 0, double speed = UnsetTrackValue) {
  auto p = std::make_unique<TTrackPoint>();
  p->Lat = lat;
  p->Lon = lon;
  p->SetTime(time);
  p->Speed = speed;
  return p;
}

TEST(Track, NewPointsAndTimes) {
  TTrackPoint p;
  EXPECT_EQ(p.GetTime(), 0);
  for (double v : {p.Lat, p.Lon, p.Dist, p.Dir, p.Speed, p.TimeDiff, p.Depth}) EXPECT_FALSE(IsValueSet(v));
  // NaN counts as a set value, so it cannot serve to mark a missing one.
  EXPECT_TRUE(IsValueSet(std::nan("")));
  p.SetTime(kT0);
  // Zero and negative times are ignored, so the earlier time stays.
  p.SetTime(0);
  p.SetTime(-3);
  EXPECT_EQ(p.GetTime(), kT0);
}

TEST(Track, OnePointHasNoLengthAndKeepsWhatWasRead) {
  TTrack t;
  t.AddPoint(Point(60, 25, kT0, 3.0));
  // With no second point there is no leg to derive a time from, so this value must survive the
  // resolve pass.
  t.GetPoint(0).TimeDiff = 7;
  t.ResolveDistDirSpeeds();
  EXPECT_EQ(t.GetPoint(0).Dist, 0);
  EXPECT_EQ(t.GetTotalLength(), 0);
  EXPECT_EQ(t.GetMaxSpeed(), 0);
  EXPECT_EQ(t.GetPoint(0).TimeDiff, 7);
  EXPECT_EQ(t.GetPoint(0).Speed, 3.0);
}

TEST(Track, SpeedsAreDerivedFromDistanceAndTime) {
  struct Case {
    double metres, seconds;
    double speed1, maxSpeed;
  };
  // Point 1 has no speed of its own, so it gets distance / time in each row. Only a speed that
  // passes the window also counts as top speed: 500 m in 60 s is 8.3 m/s and does, while 30 m in
  // 10 s is too short a leg and leaves the maximum at 0.
  for (auto c : {
           Case{500, 60, 500.0 / 60, 500.0 / 60},
           Case{900, 60, 15, 0},    // faster than 10 m/s: no top speed, but point 1 still gets one
           Case{2000, 100, 20, 0},  // outside the distance window: only the unconditional speed
           Case{30, 10, 3, 0},
       }) {
    SCOPED_TRACE(c.metres);
    TTrack t;
    t.AddPoint(Point(60, 25, kT0));
    t.AddPoint(Point(60 + North(c.metres), 25, kT0 + c.seconds / kDay));
    t.ResolveDistDirSpeeds();
    EXPECT_NEAR(t.GetPoint(1).Dist, c.metres, 1e-6);
    EXPECT_NEAR(t.GetPoint(1).TimeDiff, c.seconds, 1e-6);
    EXPECT_NEAR(t.GetPoint(1).Speed, c.speed1, 1e-6);
    EXPECT_NEAR(t.GetMaxSpeed(), c.maxSpeed, 1e-6);
    // The first point has no leg before it, so it takes the time and speed of the leg that
    // follows, while its distance is 0.
    EXPECT_NEAR(t.GetPoint(0).TimeDiff, c.seconds, 1e-6);
    EXPECT_NEAR(t.GetPoint(0).Speed, c.speed1, 1e-6);
    EXPECT_EQ(t.GetPoint(0).Dist, 0);
    EXPECT_NEAR(t.GetTotalLength(), c.metres, 1e-6);
  }
}

TEST(Track, TheDistanceAndTimeWindowForDerivedSpeeds) {
  // Point 0 carries a speed, so only the windowed rule can give point 1 one.
  struct Case {
    double metres, seconds;
    bool getsSpeed;
  };
  // The rows sit just either side of the limits. 1001 m in 120 s is only 8.3 m/s, so distance
  // alone rules it out; 51 m in 4.9 s is 10.4 m/s, and in 5.2 s it is 9.8 m/s.
  for (auto c : {Case{49, 60, false}, Case{51, 60, true}, Case{999, 120, true}, Case{1001, 120, false},
                 Case{51, 4.9, false}, Case{51, 5.2, true}}) {
    SCOPED_TRACE(testing::Message() << c.metres << " m in " << c.seconds << " s");
    TTrack t;
    t.AddPoint(Point(10, 10, kT0, 1.0));
    t.AddPoint(Point(10 + North(c.metres), 10, kT0 + c.seconds / kDay));
    t.ResolveDistDirSpeeds();
    if (c.getsSpeed) {
      EXPECT_NEAR(t.GetPoint(1).Speed, c.metres / c.seconds, 1e-6);
      // A speed given by the windowed rule does enter the maximum.
      EXPECT_NEAR(t.GetMaxSpeed(), c.metres / c.seconds, 1e-6);
    } else {
      EXPECT_FALSE(IsValueSet(t.GetPoint(1).Speed));
      EXPECT_EQ(t.GetMaxSpeed(), 0);
    }
    EXPECT_EQ(t.GetPoint(0).Speed, 1.0);  // its own speed stays
  }
}

TEST(Track, WithoutTimesTheSpeedsGiveTheTimes) {
  TTrack t;
  t.AddPoint(Point(0, 0));
  t.AddPoint(Point(North(100), 0, 0, 4.0));
  t.AddPoint(Point(North(300), 0));
  t.ResolveDistDirSpeeds();
  // The leg of 100 m at the point's own 4 m/s takes 25 s.
  EXPECT_NEAR(t.GetPoint(1).TimeDiff, 25, 1e-6);
  EXPECT_EQ(t.GetPoint(1).Speed, 4.0);
  EXPECT_FALSE(IsValueSet(t.GetPoint(2).TimeDiff));  // no time and no speed
  EXPECT_FALSE(IsValueSet(t.GetPoint(2).Speed));
  EXPECT_NEAR(t.GetTotalLength(), 300, 1e-6);
  // A speed that was read counts towards the maximum even without times.
  EXPECT_EQ(t.GetMaxSpeed(), 4.0);
  EXPECT_EQ(t.GetAvgSpeed(), 0);  // no times
  EXPECT_EQ(t.GetTrackTime(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(IsValueSet(t.GetPoint(i).Dir));
}

TEST(Track, TimesAndAverageSpeed) {
  TTrack t;
  EXPECT_EQ(t.GetStartTime(), 0);
  EXPECT_EQ(t.GetEndTime(), 0);
  t.ResolveDistDirSpeeds();  // empty: nothing to do, nothing breaks
  // On an empty track index 0 is already past the end, and GetPoint still returns a usable point.
  EXPECT_EQ(t.GetPoint(0).Dist, 0);
  t.AddPoint(Point(0, 0, kT0 + 600 / kDay));
  t.AddPoint(Point(North(600), 0, kT0));  // older than the first
  t.ResolveDistDirSpeeds();
  // The track time is a magnitude: the second point is 600 s older, yet the result is positive,
  // and 600 m over it averages 1 m/s.
  EXPECT_NEAR(t.GetTrackTime(), 600, 1e-6);
  EXPECT_NEAR(t.GetAvgSpeed(), 1.0, 1e-6);
  // The start time is that of the first point in list order, not the earliest one.
  EXPECT_EQ(t.GetStartTime(), kT0 + 600 / kDay);
}

TEST(Track, PointAccess) {
  TTrack t;
  t.SetName("Harbour run");
  t.SetGUID("{1234}");
  t.AddPoint(Point(1, 2));
  t.AddPoint(Point(3, 4));
  t.GetPoint(1).TimeDiff = 42;
  EXPECT_EQ(t.GetName(), "Harbour run");
  EXPECT_EQ(t.GetGUID(), "{1234}");
  EXPECT_EQ(t.GetCount(), 2);
  EXPECT_EQ(t.GetPoint(1).Lat, 3);
  EXPECT_EQ(t.TimeDiff(0, 1), 42);
  // The answer is the TimeDiff stored in the second point; the first index does not affect it,
  // even past the end.
  EXPECT_EQ(t.TimeDiff(99, 1), 42);
  TTrackPoint& past = t.GetPoint(2);
  EXPECT_FALSE(IsValueSet(past.Lat));
  // Indexes past the end share one spare point, so a value written through one of them shows up in
  // the others. Negative indexes throw instead.
  EXPECT_EQ(&t.GetPoint(100), &past);
  EXPECT_THROW(t.GetPoint(-1), std::out_of_range);
}

// A reader that answers for files whose name ends with its extension, and counts its calls.
struct FakeReader {
  std::string id, ext;
  int reads = 0, lists = 0;

  // The lambdas hold this, so the reader must stay alive and in place for as long as the handler
  // can be called.
  TTrackHandler Handler(const std::string& filterName, const std::string& filter) {
    TTrackHandler h;
    h.ID = id;
    h.FileFilterName = filterName;
    h.FileFilter = filter;
    h.TrackReaderFunction = [this](const std::string& path, const std::string& name, const TTrackProgress& progress) {
      ++reads;
      // An empty pointer means that this reader does not take the file, which sends the registry
      // on to the next one.
      if (!path.ends_with(ext)) return ITrackPtr();
      // Callers may pass nullptr for the progress function, and calling an empty one would throw.
      if (progress) progress(100);
      auto t = std::make_shared<TTrack>();
      t->SetName(name);
      // The GUID carries the reader's id, so a test can tell which reader answered.
      t->SetGUID(id);
      return ITrackPtr(t);
    };
    h.TrackListFunction = [this](const std::string& path, std::vector<std::string>& list, bool, const TTrackProgress&) {
      ++lists;
      if (!path.ends_with(ext)) return false;
      list.push_back(id + " track");
      return true;
    };
    return h;
  }
};

TEST(TrackHandlers, FileFilterInRegistrationOrder) {
  TTrackHandlers handlers;
  EXPECT_EQ(handlers.FileFilter(), "");
  FakeReader a{"Nobeltec", ".txt"}, b{"CSV", ".csv"}, c{"GPX", ".gpx"};
  handlers.Register(a.Handler("Nobeltec", "*.txt"));
  handlers.Register(b.Handler("CSV Format", "*.CSV"));
  handlers.Register(c.Handler("GPS Exchange Format", "*.GPX"));
  EXPECT_EQ(handlers.FileFilter(), "Nobeltec|*.txt|CSV Format|*.CSV|GPS Exchange Format|*.GPX");
  EXPECT_EQ(handlers.Handler(1).ID, "CSV");
}

TEST(TrackHandlers, ReadingAsksTheReadersInOrderUntilOneAnswers) {
  test::TempDir dir;
  auto gpx = dir.Write("route.gpx", "<gpx/>");
  auto other = dir.Write("route.bin", "?");
  std::filesystem::create_symlink(gpx, dir.Path() / "link.gpx");
  std::filesystem::create_symlink(dir.Path() / "gone.gpx", dir.Path() / "dangling.gpx");

  TTrackHandlers handlers;
  EXPECT_EQ(handlers.ReadTrackFile(gpx.string(), "x", nullptr), nullptr);  // nothing registered
  // B and C both accept ".gpx", so registration order alone decides between them.
  FakeReader a{"A", ".csv"}, b{"B", ".gpx"}, c{"C", ".gpx"};
  handlers.Register(a.Handler("A", "*.csv"));
  handlers.Register(b.Handler("B", "*.gpx"));
  handlers.Register(c.Handler("C", "*.gpx"));
  int progress = -1;
  auto track = handlers.ReadTrackFile(gpx.string(), "Morning", [&](int p) { progress = p; });
  ASSERT_TRUE(track);
  EXPECT_EQ(track->GetGUID(), "B");
  EXPECT_EQ(track->GetName(), "Morning");
  EXPECT_EQ(progress, 100);
  EXPECT_EQ(c.reads, 0);  // later readers are not asked

  EXPECT_TRUE(handlers.ReadTrackFile((dir.Path() / "link.gpx").string(), "", nullptr));
  // A is registered first and would be asked before the others, so its unchanged count shows that
  // the registry stopped at the missing file, a link without a target included.
  int before = a.reads;
  EXPECT_FALSE(handlers.ReadTrackFile((dir.Path() / "dangling.gpx").string(), "", nullptr));
  EXPECT_FALSE(handlers.ReadTrackFile((dir.Path() / "missing.gpx").string(), "", nullptr));
  EXPECT_EQ(a.reads, before);  // no file: no reader is asked
  // This file exists, so the readers are asked, but none takes ".bin".
  EXPECT_FALSE(handlers.ReadTrackFile(other.string(), "", nullptr));
}

TEST(TrackHandlers, ListingAsksThePreferredReaderFirst) {
  TTrackHandlers handlers;
  std::vector<std::string> list;
  EXPECT_FALSE(handlers.ListTracksInFile("a.gpx", list, 0, false, nullptr));
  FakeReader a{"A", ".csv"}, b{"B", ".gpx"}, c{"C", ".txt"};
  handlers.Register(a.Handler("A", "*.csv"));
  handlers.Register(b.Handler("B", "*.gpx"));
  handlers.Register(c.Handler("C", "*.txt"));

  // Index 1 goes straight to B, whose yes ends the search before A is asked.
  EXPECT_TRUE(handlers.ListTracksInFile("a.gpx", list, 1, false, nullptr));
  EXPECT_EQ(list, std::vector<std::string>{"B track"});
  EXPECT_EQ(a.lists, 0);

  // A preferred reader that says no is asked again in the pass over all readers.
  list.clear();
  EXPECT_TRUE(handlers.ListTracksInFile("a.txt", list, 0, false, nullptr));
  EXPECT_EQ(a.lists, 2);
  EXPECT_EQ(list, std::vector<std::string>{"C track"});

  // An index outside 0 to 2 names no preferred reader and leads straight to the pass over all of
  // them.
  for (int bad : {-1, 3}) {
    list.clear();
    EXPECT_TRUE(handlers.ListTracksInFile("a.csv", list, bad, false, nullptr)) << bad;
  }
  EXPECT_FALSE(handlers.ListTracksInFile("a.doc", list, 1, false, nullptr));
}

TEST(TrackHandlers, TheProcessRegistry) {
  FakeReader r{"GPX", ".gpx"};
  // The registry is shared by the whole process and may already hold handlers, so the test
  // compares counts and searches the filter text instead of expecting exact contents.
  int before = TrackHandlers().Count();
  RegisterTrackHandler(r.Handler("GPS Exchange Format", "*.GPX"));
  EXPECT_EQ(TrackHandlers().Count(), before + 1);
  EXPECT_NE(TrackFileFilter().find("GPS Exchange Format|*.GPX"), std::string::npos);
  test::TempDir dir;
  // An empty file is enough, since the fake looks only at the name, but it must exist for a reader
  // to be asked.
  auto gpx = dir.Write("r.gpx", "");
  EXPECT_TRUE(ReadTrackFile(gpx.string(), "", nullptr));
  std::vector<std::string> list;
  EXPECT_TRUE(ListTracksInFile(gpx.string(), list, -1, true, nullptr));
}

}  // namespace
}  // namespace tidewell
