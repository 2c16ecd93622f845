/*
 * Sorts each received message by PGN to the simulator network or the alert hook, then lets the
 * device list learn from it. InitReceiveDispatcher connects this to the dispatch road.
 */
#include "node/receive_dispatcher.h"

#include "node/n2k_devices.h"
#include "node/n2k_simulator_network.h"
#include "node/receive_dispatch.h"

#include <mutex>

namespace tidewell {

namespace {

// Guarded by ReceiveDispatchLock.
TN2kAlertHook& AlertHook() {
  static TN2kAlertHook hook;
  return hook;
}

void React(const TN2kMessage& Msg) {
  // May be null; management traffic then gets no reaction.
  IN2kSimulatorNetwork* network = N2kSimulatorNetwork();
  switch (Msg.PGN()) {
    case 59904:
      if (network) network->HandleIsoRequest(Msg);
      break;
    case 60928:
      if (network) network->HandleIsoAddressClaim(Msg);
      break;
    case 65240:
      if (network) network->HandleCommandedAddress(Msg);
      break;
    case 126208:
      if (network) network->HandleGroupFunction(Msg);
      break;
    case 126983:
    case 126985:
      if (AlertHook()) AlertHook()(Msg);
      break;
    default:
      break;
  }
}

}  // namespace

void SetN2kAlertHook(TN2kAlertHook Hook) {
  // Shares the dispatch lock, so the hook cannot be replaced while another thread is calling it.
  std::lock_guard lock(ReceiveDispatchLock());
  AlertHook() = std::move(Hook);
}

void HandleReceivedN2kMessage(const IRawMessagePtr& Msg, bool ListenOnly) {
  const auto* n2k = dynamic_cast<const TN2kMessage*>(Msg.get());
  if (!n2k) return;
  // Already held when called through DispatchReceivedN2kMessage; the recursive lock also covers a
  // direct call.
  std::lock_guard lock(ReceiveDispatchLock());
  if (!ListenOnly) React(*n2k);
  // Comes after React, so an exception from a reaction skips this update.
  if (TN2kDevices* devices = N2kDevices()) devices->Update(*n2k);
}

void InitReceiveDispatcher() {
  SetReceivedN2kMessageDispatcher(HandleReceivedN2kMessage);
}

}  // namespace tidewell
