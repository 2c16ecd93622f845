#pragma once

// The page of one bus device for the message information window, and the device's own popup entries: ISO
// requests to the device or to all devices, and group function commands that change the device's
// installation descriptions or instance fields. Requests and commands go out from the device list's request
// source, read at the moment of sending.

#include "node/n2k_devices.h"
#include "node/ui/info_item.h"

#include <functional>
#include <memory>

namespace tidewell {

class TFormN2kFieldValueRequest;

// The edit dialog every device page shares: made on first use, kept for the program's life.
TFormN2kFieldValueRequest* N2kFieldValueRequestDialog();

class TN2kDeviceInfoItem : public TInfoItem, public std::enable_shared_from_this<TN2kDeviceInfoItem> {
 public:
  TN2kDeviceInfoItem() = default;

  // The device whose page is shown (none: an empty page). The item holds a reference, so a device the bus
  // list forgets stays valid while it is shown.
  const TN2kBusDevicePtr& Device() const { return FDevice; }
  void SetDevice(TN2kBusDevicePtr D) { FDevice = std::move(D); }

  // The request source: the option "DeviceListRequestSource", read when sending (251 when not set).
  std::function<int()> RequestSource;

  void GetAsHtml(std::string* ParsedData) override;
  void FillPopup(QMenu* Popup) override;

  void EditDeviceInformation();
  void EditConfigurationInformation();
  // An ISO request for PGN from the request source to Destination.
  void Request(uint8_t Destination, uint32_t PGN);
  // The same for the shown device's current address; nothing without a device.
  void RequestFromDevice(uint32_t PGN);

  bool FirstDialogOpen() const { return FFirstDialogOpen; }

 private:
  uint8_t Source() const;
  // Places the shared dialog at the position reference the first time and shows it modally; true for OK.
  bool ShowDialog(TFormN2kFieldValueRequest* Dialog);
  void FillRequests(QMenu* SubMenu, bool ToDevice);

  TN2kBusDevicePtr FDevice;
  bool FFirstDialogOpen = true;
};

}  // namespace tidewell
