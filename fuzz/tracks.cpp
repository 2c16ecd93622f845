// Any bytes as a track file for each of the three readers (Nobeltec text, CSV, GPX), listed with and without
// preloading, every listed track read and followed point by point. A track a preloading list names must read
// with points, a track that reads must be named by it, and load progress stays a percentage.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/data_types.h"
#include "foundation/number_text.h"
#include "simulator/track_follower.h"
#include "simulator/track_readers.h"
#include "xmldoc/library.h"

namespace {

using namespace tidewell;

using TLister = bool (*)(const std::string&, std::vector<std::string>&, bool, const TTrackProgress&);
using TReader = ITrackPtr (*)(const std::string&, const std::string&, const TTrackProgress&);

std::string& Folder() {
  static std::string folder;
  return folder;
}

// One file in a folder of its own, rewritten for every input; the folder goes when the run ends.
const std::string& InputFile() {
  static const std::string path = [] {
    Folder() = (std::filesystem::temp_directory_path() / "tw_fuzz_tracks_XXXXXX").string();
    if (!mkdtemp(Folder().data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Folder(), ec);
    });
    return Folder() + "/track";
  }();
  return path;
}

void Progress(int value) {
  if (value < -1 || value > 100) std::abort();
}

void Follow(const ITrackPtr& track, bool reverse) {
  const int count = track->GetCount();
  (void)track->GetTotalLength();
  (void)track->GetTrackTime();
  (void)track->GetAvgSpeed();
  (void)track->GetMaxSpeed();
  (void)track->GetPoint(count);  // past the end: an empty point, not a fault
  TTrackFollower follower;
  follower.SetTrack(track);
  follower.SetIndexes(0, count - 1, reverse);
  follower.FollowTrack = true;
  const TTrackPoint& first = track->GetPoint(0);
  for (int step = 0; step < 2 * count + 2; ++step) {
    follower.CurTrackPoint = follower.NextIndex();
    (void)follower.CurrentPoint();
    (void)follower.NextPoint();
    (void)follower.DistanceToNext(first.Lat, first.Lon);
    (void)follower.BearingToNext(first.Lat, first.Lon, 0);
    (void)follower.Info(first.Lat, first.Lon);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The XML library's tables stay up for the run: the GPX reader would build them afresh for every file.
  // Never destroyed; volatile so the pointer stays in memory, where the leak checker at exit finds it reachable.
  static TXdLibraryScope* volatile library = new TXdLibraryScope;
  static const bool initialised = [] {
    InitDataTypes(DotFormatSettings());
    return true;
  }();
  (void)library, (void)initialised;
  const std::string& path = InputFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  const struct {
    TLister List;
    TReader Read;
  } readers[] = {{ListNobeltecTracks, ReadNobeltecTrack}, {ListCsvTracks, ReadCsvTrack}, {ListGpxTracks, ReadGpxTrack}};
  for (const auto& r : readers) {
    std::vector<std::string> names;
    (void)r.List(path, names, false, Progress);
    std::vector<std::string> preloaded;
    if (r.List(path, preloaded, true, Progress)) {
      for (const std::string& name : preloaded) {
        const ITrackPtr track = r.Read(path, name, Progress);
        // A list that preloads names only tracks that read with points.
        if (!track || track->GetCount() < 1) std::abort();
        Follow(track, (Size & 1) != 0);
      }
    }
    // A track that reads is one the preloading list names; one without a name never reads.
    for (const std::string& name : names) {
      const ITrackPtr track = r.Read(path, name, Progress);
      if (track && track->GetCount() > 0 && std::find(preloaded.begin(), preloaded.end(), name) == preloaded.end())
        std::abort();
    }
    if (r.Read(path, "", Progress)) std::abort();
  }
  return 0;
}
