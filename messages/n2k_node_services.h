#pragma once

// What the message layer uses of the NMEA 2000 node: the send road to the wire and the two device lists
// (the devices seen on the bus and the simulated ones). The node implements these interfaces and installs
// them while the program starts; until then sending does nothing and no device is known.

#include <cstdint>
#include <memory>
#include <string>

#include "messages/raw_message.h"

namespace tidewell {

// The only road of an NMEA 2000 message to the wire. The node's sender stamps the message with the current
// UTC time, frames it and queues it on its port; it does nothing when sending is disabled, when its port does
// not exist or when the message is no NMEA 2000 message. It raises nothing to its caller, and the caller keeps
// its own reference to the message.
class IN2kMessageSender {
 public:
  virtual ~IN2kMessageSender() = default;
  virtual void SendN2kMessage(const IRawMessagePtr& Msg) = 0;
};

// One device on the bus, or one simulated device.
class IN2kDevice {
 public:
  virtual ~IN2kDevice() = default;
  // The text of the device's manufacturer code, "unknown" for a code the manufacturer list lacks.
  virtual std::string GetManufacturerName() const = 0;
};

using IN2kDevicePtr = std::shared_ptr<const IN2kDevice>;

// A list of devices by their source address.
class IN2kDeviceList {
 public:
  virtual ~IN2kDeviceList() = default;
  // The device that currently holds that address, or null.
  virtual IN2kDevicePtr DeviceBySource(uint8_t Source) const = 0;
};

// Installed once while the program starts (null removes them again); the objects outlive every message.
void SetN2kMessageSender(IN2kMessageSender* Sender);
void SetN2kDevices(const IN2kDeviceList* Devices);
void SetN2kSimulatorDevices(const IN2kDeviceList* Devices);

// Hands the message to the installed sender; nothing without one.
void SendN2kMessage(const IRawMessagePtr& Msg);
// The device at that address in the list of devices seen on the bus (N2kDevices) or of the simulated devices
// (N2kSimulatorDevices); null without a list or a device.
IN2kDevicePtr N2kDeviceBySource(uint8_t Source);
IN2kDevicePtr N2kSimulatorDeviceBySource(uint8_t Source);

}  // namespace tidewell
