#pragma once

// Receives UDP datagrams on all local addresses of one port, on a thread of its own, and hands each
// datagram whole to a callback on that thread.

#include "platform/event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>

namespace tidewell {

class TUdpListener {
 public:
  // Called on the listener thread with each datagram; the bytes are valid during the call only.
  using TOnDatagram = std::function<void(std::span<const uint8_t> Datagram)>;

  explicit TUdpListener(TOnDatagram OnDatagram);
  ~TUdpListener();
  TUdpListener(const TUdpListener&) = delete;
  TUdpListener& operator=(const TUdpListener&) = delete;

  // Binds the port on every local address (accepting broadcasts when asked) and starts listening. A running
  // listener is stopped first. False with the system's text when the socket cannot be made or bound (a
  // port in use); the listener is then inactive.
  bool Start(uint16_t Port, bool Broadcast, std::string& Error);
  // Ends the listener thread and closes the socket; waits for a callback in progress to return.
  void Stop();
  bool Active() const { return FActive.load(); }
  // The bound port while active (the one the system chose when started on port 0), else 0.
  uint16_t BoundPort() const { return FBoundPort.load(); }

  // Largest datagram taken whole; longer ones are cut to it.
  static constexpr size_t MaxDatagram = 65536;

 private:
  void Run();

  TOnDatagram FOnDatagram;
  int FSocket = -1;
  TEvent FStopEvent{"Event_UdpStop"};
  std::thread FThread;
  std::atomic<bool> FActive{false};
  std::atomic<uint16_t> FBoundPort{0};
};

}  // namespace tidewell
