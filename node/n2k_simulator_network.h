#pragma once

// What the receive dispatcher and the bus device list ask of the simulated devices: their reactions to
// network-management traffic and whether a device may send yet. The simulated device set implements it and is
// installed while the program starts (tests install their own); without one, received network-management
// traffic gets no answer and every address counts as ready.

#include <cstdint>

namespace tidewell {

class TN2kMessage;

class IN2kSimulatorNetwork {
 public:
  virtual ~IN2kSimulatorNetwork() = default;
  // Called on a receive handler's thread inside ReceiveDispatchLock, never while a node lock is held.
  virtual void HandleIsoRequest(const TN2kMessage& Msg) = 0;        // PGN 59904
  virtual void HandleIsoAddressClaim(const TN2kMessage& Msg) = 0;   // PGN 60928
  virtual void HandleCommandedAddress(const TN2kMessage& Msg) = 0;  // PGN 65240
  virtual void HandleGroupFunction(const TN2kMessage& Msg) = 0;     // PGN 126208
  // The simulated device at that address may send (its claim has settled); true when none is there.
  virtual bool IsDeviceReady(uint8_t Source) const = 0;
};

// Installs the simulated devices (null removes them); the object outlives every dispatch.
void SetN2kSimulatorNetwork(IN2kSimulatorNetwork* Network);
// The installed one, or null.
IN2kSimulatorNetwork* N2kSimulatorNetwork();

}  // namespace tidewell
