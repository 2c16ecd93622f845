#include "simulator/form_main_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "foundation/geodesy.h"
#include "messages/data_source_registry.h"
#include "messages/nmea0183_text.h"
#include "node/com_send_thread.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/nmea2000_handler.h"
#include "node/command_handler.h"
#include "messages/raw_messages.h"
#include "node/n2k_devices.h"
#include "node/n2k_message_sender.h"
#include "node/n2k_pgn_options_list.h"
#include "node/n2k_simulator_device.h"
#include "node/n2k_simulator_devices.h"
#include "node/option_set.h"
#include "node/options_devices.h"
#include "simulator/n2k_output_table.h"
#include "simulator/satellites.h"

namespace tidewell {

namespace {

constexpr double kRadToDeg = 180 / std::numbers::pi;
constexpr double kDegToRad = std::numbers::pi / 180;

TNMEA0183Value Of(const TFrameSimulatorValue& f) {
  return {f.GetValue(), f.GetEnabledExt()};
}

// Whole days from 1970-01-01 to the local date now: the value of a date cell.
double LocalToday() {
  const int64_t us = ProcessClock().UtcMicroseconds();
  const int64_t local = us / 1000000 + LocalOffsetAt(us);
  return static_cast<double>(local >= 0 ? local / 86400 : (local - 86399) / 86400);
}

void RegisterFrames(const std::vector<TFrameSimulatorValue*>& frames) {
  for (TFrameSimulatorValue* f : frames) DataSourceForValueFrame(f);
}

}  // namespace

TSimulatorMain::TSimulatorMain(TOptionSet& Options, TSimulatorMainHooks Hooks, std::filesystem::path ControlDataFolder,
                               bool StartSender)
    : FOptions(Options),
      FSettings(SimulatorOptionsFrom(Options)),
      FHooks(std::move(Hooks)),
      FRun(Options, MakeRunHooks(FHooks.Run)),
      FBox(Options, MakeBoxHooks(FHooks.Box)),
      FOutput("NMEA0183", [](const std::shared_ptr<TNMEA0183Msg>& m) { SendNMEA0183Message(m); }),
      FControlData(std::move(ControlDataFolder), std::filesystem::file_time_type::clock::now(),
                   [](const std::string& line) { ApplyDataSourceValue(line); }) {
  // Cells first: every handler below uses them.
  FC.TrueHeading = &Frames["TrueHeading"];
  FC.Rudder = &Frames["Rudder"];
  FC.Yaw = &Frames["Yaw"];
  FC.CurrentSpeed = &Frames["CurrentSpeed"];
  FC.CurrentDirection = &Frames["CurrentDirection"];
  FC.WindSpeed = &Frames["WindSpeed"];
  FC.WindDirection = &Frames["WindDirection"];
  FC.COG = &Frames["COG"];
  FC.SOW = &Frames["SOW"];
  FC.SOG = &Frames["SOG"];
  FC.ROT = &Frames["ROT"];
  FC.LatitudeDelta = &Frames["LatitudeDelta"];
  FC.LongitudeDelta = &Frames["LongitudeDelta"];
  FC.LatLonTimeDelta = &Frames["LatLonTimeDelta"];
  FC.Latitude = &Frames["Latitude"];
  FC.Longitude = &Frames["Longitude"];
  FC.AWS = &Frames["AWS"];
  FC.AWA = &Frames["AWA"];
  FC.Deviation = &Frames["Deviation"];
  FC.Variation = &Frames["Variation"];
  FC.CompassHeading = &Frames["CompassHeading"];
  // The compass heading is the true heading less the deviation and the variation, and nothing else: a value written
  // into it (a control-data line, a group-function command, the user's typing) would put HDG and the magnetic
  // heading out of step with HDT for as long as the true heading stands still. Such writes are refused.
  FC.CompassHeading->SetWritable(false);
  FC.CompassHeading->SetReadOnly(true);
  Engine1.SetHasTransmission(true);
  Engine1.SetEngineSettings("Engine1", 0);
  Engine2.SetHasTransmission(true);
  Engine2.SetEngineSettings("Engine2", 1);
  Generator1.SetEngineSettings("Generator1", 2);
  Generator2.SetEngineSettings("Generator2", 3);
  for (TFrameEngine* e : Engines()) RegisterFrames(e->Frames());

  // The ports are named (not opened) from the start.
  FRun.SetPortSettingsQuietly();
  // Devices precede the rows: a row links to the device at its source when it is made.
  FDevices = LoadSimulatorDevices(FOptions.Text("Devices"));
  InstallN2kSimulatorDevices(FDevices.get());
  FRowList = std::make_unique<TN2kPGNOptionsList>();
  SetN2kPGNOptionsList(FRowList.get());
  const uint8_t first = FDevices->DeviceCount() > 0 ? FDevices->Device(0)->Source() : 100;
  SetupEquipmentFrames();
  TN2kRowBuilders builders;
  builders.Build = [this](TFramePGNOptions&, uint8_t Source, IRawMessagePtr& Msg, TN2kRowBuilder Which,
                          uint8_t Priority, uint8_t Destination) {
    BuildRowMessage(Source, Msg, Which, Priority, Destination);
  };
  builders.FindObject = [this](const std::string& Name) -> void* {
    const std::pair<const char*, TFrameEngine*> engines[] = {
        {"Engine1", &Engine1}, {"Engine2", &Engine2}, {"Generator1", &Generator1}, {"Generator2", &Generator2}};
    for (const auto& [name, engine] : engines)
      if (Name == name) return engine;
    for (size_t i = 0; i < AC1.Lines.size(); ++i)
      if (Name == "Line" + std::to_string(i + 1)) return &AC1.Lines[i];
    return nullptr;
  };
  FRows = SetupN2kMessages(
      *FRowList, FDevices->DeviceCount() > 0, first, [](const std::string& link) { return FindDataSource(link); },
      builders);
  {
    // The binary banks bind their own rows.
    const std::vector<TN2kOutputRowEntry> entries = N2kOutputRows();
    TFrameBinaryBank* banks[] = {&BinaryBank1, &BinaryBank2};
    size_t next = 0;
    for (size_t i = 0; i < entries.size() && i < FRows.size() && next < 2; ++i)
      if (entries[i].Builder == TN2kRowBuilder::BinaryBank) banks[next++]->CreateBinaryStatusBank(FRows[i]);
  }
  AC1.Init();
  FRowList->ApplyAllEdits();
  FSender = std::make_unique<TNMEA2000MessageSender>(StartSender);
  SetupEquipment();
  // The store recorded messages go to, and the box replies announced by the port threads.
  FRawMessages = std::make_unique<TRawMessages>(FOptions.Int("MaxSavedMessages"));
  FRawMessages->SetMaxFilters(30);
  RawMessages = FRawMessages.get();
  if (TProtocolWiring* w = ProtocolWiring()) {
    for (TCommandHandler* h : {w->BoxCommandHandler.get(), w->TestCommandHandler.get()})
      if (h)
        h->SetCommandResponseHandler([this](const std::string&) {
          if (FHooks.CommandResponseReady) FHooks.CommandResponseReady();
        });
    for (TNMEA0183Handler* h :
         {w->N2kPortNMEA0183Handler.get(), w->NMEA0183PortNMEA0183Handler.get(), w->UDPNMEA0183Handler.get()})
      if (h) h->SetOnReceiveMsg([this](const IRawMessagePtr& Msg) { N0183MessageReceived(Msg); });
  }
  // Every NMEA 2000 handler (the answering one of the NMEA 2000 port, the listen-only ones of the NMEA 0183 port
  // and UDP) passes what it receives to the listening controls.
  if (TProtocolWiring* w = ProtocolWiring())
    for (TNMEA2000Handler* h : {w->N2kPortN2kHandler.get(), w->NMEA0183PortN2kHandler.get(), w->UDPN2kHandler.get()})
      if (h) h->SetOnReceiveMsg([this](const IRawMessagePtr& Msg) { N2kMessageReceived(Msg); });

  FC.TrueHeading->AddOnChange(this, "TrueHeadingChange",
                              [this](TFrameSimulatorValue*, double) { TrueHeadingChanged(); });
  FC.Deviation->AddOnChange(this, "TrueHeadingChange", [this](TFrameSimulatorValue*, double) { TrueHeadingChanged(); });
  FC.Variation->AddOnChange(this, "TrueHeadingChange", [this](TFrameSimulatorValue*, double) {
    TrueHeadingChanged();
    if (FSettingsLoaded) Frames["VariationDate"].SetValue(LocalToday());
  });
  // Shown at the resolution they mean, not with every digit of a double.
  for (const char* link : {"GPSHDOP", "GPSPDOP", "GPSVDOP", "GPSTDOP", "GPSGDOP"})
    Frames[link].ViewProperties().SetResolution(0.1);
  Frames["LatLonTimeDelta"].ViewProperties().SetResolution(0.001);
  // The last position step and the time it took: each run's own, no settings.
  for (const char* link : {"LatitudeDelta", "LongitudeDelta", "LatLonTimeDelta"}) Frames[link].SetComputed(true);
  for (const char* link : {"LatitudeDelta", "LongitudeDelta"}) Frames[link].ViewProperties().SetResolution(1e-9);
  Helm.Bind(FC.Rudder, &Frames["Altitude"], [this] { SBSpeedChange(); });
  // A position typed while the vessel stands still is where it stands. Running, following a track or at anchor
  // the cells are read-only and the model writes them.
  for (TFrameSimulatorValue* cell : {FC.Latitude, FC.Longitude})
    cell->AddOnChange(this, "PositionChange", [this](TFrameSimulatorValue*, double) {
      if (!FWritingPosition && !FRun.Running() && !FTrack.FollowTrack) TakePositionFromCells();
    });
  TrueHeadingChanged();
  TakePositionFromCells();
}

namespace {

// A console or the message list is open: received messages are worth recording.
bool RecordingWindowOpen() {
  return MessageConsole.load() || (ListMessages.load() && MessageListConsole.load());
}

}  // namespace

void TSimulatorMain::N0183MessageReceived(const IRawMessagePtr& Msg) {
  if (!FRun.Running() || !Msg) return;
  if (RecordReceivedNMEA0183.load() && RecordingWindowOpen()) RecordMessage(Msg);
}

void TSimulatorMain::N2kMessageReceived(const IRawMessagePtr& Msg) {
  if (!FRun.Running() || !Msg) return;
  if (RecordReceivedN2k.load() && RecordingWindowOpen()) RecordMessage(Msg);
  HandleFrameMessages(MessageHandlers, Msg);
  BinaryBank1.HandleMessage(Msg);
  BinaryBank2.HandleMessage(Msg);
}

void TSimulatorMain::SetupEquipment() {
  const std::vector<TN2kOutputRowEntry> entries = N2kOutputRows();
  for (size_t i = 0; i < entries.size() && i < FRows.size(); ++i) {
    int slot = -1;
    switch (entries[i].PGN) {
      case 128776: slot = static_cast<int>(TEquipmentRow::WindlassControlStatus); break;
      case 128777: slot = static_cast<int>(TEquipmentRow::WindlassOperatingStatus); break;
      case 128778: slot = static_cast<int>(TEquipmentRow::WindlassMonitoringStatus); break;
      case 128006: slot = static_cast<int>(TEquipmentRow::ThrusterControlStatus); break;
      case 128008: slot = static_cast<int>(TEquipmentRow::ThrusterMotorStatus); break;
      default: break;
    }
    if (slot >= 0) FEquipmentRows[static_cast<size_t>(slot)] = FRows[i];
    // The depth row, taken by its place in the table: a description the user edits does not lose it.
    if (entries[i].PGN == 128267) FDepthRow = FRows[i];
  }
  Equipment.Rows.Period = [this](TEquipmentRow r) {
    TFramePGNOptions* row = EquipmentRow(r);
    return row ? row->SendDelay() : TEquipmentSimulation::SlowPeriod;
  };
  Equipment.Rows.SetPeriod = [this](TEquipmentRow r, double Period, bool SendNow) {
    TFramePGNOptions* row = EquipmentRow(r);
    if (!row) return;
    row->SetSendDelay(Period);
    if (!SendNow) return;
    // Sent at once by the row itself: a next-send time of 0 would make the sender drop the prepared message
    // instead of sending it.
    FRowList->PGNsLock();
    row->SendMessage(uint8_t{255});
    FRowList->PGNsRelease();
  };
  auto& c = Equipment.Cells;
  // Tanks 1 .. 4 are "Diesel left", "Diesel right", "Water left", "Water right"; battery 2 starts the engine.
  c.DieselLeft = &Tanks[0].DataSourceLevel;
  c.DieselRight = &Tanks[1].DataSourceLevel;
  c.WaterLeft = &Tanks[2].DataSourceLevel;
  c.WaterRight = &Tanks[3].DataSourceLevel;
  c.StartBatteryVoltage = &Batteries[1].DataSourceVoltage;
  c.WindlassRun = &Frames["Windlass1Run"];
  c.Engine1Speed = &Engine1.DataSourceSpeed;
  c.RodeCount = &Frames["Windlass1RodeCount"];
  if (auto* slider = dynamic_cast<TFrameSimulatorSliderValue*>(c.RodeCount)) c.RodeMax = slider->SliderMax();
  c.Depth = &Frames["Depth"];
  c.ThrusterType = &Frames["Thruster1Type"];
  c.ThrusterDirectionControl = &Frames["Thruster1DirectionControl"];
  c.ThrusterPowerEnable = &Frames["Thruster1PowerEnable"];
  c.ThrusterSpeed = &Frames["Thruster1Speed"];
  c.ThrusterPower = &Frames["Thruster1Power"];
  c.ThrusterCurrent = &Frames["Thruster1Current"];
  c.ThrusterTemperature = &Frames["Thruster1Temperature"];
  c.ThrusterRunTime = &Frames["Thruster1RunTime"];
  c.ThrusterPowerEnable->AddOnChange(this, "DataSourceThruster1PowerEnableChange",
                                     [this](TFrameSimulatorValue*, double) { Equipment.ThrusterPowerEnableChange(); });
}

TFramePGNOptions* TSimulatorMain::EquipmentRow(TEquipmentRow Row) const {
  return FEquipmentRows[static_cast<size_t>(Row)];
}

void TSimulatorMain::SetupEquipmentFrames() {
  AC1.SetName("AC1");
  DC1.SetName("DC1");
  Charger1.SetName("Charger1");
  for (size_t i = 0; i < Batteries.size(); ++i) {
    Batteries[i].SetName("Battery" + std::to_string(i + 1));
    Batteries[i].SetBattTitle(i == 0 ? "Main battery" : i == 1 ? "Start battery" : "Battery " + std::to_string(i + 1));
    RegisterFrames(Batteries[i].Frames());
  }
  for (size_t i = 0; i < Tanks.size(); ++i) {
    Tanks[i].SetName("Tank" + std::to_string(i + 1));
    // Captioned as the tank's output row is; a stored fluid type overrides the start one.
    Tanks[i].DataSourceLevel.SetCaption(MainTankRoles()[i].Title);
    Tanks[i].DataSourceType.SetValueAsText(std::to_string(MainTankRoles()[i].FluidType));
    RegisterFrames(Tanks[i].Frames());
  }
  RegisterFrames(AC1.Frames());
  RegisterFrames(DC1.Frames());
  RegisterFrames(Charger1.Frames());
  BinaryBank1.SetName("BinaryBank1");
  BinaryBank2.SetName("BinaryBank2");
  RegisterFrames(BinaryBank1.Frames());
  RegisterFrames(BinaryBank2.Frames());
}

TWindlassValues TSimulatorMain::WindlassValues() const {
  TWindlassValues v;
  const TFrameSimulatorValue& instance = Frames["Windlass1Instance"];
  v.Instance = static_cast<int>(instance.AsInteger());
  v.InstanceEnabled = instance.GetEnabledExt();
  if (const TFrameSimulatorValue* run = Equipment.Cells.WindlassRun) {
    v.Run = static_cast<int>(run->AsInteger());
    v.RunEnabled = run->GetEnabledExt();
  }
  const TFrameSimulatorValue& rode = Frames["Windlass1RodeCount"];
  v.RodeCount = rode.GetValue();
  v.RodeEnabled = rode.GetEnabledExt();
  v.RodeMax = Equipment.Cells.RodeMax;
  v.RunTime = Equipment.WindlassRunTime.load();
  return v;
}

void TSimulatorMain::BuildRowMessage(uint8_t Source, IRawMessagePtr& Msg, TN2kRowBuilder Which, uint8_t Priority,
                                     uint8_t Destination) {
  switch (Which) {
    case TN2kRowBuilder::NavigationInfo: {
      TNavigationInfoValues v;
      v.LatDeg = FC.Latitude->GetValue() * kRadToDeg;
      v.LonDeg = FC.Longitude->GetValue() * kRadToDeg;
      const TFrameSimulatorValue& lat = Frames["WPLatitude"];
      const TFrameSimulatorValue& lon = Frames["WPLongitude"];
      v.WPLatitude = lat.GetValue();
      v.WPLongitude = lon.GetValue();
      v.WPLatitudeEnabled = lat.GetEnabledExt();
      v.WPLongitudeEnabled = lon.GetEnabledExt();
      Msg = BuildNavigationInfoMsg(Source, Priority, Destination, v);
      break;
    }
    case TN2kRowBuilder::SatsInView:
      // The model prepares the message on its own thread; none until it has one for this source.
      if (IRawMessagePtr m = BuildSatsInViewMsg(Source, Priority)) Msg = std::move(m);
      break;
    case TN2kRowBuilder::ApparentWind:
      Msg = BuildApparentWindMsg(Source, Priority, Destination, FC.AWS->GetValue(), FC.AWS->GetEnabledExt(),
                                 FC.AWA->GetValue(), FC.AWA->GetEnabledExt());
      break;
    case TN2kRowBuilder::ACInputStatus: {
      TACLineValues lines[3];
      for (size_t i = 0; i < 3; ++i) {
        const TFrameACLine& l = AC1.Lines[i];
        lines[i].LineEnabled = l.LineEnabled();
        lines[i].LineNumber = l.LineNumber;
        lines[i].Voltage = l.DataSourceVoltage.GetValue();
        lines[i].Current = l.DataSourceCurrent.GetValue();
        lines[i].Frequency = l.DataSourceFrequency.GetValue();
        lines[i].BreakerSize = l.DataSourceBreakerSize.GetValue();
        lines[i].VoltageEnabled = l.DataSourceVoltage.GetEnabledExt();
        lines[i].CurrentEnabled = l.DataSourceCurrent.GetEnabledExt();
        lines[i].FrequencyEnabled = l.DataSourceFrequency.GetEnabledExt();
        lines[i].BreakerSizeEnabled = l.DataSourceBreakerSize.GetEnabledExt();
      }
      Msg = BuildACInputStatusMsg(Source, Priority, Destination, static_cast<int>(AC1.DataSourceInstance.AsInteger()),
                                  lines, AC1.DataSourceInstance.GetEnabledExt());
      break;
    }
    case TN2kRowBuilder::WindlassControlStatus:
      Msg = BuildWindlassControlStatusMsg(Source, Priority, Destination, FWindlassSID.Current(), WindlassValues());
      break;
    case TN2kRowBuilder::WindlassOperatingStatus:
      Msg = BuildWindlassOperatingStatusMsg(Source, Priority, Destination, FWindlassSID.Current(), WindlassValues());
      break;
    case TN2kRowBuilder::WindlassMonitoringStatus:
      Msg = BuildWindlassMonitoringStatusMsg(Source, Priority, Destination, FWindlassSID.Current(), WindlassValues());
      FWindlassSID.Advance();
      break;
    case TN2kRowBuilder::None:
    case TN2kRowBuilder::BinaryBank:
      break;
  }
}

TRunHooks TSimulatorMain::MakeRunHooks(TRunHooks Given) {
  if (!Given.SetSendPaused)
    Given.SetSendPaused = [this](bool Paused) {
      if (FSender) FSender->SetSendPaused(Paused);
    };
  Given.BoxRunStart = [this] { FBox.SendRunStartCommands(); };
  // The banks follow Run on the NMEA 2000 port only (a control bank asks for its bank's status at once). A Run on
  // the NMEA 0183 port or on UDP alone hears NMEA 2000 messages but has no bus: a relay bank obeying a command
  // there could never answer with its status, and a command given by hand would never leave. Then the window's
  // own steps.
  Given.RunChanged = [this, window = std::move(Given.RunChanged)](bool Running) {
    TProtocolWiring* w = ProtocolWiring();
    const bool bus = Running && w && w->N2kComThread->IsComOpen();
    BinaryBank1.SetActive(bus);
    BinaryBank2.SetActive(bus);
    if (window) window(Running);
  };
  // Without a window the engine stops its own Run when nothing is left open, and says why in its box.
  if (!Given.StopRun)
    Given.StopRun = [this, box = Given.MessageBox](const std::string& Caption, const std::string& Text) {
      ActionRunExecute(false, 0);
      if (box) box(Caption, Text);
    };
  Given.BoxPortChanged = [this] { FBox.ForgetBox(); };
  if (!Given.StartAddressClaim)
    Given.StartAddressClaim = [] {
      if (TN2kSimulatorDevices* d = N2kSimulatorDevices()) d->StartAddressClaim(true);
    };
  return Given;
}

TBoxHooks TSimulatorMain::MakeBoxHooks(TBoxHooks Given) {
  if (!Given.IsRunning) Given.IsRunning = [this] { return FRun.Running(); };
  if (!Given.ConfigureBoxDevices)
    Given.ConfigureBoxDevices = [this] {
      if (FDevices) FDevices->ConfigureBoxDevices();
    };
  return Given;
}

void TSimulatorMain::ActionDisableSendingExecute(bool Checked) {
  SendingDisabled = Checked;
  FDevices->ConfigureBoxDevices();
}

void TSimulatorMain::SampleRecordingSwitches() {
  RecordReceivedN2k = FOptions.Bool("RecordReceivedNMEA2000");
  RecordReceivedNMEA0183 = FOptions.Bool("RecordReceivedNMEA0183");
}

TSimulatorMain::~TSimulatorMain() {
  Shutdown();
}

void TSimulatorMain::Shutdown() {
  if (FShutDown) return;
  FShutDown = true;
  for (const char* link : {"TrueHeading", "Deviation", "Variation"})
    if (TFrameSimulatorValue* f = Frames.Find(link)) f->RemoveOnChange(this, "TrueHeadingChange");
  for (const char* link : {"Latitude", "Longitude"})
    if (TFrameSimulatorValue* f = Frames.Find(link)) f->RemoveOnChange(this, "PositionChange");
  if (FRun.Running()) FRun.ActionRunExecute(false);
  // The sender first, so nothing is queued to a port thread that is going; then every port and handler thread.
  FSender.reset();
  if (ProtocolWiring()) FreeProtocolHandlers();
  // Nothing records any more.
  if (RawMessages.load() == FRawMessages.get()) RawMessages = nullptr;
  SetN2kPGNOptionsList(nullptr);
  InstallN2kSimulatorDevices(nullptr);
  BinaryBank1.CreateBinaryStatusBank(nullptr);
  BinaryBank2.CreateBinaryStatusBank(nullptr);
  FRowList.reset();
  FDevices.reset();
}

void TSimulatorMain::SettingsLoaded() {
  FSettingsLoaded = true;
  for (TFrameTank& t : Tanks) t.Init();
  BinaryBank1.Init();
  BinaryBank2.Init();
  if (Frames["VariationDate"].GetValue() <= 0) Frames["VariationDate"].SetValue(LocalToday());
  // Each cell loaded its own start and saved values, the compass heading too, with no change handler deriving it
  // from the others: derived again now, a compass heading of the last run (or the start value 0) never goes out.
  TrueHeadingChanged();
  // The altitude bar starts where the loaded altitude is; the throttle lock acts from now on.
  Helm.SetAltitude(Frames["Altitude"].GetValue());
  Helm.ArmLock(true);
}

void TSimulatorMain::TrueHeadingChanged() {
  if (FInHeadingChange) return;
  FInHeadingChange = true;
  // A value that is not finite (a bad control-data line) leaves the model's heading as it was.
  FState.SetTrueHeading(FC.TrueHeading->GetValue());
  // A deviation is a small signed angle, east positive: without a table the lookup hands the cell's own value back
  // wrapped to a whole turn, which would make 2 degrees west 358 east in HDG and no value at all in PGN 127250
  // (its field holds -180 to 180 degrees). Where the result is the cell's own angle the cell keeps its digits (a
  // wrap there and back moves the last ones).
  const double current = FC.Deviation->GetValue();
  const double deviation = WrapToPi(GetDeviation(FState.TrueHeading, current));
  if (std::isfinite(deviation) && !(std::fabs(deviation - current) < 1e-12)) FC.Deviation->SetValue(deviation);
  const double compass = WrapTo2Pi(FState.TrueHeading - FC.Deviation->GetValue() - FC.Variation->GetValue());
  if (std::isfinite(compass)) FC.CompassHeading->SetValue(compass);
  FDerivedFrom = {FC.TrueHeading->GetValue(), FC.Deviation->GetValue(), FC.Variation->GetValue()};
  FInHeadingChange = false;
}

namespace {

// The same double, a NaN being the same as a NaN (a cell holding one is not "changed" at every look).
bool SameCellValue(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

void TSimulatorMain::FollowHeadingSources() {
  const bool variationMoved = !SameCellValue(FC.Variation->GetValue(), FDerivedFrom.Variation);
  if (!variationMoved && SameCellValue(FC.TrueHeading->GetValue(), FDerivedFrom.TrueHeading) &&
      SameCellValue(FC.Deviation->GetValue(), FDerivedFrom.Deviation))
    return;
  TrueHeadingChanged();
  // As the variation's own change handler does.
  if (variationMoved && FSettingsLoaded) Frames["VariationDate"].SetValue(LocalToday());
}

void TSimulatorMain::SBSpeedChange() {
  TVesselModelInput in;
  in.TrueHeading = FState.TrueHeading;
  in.PowerEngine1 = Engine1.Power();
  in.PowerEngineStbd = Engine2.Power();
  in.DualEngine = FSettings.DualEngineSimulation;
  in.VesselMaxSpeed = FSettings.VesselMaxSpeed;
  in.Rudder = FC.Rudder->GetValue();
  in.YawSetting = YawSetting;
  in.Yaw = FC.Yaw->GetValue();
  // A current speed not sent (not available on the bus) still drifts the vessel; only a direction not
  // available counts as 0.
  in.CurrentSpeed = FC.CurrentSpeed->GetValue();
  in.CurrentDirection = FC.CurrentDirection->GetEnabledExt() ? FC.CurrentDirection->GetValue() : 0;
  in.WindSpeed = FC.WindSpeed->GetEnabledExt() ? FC.WindSpeed->GetValue() : 0;
  in.WindDirection = FC.WindDirection->GetEnabledExt() ? FC.WindDirection->GetValue() : 0;
  in.DriftCoefficient = FSettings.DriftCoefficient;
  const TVesselMotion m = UpdateSpeedAndCourse(in);
  if (!std::isfinite(m.SOG) || !std::isfinite(m.COG) || !std::isfinite(m.SOW) || !std::isfinite(m.ROT)) return;
  FState.Motion = m;
  if (m.YawSet) FC.Yaw->SetValue(m.Yaw);
  FC.COG->SetValue(m.COG);
  FC.SOW->SetValue(std::fabs(m.SOW));
  FC.SOG->SetValue(m.SOG);
  FC.ROT->SetValue(m.ROT);
}

void TSimulatorMain::SetYawSetting(int Value) {
  YawSetting = Value < ysAutomatic || Value > ysNoCurrentOrWind ? ysAutomatic : Value;
  FC.Yaw->SetReadOnly(YawSetting == ysAutomatic);
  SBSpeedChange();
}

void TSimulatorMain::TakePositionFromFrames() {
  FramePositionToDegrees(FC.Latitude->GetValue(), FC.Longitude->GetValue(), FLat, FLon);
  SetSatelliteObserver(FLon, FLat);
}

void TSimulatorMain::CellPosition(double& LatDeg, double& LonDeg) const {
  FramePositionToDegrees(FC.Latitude->GetValue(), FC.Longitude->GetValue(), LatDeg, LonDeg);
}

void TSimulatorMain::TakePositionFromCells() {
  TakePositionFromFrames();
  FLastLat = FLat;
  FLastLon = FLon;
}

void TSimulatorMain::SetLatitude(double Deg) {
  if (!std::isfinite(Deg)) return;
  FLat = Deg;
  WritePosition();
}

void TSimulatorMain::SetLongitude(double Deg) {
  if (!std::isfinite(Deg)) return;
  FLon = Deg;
  WritePosition();
}

void TSimulatorMain::SetTrueHeading(double Rad) {
  if (std::isfinite(Rad)) FC.TrueHeading->SetValue(WrapTo2Pi(Rad));
}

double TSimulatorMain::MagneticHeading() const {
  return FC.CompassHeading->GetValue();
}

void TSimulatorMain::SetPositionAndHeading(double LatDeg, double LonDeg, double HeadingRad) {
  if (!std::isfinite(LatDeg) || !std::isfinite(LonDeg)) return;
  FLat = LatDeg;
  FLon = LonDeg;
  WritePosition();
  SetTrueHeading(HeadingRad);
}

void TSimulatorMain::StopThrottles() {
  Helm.StopThrottles();
}

void TSimulatorMain::WritePosition() {
  FWritingPosition = true;
  FC.Latitude->SetValue(FLat * kDegToRad);
  FC.Longitude->SetValue(FLon * kDegToRad);
  FWritingPosition = false;
  SetSatelliteObserver(FLon, FLat);
}

void TSimulatorMain::SatelliteDisplayStep() {
  if (UseGPSCalculatedValues) {
    double h = 0, v = 0, t = 0, p = 0, g = 0;
    GetSatelliteDOPs(h, v, t, p, g);
    Frames["NumberOfSatellites"].SetValue(GetSatellitesUsedCount());
    Frames["GPSHDOP"].SetValue(h);
    Frames["GPSPDOP"].SetValue(p);
    Frames["GPSVDOP"].SetValue(v);
    Frames["GPSTDOP"].SetValue(t);
    Frames["GPSGDOP"].SetValue(g);
  } else {
    const double p = Frames["GPSPDOP"].GetValue(), t = Frames["GPSTDOP"].GetValue();
    const double g = std::sqrt(p * p + t * t);
    if (std::isfinite(g)) Frames["GPSGDOP"].SetValue(g);
  }
  SatelliteElevationMask =
      ApplySatelliteDisplaySettings(SatelliteUpdatePeriod, SatelliteElevationMask, SatelliteSNRMask);
}

void TSimulatorMain::MovePosition(double Distance, double Course) {
  if (!MovedPosition(FLat, FLon, Course, Distance, FLat, FLon)) return;
  if (FMoveElapsed > 0.09) {
    FC.LatitudeDelta->SetValue((FLat - FLastLat) * kDegToRad);
    // Across the date line the step is the short way round, not a turn of the globe.
    FC.LongitudeDelta->SetValue(WrapToPi((FLon - FLastLon) * kDegToRad));
    FC.LatLonTimeDelta->SetValue(FMoveElapsed);
    FLastLat = FLat;
    FLastLon = FLon;
    FMoveElapsed = 0;
  }
  WritePosition();
}

void TSimulatorMain::MotionPass(double dt) {
  for (TFrameEngine* e : Engines()) e->UpdateEngine(dt);
  // The heading, deviation or variation may have been written without their change handlers (a group-function
  // command or the write-back on a receive thread): the model's heading and the derived cells follow.
  FollowHeadingSources();
  // A tank's percentage written the same way moves its level now, as the percentage's own listener would have.
  for (TFrameTank& t : Tanks) t.FollowPercentage();
  if (FRun.Running()) {
    FMoveElapsed += dt;
    double step = 0;
    try {
      if (FTrack.FollowTrack) {
        step = FollowTrackStep(dt);
      } else {
        SBSpeedChange();
        const double heading = WrapTo2Pi(FState.TrueHeading + dt * FState.Motion.ROT);
        if (std::isfinite(heading)) FC.TrueHeading->SetValue(heading);
        step = dt * FState.Motion.SOG * SpeedMultiplier;
        Helm.AltitudeStep(FState.Motion.SOW, dt, FSettings.AltitudeChangeRate, FSettings.MaxAltitude);
      }
      if (!std::isfinite(step)) step = 0;
    } catch (...) {
      step = 0;
    }
    MovePosition(step, FState.Motion.COG);
  } else {
    SBSpeedChange();
  }
  TApparentWind aw;
  const double ws = FC.WindSpeed->GetEnabledExt() ? FC.WindSpeed->GetValue() : 0;
  const double wd = FC.WindDirection->GetEnabledExt() ? FC.WindDirection->GetValue() : 0;
  if (ApparentWind(ws, wd, FState.Motion.SOG, FState.Motion.COG, FState.TrueHeading, aw)) {
    FC.AWS->SetValue(aw.AWS);
    FC.AWA->SetValue(aw.AWA);
  }
  Equipment.Step(dt, FRun.Running());
  // Looked at on every pass: a program steering the vessel through the file may rewrite it many times a second,
  // and a rewrite not seen before the next one is lost. Its lines write without change handlers: the derived
  // heading cells follow in this same pass, before anything is sent with them.
  if (FControlData.ReadControlDataFile()) FollowHeadingSources();
}

void TSimulatorMain::JumpToCurrentPoint() {
  const TTrackPoint* p = FTrack.CurrentPoint();
  if (!p || !IsValueSet(p->Lat) || !IsValueSet(p->Lon) || !std::isfinite(p->Lat) || !std::isfinite(p->Lon)) return;
  FLat = p->Lat;
  FLon = p->Lon;
}

void TSimulatorMain::HeadToNextPoint() {
  const double heading = WrapTo2Pi(FTrack.BearingToNext(FLat, FLon, FState.TrueHeading));
  if (std::isfinite(heading)) FC.TrueHeading->SetValue(heading);
}

void TSimulatorMain::ApplyTrackValues() {
  if (!FTrack.UseTrackValues) return;
  const TTrackPoint* p = FTrack.NextPoint();
  if (!p) return;
  if (IsValueSet(p->Depth) && std::isfinite(p->Depth)) Frames["Depth"].SetValue(p->Depth);
  if (IsValueSet(p->Speed) && std::isfinite(p->Speed)) FState.Motion.SOW = p->Speed;
}

void TSimulatorMain::AdvanceTrackPoint() {
  if (!FTrack.Usable()) return;
  FTrack.CurTrackPoint = FTrack.NextIndex();
  JumpToCurrentPoint();
  HeadToNextPoint();
  ApplyTrackValues();
  FTrack.DistToNextTrackPointRemaining = FTrack.DistanceToNext(FLat, FLon);
}

double TSimulatorMain::FollowTrackStep(double dt) {
  const double step = std::fabs(FState.Motion.SOW) * dt * FTrack.FollowTrackMultiplier;
  FTrack.DistToNextTrackPointRemaining = FTrack.DistanceToNext(FLat, FLon);
  if (step > FTrack.DistToNextTrackPointRemaining) {
    // Points closer together than one step are all passed in this pass, at most once round the track.
    const int count = FTrack.Track() ? FTrack.Track()->GetCount() : 0;
    for (int i = 0; i <= count && step > FTrack.DistToNextTrackPointRemaining; ++i) AdvanceTrackPoint();
    WritePosition();
  }
  HeadToNextPoint();
  SBSpeedChange();
  // The heading is offset by the drift so that the course over ground points at the next point.
  const double drift = FState.Motion.COG - FState.TrueHeading;
  const double heading = WrapTo2Pi(FState.TrueHeading - drift);
  if (std::isfinite(heading)) FC.TrueHeading->SetValue(heading);
  const double course = WrapTo2Pi(FState.Motion.COG - drift);
  if (std::isfinite(course)) {
    FState.Motion.COG = course;
    FC.COG->SetValue(course);
  }
  return step;
}

bool TSimulatorMain::TrackChanged(ITrackPtr Track) {
  if (Track != FTrack.Track()) {
    // Another track: from its first point, forwards.
    if (FTrack.Track() && Track) {
      FTrack.CurTrackPoint = FOptions.Int("FirstTrackPoint");
      FTrack.CurTrackDir = false;
    }
    FTrack.SetTrack(std::move(Track));
  }
  return FTrack.Usable();
}

void TSimulatorMain::ActionFollowTrackExecute(bool On) {
  if (On && FTrack.Usable()) {
    JumpToCurrentPoint();
    HeadToNextPoint();
    ApplyTrackValues();
    FTrack.DistToNextTrackPointRemaining = FTrack.DistanceToNext(FLat, FLon);
    FTrack.FollowTrack = true;
    WritePosition();
  } else {
    const bool was = FTrack.FollowTrack;
    FTrack.FollowTrack = false;
    if (was) TakePositionFromFrames();
  }
}

void TSimulatorMain::RunUpdate(bool AtAnchor) {
  // A cell listening to the bus stays read-only whatever steers the vessel.
  const auto readOnly = [this](TFrameSimulatorValue* cell, bool value) {
    if (!MessageHandlers.IsMessageHandler(cell) && cell->ReadOnly() != value) cell->SetReadOnly(value);
  };
  readOnly(FC.TrueHeading, AtAnchor);
  const bool headingEnabled = !(FTrack.FollowTrack || AtAnchor);
  if (FC.TrueHeading->ViewProperties().Enabled() != headingEnabled)
    FC.TrueHeading->ViewProperties().SetEnabled(headingEnabled);
  const bool fixed = FRun.Running() || FTrack.FollowTrack || AtAnchor;
  readOnly(FC.Latitude, fixed);
  readOnly(FC.Longitude, fixed);
}

TNMEA0183OutputValues TSimulatorMain::SentenceValues() const {
  TNMEA0183OutputValues v;
  v.UtcMicroseconds = ProcessClock().UtcMicroseconds();
  v.LocalOffsetSeconds = LocalOffsetAt(v.UtcMicroseconds);
  v.CompassHeading = Of(Frames["CompassHeading"]);
  v.Deviation = Of(Frames["Deviation"]);
  v.Variation = Of(Frames["Variation"]);
  v.TrueHeading = FState.TrueHeading;
  v.TrueHeadingFrame = Of(Frames["TrueHeading"]);
  v.LatitudeDeg = FLat;
  v.LongitudeDeg = FLon;
  v.SOG = FState.Motion.SOG;
  v.COG = FState.Motion.COG;
  v.SOGFrame = Of(Frames["SOG"]);
  v.COGFrame = Of(Frames["COG"]);
  v.SOW = Of(Frames["SOW"]);
  v.ROT = Of(Frames["ROT"]);
  v.GNSSMethod = Of(Frames["GNSSMethod"]);
  v.NumberOfSatellites = Frames["NumberOfSatellites"].GetValue();
  v.HDOP = Of(Frames["GPSHDOP"]);
  v.Altitude = Of(Frames["Altitude"]);
  v.Engine1RPM = Engine1.EngineSpeed() * 60;
  v.Rudder = Of(Frames["Rudder"]);
  v.WaterTemperature = Of(Frames["WaterTemperature"]);
  v.Depth = Of(Frames["Depth"]);
  // DPT carries the depth row's reference as its offset, as PGN 128267 does.
  v.DepthOffset = {0, true};
  if (FDepthRow) v.DepthOffset.Value = FDepthRow->GetOptionalValue();
  v.WindSpeed = Of(Frames["WindSpeed"]);
  v.WindDirection = Of(Frames["WindDirection"]);
  v.AWS = Of(Frames["AWS"]);
  v.AWA = Of(Frames["AWA"]);
  // BWR: the next track point while a track is set (its fields are empty while following is off).
  v.TrackSet = FTrack.Track() != nullptr;
  v.FollowTrack = FTrack.FollowTrack;
  if (const TTrackPoint* next = FTrack.NextPoint(); next && IsValueSet(next->Lat) && IsValueSet(next->Lon)) {
    v.NextPointLatDeg = next->Lat;
    v.NextPointLonDeg = next->Lon;
  }
  v.BearingToNextPoint = FTrack.BearingToNext(FLat, FLon, FState.TrueHeading);
  v.DistToNextTrackPointRemaining = FTrack.DistToNextTrackPointRemaining;
  v.NextPointIndex = FTrack.PeekNextIndex();
  return v;
}

void TSimulatorMain::SendPass(double now) {
  if (!FRun.Running()) return;
  try {
    FBox.SendBoxInfoRequest(now);
    TProtocolWiring* w = ProtocolWiring();
    TComSendThread* out = w ? w->NMEA0183SendThread.load() : nullptr;
    // The sentence switches, the rapid period and the terminator as the options hold them now: a box ticked in
    // the options window counts from the next set on, while the window is open and after it closed either way.
    const TNMEA0183OutputOptions o = NMEA0183OutputOptionsFrom(FOptions);
    if (out && out->IsComOpen()) SetNMEA0183MsgTermination(FOptions.NMEA0183MsgTermination());
    FOutput.SetSource(w && out == w->N2kComThread.get() ? "N2k" : "NMEA0183");
    if (FSchedule.RapidDue(now, o.RapidDelayMs / 1000.0) && out && out->IsComOpen())
      FOutput.SendNMEA0183RapidMessages(SentenceValues(), o);
    if (FSchedule.SecondDue(now)) {
      // A line that hung up, failed or stopped taking data says so on its status row (and stops saying so
      // once it works again).
      FRun.ReportPortHealth();
      if (w && FHooks.ShowCommStatus) {
        if (out && out->IsComOpen()) FHooks.ShowCommStatus(true, TSimulatorRun::CommStatusText(*out));
        if (w->N2kComThread->IsComOpen()) FHooks.ShowCommStatus(false, TSimulatorRun::CommStatusText(*w->N2kComThread));
      }
      if (out && out->IsComOpen()) FOutput.SendNMEA0183Messages(SentenceValues(), o);
    }
  } catch (...) {
    // The next tick tries again.
  }
}

double TSimulatorMain::NextSendPassDue() const {
  // The box request goes when the watch is past its time: the next millisecond is soon enough.
  return std::min(FSchedule.NextDue(FOptions.Int("NMEA0183RapidDelay") / 1000.0), FBox.NextInfoRequestSend() + 0.0005);
}

void TSimulatorMain::ApplyEngineMaxSpeeds() {
  Engine1.SetMaxEngineSpeed(FSettings.EngineMaxSpeed);
  Engine2.SetMaxEngineSpeed(FSettings.EngineMaxSpeed);
  Generator1.SetMaxEngineSpeed(FSettings.GeneratorMaxSpeed);
  Generator2.SetMaxEngineSpeed(FSettings.GeneratorMaxSpeed);
  Helm.SetMaxEngineSpeed(FSettings.EngineMaxSpeed);
}

void TSimulatorMain::OptionsLoaded() {
  // A loaded engine speed moves its throttle, which holds it within the throttle's range and writes it back: that
  // range must be the options' before the saved speeds load.
  FSettings = SimulatorOptionsFrom(FOptions);
  ApplyEngineMaxSpeeds();
}

void TSimulatorMain::ApplyOptions() {
  FSettings = SimulatorOptionsFrom(FOptions);
  RecordSentN2k = FOptions.Bool("RecordSentNMEA2000");
  RecordSentNMEA0183 = FOptions.Bool("RecordSentNMEA0183");
  SampleRecordingSwitches();
  FRawMessages->SetMaxMessages(FOptions.Int("MaxSavedMessages"));
  // Device list requests: from the option's source while "Active", else none (255).
  const uint8_t request = FOptions.DeviceListRequestSource();
  FDevices->SetRequestSource(request);
  if (TN2kDevices* d = N2kDevices()) d->SetRequestSource(request);
  // Alerts are handled by a simulated device only while it exists and is enabled.
  uint8_t alert = 255;
  if (FOptions.Bool("AlertHandlingActive")) {
    const int source = FOptions.Int("AlertHandlingSource");
    if (TN2kSimulatorDevicePtr d = FDevices->DeviceBySource(static_cast<uint8_t>(source)); d && d->Enabled())
      alert = static_cast<uint8_t>(source);
  }
  FDevices->SetAlertHandlerSource(alert);
  ApplyEngineMaxSpeeds();
  FTrack.SetIndexes(static_cast<int>(FOptions.Int("FirstTrackPoint")), static_cast<int>(FOptions.Int("LastTrackPoint")),
                    FOptions.Bool("Reverse"));
  Helm.SetDualEngine(FSettings.DualEngineSimulation);
  Helm.SetAltitudeMax(FSettings.MaxAltitude);
  // Whole degrees as the scroll bar holds them: an angle from the options beyond any int ends at the bar's limit.
  const double elevatorDegrees = std::round(FSettings.ElevatorMaxAngle * kRadToDeg);
  constexpr double kMostDegrees = std::numeric_limits<int>::max();
  Helm.SetElevatorRange(
      std::isnan(elevatorDegrees) ? 0 : static_cast<int>(std::clamp(elevatorDegrees, -kMostDegrees, kMostDegrees)));
  auto& rudder = static_cast<TFrameSimulatorSliderValue&>(Frames["Rudder"]);
  rudder.SetSliderMin(-FSettings.RudderMaxAngle);
  rudder.SetSliderMax(FSettings.RudderMaxAngle);
  SetNMEA0183MsgTermination(FOptions.NMEA0183MsgTermination());
  // The gateway's own messages (its answers and reports) are recorded like the bus traffic when asked for.
  if (TProtocolWiring* w = ProtocolWiring())
    if (w->N2kPortN2kHandler) w->N2kPortN2kHandler->SetRecordNGT1Messages(FOptions.Bool("ShowActisenseNGT1Messages"));
  // The compass deviation table beside the program.
  LoadDeviations("Deviations.json", ProgramFolder.empty() ? std::filesystem::current_path() : ProgramFolder);
  // The deviation and the compass heading follow the table just read.
  TrueHeadingChanged();
  // Last: the UDP listener follows the options, and a Run left with nothing open stops here.
  FRun.OptionsApplied();
}

bool TSimulatorMain::ActionRunExecute(bool Checked, double now) {
  SampleRecordingSwitches();
  if (Checked) FBox.ResetSchedule();
  const bool on = FRun.ActionRunExecute(Checked);
  FC.Latitude->SetReadOnly(on);
  FC.Longitude->SetReadOnly(on);
  if (on) {
    TakePositionFromFrames();
    if (FTrack.FollowTrack) {
      HeadToNextPoint();
      ApplyTrackValues();
      FTrack.DistToNextTrackPointRemaining = FTrack.DistanceToNext(FLat, FLon);
    }
    FLastLat = FLat;
    FLastLon = FLon;
    FMoveElapsed = 0;
    FSchedule.Start(now);
  }
  return on;
}

}  // namespace tidewell
