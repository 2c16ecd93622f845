#pragma once

// What the simulated device editor does, apart from its widgets: the values of its edits, filling them from a
// device, writing them into a device (moving it or restarting its claim only when its address or identity
// changed), the uniqueness check before OK, and keeping the code pick lists in step with the number edits.

#include "node/n2k_simulator_device.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tidewell {

class TN2kSimulatorDevices;

// The edits of the dialog, at their defaults.
struct TN2kDeviceEditValues {
  // Product information
  std::string SwCode = "1.2.0.109";
  std::string ModelID = "Tidewell";
  int32_t ProductCode = 666;
  std::string ModelSerialCode = "2097150";
  std::string ModelVersion = "1.2.0.0";
  int32_t N2kVersion = 2100;
  int32_t CertificationLevel = 2;
  int32_t LoadEquivalency = 1;
  // Device information
  int32_t IndustryGroup = 4;
  int32_t ManufacturerCode = 2045;
  int32_t DeviceFunction = 130;
  int32_t DeviceClass = 25;
  int32_t UniqueNumber = 2097150;
  int32_t DeviceInstanceLower = 0;
  int32_t DeviceInstanceUpper = 0;
  int32_t SystemInstance = 0;
  // Bus
  int32_t DefaultPriority = 6;
  int32_t Source = 110;
  bool Enabled = false;
  bool SendDeviceInfo = false;
  double SendDeviceInfoPeriod = 6;
  bool SendConfigurationInfo = false;
  bool ResponseRequests = true;
  bool AddressClaim = true;
  bool SendHeartbeat = true;
  // Configuration information
  std::string ManufacturerInformation = "Tidewell simulator, see the program's help for contact";
  std::string InstallationDescription1 = "Tidewell";
  std::string InstallationDescription2;
};

// The check the options window installs: an error text, empty when acceptable.
using TFormNMEA2000DeviceCheckDeviceOK =
    std::function<std::string(const TN2kSimulatorDevice* CurrentDevice, const TN2kSimulatorDevice& ModifiedDevice)>;

// Every edit takes the device's value.
TN2kDeviceEditValues ShowDevice(const TN2kSimulatorDevice& Device);
// Writes the values. A new device takes "Initial source"; an existing one moves to a new source (through the
// set, which relinks its rows and claims there), or restarts its claim when its identity or enabled state
// changed; otherwise nothing is sent. Devices may be null (no set: the source is set directly).
void ApplyToDevice(const TN2kDeviceEditValues& Values, TN2kSimulatorDevice& Device, bool IsNew,
                   TN2kSimulatorDevices* Devices);
// A new device (no XML node) with the values applied as new.
TN2kSimulatorDevicePtr NewDeviceFromEdits(const TN2kDeviceEditValues& Values);
// Before OK: empty when the dialog may close; else the question to ask ("<text>" + line break +
// "Force setting?"), where any answer but Yes keeps the dialog open.
std::string CheckBeforeClose(const TFormNMEA2000DeviceCheckDeviceOK& Check, const TN2kSimulatorDevice* Current,
                             const TN2kDeviceEditValues& Values);

// Pick lists: the code before the first ',' of a row (-1 when none); the index of the first row starting with
// the code right-aligned in five places (-1 when none).
int32_t CodeOfListRow(const std::string& Row);
int32_t SelectItemByCode(const std::vector<std::string>& Rows, int64_t Code);

// The editor's run as plain steps, for the dialog and for tests: AddDevice / EditDevice with the dialog's
// modal run given as a function that may change the values and answers OK (true) or Cancel.
class TN2kDeviceEditor {
 public:
  // Shows the values; true for OK. The values left in the dialog come back in Values on OK and on Cancel, so
  // that the next Add shows them. The dialog implements it.
  using TRunDialog = std::function<bool(TN2kDeviceEditValues& Values)>;
  TN2kDeviceEditor(TN2kSimulatorDevices* Devices, TRunDialog Run);

  TFormNMEA2000DeviceCheckDeviceOK OnCheckDeviceOK;
  TN2kDeviceEditValues& Values() { return FValues; }
  TN2kSimulatorDevice* CurrentDevice() const { return FCurrentDevice; }

  // Shows the values left in the dialog by the last run (the defaults on the first), whether it ended with OK or
  // Cancel; OK gives a new device, Cancel null.
  TN2kSimulatorDevicePtr AddDevice();
  // Null: false (Cancel) without running the dialog. OK applies the values to the device.
  bool EditDevice(TN2kSimulatorDevice* Device);

 private:
  TN2kSimulatorDevices* FDevices;
  TRunDialog FRun;
  TN2kDeviceEditValues FValues;
  TN2kSimulatorDevice* FCurrentDevice = nullptr;
};

}  // namespace tidewell
