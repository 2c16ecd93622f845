/*
 * Shows how far a track file has been read while the read itself holds the calling thread. Load
 * fills in the labels and calls the reader, which reports through Progress; that shows the window
 * and handles waiting events, since the event loop cannot run until the reader returns. Problems
 * with single lines are gathered into one message afterwards.
 */
#include "simulator/ui/form_load_track_progress.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <memory>

#include "node/ui/ui_services.h"
#include "simulator/track_readers.h"

namespace tidewell {

// The window flags leave a title bar without a close button, so the window stays until Load hides
// it.
TFormLoadTrackProgress::TFormLoadTrackProgress(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      LabelFilePath(new QLabel(this)),
      LabelTrackName(new QLabel(this)),
      ProgressBar1(new QProgressBar(this)),
      TimerProgress(new QTimer(this)) {
  setWindowTitle("Loading track");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("File:", this), 0, 0);
  grid->addWidget(LabelFilePath, 0, 1);
  grid->addWidget(new QLabel("Track:", this), 1, 0);
  grid->addWidget(LabelTrackName, 1, 1);
  grid->addWidget(ProgressBar1, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  resize(420, 110);
  TimerProgress->setInterval(100);
  connect(TimerProgress, &QTimer::timeout, this, [this] { TimerProgressTimer(); });
}

ITrackPtr TFormLoadTrackProgress::Load(const std::string& Path, const std::string& Name) {
  if (Path.empty()) return nullptr;
  LabelFilePath->setText(QString::fromStdString(Path));
  LabelTrackName->setText(QString::fromStdString(Name));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  ProgressBar1->setValue(0);
  QApplication::processEvents();
  TTrackReadProblems problems;
  ITrackPtr track;
  {
    // A destructor does the hiding so that it happens on a normal return and on an exception
    // alike; the timer stops first.
    struct THideAfter {
      TFormLoadTrackProgress* Form;
      ~THideAfter() {
        Form->TimerProgress->stop();
        Form->hide();
      }
    } hideAfter{this};
    track = ReadTrackFile(Path, Name, [this](int value) { Progress(value); });
  }
  // The lines the reader could not take whole: which file, which line, what was wrong.
  if (!problems.Lines().empty()) {
    // At 23 problem lines the box lists 20 and adds "... and 3 more."; at exactly 20 there is no
    // such ending.
    constexpr size_t shown = 20;
    std::string text = "Some lines of the track file could not be read:";
    for (size_t i = 0; i < problems.Lines().size() && i < shown; ++i) text += "\n" + problems.Lines()[i];
    if (problems.Lines().size() > shown)
      text += "\n... and " + std::to_string(problems.Lines().size() - shown) + " more.";
    // The box is modal: shown here it would hold the caller (a window's first show, the start-up Run delay)
    // until it is closed. Queued, it opens once the caller is done and the rest of the program runs on.
    QTimer::singleShot(0, qApp, [text] { ShowMessageText(text); });
  }
  return track;
}

void TFormLoadTrackProgress::Progress(int Value) {
  if (Value < 0) {
    // Started only when idle: a restart at every report would begin the 100 ms again, and quick
    // reports would keep the bar still.
    if (!TimerProgress->isActive()) TimerProgress->start();
  } else {
    TimerProgress->stop();
    ProgressBar1->setValue(Value > 100 ? 100 : Value);
  }
  // The first report shows the window. The busy timer can fire only while events are handled here.
  if (!isVisible()) show();
  QApplication::processEvents();
}

void TFormLoadTrackProgress::TimerProgressTimer() {
  // From 95 the next step would reach 100, the maximum, so the bar returns to 0.
  const int next = ProgressBar1->value() + 5;
  ProgressBar1->setValue(next >= ProgressBar1->maximum() ? 0 : next);
}

void TFormLoadTrackProgress::hideEvent(QHideEvent* event) {
  LabelFilePath->clear();
  LabelTrackName->clear();
  QWidget::hideEvent(event);
}

void InstallTrackLoadWindow() {
  // Each load gets its own window, gone when the load returns.
  InstallLoadTrackWithProgress([](const std::string& path, const std::string& name) {
    TFormLoadTrackProgress form;
    return form.Load(path, name);
  });
}

}  // namespace tidewell
