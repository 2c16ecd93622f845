/*
 * Cuts JSON objects out of a byte stream with a small state machine whose state outlives each
 * call, so an object may arrive split over several reads. A finished object goes into a locked
 * queue first and then to the callback, while GetResponse empties the queue from the front. The
 * stopwatch functions at the end are separate and share one process-wide timer behind its own
 * lock.
 */
#include "node/command_handler.h"

#include "foundation/perf_stop_watch.h"
#include "foundation/text_encoding.h"

#include <algorithm>

namespace tidewell {

TCommandHandler::TCommandHandler() : MsgInBuf(MsgBufLen) {}

void TCommandHandler::Reset() {
  MsgInStarted = false;
  MsgInPos = 0;
  BraceCount = 0;
  InString = false;
  EscapeInString = false;
}

bool TCommandHandler::HandleData(std::span<const uint8_t> ReadBuffer, uint32_t nRead, int32_t& iData,
                                 int32_t& nNewMsgs) {
  const int64_t end = std::min<int64_t>(nRead, static_cast<int64_t>(ReadBuffer.size()));
  if (iData < 0) return MsgInStarted;
  while (iData < end) {
    const uint8_t b = ReadBuffer[static_cast<size_t>(iData)];
    if (!MsgInStarted) {
      // iData stays on this byte, so the caller can still offer it to another decoder.
      if (b != '{') return false;
      Reset();
      MsgInStarted = true;
      MsgInBuf[0] = b;
      MsgInPos = 1;
      BraceCount = 1;
      ++iData;
      continue;
    }
    if (b < 0x20) {
      if (b != '\r' && b != '\n' && b != '\t') {
        Reset();
        return false;
      }
      ++iData;
      continue;
    }
    // An object of exactly 1000 stored bytes still gets through, because its last brace is stored
    // at position 999.
    if (MsgInPos >= MsgBufLen) {
      Reset();
      return false;
    }
    MsgInBuf[static_cast<size_t>(MsgInPos++)] = b;
    ++iData;
    if (InString) {
      // A backslash covers exactly one following byte, so the quote in \" does not end the string.
      if (EscapeInString)
        EscapeInString = false;
      else if (b == '\\')
        EscapeInString = true;
      else if (b == '"')
        InString = false;
      continue;
    }
    if (b == '"') {
      InString = true;
    } else if (b == '{') {
      ++BraceCount;
    } else if (b == '}' && --BraceCount == 0) {
      // The count falls only on a closing brace: {"a":{}} runs 1, 2, 1, 0. iData already stands
      // just past the object.
      Deliver();
      ++nNewMsgs;
      Reset();
      return false;
    }
  }
  return MsgInStarted;
}

void TCommandHandler::Deliver() {
  if (!FCommandResponseHandler) return;
  // The box writes its JSON in UTF-8; a reply that is not valid UTF-8 is read byte by byte as ISO-8859-1, so
  // no reply is ever garbled into invalid text.
  const std::string_view raw(reinterpret_cast<const char*>(MsgInBuf.data()), static_cast<size_t>(MsgInPos));
  std::string text = IsValidUtf8(raw) ? std::string(raw) : Latin1ToUtf8(raw);
  {
    // The lock ends before the callback runs, so the callback may call GetResponse without
    // deadlocking.
    std::lock_guard lock(MessagesLock);
    Messages.push_back(text);
  }
  FCommandResponseHandler(text);
}

bool TCommandHandler::GetResponse(std::string& Msg) {
  std::lock_guard lock(MessagesLock);
  if (Messages.empty()) return false;
  Msg = std::move(Messages.front());
  Messages.pop_front();
  return true;
}

namespace {

TPerfStopWatch& CommandTimer() {
  // Made on first use rather than before main.
  static TPerfStopWatch timer;
  return timer;
}

std::mutex& CommandTimerLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void InitCommandTimer() {
  std::lock_guard lock(CommandTimerLock());
  (void)CommandTimer();
}

void ResetCommandTimer() {
  std::lock_guard lock(CommandTimerLock());
  CommandTimer().Reset();
}

double CommandTimerElapsed() {
  std::lock_guard lock(CommandTimerLock());
  return CommandTimer().Elapsed();
}

}  // namespace tidewell
