/*
 * Checks that a dialog's place survives in the registry as a "left,top,width,height" string.
 * Window() builds a dialog with a TSavePos child and calls ComponentsLoaded, which applies the
 * stored string; destroying the dialog writes it back unless the TSavePos is disabled. The
 * dialog's object name picks the value, so the tests store and read under that same name.
 */
#include "foundation/ui/save_pos.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include "foundation/tests/settings_sandbox.h"
#include "platform/registry.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace {

std::optional<std::string> StoredPos(const std::string& window) {
  return RegistryReadString(TRegistryRoot::CurrentUser, "software\\Morrow\\Tidewell\\Pos", window);
}

void StorePos(const std::string& window, const std::string& value) {
  std::string error;
  ASSERT_TRUE(RegistryWriteString(TRegistryRoot::CurrentUser, "software\\Morrow\\Tidewell\\Pos", window, value, error))
      << error;
}

class SavePos : public test::QtTestCase {
 protected:
  void SetUp() override { screen = QGuiApplication::primaryScreen()->geometry().size(); }

  // A window at 100,100 sized 300x200 whose TSavePos has loaded.
  std::unique_ptr<QDialog> Window(bool noPos = false, bool noSize = false) {
    auto form = std::make_unique<QDialog>();
    form->setObjectName("FormMain");
    form->move(100, 100);
    form->resize(300, 200);
    auto* pos = new TSavePos(form.get());
    pos->SetNoPos(noPos);
    pos->SetNoSize(noSize);
    // The name and both flags must be set by now, since this call loads the position.
    ComponentsLoaded(form.get());
    return form;
  }
  static QRect Rect(const QWidget& w) { return QRect(w.x(), w.y(), w.width(), w.height()); }

  test::SettingsSandbox box;
  QSize screen;
};

TEST_F(SavePos, RestoresThePositionOntoTheScreen) {
  const int beyond = screen.width() + 100;
  struct Case {
    std::string stored;
    bool noPos, noSize;
    QRect expected;
  };
  // A left edge past the screen goes to 0 with the top kept, and so does a window whose right edge
  // would be at -400 + 250 = -150. noPos keeps 100,100 and noSize keeps 300x200; a string of two
  // numbers also leaves the size alone.
  const Case cases[] = {
      {"10,20,250,150", false, false, QRect(10, 20, 250, 150)},
      {std::to_string(beyond) + ",20,250,150", false, false, QRect(0, 20, 250, 150)},
      {std::to_string(beyond) + ",20,250,150", false, true, QRect(0, 20, 300, 200)},
      {"10,20,250,150", true, false, QRect(100, 100, 250, 150)},
      {"10,20", false, false, QRect(10, 20, 300, 200)},
      {"-400,30,250,150", false, false, QRect(0, 30, 250, 150)},
  };
  for (const Case& c : cases) {
    StorePos("FormMain", c.stored);
    auto form = Window(c.noPos, c.noSize);
    EXPECT_EQ(Rect(*form), c.expected) << c.stored;
    // Without this, destroying the form would write its adjusted position back.
    form->findChild<TSavePos*>()->SetEnabled(false);
  }
}

TEST_F(SavePos, SavesWithTheWindow) {
  auto form = Window();
  form->move(30, 40);
  form->resize(320, 240);
  form.reset();
  EXPECT_EQ(StoredPos("FormMain"), "30,40,320,240");

  // This window loads 30,40 first; disabled after that, it must not store 50,60.
  auto quiet = Window();
  quiet->findChild<TSavePos*>()->SetEnabled(false);
  quiet->move(50, 60);
  quiet.reset();
  EXPECT_EQ(StoredPos("FormMain"), "30,40,320,240");

  auto restored = Window();
  EXPECT_EQ(Rect(*restored), QRect(30, 40, 320, 240));
  EXPECT_EQ(restored->findChild<TSavePos*>()->Form(), restored.get());
  EXPECT_EQ(restored->findChild<TSavePos*>()->AsString(), "30,40,320,240");
}

}  // namespace
}  // namespace tidewell
