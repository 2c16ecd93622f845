#pragma once

// The table of every NMEA 2000 message the simulator can send: one sendable row per message with its name (which
// also names the row's persisted settings), options page, PGN, default period, priority and source slot S1..S6,
// and how its message is built: fields bound to data sources by LinkID (the main window's value frames and the
// equipment frames' items), constants, or one of the build callbacks below.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "messages/data_source.h"
#include "messages/raw_message.h"

namespace tidewell {

class TN2kPGNOptionsList;
class TFramePGNOptions;

enum class TN2kBindKind {
  Link,            // the source registered under Link
  Const,           // a constant number
  ConstNA,         // not available
  Date1970,        // "SystemDate1970"
  TimeUTC,         // "SystemTimeUTC"
  Optional,        // the row's optional value
  LinkMinusOptional,
  LocalOffsetMinutes,  // the local offset from UTC at set-up, minutes
  LinkTimes,       // Link times Value (a constant)
  LinkTimesLink2,  // Link times Link2 times Value (a constant)
};

struct TN2kFieldBinding {
  uint16_t Field = 0;
  TN2kBindKind Kind = TN2kBindKind::Link;
  std::string Link;
  double Value = 0;
  std::string Link2;
};

struct TN2kOptionalValue {
  std::string Name, Hint;
  int Decimals = 0;
  double Min = 0, Max = 0, Initial = 0;
  bool Shown = true;
};

// Which build callback makes the message of a row without bindings.
enum class TN2kRowBuilder {
  None,
  NavigationInfo,
  SatsInView,
  ApparentWind,
  ACInputStatus,
  WindlassControlStatus,
  WindlassOperatingStatus,
  WindlassMonitoringStatus,
  BinaryBank,  // handed to the binary bank frame, which binds it
};

struct TN2kOutputRowEntry {
  std::string Name;     // persisted name
  std::string FormerName;  // the name its settings were stored under before, read once when Name has none
  std::string Caption;  // shown instead of the name when set
  std::string Page;     // "ColumnPanelNavigation", ...
  uint32_t PGN = 0;
  double Period = 1;    // seconds
  int Priority = 6;
  int SourceSlot = 1;   // 1..6 for S1..S6
  int FixedOption = -1;
  TN2kRowBuilder Builder = TN2kRowBuilder::None;
  bool HasOptional = false;
  TN2kOptionalValue Optional;
  std::vector<TN2kFieldBinding> Bindings;
  std::vector<std::string> LinkObjects;  // the frames the row tells about: "Engine1", "Line1", ...
};

// The 77 rows in send order.
std::vector<TN2kOutputRowEntry> N2kOutputRows();

// The source addresses of S1..S6: 100..105, or 13, 14, 16, 17, 18, 19 when there are simulated devices and the
// first one's source is not 100.
void N2kOutputSources(bool HaveDevices, int FirstDeviceSource, int Sources[6]);

// The data source of a LinkID (FindDataSource in the program).
using TFindSource = std::function<IDataSourcePtr(const std::string& LinkID)>;

// Build callbacks the rows with a builder use, and the frames rows link to, filled by the main window.
struct TN2kRowBuilders {
  std::function<void(TFramePGNOptions& Row, uint8_t Source, IRawMessagePtr& Msg, TN2kRowBuilder Which,
                     uint8_t Priority, uint8_t Destination)>
      Build;
  // The frame a row's link names ("Engine1", "Line2", ...); none for a name it does not know.
  std::function<void*(const std::string& Name)> FindObject;
};

// The system date ("SystemDate1970": whole days from 1970-01-01 to the current UTC date) and time
// ("SystemTimeUTC": seconds since UTC midnight) as named sources of the process registry, found by FindDataSource
// and offered by ListDataSources. SetupN2kMessages registers them first; once registered they stay.
void RegisterSystemDateTimeSources();

// SetupN2kMessages: every row of the table added to the list in order, its MessageOut bound (rows without a
// builder), optional values, captions, fixed options and linked frames set. Devices must exist before this runs, so the rows find
// their sources. Returns the rows in table order.
std::vector<TFramePGNOptions*> SetupN2kMessages(TN2kPGNOptionsList& List, bool HaveDevices, int FirstDeviceSource,
                                                const TFindSource& Find, const TN2kRowBuilders& Builders);

// ---- Build callbacks' messages ----

// 129540 satellites in view: the satellite model's message prepared for Source, at the row's Priority; none while
// the model has none for it (asked for another source, the model drops its prepared message and builds one for
// that source next).
IRawMessagePtr BuildSatsInViewMsg(uint8_t Source, uint8_t Priority);

// 130306 apparent wind: SID 0, speed 0.01 m/s, angle wrapped to [0, 2 pi) 0.0001 rad, reference 2 with the
// reserved bits set (0xFA), two bytes 0xFF. A disabled side is NA.
IRawMessagePtr BuildApparentWindMsg(uint8_t Source, uint8_t Priority, uint8_t Destination, double AWS, bool AWSEnabled,
                                    double AWA, bool AWAEnabled);

struct TACLineValues {
  bool LineEnabled = false;
  int LineNumber = 0;
  double Voltage = 0, Current = 0, Frequency = 0, BreakerSize = 0;
  bool VoltageEnabled = true, CurrentEnabled = true, FrequencyEnabled = true, BreakerSizeEnabled = true;
};
// The power factor of every simulated AC line: its real power (127503, and the phase power of 127744-127746) is
// V*I*ACPowerFactor, its reactive power V*I*sin(acos ACPowerFactor).
inline constexpr double ACPowerFactor = 0.9;

// 127503 AC input status over the enabled lines; real power V*I*PF, reactive V*I*sin(acos PF), PF 0.9. A value
// whose cell is disabled (the instance too) is not available.
IRawMessagePtr BuildACInputStatusMsg(uint8_t Source, uint8_t Priority, uint8_t Destination, int Instance,
                                     const TACLineValues Lines[3], bool InstanceEnabled = true);

// 129284 navigation data towards the waypoint: distance and bearing from the position (degrees) to the waypoint
// (radians, as its cells hold it), the waypoint's latitude and longitude (not available while its cell is
// disabled); SID 5; every other field not available.
struct TNavigationInfoValues {
  double LatDeg = 0, LonDeg = 0;
  double WPLatitude = 0, WPLongitude = 0;  // radians
  bool WPLatitudeEnabled = true, WPLongitudeEnabled = true;
};
IRawMessagePtr BuildNavigationInfoMsg(uint8_t Source, uint8_t Priority, uint8_t Destination,
                                      const TNavigationInfoValues& Values);

// The windlass messages' shared sequence ID: 0 .. 252, then 0 again (253 and 254 are reserved codes). Read and
// advanced by the sender thread and by a row's immediate send.
class TWindlassSequence {
 public:
  uint8_t Current() const { return FSID.load(std::memory_order_relaxed); }
  void Advance() {
    const uint8_t s = FSID.load(std::memory_order_relaxed);
    FSID.store(s >= 252 ? 0 : static_cast<uint8_t>(s + 1), std::memory_order_relaxed);
  }

 private:
  std::atomic<uint8_t> FSID{0};
};

// What the three windlass status messages tell.
struct TWindlassValues {
  int Instance = 0;
  bool InstanceEnabled = true;  // the instance cell sends
  int Run = 0;               // 0 stop, 1 down (paying out), 2 up (hauling)
  bool RunEnabled = true;    // the run cell sends; off, the run state and what follows from it are not available
  double RodeCount = 0;      // m
  bool RodeEnabled = true;   // the rode cell sends
  double RodeMax = 100;      // the rode slider's maximum: the end of the rode, m
  double RunTime = 0;        // total motor time, s
};
// 128776: direction with the reserved bits set, speed 50 % while moving, power enable on, timeout 0.75 s, no
// control events.
IRawMessagePtr BuildWindlassControlStatusMsg(uint8_t Source, uint8_t Priority, uint8_t Destination, uint8_t SID,
                                             const TWindlassValues& Values);
// 128777: motion, rode count, line speed (1.7 m/s down, 1.35 m/s up), docked at rode 0 or less, end of rode at
// the slider's maximum.
IRawMessagePtr BuildWindlassOperatingStatusMsg(uint8_t Source, uint8_t Priority, uint8_t Destination, uint8_t SID,
                                               const TWindlassValues& Values);
// 128778: no events, 24 V, motor current (50.5 A down, 93.2 A up), total motor time in minutes. The caller
// advances the sequence after this one.
IRawMessagePtr BuildWindlassMonitoringStatusMsg(uint8_t Source, uint8_t Priority, uint8_t Destination, uint8_t SID,
                                                const TWindlassValues& Values);

}  // namespace tidewell
