/*
 * Makes a bare dialog, owned by the parent when one is given.
 */
#include "simulator/ui/form_create_alert.h"

namespace tidewell {

TFormCreateAlert::TFormCreateAlert(QWidget* parent) : QDialog(parent) {
  setObjectName("FormCreateAlert");
  setWindowTitle("Create alert");
}

}  // namespace tidewell
