#pragma once

// The alert handler's side of NMEA 2000 alerts, without the windows themselves: which messages belong to one
// alert, what a window keeps and how an update changes it, the list of alert windows with the queue of alerts
// that no window took yet, and the two messages the handler sends (Alert Response 126984 and the request for
// the alert text, 126208 for 126985).
//
// Threads and locks: DispatchReceivedAlert / DispatchReceivedAlertText run on receive handler threads inside
// the receive-dispatch lock. They take the alert-window list lock and, inside it, a window's own lock; the
// new-alert callback runs after the list lock is released. Everything else a window does happens on the GUI
// thread, reached through the window's update notice (posted message 1524 in the windows).

#include "messages/n2k_message.h"
#include "node/n2k_simulator_device.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell {

inline constexpr uint32_t N2kPGNAlert = 126983;
inline constexpr uint32_t N2kPGNAlertResponse = 126984;
inline constexpr uint32_t N2kPGNAlertText = 126985;

// Both messages are alerts (126983 or 126985) of the same identity: fields 2 to 9 have equal raw bytes.
// The alert type (field 1) is not part of the identity.
bool IsSameAlert(const TN2kMessage& A, const TN2kMessage& B);

// Type (field 1), threshold status (19) and state (21), each masked to its field; not available reads 255.
struct TAlertStatus {
  uint8_t Type = 255;
  uint8_t ThresholdStatus = 255;
  uint8_t State = 255;
  bool operator==(const TAlertStatus&) const = default;
};
TAlertStatus ReadAlertStatus(const TN2kMessage& Alert);

// "ID category type from system/sub-system", the text shown while the alert text is unknown.
std::string ComposedAlertText(const TN2kMessage& Alert);

// The nine texts of fields 1 to 9, ", " between them.
std::string AlertDescription(const TN2kMessage& Alert);

enum class TAlertCommand : uint8_t { Acknowledge = 0, TemporarySilence = 1 };

// Alert Response 126984 from HandlerSource to 255, priority 2, for the alert, with AckName as the acknowledging
// device's NAME (all bits set when the handler address holds no simulated device).
TN2kMessagePtr BuildAlertResponse(const TN2kMessage& Alert, uint8_t HandlerSource, uint64_t AckName,
                                  TAlertCommand Command);
// The group function request for the alert's text (126985) from Source to the alert's sender, priority 3,
// with the alert's identity fields 2 to 9 as pairs.
TN2kMessagePtr BuildAlertTextRequest(const TN2kMessage& Alert, uint8_t Source);

// The simulated devices' side the handler needs; the node's set by default (NodeAlertHandler).
class IAlertHandlerNode {
 public:
  virtual ~IAlertHandlerNode() = default;
  // The alert handler address; 255 when alert handling is off.
  virtual uint8_t HandlerSource() const = 0;
  virtual bool IsDeviceEnabled(uint8_t Source) const = 0;
  // The NAME of the simulated device at Source; all bits set when there is none.
  virtual uint64_t DeviceName(uint8_t Source) const = 0;
  // The device at Source may send now (enabled, claimed its address).
  virtual bool DeviceMaySend(uint8_t Source) const = 0;
  virtual void Send(const TN2kMessagePtr& Msg) = 0;
};
// Reads N2kSimulatorDevices() and sends with SendN2kMessage.
IAlertHandlerNode& NodeAlertHandler();

// What one alert window keeps. HandleAlert / HandleAlertText run on receive threads under the window lock;
// Update and the actions on the GUI thread.
class TAlertWindowState {
 public:
  explicit TAlertWindowState(TN2kMessagePtr Alert = nullptr);

  // A 126983 of the same alert becomes the window's alert (the caller then posts the update notice): true.
  bool HandleAlert(const TN2kMessage& Msg);
  // A 126985 of the same alert: its text (field 11) and location (12) are kept for the next update: true.
  bool HandleAlertText(const TN2kMessage& Msg);

  struct TUpdate {
    bool HasAlert = false;
    TAlertStatus Status;       // read from the alert
    bool StatusChanged = false;  // differs from what was shown last (the text is then requested)
    bool StateChanged = false;   // the alert state differs from the one shown before this update
    std::string Text;            // text to show: the alert text, else the composed one when it was empty
    std::string Location;
    int AutoCloseMs = 0;        // 10000 for state 0 or 1, else 40000
  };
  // The 1524 handler's reading of the window's alert: remembers the status, and requests the alert text from
  // the sender through Node when it changed (from the handler source, only while that device may send; until
  // it may, each later update tries again).
  TUpdate Update(IAlertHandlerNode& Node);

  // The window should be shown again after an update: not hidden permanently, not visible, and hidden for
  // more than 30 s or the state changed.
  bool ShowAgain(const TUpdate& U, bool Visible, double NowSeconds) const;
  // "Hide temporary" (and the X button): the hide time starts.
  void HideTemporary(double NowSeconds) { FHiddenAt = NowSeconds; }
  void HidePermanently() { FHiddenPermanently = true; }
  // Shown through the alert selection (or FormShow).
  void Shown() { FHiddenPermanently = false; }
  bool HiddenPermanently() const { return FHiddenPermanently; }

  // Sends the Alert Response; false without an alert.
  bool Respond(IAlertHandlerNode& Node, TAlertCommand Command);

  TN2kMessagePtr Alert() const;
  std::string Description() const;

 private:
  mutable std::mutex FLock;
  TN2kMessagePtr FAlert;
  std::string FText, FLocation;
  double FHiddenAt = -1e300;
  bool FHiddenPermanently = false;
  TAlertStatus FShown;
  bool FRequestPending = false;  // the status changed and its text request has not gone out yet
};

// An alert window as the list sees it.
class IAlertWindow {
 public:
  virtual ~IAlertWindow() = default;
  virtual TAlertWindowState& State() = 0;
  // Called under the window's lock holder after HandleAlert took a message: post the update notice.
  virtual void PostUpdate() = 0;
};

// The list of alert windows (newest first) and the queue of alerts that no window took (oldest first).
class TAlertWindowList {
 public:
  explicit TAlertWindowList(IAlertHandlerNode& Node) : FNode(Node) {}

  // Called on a receive thread after an alert was queued, outside the list lock.
  void SetNewAlertCallback(std::function<void()> Callback);

  void DispatchReceivedAlert(const TN2kMessage& Msg);
  void DispatchReceivedAlertText(const TN2kMessage& Msg);

  // GUI thread: windows for the queued alerts, made by Create (which shows the window); see the .cpp.
  void CreatePendingAlertWindows(const std::function<std::shared_ptr<IAlertWindow>(TN2kMessagePtr)>& Create);

  bool HasAlertWindows() const;
  size_t PendingCount() const;
  std::vector<std::shared_ptr<IAlertWindow>> Windows() const;
  // Takes a freed window out of the list.
  void Remove(const IAlertWindow* Window);
  bool Contains(const IAlertWindow* Window) const;

 private:
  IAlertHandlerNode& FNode;
  mutable std::mutex FLock;
  std::vector<std::shared_ptr<IAlertWindow>> FWindows;
  std::deque<TN2kMessagePtr> FPending;
  std::function<void()> FCallback;
};

}  // namespace tidewell
