/*
 * Tracks GPS satellites for a simulated receiver: it predicts where they stand in the observer's
 * sky, derives visibility, signal strength and dilutions of precision, and prepares the data of
 * message 129540. StartSatellites launches one updater thread, which loads element sets (download,
 * saved copy or built-in) and then repeats UpdateSatellitePositions followed by
 * BuildSatsInViewMessage. Other threads set the observer, masks and period, and read finished
 * results, under SatelliteLock. The heavy calculation runs on snapshots outside that lock. The
 * free functions at the end forward to one model shared by the whole process.
 */
#include "simulator/satellites.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "definitions/nmea0183_definitions.h"
#include "definitions/satellite_prns.h"
#include "foundation/date_time.h"
#include "foundation/help_file.h"
#include "matrix/double_matrix.h"
#include "platform/https_get.h"
#include "platform/program_file.h"
#include "platform/resources.h"

#ifndef TW_GPS_ELEMENTS_SERVER
// Used when the environment does not set TW_GPS_ELEMENTS_SERVER; a build may define another
// default.
#define TW_GPS_ELEMENTS_SERVER "https://celestrak.org"
#endif

namespace tidewell {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
// Both the value reported when no dilution can be calculated and the upper limit for the
// calculated ones.
constexpr double kNoDop = 328;
// A satellite record takes 1 + 2 + 2 + 2 + 4 + 1 = 12 bytes after a 3-byte head, so 18 records
// give 219 bytes. A nineteenth would make 231, beyond the 223 bytes an NMEA 2000 fast packet can
// carry.
constexpr int kMaxSatsInMessage = 18;

// Drops blank lines as well as trailing blanks and carriage returns. The loaders read the result
// in groups of three, so one blank line kept here would shift all the sets after it.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts; start then becomes size + 1 and ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

// Gathers the digits after "PRN" and skips other characters, so "(PRN 13)" gives 13. Without "PRN"
// or digits the result is 0. The running value is held to 16 bits and the low 8 are returned.
uint8_t PRNFromTitle(const std::string& Title) {
  const size_t at = Title.find("PRN");
  if (at == std::string::npos) return 0;
  unsigned value = 0;
  for (size_t i = at + 3; i < Title.size(); ++i) {
    const char c = Title[i];
    if (c >= '0' && c <= '9') value = (value * 10 + static_cast<unsigned>(c - '0')) & 0xFFFFu;
  }
  return static_cast<uint8_t>(value);
}

// Cubic in the elevation e, in degrees: 31.38 at the horizon, about 47.7 at 45 and 48.6 at the
// zenith. At -90, the elevation of a satellite without a position, it falls to about -117.
double SatelliteSNR(double e) {
  return 31.38 + 0.6613 * e - 0.0081 * e * e + 3.2e-5 * e * e * e;
}

// NaN compares false with everything, so it needs its own test; it becomes Lower and cannot reach
// the masks or dilutions.
double ClampValue(double Value, double Lower, double Upper) {
  if (std::isnan(Value) || Value < Lower) return Lower;
  if (Value > Upper) return Upper;
  return Value;
}

// Raises short periods to a quarter second, so 0.1 becomes 0.25. Zero and negative values pass
// unchanged, because ThreadLoop takes them as a pause.
double EffectiveUpdatePeriod(double Seconds) {
  if (Seconds > 0 && Seconds < 0.25) return 0.25;
  return Seconds;
}

// ---- TSatellite

TSatellite::TSatellite(const TSatelliteModel& Model, std::unique_ptr<TSGPSatellite> Elements, TSatelliteType Type)
    : FModel(Model),
      SGPSatellite(std::move(Elements)),
      FSatType(Type),
      FN2kPRN(SGPSatellite ? PRNFromTitle(SGPSatellite->Name) : 0) {
  // Straight down until the first successful Update, so that the satellite is below the horizon
  // and under the elevation mask.
  obs_set = {0, -kPi / 2, 0, 0};
}

// Visible means above the true horizon; the elevation and SNR masks play no part here. A satellite
// can therefore be in view without being used.
bool TSatellite::GetVisible() const {
  std::lock_guard lock(FModel.SatelliteLock);
  return FValid && obs_set.y > 0;
}

bool TSatellite::GetIsUsed() const {
  return GetStatus() > 1;
}

std::string TSatellite::GetName() const {
  return SGPSatellite ? SGPSatellite->Name : "Unknown";
}

double TSatellite::GetAtzimuth() const {
  std::lock_guard lock(FModel.SatelliteLock);
  return obs_set.x;
}

double TSatellite::GetElevation() const {
  std::lock_guard lock(FModel.SatelliteLock);
  return obs_set.y;
}

double TSatellite::GetDistance() const {
  std::lock_guard lock(FModel.SatelliteLock);
  return obs_set.z * 1000;
}

// Not a measurement: half the cosine of the elevation times the range in km. At 60 degrees and
// 20000 km this gives 0.5 * 20000 * 1000 / 2000 = 5000, and it shrinks to zero towards the zenith.
double TSatellite::GetRangeResidual() const {
  std::lock_guard lock(FModel.SatelliteLock);
  return std::cos(obs_set.y) * obs_set.z * 1000 / 2000;
}

double TSatellite::GetSNR() const {
  std::lock_guard lock(FModel.SatelliteLock);
  return SatelliteSNR(obs_set.y / kDeg);
}

// Gives 2 for a satellite that is valid and reaches both masks, else 1, also when it is below the
// horizon. The masks are read at the time of the call, so a changed mask shows before the next
// position update.
uint8_t TSatellite::GetStatus() const {
  // The lock is re-entrant: callers that hold it already may ask.
  std::lock_guard lock(FModel.SatelliteLock);
  if (FValid && obs_set.y >= FModel.FElevationMask && GetSNR() >= FModel.FSNRMask) return 2;
  return 1;
}

// Propagates without the lock, on the satellite's own SGPSatellite, so two threads must not update
// the same satellite at once. Only the finished result is stored under the lock, and readers never
// see a half-written set of angles.
bool TSatellite::Update(double Time, double JulianDate, TGeodetic& Observer) {
  (void)Time;
  vector p, v, look;
  bool visible = false;
  bool ok = false;
  if (SGPSatellite) {
    SGPSatellite->iflag = 1;
    ok = PropagateSatellite(*SGPSatellite, p, v, JulianDate);
  }
  if (ok) {
    ScaleSatState(p, v);
    LookAngles(p, v, Observer, look, JulianDate, visible);
    // Look angles that are not finite count as a failed propagation, which keeps them out of the
    // message and the dilutions.
    ok = std::isfinite(look.x) && std::isfinite(look.y) && std::isfinite(look.z);
  }
  std::lock_guard lock(FModel.SatelliteLock);
  FValid = ok;
  if (ok) {
    pos = p;
    vel = v;
    obs_set = look;
  } else {
    // After a failure pos and vel keep their old values. Callers must go by the return value or
    // the status before they use Position.
    obs_set = {0, -kPi / 2, 0, 0};
  }
  return ok;
}

vector TSatellite::Position() const {
  std::lock_guard lock(FModel.SatelliteLock);
  return pos;
}

// Places the satellite without propagation, in radians and kilometres. The next Update overwrites
// the angles, and one without elements then becomes invalid again.
void TSatellite::SetLookAngles(double Azimuth, double Elevation, double RangeKm) {
  std::lock_guard lock(FModel.SatelliteLock);
  obs_set = {Azimuth, Elevation, RangeKm, 0};
  FValid = true;
}

// ---- Sources

TSatelliteSources DefaultSatelliteSources() {
  TSatelliteSources s;
  const char* server = std::getenv("TW_GPS_ELEMENTS_SERVER");
  // A variable that is set but empty also replaces the default; LoadTLEFromInternet then makes no
  // request.
  s.Server = server ? server : TW_GPS_ELEMENTS_SERVER;
  const std::string program = ProgramFile().stem().string();
  s.CacheFile = UserAppDataFolder() / "Morrow" / program / "gps-ops.txt";
  return s;
}

// ---- TSatelliteModel

TSatelliteModel::TSatelliteModel() : TSatelliteModel(DefaultSatelliteSources()) {}

TSatelliteModel::TSatelliteModel(TSatelliteSources Sources) : FSources(std::move(Sources)) {}

TSatelliteModel::~TSatelliteModel() {
  // The updater thread uses this object's members, so it must have ended before they are
  // destroyed.
  StopSatellites();
}

void TSatelliteModel::StartSatellites(bool UseInternetData, double Longitude, double Latitude) {
  {
    std::lock_guard lock(SatelliteLock);
    // A second start before StopSatellites changes nothing, not even the observer. Testing and
    // setting the flag under one lock keeps two callers from starting two threads.
    if (FListCreated) return;
    FListCreated = true;
    FLongitude = Longitude;
    FLatitude = Latitude;
  }
  FInternetDataAllowed = UseInternetData;
  SatelliteUpdater = std::jthread([this, UseInternetData](std::stop_token st) { ThreadLoop(st, UseInternetData); });
}

void TSatelliteModel::StopSatellites() {
  if (SatelliteUpdater.joinable()) {
    // FAbort is handed to the running download, while the stop request ends the waits and the
    // loop. The join must happen without SatelliteLock held, since the updater takes that lock and
    // would otherwise never finish. FAbort is cleared only after the join, or a download could
    // miss it.
    FAbort = true;
    SatelliteUpdater.request_stop();
    SatelliteUpdater.join();
  }
  // The model can be started again, by the next main window of the process (a test makes several): it then
  // loads the sets and starts its updater anew, with that window's choice of the internet step. Until its first
  // update that window has no sky: nothing of this one's (satellites, counts, dilutions, the prepared 129540)
  // is shown or sent for it.
  FAbort = false;
  FLoaded = false;
  std::lock_guard lock(SatelliteLock);
  FListCreated = false;
  SatelliteList.clear();
  FInView = FUsed = 0;
  FHDOP = FVDOP = FTDOP = FPDOP = FGDOP = kNoDop;
  FHasMessage = false;
  FMsgData.clear();
}

void TSatelliteModel::SetSatelliteObserver(double Longitude, double Latitude) {
  std::lock_guard lock(SatelliteLock);
  FLongitude = Longitude;
  FLatitude = Latitude;
}

void TSatelliteModel::SetSatelliteUpdatePeriod(double Seconds) {
  std::lock_guard lock(SatelliteLock);
  // The updater reads this about once a second, so a new period does not take effect at once.
  FUpdatePeriod = Seconds;
}

void TSatelliteModel::SetSatelliteSNRMask(double dB) {
  std::lock_guard lock(SatelliteLock);
  FSNRMask = ClampValue(dB, 0, 50);
}

void TSatelliteModel::SetSatelliteElevationMask(double Radians) {
  std::lock_guard lock(SatelliteLock);
  // The limits are in degrees, hence the conversion there and back: 2 rad is about 114.6 degrees
  // and is stored as 90 degrees.
  FElevationMask = ClampValue(Radians / kDeg, 0, 90) * kDeg;
}

double TSatelliteModel::ElevationMask() const {
  std::lock_guard lock(SatelliteLock);
  return FElevationMask;
}

double TSatelliteModel::SNRMask() const {
  std::lock_guard lock(SatelliteLock);
  return FSNRMask;
}

int TSatelliteModel::GetSatellitesUsedCount() const {
  std::lock_guard lock(SatelliteLock);
  return FUsed;
}

int TSatelliteModel::GetSatellitesInViewCount() const {
  std::lock_guard lock(SatelliteLock);
  return FInView;
}

void TSatelliteModel::GetSatelliteDOPs(double& HDOP, double& VDOP, double& TDOP, double& PDOP, double& GDOP) const {
  std::lock_guard lock(SatelliteLock);
  HDOP = FHDOP;
  VDOP = FVDOP;
  TDOP = FTDOP;
  PDOP = FPDOP;
  GDOP = FGDOP;
}

// Wraps the latest prepared data in a new message with the caller's source and priority. It
// returns false until the updater has built data for that source.
bool TSatelliteModel::GetSatsInViewMessage(uint8_t Source, TN2kMessagePtr& Message, uint8_t Priority) {
  std::vector<uint8_t> data;
  {
    std::lock_guard lock(SatelliteLock);
    // A new source discards the prepared data and waits for the next build. Callers should
    // therefore keep to one source: two that alternate would discard each other's data.
    if (Source != FMsgSource) {
      FHasMessage = false;
      FMsgData.clear();
      FMsgSource = Source;
    }
    if (!FHasMessage) {
      Message.reset();
      return false;
    }
    data = FMsgData;
  }
  auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  msg->StartMsg(Source, 255, Priority, 129540);
  for (uint8_t b : data) msg->AddByte(b);
  msg->EndMsg();
  Message = std::move(msg);
  return true;
}

std::vector<ISatellitePtr> TSatelliteModel::Satellites() const {
  std::lock_guard lock(SatelliteLock);
  // The copied pointers keep the satellites alive after the list is cleared. They still lock and
  // read masks through their model, so they must not be used after it is gone.
  return {SatelliteList.begin(), SatelliteList.end()};
}

void TSatelliteModel::SetSatellitesForTest(std::vector<std::shared_ptr<TSatellite>> List) {
  std::stable_sort(List.begin(), List.end(),
                   [](const auto& a, const auto& b) { return a->GetN2kPRN() < b->GetN2kPRN(); });
  std::lock_guard lock(SatelliteLock);
  SatelliteList = std::move(List);
}

// Reads sets of a title and two element lines and appends them to the list, so loading the same
// text twice gives duplicates. The result counts the sets with valid checksums, while the list
// receives all sets read.
int TSatelliteModel::LoadTLEData(const std::vector<std::string>& Lines) {
  // Collected apart from the list, so an exception while parsing leaves SatelliteList as it was.
  std::vector<std::shared_ptr<TSatellite>> added;
  int valid = 0;
  double newest = 0;
  // An incomplete set at the end is ignored: 7 lines give two sets.
  for (size_t i = 0; i + 3 <= Lines.size(); i += 3) {
    if (ElementSetChecksumsValid(Lines[i + 1], Lines[i + 2])) ++valid;
    auto elements = std::make_unique<TSGPSatellite>(Lines[i], Lines[i + 1], Lines[i + 2]);
    newest = std::max(newest, TleEpochToJulian(elements->epoch));
    auto sat = std::make_shared<TSatellite>(*this, std::move(elements), TSatelliteType::TST_GPS);
    const uint8_t prn = sat->GetN2kPRN();
    AddN2kSatellitePRN(prn, sat->GetName());
    AddNMEA0183SatellitePRN(std::to_string(prn), sat->GetName());
    added.push_back(std::move(sat));
  }
  std::lock_guard lock(SatelliteLock);
  FElementSets.NewestEpochJulian = std::max(FElementSets.NewestEpochJulian, newest);
  SatelliteList.insert(SatelliteList.end(), added.begin(), added.end());
  // BuildSatsInViewMessage takes satellites in list order, so the lowest PRNs go first when there
  // are more than fit.
  std::stable_sort(SatelliteList.begin(), SatelliteList.end(),
                   [](const auto& a, const auto& b) { return a->GetN2kPRN() < b->GetN2kPRN(); });
  return valid;
}

// False does not have to mean a failure: a saved copy up to 48 hours old also ends here, and
// LoadTLE then reads that copy.
bool TSatelliteModel::LoadTLEFromInternet() {
  try {
    if (FSources.Server.empty()) return false;
    std::error_code ec;
    const auto& file = FSources.CacheFile;
    if (std::filesystem::exists(file, ec)) {
      const auto age = std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(file, ec);
      if (!ec && age <= std::chrono::hours(48)) return false;  // the cache is fresh: no request
    }
    std::string body;
    THttpsGetOptions options;
    options.MaxRedirects = 5;
    // Lets StopSatellites break off a transfer instead of waiting for its end in the join.
    options.Abort = &FAbort;
    options.MaxBodyBytes = 4 << 20;
    options.OnData = [&body](const char* data, size_t size) {
      body.append(data, size);
      return true;
    };
    const THttpsGetResult result = HttpsGet(FSources.Server + kTleServerPath, options);
    if (!result.Ok) return false;
    const std::vector<std::string> lines = SplitLines(body);
    // Only text that gave element sets with valid checksums is used and kept: an error page must not stand
    // in for the data for days.
    int valid = 0;
    // Counted before LoadTLEData, which would already have added the sets to the list by the time
    // it returned its count.
    for (size_t i = 0; i + 3 <= lines.size(); i += 3)
      if (ElementSetChecksumsValid(lines[i + 1], lines[i + 2])) ++valid;
    if (valid == 0) return false;
    LoadTLEData(lines);
    // The sets are already in the list, so a folder that cannot be created does not undo the load.
    // Writing the file also renews its time, which starts the next 48 hours without a request.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) out << line << "\r\n";
    return true;
  } catch (...) {
    return false;
  }
}

// The age of the copy is not tested here: when the download fails, an old copy is still preferred
// to the built-in sets.
bool TSatelliteModel::LoadTLEFromCache() {
  try {
    std::ifstream in(FSources.CacheFile, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> lines = SplitLines(text.str());
    if (lines.size() < 3) return false;
    LoadTLEData(lines);
    return true;
  } catch (...) {
    return false;
  }
}

bool TSatelliteModel::LoadTLEFromResource() {
  try {
    const auto blob = FindResource("DefGPSTLE");
    if (!blob) return false;
    const std::vector<std::string> lines =
        SplitLines(std::string_view(reinterpret_cast<const char*>(blob->data()), blob->size()));
    if (lines.size() < 3) return false;
    LoadTLEData(lines);
    return true;
  } catch (...) {
    return false;
  }
}

// Tries the sources in order and stops at the first that delivers, since each load appends to the
// list. If none does, the recorded source stays as it was.
void TSatelliteModel::LoadTLE(bool UseInternetData) {
  const auto used = [this](TElementSetSource Source, std::string Origin) {
    std::lock_guard lock(SatelliteLock);
    FElementSets.Source = Source;
    FElementSets.Origin = std::move(Origin);
  };
  // Without internet data only the download is left out; the cache and the built-in sets still serve.
  if (UseInternetData && LoadTLEFromInternet()) return used(TElementSetSource::Internet, FSources.Server);
  if (LoadTLEFromCache()) return used(TElementSetSource::Cache, FSources.CacheFile.string());
  if (LoadTLEFromResource()) used(TElementSetSource::BuiltIn, "");
}

TElementSetInfo TSatelliteModel::ElementSetInfo() const {
  std::lock_guard lock(SatelliteLock);
  return FElementSets;
}

std::string ElementSetText(const TElementSetInfo& Info, double NowUtc) {
  std::string which;
  switch (Info.Source) {
    case TElementSetSource::None:
      return "Element sets: not loaded yet";
    case TElementSetSource::Internet: {
      // The host alone: "https://celestrak.org" shows as "celestrak.org".
      const size_t scheme = Info.Origin.find("://");
      which = scheme == std::string::npos ? Info.Origin : Info.Origin.substr(scheme + 3);
      break;
    }
    case TElementSetSource::Cache:
      which = "saved copy";
      break;
    case TElementSetSource::BuiltIn:
      which = "built-in nominal";
      break;
  }
  char age[32];
  // Age of the newest set in days: an epoch of 2460000.5 seen at 2460003.0 gives "2.5".
  std::snprintf(age, sizeof age, "%.1f", (DateTimeToJulian(NowUtc) - Info.NewestEpochJulian));
  return "Element sets: " + which + ", " + age + " days old";
}

void TSatelliteModel::UpdateSatellitePositions() {
  UpdateSatellitePositions(UtcNow());
}

// FWorkList and FUsedPositions are reused between updates and not guarded by the lock. This method
// and BuildSatsInViewMessage must therefore not run on two threads at once.
void TSatelliteModel::UpdateSatellitePositions(double Time) {
  double lat, lon;
  std::vector<std::shared_ptr<TSatellite>>& list = FWorkList;
  {
    std::lock_guard lock(SatelliteLock);
    lat = FLatitude;
    lon = FLongitude;
    list.assign(SatelliteList.begin(), SatelliteList.end());
  }
  const double jd = DateTimeToJulian(Time);
  TGeodetic observer;
  SetObserver(observer, Time, 0, lon, lat);
  std::vector<vector>& used = FUsedPositions;
  used.clear();
  for (const auto& sat : list) {
    // Update comes first because the status depends on its new angles; only satellites that pass
    // both masks shape the dilutions.
    if (sat->Update(Time, jd, observer) && sat->GetStatus() == 2) used.push_back(sat->Position());
  }
  vector opos, ovel;
  ObserverPosVel(observer, opos, ovel, jd);
  CalcDOPs(used, opos, observer);
  ++FUpdateCount;
}

// Inverts the product of the geometry matrix with its own transpose; the square roots of the
// diagonal sums are the dilutions. With fewer than three positions, a failed inversion or an
// exception, they stay at kNoDop.
void TSatelliteModel::CalcDOPs(const std::vector<vector>& Positions, const vector& ObserverPos,
                               const TGeodetic& Observer) {
  double hdop = kNoDop, vdop = kNoDop, tdop = kNoDop, pdop = kNoDop;
  const int n = static_cast<int>(Positions.size());
  if (n > 2) {
    try {
      // Line-of-sight unit vectors in the observer's east-north-up frame, so that the horizontal and
      // vertical parts of the covariance are what their names say.
      const double sl = std::sin(Observer.lat), cl = std::cos(Observer.lat);
      const double st = std::sin(Observer.theta), ct = std::cos(Observer.theta);
      // The first index is the component (east, north, up, clock), the second the satellite, so
      // the product below has one row and column per component.
      TDoubleMatrix g(4, n, 0);
      for (int y = 0; y < n; ++y) {
        const double dx = Positions[y].x - ObserverPos.x;
        const double dy = Positions[y].y - ObserverPos.y;
        const double dz = Positions[y].z - ObserverPos.z;
        const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double e = (-st * dx + ct * dy) / r;
        const double nn = (-sl * ct * dx - sl * st * dy + cl * dz) / r;
        const double u = (cl * ct * dx + cl * st * dy + sl * dz) / r;
        g.SetItems(0, y, e);
        g.SetItems(1, y, nn);
        g.SetItems(2, y, u);
        // Clock term, the same for each satellite. Its sign affects only off-diagonal elements of
        // the inverse, which are not read.
        g.SetItems(3, y, -1.0);
      }
      std::unique_ptr<TDoubleMatrix> q = g.Transpose();
      q->MultInPlace(g);
      if (q->InvertInPlace() == TLinEquResult::leOk) {
        const double q00 = q->GetItems(0, 0), q11 = q->GetItems(1, 1), q22 = q->GetItems(2, 2), q33 = q->GetItems(3, 3);
        // A nearly singular geometry can leave negative or non-finite diagonals: no dilution then.
        if (q00 + q11 + q22 > 0 && q00 >= 0 && q11 >= 0 && q22 >= 0 && q33 >= 0 &&
            std::isfinite(q00 + q11 + q22 + q33)) {
          // With diagonals 0.5, 0.5, 3 and 2.25 the results are PDOP 2, TDOP 1.5, VDOP 1.73 and
          // HDOP 1, and the GDOP below becomes 2.5.
          pdop = std::sqrt(q00 + q11 + q22);
          tdop = std::sqrt(q33);
          vdop = std::sqrt(q22);
          hdop = std::sqrt(q00 + q11);
        }
      }
    } catch (...) {
      hdop = vdop = tdop = pdop = kNoDop;
    }
  }
  std::lock_guard lock(SatelliteLock);
  FHDOP = ClampValue(hdop, 0, kNoDop);
  FVDOP = ClampValue(vdop, 0, kNoDop);
  FTDOP = ClampValue(tdop, 0, kNoDop);
  FPDOP = ClampValue(pdop, 0, kNoDop);
  FGDOP = std::sqrt(FPDOP * FPDOP + FTDOP * FTDOP);
}

// Counts the satellites and prepares the data bytes for GetSatsInViewMessage. It must follow
// UpdateSatellitePositions to describe the new positions.
void TSatelliteModel::BuildSatsInViewMessage() {
  std::vector<std::shared_ptr<TSatellite>>& list = FWorkList;
  {
    std::lock_guard lock(SatelliteLock);
    list.assign(SatelliteList.begin(), SatelliteList.end());
  }
  int inView = 0, used = 0;
  for (const auto& sat : list) {
    if (sat->GetVisible()) ++inView;
    if (sat->GetIsUsed()) ++used;
  }
  uint8_t source;
  {
    std::lock_guard lock(SatelliteLock);
    FInView = inView;
    FUsed = used;
    // Remembered so that a change of source during the build can be noticed before the data is
    // stored.
    source = FMsgSource;
  }
  if (!FBuildMsg) FBuildMsg = std::make_unique<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  TN2kMessage& msg = *FBuildMsg;
  // Only the data bytes are kept from this message; the priority given here is replaced by the
  // caller's later.
  msg.StartMsg(source, 255, 6, 129540);
  msg.AddByte(255);  // SID
  msg.AddByte(252);  // range-residual mode and reserved bits
  // The count must match the records that follow. Both come from the same list and the same
  // GetVisible test, so positions must not change in between. With 22 in view, 18 are sent while
  // FInView still says 22.
  msg.AddByte(static_cast<uint8_t>(std::min(inView, kMaxSatsInMessage)));
  int written = 0;
  for (const auto& sat : list) {
    if (written >= kMaxSatsInMessage) break;
    if (!sat->GetVisible()) continue;
    msg.AddByte(sat->GetN2kPRN());
    // Angles go out in steps of 0.0001 rad, so 0.7854 is sent as 7854; the SNR steps of 0.01 turn
    // 47.65 into 4765.
    msg.Add2ByteDouble(sat->GetElevation(), 1e-4);
    msg.Add2ByteUDouble(sat->GetAtzimuth(), 1e-4);
    msg.Add2ByteDouble(sat->GetSNR(), 0.01);
    msg.Add4ByteDouble(sat->GetRangeResidual(), 1e-5);
    // The status takes the low four bits and the upper four are set to ones: a used satellite
    // gives 0xF2.
    msg.AddByte(static_cast<uint8_t>(0xF0 | (sat->GetStatus() & 0x0F)));
    ++written;
  }
  msg.EndMsg();
  const auto data = msg.Data();
  std::lock_guard lock(SatelliteLock);
  if (source != FMsgSource) return;  // the row changed its source meanwhile: the next update builds for it
  FMsgData.assign(data.begin(), data.end());
  FHasMessage = true;
}

void TSatelliteModel::ThreadLoop(std::stop_token Stop, bool UseInternetData) {
  using clock = std::chrono::steady_clock;
  double period;
  {
    std::lock_guard lock(SatelliteLock);
    period = EffectiveUpdatePeriod(FUpdatePeriod);
  }
  // Waits in slices of 50 ms so that a stop is noticed quickly; the delay is rounded up, 120 ms
  // becoming three slices.
  for (int waited = 0; waited < FSources.StartDelayMs && !Stop.stop_requested(); waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (Stop.stop_requested()) return;
  try {
    LoadTLE(UseInternetData);
  } catch (...) {
  }
  // Says that loading has ended, not that it found sets; it is also set after an exception.
  FLoaded = true;
  auto lastUpdate = clock::now();
  auto lastPeriodRead = clock::now();
  bool first = true;
  while (!Stop.stop_requested()) {
    const auto now = clock::now();
    if (now - lastPeriodRead >= std::chrono::seconds(1)) {
      std::lock_guard lock(SatelliteLock);
      period = EffectiveUpdatePeriod(FUpdatePeriod);
      lastPeriodRead = now;
    }
    // The first update follows the loading at once instead of after a full period. If the period
    // is zero or negative nothing is calculated, and first stays set, so a later positive period
    // also acts at once.
    if (period > 0 && (first || std::chrono::duration<double>(now - lastUpdate).count() > period)) {
      // An exception leaving the thread function would end the program. Here it costs one update,
      // and the loop tries again after the next period.
      try {
        UpdateSatellitePositions();
        BuildSatsInViewMessage();
      } catch (...) {
      }
      first = false;
      // Taken after the work, so the period is the pause between updates and a slow one does not
      // cause a burst.
      lastUpdate = clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// ---- The program's model and the main window's calls

TSatelliteModel& Satellites() {
  // Created at the first call and destroyed at program exit, where its destructor stops the
  // updater.
  static TSatelliteModel model;
  return model;
}

void StartSatellites(bool UseInternetData, double Longitude, double Latitude) {
  Satellites().StartSatellites(UseInternetData, Longitude, Latitude);
}
void StopSatellites() {
  Satellites().StopSatellites();
}
void SetSatelliteObserver(double Longitude, double Latitude) {
  Satellites().SetSatelliteObserver(Longitude, Latitude);
}
void SetSatelliteUpdatePeriod(double Seconds) {
  Satellites().SetSatelliteUpdatePeriod(Seconds);
}
void SetSatelliteSNRMask(double dB) {
  Satellites().SetSatelliteSNRMask(dB);
}
void SetSatelliteElevationMask(double Radians) {
  Satellites().SetSatelliteElevationMask(Radians);
}
int GetSatellitesUsedCount() {
  return Satellites().GetSatellitesUsedCount();
}
void GetSatelliteDOPs(double& HDOP, double& VDOP, double& TDOP, double& PDOP, double& GDOP) {
  Satellites().GetSatelliteDOPs(HDOP, VDOP, TDOP, PDOP, GDOP);
}
bool GetSatsInViewMessage(uint8_t Source, TN2kMessagePtr& Message, uint8_t Priority) {
  return Satellites().GetSatsInViewMessage(Source, Message, Priority);
}

double ApplySatelliteDisplaySettings(double PeriodSeconds, double ElevationMaskRad, double SNRMaskDb) {
  // A mask above 1 rad, about 57 degrees, is replaced by 10 degrees: a stored 15 becomes 0.1745
  // rad. The caller gets this value back, before the setter applies its own limits.
  if (std::fabs(ElevationMaskRad) > 1) ElevationMaskRad = 10 * kDeg;
  SetSatelliteUpdatePeriod(PeriodSeconds);
  SetSatelliteElevationMask(ElevationMaskRad);
  SetSatelliteSNRMask(SNRMaskDb);
  return ElevationMaskRad;
}

}  // namespace tidewell
