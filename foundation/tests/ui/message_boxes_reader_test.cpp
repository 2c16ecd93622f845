// Every box the program shows as a screen reader meets it, heard through Qt's accessibility events in process: the
// box is an alert, its message (and the text under it) is its description, and the alert event it sends as it
// opens carries that description, so that a reader speaks the message with the window before the focused button.
// The boxes: a message box as the main window opens one (port failures, read-only settings file), a yes/no
// question as it asks one ("Do you want to activate saved settings?"), the help box, and the settings box.

#include "foundation/help_file.h"
#include "foundation/persist_text.h"
#include "foundation/ui/accessible_windows.h"
#include "foundation/ui/help_viewer.h"
#include "foundation/ui/yes_no_form.h"
#include "testsupport/qt/accessibility_events.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <string>
#include <vector>

namespace tidewell {
namespace message_boxes_reader_test {

class BoxesRead : public test::QtTestCase {
 protected:
  void SetUp() override { InstallAccessibleWindows(); }
  // What the reader hears of `box`, and what it reads when it asks.
  struct Reading {
    QAccessible::Role Role = QAccessible::NoRole;
    std::string Description;
    std::vector<std::string> AlertDescriptions;  // of the alert events the box sent as it opened
  };
  Reading Read(QWidget* box, const test::AccessibilityListener& listener) {
    Reading r;
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box)) {
      r.Role = a->role();
      r.Description = a->text(QAccessible::Description).toStdString();
    }
    for (const test::HeardEvent& e : listener.Of(QAccessible::Alert))
      if (e.Object == box) r.AlertDescriptions.push_back(e.Description);
    return r;
  }
};

// The main window's boxes: a failure or a notice opened over the window, and its yes/no questions.
TEST_F(BoxesRead, AMessageBoxIsAnAlertWhoseDescriptionIsItsMessage) {
  test::AccessibilityListener listener;
  ASSERT_TRUE(listener.Active()) << "Qt's accessibility could not be switched on";
  const struct {
    QMessageBox::Icon icon;
    const char* title;
    QString text, informative;
    QMessageBox::StandardButtons buttons;
    std::string said;
  } boxes[] = {
      {QMessageBox::Critical,
       "Failed to open communication port",
       "NMEA 0183 port /dev/ttyS9: No such file",
       {},
       QMessageBox::Ok,
       "NMEA 0183 port /dev/ttyS9: No such file"},
      {QMessageBox::Critical,
       "Tidewell",
       "Cannot save the settings in /tmp/a.ini: the file is read-only.",
       {},
       QMessageBox::Ok,
       "Cannot save the settings in /tmp/a.ini: the file is read-only."},
      {QMessageBox::Question,
       "Tidewell",
       "Do you want to activate saved settings?",
       {},
       QMessageBox::Yes | QMessageBox::No,
       "Do you want to activate saved settings?"},
      // Rich text reads as its words; the text under the message follows it.
      {QMessageBox::Information, "Tidewell", "<b>New version</b> is available", "Install it now?",
       QMessageBox::Yes | QMessageBox::No, "New version is available\nInstall it now?"},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.said);
    listener.Clear();
    QMessageBox box(b.icon, b.title, b.text, b.buttons);
    if (!b.informative.isEmpty()) box.setInformativeText(b.informative);
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const Reading r = Read(&box, listener);
    EXPECT_EQ(r.Role, QAccessible::AlertMessage);
    EXPECT_EQ(r.Description, b.said);
    EXPECT_EQ(r.AlertDescriptions, std::vector<std::string>{b.said}) << "the box did not say its message as it opened";
    box.close();
  }
}

// Help without its file: the box that says so carries what it says.
TEST_F(BoxesRead, TheHelpBoxCarriesItsMessage) {
  test::TempDir dir;
  test::ScopedEnv dataHome{"XDG_DATA_HOME", dir.Path().string()};
  ResetHelpFile();
  InstallHelpProblemBox({});
  test::AccessibilityListener listener;
  ASSERT_TRUE(listener.Active());
  Reading r;
  std::string shown;
  {
    test::AnswerModalDialogs answer([&](QWidget* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      if (box) {
        r = Read(box, listener);
        shown = box->text().toStdString();
      }
      d->close();
    });
    ShowHelpContext(27);
    ASSERT_EQ(answer.Answered(), 1) << "no help box";
  }
  ResetHelpFile();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(r.Role, QAccessible::AlertMessage);
  EXPECT_EQ(r.Description, shown);
  EXPECT_EQ(r.AlertDescriptions, std::vector<std::string>{shown});
}

// The settings box (the program's own window) says its message as it opens, as it did.
TEST_F(BoxesRead, TheSettingsBoxCarriesItsMessage) {
  test::AccessibilityListener listener;
  ASSERT_TRUE(listener.Active());
  Reading r;
  test::AnswerModalDialogs answer([&](QWidget* d) {
    if (auto* form = qobject_cast<TFormYesNo*>(d)) r = Read(form, listener);
    d->close();
  });
  YesNoMessageBox("The settings file /tmp/x.ini is read-only.", true, kYesNoOkOnlyFlags);
  ASSERT_EQ(answer.Answered(), 1);
  EXPECT_EQ(r.Role, QAccessible::AlertMessage);
  // As the box shows it: under its "ERROR" line.
  EXPECT_EQ(r.Description, "ERROR\nThe settings file /tmp/x.ini is read-only.");
  ASSERT_FALSE(r.AlertDescriptions.empty());
  EXPECT_EQ(r.AlertDescriptions.back(), r.Description);
}

}  // namespace message_boxes_reader_test
}  // namespace tidewell
