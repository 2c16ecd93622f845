#pragma once

// The group function commands (PGN 126208) the device information page sends to a bus device to change its
// installation descriptions (commanded PGN 126998) or its instance fields (commanded PGN 60928), and the
// dialog header naming the device.

#include "messages/n2k_message.h"
#include "node/n2k_devices.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tidewell {

// Command with one pair per text field, in the order given (field number, variable text of at most 70 bytes).
TN2kMessagePtr BuildConfigurationCommand(uint8_t Source, uint8_t Destination,
                                         const std::vector<std::pair<uint8_t, std::string>>& Pairs);
// Command with one pair per NAME field (field number, one byte value).
TN2kMessagePtr BuildDeviceInformationCommand(uint8_t Source, uint8_t Destination,
                                             const std::vector<std::pair<uint8_t, uint8_t>>& Pairs);

// "Device: <model id>/<manufacturer> (<manufacturer code>)".
std::string DeviceDialogHeader(const TN2kBusDevice& Device);

}  // namespace tidewell
