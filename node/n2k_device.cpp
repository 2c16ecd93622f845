/*
 * Packs the ISO NAME fields into 64 bits and back, and keeps a device's NAME in one atomic value.
 * The field getters split that value, and the single-field setters go through ChangeFields, so a
 * reader sees one whole NAME and never a half-made change. NAMEPack writes the same layout as
 * bytes for an address claim.
 */
#include "node/n2k_device.h"

#include "definitions/n2k_enum_tables.h"

namespace tidewell {

uint64_t BuildNAME(const TN2kNameFields& f) {
  // Unique number 1 with manufacturer code 2 gives 0x400001. Fields from bit 32 up are widened
  // before the shift, which a 32-bit value could not hold.
  uint64_t name = (f.UniqueNumber & 0x1FFFFFu) | (static_cast<uint64_t>(f.ManufacturerCode & 0x7FFu) << 21);
  name |= static_cast<uint64_t>(f.DeviceInstanceLower & 0x7u) << 32;
  name |= static_cast<uint64_t>(f.DeviceInstanceUpper & 0x1Fu) << 35;
  name |= static_cast<uint64_t>(f.DeviceFunction) << 40;
  // The class starts at bit 49; bit 48, just above the function, stays 0.
  name |= static_cast<uint64_t>(f.DeviceClass & 0x7Fu) << 49;
  name |= static_cast<uint64_t>(f.SystemInstance & 0xFu) << 56;
  name |= static_cast<uint64_t>(f.IndustryGroup & 0x7u) << 60;
  return name | (uint64_t{1} << 63);
}

// Bits 48 and 63 have no field, so they are lost here; BuildNAME writes them as 0 and 1.
TN2kNameFields SplitNAME(uint64_t n) {
  TN2kNameFields f;
  f.UniqueNumber = static_cast<uint32_t>(n & 0x1FFFFF);
  f.ManufacturerCode = static_cast<uint16_t>((n >> 21) & 0x7FF);
  f.DeviceInstanceLower = static_cast<uint8_t>((n >> 32) & 0x7);
  f.DeviceInstanceUpper = static_cast<uint8_t>((n >> 35) & 0x1F);
  f.DeviceFunction = static_cast<uint8_t>((n >> 40) & 0xFF);
  f.DeviceClass = static_cast<uint8_t>((n >> 49) & 0x7F);
  f.SystemInstance = static_cast<uint8_t>((n >> 56) & 0xF);
  f.IndustryGroup = static_cast<uint8_t>((n >> 60) & 0x7);
  return f;
}

void NAMEPack(const TN2kNameFields& f, uint8_t (&b)[8]) {
  const uint32_t low = (static_cast<uint32_t>(f.ManufacturerCode) << 21) | (f.UniqueNumber & 0x1FFFFFu);
  // Lowest byte first, which makes the array match BuildNAME's value from bit 0 upwards.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(low >> (8 * i));
  b[4] = static_cast<uint8_t>((f.DeviceInstanceLower & 7) | (f.DeviceInstanceUpper << 3));
  b[5] = f.DeviceFunction;
  b[6] = static_cast<uint8_t>(f.DeviceClass << 1);
  // Industry group 4 and system instance 1 give 0xC1, the top bit being the address-capable flag.
  b[7] = static_cast<uint8_t>(((f.IndustryGroup << 4) & 0x7F) | (f.SystemInstance & 0x0F) | 0x80);
}

uint64_t TN2kDevice::GetNAME() const {
  return FBusName.load();
}

void TN2kDevice::SetNAME(uint64_t val) {
  FBusName = val;
}

TN2kNameFields TN2kDevice::NameFields() const {
  return SplitNAME(FBusName.load());
}

// Changes one field without losing a change made to another at the same time. A failed exchange
// reloads old with the current NAME and the loop splits it again, so Change may run more than once
// and must only set its field.
template <typename F>
void TN2kDevice::ChangeFields(F&& Change) {
  uint64_t old = FBusName.load();
  for (;;) {
    TN2kNameFields f = SplitNAME(old);
    Change(f);
    if (FBusName.compare_exchange_weak(old, BuildNAME(f))) return;
  }
}

void TN2kDevice::SetNameFields(const TN2kNameFields& Fields) {
  // Replaces all fields at once, whatever another thread has just set.
  FBusName = BuildNAME(Fields);
}
// BuildNAME cuts a value that is too wide for its field in this and the following setters:
// 0x200001 is stored as 1.
void TN2kDevice::SetUniqueNumber(uint32_t v) {
  ChangeFields([v](TN2kNameFields& f) { f.UniqueNumber = v; });
}
void TN2kDevice::SetManufacturerCode(uint16_t v) {
  ChangeFields([v](TN2kNameFields& f) { f.ManufacturerCode = v; });
}
void TN2kDevice::SetDeviceInstanceLower(uint8_t v) {
  ChangeFields([v](TN2kNameFields& f) { f.DeviceInstanceLower = v; });
}
void TN2kDevice::SetDeviceInstanceUpper(uint8_t v) {
  ChangeFields([v](TN2kNameFields& f) { f.DeviceInstanceUpper = v; });
}
void TN2kDevice::SetDeviceFunction(uint8_t v) {
  ChangeFields([v](TN2kNameFields& f) { f.DeviceFunction = v; });
}
void TN2kDevice::SetDeviceClass(uint8_t v) {
  ChangeFields([v](TN2kNameFields& f) { f.DeviceClass = v; });
}
void TN2kDevice::SetSystemInstance(uint8_t v) {
  ChangeFields([v](TN2kNameFields& f) { f.SystemInstance = v; });
}
void TN2kDevice::SetIndustryGroup(uint8_t v) {
  ChangeFields([v](TN2kNameFields& f) { f.IndustryGroup = v; });
}

std::string ManufacturerName(uint32_t ManufacturerCode) {
  return ManufacturerCodes ? ManufacturerCodes->Description(ManufacturerCode) : std::string(N2kEnumUnknownText);
}

std::string TN2kDevice::GetManufacturerName() const {
  return ManufacturerName(ManufacturerCode());
}

}  // namespace tidewell
