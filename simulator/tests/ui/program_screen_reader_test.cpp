// The program in the hands of a screen reader and keyboard user, offscreen: the "Warning" box of Remove device
// is read and answered through the accessibility interface alone; the message console's menu opens on the row
// the right button is on (and acts on it, leaving the selection alone) or, from the keyboard, on the selected row
// at its first command, and its commands are pressed through the accessibility interface; the log save dialog
// names its one type once; About reads as it shows. Each window is grabbed to $TW_GRAB_DIR (default: the system
// temp folder).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/message_console.h"
#include "console/message_info.h"
#include "console/html_view.h"
#include "console/small_dialogs.h"
#include "foundation/ui/string_grid.h"
#include "foundation/version.h"
#include "messages/nmea0183_text.h"
#include "node/options_devices.h"
#include "node/ui/form_options.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/ui/message_windows.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_screen_reader_test {

// What a screen reader finds: the showing parts of an accessible object, depth first.
struct Part {
  QAccessible::Role Role;
  std::string Name;
  QAccessibleInterface* Iface;
};
std::vector<Part> Parts(QAccessibleInterface* top) {
  std::vector<Part> parts;
  const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
    if (!a || depth > 32 || a->state().invisible) return;
    parts.push_back({a->role(), a->text(QAccessible::Name).toStdString(), a});
    for (int i = 0; i < a->childCount(); ++i) walk(a->child(i), depth + 1);
  };
  walk(top, 0);
  return parts;
}
std::vector<Part> Parts(QWidget* w) { return Parts(QAccessible::queryAccessibleInterface(w)); }

// Runs the press action of the part named `name` of role `role`, as a screen reader's "activate" does.
bool Press(QWidget* w, QAccessible::Role role, const std::string& name) {
  for (const Part& p : Parts(w))
    if (p.Role == role && p.Name == name && p.Iface->actionInterface() &&
        p.Iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction())) {
      p.Iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      return true;
    }
  return false;
}

class ScreenReader : public test::QtTestCase {
 protected:
  void Start(const std::string& settings) {
    program.Launch({"-options", dir.Write("settings.ini", settings).string()});
  }
  TFormMain& Main() { return program.Main(); }

  test::TempDir dir;
  test::ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
  test::ProgramUnderTest program;
};

// Options, NMEA2000, a right click on the first simulated device, "Remove": the "Warning" box reads its question
// and its buttons on the bus and is answered there, "No" keeping the device and "Yes" removing it.
TEST_F(ScreenReader, TheRemoveDeviceBoxIsReadAndAnsweredThroughTheAccessibilityInterface) {
  Start("[FormOptions-Params]\r\nDualEngineSimulation=0\r\n");
  struct Answered {
    std::vector<Part> parts;
    std::string question;
    int devicesAfter = -1;
  };
  std::vector<Answered> answers;
  const auto removeFirstDevice = [&](TFormOptions* options, const char* press) {
    TStringGrid* grid = options->SGDevices;
    const auto device = grid->ObjectAs<TN2kSimulatorDevice>(1);
    ASSERT_TRUE(device);
    Answered a;
    a.question = RemoveDeviceQuestion(*device);
    test::WhenReady box([] { return test::ModalOnTop<TFormMessageBox>() != nullptr; }, [&] {
      TFormMessageBox* b = test::ModalOnTop<TFormMessageBox>();
      a.parts = Parts(b);
      test::GrabJourney(b, std::string("remove_device_box_") + press);
      if (!Press(b, QAccessible::PushButton, press)) {
        ADD_FAILURE() << "no button \"" << press << "\" on the bus";
        b->reject();
      }
    });
    // The right button on the device's row, then "Remove" in the menu that opens there.
    const QPoint at = grid->visualRect(grid->model()->index(1, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    QMenu* menu = options->DevicesPopupMenu();
    ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); })) << "no menu on the device";
    QAction* remove = menu->findChild<QAction*>("ActionDeviceRemove");
    ASSERT_TRUE(remove && remove->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    EXPECT_TRUE(box.Done()) << "no box";
    a.devicesAfter = grid->RowCount() - 1;
    answers.push_back(std::move(a));
  };
  int devicesBefore = -1;
  test::WhenReady options([] { return test::ModalOnTop<TFormOptions>() != nullptr; }, [&] {
    TFormOptions* o = test::ModalOnTop<TFormOptions>();
    QTabBar* tabs = o->PageControlOptions->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
      if (test::Unmarked(tabs->tabText(i)) == "NMEA2000") QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    devicesBefore = o->SGDevices->RowCount() - 1;
    removeFirstDevice(o, "No");
    removeFirstDevice(o, "Yes");
    o->reject();
  });
  test::ChooseByKeys(Main(), "Tools", "Options ...");
  ASSERT_TRUE(options.Done()) << "the options window did not open";
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_GT(devicesBefore, 1);
  EXPECT_EQ(answers[0].devicesAfter, devicesBefore) << "\"No\" removed the device";
  EXPECT_EQ(answers[1].devicesAfter, devicesBefore - 1) << "\"Yes\" kept the device";
  for (const Answered& a : answers) {
    ASSERT_FALSE(a.parts.empty());
    EXPECT_EQ(a.parts[0].Role, QAccessible::Dialog);
    EXPECT_EQ(a.parts[0].Name, "Warning");
    std::vector<std::string> texts, buttons;
    for (const Part& p : a.parts) {
      if (p.Role == QAccessible::StaticText) texts.push_back(p.Name);
      if (p.Role == QAccessible::PushButton) buttons.push_back(p.Name);
      EXPECT_FALSE(p.Name.empty() && (p.Role == QAccessible::Client || p.Role == QAccessible::Pane))
          << "a nameless part on the bus";
    }
    EXPECT_EQ(texts, std::vector<std::string>{a.question});
    EXPECT_EQ(buttons, (std::vector<std::string>{"Yes", "No"}));
  }
}

// The message console while sentences arrive on UDP: the right button opens the menu on the row it is on, leaving
// the selection where it is, and "Show details..." pressed through the bus shows that row; from the keyboard (Shift+F10, the menu
// key) the menu opens on the selected row at its first command; a right click inside a range keeps the range for
// "Copy"; "Save all messages as..." offers one type, named once.
TEST_F(ScreenReader, TheConsoleMenuOpensOnTheRowItIsOnAndFromTheKeyboard) {
  const uint16_t port = test::FreeUdpPort();
  Start("[FormOptions-Params]\r\nDualEngineSimulation=0\r\nRecordReceivedNMEA0183=1\r\nRunStartDelay=50\r\n"
        "NetworkPorts=<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><Ports><UDP><Listen Port=\"" +
        std::to_string(port) + "\" NMEA0183=\"1\" NMEA2000=\"0\"/></UDP></Ports>\r\n");
  ASSERT_TRUE(test::WaitUntil([&] { return Main().CBRun()->isChecked(); })) << "Run did not start on UDP";
  test::ChooseByKeys(Main(), "Tools", "Message Console...");
  TFormMessageConsole* console = Main().MessageWindows().MessageConsole();
  ASSERT_NE(console, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(console));
  // Five sentences, told apart by their times 12:00:00 ... 12:00:04.
  test::LoopbackUdp udp;
  std::vector<std::string> sentences;
  for (int i = 0; i < 5; ++i) {
    std::string s = "$GPRMC,12000" + std::to_string(i) + ".00,A,6000.000,N,02500.000,E,5.0,90.0,010524,,,A";
    AppendNMEA0183Checksum(s);
    sentences.push_back(s);
    udp.Send(port, s + "\r\n");
    ASSERT_TRUE(test::WaitUntil([&] { return console->TotalMessages() == i + 1; })) << "sentence " << i << " not shown";
  }
  TConsoleGrid* grid = console->Grid();
  ASSERT_TRUE(test::WaitUntil([&] { return console->ViewMessages().size() == 5; }));
  const auto rowAt = [&](int row) { return QPoint(60, grid->RowRect(row + 1).center().y()); };
  const auto shown = [&] {
    IHtmlView* page = console->FormMessageInfo()->DocViewer();
    return page ? page->Text() : std::string();
  };
  // The menu that opens next, handled from inside its own loop.
  const auto onMenu = [&](const std::function<void(QMenu*)>& act) {
    return std::make_unique<test::WhenReady>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                                             [act] { act(qobject_cast<QMenu*>(QApplication::activePopupWidget())); });
  };
  const auto rightClick = [&](int row) {
    QTest::mousePress(grid, Qt::RightButton, {}, rowAt(row));
    QContextMenuEvent event(QContextMenuEvent::Mouse, rowAt(row), grid->mapToGlobal(rowAt(row)));
    QApplication::sendEvent(grid, &event);
    QTest::mouseRelease(grid, Qt::RightButton, {}, rowAt(row));
  };

  QTest::mouseClick(grid, Qt::LeftButton, {}, rowAt(0));
  ASSERT_EQ(console->Selection().SelIndex, console->RowPosition(0));
  {
    SCOPED_TRACE("a right click on the third row, \"Show details...\" pressed through the bus");
    std::vector<Part> parts;
    auto menu = onMenu([&](QMenu* m) {
      parts = Parts(m);
      test::GrabJourney(m, "console_menu");
      if (!Press(m, QAccessible::MenuItem, "Show details...")) {
        ADD_FAILURE() << "no \"Show details...\" on the bus";
        m->close();
      }
    });
    rightClick(2);
    ASSERT_TRUE(menu->Done()) << "no menu";
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts[0].Role, QAccessible::PopupMenu);
    std::vector<std::string> items;
    for (const Part& p : parts)
      if (p.Role == QAccessible::MenuItem) items.push_back(p.Name);
    for (const char* item : {"Show details...", "Copy", "Select all", "Clear", "Save all messages as..."})
      EXPECT_NE(std::find(items.begin(), items.end(), item), items.end()) << "\"" << item << "\" is not on the bus";
    EXPECT_EQ(console->Selection().SelIndex, console->RowPosition(0)) << "the right click moved the selection";
    EXPECT_TRUE(test::WaitUntil([&] { return shown().find("12:00:02") != std::string::npos; }))
        << "the details show:\n" << shown();
    test::GrabJourney(console, "console_details");
  }
  for (int i = 0; i < 3; ++i) QTest::keyClick(grid, Qt::Key_Down);
  ASSERT_EQ(console->Selection().SelIndex, console->RowPosition(3));
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}, {"the menu key", Qt::Key_Menu, {}}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    std::string focused;
    QRect menuAt;
    auto menu = onMenu([&](QMenu* m) {
      // The command that has the keyboard, as the bus tells it.
      test::WaitUntil([&] {
        for (const Part& p : Parts(m))
          if (p.Role == QAccessible::MenuItem && p.Iface->state().focused) focused = p.Name;
        return !focused.empty();
      }, 2000);
      menuAt = m->geometry();
      QTest::keyClick(m, Qt::Key_Return);
    });
    QTest::keyClick(grid, k.key, k.modifiers);
    ASSERT_TRUE(menu->Done()) << "no menu";
    EXPECT_EQ(focused, "Show details...") << "the menu does not start at its first command";
    // It opens at the selected (fourth) row.
    const QPoint row = grid->mapToGlobal(rowAt(3));
    EXPECT_GT(menuAt.top(), row.y() - 20);
    EXPECT_LT(menuAt.top(), row.y() + 20);
    EXPECT_NE(shown().find("12:00:03"), std::string::npos) << shown();
  }
  {
    SCOPED_TRACE("a right click inside a range, \"Copy\"");
    QTest::mouseClick(grid, Qt::LeftButton, {}, rowAt(0));
    QTest::mouseClick(grid, Qt::LeftButton, Qt::ShiftModifier, rowAt(1));
    auto menu = onMenu([&](QMenu* m) { EXPECT_TRUE(Press(m, QAccessible::MenuItem, "Copy")); });
    rightClick(1);
    ASSERT_TRUE(menu->Done());
    // One line for each message of the range, in order.
    const QStringList lines = QApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << QApplication::clipboard()->text().toStdString();
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(lines[i].endsWith(QString::fromStdString(sentences[i]))) << lines[i].toStdString();
  }
  {
    SCOPED_TRACE("\"Save all messages as...\" from the menu");
    QStringList types;
    test::WhenReady dialog([] { return test::ModalOnTop<QFileDialog>() != nullptr; }, [&] {
      QFileDialog* d = test::ModalOnTop<QFileDialog>();
      if (auto* combo = d->findChild<QComboBox*>("fileTypeCombo"))
        for (int i = 0; i < combo->count(); ++i) types << combo->itemText(i);
      test::GrabJourney(d, "console_save_dialog");
      d->reject();
    });
    auto menu = onMenu([&](QMenu* m) { EXPECT_TRUE(Press(m, QAccessible::MenuItem, "Save all messages as...")); });
    rightClick(4);
    ASSERT_TRUE(menu->Done());
    ASSERT_TRUE(test::WaitUntil([&] { return dialog.Done(); })) << "no save dialog";
    EXPECT_EQ(types, QStringList{"Simulator logs (*.txt)"});
  }
}

// Help, About: a screen reader reads the texts it shows and its button, and no picture that shows nothing.
TEST_F(ScreenReader, AboutReadsAsItShows) {
  Start("[FormOptions-Params]\r\nDualEngineSimulation=0\r\n");
  std::vector<std::string> texts, buttons;
  test::WhenReady about([] { return test::ModalOnTop<TAboutBoxQuayline>() != nullptr; }, [&] {
    TAboutBoxQuayline* a = test::ModalOnTop<TAboutBoxQuayline>();
    for (const Part& p : Parts(a)) {
      if (p.Role == QAccessible::StaticText || p.Role == QAccessible::Graphic) texts.push_back(p.Name);
      if (p.Role == QAccessible::PushButton) buttons.push_back(p.Name);
    }
    test::GrabJourney(a, "about");
    if (!Press(a, QAccessible::PushButton, "OK")) a->reject();
  });
  test::ChooseByKeys(Main(), "Help", "About");
  ASSERT_TRUE(about.Done()) << "About did not open";
  EXPECT_EQ(texts, (std::vector<std::string>{"Tidewell", "Version " + TCEVersionInfo().FileVersion(), "Disclaimer"}));
  EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
}

}  // namespace program_screen_reader_test
}  // namespace tidewell
