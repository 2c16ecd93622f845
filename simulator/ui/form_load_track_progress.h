#pragma once

// "Loading track": a small window that shows the file and track being read and the reader's progress; a
// reader that cannot tell how far it is runs the bar round as a busy sign.

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <string>

#include "foundation/track.h"

namespace tidewell {

class TFormLoadTrackProgress : public QWidget {
  Q_OBJECT
 public:
  explicit TFormLoadTrackProgress(QWidget* parent = nullptr);

  // Reads the track through the track registry while the window shows; nothing for an empty path. The
  // window hides again afterwards, also when the reader raises (which then reaches the caller). Lines of the
  // file the reader could not take whole are then shown in a message (ShowMessageText), file and line named,
  // once control is back in the event loop, so the box holds up neither the caller nor what it goes on to start.
  ITrackPtr Load(const std::string& Path, const std::string& Name);

  // The readers' progress: a negative value runs the busy bar, 0..100 sets it.
  void Progress(int Value);
  // Every 100 ms while busy: the bar moves on by 5 and starts again at 0 at its end.
  void TimerProgressTimer();

  QLabel* LabelFilePath;
  QLabel* LabelTrackName;
  QProgressBar* ProgressBar1;
  QTimer* TimerProgress;

 protected:
  void hideEvent(QHideEvent* event) override;
};

// Makes the options window's track loading go through one such window (main, at start-up).
void InstallTrackLoadWindow();

}  // namespace tidewell
