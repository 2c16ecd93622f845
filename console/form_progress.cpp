#include "console/form_progress.h"

#include "graphics/controls/ui/smooth_windows.h"
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace tidewell {

// ---- the controls ----------------------------------------------------------------------------------------
// The window is the smooth progress window (graphics/controls/ui/smooth_windows.h); these adapters put its
// controls behind the interfaces the logic talks to.

class TFormProgress::TPanel : public IProgressPanel {
 public:
  explicit TPanel(TVgSmoothPanel* p) : P(p) { P->setObjectName("PanelProgress"); }
  void SetFill(const TPanelFill& fill) override {
    // Each change only marks the panel's cached picture stale; it is drawn once on the next paint.
    TGDIPFill& f = P->Fill();
    f.SetColor(fill.Color);
    f.SetColorTo(fill.ColorTo);
    f.SetColorMirror(fill.ColorMirror);
    f.SetColorMirrorTo(fill.ColorMirrorTo);
  }
  TPanelFill Fill() const override {
    const TGDIPFill& f = P->Fill();
    return {f.Color(), f.ColorTo(), f.ColorMirror(), f.ColorMirrorTo()};
  }
  void SetCaptionText(const std::string& text) override { P->Caption().SetText(text); }
  std::string CaptionText() const override { return P->Caption().Text(); }
  int Width() const override { return P->width(); }
  TVgSmoothPanel* P;
};

class TFormProgress::TLabel : public IProgressLabel {
 public:
  explicit TLabel(TVgSmoothLabel* l) : L(l) { L->setObjectName("LabelMsg"); }
  void SetCaptionText(const std::string& text) override { L->Caption().SetText(text); }
  std::string CaptionText() const override { return L->Caption().Text(); }
  void SetWordWrap(bool value) override { L->SetWordWrap(value); }
  bool WordWrap() const override { return L->WordWrap(); }
  void SetAutoSize(bool value) override { L->SetAutoSize(value); }
  bool AutoSize() const override { return L->AutoSize(); }
  void SetBounds(int l, int t, int w, int h) override { L->setGeometry(l, t, w, h); }
  int Left() const override { return L->x(); }
  int Top() const override { return L->y(); }
  int Width() const override { return L->width(); }
  int Height() const override { return L->height(); }
  int TextWidth() const override { return L->TextWidth(); }
  TVgSmoothLabel* L;
};

class TFormProgress::TBar : public IProgressBar {
 public:
  explicit TBar(TVgSmoothProgressBar* b) : B(b) {
    B->setObjectName("ProgressBar1");
    // The format is what a screen reader hears of the bar; the bar itself shows no number.
    B->Appearance().SetValueFormat("%.0f%%");
  }
  void SetMaximum(double value) override { B->SetMaximum(value); }
  double Maximum() const override { return B->Maximum(); }
  // The bar glides to a new position; the position it was given is the one that counts. Out of sight it
  // jumps, so a window shown again never starts by gliding down from the last run's value.
  void SetPosition(double value) override {
    if (B->isVisible()) {
      B->SetPosition(value);
      return;
    }
    JumpToPosition(value);
  }
  void JumpToPosition(double value) override {
    const bool animate = B->ProgressAnimation();
    B->SetProgressAnimation(false);
    B->SetPosition(value);
    B->SetProgressAnimation(animate);
  }
  double Position() const override { return B->NextPosition(); }
  void SetVisible(bool value) override { B->setVisible(value); }
  bool Visible() const override { return !B->isHidden(); }
  int Top() const override { return B->y(); }
  TVgSmoothProgressBar* B;
};

class TFormProgress::TButton : public IProgressButton {
 public:
  TButton(TVgSmoothButton* b, const char* name) : W(b) {
    W->setObjectName(name);
    W->setFocusPolicy(Qt::NoFocus);
  }
  int ModalResult() const override { return W->ModalResult(); }
  void SetVisible(bool value) override { W->setVisible(value); }
  bool Visible() const override { return !W->isHidden(); }
  void SetLeft(int left) override { W->move(left, W->y()); }
  int Left() const override { return W->x(); }
  int Width() const override { return W->width(); }
  TVgSmoothButton* W;
};

// ---- the window ------------------------------------------------------------------------------------------

TFormProgress::TFormProgress(QWidget* AOwner)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("FormProgress");
  setAttribute(Qt::WA_ShowWithoutActivating);
  const TSmoothProgressWindow w = BuildSmoothProgressWindow(this);
  FPanel = std::make_unique<TPanel>(w.Panel);
  FLabel = std::make_unique<TLabel>(w.Label);
  // The message in one dark colour: the label's gradient would start it in a light blue that its first line
  // does not stand out from on the panel.
  w.Label->Caption().SetGradientType(gtSolid);
  w.Label->Caption().SetColorStart(w.Label->Caption().ColorEnd());
  FBar = std::make_unique<TBar>(w.Bar);
  FButtonOK = std::make_unique<TButton>(w.OK, "ButtonOK");
  FButtonCancel = std::make_unique<TButton>(w.Cancel, "ButtonCancel");
  FLogic = std::make_unique<TProgressLogic>(*this, *FPanel, *FLabel, *FBar, *FButtonOK, *FButtonCancel);
  w.Cancel->OnClick = [this](TObject*) { FLogic->CancelPressed(); };
  w.OK->OnClick = [this](TObject*) { FLogic->CloseNow(); };
  FTicker = new QTimer(this);
  FTicker->setObjectName("ProgressTicker");
  FTicker->setInterval(5);
  connect(FTicker, &QTimer::timeout, this, [this] {
    FLogic->Tick();
    if (!FLogic->Active()) FTicker->stop();
  });
}

TFormProgress::~TFormProgress() = default;

IProgressPtr TFormProgress::ProgressInterface() {
  // The window outlives the jobs it reports on; the pointer does not own it.
  return IProgressPtr(FLogic.get(), [](IProgress*) {});
}

IProgressPanel& TFormProgress::PanelProgress() { return *FPanel; }
IProgressLabel& TFormProgress::LabelMsg() { return *FLabel; }
IProgressBar& TFormProgress::ProgressBar1() { return *FBar; }
IProgressButton& TFormProgress::ButtonOK() { return *FButtonOK; }
IProgressButton& TFormProgress::ButtonCancel() { return *FButtonCancel; }

QWidget* TFormProgress::CancelWidget() const { return FButtonCancel->W; }
QWidget* TFormProgress::OKWidget() const { return FButtonOK->W; }

void TFormProgress::Start(int AX, int AY, const std::string& Msg, const std::string& Title, int64_t Count,
                          uint32_t ShowDelay) {
  FLogic->Start(AX, AY, Msg, Title, Count, ShowDelay);
  if (FLogic->Active() && !FTicker->isActive()) FTicker->start();
}

void TFormProgress::Show() {
  show();
  raise();
}

void TFormProgress::ProcessMessages() {
  if (FProcessing) return;
  FProcessing = true;
  QCoreApplication::processEvents();
  FProcessing = false;
}

void TFormProgress::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FPanel->P->setGeometry(0, 0, width(), height());
  FLogic->Resized();
}

void TFormProgress::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  FLogic->WindowHidden();
}

// ---- the shared window -----------------------------------------------------------------------------------

namespace {

std::atomic<TFormProgress*> SharedForm{nullptr};

bool OnGuiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

TFormProgress& EnsureForm() {
  TFormProgress* f = SharedForm.load();
  if (!f) {
    f = new TFormProgress(nullptr);
    SharedForm.store(f);
  }
  return *f;
}

void KickTicker(TFormProgress& f) {
  if (f.Logic().Active()) {
    if (QTimer* t = f.findChild<QTimer*>("ProgressTicker", Qt::FindDirectChildrenOnly); t && !t->isActive()) t->start();
  }
}

// Runs fn on the GUI thread: at once there, else queued to the application object, which outlives every
// calling thread, so a request is never lost with the thread that made it.
template <typename F>
void OnGui(F fn) {
  if (OnGuiThread())
    fn();
  else if (qApp)
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

}  // namespace

TFormProgress* FormProgress() { return SharedForm.load(); }

void FreeFormProgress() { delete SharedForm.exchange(nullptr); }

void StartProgressForm(int AX, int AY, const std::string& Msg, const std::string& Title, int64_t Count,
                       uint32_t ShowDelay, bool AdjustFormSize) {
  OnGui([=] {
    TFormProgress& f = EnsureForm();
    f.Start(AX, AY, Msg, Title, Count, ShowDelay);
    f.Logic().SetAdjustFormSize(AdjustFormSize);
  });
}

bool ProgressProgressForm(int64_t Count) {
  if (OnGuiThread()) {
    TFormProgress& f = EnsureForm();
    return f.Logic().Progress(Count);
  }
  TFormProgress* f = SharedForm.load();
  const bool result = f ? !f->Logic().IsCancelled() : true;
  OnGui([=] { EnsureForm().Logic().Progress(Count); });
  return result;
}

void SetProgressFormMsg(const std::string& Msg) {
  OnGui([=] {
    TFormProgress& f = EnsureForm();
    f.Logic().SetProgressMsg(Msg);
    f.ProcessMessages();
  });
}

void EndProgressForm(const std::string& Msg, uint32_t ACloseDelay, bool ShowOK) {
  OnGui([=] {
    TFormProgress& f = EnsureForm();
    f.Logic().EndProgress(Msg, std::chrono::milliseconds(ACloseDelay), ShowOK);
    KickTicker(f);
  });
}

void EndProgressFormError(const std::string& Msg, uint32_t ACloseDelay, bool ShowOK) {
  OnGui([=] {
    TFormProgress& f = EnsureForm();
    f.Logic().EndProgressError(Msg, std::chrono::milliseconds(ACloseDelay), ShowOK);
    KickTicker(f);
  });
}

}  // namespace tidewell
