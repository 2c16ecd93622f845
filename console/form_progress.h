#pragma once

// The progress window: borderless, always on top, a rounded panel with the operation's title, a large
// word-wrapped message, a bar and OK / Cancel. Its logic is TProgressLogic; the controls are the smooth
// controls of the shared progress window layout, behind the control interfaces of console/progress_controls.h.
//
// One shared instance serves the whole program through the five procedures below, callable from any thread:
// on another thread they queue their work to the GUI thread and return at once.

#include "console/progress_controls.h"
#include "console/progress_logic.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QTimer;

namespace tidewell {

class TFormProgress : public QWidget, public IProgressWindow {
  Q_OBJECT
 public:
  explicit TFormProgress(QWidget* AOwner = nullptr);
  ~TFormProgress() override;

  TProgressLogic& Logic() { return *FLogic; }
  // The IProgress of this window, for loaders and savers (shares the window's life).
  IProgressPtr ProgressInterface();

  void Start(int AX, int AY, const std::string& Msg, const std::string& Title, int64_t Count, uint32_t ShowDelay);

  // IProgressWindow
  bool Visible() const override { return isVisible(); }
  void Show() override;
  void Hide() override { hide(); }
  void MoveTo(int x, int y) override { move(x, y); }
  int Width() const override { return width(); }
  int Height() const override { return height(); }
  void SetSize(int w, int h) override { resize(w, h); }
  void ProcessMessages() override;

  // The controls, for the owner and tests.
  IProgressPanel& PanelProgress();
  IProgressLabel& LabelMsg();
  IProgressBar& ProgressBar1();
  IProgressButton& ButtonOK();
  IProgressButton& ButtonCancel();
  QWidget* CancelWidget() const;
  QWidget* OKWidget() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  class TPanel;
  class TLabel;
  class TBar;
  class TButton;
  std::unique_ptr<TPanel> FPanel;
  std::unique_ptr<TLabel> FLabel;
  std::unique_ptr<TBar> FBar;
  std::unique_ptr<TButton> FButtonOK;
  std::unique_ptr<TButton> FButtonCancel;
  std::unique_ptr<TProgressLogic> FLogic;
  QTimer* FTicker;
  bool FProcessing = false;
};

// The shared window (created on first use on the GUI thread; null before).
TFormProgress* FormProgress();
// Frees the shared window (end of program, tests).
void FreeFormProgress();

// Any thread. On the GUI thread they act at once; on another they queue a copy of their arguments to the GUI
// thread (the requests run in the order queued, also after the calling thread has ended) and return.
void StartProgressForm(int AX, int AY, const std::string& Msg, const std::string& Title, int64_t Count,
                       uint32_t ShowDelay, bool AdjustFormSize);
// On another thread: not cancelled (true while no window exists), the progress queued.
bool ProgressProgressForm(int64_t Count);
void SetProgressFormMsg(const std::string& Msg);
void EndProgressForm(const std::string& Msg, uint32_t ACloseDelay, bool ShowOK);
// Always delivered, also when the calling thread ends before the GUI thread runs it.
void EndProgressFormError(const std::string& Msg, uint32_t ACloseDelay, bool ShowOK);

}  // namespace tidewell
