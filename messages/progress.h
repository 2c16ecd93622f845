#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace tidewell {

// Progress reporting for long jobs (loading and saving logs). The progress window implements it; the
// engine only talks to this interface, from whatever thread the job runs on, so every implementation must
// be callable from any thread.
class IProgress {
 public:
  virtual ~IProgress() = default;

  // Begins a run with Count as its total (sets the maximum; does not show the window).
  virtual void Start(int64_t Count) = 0;
  // Changes the count that means 100 %, for a job that learns its size only once under way.
  virtual void SetMaxCount(int64_t AMaxCount) = 0;
  // Records the position; false when the run is to stop (cancelled by the user, or IsCancelled).
  virtual bool Progress(int64_t Count) = 0;
  // Sets the message line; Show makes the window appear at once instead of after its show delay.
  virtual void SetMsg(const std::string& Msg, bool Show) = 0;
  // Ends the run with Msg as final message; closes at once for a zero delay, else after ACloseDelay,
  // with an OK button when ShowOK is true.
  virtual void EndProgress(const std::string& Msg, std::chrono::milliseconds ACloseDelay, bool ShowOK) = 0;
  // Shows or hides the Cancel button.
  virtual void ShowCancel(bool val) = 0;
  // True after the user pressed Cancel, and while the process runs short of memory.
  virtual bool IsCancelled() = 0;
};

using IProgressPtr = std::shared_ptr<IProgress>;

}  // namespace tidewell
