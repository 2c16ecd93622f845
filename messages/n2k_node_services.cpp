/*
 * Keeps process-wide pointers to the message sender and the two device lists, and forwards calls
 * through them without owning the objects. Release stores paired with acquire loads let a thread
 * that sees a pointer also see the object as it was built before installation.
 */
#include "messages/n2k_node_services.h"

#include <atomic>

namespace tidewell {

namespace {

std::atomic<IN2kMessageSender*> InstalledSender{nullptr};
std::atomic<const IN2kDeviceList*> InstalledDevices{nullptr};
std::atomic<const IN2kDeviceList*> InstalledSimulatorDevices{nullptr};

IN2kDevicePtr Lookup(const std::atomic<const IN2kDeviceList*>& List, uint8_t Source) {
  // Loaded once, so the null test and the call use the same pointer.
  const IN2kDeviceList* list = List.load(std::memory_order_acquire);
  return list ? list->DeviceBySource(Source) : nullptr;
}

}  // namespace

void SetN2kMessageSender(IN2kMessageSender* Sender) {
  InstalledSender.store(Sender, std::memory_order_release);
}

void SetN2kDevices(const IN2kDeviceList* Devices) {
  InstalledDevices.store(Devices, std::memory_order_release);
}

void SetN2kSimulatorDevices(const IN2kDeviceList* Devices) {
  InstalledSimulatorDevices.store(Devices, std::memory_order_release);
}

void SendN2kMessage(const IRawMessagePtr& Msg) {
  if (IN2kMessageSender* sender = InstalledSender.load(std::memory_order_acquire)) sender->SendN2kMessage(Msg);
}

IN2kDevicePtr N2kDeviceBySource(uint8_t Source) {
  return Lookup(InstalledDevices, Source);
}

IN2kDevicePtr N2kSimulatorDeviceBySource(uint8_t Source) {
  return Lookup(InstalledSimulatorDevices, Source);
}

}  // namespace tidewell
