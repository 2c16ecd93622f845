#include "foundation/ui/accessible_caption.h"

#include <QAbstractButton>
#include <QWidget>

namespace tidewell {

void NameAfterCaption(QWidget* control, const QString& caption, const QString& unit) {
  if (!control) return;
  const QString name = caption.trimmed();
  QString description = unit.trimmed();
  if (auto* button = qobject_cast<QAbstractButton*>(control); button && !button->text().isEmpty()) {
    description = name;
  } else if (control->accessibleName() != name) {
    control->setAccessibleName(name);
  }
  if (control->accessibleDescription() != description) control->setAccessibleDescription(description);
}

}  // namespace tidewell
