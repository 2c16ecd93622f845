#pragma once

// Controls that listen to the bus: a control whose extended data names an NMEA 2000 filter and a field gets that
// field's value from every matching message. Receive threads collect the values (HandleMsg); the GUI thread
// writes them into the controls every 25 ms (RunPending).
//
// Locks: FHandlersLock guards the dictionary and its lists (receive threads read them shared, the GUI thread
// changes them exclusively); FPendingLock guards the pending list only and is taken after FHandlersLock, never
// the other way round. No control's setter runs under either lock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "foundation/json_values.h"
#include "messages/raw_message.h"

namespace tidewell {

class TFrameSimulatorValue;

// A control's value setter (its "SetValue").
using TControlSetValue = std::function<void(double Value)>;

class TN2kMessageHandlers {
 public:
  // No field given.
  static constexpr uint8_t NoField = 255;

  // Control listens through Find to Field. Only NMEA 2000 finds are kept; false (nothing added) for another or
  // missing find, a missing setter, or no field.
  bool AddHandler(const void* Control, TControlSetValue SetValue, IRawMessageFindPtr Find, uint8_t ValueField);
  // Stops the first handler of Control in every list and drops its pending values.
  void RemoveMessageHandler(const void* Control);
  bool IsMessageHandler(const void* Control) const;

  // Receive threads: the value of each enabled handler whose find matches Msg joins the pending list. A value
  // that is not available, or a field the message's definition lacks, is skipped.
  void HandleMsg(const IRawMessagePtr& Msg);
  // GUI thread: writes the pending values in arrival order; returns how many were written.
  size_t RunPending();
  size_t PendingCount() const;

 private:
  // One listening control: the control, its setter, its filter and its field.
  struct TMessageMatchHandler {
    const void* FHandler;
    TControlSetValue FSetValue;
    IRawMessageFindPtr FFind;
    uint8_t FValueField;
    bool FEnabled = true;  // changed under the exclusive handlers lock
  };
  using TMessageMatchHandlerPtr = std::shared_ptr<TMessageMatchHandler>;
  struct TPending {
    TMessageMatchHandlerPtr Handler;
    double Value;
  };

  mutable std::shared_mutex FHandlersLock;
  std::map<uint64_t, std::vector<TMessageMatchHandlerPtr>> FPGNHandlers;
  mutable std::mutex FPendingLock;
  std::vector<TPending> FPending;
  std::vector<TPending> FApplying;  // GUI thread only
};

// The control's extended data as a JSON object; its "NMEA2000in" member has "Filter" and "Field".
// AddFrameMessageHandler: false when the frame's extended data has no usable "NMEA2000in" (no "Filter" that makes
// an NMEA 2000 find, no "Field").
bool AddFrameMessageHandler(TN2kMessageHandlers& Handlers, TFrameSimulatorValue& Frame);
bool AddFrameMessageHandler(TN2kMessageHandlers& Handlers, const void* Control, TControlSetValue SetValue,
                            const TJSONValue& ExtendedData);
// The same for a control by itself: it stops listening (its pending values dropped); whether it listens now.
inline void RemoveFrameMessageHandler(TN2kMessageHandlers& Handlers, const void* Control) {
  Handlers.RemoveMessageHandler(Control);
}
inline bool IsFrameMessageHandler(const TN2kMessageHandlers& Handlers, const void* Control) {
  return Handlers.IsMessageHandler(Control);
}
// Any thread: a received message's values for the controls that listen to it.
inline void HandleFrameMessages(TN2kMessageHandlers& Handlers, const IRawMessagePtr& Msg) {
  Handlers.HandleMsg(Msg);
}
// Whether the extended data has "NMEA2000in" (the "Listen NMEA2000" menu item shows for it).
bool HasNMEA2000In(const std::string& ExtendedData);

}  // namespace tidewell
