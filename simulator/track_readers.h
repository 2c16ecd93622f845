#pragma once

// The three track file readers the simulator follows tracks from, registered with the track registry in the
// order "Nobeltec", "CSV", "GPX" by RegisterTrackReaders (start-up).
//
// Each has a reader (the one track of a name) and a list function (the names of the tracks in a file). The
// registry's list carries names only: with PreloadTracks a list function names only the tracks that read
// with at least one point.

#include <string>
#include <vector>

#include "foundation/track.h"

namespace tidewell {

// Once for the process; later calls find them registered.
void RegisterTrackReaders();

// Nobeltec text files: "[" sections with "Name=" and "Type=" lines; the points of a "track" section follow
// its "TrackMarks = {{" line up to a line "}}". Only sections of type "track" with a name are listed and read:
// a track section whose "Name=" line is missing or empty is neither.
ITrackPtr ReadNobeltecTrack(const std::string& Path, const std::string& Name, const TTrackProgress& Progress);
bool ListNobeltecTracks(const std::string& Path, std::vector<std::string>& TrackList, bool PreloadTracks,
                        const TTrackProgress& Progress);

// CSV files: one track, named by the file path; a header naming "Latitude" and "Longitude" (and optionally
// "Speed" and "Depth") columns, separated by commas or else semicolons.
ITrackPtr ReadCsvTrack(const std::string& Path, const std::string& Name, const TTrackProgress& Progress);
bool ListCsvTracks(const std::string& Path, std::vector<std::string>& TrackList, bool PreloadTracks,
                   const TTrackProgress& Progress);

// GPX files: every "trk" (its first "trkseg") and "rte", named by its "name", else by the time of its first
// point, else by "extensions"/"guid"; one with none of these is neither listed nor read. Points without readable
// "lat" and "lon" are skipped.
ITrackPtr ReadGpxTrack(const std::string& Path, const std::string& Name, const TTrackProgress& Progress);
bool ListGpxTracks(const std::string& Path, std::vector<std::string>& TrackList, bool PreloadTracks,
                   const TTrackProgress& Progress);

// One Nobeltec point line ("59 20.5 N 24 45.0 E 2024-01-31 12:00:00Z"); false when it is not one. With
// Problem, what was wrong: why the line is no point, or, for a point kept without a time, why its time is none.
bool ParseNobeltecPoint(const std::string& Line, TTrackPoint& Point, std::string* Problem = nullptr);

// The lines of track files that the readers could not take whole, collected while one of these lives (on its
// thread): "<file>, line <number>: <what was wrong>: <the line>". The readers read on past such a line; the
// user learns of it from whoever shows these (the load progress window).
class TTrackReadProblems {
 public:
  TTrackReadProblems();
  ~TTrackReadProblems();
  TTrackReadProblems(const TTrackReadProblems&) = delete;
  TTrackReadProblems& operator=(const TTrackReadProblems&) = delete;

  const std::vector<std::string>& Lines() const { return FLines; }
  // Called by the readers: kept by the innermost collector of the thread, once each; lost without one.
  static void Report(const std::string& Path, size_t LineNumber, const std::string& What, const std::string& Line);

 private:
  std::vector<std::string> FLines;
  TTrackReadProblems* FOuter;
};
// The cells of one CSV line: Quote quotes a cell (doubled inside it), Delimiter separates cells.
std::vector<std::string> SplitCsvLine(const std::string& Line, char Delimiter, char Quote = '"');

}  // namespace tidewell
