#pragma once

// The context menu every value control of the main window carries: "Enabled on sent message" (the value is sent,
// or sent as not available), "Listen NMEA2000" (the control takes its value from the bus) and "Copy link name
// ... to clipboard". This is the menu's logic over the cells; the window builds the menu from the state Popup
// gives and runs the actions through it (GUI thread).
//
// Listening to the bus touches the throttles and gears too: an engine speed that comes from the bus must not be
// moved by its throttle, two listening engines cannot be locked together, and an automatic gear would fight a
// gear that comes from the bus. Those switches are kept in TThrottleControls, which the window shows.

#include <functional>
#include <string>

#include "simulator/simulator_value_frame.h"

namespace tidewell {

class TFrameEngine;
class TN2kMessageHandlers;

// What the menu was opened on: a value control, or one of the two throttles (which stand for their engine's
// speed cell).
enum class TParameterControlKind { Value, PortThrottle, StbdThrottle };

struct TParameterMenuState {
  bool ParameterEnabledEnabled = false;  // "Enabled on sent message"
  bool ParameterEnabledChecked = false;
  bool ListenVisible = false;  // "Listen NMEA2000"
  bool ListenChecked = false;
  bool CopyVisible = false;  // "Copy link name "<LinkID>" to clipboard"
  std::string CopyCaption;
  std::string LinkID;
};

// The throttle and gear switches the listening rules set; the window's throttles, "Lock throttles" and the two
// automatic-gear boxes show them (OnChange tells it to look again).
struct TThrottleControls {
  bool PortThrottleReadOnly = false;
  bool StbdThrottleReadOnly = false;
  bool LockThrottleChecked = false;
  bool LockThrottleEnabled = true;
  bool AutoGearPortEnabled = true;
  bool AutoGearStbdEnabled = true;
  std::function<void()> OnChange;
};

class TParameterMenu {
 public:
  // Port: Engine1 (port throttle, CBAutoGearPort); Stbd: the starboard engine.
  TParameterMenu(TN2kMessageHandlers& Handlers, TFrameEngine& Port, TFrameEngine& Stbd)
      : FHandlers(Handlers), FPort(Port), FStbd(Stbd) {}

  static constexpr const char* EnabledCaption = "Enabled on sent message";
  static constexpr const char* EnabledHint =
      "Defines will value sent on message. If it is not enabled, NA value will be sent on message.";
  static constexpr const char* ListenCaption = "Listen NMEA2000";
  static constexpr const char* ListenHint = "If checked value will be set by message from the bus.";

  // The cell the menu stands for: a throttle stands for its engine's speed cell; a value control for its cell.
  TFrameSimulatorValue* MappedControl(TFrameSimulatorValue* Control, TParameterControlKind Kind) const;
  // The menu's state as it pops up.
  TParameterMenuState Popup(TFrameSimulatorValue* Control, TParameterControlKind Kind) const;
  // "Enabled on sent message" chosen; Checked is the state the item showed.
  void ActionParameterEnabledExecute(TFrameSimulatorValue* Control, TParameterControlKind Kind, bool Checked);
  // "Listen NMEA2000" chosen: a listening control stops (read-only off), any other control with "NMEA2000in" in
  // its extended data starts (read-only on); the throttle rules follow. True when a control started listening
  // (the window then runs its 25 ms apply timer).
  bool ActionListenNMEA2000Execute(TFrameSimulatorValue* Control, TParameterControlKind Kind);
  // The text for the clipboard: the mapped cell's LinkID.
  std::string LinkIDOf(TFrameSimulatorValue* Control, TParameterControlKind Kind) const;

  TThrottleControls Throttles;

 private:
  void ThrottleRules(TFrameSimulatorValue* Mapped, TParameterControlKind Kind, bool Listening);

  TN2kMessageHandlers& FHandlers;
  TFrameEngine& FPort;
  TFrameEngine& FStbd;
};

}  // namespace tidewell
