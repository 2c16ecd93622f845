#pragma once

// The identity every NMEA 2000 device has, whether the program simulates it or saw it on the bus: its source
// address, its ISO NAME with the nine fields packed into it, its product information and its configuration
// information.

#include "messages/n2k_node_services.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tidewell {

// The nine ISO NAME fields.
struct TN2kNameFields {
  uint32_t UniqueNumber = 0;        // 21 bits
  uint16_t ManufacturerCode = 0;    // 11 bits
  uint8_t DeviceInstanceLower = 0;  // 3 bits
  uint8_t DeviceInstanceUpper = 0;  // 5 bits
  uint8_t DeviceFunction = 0;       // 8 bits
  uint8_t DeviceClass = 0;          // 7 bits
  uint8_t SystemInstance = 0;       // 4 bits
  uint8_t IndustryGroup = 0;        // 3 bits
};

// The 64-bit NAME of the fields (each masked to its width), arbitrary address capable.
uint64_t BuildNAME(const TN2kNameFields& Fields);
// The fields of a NAME.
TN2kNameFields SplitNAME(uint64_t Name);
// The eight data bytes of an address claim (PGN 60928) for the fields, as the wire carries them.
void NAMEPack(const TN2kNameFields& Fields, uint8_t (&Bytes)[8]);
// The name of a manufacturer code from the manufacturers' table ("unknown" before the table is built).
std::string ManufacturerName(uint32_t ManufacturerCode);

class TN2kDevice : public IN2kDevice {
 public:
  TN2kDevice() = default;
  ~TN2kDevice() override = default;
  TN2kDevice(const TN2kDevice&) = delete;
  TN2kDevice& operator=(const TN2kDevice&) = delete;

  uint8_t Source() const { return FSource.load(); }
  virtual void SetSource(uint8_t val) { FSource = val; }

  // The NAME of the current fields. Every change of a NAME field (and SetNAME) renews it, so claims,
  // arbitration and look-ups by NAME always agree with the fields.
  uint64_t GetNAME() const;
  // Takes the value as the NAME and sets the nine fields from it.
  void SetNAME(uint64_t val);
  TN2kNameFields NameFields() const;
  void SetNameFields(const TN2kNameFields& Fields);

  uint32_t UniqueNumber() const { return NameFields().UniqueNumber; }
  uint16_t ManufacturerCode() const { return NameFields().ManufacturerCode; }
  uint8_t DeviceInstanceLower() const { return NameFields().DeviceInstanceLower; }
  uint8_t DeviceInstanceUpper() const { return NameFields().DeviceInstanceUpper; }
  uint8_t DeviceFunction() const { return NameFields().DeviceFunction; }
  uint8_t DeviceClass() const { return NameFields().DeviceClass; }
  uint8_t SystemInstance() const { return NameFields().SystemInstance; }
  uint8_t IndustryGroup() const { return NameFields().IndustryGroup; }
  void SetUniqueNumber(uint32_t v);
  void SetManufacturerCode(uint16_t v);
  void SetDeviceInstanceLower(uint8_t v);
  void SetDeviceInstanceUpper(uint8_t v);
  void SetDeviceFunction(uint8_t v);
  void SetDeviceClass(uint8_t v);
  void SetSystemInstance(uint8_t v);
  void SetIndustryGroup(uint8_t v);

  // Product and configuration information. Set while a device is made or by the handlers under the receive
  // dispatch lock; read by the windows.
  std::string ModelSerialCode;
  int32_t ProductCode = 0;  // 16 bits on the wire
  std::string ModelID;
  std::string SWCode;
  std::string ModelVersion;
  int32_t LoadEquivalency = 0;
  int32_t N2kVersion = 0;  // 16 bits on the wire
  int32_t CertificationLevel = 0;
  std::string ManufacturerInformation;
  std::string InstallationDescription1;
  std::string InstallationDescription2;

  // IN2kDevice
  std::string GetManufacturerName() const override;

 protected:
  std::atomic<uint8_t> FSource{255};

 private:
  template <typename F>
  void ChangeFields(F&& Change);

  // The fields live packed in the NAME, so the NAME can never be stale; a NAME of 0 is a value like any other.
  std::atomic<uint64_t> FBusName{BuildNAME({})};
};

}  // namespace tidewell
