/*
 * Builds the NMEA 2000 group function messages that command another device to change its own
 * settings. StartCommand writes the shared head, the public builders append their field and value
 * pairs and close the message with EndMsg, and the caller does the sending.
 */
#include "node/n2k_device_commands.h"

namespace tidewell {

namespace {

TN2kMessagePtr StartCommand(uint8_t Source, uint8_t Destination, uint32_t CommandedPGN, size_t Pairs) {
  auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  msg->StartMsg(Source, Destination, 6, 126208);
  msg->AddByte(1);  // group function code: Command
  msg->Add3ByteUInt(CommandedPGN);
  msg->AddByte(0xF8);  // priority setting 8 (no change), reserved bits set
  // The receiver reads as many pairs as this byte says, so each builder must append exactly that
  // many before EndMsg.
  msg->AddByte(static_cast<uint8_t>(Pairs));
  return msg;
}

}  // namespace

TN2kMessagePtr BuildConfigurationCommand(uint8_t Source, uint8_t Destination,
                                         const std::vector<std::pair<uint8_t, std::string>>& Pairs) {
  TN2kMessagePtr msg = StartCommand(Source, Destination, 126998, Pairs.size());
  for (const auto& [field, text] : Pairs) {
    msg->AddByte(field);
    // The text carries its own length, which lets the next pair follow directly.
    msg->AddVarStr(text, 70);
  }
  msg->EndMsg();
  return msg;
}

TN2kMessagePtr BuildDeviceInformationCommand(uint8_t Source, uint8_t Destination,
                                             const std::vector<std::pair<uint8_t, uint8_t>>& Pairs) {
  TN2kMessagePtr msg = StartCommand(Source, Destination, 60928, Pairs.size());
  for (const auto& [field, value] : Pairs) {
    msg->AddByte(field);
    msg->AddByte(value);
  }
  msg->EndMsg();
  return msg;
}

std::string DeviceDialogHeader(const TN2kBusDevice& Device) {
  return "Device: " + Device.ModelID() + "/" + Device.GetManufacturerName() + " (" +
         std::to_string(Device.ManufacturerCode()) + ")";
}

}  // namespace tidewell
