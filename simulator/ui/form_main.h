#pragma once

// The main window: shows and edits the engine's cells, owns the timers that drive the model (motion 10 ms,
// send when the next sentence set is due, display 250 ms, run-start delay) and the Run and "Disable sending"
// switches, and closes everything in order (FormClose) when it is closed, also on the system's termination
// request.

#include <QMainWindow>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/perf_stop_watch.h"
#include "simulator/box_firmware_update.h"
#include "simulator/form_main_engine.h"
#include "simulator/program_update.h"

class QAction;
class QCheckBox;
class QLabel;
class QWidget;

namespace tidewell {

class TFramePortStatus;
class TFormOptions;
class TCheckBoxIni;
class TEditDoubleIni;
class TOptionSet;
class TCompassRose;
class TFormAtAnchorSimulation;
class TFormDeviceList;
class TFormNMEA2000Commands;
class TN2kDevices;
class TPopupMenuParameters;
class TFrameBinaryBankWidget;
class TPanelEquipmentSettings;
class TFrameACWidget;
struct TMainFrameRow;
class TPanelThrottle;
class TMainMessageWindows;
class TPanelAltitude;
class TPanelTrack;
class TMainPages;
class TToolWindows;
class TJoystickInput;
class TPortRemovalWatch;

class TFormMain : public QMainWindow {
  Q_OBJECT
 public:
  // Starts a program with arguments (RestartWithOptions); injectable for tests.
  // Starts the program anew with the arguments; false when no new program started.
  using TStarter = std::function<bool(const std::vector<std::string>& Args)>;
  // A message box (caption, text); injectable for tests (the default one does not block).
  using TMessageBox = std::function<void(const std::string& Caption, const std::string& Text)>;

  // OptionsFileName: the command line's "-options" file (empty for none); RunStartDelay: its ms (0 = none).
  // Options: the loaded option set; the window creates the options window over it.
  TFormMain(TOptionSet& Options, std::string OptionsFileName, int RunStartDelay, TMessageBox MessageBox = {},
            QWidget* parent = nullptr);
  ~TFormMain() override;

  TSimulatorMain& Engine() { return *FEngine; }
  // The vessel's position in degrees and true heading in radians, as the at-anchor window moves the vessel: a
  // latitude or longitude written moves the model, the position cells and the satellite observer; a heading is
  // wrapped to [0, 2pi) and written to the heading cell (not while the window is being made). The magnetic
  // heading (the compass heading cell) is read only.
  double Latitude() const { return FEngine->Latitude(); }
  void SetLatitude(double Deg) { FEngine->SetLatitude(Deg); }
  double Longitude() const { return FEngine->Longitude(); }
  void SetLongitude(double Deg) { FEngine->SetLongitude(Deg); }
  double TrueHeading() const { return FEngine->TrueHeading(); }
  void SetTrueHeading(double Rad);
  double MagneticHeading() const { return FEngine->MagneticHeading(); }
  QCheckBox* CBRun() const { return FCBRun; }
  QCheckBox* CBDisableSending() const { return FCBDisableSending; }
  QLabel* PanelOutOfMemory() const { return FPanelOutOfMemory; }
  QWidget* PanelCommands() const { return FPanelCommands; }
  TFramePortStatus* FrameNMEA0183PortStatus() const { return FPortStatus0183; }
  TFramePortStatus* FrameNMEA2000PortStatus() const { return FPortStatusN2k; }
  QTimer& TimerRunStartDelay() { return FTimerRunStartDelay; }
  // The send pass's timer: while running it sleeps until the next sentence set or box request is due.
  const QTimer& TimerSendMessages() const { return FTimerSendMessages; }
  // The 10 ms motion timer and the 250 ms display timer (measured by the benchmarks).
  QTimer& TimerMotion() { return FTimerMotion; }
  QTimer& TimerDisplayUpdate() { return FTimerDisplayUpdate; }
  // The GPS receiver's settings (persisted controls).
  TCheckBoxIni* CBUseGPSCalculatedValues = nullptr;
  TEditDoubleIni* EditSatelliteUpdatePeriod = nullptr;
  TEditDoubleIni* EditSatelliteElevationMask = nullptr;  // degrees
  TEditDoubleIni* EditSatelliteSNRMask = nullptr;
  // Which GPS element sets the satellite values come from, and their age.
  QLabel* LabelElementSets = nullptr;
  // The hand-set satellite count and dilutions are disabled while the model's values are used.
  void UseGPSCalculatedValuesClick();
  // The display pass's GPS steps.
  void GPSDisplayStep();
  // The options window (null once the window closed).
  TFormOptions* FormOptions() const { return FFormOptions; }

  // Tools, "Options ...": the options window, modal; OK applies the options.
  void ActionOptionsExecute();
  // Creates the at-anchor window once, stops the throttles, hands it the vessel's heading and position and
  // shows it; its moves come back into the position and heading cells.
  void ActionAtAnchorSimulationExecute();
  TFormAtAnchorSimulation* FormAtAnchor() const { return FFormAtAnchor; }
  void ActionShowDeviceListExecute();
  void ActionNMEA2000CommandsExecute();
  TFormNMEA2000Commands* FormNMEA2000Commands() const { return FFormNMEA2000Commands; }
  TFormDeviceList* FormDeviceList() const { return FFormDeviceList; }
  // The message console, the message list and the recorded-message console (Tools menu).
  TMainMessageWindows& MessageWindows() { return *FMessageWindows; }
  TCompassRose* CompassRose() const { return FCompass; }
  // Shows the options window modally; true for OK. Injectable for tests (the default runs the dialog).
  std::function<bool(TFormOptions&)> RunOptionsDialog;
  // After the options window closed: the options apply either way (Cancel gave back what it does not keep); OK
  // also applies the port settings, tells a box its CAN settings, probes for a box while not running and takes
  // the window's track. The gateway start byte follows the option either way.
  void OptionsDialogDone(bool Ok);
  // The options apply to the running program (first show and whenever the options window closed).
  void ApplyOptions();
  // The track check (first show, activation, the options' OK): a track the options window holds that the
  // vessel does not follow yet is taken over (Always: taken over even when equal, for the first show).
  void TrackChanged(bool Always);

  // Run toggled to the check box's state; the box then shows the state Run reached.
  void ActionRunExecute();
  // The periodic update of the Run action: disabled and stopped while memory is low.
  void ActionRunUpdate();
  // The memory guard of the display pass.
  void CheckMemory();
  std::function<bool()> IsMemoryLowFn;

  // Restarts as "tidewell -options FILE" unless FILE is the file in use (Always: restart anyway). True when the new
  // program started (this window then closes); a name the read order cannot hold is refused with a box.
  bool RestartWithOptions(const std::string& FileName, bool Always);
  TStarter Starter;

  // File, "Open settings ...": the program starts again on the file the open dialog gives (nothing for the file in
  // use); "Save settings as ...": the file the save dialog gives takes every value (SaveSettingsAs); "Exit" closes
  // the window. Ctrl+Alt+M brings the main window to the front.
  void ActionOpenSettingsExecute();
  void ActionSaveSettingsExecute();
  void ActionExitExecute();
  void ActionActivateMainExecute();
  // File, "Save settings as ...": every persisted value of the program into File (a full or relative path);
  // when File is not the settings file in use, ActivateSavedSettings is asked whether to restart with it.
  void SaveSettingsAs(const std::string& File);
  // The file dialogs and the question; injectable for tests (empty text: cancelled).
  std::function<std::string()> SaveSettingsFileDialog;
  std::function<std::string()> OpenSettingsFileDialog;
  std::function<bool(const std::string& Question)> AskYesNo;
  // SaveSettings: the engines give back their saved values, then every persisted control and option is written
  // through Order (empty: the settings in use).
  void SaveSettings(const std::string& Order, bool Force, bool LastSave);

  // The caption: the design caption with the options file, version and box suffixes.
  void UpdateCaption();
  // The simulator box's probe time-out (500 ms, one shot).
  QTimer& TimerTestCom() { return FTimerTestCom; }

  // Help, "Check is update available": the update folder's description is fetched; the answer comes as message 1124.
  void ActionCheckUpdateExecute();
  // The update check and installation (messages 1124 and 1125 come to this window).
  TProgramUpdate& ProgramUpdate() { return *FProgramUpdate; }
  // The update folder (the build's setting by default), the Downloads folder and the program file the update
  // replaces (the running program); tests point them at a local server and a temp folder before the first show.
  void SetUpdateFolder(const std::string& Folder, const std::filesystem::path& Downloads = UpdateDownloadsFolder(),
                       const std::filesystem::path& ProgramFile = ExecutablePath());
  // The progress window the program update and the box firmware update report to (the console's, installed by
  // main; callable from any thread); without it nothing is shown and a download is never cancelled.
  struct TUpdateProgressCalls {
    std::function<void(const std::string& Msg, const std::string& Title, int64_t Count, uint32_t ShowDelayMs)> Start;
    std::function<bool(int64_t Count)> Progress;
    std::function<void(const std::string& Msg)> SetMsg;
    // Closes by itself after the delay, without an OK button.
    std::function<void(const std::string& Msg, uint32_t CloseDelayMs)> End;
    std::function<void(const std::string& Msg, uint32_t CloseDelayMs)> EndError;
  };
  TUpdateProgressCalls UpdateProgress;
  // The question offering a newer version (Yes: download and install); injectable for tests.
  std::function<bool(const std::string& Question)> UpdateYesNo;

  // The simulator box's firmware update (messages 1126 to 1128 come to this window) and its question (text,
  // caption; Yes updates), injectable for tests.
  TBoxFirmwareUpdate& BoxFirmwareUpdate() { return *FBoxFirmwareUpdate; }
  std::function<bool(const std::string& Text, const std::string& Caption)> BoxFirmwareYesNo;

  // The switch banks and the equipment settings.
  TFrameBinaryBankWidget* FrameBinaryBank1() const { return FBinaryBank1; }
  TFrameBinaryBankWidget* FrameBinaryBank2() const { return FBinaryBank2; }
  TPanelEquipmentSettings* PanelEquipmentSettings() const { return FPanelEquipmentSettings; }
  // The throttles and the altitude bar with its elevator.
  TPanelThrottle* PanelThrottle() const { return FPanelThrottle; }
  TPanelAltitude* PanelAltitude() const { return FPanelAltitude; }
  TPanelTrack* PanelTrack() const { return FPanelTrack; }
  // The equipment pages at the right (PageControlMisc, user control tabs, their menus).
  TMainPages* Pages() const { return FPages; }
  // The value controls' context menu and its 25 ms apply timer (made at the first show).
  TPopupMenuParameters* PopupMenuParameters() const { return FPopupMenuParameters; }

  // Set once FormClose ran (settings saved, threads stopped).
  bool Closed() const { return FClosed; }

  // The help topic of the area the mouse last entered (the pages and panels set it).
  int HelpTopicID = 0;
  // The tool windows (consoles, message list, alert selection, about box) and F1's help topic.
  TToolWindows& ToolWindows() { return *FToolWindows; }
  // The joystick (opened again at each start of Run) and the watch over serial ports coming and going.
  TJoystickInput& JoystickInput() { return *FJoystickInput; }
  TPortRemovalWatch& PortRemovalWatch() { return *FPortRemovalWatch; }
  // Where the joystick looks for its device (tests point it elsewhere).
  std::string JoystickPrefix = "/dev/input/js";

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* e) override;

 private:
  void BuildWidgets();
  // The window takes the size its contents ask for (the main area unscrolled), within the screen's height.
  void FitToContents();
  void BuildMenu();
  QWidget* BuildGPSPanel(QWidget* parent);
  QWidget* BuildEquipmentPanels(QWidget* parent);
  // A column of the frame table's frames, one under the other.
  QWidget* BuildFrameColumn(QWidget* parent, const std::vector<const TMainFrameRow*>& Rows);
  void CreateFormOptions();
  void ArmRunStartDelay();
  void TimerMotionTimer();
  void TimerSendMessagesTimer();
  // The send timer asleep until the next set or box request is due, at the rapid period the options hold now.
  void ArmSendTimer();
  // A rapid period other than the one the sleeping send timer was armed with: the timer wakes by the new one.
  void RapidPeriodChanged();
  void TimerDisplayUpdateTimer();
  void FormClose();
  void ShowPortStatus(bool Nmea0183, bool Open, const std::string& Error);

  TOptionSet& FOptions;
  TFormOptions* FFormOptions = nullptr;
  TFormAtAnchorSimulation* FFormAtAnchor = nullptr;
  TFormDeviceList* FFormDeviceList = nullptr;
  TFormNMEA2000Commands* FFormNMEA2000Commands = nullptr;
  TCompassRose* FCompass = nullptr;
  TPopupMenuParameters* FPopupMenuParameters = nullptr;
  TFrameBinaryBankWidget* FBinaryBank1 = nullptr;
  TFrameBinaryBankWidget* FBinaryBank2 = nullptr;
  TPanelEquipmentSettings* FPanelEquipmentSettings = nullptr;
  TFrameACWidget* FFrameAC = nullptr;
  TPanelThrottle* FPanelThrottle = nullptr;
  std::unique_ptr<TMainMessageWindows> FMessageWindows;
  TPanelAltitude* FPanelAltitude = nullptr;
  TPanelTrack* FPanelTrack = nullptr;
  TMainPages* FPages = nullptr;
  std::string FUpdateFolder;
  std::unique_ptr<IProgramUpdateHost> FUpdateHost;
  std::unique_ptr<TProgramUpdate> FProgramUpdate;
  std::unique_ptr<IBoxFirmwareUpdateHost> FFirmwareHost;
  std::unique_ptr<TBoxFirmwareUpdate> FBoxFirmwareUpdate;
  void WMUpdateCheckResult(int Result);
  void WMUpdateInstalled(bool Installed);
  // The bus device list the device list window shows (the receive road fills it).
  std::unique_ptr<TN2kDevices> FBusDevices;
  std::string FOptionsFileName;
  int FRunStartDelay = 0;
  TMessageBox FMessageBox;
  // The update check's answers that ask nothing ("up to date", "could not be checked"): an information box.
  TMessageBox FInformationBox;
  std::unique_ptr<TSimulatorMain> FEngine;
  TPerfStopWatch Watch, WatchSendData;
  QTimer FTimerMotion, FTimerSendMessages, FTimerDisplayUpdate, FTimerRunStartDelay, FTimerTestCom;
  // The rapid period (ms) the send timer's sleep was worked out from.
  int32_t FSendTimerRapidDelay = 0;
  QCheckBox* FCBRun = nullptr;
  QAction* FActionRun = nullptr;
  QCheckBox* FCBDisableSending = nullptr;
  QLabel* FPanelOutOfMemory = nullptr;
  QWidget* FPanelCommands = nullptr;
  TFramePortStatus* FPortStatus0183 = nullptr;
  TFramePortStatus* FPortStatusN2k = nullptr;
  TToolWindows* FToolWindows = nullptr;
  TJoystickInput* FJoystickInput = nullptr;
  TPortRemovalWatch* FPortRemovalWatch = nullptr;
  void CreateDeviceWatch();
  void ApplyPortRemoval(bool PortsChanged, bool StopRun, const std::string& Message);
  // Set while the constructor runs (the heading setter ignores writes then).
  bool FCreating = true;
  bool FShown = false;
  bool FClosed = false;
};

}  // namespace tidewell
