#pragma once

// A headless stand-in for the world around the node: the device at the far end of a serial line (a gateway
// that speaks the binary framing of gateway_frames.h, read and written from byte tables), a UDP sender on
// 127.0.0.1, and the waits the scenarios need.

#include "testsupport/gateway_frames.h"
#include "testsupport/loopback_udp.h"
#include "testsupport/pty_pair.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::test {

// "10 02 a1" (blanks optional, either case) as bytes, and bytes as "10 02 A1".
std::string FromHex(std::string_view hex);
std::string ToHex(std::string_view bytes);

// A string's bytes as the handlers take them (the string must outlive the span).
inline std::span<const uint8_t> SpanOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Waits until the condition holds or the time-out passes; the condition's last value. Polls every
// millisecond or so: for conditions that other threads make true.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// The gateway at the master end of a pseudo-terminal pair.
class GatewayPeer {
 public:
  explicit GatewayPeer(PtyPair& pty) : pty_(pty) {}

  bool SendFrame(std::string_view body) { return pty_.WriteMaster(FrameGatewayBody(body)); }
  bool SendRaw(std::string_view bytes) { return pty_.WriteMaster(bytes); }
  // Reads what the port sent until `count` good frames arrived in all or the time-out passed; the bodies of
  // every good frame read so far.
  std::vector<std::string> ReadFrames(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads until `size` bytes arrived in all or the time-out passed.
  std::string ReadBytes(size_t size, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Every byte the port sent that was read so far.
  const std::string& Received() const { return received_; }

 private:
  PtyPair& pty_;
  std::string received_;
};

// The owner's thread (the GUI thread in the program) for code that posts tasks to it: tasks wait here until
// the test thread runs them.
class OwnerThreadQueue {
 public:
  // Posts a task; callable from any thread.
  void Post(std::function<void()> task);
  // A poster for code that takes one (an executor).
  std::function<void(std::function<void()>)> Executor() {
    return [this](std::function<void()> task) { Post(std::move(task)); };
  }
  // Runs posted tasks on the calling thread until the condition holds or the time-out passes; the condition's
  // last value.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  size_t Pending();

 private:
  std::mutex lock_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// CPU time of the whole process so far, in seconds (to show that a waiting thread does not spin).
double ProcessCpuSeconds();

}  // namespace tidewell::test
