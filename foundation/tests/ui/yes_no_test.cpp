#include "foundation/ui/yes_no_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>

#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/edit_double.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/option_button.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace {

using ::testing::HasSubstr;

struct Seen {
  QString memo;
  bool no = false, yes = false, ok = false;
  QString noCaption;
};

// Answers yes/no windows with the named button (or Esc) and records what they showed.
std::unique_ptr<test::AnswerModalDialogs> Answer(const char* button, Seen& seen) {
  return std::make_unique<test::AnswerModalDialogs>([button, &seen](QWidget* dialog) {
    auto* form = qobject_cast<TFormYesNo*>(dialog);
    ASSERT_NE(form, nullptr);
    seen.memo = form->MemoMessage->toPlainText();
    seen.no = !form->ButtonNo->isHidden();
    seen.yes = !form->ButtonYes->isHidden();
    seen.ok = !form->ButtonOK->isHidden();
    seen.noCaption = form->ButtonNo->text();
    if (std::string(button) == "Esc") {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(form, &press);
      QApplication::sendEvent(form, &release);
      if (form->isVisible()) form->ButtonNo->click();  // no window system to route the shortcut
    } else {
      form->findChild<TOptionButton*>(button)->click();
    }
  });
}

class YesNo : public test::QtTestCase {
 protected:
  void TearDown() override { SetYesNoMessageBoxHandler(nullptr); }
  test::SettingsSandbox box;
};

TEST_F(YesNo, MessageBoxAnswerCodes) {
  Seen seen;
  auto answer = Answer("ButtonYes", seen);
  EXPECT_EQ(YesNoMessageBox("Disk full", true, 0x208), 14);
  EXPECT_TRUE(seen.yes && seen.no && !seen.ok);
  EXPECT_EQ(seen.memo, "\n\n\nERROR\nDisk full");

  answer = Answer("ButtonNo", seen);
  EXPECT_EQ(YesNoMessageBox("Disk full", true, 0x208), 2);
  answer = Answer("Esc", seen);
  EXPECT_EQ(YesNoMessageBox("Disk full", false, 0x208), 2);
  EXPECT_THAT(seen.memo.toStdString(), ::testing::Not(HasSubstr("ERROR")));

  answer = Answer("ButtonOK", seen);
  EXPECT_EQ(YesNoMessageBox("Done", false, 4), 1);
  EXPECT_TRUE(seen.ok && !seen.yes && !seen.no);
  answer = Answer("ButtonOK", seen);
  EXPECT_EQ(YesNoMessageBox("Done", false, 1), 6);
}

TEST_F(YesNo, DialogCaptionsAndLongMessages) {
  Seen seen;
  auto answer = Answer("ButtonNo", seen);
  EXPECT_FALSE(ShowYesNoDialog("one\\ntwo\\nthree\\nfour", "Later", ",", ",", Qt::AlignLeft, true, false, Qt::white));
  EXPECT_EQ(seen.noCaption, "Later");
  EXPECT_EQ(seen.memo, "one\ntwo\nthree\nfour");  // four lines: not moved down

  answer = Answer("ButtonYes", seen);
  EXPECT_TRUE(ShowYesNoDialog("Continue?", "", ",", ",", Qt::AlignCenter, true, false, Qt::white));
  EXPECT_FALSE(seen.no);  // an empty caption hides the button
  EXPECT_TRUE(seen.yes);
}

TEST_F(YesNo, AFailedSettingsWriteAsksOnceUntilTheUserStopsIt) {
  box.dir.Write("user/Morrow", "blocked");
  box.Create();
  InstallYesNoMessageBoxHandler();
  Seen seen;
  auto answer = Answer("ButtonNo", seen);
  WriteSetting("u", "S", "Item", "1");
  EXPECT_EQ(answer->Answered(), 1);
  EXPECT_THAT(seen.memo.toStdString(), HasSubstr("ERROR"));
  EXPECT_THAT(seen.memo.toStdString(), HasSubstr("HKEY_CURRENT_USER\\software\\Morrow"));
  EXPECT_THAT(seen.memo.toStdString(), HasSubstr("Stop showing errors?"));
  EXPECT_FALSE(GlobalIniReadOrder()->StopShowingErrors());
  // The window's own position could not be saved either, without a second window.
  EXPECT_THAT(GlobalIniReadOrder()->LastErrorMessage(), HasSubstr("Morrow"));

  answer = Answer("ButtonYes", seen);
  WriteSetting("u", "S", "Item", "2");
  EXPECT_TRUE(GlobalIniReadOrder()->StopShowingErrors());
  answer = Answer("ButtonNo", seen);
  WriteSetting("u", "S", "Item", "3");  // a window would be answered (and counted) before this returns
  EXPECT_EQ(answer->Answered(), 0);
  EXPECT_THAT(GlobalIniReadOrder()->LastErrorMessage(), HasSubstr("Morrow"));
}

TEST_F(YesNo, OkButtonRefusesAnInvalidDialog) {
  QDialog form;
  form.setObjectName("Limits");
  auto* value = new TEditDouble(&form);
  value->setObjectName("Value");
  value->Check()->SetMin(1);
  value->Check()->SetMax(10);
  auto* other = new TEditDouble(&form);
  other->Check()->SetMin(1);
  other->Check()->SetMax(2);
  auto* name = new TEditIni(&form);
  name->setObjectName("Name");
  auto* ok = new TOptionButton(&form);
  ok->SetButtonType(obOK);
  ok->SetShowReason(true);
  ok->SetCheckAll(true);
  ComponentsLoaded(&form);
  value->SetValue(11);
  other->SetValue(5);
  name->Ini()->SetAutoSave(false);
  name->setText("unsaved");
  form.show();

  Seen seen;
  auto answer = Answer("ButtonOK", seen);
  form.setResult(-1);
  ok->click();
  EXPECT_EQ(form.result(), 0);
  EXPECT_EQ(seen.memo, "\n\nNot in range [1,10]\nNot in range [1,2]");
  EXPECT_EQ(form.focusWidget(), value);
  EXPECT_EQ(ReadSetting("", "Limits-Params", "Name", "none"), "none");

  value->SetValue(2);
  other->SetValue(2);
  ok->click();
  EXPECT_EQ(form.result(), 1);
  EXPECT_EQ(ReadSetting("", "Limits-Params", "Name", "none"), "unsaved");
}

}  // namespace
}  // namespace tidewell
