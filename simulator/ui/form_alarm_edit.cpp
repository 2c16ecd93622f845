/*
 * Sets up a bare dialog with its object name and title.
 */
#include "simulator/ui/form_alarm_edit.h"

namespace tidewell {

TFormAlarmEdit::TFormAlarmEdit(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAlarmEdit");
  setWindowTitle("Edit alarm");
}

}  // namespace tidewell
