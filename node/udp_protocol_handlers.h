#pragma once

// A handler set fed by UDP datagrams: a listener on all local addresses receives on a thread of its own and
// hands each datagram whole to the set on the owner's thread (the GUI thread in the program), waiting until
// the set has routed it there.

#include "node/protocol_handlers.h"
#include "platform/udp_listener.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tidewell {

class TUDPProtocolHandlers : public TProtocolHandlers {
 public:
  // Runs a task on the owner's thread, later; the program posts it to the GUI thread. Without one, datagrams
  // are routed on the listener thread.
  using TExecutor = std::function<void(std::function<void()> Task)>;

  static constexpr uint16_t DefaultPort = 25000;

  // The listener is made with the default port but not started.
  explicit TUDPProtocolHandlers(bool AEnabled, TExecutor AExecutor = {});
  ~TUDPProtocolHandlers() override;

  // The inherited switch, then the listener (with broadcasts accepted) started or stopped to match. A
  // listener that cannot start (a port in use) leaves the set as switched and the listener inactive;
  // ListenerError says why.
  void SetEnabled(bool Value) override;
  uint16_t Port() const { return FPort; }
  // A new port switches the set off, changes the port and switches it back as it was.
  void SetPort(uint16_t Value);

  bool ListenerActive() const { return UDPServer.Active(); }
  // The port the listener is bound to while active.
  uint16_t ListenerPort() const { return UDPServer.BoundPort(); }
  const std::string& ListenerError() const { return FListenerError; }

 private:
  // What a posted task needs when it runs, shared with it because it may run after the set is gone: the
  // set (nullptr then), and the hand-back to the listener thread, which waits until the owner's thread has
  // routed a datagram or the listener stops.
  struct TLink {
    std::mutex Lock;
    TUDPProtocolHandlers* Owner = nullptr;
    std::mutex DeliveryLock;
    std::condition_variable DeliveryDone;
    bool Stopping = false;
  };

  void OnDatagram(std::span<const uint8_t> Datagram);
  void StopListener();

  TExecutor FExecutor;
  std::shared_ptr<TLink> FLink;
  uint16_t FPort = DefaultPort;
  std::string FListenerError;
  TUdpListener UDPServer;
};

}  // namespace tidewell
