#pragma once

// "Edit alarm": one of the program's start-up windows, made (hidden) after "Create alert".

#include <QDialog>

namespace tidewell {

class TFormAlarmEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAlarmEdit(QWidget* parent = nullptr);
};

}  // namespace tidewell
