#pragma once

// The options window: shows and edits the option set (node/option_set.h), the simulated devices and the
// sendable PGN rows. The engine never reads this window; it reads the option set, the device set and the
// row list, which the window is handed.
//
// Pages in order: "General", "NMEA0183", "NMEA2000", "Track", "Limits", "Units". Other threads reach the
// window only through the row list's NotifySourceChanged and QueuePGNOptionChange, which post messages 1124
// and 1125 here.

#include "foundation/data_types.h"
#include "foundation/track.h"
#include "node/frame_pgn_options.h"
#include "node/n2k_device_editor.h"
#include "node/options_devices.h"
#include "node/options_ports.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace tidewell {

class IValueFrameControl;
class TN2kPGNOptionsList;
class TOptionSet;
class TStringGrid;
class TFramePGNOptionsView;
class TFormNMEA2000Device;
class TFormTrackSelection;
class TSavePos;

inline constexpr unsigned WM_SOURCECHANGED = 1124;
inline constexpr unsigned WM_PGNOPTIONCHANGE = 1125;
inline constexpr int UserPGNTabTag = 2048;

class TFormOptions : public QDialog {
  Q_OBJECT
 public:
  // The window keeps references to all three; they outlive it.
  TFormOptions(TOptionSet& Options, TN2kPGNOptionsList& Rows, TN2kSimulatorDevices& Devices,
               QWidget* parent = nullptr);
  ~TFormOptions() override;

  TOptionSet& Options() { return FOptions; }
  TOptionsPorts& Ports() { return FPorts; }
  TSimulatedDevicesModel& DevicesModel() { return FDevicesModel; }
  // The editor's dialog run; by default nothing is shown and the answer is Cancel (tests give their own).
  TN2kDeviceEditor& DeviceEditor() { return FDeviceEditor; }

  // ---- pages
  QTabWidget* PageControlOptions;
  QTabWidget* PageControlPGNs;
  TStringGrid* SGDevices;
  QComboBox* CBSelectNMEA0183Port;
  QComboBox* CBSelectNMEA2000Port;
  QComboBox* CBNMEA0183BaudRate;
  QComboBox* CBNMEA2000BaudRate;
  QComboBox* CBActisenseStartByte;
  QComboBox* CBSelectNMEA0183Termination;
  QLineEdit* EditNMEA0183Port;
  QLineEdit* EditNMEA2000Port;
  QLineEdit* EditNMEA0183BaudRate;
  QLineEdit* EditNMEA2000BaudRate;
  QCheckBox* CBUseListForNMEA0183Port;
  QCheckBox* CBUseListForNMEA2000Port;
  QCheckBox* CBShowActisenseNGT1Messages;
  QSpinBox* EditUDPPort;
  QSpinBox* EditMaxSavedMessages;
  QCheckBox* CBListenNMEA0183;
  QCheckBox* CBListenNMEA2000;
  QLineEdit* EditTrackName;
  QLabel* EditPoints;
  QLabel* EditTotalPoints;
  QLabel* EditTotalLength;
  QSpinBox* EditFirstTrackPoint;
  QSpinBox* EditLastTrackPoint;
  QPushButton* ButtonSelectTrack;
  QTimer* TimerSourceChanged;
  // F1: the help topic of the current page (HelpContext).
  QAction* ActionHelp;
  // The window's place and size, kept in section "Pos".
  TSavePos* SavePos1;
  // Row menu ("Add PGN", "Edit PGN", "Remove PGN"), tab menu and group box menu.
  QMenu* PopupMenuPGNsTab;
  QMenu* PopupMenuPGNsTabs;
  QMenu* PopupMenuPGNsGroup;

  // ---- life cycle
  void FormShow();
  // False when an edit of the window refuses what it holds (a row's value outside its range, a typed baud rate
  // the port does not run at): that edit is brought into view with the focus and says why, and the window stays
  // open. Otherwise the options are taken.
  bool ButtonOKClick();
  // Cancel: edits that refuse what they hold show the value in use again, and what was typed into a limit and not
  // taken is dropped. The ports with their baud rates and the start byte, the track with the part of it that is
  // followed, the UDP settings, the limits and the units go back to what the window had when it was shown. Every
  // other option keeps what was entered (it is saved, and the program runs on it once the window closed).
  void ButtonCancelClick();
  // The first edit that refuses what it holds, in the order of the pages; null when none does.
  QLineEdit* RefusedEdit() const;
  // Every way out but OK (Cancel, Escape, the window's close button, the program's close request) is Cancel: a
  // value the window refused is never kept for a later save.
  void reject() override;
  // The main window is running: ports and baud rates cannot change.
  bool IsParentRunning() const { return FIsParentRunning; }
  void SetIsParentRunning(bool value);
  // F1 topic of the current page.
  int HelpContext() const;

  // ---- ports
  void FillPortCombos();
  void CBSelectNMEA0183PortChange();
  void CBSelectNMEA2000PortChange();

  // ---- devices
  void AddDevices();
  void ActionDeviceAddExecute();
  void ActionDeviceEditExecute();
  void ActionDeviceRemoveExecute();
  void ActionDeviceEnabledExecute(bool Checked);
  void ActionDeviceSendInfoExecute(bool Checked);
  void ActionEnableAllDevicesExecute();
  void ActionDisableAllDevicesExecute();
  // The grid's popup menu: "Add", "Edit", "Remove", "Enabled", "Send device information", separator,
  // "Enable all devices", "Disable all devices"; checks and availability follow the selected device.
  QMenu* DevicesPopupMenu();
  TN2kSimulatorDevicePtr SelectedDevice() const;

  // ---- rows and tabs
  TFramePGNOptions* AddN2kPGNOptions(const std::string& ADescription, int64_t ASource, int64_t APriority, int64_t APGN,
                                     double ASendDelay, TFramePGNBuildMessage ABuildMessage, QWidget* AParent);
  // The line of a row already in the row list (the program's output table), on AParent (a column panel).
  TFramePGNOptionsView* AddRowView(TFramePGNOptions& Row, QWidget* AParent);
  TFramePGNOptionsView* ViewOf(const TFramePGNOptions* Row) const;
  // Every row reads its stored settings again, applies its edits and is linked to its device.
  void ReloadIni();
  enum class TAddTabResult { Added, Exists, Error };
  TAddTabResult AddUserPGNTab(const std::string& Caption, std::string Name = "");
  void SaveUserPGNTabs();
  // "Add tab": asks for a name until it is new or the prompt is cancelled.
  void ActionAddPGNTabExecute();
  void TimerSourceChangedTimer();
  // Every row found inside the tab (all tabs for null), and its line.
  std::vector<TFramePGNOptions*> RowsOnTab(QWidget* Tab) const;
  std::vector<TFramePGNOptionsView*> ViewsOnTab(QWidget* Tab) const;
  // The menus' "Enable/Disable all PGNs (on this tab)" and "Reset ... priority and delay": the rows of the tab
  // (all tabs for null) and their lines, which show and keep the new state.
  void SetPGNsEnabled(QWidget* Tab, bool Enabled);
  void ResetPGNsPriorityAndDelay(QWidget* Tab);

  // ---- tab menu ("Add PGN", "Edit PGN", "Remove PGN" act on PGNPopupControl)
  // Over a column panel the menu offers "Add PGN"; over a row "Edit PGN" and "Remove PGN", enabled for a row the
  // user added only: the program's own rows stay as they are (it keeps them and relies on what they are).
  QWidget* PGNPopupControl = nullptr;
  QAction* ActionAddPGN = nullptr;
  QAction* ActionEditPGN = nullptr;
  QAction* ActionRemovePGN = nullptr;
  // The row or column panel under the point (window coordinates of PageControlPGNs' current page).
  QWidget* PGNControlAt(QWidget* Page, const QPoint& Pos) const;
  void PopupAddPGN();
  // Both act on a row the user added only.
  void PopupEditPGN();
  void PopupRemovePGN();
  // The rows the user added come back at the next start: the window keeps what makes each (description, the
  // name it was made with and its line's settings are stored under, PGN, source, column, the value source or
  // constant of every field) under its item "UserPGNs", written whenever
  // one is added, edited or removed; each row's line keeps its settings as every row's does. Restoring needs
  // the value sources and the user's PGN definitions, so the main window asks for it once both are there (its
  // first show); an entry that cannot be made now (its PGN no longer defined) stays stored for a later start.
  // Only the first call restores.
  void RestoreUserPGNRows();
  void SaveUserPGNRows();
  // The user's rows and tabs as the store holds them, written under the read order `Order` too (a settings file
  // saved elsewhere starts the program with them).
  void SaveUserRowsAndTabsTo(const std::string& Order);

  // ---- track
  void ShowTrackInfo(const ITrackPtr& Track);
  // "No tracks found on file: " + file for a file without tracks; the only track without asking; else the
  // choice of the selection dialog (SelectTrack, empty: nothing).
  std::string SelectTrackInFile(const std::string& File);
  std::function<std::string(const std::vector<std::string>& Tracks)> SelectTrack;
  void ButtonClearTrackClick();
  // "Select track...": the file dialog (all files, then the registered readers' filters), then
  // SelectTrackInFile; a picked track becomes "TrackPath"/"TrackName" and is loaded into TempTrack.
  void ButtonSelectTrackClick();
  // The file dialog's filter: "All files (*)" and one entry per registered track reader.
  static QStringList TrackDialogFilters();
  const ITrackPtr& TempTrack() const { return FTempTrack; }
  // The track in use: the first read loads "TrackName" from "TrackPath" (LoadTrack), later reads give the same
  // object; null when no track is configured or it cannot be read. The main window follows it.
  const ITrackPtr& Track();
  void LoadTrack();

 protected:
  bool event(QEvent* e) override;

 private:
  QWidget* BuildGeneralPage();
  QWidget* BuildNMEA0183Page();
  QWidget* BuildNMEA2000Page();
  QWidget* BuildTrackPage();
  QWidget* BuildLimitsPage();
  QWidget* BuildUnitsPage();
  void AddDesignedPGNTab(const std::string& Caption, const std::string& Name);
  QWidget* AddPGNTab(const std::string& Caption, const std::string& Name, int Tag);
  void FillDeviceRow(int Row, const TN2kSimulatorDevice& Device);
  void AddDeviceRow(const TN2kSimulatorDevicePtr& Device);
  // The heading line of the row lines in Panel, shown once the panel holds a row.
  void ShowRowHeader(QWidget* Panel);
  // Row lines of RowWidth pixels fit whole into every PGN tab.
  void FitPGNColumns(int RowWidth);
  void FitPGNTab(QWidget* Tab);
  // Tab goes through a PGN tab's rows as they read: down the left column, then down the right one.
  void OrderPGNRowFocus();
  // Tab reaches the page's controls before OK and Cancel.
  void OrderWindowFocus();
  void ApplyUseList();
  // The port drop-down names the port in use (PortText, a port option's text): its entry when the list has it,
  // else the text itself over an unselected list.
  void ShowPortInList(QComboBox* Box, const std::string& PortText);
  void UpdateActisenseControls(bool SelectStartByte);
  void ShowPortEdits();
  // The drop-down of the option Item shows the choice its text stands for; a baud rate the port runs at that
  // is no choice joins the drop-down, so that the window shows the rate in use.
  void SelectChoice(QComboBox* Box, const char* Item);
  // A typed baud rate is taken only when the port runs at it; otherwise the edit is red and says which rates it
  // takes.
  void WatchTypedBaudRate(QLineEdit* Edit, const char* Item);
  // The edits that refuse what they hold show the value in use again.
  void DropRefusedValues();
  void LoadUdpSettings();
  void SaveUdpSettings();
  // The rows of the track's point count, length and part: shown only with a track.
  void ShowTrackRows(bool Visible);

  TOptionSet& FOptions;
  TN2kPGNOptionsList& FRows;
  TN2kSimulatorDevices& FDevices;
  TOptionsPorts FPorts;
  TSimulatedDevicesModel FDevicesModel;
  TN2kDeviceEditor FDeviceEditor;
  std::vector<TFramePGNOptionsView*> FViews;
  // The value frames of "Limits"; their widgets are the window's children.
  // The limit frames and the option item each shows.
  struct TValueFrameItem {
    IValueFrameControl* Frame;
    std::string Item;
  };
  std::vector<TValueFrameItem> FValueFrames;
  int FPGNRowWidth = 0;  // the widest row line's least width
  TFormNMEA2000Device* FDeviceDialog = nullptr;
  TFormTrackSelection* FTrackSelection = nullptr;
  QMenu* FDevicesMenu = nullptr;  // created on first use
  ITrackPtr FTrack, FTempTrack;
  // FTrack holds what the settings name (read once); the user dropped the page's track (cleared it, or chose
  // one that could not be read) since the window was shown.
  bool FTrackLoaded = false;
  bool FTrackDropped = false;
  // What the window had when it was last shown, given back by Cancel: the ports and their baud rates
  // (accepted ports reach the settings file only when the program closes, so the store may still hold older
  // ones), the start byte that goes with the NMEA 2000 port, the track and the part of it that is followed.
  // Nothing before the first show: a window never shown has nothing to give back.
  struct TShownState {
    std::string NMEA0183Port, NMEA2000Port, NMEA0183BaudRate, NMEA2000BaudRate, ActisenseStartByte, TrackName,
        TrackPath;
    int FirstTrackPoint = 0, LastTrackPoint = 0;
    int MaxSavedMessages = 0;
    // The display unit of every quantity kind (the "Units" page chooses them for the whole program).
    std::vector<std::pair<TDataTypeDefinition*, std::string>> Units;
    // The limits, in the order of FValueFrames.
    std::vector<double> Limits;
  };
  std::optional<TShownState> FShown;
  bool FIsParentRunning = false;
  bool FUserRowsRestored = false;
  // Stored user rows that could not be made at this start (JSON texts), written back with the others.
  std::vector<std::string> FUnrestoredUserRows;
  // Whether a row name (MakePGNFrameName of a description) is free: no row but `Edited` was made with it or has
  // a description that gives it.
  bool PGNRowNameFree(const std::string& RowName, const TFramePGNOptions* Edited) const;
};

}  // namespace tidewell
