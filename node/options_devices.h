#pragma once

// The simulated devices as the options keep them: the "Devices" item (the set's XML document, with six
// built-in devices when the item is empty or unreadable), the uniqueness check of a new or edited device, and
// the actions of the options window's devices grid. Every change writes "Devices" at once, so an edit
// survives a crash of the program.
//
// Lock order: every action that links or unlinks rows takes SimulatorDevicesLock before the row list's
// PGNsLock (as the receive threads' MoveDevice does), never the other way round. GUI thread.

#include "node/n2k_simulator_devices.h"

#include <memory>
#include <string>
#include <string_view>

namespace tidewell {

class TOptionSet;
class TN2kPGNOptionsList;

// The built-in document: six devices at sources 100 to 105, "Tidewell GPS" first.
std::string DefaultDevicesXml();
// A set from the "Devices" text (UTF-8, whatever its declaration says); empty or unreadable: the built-in one.
std::unique_ptr<TN2kSimulatorDevices> LoadSimulatorDevices(std::string_view Text);
// The set's document: ISO-8859-1 declaration, root "Devices", one "Device" per device; the text is UTF-8.
std::string SimulatorDevicesXml(const TN2kSimulatorDevices& Devices);

inline constexpr const char* DeviceSourceNotUnique = "Source address has to be unique!";
inline constexpr const char* DeviceIdNotUnique =
    "Combined manufacturer code and unique number have to perform unique ID!";

// Empty when Modified may stand beside every device of the set except Current; else the first device that
// clashes gives its text (the identity text wins over the source text for the same device).
std::string CheckDeviceUnique(const TN2kSimulatorDevices& Devices, const TN2kSimulatorDevice* Current,
                              const TN2kSimulatorDevice& Modified);

// "Are you sure to remove device "<model id>"?" + two line breaks + "This will remove device link to the PGNs
// with same source!"
std::string RemoveDeviceQuestion(const TN2kSimulatorDevice& Device);

// The grid's actions on the set, each followed by writing "Devices".
class TSimulatedDevicesModel {
 public:
  // Rows may be null (no row list yet).
  TSimulatedDevicesModel(TOptionSet& Options, TN2kSimulatorDevices& Devices, TN2kPGNOptionsList* Rows);

  TN2kSimulatorDevices& Devices() { return FDevices; }
  // Into the set, rows of its source linked to it.
  void AddDevice(const TN2kSimulatorDevicePtr& Device);
  // Its rows stay, unlinked; the device leaves the set.
  void RemoveDevice(const TN2kSimulatorDevicePtr& Device);
  // A change restarts the claim of an enabled device; the box is told the new source list in any case.
  void SetDeviceEnabled(TN2kSimulatorDevice& Device, bool Enabled);
  void SetDeviceSendInfo(TN2kSimulatorDevice& Device, bool SendInfo);
  void EnableAll();
  void DisableAll();
  // After the editor changed a device.
  void DeviceEdited() { Save(); }
  // Writes the set into the "Devices" option.
  void Save();

 private:
  TOptionSet& FOptions;
  TN2kSimulatorDevices& FDevices;
  TN2kPGNOptionsList* FRows;
};

}  // namespace tidewell
