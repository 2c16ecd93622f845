#pragma once

// "Create alert": one of the program's start-up windows, made (hidden) right after the main window.

#include <QDialog>

namespace tidewell {

class TFormCreateAlert : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCreateAlert(QWidget* parent = nullptr);
};

}  // namespace tidewell
