#pragma once

// Playback of a message store onto the wires: a thread sends the stored messages again, spaced as they were
// recorded, while the simulation runs. The recorded-message console owns one and drives it with Play, Step
// (PlayOne), Pause, Stop and Repeat.
//
// Spacing runs on the process clock's monotonic counter: the recorded distance between two messages is kept
// relative to the first message played after each start, pause or Run switch-on, and a jump of the wall
// clock changes nothing.

#include "messages/raw_message.h"
#include "messages/raw_messages.h"
#include "platform/event.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tidewell {

class TPlayback {
 public:
  // MaxWait caps a single wait of the thread (0: none); a test on the fake clock gives it a few milliseconds
  // so that the thread sees the clock move. The thread starts with the first Play or PlayOne.
  explicit TPlayback(std::chrono::milliseconds MaxWait = std::chrono::milliseconds(0));
  // Ends the thread. The owner calls Stop and SetMessages(nullptr) first.
  virtual ~TPlayback();
  TPlayback(const TPlayback&) = delete;
  TPlayback& operator=(const TPlayback&) = delete;

  // The store to play (not owned; it outlives its use here); stops playing and any step asked, and keeps the
  // position, so the same store handed over again continues where it stopped.
  void SetMessages(TRawMessages* AMessages);
  // Starts playing from the position (when not playing).
  void Play();
  // Asks for one message from the position (only while not playing).
  void PlayOne();
  // Stops playing, keeping the position.
  void Pause();
  // Stops playing and goes back to the first message; noticed at the thread's next wake-up.
  void Stop();

  bool Playing() const;
  bool RepeatPlay() const { return FRepeatPlay.load(); }
  // After the last message, go on with the first.
  void SetRepeatPlay(bool Value) { FRepeatPlay = Value; }
  // Position in the store of the next message; -1 for the first.
  int64_t NextMessage() const;

 private:
  void StartThreadLocked();
  // The thread's work.
  virtual void Execute();
  IRawMessagePtr CurrentMessageLocked();
  int DelayToNextLocked();
  static void Send(const IRawMessagePtr& Msg);

  mutable std::recursive_mutex DataLock;
  TEvent Notify;
  TRawMessages* Messages = nullptr;
  std::atomic<bool> FRepeatPlay{false};
  bool FPlaying = false;
  bool FPlayOne = false;
  int64_t FNextMessage = -1;
  // Recorded local time stamp minus the monotonic time, in days; fixed when the first message of a run of
  // playing is due.
  double StartTime = 0;
  bool StartTimeFixed = false;

  const std::chrono::milliseconds FMaxWait;
  std::thread FThread;
  bool FStarted = false;
  std::atomic<bool> FTerminated{false};
};

}  // namespace tidewell
