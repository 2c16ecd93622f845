#include "console/progress_logic.h"

#include "node/io_wiring.h"
#include "platform/clock.h"

#include <algorithm>
#include <utility>

namespace tidewell {

TProgressLogic::TProgressLogic(IProgressWindow& AWindow, IProgressPanel& Panel, IProgressLabel& Label,
                               IProgressBar& Bar, IProgressButton& OK, IProgressButton& Cancel)
    : Window(AWindow),
      PanelProgress(Panel),
      LabelMsg(Label),
      ProgressBar1(Bar),
      ButtonOK(OK),
      ButtonCancel(Cancel),
      GuiThread(std::this_thread::get_id()) {
  PanelProgress.SetFill(kProgressNormalFill);
  ProgressBar1.SetMaximum(100);
  ProgressBar1.SetPosition(0);
  ButtonOK.SetVisible(false);
  ButtonCancel.SetVisible(false);
  LabelRightMargin = DefWidth - (LabelMsg.Left() + LabelMsg.Width());
  LabelBottomMargin = ProgressBar1.Top() - (LabelMsg.Top() + LabelMsg.Height());
  Resized();
}

int64_t TProgressLogic::NowMs() {
  const IClock& c = ProcessClock();
  return static_cast<int64_t>(static_cast<long double>(c.Counter()) * 1000 / c.CounterFrequency());
}

void TProgressLogic::Restart(TTimer& t, int interval) {
  t.Interval = interval;
  t.Enabled = true;
  t.Due = NowMs() + interval;
}

void TProgressLogic::Start(int AX, int AY, const std::string& Msg, const std::string& Title, int64_t Count,
                           uint32_t ShowDelay) {
  SetAdjustFormSize(false);
  PanelProgress.SetFill(kProgressNormalFill);
  ButtonOK.SetVisible(false);
  {
    std::lock_guard<std::mutex> lock(DataLock);
    FProgressMsg = Msg;
    ProgressTitle = Title;
    MaxCount = Count;
    RequestProgress = 0;
    CloseDelay = 5000;
    RequestClose = NoRequest;  // an ending left from an earlier run does not end this one
    RequestShowOK = false;
    RequestShow = ShowDelay;
    X = AX;
    Y = AY;
  }
  CancelRequest = false;
  const bool enabled = TimerUpdate.Enabled;
  const int interval = ShowDelay == 0 ? 5 : (TimerUpdate.Interval == 5 ? 5 : 100);
  if (!enabled || TimerUpdate.Interval != interval) Restart(TimerUpdate, interval);
  if (ShowDelay == 0) TimerUpdateTimer();
}

void TProgressLogic::Start(int64_t Count) {
  SetMaxCount(Count);
  if (!OnGuiThread()) return;
  Window.ProcessMessages();
}

void TProgressLogic::SetMaxCount(int64_t AMaxCount) {
  std::lock_guard<std::mutex> lock(DataLock);
  MaxCount = AMaxCount;
}

void TProgressLogic::SetMsg(const std::string& Msg, bool Show) {
  std::lock_guard<std::mutex> lock(DataLock);
  FProgressMsg = Msg;
  if (Show) RequestShow = 0;
  // The label is a control: only the GUI thread writes it; the update timer shows the message otherwise.
  if (OnGuiThread()) SetLabelMsgLocked();
}

std::string TProgressLogic::ProgressMsg() const {
  std::lock_guard<std::mutex> lock(DataLock);
  return FProgressMsg;
}

void TProgressLogic::SetLabelMsgLocked() {
  LabelMsg.SetCaptionText(FProgressMsg);
  if (FAdjustFormSize) {
    // One line: the window grows to the label's width plus its margins.
    const int needed = LabelMsg.Left() + LabelMsg.TextWidth() + LabelRightMargin;
    if (needed > Window.Width()) {
      Window.SetSize(needed, Window.Height());
      Resized();
    }
  }
}

bool TProgressLogic::Progress(int64_t Count) {
  // A loader asks on every line: the common path is one store and one clock reading.
  RequestProgress.store(Count, std::memory_order_relaxed);
  if (!OnGuiThread()) return !IsCancelled();
  bool answer = true;
  // The clock is read on every call (a counter reading, some 20 ns): a job that slows down after a fast burst
  // is still served on its first call past 0.05 s, so the window repaints and Cancel is seen.
  if (ProgressWatch.HasElapsed(0.05)) {
    // The callback runs GUI work (the consoles fill their first page): never on a worker.
    if (FProgressCB) answer = FProgressCB(1.0);
    Window.ProcessMessages();
    CheckMemory();
    ProgressWatch.Reset();
  }
  return answer && !CancelRequest && !MemoryLow;
}

void TProgressLogic::CheckMemory() {
  std::lock_guard<std::mutex> lock(MemoryLock);
  try {
    MemoryLow = IsMemoryLow();
  } catch (const std::exception&) {
    MemoryLow = false;  // no statistics: nothing says memory is short
  }
  MemoryChecked = true;
  MemoryWatch.Reset();
}

bool TProgressLogic::IsCancelled() {
  if (CancelRequest) return true;
  bool due;
  {
    std::lock_guard<std::mutex> lock(MemoryLock);
    due = !MemoryChecked || MemoryWatch.HasElapsed(0.05);
  }
  if (due) CheckMemory();
  return MemoryLow;
}

void TProgressLogic::ShowCancel(bool val) {
  {
    std::lock_guard<std::mutex> lock(DataLock);
    // The button is a control: another thread's request waits for the update timer. The GUI thread's own call
    // replaces a request still waiting, so the later one wins.
    RequestCancelVisible = OnGuiThread() ? -1 : val;
  }
  if (!OnGuiThread()) return;
  ButtonCancel.SetVisible(val);
  Window.ProcessMessages();
}

void TProgressLogic::EndProgress(const std::string& Msg, std::chrono::milliseconds ACloseDelay, bool ShowOK) {
  const uint32_t delay = static_cast<uint32_t>(std::clamp<int64_t>(ACloseDelay.count(), 0, NoRequest - 1));
  {
    std::lock_guard<std::mutex> lock(DataLock);
    RequestClose = delay;
    FProgressMsg = Msg;
    RequestShowOK = ShowOK && delay != 0;
  }
  if (!OnGuiThread()) return;  // the update timer takes the request in
  if (delay == 0) {
    CloseNow();
  } else {
    // Taken in at once, so a window still waiting to appear shows the final message at the next tick.
    if (TimerUpdate.Enabled) TimerUpdateTimer();
  }
  Window.ProcessMessages();
}

void TProgressLogic::EndProgressError(const std::string& Msg, std::chrono::milliseconds ACloseDelay, bool ShowOK) {
  PanelProgress.SetFill(kProgressErrorFill);
  if (!TimerUpdate.Enabled) Restart(TimerUpdate, 100);  // an error before any start still shows
  EndProgress(Msg, ACloseDelay, ShowOK);
}

void TProgressLogic::EndProgress(const std::string& Msg) {
  EndProgress(Msg, std::chrono::milliseconds(0), false);
}

void TProgressLogic::SetAdjustFormSize(bool v) {
  std::lock_guard<std::mutex> lock(DataLock);
  if (v == FAdjustFormSize) return;
  FAdjustFormSize = v;
  if (v) {
    LabelMsg.SetWordWrap(false);
    LabelMsg.SetAutoSize(true);
  } else {
    LabelMsg.SetAutoSize(false);
    LabelMsg.SetWordWrap(true);
    Window.SetSize(DefWidth, DefHeight);
    Resized();
    FitLabel();
  }
  SetLabelMsgLocked();
}

void TProgressLogic::FitLabel() {
  const int top = LabelMsg.Top();
  const int left = LabelMsg.Left();
  LabelMsg.SetBounds(left, top, Window.Width() - left - LabelRightMargin,
                     ProgressBar1.Top() - LabelBottomMargin - top);
}

void TProgressLogic::Resized() {
  ButtonOK.SetLeft((PanelProgress.Width() - ButtonOK.Width()) / 2);
  ButtonCancel.SetLeft((PanelProgress.Width() - ButtonCancel.Width()) / 2);
}

void TProgressLogic::Tick() {
  // Fire what is due, earliest first; a timer fired may restart or stop the others.
  for (int guard = 0; guard < 16; ++guard) {
    const int64_t now = NowMs();
    TTimer* next = nullptr;
    for (TTimer* t : {&TimerUpdate, &TimerShowDelay, &TimerCloseDelay})
      if (t->Enabled && t->Due <= now && (!next || t->Due < next->Due)) next = t;
    if (!next) return;
    if (next == &TimerUpdate) {
      TimerUpdate.Due = now + TimerUpdate.Interval;
      TimerUpdateTimer();
    } else if (next == &TimerShowDelay) {
      TimerShowDelayTimer();
    } else {
      TimerCloseDelay.Enabled = false;
      CloseNow();
    }
  }
}

void TProgressLogic::TimerUpdateTimer() {
  std::unique_lock<std::mutex> lock(DataLock);
  const int cancelVisible = std::exchange(RequestCancelVisible, -1);
  if (cancelVisible >= 0) {
    lock.unlock();  // the button's own events run without the lock
    ButtonCancel.SetVisible(cancelVisible != 0);
    lock.lock();
  }
  if (RequestClose < NoRequest) {
    TimerShowDelay.Enabled = false;
    if (RequestClose == 0) {
      lock.unlock();
      CloseNow();
      return;
    }
    // A job that ended before its window appeared: the window appears with the job's title.
    if (RequestShow < NoRequest) PanelProgress.SetCaptionText(ProgressTitle);
    LabelMsg.SetCaptionText(FProgressMsg);
    ProgressBar1.JumpToPosition(ProgressBar1.Maximum());
    const bool showOK = RequestShowOK;
    RequestShowOK = false;
    Restart(TimerCloseDelay, static_cast<int>(RequestClose));
    Restart(TimerShowDelay, 5);
    CloseDelay = RequestClose;
    RequestClose = NoRequest;
    RequestShow = NoRequest;
    RequestProgress = -1;
    lock.unlock();
    // The job is over: there is nothing left to cancel, and OK, when asked for, takes Cancel's place.
    ButtonCancel.SetVisible(false);
    if (showOK) ButtonOK.SetVisible(true);
    return;
  }
  if (RequestShow < NoRequest) {
    SetLabelMsgLocked();
    PanelProgress.SetCaptionText(ProgressTitle);
    Window.MoveTo(X, Y);
    const uint32_t delay = RequestShow;
    RequestShow = NoRequest;
    ProgressBar1.SetPosition(0);
    if (delay == 0) {
      TimerShowDelay.Enabled = false;
      lock.unlock();
      if (!Window.Visible()) {
        Window.Show();
        WindowShown();
      }
      lock.lock();
    } else {
      Restart(TimerShowDelay, static_cast<int>(delay));
    }
  }
  if (RequestProgress.load() >= 0 && (Window.Visible() || TimerShowDelay.Enabled)) {
    const int64_t request = RequestProgress.exchange(-1);
    SetLabelMsgLocked();
    Restart(TimerCloseDelay, static_cast<int>(CloseDelay));
    if (MaxCount > 0) {
      ProgressBar1.SetVisible(true);
      const double pos = static_cast<double>(100 * std::max<int64_t>(request, 0) / MaxCount);
      if (pos > ProgressBar1.Position()) ProgressBar1.SetPosition(std::min(pos, ProgressBar1.Maximum()));
    } else {
      ProgressBar1.SetVisible(false);
    }
  }
}

void TProgressLogic::TimerShowDelayTimer() {
  TimerShowDelay.Enabled = false;
  if (Window.Visible()) return;
  Window.Show();
  WindowShown();
  Window.ProcessMessages();
  int x, y;
  {
    std::lock_guard<std::mutex> lock(DataLock);
    x = X;
    y = Y;
  }
  Window.MoveTo(x, y);
}

void TProgressLogic::WindowShown() {
  uint32_t delay;
  {
    std::lock_guard<std::mutex> lock(DataLock);
    delay = CloseDelay;
  }
  Restart(TimerCloseDelay, static_cast<int>(delay));
}

void TProgressLogic::WindowHidden() {
  ProgressBar1.SetPosition(0);
  std::lock_guard<std::mutex> lock(DataLock);
  CloseDelay = 5000;
}

void TProgressLogic::CloseNow() {
  const bool wasVisible = Window.Visible();
  Window.Hide();
  if (wasVisible) WindowHidden();
  ButtonOK.SetVisible(false);
  TimerUpdate.Enabled = false;
  TimerShowDelay.Enabled = false;
  TimerCloseDelay.Enabled = false;
  std::lock_guard<std::mutex> lock(DataLock);
  RequestClose = NoRequest;
  RequestShow = NoRequest;
}

}  // namespace tidewell
