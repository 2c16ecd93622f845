/*
 * Renders one bus device's page as HTML and builds popup entries that send ISO requests or open an
 * edit dialog. The entries hold only a weak pointer to the item and look up its device when
 * clicked, so an open menu does not keep the item alive. Both edit methods work alike: they take
 * the device, fill the shared modal dialog and, after OK, send the changed fields in one command.
 * The sender's address comes from Source().
 */
#include "node/ui/n2k_device_info_item.h"

#include "messages/n2k_message.h"
#include "messages/n2k_node_services.h"
#include "node/n2k_device_commands.h"
#include "node/ui/form_n2k_field_value_request.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace tidewell {

// The QPointer turns null when the dialog is destroyed elsewhere, so the next call makes a new one
// instead of returning a dangling pointer.
TFormN2kFieldValueRequest* N2kFieldValueRequestDialog() {
  static QPointer<TFormN2kFieldValueRequest> dialog;
  if (!dialog) dialog = new TFormN2kFieldValueRequest(nullptr);
  return dialog;
}

// The clamp comes before the narrowing cast because a plain cast would wrap: an option value of
// 300 gives 255, not 44, and -5 gives 0.
uint8_t TN2kDeviceInfoItem::Source() const {
  const int v = RequestSource ? RequestSource() : 251;
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

void TN2kDeviceInfoItem::GetAsHtml(std::string* ParsedData) {
  if (!ParsedData) return;
  ParsedData->clear();
  if (FDevice) FDevice->GetAsHtml(*ParsedData);
}

void TN2kDeviceInfoItem::Request(uint8_t Destination, uint32_t PGN) {
  SendISORequest(Source(), Destination, PGN);
}

void TN2kDeviceInfoItem::RequestFromDevice(uint32_t PGN) {
  if (!FDevice) return;
  Request(FDevice->Source(), PGN);
}

void TN2kDeviceInfoItem::FillRequests(QMenu* SubMenu, bool ToDevice) {
  std::weak_ptr<TN2kDeviceInfoItem> weak = weak_from_this();
  // Every entry of the device's menu does nothing once the device went away, the one sent to all devices too.
  auto entry = [&](const char* caption, uint32_t pgn, bool toDevice) {
    AddSubMenuItem(-1, SubMenu, caption, [weak, pgn, toDevice, ToDevice] {
      auto self = weak.lock();
      // The global menu passes ToDevice as false, so its entries need the item but no shown
      // device.
      if (!self || (ToDevice && !self->FDevice)) return;
      if (toDevice)
        self->RequestFromDevice(pgn);
      else
        self->Request(255, pgn);
    });
  };
  // The address claim request goes to every device in both menus.
  entry("Request ISO address claim", 60928, false);
  entry("Request product information", 126996, ToDevice);
  entry("Request configuration information", 126998, ToDevice);
  entry("Request message list", 126464, ToDevice);
}

void TN2kDeviceInfoItem::FillPopup(QMenu* Popup) {
  std::weak_ptr<TN2kDeviceInfoItem> weak = weak_from_this();
  // The locked pointer lives for the whole call, so the item survives while an edit method waits
  // in its modal dialog, even if its other owners let go.
  auto call = [weak](void (TN2kDeviceInfoItem::*f)()) {
    return [weak, f] {
      if (auto self = weak.lock()) ((*self).*f)();
    };
  };
  int i = 0;
  if (FDevice) {
    i = AddMenuItem(i, Popup, "Edit device information...", call(&TN2kDeviceInfoItem::EditDeviceInformation));
    i = AddMenuItem(i, Popup, "Edit configuration information...",
                    call(&TN2kDeviceInfoItem::EditConfigurationInformation));
    i = AddSeparator(i, Popup);
    FillRequests(AddSubMenu(i++, Popup, "Request device..."), true);
    i = AddSeparator(i, Popup);
  }
  FillRequests(AddSubMenu(i++, Popup, "Request globally..."), false);
  AddSeparator(i, Popup);
}

bool TN2kDeviceInfoItem::ShowDialog(TFormN2kFieldValueRequest* Dialog) {
  // The flag belongs to the item while the dialog is shared, so the first opening from a page may
  // move it; the flag is cleared even without a position reference.
  if (FFirstDialogOpen) {
    if (QWidget* ref = PosRefControl()) Dialog->move(ref->mapToGlobal(QPoint(0, 0)));
    FFirstDialogOpen = false;
  }
  return Dialog->exec() == QDialog::Accepted;
}

void TN2kDeviceInfoItem::EditConfigurationInformation() {
  // A local reference keeps this device for the header, the fields and the command, even if
  // SetDevice swaps FDevice while the dialog is open.
  const TN2kBusDevicePtr device = FDevice;
  if (!device) return;
  TFormN2kFieldValueRequest* d = N2kFieldValueRequestDialog();
  d->Init("Edit configuration information", DeviceDialogHeader(*device), TN2kFVM_Other);
  d->AddStringField(1, "Installation description 1", device->InstallationDescription1(), 70, false, true, false);
  d->AddStringField(2, "Installation description 2", device->InstallationDescription2(), 70, false, true, false);
  if (!ShowDialog(d)) return;
  const std::vector<uint32_t> fields = d->GetChangedSelectedFields();
  if (fields.empty()) return;
  std::vector<std::pair<uint8_t, std::string>> pairs;
  // The numbers given to AddStringField come back here as the command's field numbers, so
  // renumbering the dialog's fields would change the command.
  for (uint32_t f : fields) pairs.emplace_back(static_cast<uint8_t>(f), d->GetFieldStringValue(f));
  // Both addresses are read after the dialog has closed and copied as plain values, so the delayed
  // request needs neither the item nor the device.
  const uint8_t source = Source();
  const uint8_t destination = device->Source();
  SendN2kMessage(BuildConfigurationCommand(source, destination, pairs));
  // Ask for the new texts a moment later, so the page shows the device's answer; the GUI thread goes on
  // meanwhile.
  QTimer::singleShot(100, [source, destination] { SendISORequest(source, destination, 126998); });
}

void TN2kDeviceInfoItem::EditDeviceInformation() {
  const TN2kBusDevicePtr device = FDevice;
  if (!device) return;
  TFormN2kFieldValueRequest* d = N2kFieldValueRequestDialog();
  d->Init("Edit device information", DeviceDialogHeader(*device), TN2kFVM_Other);
  d->AddValueField(3, "Device instance lower", device->DeviceInstanceLower(), 0, 7, 0, false, true, false);
  d->AddValueField(4, "Device instance upper", device->DeviceInstanceUpper(), 0, 31, 0, false, true, false);
  d->AddValueField(8, "System instance", device->SystemInstance(), 0, 15, 0, false, true, false);
  if (!ShowDialog(d)) return;
  const std::vector<uint32_t> fields = d->GetChangedSelectedFields();
  if (fields.empty()) return;
  std::vector<std::pair<uint8_t, uint8_t>> pairs;
  for (uint32_t f : fields)
    pairs.emplace_back(static_cast<uint8_t>(f), static_cast<uint8_t>(d->GetFieldIntValue(f) & 0xFF));
  SendN2kMessage(BuildDeviceInformationCommand(Source(), device->Source(), pairs));
}

}  // namespace tidewell
