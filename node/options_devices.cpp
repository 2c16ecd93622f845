/*
 * Converts the simulated devices to the XML text kept in the "Devices" option and back, and
 * applies user changes to them. LoadSimulatorDevices builds the device list from the text or from
 * a built-in set. After that, the model's methods change the list, keep the PGN rows linked where
 * a device comes or goes, and finish with Save, which writes the whole list back as one text.
 * CheckDeviceUnique changes nothing and is not called by the model, so a caller runs it before
 * accepting an edit.
 */
#include "node/options_devices.h"

#include "node/n2k_pgn_options_list.h"
#include "node/option_set.h"

#include <sstream>

namespace tidewell {

namespace {

// Stands in front of a UTF-8 body in spite of the encoding it names, which is why
// LoadSimulatorDevices forces UTF-8.
const char* const DevicesDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>";

std::string DocumentText(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return DevicesDeclaration + out.str();
}

}  // namespace

std::string DefaultDevicesXml() {
  struct TRow {
    int Source;
    const char* Model;
    int Unique, Class, Function;
  };
  // The columns run Source, Model, Unique, Class, Function, while the document gets the function
  // before the class: GPS has class 60 and function 145. All rows share manufacturer code 2045, so
  // the differing unique numbers and sources keep CheckDeviceUnique content.
  static constexpr TRow Rows[] = {{100, "GPS", 2097150, 60, 145},        {101, "Log", 2097149, 60, 135},
                                  {102, "Wind meter", 2097148, 85, 130}, {103, "outside environmental", 2097147, 85, 160},
                                  {104, "engine", 2097146, 50, 160},     {105, "fluid level", 2097145, 75, 150}};
  pugi::xml_document doc;
  TXMLNode root = doc.append_child("Devices");
  for (const TRow& r : Rows) {
    TXMLNode d = root.append_child("Device");
    SetXMLAttrInt(r.Source, d, "Source");
    SetXMLAttr("6", d, "DefaultPriority");
    SetXMLAttr("1", d, "RespondToRequests");
    SetXMLAttr("1", d, "UseAddressClaiming");
    SetXMLAttr("0", d, "SendDeviceInfo");
    SetXMLAttr("0", d, "SendConfigurationInfo");
    SetXMLAttr("1", d, "SendHeartbeat");
    TXMLNode info = d.append_child("DeviceInformation");
    SetXMLChildAttrInt(r.Unique, info, "UniqueNumber", "Value");
    SetXMLChildAttrInt(r.Function, info, "DeviceFunction", "Value");
    SetXMLChildAttrInt(r.Class, info, "DeviceClass", "Value");
    SetXMLChildAttrInt(4, info, "IndustryGroup", "Value");
    SetXMLChildAttrInt(2045, info, "ManufacturerCode", "Value");
    TXMLNode product = d.append_child("ProductInformation");
    // The serial code is the unique number as text, "2097150" for the GPS, so it differs per
    // device too.
    SetXMLChildAttr(std::to_string(r.Unique), product, "ModelSerialCode", "Value");
    SetXMLChildAttrInt(666, product, "ProductCode", "Value");
    SetXMLChildAttr(std::string("Tidewell ") + r.Model, product, "ModelID", "Value");
    SetXMLChildAttr("1.17.1.312", product, "SWCode", "Value");
    SetXMLChildAttr("1.17.0.0", product, "ModelVersion", "Value");
    SetXMLChildAttrInt(1, product, "LoadEquivalency", "Value");
    SetXMLChildAttrInt(2100, product, "N2kVersion", "Value");
    SetXMLChildAttrInt(2, product, "CertificationLevel", "Value");
  }
  return DocumentText(doc);
}

std::unique_ptr<TN2kSimulatorDevices> LoadSimulatorDevices(std::string_view Text) {
  pugi::xml_document doc;
  // The settings store holds UTF-8 text; a parser honouring the ISO-8859-1 declaration would turn "Väder"
  // into "VÃ¤der", so the buffer is read as UTF-8.
  if (Text.empty() || !doc.load_buffer(Text.data(), Text.size(), pugi::parse_default, pugi::encoding_utf8) ||
      !doc.document_element()) {
    const std::string def = DefaultDevicesXml();
    // Loading again discards whatever the failed attempt left in doc.
    doc.load_buffer(def.data(), def.size(), pugi::parse_default, pugi::encoding_utf8);
  }
  // The element is only a handle into doc, which ends with this function, so the constructor has
  // to copy what it keeps.
  return std::make_unique<TN2kSimulatorDevices>(doc.document_element());
}

std::string SimulatorDevicesXml(const TN2kSimulatorDevices& Devices) {
  pugi::xml_document doc;
  Devices.AddDeviceDescriptions(doc.append_child("Devices"));
  return DocumentText(doc);
}

std::string CheckDeviceUnique(const TN2kSimulatorDevices& Devices, const TN2kSimulatorDevice* Current,
                              const TN2kSimulatorDevice& Modified) {
  std::string message;
  // The list is walked without a count; a null device marks its end. The loop also stops at the
  // first clash.
  for (size_t i = 0; message.empty(); ++i) {
    const TN2kSimulatorDevicePtr d = Devices.Device(i);
    if (!d) break;
    // The device being edited and the edited copy are both skipped, or an unchanged number would
    // clash with itself.
    if (d.get() == Current || d.get() == &Modified) continue;
    // A unique number may repeat under another manufacturer code. A device that clashes in both
    // ways is reported for its identity, as that is tested first.
    if (d->ManufacturerCode() == Modified.ManufacturerCode() && d->UniqueNumber() == Modified.UniqueNumber())
      message = DeviceIdNotUnique;
    else if (d->Source() == Modified.Source())
      message = DeviceSourceNotUnique;
  }
  return message;
}

std::string RemoveDeviceQuestion(const TN2kSimulatorDevice& Device) {
  return "Are you sure to remove device \"" + Device.ModelID + "\"?\n\nThis will remove device link to the PGNs "
         "with same source!";
}

// Options holds a mutex and cannot be copied, so the model refers to the caller's object, which
// must outlive it. Rows may be null; linking and unlinking are then skipped.
TSimulatedDevicesModel::TSimulatedDevicesModel(TOptionSet& Options, TN2kSimulatorDevices& Devices,
                                               TN2kPGNOptionsList* Rows)
    : FOptions(Options), FDevices(Devices), FRows(Rows) {}

void TSimulatedDevicesModel::AddDevice(const TN2kSimulatorDevicePtr& Device) {
  if (!Device) return;
  FDevices.AddDevice(Device);
  if (FRows) FRows->LinkRowsOfSource(Device.get());  // SimulatorDevicesLock, then PGNsLock
  Save();
}

void TSimulatedDevicesModel::RemoveDevice(const TN2kSimulatorDevicePtr& Device) {
  if (!Device) return;
  // Unlinked while the list still holds the device; the other way round, rows could refer to a
  // device already taken out.
  if (FRows) FRows->UnlinkRowsOfDevice(Device.get());
  FDevices.RemoveDevice(Device);
  Save();
}

void TSimulatedDevicesModel::SetDeviceEnabled(TN2kSimulatorDevice& Device, bool Enabled) {
  if (Device.Enabled() != Enabled) {
    Device.SetEnabled(Enabled);
    // Claiming starts only on the change from off to on; enabling an enabled device does not
    // restart it.
    if (Enabled) Device.StartAddressClaim(true);
  }
  // Runs even when the flag did not change, as does the save below.
  FDevices.ConfigureBoxDevices();
  Save();
}

void TSimulatedDevicesModel::SetDeviceSendInfo(TN2kSimulatorDevice& Device, bool SendInfo) {
  Device.SetSendDeviceInfo(SendInfo);
  Save();
}

void TSimulatedDevicesModel::EnableAll() {
  FDevices.EnableAll();
  Save();
}

void TSimulatedDevicesModel::DisableAll() {
  FDevices.DisableAll();
  Save();
}

void TSimulatedDevicesModel::Save() {
  // "Devices" is an Auto option, so a changed text goes to the store at once, while an equal one
  // ends in SetText without a write.
  FOptions.SetText("Devices", SimulatorDevicesXml(FDevices));
}

}  // namespace tidewell
