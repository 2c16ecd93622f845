#pragma once

// The small modal window that lets the user pick one of the tracks of a file: caption "Select track", the
// list box `ListBoxTracks` and the buttons "OK" and "Cancel".

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

namespace tidewell {

class TFormTrackSelection : public QDialog {
 public:
  explicit TFormTrackSelection(QWidget* owner);
  // Shows the tracks and waits; the selected line after OK, else empty.
  std::string Select(const std::vector<std::string>& Tracks);

  QListWidget* ListBoxTracks;
};

}  // namespace tidewell
