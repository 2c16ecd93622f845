/*
 * Works out what the context menu shows for a value cell and carries out its choices. The menu's
 * methods first turn the clicked control into a cell through MappedControl and do nothing when
 * there is none. Switching listening adds or removes the cell's handler in FHandlers, then
 * ThrottleRules asks FHandlers again to bring the Throttles switches into line.
 */
#include "simulator/parameter_menu.h"

#include <nlohmann/json.hpp>

#include "simulator/engine_frame.h"
#include "simulator/n2k_message_handlers.h"

namespace tidewell {

// For the throttle kinds Control is not looked at and may be null; for Value it comes back as
// given, null included, so callers test the result.
TFrameSimulatorValue* TParameterMenu::MappedControl(TFrameSimulatorValue* Control, TParameterControlKind Kind) const {
  switch (Kind) {
    case TParameterControlKind::PortThrottle:
      return &FPort.DataSourceSpeed;
    case TParameterControlKind::StbdThrottle:
      return &FStbd.DataSourceSpeed;
    case TParameterControlKind::Value:
      break;
  }
  return Control;
}

TParameterMenuState TParameterMenu::Popup(TFrameSimulatorValue* Control, TParameterControlKind Kind) const {
  TParameterMenuState s;
  TFrameSimulatorValue* mapped = MappedControl(Control, Kind);
  if (!mapped) return s;
  s.ParameterEnabledEnabled = true;
  s.ParameterEnabledChecked = mapped->EnabledExt();
  // Parsed without exceptions: malformed text gives a value that is no object, and the listen item
  // stays hidden.
  const TJSONValue data = TJSONValue::parse(mapped->ExtendedData(), nullptr, false);
  if (data.is_object()) {
    s.ListenChecked = FHandlers.IsMessageHandler(mapped);
    // A cell already listening keeps the item without the field too, so it can be stopped.
    s.ListenVisible = s.ListenChecked || data.contains("NMEA2000in");
  }
  s.LinkID = mapped->GetItem();
  s.CopyVisible = true;
  s.CopyCaption = "Copy link name \"" + s.LinkID + "\" to clipboard";
  return s;
}

void TParameterMenu::ActionParameterEnabledExecute(TFrameSimulatorValue* Control, TParameterControlKind Kind,
                                                   bool Checked) {
  if (TFrameSimulatorValue* mapped = MappedControl(Control, Kind)) mapped->SetEnabledExt(!Checked);
}

std::string TParameterMenu::LinkIDOf(TFrameSimulatorValue* Control, TParameterControlKind Kind) const {
  TFrameSimulatorValue* mapped = MappedControl(Control, Kind);
  return mapped ? mapped->GetItem() : std::string();
}

bool TParameterMenu::ActionListenNMEA2000Execute(TFrameSimulatorValue* Control, TParameterControlKind Kind) {
  TFrameSimulatorValue* mapped = MappedControl(Control, Kind);
  if (!mapped) return false;
  if (IsFrameMessageHandler(FHandlers, mapped)) {
    RemoveFrameMessageHandler(FHandlers, mapped);
    mapped->SetReadOnly(false);
    ThrottleRules(mapped, Kind, false);
    return false;
  }
  // A control that cannot listen (no filter, no field) stays as it is.
  if (!HasNMEA2000In(mapped->ExtendedData()) || !AddFrameMessageHandler(FHandlers, *mapped)) return false;
  // Set only once the handler is in place, so a failed start leaves the cell editable.
  mapped->SetReadOnly(true);
  ThrottleRules(mapped, Kind, true);
  return true;
}

// Must run after the handler was added or removed, since the lock rule counts the engines
// listening now.
void TParameterMenu::ThrottleRules(TFrameSimulatorValue* Mapped, TParameterControlKind Kind, bool Listening) {
  TThrottleControls& t = Throttles;
  // The speed cell is what listens; its throttle must not move it meanwhile.
  if (Kind == TParameterControlKind::PortThrottle || Mapped == &FPort.DataSourceSpeed) t.PortThrottleReadOnly = Listening;
  if (Kind == TParameterControlKind::StbdThrottle || Mapped == &FStbd.DataSourceSpeed) t.StbdThrottleReadOnly = Listening;
  // Two engines driven from the bus cannot be locked together.
  const bool both = FHandlers.IsMessageHandler(&FPort.DataSourceSpeed) && FHandlers.IsMessageHandler(&FStbd.DataSourceSpeed);
  // Cleared but not restored: when one engine stops listening, the lock can be chosen again but is
  // not ticked here.
  if (both) t.LockThrottleChecked = false;
  t.LockThrottleEnabled = !both;
  // A gear from the bus is not chosen automatically.
  for (auto [engine, enabled] : {std::pair{&FPort, &t.AutoGearPortEnabled}, std::pair{&FStbd, &t.AutoGearStbdEnabled}}) {
    if (Mapped != &engine->DataSourceGear) continue;
    // Listening forces automatic gear off; stopping reapplies the engine's current setting.
    const bool autoGear = Listening ? false : engine->AutoGear();
    *enabled = !Listening;
    engine->SetAutoGear(autoGear);  // the box's click handler
    engine->DataSourceGear.SetReadOnly(Listening);
  }
  if (t.OnChange) t.OnChange();
}

}  // namespace tidewell
