#pragma once

// The program's simulated NMEA 2000 devices: in load order for iteration and by source address for look-ups.
// The set moves devices between addresses (keeping the sendable rows with the right device), links rows to
// devices, loads and saves itself as XML, runs the set-wide claim and periodic operations, answers the
// network-management traffic the receive dispatcher hands it, and tells a simulator box which addresses it
// must answer for.

#include "foundation/xml_values.h"
#include "messages/n2k_node_services.h"
#include "node/n2k_simulator_device.h"
#include "node/n2k_simulator_network.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell {

class TFramePGNOptions;

// Guards the set, its address table and every device's row links. Taken after the receive-dispatch lock and
// the bus device list's lock, before the row list's PGNsLock.
std::recursive_mutex& SimulatorDevicesLock();

class TN2kSimulatorDevices : public IN2kSimulatorNetwork {
 public:
  // Every element child of DevicesNode becomes a device (comments are skipped).
  explicit TN2kSimulatorDevices(TXMLNode DevicesNode = {});
  ~TN2kSimulatorDevices() override;
  TN2kSimulatorDevices(const TN2kSimulatorDevices&) = delete;
  TN2kSimulatorDevices& operator=(const TN2kSimulatorDevices&) = delete;

  // One Device element per device, in list order, appended to DevicesNode.
  void AddDeviceDescriptions(TXMLNode DevicesNode) const;

  uint8_t DeviceCount() const;
  TN2kSimulatorDevicePtr Device(size_t i) const;
  // The device at that address, enabled or not.
  TN2kSimulatorDevicePtr DeviceBySource(uint8_t Source) const;
  // The first enabled device with that NAME.
  TN2kSimulatorDevicePtr DeviceByName(uint64_t ANAME) const;
  bool IsDeviceEnabled(uint8_t Source) const;

  // Enters the device at its address (replacing what was there) and in the list; then ConfigureBoxDevices.
  void AddDevice(TN2kSimulatorDevicePtr NewDevice);
  // Takes the device out (its rows lose their link); then ConfigureBoxDevices.
  void RemoveDevice(const TN2kSimulatorDevicePtr& Device);
  // Every device whose state differs takes the new one; a simulator box then learns the new source list.
  void EnableAll();
  void DisableAll();

  // The first address above the device's own that no device holds, up to 251 (from 252 on the search starts
  // at 0); 254 when there is none.
  uint8_t GetNextFreeSource(const TN2kSimulatorDevice& Device) const;
  // Moves the device to a free address (or to 254/255), takes its rows along, attaches rows of the new
  // address, starts a forced claim there and reconfigures the box. An occupied address changes nothing.
  void MoveDevice(TN2kSimulatorDevice* Device, uint8_t NewSource);
  // Attaches the row to the device (null: unlinks it).
  void LinkPGNHandlerToDevice(TN2kSimulatorDevice* Device, TFramePGNOptions* AHandler);
  void LinkPGNHandlerToDeviceBySource(uint8_t Source, TFramePGNOptions* AHandler);

  void StartAddressClaim(bool Force);
  double InitPeriodicDeviceInfo(double Elapsed);
  double SendPeriodicDeviceInfo(double Elapsed);

  // The box command for the current set: {"cmd":"Configure", "Sources":[255,...]}.
  std::string BoxConfigureCommand() const;
  // Queues it on the NMEA 2000 port when that is open, Run is on and a simulator box is present.
  void ConfigureBoxDevices() const;

  uint8_t RequestSource() const { return FRequestSource.load(); }
  void SetRequestSource(uint8_t val) { FRequestSource = val; }
  uint8_t AlertHandlerSource() const { return FAlertHandlerSource.load(); }
  void SetAlertHandlerSource(uint8_t val) { FAlertHandlerSource = val; }

  // IN2kSimulatorNetwork: called on a receive handler's thread under the receive-dispatch lock.
  void HandleIsoRequest(const TN2kMessage& Msg) override;
  void HandleIsoAddressClaim(const TN2kMessage& Msg) override;
  void HandleCommandedAddress(const TN2kMessage& Msg) override;
  // Requests and commands of PGN 126208 (node/n2k_group_functions.h).
  void HandleGroupFunction(const TN2kMessage& Msg) override;
  bool IsDeviceReady(uint8_t Source) const override;

  // The set as the message layer's device list.
  const IN2kDeviceList& AsDeviceList() const { return FDeviceList; }

 private:
  class TDeviceList : public IN2kDeviceList {
   public:
    explicit TDeviceList(const TN2kSimulatorDevices& Owner) : FOwner(Owner) {}
    IN2kDevicePtr DeviceBySource(uint8_t Source) const override { return FOwner.DeviceBySource(Source); }

   private:
    const TN2kSimulatorDevices& FOwner;
  };

  static void Unlink(TN2kSimulatorDevice& Device);
  void SetAllEnabled(bool Value);

  std::array<TN2kSimulatorDevicePtr, 256> FDevicesBySource;
  std::vector<TN2kSimulatorDevicePtr> FDevices;
  std::atomic<uint8_t> FRequestSource{251};
  std::atomic<uint8_t> FAlertHandlerSource{255};
  TDeviceList FDeviceList{*this};
};

// Installs the set for the whole node (null removes it): as N2kSimulatorDevices, as the simulated-device list
// of the message layer and as the receive dispatcher's simulated network.
void InstallN2kSimulatorDevices(TN2kSimulatorDevices* Devices);
TN2kSimulatorDevices* N2kSimulatorDevices();

}  // namespace tidewell
