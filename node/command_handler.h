#pragma once

// The decoder of the simulator box's replies inside a handler set (start byte '{'): cuts each top-level
// JSON object out of the byte stream, keeps the reply texts for the GUI thread and announces each one to a
// callback on the feeding (port) thread. Also the stopwatch that paces the information requests to the box.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace tidewell {

// Called on the port thread with each reply, after it was queued.
using TCommandResponseHandler = std::function<void(const std::string& Msg)>;

class TCommandHandler {
 public:
  static constexpr int32_t MsgBufLen = 1000;

  TCommandHandler();

  bool IsDataStart(uint8_t ch) const { return ch == '{'; }
  // Collects one object from its '{' until its braces balance; braces inside JSON strings do not count.
  // Bytes below 0x20 are not stored (CR, LF and tabs between members); any other control byte cannot be
  // part of a reply, so it abandons the reply and is left for the other decoders (a gateway frame's DLE
  // after a broken reply is not lost). A reply of more than MsgBufLen stored bytes is abandoned at the byte
  // that does not fit. Returns true while a reply is open.
  bool HandleData(std::span<const uint8_t> ReadBuffer, uint32_t nRead, int32_t& iData, int32_t& nNewMsgs);
  // Drops an unfinished reply.
  void Reset();

  // Takes the oldest reply out; false when none waits.
  bool GetResponse(std::string& Msg);
  // Set before the port is opened; without one, replies are discarded.
  void SetCommandResponseHandler(TCommandResponseHandler Handler) { FCommandResponseHandler = std::move(Handler); }
  const TCommandResponseHandler& CommandResponseHandler() const { return FCommandResponseHandler; }

 private:
  void Deliver();

  std::vector<uint8_t> MsgInBuf;
  bool MsgInStarted = false;
  int32_t MsgInPos = 0;
  int32_t BraceCount = 0;
  bool InString = false;
  bool EscapeInString = false;
  TCommandResponseHandler FCommandResponseHandler;
  std::deque<std::string> Messages;
  std::mutex MessagesLock;
};

// The process-wide command timer: restarted whenever an information request goes to the box.
// Starts it at program start (part of the start-up order), so that it counts from there until its first
// restart; later calls leave it alone.
void InitCommandTimer();
void ResetCommandTimer();
// Seconds since it last restarted (since InitCommandTimer, or the first use, when it never was).
double CommandTimerElapsed();

}  // namespace tidewell
