#pragma once

// The one road of every received NMEA 2000 message, after the main window's callback, into the node: the
// dispatcher that lets the simulated devices answer network management, hands alerts on and keeps the device
// list. It runs on the delivering receive handler's thread under one process-wide lock, so reactions of two
// handlers never overlap.

#include "messages/raw_message.h"

#include <functional>
#include <mutex>

namespace tidewell {

// Taken around every dispatch; first in the node's lock order.
std::recursive_mutex& ReceiveDispatchLock();

using TReceivedN2kMessageDispatcher = std::function<void(const IRawMessagePtr& Msg, bool ListenOnly)>;

// Installs the dispatcher (an empty one removes it); until then dispatching does nothing.
void SetReceivedN2kMessageDispatcher(TReceivedN2kMessageDispatcher Dispatcher);
// Runs the installed dispatcher under ReceiveDispatchLock.
void DispatchReceivedN2kMessage(const IRawMessagePtr& Msg, bool ListenOnly);

}  // namespace tidewell
