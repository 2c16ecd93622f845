#pragma once

// The progress window's logic: requests written by any thread under DataLock, taken in by the update timer on
// the GUI thread; a show delay so that short jobs never flash a window; a close watchdog that closes the
// window when progress stops arriving; a final message in normal or error colours. The three timers are
// kept here as due times on the process clock and fired by Tick, which the window calls every 5 ms while a
// run is active (a test steps the fake clock and calls it). No Qt here.

#include "console/progress_controls.h"
#include "foundation/perf_stop_watch.h"
#include "messages/progress.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tidewell {

inline constexpr TPanelFill kProgressNormalFill{0xFAF1E9, 0xEDD8C7, 0xEDD8C7, 0xFAF1E9};
inline constexpr TPanelFill kProgressErrorFill{0xCCC4F9, 0x6B55EA, 0x6B55EA, 0xCCC4F9};

// Asked at most every 0.05 s while a job reports; false stops the job.
using TFormProgressCB = std::function<bool(double PercentageDone)>;

class TProgressLogic : public IProgress {
 public:
  static constexpr uint32_t NoRequest = 100000;
  static constexpr int DefWidth = 635;
  static constexpr int DefHeight = 335;

  // The controls stay owned by the caller. The thread that creates this is the GUI thread.
  TProgressLogic(IProgressWindow& Window, IProgressPanel& Panel, IProgressLabel& Label, IProgressBar& Bar,
                 IProgressButton& ButtonOK, IProgressButton& ButtonCancel);

  // GUI thread: begins a run. ShowDelay 0 shows at once.
  void Start(int AX, int AY, const std::string& Msg, const std::string& Title, int64_t Count, uint32_t ShowDelay);

  // IProgress, any thread. Start only sets the maximum; Progress, SetMsg, ShowCancel, EndProgress record requests
  // that the GUI thread takes in; the GUI thread's own calls also let the GUI handle what is pending.
  void Start(int64_t Count) override;
  void SetMaxCount(int64_t AMaxCount) override;
  void SetMsg(const std::string& Msg, bool Show) override;
  bool Progress(int64_t Count) override;
  void ShowCancel(bool val) override;
  void EndProgress(const std::string& Msg, std::chrono::milliseconds ACloseDelay, bool ShowOK) override;
  bool IsCancelled() override;

  // Error colours, then EndProgress.
  void EndProgressError(const std::string& Msg, std::chrono::milliseconds ACloseDelay, bool ShowOK);
  // Closes at once.
  void EndProgress(const std::string& Msg);
  std::string ProgressMsg() const;
  void SetProgressMsg(const std::string& Msg) { SetMsg(Msg, false); }
  bool AdjustFormSize() const { return FAdjustFormSize; }
  void SetAdjustFormSize(bool v);
  void SetOnProgress(TFormProgressCB cb) { FProgressCB = std::move(cb); }

  // The Cancel button was pressed (any thread reads it).
  void CancelPressed() { CancelRequest = true; }
  // The OK button or the close watchdog.
  void CloseNow();
  // The window appeared or was hidden by other means.
  void WindowShown();
  void WindowHidden();
  // The window was resized: keeps the buttons centred.
  void Resized();

  // GUI thread, every few milliseconds: fires the timers that are due.
  void Tick();
  // A run is active: the window needs its ticks.
  bool Active() const { return TimerUpdate.Enabled || TimerShowDelay.Enabled || TimerCloseDelay.Enabled; }

  // For tests: the update timer's interval and whether a show is pending.
  int UpdateInterval() const { return TimerUpdate.Interval; }
  bool ShowPending() const { return TimerShowDelay.Enabled; }

 private:
  struct TTimer {
    bool Enabled = false;
    int Interval = 0;  // ms
    int64_t Due = 0;   // ms on the process clock
  };
  static int64_t NowMs();
  void Restart(TTimer& t, int interval);
  bool OnGuiThread() const { return std::this_thread::get_id() == GuiThread; }
  void TimerUpdateTimer();
  void TimerShowDelayTimer();
  void SetLabelMsgLocked();
  void FitLabel();

  IProgressWindow& Window;
  IProgressPanel& PanelProgress;
  IProgressLabel& LabelMsg;
  IProgressBar& ProgressBar1;
  IProgressButton& ButtonOK;
  IProgressButton& ButtonCancel;
  const std::thread::id GuiThread;

  // Guarded by DataLock: written by any thread.
  mutable std::mutex DataLock;
  int64_t MaxCount = 0;
  std::atomic<int64_t> RequestProgress{-1};
  std::string FProgressMsg;
  std::string ProgressTitle;
  uint32_t CloseDelay = 5000;
  uint32_t RequestClose = NoRequest;
  uint32_t RequestShow = NoRequest;
  // Cancel button shown (1) or hidden (0) as another thread asked; -1 none.
  int RequestCancelVisible = -1;
  int X = 0, Y = 0;
  bool FAdjustFormSize = false;
  bool RequestShowOK = false;

  std::atomic<bool> CancelRequest{false};
  // The memory check reads the process's statistics: done at most every 0.05 s, as jobs ask on every step.
  std::mutex MemoryLock;
  TPerfStopWatch MemoryWatch;
  bool MemoryChecked = false;
  std::atomic<bool> MemoryLow{false};
  // Reads the memory state now.
  void CheckMemory();
  TPerfStopWatch ProgressWatch;
  TFormProgressCB FProgressCB;
  // Label margins of the default layout.
  int LabelRightMargin = 0;
  int LabelBottomMargin = 0;

  TTimer TimerUpdate;
  TTimer TimerShowDelay;
  TTimer TimerCloseDelay;
};

}  // namespace tidewell
