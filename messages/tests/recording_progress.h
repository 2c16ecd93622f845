/*
 * Turns calls into text such as "SetMaxCount(10)", kept in the order they took the lock, so a test
 * can compare the sequence that Calls() returns. One mutex guards the list, the count and the
 * cancel flag. Only Progress sets that flag, and IsCancelled reads it without adding an entry.
 */
#pragma once

// A progress interface that records every call, for tests of loaders and savers. Callable from any thread.

#include "messages/progress.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell::test {

class RecordingProgress final : public IProgress {
 public:
  // Progress returns false (stop) once this many Progress calls were made; never when negative.
  explicit RecordingProgress(int64_t stopAfter = -1) : stopAfter_(stopAfter) {}

  void Start(int64_t Count) override { Record("Start(" + std::to_string(Count) + ")"); }
  void SetMaxCount(int64_t AMaxCount) override { Record("SetMaxCount(" + std::to_string(AMaxCount) + ")"); }
  void SetMsg(const std::string& Msg, bool Show) override {
    Record("SetMsg(" + Msg + "," + (Show ? "true" : "false") + ")");
  }
  bool Progress(int64_t Count) override {
    // Locks here instead of calling Record, which takes the same non-recursive mutex; entry, count
    // and decision stay one step.
    std::lock_guard lock(mutex_);
    calls_.push_back("Progress(" + std::to_string(Count) + ")");
    ++progressCalls_;
    // With stopAfter 3, two calls return true, the third and later ones false; 0 stops at the
    // first, like 1. Nothing clears the flag, not even Start.
    if (stopAfter_ >= 0 && progressCalls_ >= stopAfter_) cancelled_ = true;
    return !cancelled_;
  }
  void ShowCancel(bool val) override { Record(std::string("ShowCancel(") + (val ? "true" : "false") + ")"); }
  void EndProgress(const std::string& Msg, std::chrono::milliseconds ACloseDelay, bool ShowOK) override {
    Record("EndProgress(" + Msg + "," + std::to_string(ACloseDelay.count()) + "," + (ShowOK ? "true" : "false") + ")");
  }
  bool IsCancelled() override {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void Record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  int64_t stopAfter_;
  int64_t progressCalls_ = 0;
  bool cancelled_ = false;
};

}  // namespace tidewell::test
