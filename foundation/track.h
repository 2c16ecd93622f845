#pragma once

// Tracks: routes of time-stamped points with the distance, time and speed from each point to the next, and
// the registry of the readers that load them from files.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tidewell {

// A point field that is not known.
inline constexpr double UnsetTrackValue = -1e9;
// True unless the value is UnsetTrackValue (NaN counts as set).
inline bool IsValueSet(double value) {
  return value != UnsetTrackValue;
}

class TTrackPoint {
 public:
  // Day count (days since 1899-12-30, time of day as fraction); 0 means no time.
  double GetTime() const { return FTime; }
  // Only a time above 0 is taken; otherwise the point keeps its time.
  void SetTime(double value) {
    if (value > 0.0) FTime = value;
  }
  double Time() const { return FTime; }

  double Lat = UnsetTrackValue;       // degrees, north positive
  double Lon = UnsetTrackValue;       // degrees, east positive
  double Dist = UnsetTrackValue;      // metres from the previous point
  double Dir = UnsetTrackValue;       // carried for the readers; nothing derives it
  double Speed = UnsetTrackValue;     // m/s
  double TimeDiff = UnsetTrackValue;  // seconds since the previous point
  double Depth = UnsetTrackValue;     // metres

 private:
  double FTime = 0;
};

class ITrack {
 public:
  virtual ~ITrack() = default;
  virtual std::string GetName() const = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual std::string GetGUID() const = 0;
  virtual void SetGUID(const std::string& guid) = 0;
  virtual int GetCount() const = 0;
  // Metres, as the last ResolveDistDirSpeeds found.
  virtual double GetTotalLength() const = 0;
  // Seconds between the first and the last point's times, as an absolute value.
  virtual double GetTrackTime() const = 0;
  virtual double GetStartTime() const = 0;  // first point's time, 0 for an empty track
  virtual double GetEndTime() const = 0;    // last point's time, 0 for an empty track
  // Total length / track time, 0 without a track time.
  virtual double GetAvgSpeed() const = 0;
  virtual double GetMaxSpeed() const = 0;
  // Appends the point; the track owns it.
  virtual void AddPoint(std::unique_ptr<TTrackPoint> point) = 0;
  // The point at the index; an index at or past the end gives a point with nothing set. A negative index
  // raises std::out_of_range.
  virtual TTrackPoint& GetPoint(int index) = 0;
  // TimeDiff of point ip2 (ip1 is not consulted).
  virtual double TimeDiff(int ip1, int ip2) = 0;
  // Derives each point's distance, time difference and (where missing) speed, the total length and the top
  // speed. Readers call it once after adding every point.
  virtual void ResolveDistDirSpeeds() = 0;
};

using ITrackPtr = std::shared_ptr<ITrack>;

class TTrack : public ITrack {
 public:
  std::string GetName() const override { return FName; }
  void SetName(const std::string& name) override { FName = name; }
  std::string GetGUID() const override { return FGUID; }
  void SetGUID(const std::string& guid) override { FGUID = guid; }
  int GetCount() const override { return static_cast<int>(Points.size()); }
  double GetTotalLength() const override { return FTotalLength; }
  double GetTrackTime() const override;
  double GetStartTime() const override;
  double GetEndTime() const override;
  double GetAvgSpeed() const override;
  double GetMaxSpeed() const override { return FMaxSpeed; }
  void AddPoint(std::unique_ptr<TTrackPoint> point) override;
  TTrackPoint& GetPoint(int index) override;
  double TimeDiff(int ip1, int ip2) override;
  void ResolveDistDirSpeeds() override;

 private:
  std::string FGUID;
  std::string FName;
  std::vector<std::unique_ptr<TTrackPoint>> Points;
  TTrackPoint DummyPoint;
  double FTotalLength = 0;
  double FMaxSpeed = 0;
};

// Haversine distance in metres between two points in degrees on a sphere of radius 6,367,000 m (the track
// model's own Earth).
double TrackDistance(double lat1, double lon1, double lat2, double lon2);

// Load progress in percent.
using TTrackProgress = std::function<void(int progress)>;
// Reads the named track of a file; nullptr when the file or track is not of the reader's kind.
using TTrackReaderFunction =
    std::function<ITrackPtr(const std::string& Path, const std::string& Name, const TTrackProgress& LoadProgress)>;
// Lists the tracks of a file into TrackList; true when the file is of the reader's kind.
using TTrackListFunction = std::function<bool(const std::string& Path, std::vector<std::string>& TrackList,
                                              bool PreloadTracks, const TTrackProgress& LoadProgress)>;

struct TTrackHandler {
  std::string ID;
  std::string FileFilterName;  // "GPS Exchange Format"
  std::string FileFilter;      // "*.GPX"
  TTrackReaderFunction TrackReaderFunction;
  TTrackListFunction TrackListFunction;
};

// Track readers in registration order (not sorted; a second handler with the same ID is kept too).
class TTrackHandlers {
 public:
  void Register(TTrackHandler handler) { handlers_.push_back(std::move(handler)); }
  int Count() const { return static_cast<int>(handlers_.size()); }
  const TTrackHandler& Handler(int index) const { return handlers_.at(static_cast<size_t>(index)); }

  // "name|pattern" of every handler, joined by "|"; empty without handlers.
  std::string FileFilter() const;
  // The first track a handler reads from the file, asking them in registration order; nullptr when none
  // does, no handler is registered or there is no file at Path.
  ITrackPtr ReadTrackFile(const std::string& Path, const std::string& Name, const TTrackProgress& LoadProgress) const;
  // Asks the preferred handler first (when the index is valid), then every handler from the first; true at
  // the first that recognises the file.
  bool ListTracksInFile(const std::string& Path, std::vector<std::string>& TrackList, int PreferredHandler,
                        bool PreloadTracks, const TTrackProgress& LoadProgress) const;

 private:
  std::vector<TTrackHandler> handlers_;
};

// The process-wide registry, which the readers join at start-up.
TTrackHandlers& TrackHandlers();
void RegisterTrackHandler(TTrackHandler handler);
std::string TrackFileFilter();
ITrackPtr ReadTrackFile(const std::string& Path, const std::string& Name, const TTrackProgress& LoadProgress);
bool ListTracksInFile(const std::string& Path, std::vector<std::string>& TrackList, int PreferredHandler,
                      bool PreloadTracks, const TTrackProgress& LoadProgress);

}  // namespace tidewell
