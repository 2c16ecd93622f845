/*
 * Forwards a button's toggled signal to a callback, dropping the uncheck that accompanies a switch
 * within an exclusive group.
 */
#include "foundation/ui/checked_change.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace tidewell {

namespace {

bool InExclusiveGroup(const QAbstractButton* Button) {
  // A button in a group follows the group's setting; Qt ignores its autoExclusive flag there.
  if (const QButtonGroup* group = Button->group()) return group->exclusive();
  return Button->autoExclusive();
}

}  // namespace

void ConnectCheckedChange(QAbstractButton* Button, QObject* Context, std::function<void(bool Checked)> OnChange) {
  QObject::connect(Button, &QAbstractButton::toggled, Context, [Button, fn = std::move(OnChange)](bool checked) {
    if (!checked && InExclusiveGroup(Button)) return;  // the button checked in its place tells the change
    fn(checked);
  });
}

}  // namespace tidewell
