/*
 * Drives the find dialog and the filters dialog through their own widgets and checks the rules,
 * visible state and help requests that come out. A test usually makes its dialog on the stack,
 * hands Run a callback that works the widgets while the modal loop is up, and reads the result
 * with GetRawFind after the loop has ended. Tests in which the filters dialog opens its editor
 * install their own modal answer instead, because two modal loops are then nested. The fixture's
 * settings sandbox and fixed time zone surround the tests, so stored geometry and local times do
 * not depend on the machine.
 */
#include "console/form_find_message.h"
#include "console/form_message_filters.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "definitions/pgn_table.h"
#include "foundation/help_file.h"
#include "foundation/tests/built_locales.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/date_time_edits.h"
#include "foundation/ui/ini_controls.h"
#include "messages/n2k_message.h"
#include "messages/n2k_message_find.h"
#include "messages/nmea0183_msg.h"
#include "platform/resources.h"
#include "testsupport/leak_check_pause.h"  // the locales it builds (built_locales.h)
#include "testsupport/peer_skip.h"
#include "testsupport/qt/edit_look.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_resource.h"
#include "testsupport/temp_dir.h"

namespace tidewell {

// Takes the place of the desktop's help viewer.
class HelpCatcher : public QObject {
  Q_OBJECT
 public:
  // Requests in order of arrival. The reader empties the list after a look, so that a later
  // comparison sees just the requests made since.
  QList<QUrl> urls;
 public slots:
  // Found by its name through Qt's meta-object system: the string given to setUrlHandler must stay
  // equal to this slot's name, or no request arrives.
  void Open(const QUrl& url) { urls.append(url); }
};

namespace {

using ZoneScope = test::ScopedTimeZone;

class Dialogs : public test::QtTestCase {
 protected:
  // The tests look up rows such as 129025 in the dialogs' PGN list, so the definitions are built
  // here, before a test body makes its first dialog. The members below are initialised before this
  // body runs, so the sandbox and the zone already hold while the tables are built.
  Dialogs() {
    InitN2kMessages();
    InitNMEA0183Messages();
    BuildPGNDatabase();
  }
  // Shows the dialog, lets `act` work on it and closes it with OK (or Cancel).
  static int Run(QDialog& d, const std::function<void()>& act, bool ok = true) {
    // Must exist before exec(), which blocks until accept() or reject() is called from in here.
    // `act` is held by reference, which is fine because both live until exec() has returned.
    test::AnswerModalDialogs answer([&](QWidget* w) {
      // Another modal window may show up while the dialog runs; `act` must not be run a second
      // time on its account.
      if (w != &d) return;
      // Work first, then close: after accept() or reject() the loop ends and the test reads the
      // fields as `act` left them.
      act();
      if (ok)
        d.accept();
      else
        d.reject();
    });
    return d.exec();
  }
  test::SettingsSandbox box;
  // Two hours ahead of UTC in winter and three in summer, so a missing offset and one taken from
  // the wrong season both show up as wrong times.
  ZoneScope zone{"Europe/Helsinki"};
};

// One dialog goes through a chain of PGN edits in which a step starts from what the one before
// left in the fields, so the order of the lines is part of the test.
TEST_F(Dialogs, DataPatternAndManufacturerRow) {
  TFormFindMessage d(nullptr);
  Run(d, [&] {
    d.RBNMEA2000->setChecked(true);
    d.EditNMEA2000FindData->setText("ff dc 01");
    d.CBUsePGN->setChecked(true);
    d.EditMfgCode->setText("137");
    d.EditPGN->setText("65280");
    EXPECT_TRUE(d.LabelMfgCode->isVisibleTo(&d));
    // A proprietary PGN selects the row of its PGN and manufacturer code, none when the list has no such row:
    // the table has no 65280 of manufacturer 137 (only a hidden one of another maker), and 65359 only of 1851.
    EXPECT_EQ(d.ComboBoxSelectPGN->currentIndex(), -1) << d.ComboBoxSelectPGN->currentText().toStdString();
    d.EditPGN->setText("65359");
    EXPECT_EQ(d.ComboBoxSelectPGN->currentIndex(), -1) << d.ComboBoxSelectPGN->currentText().toStdString();
    // Here the code changes and the PGN stays at 65359: the row has to be looked up again on an
    // edit of either field.
    d.EditMfgCode->setText("1851");
    EXPECT_TRUE(d.ComboBoxSelectPGN->currentText().startsWith(" 65359, 1851, "))
        << d.ComboBoxSelectPGN->currentText().toStdString();
    // 129025 is not proprietary. The manufacturer field disappears with 1851 still typed in it,
    // and that leftover must not reach the rule: the code read back after the dialog is 0.
    d.EditPGN->setText("129025");
    EXPECT_FALSE(d.LabelMfgCode->isVisibleTo(&d));
    EXPECT_FALSE(d.CBUseInstance->isVisibleTo(&d));
    EXPECT_TRUE(d.ComboBoxSelectPGN->currentText().startsWith("129025"));
    d.EditPGN->setText("127488");
    EXPECT_TRUE(d.CBUseInstance->isVisibleTo(&d));
    // Back from a PGN with an instance to one without, so that the rule read below is for 129025.
    d.EditPGN->setText("129025");
  });
  // The cast gives null if the dialog made a rule of another kind; the ASSERT then ends the test
  // before the pointer is used.
  auto rule = std::dynamic_pointer_cast<TN2kMessageFind>(d.GetRawFind());
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->FindData(), (std::vector<uint8_t>{0xFF, 0xDC, 0x01}));
  EXPECT_EQ(rule->GetPGN(), 129025);
  EXPECT_EQ(rule->GetMfgCode(), 0);
  // Three digits are one byte and a half. The pattern comes out empty as a whole and is not cut
  // down to its complete byte 0xFF.
  d.EditNMEA2000FindData->setText("FFD");
  EXPECT_TRUE(d.GetRawFind()->FindData().empty());
}

TEST_F(Dialogs, ChoosingAPGNRowSetsPGNAndCode) {
  TFormFindMessage d(nullptr);
  Run(d, [&] {
    d.CBUsePGN->setChecked(true);
    // The row is found by the start of its text and not by a fixed index, so new rows in the PGN
    // table do not break the test.
    const int row = d.ComboBoxSelectPGN->findText("129025", Qt::MatchStartsWith);
    ASSERT_GE(row, 0);
    d.ComboBoxSelectPGN->setCurrentIndex(row);
    // QComboBox sends activated() for a user's choice but not for setCurrentIndex(), so the signal
    // is emitted by hand to reach the dialog's handler.
    emit d.ComboBoxSelectPGN->activated(row);
    EXPECT_EQ(d.EditPGN->text(), "129025");
  });
}

TEST_F(Dialogs, TimesAreLocalOnScreenAndUtcInTheRule) {
  TFormFindMessage d(nullptr);
  // One date on either side of the change to summer time: noon in July is 09:00 UTC, noon in
  // January 10:00 UTC. The end lies before the start, and both are still expected back as entered.
  const TDateTime july = EncodeDate(2024, 7, 15), january = EncodeDate(2024, 1, 15);
  Run(d, [&] {
    d.CBUseStartTime->setChecked(true);
    d.DateStart->SetDate(july);
    d.TimeStart->setText("12:00:00");
    d.CBUseEndTime->setChecked(true);
    d.DateEnd->SetDate(january);
    d.TimeEnd->setText("12:00:00");
  });
  IRawMessageFindPtr rule = d.GetRawFind();
  // A TDateTime counts days, so nine hours are 9.0 / 24. The tolerance of 1e-7 days is about 9
  // milliseconds.
  EXPECT_NEAR(rule->GetStartTime(), july + 9.0 / 24, 1e-7);
  EXPECT_NEAR(rule->GetEndTime(), january + 10.0 / 24, 1e-7);
  // A cleared time field: the midnight after the date.
  d.TimeStart->setText("");
  // Midnight after 15 July is 00:00 on the 16th in local time, which is 21:00 UTC on the 15th:
  // july + 1 - 0.125 = july + 0.875.
  EXPECT_NEAR(d.GetRawFind()->GetStartTime(), july + 1 - 3.0 / 24, 1e-7);
}

TEST_F(Dialogs, StartOutsideTheStoresRangeIsReplacedAndOneInsideKept) {
  TFormFindMessage d(nullptr);
  // The store's messages run for 0.2 days, that is 4 h 48 min, from `first`.
  const TDateTime first = EncodeDate(2024, 5, 1) + 0.5, last = first + 0.2;
  TFindRuleFields f;
  // Three days before the first message, so well outside the range.
  f.StartTime = first - 3;
  f.UseStartTime = true;
  d.WriteFields(f);
  d.SetDefStartEndTime(first, last);
  // Nothing is edited: being shown and accepted is enough for the start to come back as `first`.
  Run(d, [] {});
  EXPECT_NEAR(d.GetRawFind()->GetStartTime(), first, 1.0 / 86400);
  // 2 h 24 min after `first` and so inside the 4 h 48 min. The range given before still applies,
  // as it is not set again.
  f.StartTime = first + 0.1;
  d.WriteFields(f);
  Run(d, [] {});
  EXPECT_NEAR(d.GetRawFind()->GetStartTime(), first + 0.1, 1.0 / 86400);
}

TEST_F(Dialogs, EditingAnExistingN2kRuleReturnsAnEqualRule) {
  TFormFindMessage d(nullptr);
  // PGN and source 35 are in use, while destination and instance carry values with their use
  // switched off. A dialog that ticked a box just because a value is present would fail the checks
  // below.
  auto original = std::make_shared<TN2kMessageFind>(std::vector<uint8_t>{0x12, 0xAB}, 65280, 137, true, 0, false,
                                                    35, true, 255, false);
  original->SetStartTime(EncodeDate(2024, 5, 1) + 0.25);
  original->SetUseStartTime(true);
  d.SetRawFind(original);
  Run(d, [] {});
  auto back = std::dynamic_pointer_cast<TN2kMessageFind>(d.GetRawFind());
  ASSERT_TRUE(back);
  // The rules are compared value by value, since the one given back need not be the object that
  // was put in.
  EXPECT_EQ(back->FindData(), original->FindData());
  EXPECT_EQ(back->GetPGN(), 65280);
  EXPECT_EQ(back->GetMfgCode(), 137);
  EXPECT_TRUE(back->GetUsePGN());
  EXPECT_EQ(back->GetSource(), 35);
  EXPECT_TRUE(back->GetUseSource());
  EXPECT_FALSE(back->GetUseDestination());
  EXPECT_FALSE(back->GetUseInstance());
  // One second of tolerance, as 1.0 / 86400 of a day is one second.
  EXPECT_NEAR(back->GetStartTime(), original->GetStartTime(), 1.0 / 86400);
  EXPECT_TRUE(back->GetUseStartTime());
}

// A rule opened again in the dialog keeps its times in the user's locale, whatever the locale puts between the
// hours and minutes ("10.15.30", "kl. 10.15") or after them: the time row reads what it shows.
TEST_F(Dialogs, ARulesTimesReadBackAsWrittenInTheUsersLocale) {
  const std::vector<std::string> names{"en_US", "fi_FI", "nb_NO", "ja_JP"};
  test::BuiltLocales locales(names);
  if (!locales.Missing().empty()) {
    TW_PEER_MISSING() << "localedef could not build: " << locales.Missing();
  }
  // Summer time: 10:15:30 on the screen is 07:15:30 UTC in the rule.
  const TDateTime start = LocalToUtc(EncodeDateTime(2024, 5, 17, 10, 15, 30, 0));
  // Winter time and the last second of a day: 21:59:59 UTC. A time rounded up by a second would
  // show the next date as well.
  const TDateTime end = LocalToUtc(EncodeDateTime(2024, 12, 1, 23, 59, 59, 0));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Declared before the dialog and so destroyed after it: the dialog is built, shown and read in
    // one and the same locale.
    const auto user = locales.Use(name);
    TFormFindMessage d(nullptr);
    auto rule =
        std::make_shared<TN2kMessageFind>(std::vector<uint8_t>{}, 129025, 0, true, 0, false, 255, false, 255, false);
    rule->SetStartTime(start);
    rule->SetUseStartTime(true);
    rule->SetEndTime(end);
    rule->SetUseEndTime(true);
    d.SetRawFind(rule);
    // Checked before the dialog is shown, on the text that SetRawFind wrote, so a failure here
    // points to the writing and reading of the locale's format and not to the dialog's run.
    EXPECT_TRUE(d.TimeStart->Valid()) << "'" << d.TimeStart->text().toStdString() << "'";
    EXPECT_TRUE(d.TimeEnd->Valid()) << "'" << d.TimeEnd->text().toStdString() << "'";
    Run(d, [] {});
    const IRawMessageFindPtr back = d.GetRawFind();
    // Half a second, tighter than one step of the field: a lost or shifted second fails.
    EXPECT_NEAR(back->GetStartTime(), start, 0.5 / 86400) << "'" << d.TimeStart->text().toStdString() << "'";
    EXPECT_NEAR(back->GetEndTime(), end, 0.5 / 86400) << "'" << d.TimeEnd->text().toStdString() << "'";
  }
}

TEST_F(Dialogs, FiltersUntickedStaysCancelLeavesSetEditKeepsTick) {
  TMessageFilters set;
  set.Add(std::make_shared<TNMEA0183MessageFind>("RMC"));
  TFormMessageFilters d(nullptr);
  // Cancel after adding a row: the set is as it was.
  TFormFindMessage* editor = d.FormFindMessage2();
  // Serves two windows, told apart by their pointers: the filters dialog that Edit runs and the
  // editor that AddClick opens on top of it.
  test::AnswerModalDialogs answer([&](QWidget* w) {
    if (w == editor) {
      editor->RBNMEA0183->setChecked(true);
      editor->EditNMEA0183FindText->setText("GGA");
      editor->accept();
    } else if (w == &d) {
      // The editor opens from the dialog's own loop, not from inside this answer.
      QTimer::singleShot(0, &d, [&] {
        // Returns only when the editor has been closed by the answer above, so the new row can be
        // counted on the next line.
        d.AddClick();
        EXPECT_EQ(d.ListFilters->count(), 2);
        d.reject();
      });
    }
  });
  EXPECT_EQ(d.Edit(set), QDialog::Rejected);
  // The added row lived in the dialog's list alone; two rows there, but still one rule in the
  // caller's set.
  EXPECT_EQ(set.Count(), 1);
  // The editor is the same class as the find dialog, told apart by its object name and by the
  // caption of its button.
  EXPECT_EQ(editor->objectName(), "FormFilterMessage");
  EXPECT_EQ(editor->ButtonFind->text(), "OK");
}

TEST_F(Dialogs, FiltersUncheckedRowStaysDisabledAndEditKeepsIt) {
  TMessageFilters set;
  set.Add(std::make_shared<TNMEA0183MessageFind>("RMC"));
  set.Add(std::make_shared<TNMEA0183MessageFind>("GGA"));
  TFormMessageFilters d(nullptr);
  TFormFindMessage* editor = d.FormFindMessage2();
  test::AnswerModalDialogs answer([&](QWidget* w) {
    if (w == editor) {
      // The kind of message is not chosen here: the rule being edited is already an NMEA 0183 one,
      // and opening it has selected that kind.
      editor->EditNMEA0183FindText->setText("VTG");
      editor->accept();
    } else if (w == &d) {
      QTimer::singleShot(0, &d, [&] {
        // The tick is taken away before the edit, because the point is that putting a changed rule
        // back into its row does not tick it again.
        d.ListFilters->item(0)->setCheckState(Qt::Unchecked);
        d.ListFilters->setCurrentRow(0);
        d.EditClick();
        EXPECT_EQ(d.ListFilters->item(0)->checkState(), Qt::Unchecked);
        EXPECT_TRUE(d.ListFilters->item(0)->text().contains("VTG"));
        d.accept();
      });
    }
  });
  ASSERT_EQ(d.Edit(set), QDialog::Accepted);
  // Edit reports just how the dialog was closed; the rows get into the caller's set through this
  // call.
  d.GetFilters(&set);
  ASSERT_EQ(set.Count(), 2);
  std::vector<bool> enabled;
  // The rules come in the order of the rows: "VTG", edited while unticked, is off, and the
  // untouched "GGA" is on.
  set.Enum([&](const IRawMessageFind& f) { enabled.push_back(f.GetEnabled()); });
  EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
}

// "Help" and F1 open the help file at the dialog's topic: 80 in the find dialog, 70 in the filters dialog and
// in the find dialog when it edits a filter. No help content exists: a stand-in file and a URL handler show the
// topic asked for.
TEST_F(Dialogs, HelpOpensTheDialogsTopic) {
  // Declared before the variable that points to it, so the directory outlasts the changed
  // environment. Whatever is stored under the data home during the test ends up here and not with
  // the user's files.
  test::TempDir data;
  test::ScopedEnv home("XDG_DATA_HOME", data.Path().string());
  static const uint8_t kHelp[] = {'h', 'e', 'l', 'p'};
  test::ScopedResource help("HelpChm", kHelp);
  ResetHelpFile();
  HelpCatcher catcher;
  // Holds for the whole process: openUrl() now passes file URLs to `catcher`. It is taken back at
  // the end, so that later tests do not reach a local object of this one.
  QDesktopServices::setUrlHandler("file", &catcher, "Open");
  // The topic travels as the URL's fragment, the part after "#": a URL ending in "#80" gives "80".
  auto topics = [&] {
    std::vector<std::string> t;
    for (const QUrl& u : catcher.urls) t.push_back(u.fragment().toStdString());
    catcher.urls.clear();
    return t;
  };

  TFormFindMessage find(nullptr);
  Run(find, [&] {
    find.activateWindow();
    // Qt matches shortcuts in the active window, so the key waits for the activation. A failing
    // ASSERT leaves just this callback, and Run still rejects the dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&find));
    QTest::keyClick(find.EditNMEA2000FindData, Qt::Key_F1);
    find.ButtonHelp->click();
  }, false);
  EXPECT_EQ(topics(), (std::vector<std::string>{"80", "80"}));

  TFormMessageFilters filters(nullptr);
  Run(filters, [&] {
    filters.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&filters));
    QTest::keyClick(filters.ListFilters, Qt::Key_F1);
  }, false);
  // The editor has not been opened; click() works on a hidden button too. Together with F1 in the
  // list this makes the two requests for topic 70.
  filters.FormFindMessage2()->ButtonHelp->click();
  EXPECT_EQ(topics(), (std::vector<std::string>{"70", "70"}));
  QDesktopServices::unsetUrlHandler("file");
  ResetHelpFile();
}

// A field whose rule is not in use is disabled and shows blanks, its value kept.
TEST_F(Dialogs, UnusedFieldsShowBlanks) {
  TFormFindMessage d(nullptr);
  // Counts dark pixels in a grab of the widget, with 0 as black and 255 as white on the qGray
  // scale. Four columns at either side are left out, so that the frame's upright edges do not
  // count as text.
  auto ink = [](QWidget* w) {
    const QImage shot = w->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 4; x < shot.width() - 4; ++x) dark += qGray(shot.pixel(x, y)) < 110;
    return dark;
  };
  Run(d, [&] {
    d.RBNMEA2000->setChecked(true);
    d.CBUseSource->setChecked(true);
    d.EditSource->setText("255");
    // Gives the event loop time to deliver the pending events of the change before the picture is
    // taken.
    QTest::qWait(20);
    EXPECT_GT(ink(d.EditSource), 10);

    d.CBUseSource->setChecked(false);
    QTest::qWait(20);
    EXPECT_FALSE(d.EditSource->isEnabled());
    // The text itself stays in the edit. Just its drawing is blank, which is why the picture has
    // to be examined too.
    EXPECT_EQ(d.EditSource->text().toStdString(), "255");
    EXPECT_EQ(ink(d.EditSource), 0);

    d.CBUseSource->setChecked(true);  // the value comes back as it was
    QTest::qWait(20);
    EXPECT_GT(ink(d.EditSource), 10);
  });
}

// The time rows of the find dialog (and of "Add filter", the same dialog): a ticked row shows its date and
// time in black on white; a row not ticked shows blank, like every field not in use: an empty disabled edit in
// place of the date picker and the time masked, both kept for when the row is ticked again. Ticking one row
// leaves the other as it was.
TEST_F(Dialogs, TimeRowsShowTheirValuesTickedOrBlank) {
  const TDateTime first = EncodeDate(2024, 5, 1) + 0.5, last = first + 0.2;
  for (const bool filterEditor : {false, true}) {
    SCOPED_TRACE(filterEditor ? "Add filter" : "Find message");
    TFormMessageFilters filters(nullptr);
    TFormFindMessage find(nullptr);
    // Both dialogs are made in each pass and `d` names the one under test. The editor is reached
    // through `filters`, so that must live as long as `d` is used.
    TFormFindMessage& d = filterEditor ? *filters.FormFindMessage2() : find;
    d.SetDefStartEndTime(first, last);
    Run(d, [&] {
      QTest::qWait(20);
      // Remembered while both rows are unticked: the values are there already, merely not shown,
      // and later steps compare against them.
      const QString startTime = d.TimeStart->text(), endTime = d.TimeEnd->text();
      const QString startDate = d.DateStart->DateString(), endDate = d.DateEnd->DateString();
      ASSERT_FALSE(startTime.isEmpty());
      ASSERT_FALSE(endTime.isEmpty());
      ASSERT_FALSE(startDate.isEmpty());
      // Looked up by object name, so renaming these edits in the dialog breaks the test at the
      // ASSERTs below.
      auto* startUnused = d.findChild<QLineEdit*>("DateStartUnused");
      auto* endUnused = d.findChild<QLineEdit*>("DateEndUnused");
      ASSERT_NE(startUnused, nullptr);
      ASSERT_NE(endUnused, nullptr);
      const QColor white(255, 255, 255);
      // The date is blanked by swapping the picker for an empty edit, the time by drawing nothing
      // in the same widget. Hence the date is checked for visibility and the time for its pixels.
      const auto blank = [&](TDateEditPicker* date, QLineEdit* unused, TTimeEdit* time, const char* what) {
        EXPECT_FALSE(date->isVisible()) << what << ": the date picker shows";
        EXPECT_TRUE(unused->isVisible()) << what;
        EXPECT_FALSE(unused->isEnabled()) << what;
        EXPECT_TRUE(unused->text().isEmpty()) << what;
        EXPECT_EQ(test::LookOfEdit(unused).TextPixels, 0) << what << ": the date's place is not empty";
        EXPECT_FALSE(time->isEnabled()) << what;
        EXPECT_EQ(test::LookOfEdit(time).TextPixels, 0) << what << ": its time shows";
      };
      const auto inUse = [&](TDateEditPicker* date, QLineEdit* unused, TTimeEdit* time, const char* what) {
        EXPECT_TRUE(date->isVisible()) << what;
        EXPECT_FALSE(unused->isVisible()) << what;
        // The picker is made of several parts, so its inner edit is examined for the look, next to
        // the time edit.
        for (QWidget* w : {static_cast<QWidget*>(date->DateEdit), static_cast<QWidget*>(time)}) {
          const test::EditLook look = test::LookOfEdit(w);
          EXPECT_TRUE(w->isEnabled()) << what;
          EXPECT_EQ(look.Background, white) << what;
          EXPECT_GT(look.TextPixels, 10) << what << ": its value does not show";
          EXPECT_LT(look.Darkest, 90) << what << ": its value is not black";
        }
      };
      blank(d.DateStart, startUnused, d.TimeStart, "start, not ticked");
      blank(d.DateEnd, endUnused, d.TimeEnd, "end, not ticked");

      d.CBUseStartTime->setChecked(true);
      QTest::qWait(20);
      inUse(d.DateStart, startUnused, d.TimeStart, "start, ticked");
      blank(d.DateEnd, endUnused, d.TimeEnd, "end, the start ticked");
      EXPECT_EQ(d.DateStart->DateString(), startDate);
      EXPECT_EQ(d.TimeStart->text(), startTime);
      EXPECT_EQ(endUnused->x(), d.DateStart->x()) << "the rows stay in line";
      // A picture for a person to look at; no check depends on it. The name is fixed for each
      // dialog, so the next run replaces it.
      d.grab().save(QString::fromStdString(
          (std::filesystem::temp_directory_path() / (filterEditor ? "add_filter_times.png" : "find_times.png"))
              .string()));

      d.CBUseEndTime->setChecked(true);
      QTest::qWait(20);
      inUse(d.DateEnd, endUnused, d.TimeEnd, "end, ticked");
      inUse(d.DateStart, startUnused, d.TimeStart, "start, the end ticked");
      // With both rows ticked, unticking the start shows that the end does not follow it.
      d.CBUseStartTime->setChecked(false);
      QTest::qWait(20);
      blank(d.DateStart, startUnused, d.TimeStart, "start, unticked again");
      inUse(d.DateEnd, endUnused, d.TimeEnd, "end, the start unticked");
      EXPECT_EQ(d.TimeStart->text(), startTime) << "the hidden time is kept";
      EXPECT_EQ(d.DateStart->DateString(), startDate) << "the hidden date is kept";
      EXPECT_EQ(startUnused->x(), d.DateEnd->x()) << "the rows stay in line";
      EXPECT_EQ(d.DateEnd->DateString(), endDate);
      EXPECT_EQ(d.TimeEnd->text(), endTime);
    });
  }
}

// Editing the date or the time of a row is an edit of the rule, as any other; the dialog opens unchanged.
TEST_F(Dialogs, EditingADateOrTimeChangesTheRule) {
  TFormFindMessage d(nullptr);
  d.SetDefStartEndTime(EncodeDate(2024, 5, 1) + 0.5, EncodeDate(2024, 5, 1) + 0.7);
  d.CBUseStartTime->setChecked(true);
  d.CBUseEndTime->setChecked(true);
  // The callbacks refer to the one dialog, which is used again for all the cases, so the edits add
  // up from case to case.
  const struct {
    const char* what;
    std::function<void()> edit;
  } edits[] = {
      {"start date", [&] { d.DateStart->SetDate(EncodeDate(2024, 5, 2)); }},
      {"start time", [&] { d.TimeStart->setText("10:11:12"); }},
      {"end date typed", [&] { QTest::keyClick(d.DateEnd->DateEdit, Qt::Key_Backspace); }},
      {"end time typed", [&] { QTest::keyClicks(d.TimeEnd, "1"); }},
  };
  for (const auto& e : edits) {
    Run(d, [&] {
      QTest::qWait(20);
      // The case before left the dialog changed, so this also shows that a new run starts out as
      // unchanged.
      EXPECT_FALSE(d.Changed()) << e.what << ": changed at show";
      e.edit();
      QTest::qWait(20);
      EXPECT_TRUE(d.Changed()) << e.what;
    });
  }
}

// The filters dialog keeps its place and size in the settings.
TEST_F(Dialogs, FiltersDialogKeepsItsPlace) {
  {
    // Never shown: the place must be stored by the time the inner block ends and the dialog is
    // destroyed. The second dialog can learn of it just through the sandboxed settings.
    TFormMessageFilters d(nullptr);
    d.setGeometry(120, 90, 720, 300);
  }
  TFormMessageFilters again(nullptr);
  EXPECT_EQ(again.geometry(), QRect(120, 90, 720, 300));
}

}  // namespace
}  // namespace tidewell

#include "find_filter_dialogs_test.moc"
