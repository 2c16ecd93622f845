#pragma once

// The engine of the main window: its value cells, the engines, the simulated devices and the NMEA 2000 output
// table, the vessel model's motion pass, the NMEA 0183 send pass, Run and the ordered shutdown. The window
// drives it with its timers and only shows and edits the cells.

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulator/binary_bank.h"
#include "simulator/engine_frame.h"
#include "simulator/equipment_frames.h"
#include "simulator/equipment_simulation.h"
#include "simulator/helm_controls.h"
#include "simulator/main_frames.h"
#include "simulator/n2k_message_handlers.h"
#include "simulator/n2k_output_table.h"
#include "simulator/nmea0183_output.h"
#include "simulator/parameter_menu.h"
#include "simulator/program_options.h"
#include "simulator/simulator_box.h"
#include "simulator/simulator_run.h"
#include "simulator/track_follower.h"
#include "simulator/vessel_model.h"

namespace tidewell {

class TN2kPGNOptionsList;
class TOptionSet;
class TN2kSimulatorDevices;
class TNMEA2000MessageSender;
class TFramePGNOptions;
class TRawMessages;

struct TSimulatorMainHooks {
  TRunHooks Run;
  // The communication line of a port status row ("Msg buffer: ...").
  std::function<void(bool Nmea0183, const std::string& Text)> ShowCommStatus;
  // The simulator box's window side (options window answers, caption, probe timer).
  TBoxHooks Box;
  // A port thread queued a box reply: the window posts itself message 1129 (any thread; only posts).
  std::function<void()> CommandResponseReady;
};

class TSimulatorMain {
 public:
  // Needs the process tables (data types, data sources, value frames, PGN database) and the wiring
  // (CreateProtocolHandlers). ControlDataFolder: where "ControlData.txt" is looked for; StartSender false leaves
  // the sender thread unstarted (tests).
  // The simulated devices come from the option "Devices" (the six built-in devices when it is empty).
  TSimulatorMain(TOptionSet& Options, TSimulatorMainHooks Hooks, std::filesystem::path ControlDataFolder,
                 bool StartSender = true);
  ~TSimulatorMain();

  TMainFrames Frames;
  TFrameEngine Engine1, Engine2, Generator1, Generator2;
  std::array<TFrameEngine*, 4> Engines() { return {&Engine1, &Engine2, &Generator1, &Generator2}; }
  // The equipment panels' cells, registered under "AC1.Instance", "AC1.Line1.Voltage", "DC1.Type",
  // "Charger1.Instance", "Battery1.Voltage" .. "Battery8.Voltage", "Tank1.Level" .. and bound to their rows. The
  // AC bus and the two binary banks also build their rows' messages.
  TFrameAC AC1;
  TFrameDC DC1;
  TFrameCharger Charger1;
  std::array<TFrameBattery, 8> Batteries;
  std::array<TFrameTank, 8> Tanks;
  TFrameBinaryBank BinaryBank1, BinaryBank2;
  // Tanks, start battery, windlass and thruster, advanced by every motion pass, over the cells above (tanks 1
  // to 4, battery 2) and the main frames; the window gives the settings ("Tanks and batteries are time based",
  // the windlass options and run time) and the at-anchor hooks.
  TEquipmentSimulation Equipment;
  // Controls listening to the bus ("Listen NMEA2000").
  TN2kMessageHandlers MessageHandlers;
  // The value controls' context menu and the throttle rules that go with listening.
  TParameterMenu ParameterMenu{MessageHandlers, Engine1, Engine2};
  // The throttles, their lock, the automatic gears and the altitude bar with its elevator.
  THelmControls Helm{Engine1, Engine2, ParameterMenu.Throttles, MessageHandlers};
  // Receive threads: an NMEA 2000 message from any port. Nothing happens while Run is off (the bytes are still
  // read by the port threads).
  void N2kMessageReceived(const IRawMessagePtr& Msg);
  // The 25 ms tick on the GUI thread: the values received since the last tick are written into their controls.
  size_t RunPendingMessageHandlers() { return MessageHandlers.RunPending(); }
  // Receive threads: a sentence from any port. Recorded only while Run is on, recording of received NMEA 0183
  // is on and a console or the message list is open; NMEA 2000 likewise with its own switch.
  void N0183MessageReceived(const IRawMessagePtr& Msg);
  // The received-message recording switches, sampled from the options at Run start and by ApplyOptions.
  std::atomic<bool> RecordReceivedN2k{false};
  std::atomic<bool> RecordReceivedNMEA0183{false};
  // The message store of recorded messages (RawMessages), of the option "MaxSavedMessages" capacity.
  TRawMessages& RawMessagesStore() { return *FRawMessages; }
  // The simulator box on the NMEA 2000 port and the port probe.
  TSimulatorBox& Box() { return FBox; }
  // Where "Deviations.json" is read from (the program's folder; empty: the current folder).
  std::filesystem::path ProgramFolder;

  // The main window's own edits.
  int YawSetting = ysAutomatic;
  double SpeedMultiplier = 1.0;
  // "Yaw setting" changed: automatic yaw (0) is the model's, and its cell read-only; the model step runs.
  void SetYawSetting(int Value);
  // The GPS receiver's settings: the satellite model's counts and dilutions replace the hand-set values while
  // UseGPSCalculatedValues is on; the model's update period (s), elevation mask (rad) and SNR mask (dB).
  bool UseGPSCalculatedValues = false;
  double SatelliteUpdatePeriod = 1;
  double SatelliteElevationMask = 10 * 3.14159265358979323846 / 180;
  double SatelliteSNRMask = 0;

  // The display pass's GPS steps: the satellite values or the GDOP from the hand-set PDOP and TDOP, then the
  // model's settings (an elevation mask beyond 1 rad comes back as 10 degrees).
  void SatelliteDisplayStep();

  // The model step (SBSpeedChange): speeds, course and rate of turn from the cells, written back.
  void SBSpeedChange();
  // TimerMotion: dt seconds since the last pass.
  void MotionPass(double dt);
  // TimerSendMessages: now = seconds of the send watch.
  void SendPass(double now);
  // When the send pass next has work (seconds of the send watch): the next sentence set or box request. The
  // window's send timer sleeps until then instead of waking every millisecond.
  double NextSendPassDue() const;
  // The heading cell changed: the model's heading, deviation and compass heading follow.
  void TrueHeadingChanged();
  // The settings are loaded: the deviation and the compass heading are derived from the loaded heading, deviation
  // and variation (a compass heading saved with the settings never stands for them); a variation date never set
  // (0, 1970-01-01) becomes today; from now on a change of the variation dates it today.
  void SettingsLoaded();
  // The options are loaded, the window's saved values not yet: the engines and the throttles take their maximum
  // speeds from the options, so that a saved engine speed above the built-in maximum loads as it was saved.
  void OptionsLoaded();
  // The options apply (at the first show and whenever the options window closed): the snapshot the motion pass
  // reads, recording switches, device list and alert handler sources, engine and rudder ranges, UDP settings (a Run
  // left with nothing open stops, through the Run hooks' StopRun).
  void ApplyOptions();
  TOptionSet& Options() { return FOptions; }
  const TSimulatorOptions& Settings() const { return FSettings; }

  // Run on or off; returns the state the Run switch must show.
  bool ActionRunExecute(bool Checked, double now);
  // "Disable sending" on or off: the send routines send nothing while it is on, and a simulator box in use is
  // told at once which sources it still serves (none while disabled).
  void ActionDisableSendingExecute(bool Checked);
  bool Running() const { return FRun.Running(); }
  TSimulatorRun& Run() { return FRun; }

  // The values of the sentences now.
  TNMEA0183OutputValues SentenceValues() const;

  // The vessel's position and heading as other windows read and set them (the at-anchor window, the satellite
  // model). Latitude and longitude in degrees: a write moves the model's position and writes the position cell
  // and the satellite observer. The true heading in radians: a write is wrapped to [0, 2pi) and goes through the
  // heading cell, whose change derives deviation and compass heading. The magnetic heading is the compass heading
  // cell's value, read only. Values that are not finite are not taken.
  double Latitude() const { return FLat; }
  void SetLatitude(double Deg);
  double Longitude() const { return FLon; }
  void SetLongitude(double Deg);
  double TrueHeading() const { return FState.TrueHeading; }
  void SetTrueHeading(double Rad);
  double MagneticHeading() const;
  // A window that moves the vessel itself (at anchor): the position in degrees and the true heading in radians,
  // written into the cells so that everything sent follows.
  void SetPositionAndHeading(double LatDeg, double LonDeg, double HeadingRad);
  // The at-anchor simulation takes over: both throttles to zero.
  void StopThrottles();
  // The position the latitude and longitude cells hold, in degrees (folded and wrapped as Run takes it).
  void CellPosition(double& LatDeg, double& LonDeg) const;
  // The model takes its position from the cells (the first show, once they hold their saved values).
  void TakePositionFromCells();

  // Track following. The track the options chose (on the first show, window activation and the options' OK):
  // a new track after an old one starts at the first point, forwards; without a track following stops. True
  // when there is a track to follow.
  bool TrackChanged(ITrackPtr Track);
  // "Follow track" on: the vessel jumps to the current point and heads for the next; off: the position is taken
  // from the cells again.
  void ActionFollowTrackExecute(bool On);
  TTrackFollower& TrackFollower() { return FTrack; }
  // The track information line ("Next point: ...", empty while not following).
  std::string TrackInfo() { return FTrack.Info(FLat, FLon); }
  // The window's periodic update: the heading and position cells' read-only and enabled states while the
  // at-anchor window steers or a track is followed.
  void RunUpdate(bool AtAnchor);

  double LatitudeDeg() const { return FLat; }
  double LongitudeDeg() const { return FLon; }
  const TVesselState& State() const { return FState; }
  // The output table's rows, in the order of N2kOutputRows().
  const std::vector<TFramePGNOptions*>& Rows() const { return FRows; }
  TN2kPGNOptionsList& RowList() { return *FRowList; }
  TN2kSimulatorDevices& Devices() { return *FDevices; }
  TNMEA2000MessageSender* Sender() { return FSender.get(); }

  // Stops Run, the sender, the port and handler threads (in that order), before the windows go.
  void Shutdown();

 private:
  // The hooks the window gave, with the sender's pause and the devices' claims filled in where it gave none.
  TRunHooks MakeRunHooks(TRunHooks Given);
  TBoxHooks MakeBoxHooks(TBoxHooks Given);
  void SampleRecordingSwitches();
  void TakePositionFromFrames();
  // A write that calls no listeners (a data-source write: "ControlData.txt", a group-function command, the
  // received-value write-back) may have changed the heading, the deviation or the variation: the derived cells
  // follow as if the cell's change handler had run.
  void FollowHeadingSources();
  void MovePosition(double Distance, double Course);
  void WritePosition();
  void SetupEquipment();
  TFramePGNOptions* EquipmentRow(TEquipmentRow Row) const;
  void SetupEquipmentFrames();
  // The build callbacks of the rows without bindings (sender thread, and a row's immediate send).
  void BuildRowMessage(uint8_t Source, IRawMessagePtr& Msg, TN2kRowBuilder Which, uint8_t Priority,
                       uint8_t Destination);
  TWindlassValues WindlassValues() const;
  void JumpToCurrentPoint();
  void HeadToNextPoint();
  void ApplyTrackValues();
  void AdvanceTrackPoint();
  // The running pass while following: the distance still to go, the points passed, the heading offset by the
  // drift so that the course points at the next point. Returns the step (m).
  double FollowTrackStep(double dt);

  TOptionSet& FOptions;
  TSimulatorOptions FSettings;
  void ApplyEngineMaxSpeeds();
  // The cells the motion pass reads and writes every 10 ms, looked up once.
  struct TMotionCells {
    TFrameSimulatorValue *TrueHeading, *Rudder, *Yaw, *CurrentSpeed, *CurrentDirection, *WindSpeed, *WindDirection,
        *COG, *SOW, *SOG, *ROT, *LatitudeDelta, *LongitudeDelta, *LatLonTimeDelta, *Latitude, *Longitude, *AWS, *AWA,
        *Deviation, *Variation, *CompassHeading;
  } FC{};
  // The heading, deviation and variation the derived cells were last computed from.
  struct THeadingSources {
    double TrueHeading, Deviation, Variation;
  } FDerivedFrom{};
  TSimulatorMainHooks FHooks;
  TSimulatorRun FRun;
  TSimulatorBox FBox;
  std::unique_ptr<TRawMessages> FRawMessages;
  TVesselState FState;
  double FLat = 0, FLon = 0, FLastLat = 0, FLastLon = 0, FMoveElapsed = 0;
  bool FInHeadingChange = false;
  // The model writes its own position into the cells: their change is not a position the user gave.
  bool FWritingPosition = false;
  bool FSettingsLoaded = false;
  std::unique_ptr<TN2kSimulatorDevices> FDevices;
  std::unique_ptr<TN2kPGNOptionsList> FRowList;
  // The output table's rows in table order. They are the program's own rows of FRowList, which keeps them as
  // long as it lives (the options window never removes them), so these pointers hold.
  std::vector<TFramePGNOptions*> FRows;
  // The status rows whose period the equipment sets, by TEquipmentRow.
  std::array<TFramePGNOptions*, 5> FEquipmentRows{};
  // The depth row (PGN 128267), whose reference DPT sends as its offset.
  TFramePGNOptions* FDepthRow = nullptr;
  std::unique_ptr<TNMEA2000MessageSender> FSender;
  // Shared by the three windlass messages; advanced after the monitoring message.
  TWindlassSequence FWindlassSID;
  TTrackFollower FTrack;
  TNMEA0183Output FOutput;
  TNMEA0183SendSchedule FSchedule;
  TControlDataFile FControlData;
  bool FShutDown = false;
};

}  // namespace tidewell
