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

// A message of fewer than four lines stands two blank lines lower in the memo; a line break at the end of the
// text is no line of its own, and a Windows line break counts as one.
TEST_F(YesNo, AShortMessageStandsLowerHoweverItsLastLineEnds) {
  const struct {
    const char* message;  // as callers write it: "\\n" for a line break
    const char* memo;
  } cases[] = {
      {"one line", "\n\none line"},         {"a\\nb\\nc", "\n\na\nb\nc"},  {"a\\nb\\nc\\n", "\n\na\nb\nc\n"},
      {"a\r\nb\r\nc\r\n", "\n\na\nb\nc\n"}, {"\\n\\n\\n", "\n\n\n\n\n"},   {"a\\nb\\nc\\nd", "a\nb\nc\nd"},
      {"a\\nb\\nc\\nd\\n", "a\nb\nc\nd\n"}, {"a\\nb\\n\\nd", "a\nb\n\nd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Seen seen;
    auto answer = Answer("ButtonOK", seen);
    EXPECT_TRUE(ShowYesNoMessage(c.message, Qt::AlignLeft, false, true, Qt::white));
    EXPECT_EQ(seen.memo.toStdString(), c.memo);
  }
  // The error line above a one-line message ending in a line break: three lines, moved down.
  Seen seen;
  auto answer = Answer("ButtonOK", seen);
  EXPECT_EQ(YesNoMessageBox("Disk full\\n", true, 4), 1);
  EXPECT_EQ(seen.memo.toStdString(), "\n\n\nERROR\nDisk full\n");
}

// One question per save pass (what the program writes before it is back in its event loop): the box names the
// file and the system's reason under the program's name; No asks again in the next pass, Yes never again.
TEST_F(YesNo, AFailedSettingsWriteAsksOncePerSavePassUntilTheUserStopsIt) {
  box.dir.Write("user/Morrow", "blocked");
  box.Create();
  const QString appName = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName("Tidewell");
  InstallYesNoMessageBoxHandler();
  Seen seen;
  QString title;
  auto answer = std::make_unique<test::AnswerModalDialogs>([&](QWidget* dialog) {
    title = dialog->windowTitle();
    seen.memo = qobject_cast<TFormYesNo*>(dialog)->MemoMessage->toPlainText();
    qobject_cast<TFormYesNo*>(dialog)->ButtonNo->click();
  });
  for (const char* item : {"A", "B", "C"}) WriteSetting("u", "S", item, "1");
  EXPECT_EQ(answer->Answered(), 1);
  EXPECT_EQ(title, "Tidewell");
  EXPECT_THAT(seen.memo.toStdString(), HasSubstr("ERROR"));
  EXPECT_THAT(seen.memo.toStdString(), HasSubstr(box.UserKeyFile().string()));
  EXPECT_THAT(seen.memo.toStdString(), HasSubstr(std::make_error_code(std::errc::not_a_directory).message()));
  EXPECT_THAT(seen.memo.toStdString(), HasSubstr("Stop showing errors?"));
  EXPECT_FALSE(GlobalIniReadOrder()->StopShowingErrors());
  // The window's own position could not be saved either, without a second window.
  EXPECT_THAT(GlobalIniReadOrder()->LastErrorMessage(), HasSubstr("Morrow"));

  // Back in the event loop: the next failed save is a new pass and asks again.
  QCoreApplication::processEvents();
  answer = Answer("ButtonYes", seen);
  WriteSetting("u", "S", "Item", "2");
  EXPECT_EQ(answer->Answered(), 1);
  EXPECT_TRUE(GlobalIniReadOrder()->StopShowingErrors());
  QCoreApplication::processEvents();
  answer = Answer("ButtonNo", seen);
  WriteSetting("u", "S", "Item", "3");  // a window would be answered (and counted) before this returns
  EXPECT_EQ(answer->Answered(), 0);
  EXPECT_THAT(GlobalIniReadOrder()->LastErrorMessage(), HasSubstr("Morrow"));
  UninstallYesNoMessageBoxHandler();
  QCoreApplication::setApplicationName(appName);
}

// What the store could not read while the program was busy shows in one box once it is back in its event loop.
TEST_F(YesNo, DamagedSettingsShowInOneBoxOnceTheProgramIsIdle) {
  box.dir.Write("work/damaged.ini", std::string("[S]\nA=1\nfree text\nB=x\0y\n", 24));
  box.Create();
  InstallYesNoMessageBoxHandler();
  GlobalIniReadOrder()->SetValue("d", box.WorkDir().string() + "/damaged.ini;");
  Seen seen;
  auto answer = Answer("ButtonOK", seen);
  EXPECT_EQ(ReadSetting("d", "S", "A", ""), "1");
  EXPECT_EQ(ReadSetting("d", "S", "B", "default"), "default");
  ReportBadSetting("d", "S", "A", "is not what it should be");
  EXPECT_EQ(answer->Answered(), 0);  // nothing shows while the program reads
  ASSERT_TRUE(test::WaitUntil([&] { return answer->Answered() == 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(answer->Answered(), 1);
  EXPECT_TRUE(seen.ok && !seen.yes && !seen.no);
  // The file named once, at the head; its findings in line order, though the value was found after the line.
  const std::string memo = seen.memo.toStdString();
  const std::string file = (box.WorkDir() / "damaged.ini").string();
  EXPECT_THAT(memo, HasSubstr("The settings file " + file +
                              " holds what cannot be used as written:\nline 2 ([S] A): "
                              "the value \"1\" is not what it should be; the default is used: \"\" takes its place "
                              "when the settings are next saved.\nline 4 \"B=x\\x00y\" holds a NUL byte (0x00)"));
  EXPECT_EQ(memo.find(file), memo.rfind(file)) << memo;
  EXPECT_THAT(memo, ::testing::Not(HasSubstr("free text")));
  UninstallYesNoMessageBoxHandler();
}

// The window grows for a long message (the lines of a damaged settings file), for that message only: the next
// short question opens at the designed size, or at the size the user gave the window.
TEST_F(YesNo, AShortQuestionAfterALongMessageOpensAtTheDesignedSize) {
  std::vector<QSize> sizes;
  auto answer = std::make_unique<test::AnswerModalDialogs>([&](QWidget* dialog) {
    sizes.push_back(dialog->size());
    qobject_cast<TFormYesNo*>(dialog)->ButtonOK->click();
  });
  const QSize designed = TFormYesNo().size();
  std::string long_message;
  for (int i = 0; i < 60; ++i) long_message += "line " + std::to_string(i) + " " + std::string(100, 'x') + "\\n";
  ShowYesNoMessage(long_message, Qt::AlignLeft, false, true, Qt::white);
  ShowYesNoMessage("Short?", Qt::AlignLeft, false, true, Qt::white);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_GT(sizes[0].width(), designed.width());
  EXPECT_GT(sizes[0].height(), designed.height());
  EXPECT_EQ(sizes[1], designed);

  // A size the user dragged the window to is kept, a long message or not.
  const QSize dragged(designed.width() + 40, designed.height() + 30);
  answer = std::make_unique<test::AnswerModalDialogs>([&](QWidget* dialog) {
    sizes.push_back(dialog->size());
    if (sizes.size() == 3) dialog->resize(dragged);
    qobject_cast<TFormYesNo*>(dialog)->ButtonOK->click();
  });
  ShowYesNoMessage("Short?", Qt::AlignLeft, false, true, Qt::white);
  ShowYesNoMessage(long_message, Qt::AlignLeft, false, true, Qt::white);
  ShowYesNoMessage("Short?", Qt::AlignLeft, false, true, Qt::white);
  ASSERT_EQ(sizes.size(), 5u);
  EXPECT_EQ(sizes[2], designed);
  EXPECT_GT(sizes[3].width(), dragged.width());
  EXPECT_EQ(sizes[4], dragged);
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
