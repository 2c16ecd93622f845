// A menu's commands as a screen reader finds them: a command that is on or off ("Run") reads as a check box
// whose checked state follows the command, and toggles over the bus; a plain command stays a menu item.

#include "foundation/ui/accessible_windows.h"
#include "testsupport/qt/qt_app.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>

namespace tidewell {
namespace menu_commands_reader_test {

class MenuCommandsRead : public test::QtTestCase {
 protected:
  void SetUp() override { InstallAccessibleWindows(); }
};

TEST_F(MenuCommandsRead, ACommandThatIsOnOrOffReadsAsACheckBoxWithItsState) {
  QMenu file("File");
  QAction* open = file.addAction("&Open settings ...");
  QAction* run = file.addAction("&Run");
  run->setCheckable(true);
  int runs = 0;
  QObject::connect(run, &QAction::triggered, [&] { ++runs; });
  QAccessibleInterface* item = QAccessible::queryAccessibleInterface(run);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(QAccessible::Name), "Run");
  EXPECT_EQ(item->role(), QAccessible::CheckBox);
  EXPECT_TRUE(item->state().checkable);
  EXPECT_FALSE(item->state().checked);
  run->setChecked(true);
  EXPECT_TRUE(item->state().checked);
  // A reader toggles it as it toggles a check box (the command runs once the call has returned).
  ASSERT_NE(item->actionInterface(), nullptr);
  ASSERT_TRUE(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(test::WaitUntil([&] { return runs == 1; }, 5000));
  EXPECT_FALSE(run->isChecked());
  EXPECT_FALSE(item->state().checked);
  QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(open);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->role(), QAccessible::MenuItem);
  EXPECT_FALSE(plain->state().checkable);
}

}  // namespace menu_commands_reader_test
}  // namespace tidewell
