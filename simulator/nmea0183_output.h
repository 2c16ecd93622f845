#pragma once

// The NMEA 0183 sentences the simulator sends while Run is on: the rapid heading set at its own period and the
// once-a-second set, each sentence behind its own option, and the send timer's schedule that keeps the rapid
// set's phase. Built from a snapshot of the values (TNMEA0183OutputValues) the main window gathers from its
// frames and the vessel model, so building needs no window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "messages/nmea0183_msg.h"

namespace tidewell {

// A value with its frame's "enabled for sending" (EnabledExt) flag. SI units, radians.
struct TNMEA0183Value {
  double Value = 0;
  bool Enabled = true;
};

struct TNMEA0183OutputValues {
  int64_t UtcMicroseconds = 0;  // the current UTC time (Unix epoch)
  int LocalOffsetSeconds = 0;   // local time - UTC at that instant
  // Heading set.
  TNMEA0183Value CompassHeading;  // true - deviation - variation
  TNMEA0183Value Deviation;
  TNMEA0183Value Variation;
  double TrueHeading = 0;         // the model's heading
  TNMEA0183Value TrueHeadingFrame;  // enabled flag of the heading frame
  // Position and motion.
  double LatitudeDeg = 0;
  double LongitudeDeg = 0;
  double SOG = 0;  // the model's
  double COG = 0;
  TNMEA0183Value SOGFrame, COGFrame;
  TNMEA0183Value SOW;  // "DataSourceSOW"
  TNMEA0183Value ROT;
  TNMEA0183Value GNSSMethod;
  double NumberOfSatellites = 0;
  TNMEA0183Value HDOP;
  TNMEA0183Value Altitude;
  // Engine, rudder, water, wind.
  double Engine1RPM = 0;
  TNMEA0183Value Rudder;
  TNMEA0183Value WaterTemperature;  // K
  TNMEA0183Value Depth;        // the depth cell: below the reference the depth row's offset names
  TNMEA0183Value DepthOffset;  // the depth row's reference: + transducer to surface, - transducer to keel
  TNMEA0183Value WindSpeed, WindDirection;
  TNMEA0183Value AWS, AWA;
  // Track following: BWR only while a track is set.
  bool TrackSet = false;
  bool FollowTrack = false;
  double NextPointLatDeg = 0, NextPointLonDeg = 0;
  double BearingToNextPoint = 0;  // true, radians
  double DistToNextTrackPointRemaining = 0;  // m
  int NextPointIndex = 0;
};

// The options of the two sets, defaults as the options window has them.
struct TNMEA0183OutputOptions {
  int RapidDelayMs = 1000;  // "EditNMEA0183RapidDelay", 50 to 2000
  bool SendHDG = true, SendHDT = false;
  bool SendBWR = false, SendGLL = false, SendRMC = true, SendGGA = false, SendVTG = false, SendZDA = false;
  bool SendVHW = true, SendRPM = true, SendRSA = false, SendMTW = false, SendDPT = false, SendMWD = true;
  bool SendMWV = true, SendMWVR = true, SendVWR = false, SendROT = false;
};

// Builds the sentences and hands each finished one to Send.
class TNMEA0183Output {
 public:
  using TSend = std::function<void(const std::shared_ptr<TNMEA0183Msg>& Msg)>;
  // Source: "NMEA0183", or "N2k" when NMEA 0183 shares the NMEA 2000 port (" out" is appended).
  TNMEA0183Output(std::string Source, TSend Send);
  void SetSource(std::string Source) { FSource = std::move(Source) + " out"; }

  void SendNMEA0183RapidMessages(const TNMEA0183OutputValues& v, const TNMEA0183OutputOptions& o);
  void SendNMEA0183Messages(const TNMEA0183OutputValues& v, const TNMEA0183OutputOptions& o);

  bool MWVSwitch = false;

 private:
  std::shared_ptr<TNMEA0183Msg> Start(std::string_view id) const;
  void Finish(const std::shared_ptr<TNMEA0183Msg>& m) const;
  std::string FSource;
  TSend FSend;
};

// "hhmmss.zz" of a UTC time: hundredths of a second, zero-padded.
std::string NMEA0183TimeText(int64_t UtcMicroseconds);
// "ddMMyy".
std::string NMEA0183DateText(int64_t UtcMicroseconds);
// The local offset from UTC in seconds at that instant (the time zone in force then).
int LocalOffsetAt(int64_t UtcMicroseconds);

// The send timer's schedule on seconds of its stopwatch: the rapid set keeps its phase when a tick comes late
// (the watch restarts at the surplus), the once-a-second tick catches up without bursts.
class TNMEA0183SendSchedule {
 public:
  // Run start: the rapid watch restarts and the next second is one second ahead.
  void Start(double now);
  // True when the rapid set is due at now (delay in seconds).
  bool RapidDue(double now, double delay);
  // True when the once-a-second set is due at now.
  bool SecondDue(double now);
  // The moment the next set falls due (the earlier of the two), for a timer that wakes only then.
  double NextDue(double delay) const;

 private:
  double FRapidStart = 0;
  double FNextSend = 1;
};

}  // namespace tidewell
