#pragma once

// What every received NMEA 2000 message does in the node once the main window's callback has seen it: the
// simulated devices react to network-management traffic (requests, claims, commanded addresses, group
// functions), alert traffic goes to the alert windows, and the list of devices on the bus learns from every
// message, also from listen-only handlers. Runs on the delivering handler's thread inside
// ReceiveDispatchLock, so two reactions never overlap.

#include "messages/n2k_message.h"
#include "messages/raw_message.h"

#include <functional>

namespace tidewell {

// Receives alerts (126983) and alert texts (126985); the alert windows install it. Called inside
// ReceiveDispatchLock.
using TN2kAlertHook = std::function<void(const TN2kMessage& Msg)>;
// Installs the hook (an empty one removes it); without one alert traffic is only listed.
void SetN2kAlertHook(TN2kAlertHook Hook);

// The dispatcher: a message that is not NMEA 2000 is ignored; unless ListenOnly, 59904, 60928, 65240 and
// 126208 go to the simulated devices and 126983 and 126985 to the alert hook; then every message updates the
// bus device list (N2kDevices). What a reaction raises goes to the calling handler.
void HandleReceivedN2kMessage(const IRawMessagePtr& Msg, bool ListenOnly);

// Installs HandleReceivedN2kMessage as the receive handlers' dispatcher. Part of the start-up order.
void InitReceiveDispatcher();

}  // namespace tidewell
