#pragma once

// The simulated device editor's dialog ("NMEA2000 device"): the edits of TN2kDeviceEditValues with the code
// pick lists kept in step with the number edits. The logic (what an edit does to a device) is in
// node/n2k_device_editor.h; this dialog only shows and collects the values.

#include "node/n2k_device_editor.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tidewell {

class TEditDouble;

class TFormNMEA2000Device : public QDialog {
  Q_OBJECT
 public:
  explicit TFormNMEA2000Device(QWidget* parent = nullptr);

  void ShowValues(const TN2kDeviceEditValues& Values);
  TN2kDeviceEditValues Values() const;
  // The check before OK (null: none) and the device being edited (null while adding).
  TFormNMEA2000DeviceCheckDeviceOK OnCheckDeviceOK;
  const TN2kSimulatorDevice* CurrentDevice = nullptr;
  // OK pressed: true when the dialog may close (the check passed or the user forced the values).
  bool FormCloseQuery();
  // The editor's dialog run: shows the values modally and gives back the values left in it, on OK and on
  // Cancel alike; true for OK.
  TN2kDeviceEditor::TRunDialog RunFunction();

  QLineEdit *EditSwCode, *EditModelID, *EditModelSerialCode, *EditModelVersion;
  // Whole-number edits: a value outside an edit's range is marked (red, the reason in the tool tip) and kept as
  // it is, so that a device whose values lie outside them comes back unchanged from OK.
  TEditDouble *EditProductCode, *EditN2kVersion, *EditCertificationLevel, *EditLoadEquivalency;
  TEditDouble *EditIndustryGroup, *EditManufacturerCode, *EditDeviceFunction, *EditDeviceClass, *EditUniqueNumber;
  TEditDouble *EditDeviceInstanceLower, *EditDeviceInstanceUpper, *EditSystemInstance;
  QComboBox *ComboBoxIndustryGroups, *ComboBoxManufacturers, *ComboBoxFunctionCodes, *ComboBoxClassCodes;
  TEditDouble *EditDefaultPriority, *EditSource, *EditSendDeviceInfoPeriod;
  QCheckBox *CBEnabled, *CBSendDeviceInfo, *CBSendConfigurationInfo, *CBResponseRequests, *CBAddressClaim,
      *CBSendHeartbeat;
  QLineEdit *EditManufacturerInformation, *EditInstallationDescription1, *EditInstallationDescription2;

  // List and edit in step.
  void EditDeviceClassOrFunctionChange();
  void EditIndustryGroupChange();
  void EditManufacturerCodeChange();
  // A list row chosen: its code into the edit (a class also refills the function list).
  void ComboBoxClassCodesChange();
  void ComboBoxFunctionCodesChange();
  void ComboBoxIndustryGroupsChange();
  void ComboBoxManufacturersChange();

 private:
  void FillLists();
  bool FUpdating = false;
  TN2kDeviceEditValues FShown;
};

}  // namespace tidewell
