/*
 * Moves the settings of a simulated device into a plain struct that a dialog can edit, and back
 * into a device. Writing back also decides what the bus has to hear: a changed source moves the
 * device, while a changed identity alone restarts its address claim. The editor class keeps one
 * set of values across its runs, so adding starts from what the last run left, whereas editing
 * first overwrites them from the device.
 */
#include "node/n2k_device_editor.h"

#include "foundation/number_text.h"
#include "node/n2k_simulator_devices.h"

#include <cstdio>

namespace tidewell {

TN2kDeviceEditValues ShowDevice(const TN2kSimulatorDevice& Device) {
  TN2kDeviceEditValues v;
  v.Source = Device.Source();
  v.DefaultPriority = Device.DefaultPriority();
  v.Enabled = Device.Enabled();
  v.ResponseRequests = Device.RespondToRequests();
  v.AddressClaim = Device.UseAddressClaiming();
  v.SendDeviceInfo = Device.SendDeviceInfo();
  v.SendConfigurationInfo = Device.SendConfigurationInfo();
  v.SendHeartbeat = Device.SendHeartbeat();
  v.SendDeviceInfoPeriod = Device.SendDeviceInfoPeriod();
  v.ModelSerialCode = Device.ModelSerialCode;
  v.ProductCode = Device.ProductCode;
  v.ModelID = Device.ModelID;
  v.SwCode = Device.SWCode;
  v.ModelVersion = Device.ModelVersion;
  v.LoadEquivalency = Device.LoadEquivalency;
  v.N2kVersion = Device.N2kVersion;
  v.CertificationLevel = Device.CertificationLevel;
  const TN2kNameFields f = Device.NameFields();
  v.UniqueNumber = static_cast<int32_t>(f.UniqueNumber);
  v.ManufacturerCode = f.ManufacturerCode;
  v.DeviceInstanceLower = f.DeviceInstanceLower;
  v.DeviceInstanceUpper = f.DeviceInstanceUpper;
  v.SystemInstance = f.SystemInstance;
  v.DeviceFunction = f.DeviceFunction;
  v.DeviceClass = f.DeviceClass;
  v.IndustryGroup = f.IndustryGroup;
  v.ManufacturerInformation = Device.ManufacturerInformation;
  v.InstallationDescription1 = Device.InstallationDescription1;
  v.InstallationDescription2 = Device.InstallationDescription2;
  return v;
}

void ApplyToDevice(const TN2kDeviceEditValues& v, TN2kSimulatorDevice& Device, bool IsNew,
                   TN2kSimulatorDevices* Devices) {
  // Must be compared before SetEnabled below, which would hide the difference.
  bool identityChanged = Device.Enabled() != v.Enabled;

  Device.SetDefaultPriority(static_cast<uint8_t>(v.DefaultPriority));
  Device.SetRespondToRequests(v.ResponseRequests);
  Device.SetUseAddressClaiming(v.AddressClaim);
  Device.SetSendDeviceInfo(v.SendDeviceInfo);
  Device.SetSendConfigurationInfo(v.SendConfigurationInfo);
  Device.SetSendHeartbeat(v.SendHeartbeat);
  // Only whole numbers reach the device: an edit of 6.2 is stored as 6.
  Device.SetSendDeviceInfoPeriod(static_cast<double>(RoundToInt64(v.SendDeviceInfoPeriod)));
  Device.ModelSerialCode = v.ModelSerialCode;
  Device.ProductCode = v.ProductCode;
  Device.ModelID = v.ModelID;
  Device.SWCode = v.SwCode;
  Device.ModelVersion = v.ModelVersion;
  Device.LoadEquivalency = v.LoadEquivalency;
  Device.N2kVersion = v.N2kVersion;
  Device.CertificationLevel = v.CertificationLevel;

  const TN2kNameFields old = Device.NameFields();
  // Starts from the current fields, so one that is not assigned below keeps its value.
  TN2kNameFields f = old;
  f.UniqueNumber = static_cast<uint32_t>(v.UniqueNumber);
  f.ManufacturerCode = static_cast<uint16_t>(v.ManufacturerCode);
  f.DeviceFunction = static_cast<uint8_t>(v.DeviceFunction);
  f.DeviceClass = static_cast<uint8_t>(v.DeviceClass);
  f.DeviceInstanceLower = static_cast<uint8_t>(v.DeviceInstanceLower);
  f.DeviceInstanceUpper = static_cast<uint8_t>(v.DeviceInstanceUpper);
  f.SystemInstance = static_cast<uint8_t>(v.SystemInstance);
  f.IndustryGroup = static_cast<uint8_t>(v.IndustryGroup);
  Device.SetNameFields(f);
  // Read back from the device, so the comparison uses the values as stored after the narrowing
  // casts and not as they were typed.
  const TN2kNameFields now = Device.NameFields();
  identityChanged = identityChanged || now.UniqueNumber != old.UniqueNumber ||
                    now.ManufacturerCode != old.ManufacturerCode || now.DeviceFunction != old.DeviceFunction ||
                    now.DeviceClass != old.DeviceClass || now.DeviceInstanceLower != old.DeviceInstanceLower ||
                    now.DeviceInstanceUpper != old.DeviceInstanceUpper || now.SystemInstance != old.SystemInstance ||
                    now.IndustryGroup != old.IndustryGroup;

  Device.ManufacturerInformation = v.ManufacturerInformation;
  Device.InstallationDescription1 = v.InstallationDescription1;
  Device.InstallationDescription2 = v.InstallationDescription2;

  const uint8_t source = static_cast<uint8_t>(v.Source);
  // A new device has no rows to relink and no claim to restart, so its source is set directly and
  // Devices is not used.
  if (IsNew) {
    Device.SetEnabled(v.Enabled);
    Device.SetSource(source);
    return;
  }
  // Set before the move or the claim, so that both already find the new enabled state.
  Device.SetEnabled(v.Enabled);
  // Only one branch runs: when both the source and the identity changed, the move is done and no
  // separate claim restart follows.
  if (source != Device.Source()) {
    if (Devices)
      Devices->MoveDevice(&Device, source);
    else
      Device.SetSource(source);
  } else if (identityChanged) {
    Device.StartAddressClaim(true);
  }
}

TN2kSimulatorDevicePtr NewDeviceFromEdits(const TN2kDeviceEditValues& Values) {
  auto device = std::make_shared<TN2kSimulatorDevice>();
  // The set may be null here because the path for new devices returns before using it.
  ApplyToDevice(Values, *device, true, nullptr);
  return device;
}

std::string CheckBeforeClose(const TFormNMEA2000DeviceCheckDeviceOK& Check, const TN2kSimulatorDevice* Current,
                             const TN2kDeviceEditValues& Values) {
  if (!Check) return "";
  // The check gets a complete device built from the edits, so the current device stays untouched
  // while the user can still cancel.
  const TN2kSimulatorDevicePtr modified = NewDeviceFromEdits(Values);
  const std::string text = Check(Current, *modified);
  return text.empty() ? "" : text + "\nForce setting?";
}

// The row "130,Display" gives 130; a row without a comma, or with something other than a number
// before it, gives -1.
int32_t CodeOfListRow(const std::string& Row) {
  const size_t comma = Row.find(',');
  if (comma == std::string::npos) return -1;
  int v = 0;
  return TryStrToInt(Row.substr(0, comma), v) ? v : -1;
}

int32_t SelectItemByCode(const std::vector<std::string>& Rows, int64_t Code) {
  char prefix[32];
  // The padding keeps short codes from matching longer ones: 25 becomes three spaces and "25",
  // which does not match a row starting with two spaces and "250".
  std::snprintf(prefix, sizeof prefix, "%5lld", static_cast<long long>(Code));
  const std::string p = prefix;
  for (size_t i = 0; i < Rows.size(); ++i)
    if (Rows[i].compare(0, p.size(), p) == 0) return static_cast<int32_t>(i);
  return -1;
}

// The set is held as a plain pointer and not owned, so it must outlive the editor; it may be null.
TN2kDeviceEditor::TN2kDeviceEditor(TN2kSimulatorDevices* Devices, TRunDialog Run)
    : FDevices(Devices), FRun(std::move(Run)) {}

TN2kSimulatorDevicePtr TN2kDeviceEditor::AddDevice() {
  // Null tells the dialog and its check that no existing device is being edited.
  FCurrentDevice = nullptr;
  if (!FRun || !FRun(FValues)) return nullptr;
  return NewDeviceFromEdits(FValues);
}

bool TN2kDeviceEditor::EditDevice(TN2kSimulatorDevice* Device) {
  if (!Device) return false;
  // Set only while the dialog runs, so that CurrentDevice() can name the device being edited.
  FCurrentDevice = Device;
  FValues = ShowDevice(*Device);
  const bool ok = FRun && FRun(FValues);
  // On Cancel the device is left alone, although FValues keeps what was typed.
  if (ok) ApplyToDevice(FValues, *Device, false, FDevices);
  FCurrentDevice = nullptr;
  return ok;
}

}  // namespace tidewell
