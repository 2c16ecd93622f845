#include "console/form_progress.h"

#include "platform/ui/font_aliases.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace tidewell {

namespace {

QColor FromBGR(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QFont Tahoma(int pixelSize) {
  QFont f(FontAlias("Tahoma"));
  f.setPixelSize(pixelSize);
  return f;
}

// Layout of the default 635 x 335 window.
constexpr int kCaptionHeight = 26;
constexpr int kLabelLeft = 8, kLabelTop = 30, kLabelWidth = 620, kLabelHeight = 193;
constexpr int kBarWidth = 544, kBarHeight = 33, kBarTop = 236;
constexpr int kButtonWidth = 96, kButtonHeight = 28, kButtonTop = 290;

}  // namespace

// ---- the controls ----------------------------------------------------------------------------------------

class TFormProgress::TPanel : public QWidget, public IProgressPanel {
 public:
  explicit TPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("PanelProgress");
    setFont(Tahoma(13));
  }
  void SetFill(const TPanelFill& fill) override {
    FFill = fill;
    update();
  }
  TPanelFill Fill() const override { return FFill; }
  void SetCaptionText(const std::string& text) override {
    FCaption = QString::fromStdString(text);
    update();
  }
  std::string CaptionText() const override { return FCaption.toStdString(); }
  int Width() const override { return width(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const qreal half = height() / 2.0;
    QLinearGradient upper(0, 0, 0, half);
    upper.setColorAt(0, FromBGR(FFill.Color));
    upper.setColorAt(1, FromBGR(FFill.ColorTo));
    QLinearGradient lower(0, half, 0, height());
    lower.setColorAt(0, FromBGR(FFill.ColorMirror));
    lower.setColorAt(1, FromBGR(FFill.ColorMirrorTo));
    p.setClipPath(path);
    p.fillRect(QRectF(0, 0, width(), half), upper);
    p.fillRect(QRectF(0, half, width(), height() - half), lower);
    p.setClipping(false);
    p.setPen(FromBGR(0x9C8B7A));
    p.drawPath(path);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 4, width(), kCaptionHeight - 4), Qt::AlignHCenter | Qt::AlignVCenter, FCaption);
  }

 private:
  TPanelFill FFill;
  QString FCaption;
};

class TFormProgress::TLabel : public QLabel, public IProgressLabel {
 public:
  explicit TLabel(QWidget* parent) : QLabel(parent) {
    setObjectName("LabelMsg");
    setFont(Tahoma(33));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
  }
  void SetCaptionText(const std::string& text) override {
    setText(QString::fromStdString(text));
    if (FAutoSize) adjustSize();
  }
  std::string CaptionText() const override { return text().toStdString(); }
  void SetWordWrap(bool value) override { setWordWrap(value); }
  bool WordWrap() const override { return wordWrap(); }
  void SetAutoSize(bool value) override {
    FAutoSize = value;
    if (value) adjustSize();
  }
  bool AutoSize() const override { return FAutoSize; }
  void SetBounds(int l, int t, int w, int h) override { setGeometry(l, t, w, h); }
  int Left() const override { return x(); }
  int Top() const override { return y(); }
  int Width() const override { return width(); }
  int Height() const override { return height(); }
  int TextWidth() const override { return fontMetrics().horizontalAdvance(text()) + 2 * margin() + 2; }

 private:
  bool FAutoSize = false;
};

class TFormProgress::TBar : public QProgressBar, public IProgressBar {
 public:
  explicit TBar(QWidget* parent) : QProgressBar(parent) {
    setObjectName("ProgressBar1");
    setRange(0, 10000);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, FromBGR(0xFFD2AF));  // flat background
    setPalette(pal);
    Apply();
  }
  void SetMaximum(double value) override {
    FMaximum = value;
    Apply();
  }
  double Maximum() const override { return FMaximum; }
  void SetPosition(double value) override {
    FPosition = value;
    Apply();
  }
  double Position() const override { return FPosition; }
  void SetVisible(bool value) override { setVisible(value); }
  bool Visible() const override { return !isHidden(); }
  int Top() const override { return y(); }

 private:
  void Apply() {
    const double fraction = FMaximum > 0 ? std::clamp(FPosition / FMaximum, 0.0, 1.0) : 0.0;
    setValue(static_cast<int>(fraction * 10000));
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", FPosition);
    setFormat(QString::fromLatin1(text));
  }
  double FMaximum = 100;
  double FPosition = 0;
};

class TFormProgress::TButton : public QPushButton, public IProgressButton {
 public:
  TButton(const char* name, const char* caption, int modalResult, QWidget* parent)
      : QPushButton(caption, parent), FModalResult(modalResult) {
    setObjectName(name);
    setFont(Tahoma(10));
    setFocusPolicy(Qt::NoFocus);
  }
  int ModalResult() const override { return FModalResult; }
  void SetVisible(bool value) override { setVisible(value); }
  bool Visible() const override { return !isHidden(); }
  void SetLeft(int left) override { move(left, y()); }
  int Left() const override { return x(); }
  int Width() const override { return width(); }

 private:
  int FModalResult;
};

// ---- the window ------------------------------------------------------------------------------------------

TFormProgress::TFormProgress(QWidget* AOwner)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("FormProgress");
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(TProgressLogic::DefWidth, TProgressLogic::DefHeight);
  FPanel = new TPanel(this);
  FPanel->setGeometry(0, 0, TProgressLogic::DefWidth, TProgressLogic::DefHeight);
  FLabel = new TLabel(FPanel);
  FLabel->setGeometry(kLabelLeft, kLabelTop, kLabelWidth, kLabelHeight);
  FBar = new TBar(FPanel);
  FBar->setGeometry((TProgressLogic::DefWidth - kBarWidth) / 2, kBarTop, kBarWidth, kBarHeight);
  FButtonOK = new TButton("ButtonOK", "OK", mrOk, FPanel);
  FButtonOK->setGeometry(0, kButtonTop, kButtonWidth, kButtonHeight);
  FButtonCancel = new TButton("ButtonCancel", "Cancel", mrCancel, FPanel);
  FButtonCancel->setGeometry(0, kButtonTop, kButtonWidth, kButtonHeight);
  FLogic = std::make_unique<TProgressLogic>(*this, *FPanel, *FLabel, *FBar, *FButtonOK, *FButtonCancel);
  connect(FButtonCancel, &QPushButton::clicked, this, [this] { FLogic->CancelPressed(); });
  connect(FButtonOK, &QPushButton::clicked, this, [this] { FLogic->CloseNow(); });
  FTicker = new QTimer(this);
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

QWidget* TFormProgress::CancelWidget() const { return FButtonCancel; }
QWidget* TFormProgress::OKWidget() const { return FButtonOK; }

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
  FPanel->setGeometry(0, 0, width(), height());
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
    if (QTimer* t = f.findChild<QTimer*>(); t && !t->isActive()) t->start();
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
