// A menu's commands as a screen reader finds them: a command that is on or off ("Run") reads as a check box
// whose checked state follows the command, and toggles over the bus; a plain command stays a menu item. A
// command's name is not read again as its description; one command in two menus reads as the entry of the menu
// that shows it.

#include "foundation/ui/accessible_windows.h"
#include "testsupport/qt/qt_app.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <QTest>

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

// The tool tip Qt makes of a command's caption (without "&", "..." and the spaces before it) is no description
// of the command's own; a tool tip set on it is.
TEST_F(MenuCommandsRead, OnlyATooltipOfTheCommandsOwnIsItsDescription) {
  const struct {
    const char* caption;
    const char* tip;  // set on the command; null: none
    const char* description;
  } cases[] = {{"&Open settings ...", nullptr, ""},
               {"Save settings &as ...", nullptr, ""},
               {"&Options ...", nullptr, ""},
               {"&Options\u2026", nullptr, ""},
               {"Fish && chips", nullptr, ""},
               {"&Edit", "An enabled device cannot be edited while the program runs",
                "An enabled device cannot be edited while the program runs"}};
  QMenu menu("File");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    QAction* a = menu.addAction(QString::fromUtf8(c.caption));
    if (c.tip) a->setToolTip(c.tip);
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(a);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(QAccessible::Description).toStdString(), c.description);
  }
}

// One command held by two menus (a window's two menus share "Copy"): shown in either, it is that menu's entry,
// found under it, visible there and focused when the menu is on it.
TEST_F(MenuCommandsRead, ACommandInTwoMenusReadsAsTheEntryOfTheMenuShown) {
  QAccessible::setActive(true);
  QWidget owner;
  QAction copy("Copy", &owner);
  QMenu first(&owner), second(&owner);
  first.addAction(&copy);
  second.addAction(&copy);
  for (QMenu* shown : {&second, &first}) {
    SCOPED_TRACE(shown == &first ? "first menu" : "second menu");
    shown->popup(QPoint(10, 10));
    ASSERT_TRUE(test::WaitUntil([&] { return shown->isVisible(); }, 5000));
    shown->setActiveAction(&copy);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(shown);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->childCount(), 1);
    QAccessibleInterface* entry = menu->child(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(QAccessible::Name), "Copy");
    ASSERT_NE(entry->parent(), nullptr);
    EXPECT_EQ(entry->parent()->object(), shown);
    EXPECT_FALSE(entry->state().invisible);
    EXPECT_TRUE(entry->state().focused);
    const QRect onScreen(shown->mapToGlobal(shown->actionGeometry(&copy).topLeft()),
                         shown->actionGeometry(&copy).size());
    EXPECT_EQ(entry->rect(), onScreen);
    shown->close();
    ASSERT_TRUE(test::WaitUntil([&] { return !shown->isVisible(); }, 5000));
  }
}

}  // namespace menu_commands_reader_test
}  // namespace tidewell
