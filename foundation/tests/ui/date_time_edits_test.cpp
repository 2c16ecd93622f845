#include "foundation/ui/date_time_edits.h"

#include "foundation/tests/built_locales.h"
#include "foundation/tests/date_formats.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/prop_access.h"
#include "platform/utf8.h"

#include "testsupport/build_paths.h"
#include "testsupport/leak_check_pause.h"  // the locales it builds (built_locales.h)
#include "testsupport/peer_skip.h"
#include "testsupport/qt/qt_app.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tidewell {
namespace {

// A window with the edit under test and another edit to move the focus to.
template <typename TEdit>
class Form {
 public:
  Form() {
    auto* layout = new QVBoxLayout(&window);
    edit = new TEdit(&window);
    other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(test::WaitUntil([&] { return window.isActiveWindow(); }));
  }
  void FocusEdit(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(test::WaitUntil([&] { return w->hasFocus(); }));
  }
  void Leave() {
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }

  QWidget window;
  TEdit* edit;
  QLineEdit* other;
};

class DateTimeEdits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::QtTestApp(); }
};

TEST_F(DateTimeEdits, TimeEditReadsDigitsAndRewritesOnExit) {
  Form<TTimeEdit> f;
  f.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
  int changes = 0, exits = 0;
  f.edit->OnChange = [&](QObject*) { ++changes; };
  f.edit->OnExit = [&](QObject*) { ++exits; };
  f.FocusEdit(f.edit);
  QTest::keyClicks(f.edit, "123456");
  EXPECT_EQ(changes, 6);
  EXPECT_TRUE(f.edit->Valid());
  EXPECT_NEAR(f.edit->Time(), EncodeTime(12, 34, 56, 0), 1e-9);
  EXPECT_EQ(f.edit->text(), "123456");  // not rewritten while typing
  EXPECT_EQ(f.edit->TimeString(), "12:34:56");
  f.Leave();
  EXPECT_EQ(f.edit->text(), "12:34:56");
  EXPECT_EQ(exits, 1);

  f.edit->SetTimeString("10 pm");
  EXPECT_NEAR(f.edit->Time(), EncodeTime(22, 0, 0, 0), 1e-9);
}

// In a region whose time separator is not ':', the time as text is the edit's own text, rewritten on exit with
// ':', which the edit reads back: the region's form with its separator would be refused.
TEST_F(DateTimeEdits, TimeStringIsTheTextTheEditWritesWhateverTheRegionsSeparator) {
  const struct {
    char separator;
    const char* layout;
    const char* written;
  } cases[] = {{'.', "hh.nn.ss", "12:34:56"}, {'.', "hh:nn:ss", "12:34:56"}, {':', "hh:nn:ss", "12:34:56"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    Form<TTimeEdit> f;
    TFormatSettings fs = test::DateFormat('.', "dd.mm.yyyy");
    fs.TimeSeparator = c.separator;
    fs.LongTimeFormat = c.layout;
    f.edit->SetFormatSettings(fs);
    f.FocusEdit(f.edit);
    QTest::keyClicks(f.edit, "123456");
    EXPECT_EQ(f.edit->TimeString().toStdString(), c.written);
    f.Leave();
    EXPECT_EQ(f.edit->text().toStdString(), c.written);
    EXPECT_EQ(f.edit->TimeString().toStdString(), c.written);
  }
}

TEST_F(DateTimeEdits, TimeEditColoursAndHoldsTheFocusOnInvalidText) {
  Form<TTimeEdit> f;
  const QColor validColor = f.edit->Color();
  int exits = 0;
  f.edit->OnExit = [&](QObject*) { ++exits; };
  f.edit->SetTimeString("25:61");
  EXPECT_FALSE(f.edit->Valid());
  EXPECT_EQ(f.edit->Color(), QColor(255, 0, 0));
  EXPECT_EQ(f.edit->TimeString(), "");
  f.edit->SetTimeString("");
  EXPECT_EQ(f.edit->Color(), validColor);

  f.edit->SetAllowInvalidExit(false);
  f.edit->SetTimeString("99");
  f.FocusEdit(f.edit);
  f.Leave();
  EXPECT_TRUE(test::WaitUntil([&] { return f.edit->hasFocus(); }));
  EXPECT_EQ(f.edit->text(), "99");
  EXPECT_EQ(exits, 0);

  f.edit->SetAllowInvalidExit(true);
  f.Leave();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(f.edit->Color(), QColor(255, 0, 0));
}

TEST_F(DateTimeEdits, DatePickerNormalisesOnExit) {
  Form<TDateEditPicker> f;
  f.edit->SetFormatSettings(test::DateFormat('-', "yyyy-mm-dd"));
  EXPECT_EQ(f.edit->Hint(), "yyyy-mm-dd");  // the hint shows the expected format
  f.edit->SetHint("Date (%DATEFORMAT%)");
  EXPECT_EQ(f.edit->Hint(), "Date (yyyy-mm-dd)");
  f.FocusEdit(f.edit->DateEdit);
  QTest::keyClicks(f.edit->DateEdit, "2024-03-");
  EXPECT_TRUE(f.edit->Valid());
  EXPECT_EQ(f.edit->Date(), EncodeDate(2024, 3, 1));
  f.Leave();
  EXPECT_EQ(f.edit->DateEdit->text(), "2024-03-01");
  EXPECT_EQ(f.edit->DateString(), "2024-03-01");
}

TEST_F(DateTimeEdits, DatePickerColours) {
  Form<TDateEditPicker> f;
  f.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
  const QColor neutral = f.edit->palette().color(QPalette::Base);
  f.edit->SetDateString("123");  // not even the shape of a date
  EXPECT_FALSE(f.edit->Valid());
  EXPECT_EQ(f.edit->Color(), neutral);
  f.edit->SetDateString("32.01.2024");
  EXPECT_EQ(f.edit->Color(), QColor(255, 0, 0));
  f.edit->SetMinDate(EncodeDate(2030, 1, 1));
  f.edit->SetDateString("31.01");  // day and month only: no range check
  EXPECT_TRUE(f.edit->Valid());
  EXPECT_EQ(f.edit->Color(), neutral);
  f.edit->SetDateString("31.01.2029");
  EXPECT_FALSE(f.edit->Valid());
  f.edit->SetDate(EncodeDate(2031, 5, 17));
  EXPECT_EQ(f.edit->DateEdit->text(), "17.05.2031");
  EXPECT_TRUE(f.edit->Valid());
}

TEST_F(DateTimeEdits, EscapeInTheCalendarPutsTheTextBack) {
  Form<TDateEditPicker> f;
  f.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
  f.edit->SetDateString("17.5.2024");
  f.FocusEdit(f.edit->DateEdit);
  QTest::keyClick(f.edit->DateEdit, Qt::Key_PageDown);
  ASSERT_TRUE(test::WaitUntil([&] { return f.edit->Calendar->DroppedDown(); }));
  EXPECT_EQ(f.edit->DateEdit->text(), "17.05.2024");  // the calendar's date in the standard form
  QCalendarWidget* cal = f.edit->Calendar->MonthCalendar();
  EXPECT_EQ(cal->selectedDate(), QDate(2024, 5, 17));
  QWidget* keys = cal->focusWidget() ? cal->focusWidget() : cal;
  QTest::keyClick(keys, Qt::Key_Right);
  EXPECT_EQ(f.edit->DateEdit->text(), "17.05.2024");  // the day moved to waits for the calendar to close
  QTest::keyClick(keys, Qt::Key_Escape);
  EXPECT_TRUE(test::WaitUntil([&] { return !f.edit->Calendar->DroppedDown(); }));
  EXPECT_EQ(f.edit->DateEdit->text(), "17.5.2024");

  // Enter keeps the date picked.
  f.edit->ToggleCalendar();
  ASSERT_TRUE(test::WaitUntil([&] { return f.edit->Calendar->DroppedDown(); }));
  keys = cal->focusWidget() ? cal->focusWidget() : cal;
  QTest::keyClick(keys, Qt::Key_Down);
  QTest::keyClick(keys, Qt::Key_Return);
  EXPECT_TRUE(test::WaitUntil([&] { return !f.edit->Calendar->DroppedDown(); }));
  EXPECT_EQ(f.edit->DateEdit->text(), "24.05.2024");
  EXPECT_EQ(f.edit->Date(), EncodeDate(2024, 5, 24));
}

// Moving through the days of the open calendar leaves the edit alone; the day it closes on is applied then, with
// one change told. Escape drops the days moved through.
TEST_F(DateTimeEdits, TheDayTheCalendarClosesOnIsAppliedThenAndOnlyThen) {
  const struct {
    const char* how;
    std::function<void(TDateEditPicker&, QWidget* keys)> close;
    const char* text;
    int changes;
  } cases[] = {
      {"Enter", [](TDateEditPicker&, QWidget* keys) { QTest::keyClick(keys, Qt::Key_Return); }, "20.05.2024", 1},
      {"the button", [](TDateEditPicker& p, QWidget*) { p.ToggleCalendar(); }, "20.05.2024", 1},
      {"Escape", [](TDateEditPicker&, QWidget* keys) { QTest::keyClick(keys, Qt::Key_Escape); }, "17.05.2024", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Form<TDateEditPicker> f;
    f.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
    f.edit->SetDateString("17.05.2024");
    int changes = 0;
    f.edit->OnChange = [&](QObject* sender) {
      EXPECT_EQ(sender, f.edit);
      ++changes;
    };
    f.FocusEdit(f.edit->DateEdit);
    QTest::keyClick(f.edit->DateEdit, Qt::Key_PageDown);
    ASSERT_TRUE(test::WaitUntil([&] { return f.edit->Calendar->DroppedDown(); }));
    QCalendarWidget* cal = f.edit->Calendar->MonthCalendar();
    QWidget* keys = cal->focusWidget() ? cal->focusWidget() : cal;
    for (int i = 0; i < 3; ++i) QTest::keyClick(keys, Qt::Key_Right);
    EXPECT_EQ(cal->selectedDate(), QDate(2024, 5, 20));
    EXPECT_EQ(f.edit->DateEdit->text(), "17.05.2024");
    EXPECT_EQ(changes, 0) << "told of a day while the calendar is open";
    c.close(*f.edit, keys);
    ASSERT_TRUE(test::WaitUntil([&] { return !f.edit->Calendar->DroppedDown(); }));
    EXPECT_EQ(f.edit->DateEdit->text(), c.text);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", f.edit->Date(), f.edit->FormatSettings()), c.text);
    // The calendar opens again on the edit's day.
    f.edit->ToggleCalendar();
    ASSERT_TRUE(test::WaitUntil([&] { return f.edit->Calendar->DroppedDown(); }));
    EXPECT_EQ(f.edit->DateEdit->text(), c.text);
    f.edit->ToggleCalendar();
    ASSERT_TRUE(test::WaitUntil([&] { return !f.edit->Calendar->DroppedDown(); }));
  }
}

// The calendar is made on its first drop-down: the limits set before it reach it then.
TEST_F(DateTimeEdits, TheCalendarMadeOnItsFirstDropDownHasTheLimitsSetBefore) {
  Form<TDateEditPicker> f;
  f.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
  ASSERT_TRUE(f.window.findChildren<QCalendarWidget*>().isEmpty()) << "a calendar before the first drop-down";
  f.edit->SetMinDate(EncodeDate(2024, 6, 1));
  f.edit->SetMaxDate(EncodeDate(2024, 6, 30));
  f.edit->SetDateString("17.6.2024");
  f.edit->ToggleCalendar();
  ASSERT_TRUE(test::WaitUntil([&] { return f.edit->Calendar->DroppedDown(); }));
  QCalendarWidget* cal = f.edit->Calendar->MonthCalendar();
  EXPECT_EQ(cal->minimumDate(), QDate(2024, 6, 1));
  EXPECT_EQ(cal->maximumDate(), QDate(2024, 6, 30));
  EXPECT_EQ(cal->selectedDate(), QDate(2024, 6, 17));
  f.edit->ToggleCalendar();
  EXPECT_TRUE(test::WaitUntil([&] { return !f.edit->Calendar->DroppedDown(); }));
}

// A date typed beyond a limit: the calendar opens on that limit, and the edit shows the day the calendar shows,
// not the typed one; Escape puts the typed text back. With the calendar made or not yet.
TEST_F(DateTimeEdits, ADateTypedBeyondALimitOpensTheCalendarOnTheLimitAndTheEditSaysSo) {
  const struct {
    const char* typed;
    QDate shown;
    const char* text;
  } cases[] = {{"17.5.2024", QDate(2024, 6, 1), "01.06.2024"},
               {"3.7.2024", QDate(2024, 6, 30), "30.06.2024"},
               {"17.5.2024", QDate(2024, 6, 1), "01.06.2024"}};
  Form<TDateEditPicker> f;
  f.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
  f.edit->SetMinDate(EncodeDate(2024, 6, 1));
  f.edit->SetMaxDate(EncodeDate(2024, 6, 30));
  f.FocusEdit(f.edit->DateEdit);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    f.edit->DateEdit->clear();
    QTest::keyClicks(f.edit->DateEdit, c.typed);
    QTest::keyClick(f.edit->DateEdit, Qt::Key_PageDown);
    ASSERT_TRUE(test::WaitUntil([&] { return f.edit->Calendar->DroppedDown(); }));
    QCalendarWidget* cal = f.edit->Calendar->MonthCalendar();
    EXPECT_EQ(cal->selectedDate(), c.shown);
    EXPECT_EQ(f.edit->DateEdit->text().toStdString(), c.text) << "the edit and the calendar show different days";
    QWidget* keys = cal->focusWidget() ? cal->focusWidget() : cal;
    QTest::keyClick(keys, Qt::Key_Escape);
    ASSERT_TRUE(test::WaitUntil([&] { return !f.edit->Calendar->DroppedDown(); }));
    EXPECT_EQ(f.edit->DateEdit->text().toStdString(), c.typed);
    f.FocusEdit(f.edit->DateEdit);
  }
}

// A limit set once the calendar exists moves only the calendar's day: the day typed into the edit, within the
// limit, stays as typed and no change is told.
TEST_F(DateTimeEdits, ALimitSetAfterTheCalendarWasMadeLeavesTheTypedDate) {
  const struct {
    bool max;
    QDate limit;
    const char* typed;
  } cases[] = {{false, QDate(2024, 6, 15), "20.06.2024"}, {true, QDate(2024, 5, 20), "10.05.2024"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Form<TDateEditPicker> f;
    f.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
    f.edit->SetDateString("01.06.2024");
    f.edit->ToggleCalendar();
    ASSERT_TRUE(test::WaitUntil([&] { return f.edit->Calendar->DroppedDown(); }));
    f.edit->ToggleCalendar();
    ASSERT_TRUE(test::WaitUntil([&] { return !f.edit->Calendar->DroppedDown(); }));
    f.edit->DateEdit->setText(c.typed);
    int changes = 0;
    f.edit->OnChange = [&](QObject*) { ++changes; };
    const TDateTime limit = EncodeDate(c.limit.year(), c.limit.month(), c.limit.day());
    if (c.max)
      f.edit->SetMaxDate(limit);
    else
      f.edit->SetMinDate(limit);
    QApplication::processEvents();
    EXPECT_EQ(f.edit->DateEdit->text().toStdString(), c.typed);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(f.edit->Calendar->MonthCalendar()->selectedDate(), c.limit);
  }
}

TEST_F(DateTimeEdits, TheButtonTogglesTheCalendarUnlessReadOnly) {
  Form<TDateEditPicker> f;
  f.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
  f.edit->SetDateString("01.02.2024");
  f.edit->SetReadOnly(true);
  QTest::mouseClick(f.edit->CalBtn, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(f.edit->Calendar->DroppedDown());
  f.edit->SetReadOnly(false);
  QTest::mouseClick(f.edit->CalBtn, Qt::LeftButton);
  ASSERT_TRUE(test::WaitUntil([&] { return f.edit->Calendar->DroppedDown(); }));
  f.edit->SetDate(EncodeDate(2024, 2, 9));  // an open calendar follows the date set
  EXPECT_EQ(f.edit->Calendar->MonthCalendar()->selectedDate(), QDate(2024, 2, 9));
  f.edit->ToggleCalendar();
  EXPECT_TRUE(test::WaitUntil([&] { return !f.edit->Calendar->DroppedDown(); }));
  EXPECT_EQ(f.edit->DateEdit->text(), "09.02.2024");
}

TEST_F(DateTimeEdits, TheButtonShowsTheProgramsCalendarBitmap) {
  TDateEditPicker p;
  const QImage file((test::SourceDir() / "foundation/ui/images/date_edit_picker.bmp").string().c_str());
  ASSERT_FALSE(file.isNull());
  const QImage glyph = p.Glyph().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(glyph.size(), file.size());
  // The bitmap's own pixels, and its lower-left colour (the background) see-through.
  const QRgb background = file.pixel(0, file.height() - 1);
  int opaque = 0;
  for (int y = 0; y < file.height(); ++y)
    for (int x = 0; x < file.width(); ++x) {
      if (file.pixel(x, y) == background) {
        EXPECT_EQ(qAlpha(glyph.pixel(x, y)), 0) << x << "," << y;
      } else {
        EXPECT_EQ(glyph.pixel(x, y), file.pixel(x, y) | 0xFF000000u) << x << "," << y;
        ++opaque;
      }
    }
  EXPECT_GT(opaque, 0);
  EXPECT_FALSE(p.CalBtn->icon().isNull());
}

// A picker of a derived class: each of its own versions records that it was reached, then does what the
// picker does.
class DateTimeEditsOwnPicker : public TDateEditPicker {
 public:
  using TDateEditPicker::TDateEditPicker;
  void Loaded() override {
    Reached.push_back("Loaded");
    TDateEditPicker::Loaded();
  }
  void SetBounds(int left, int top, int width, int height) override {
    Reached.push_back("SetBounds");
    Bounds = QRect(left, top, width, height);
    TDateEditPicker::SetBounds(left, top, width, height);
  }
  void SetFocus() override {
    Reached.push_back("SetFocus");
    TDateEditPicker::SetFocus();
  }
  void SetAutoSize(bool value) override {
    Reached.push_back("SetAutoSize");
    TDateEditPicker::SetAutoSize(value);
  }
  void SetReadOnly(bool value) override {
    Reached.push_back("SetReadOnly");
    TDateEditPicker::SetReadOnly(value);
  }
  std::vector<std::string> Reached;
  QRect Bounds;  // as the last SetBounds was given them
};

// The picker's own calls and those of a window that holds it as a picker reach a derived picker's versions.
TEST_F(DateTimeEdits, ADerivedPickersOwnVersionsAreTheOnesCalled) {
  // Placed by hand, as a form's designer places it: no layout moves it.
  QWidget window;
  window.resize(300, 100);
  auto* made = new DateTimeEditsOwnPicker(&window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(test::WaitUntil([&] { return window.isActiveWindow(); }));
  DateTimeEditsOwnPicker& own = *made;
  TDateEditPicker& picker = own;
  picker.SetFormatSettings(test::DateFormat('-', "yyyy-mm-dd"));
  const struct {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> reached;
  } cases[] = {
      // The window's set-up done: the picker takes the edit's height and shows the date format in its hint.
      {"the window loaded", [&] { ComponentsLoaded(&window); }, {"Loaded", "SetBounds"}},
      {"read-only set", [&] { picker.SetReadOnly(true); }, {"SetReadOnly"}},
      // A read-only picker's button only puts the focus in the edit.
      {"button clicked", [&] { QTest::mouseClick(own.CalBtn, Qt::LeftButton); }, {"SetFocus"}},
      {"auto-size set", [&] { picker.SetAutoSize(false); }, {"SetAutoSize", "SetBounds"}},
      {"font changed", [&] { own.setFont(QFont(own.font().family(), 20)); }, {"SetBounds"}},
      {"bounds set", [&] { picker.SetBounds(0, 0, 180, 30); }, {"SetBounds"}},
      {"focus set", [&] { picker.SetFocus(); }, {"SetFocus"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    own.Reached.clear();
    c.act();
    EXPECT_EQ(own.Reached, c.reached);
  }
  // What the picker's own versions do still happened.
  EXPECT_FALSE(own.IsLoading());
  EXPECT_EQ(own.Hint(), "yyyy-mm-dd");
  EXPECT_TRUE(own.ReadOnly());
  EXPECT_FALSE(own.AutoSize());
  EXPECT_EQ(own.size(), QSize(180, 30));
  EXPECT_EQ(own.DateEdit->width(), 180 - 30 - 2);
  EXPECT_TRUE(test::WaitUntil([&] { return own.DateEdit->hasFocus(); }));
}

// A derived picker's SetBounds sees the bounds the picker is made with and every size a layout gives it.
TEST_F(DateTimeEdits, ADerivedPickersSetBoundsSeesItsBoundsFromCreationAndFromALayout) {
  QWidget window;
  auto* grid = new QGridLayout(&window);
  auto* own = new DateTimeEditsOwnPicker(&window);
  ASSERT_TRUE(test::WaitUntil([&] { return !own->Reached.empty(); })) << "the bounds made with never reached it";
  EXPECT_EQ(own->Reached, std::vector<std::string>{"SetBounds"});
  EXPECT_EQ(own->Bounds, QRect(0, 0, 150, own->DateEdit->sizeHint().height()));
  grid->addWidget(own, 0, 0);
  window.resize(400, 80);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (const int width : {600, 300}) {
    SCOPED_TRACE(width);
    own->Reached.clear();
    window.resize(width, 80);
    ASSERT_TRUE(test::WaitUntil([&] { return !own->Reached.empty(); })) << "the layout's size never reached it";
    EXPECT_EQ(own->Bounds, own->geometry());
    EXPECT_GT(own->width(), width / 2);
    // The picker's own placing still follows.
    EXPECT_EQ(own->CalBtn->x(), own->width() - own->height());
    EXPECT_EQ(own->DateEdit->width(), own->width() - own->height() - 2);
  }
}

// A layout that only moves the picker (what lies above it grows or shrinks) reaches a derived picker's SetBounds
// as a new size does, and so does a move and a new size at once.
TEST_F(DateTimeEdits, ADerivedPickersSetBoundsSeesEveryPlaceALayoutGivesIt) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* above = new QWidget(&window);
  above->setFixedHeight(10);
  auto* own = new DateTimeEditsOwnPicker(&window);
  column->addWidget(above);
  column->addWidget(own);
  column->addStretch();
  window.resize(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(test::WaitUntil([&] { return own->Bounds == own->geometry(); }));
  const struct {
    const char* what;
    int aboveHeight;
    int windowWidth;
  } cases[] = {
      {"moved down", 60, 300}, {"moved up", 25, 300}, {"moved and widened", 40, 420}, {"narrowed only", 40, 260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect before = own->geometry();
    own->Reached.clear();
    above->setFixedHeight(c.aboveHeight);
    window.resize(c.windowWidth, 200);
    ASSERT_TRUE(test::WaitUntil([&] { return own->geometry() != before; })) << "the layout never placed it anew";
    ASSERT_TRUE(test::WaitUntil([&] { return own->Bounds == own->geometry(); }))
        << "SetBounds last saw " << own->Bounds.x() << "," << own->Bounds.y() << " " << own->Bounds.width() << "x"
        << own->Bounds.height() << ", the picker is at " << own->x() << "," << own->y() << " " << own->width() << "x"
        << own->height();
    EXPECT_FALSE(own->Reached.empty());
    // The picker's own placing still follows.
    EXPECT_EQ(own->CalBtn->x(), own->width() - own->height());
    EXPECT_EQ(own->DateEdit->width(), own->width() - own->height() - 2);
  }
}

TEST_F(DateTimeEdits, DatePickerGeometry) {
  TDateEditPicker p;
  EXPECT_EQ(p.width(), 150);
  EXPECT_EQ(p.height(), p.DateEdit->sizeHint().height());
  EXPECT_EQ(p.CalBtn->width(), p.height());
  EXPECT_EQ(p.CalBtn->x(), 150 - p.height());
  EXPECT_EQ(p.DateEdit->width(), 150 - p.height() - 2);
  EXPECT_EQ(p.DateEdit->maxLength(), 12);
  p.SetBounds(0, 0, 200, 80);  // auto-sized: the edit's height wins
  EXPECT_EQ(p.height(), p.DateEdit->sizeHint().height());
  p.SetAutoSize(false);
  p.SetBounds(0, 0, 200, 40);
  EXPECT_EQ(p.height(), 40);
  EXPECT_EQ(p.CalBtn->width(), 40);
  EXPECT_EQ(p.DateEdit->width(), 200 - 40 - 2);
}

// A picker that does not auto-size keeps the height it was given when its window has loaded, when its font
// changes and when it is told again not to auto-size; one that auto-sizes takes the edit's natural height then.
TEST_F(DateTimeEdits, APickerThatDoesNotAutoSizeKeepsItsOwnHeight) {
  const struct {
    const char* what;
    std::function<void(QWidget& window, TDateEditPicker& p)> act;
  } events[] = {
      {"the window loaded", [](QWidget& window, TDateEditPicker&) { ComponentsLoaded(&window); }},
      {"a larger font", [](QWidget&, TDateEditPicker& p) { p.setFont(QFont(p.font().family(), 24)); }},
      {"a smaller font", [](QWidget&, TDateEditPicker& p) { p.setFont(QFont(p.font().family(), 6)); }},
      {"auto-size set as it is", [](QWidget&, TDateEditPicker& p) { p.SetAutoSize(p.AutoSize()); }},
  };
  for (const bool autoSize : {false, true}) {
    for (const auto& e : events) {
      SCOPED_TRACE(std::string(e.what) + (autoSize ? ", auto-sized" : ", not auto-sized"));
      QWidget window;
      window.resize(300, 200);
      auto* p = new TDateEditPicker(&window);
      QApplication::processEvents();
      p->SetAutoSize(autoSize);
      p->SetBounds(10, 10, 200, 40);
      e.act(window, *p);
      QApplication::processEvents();
      const int height = autoSize ? p->DateEdit->sizeHint().height() : 40;
      ASSERT_NE(p->DateEdit->sizeHint().height(), 40);
      EXPECT_EQ(p->height(), height);
      EXPECT_EQ(p->DateEdit->height(), height);
      EXPECT_EQ(p->CalBtn->size(), QSize(height, height));
      EXPECT_EQ(p->DateEdit->width(), 200 - height - 2);
    }
  }
}

// Typing a date needs no input method: it stays closed for the edit, also once the picker was read-only and is
// writable again (an input method would give full-width digits the edit refuses).
TEST_F(DateTimeEdits, TheDateEditsInputMethodStaysClosed) {
  Form<TDateEditPicker> f;
  f.FocusEdit(f.edit->DateEdit);
  // What the platform's input method asks of the focused control before it opens for it.
  const auto inputMethodOpen = [&] { return f.edit->DateEdit->testAttribute(Qt::WA_InputMethodEnabled); };
  const struct {
    const char* what;
    std::function<void()> act;
  } steps[] = {
      {"made", [] {}},
      {"read-only", [&] { f.edit->SetReadOnly(true); }},
      {"writable again", [&] { f.edit->SetReadOnly(false); }},
      {"read-only by name", [&] { f.edit->setProperty("ReadOnly", true); }},
      {"writable by name", [&] { f.edit->setProperty("ReadOnly", false); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_FALSE(inputMethodOpen());
  }
}

// The trimmed text decides whether the picker is empty.
TEST_F(DateTimeEdits, APickerIsEmptyWhenItsTextIsBlank) {
  const struct {
    const char* text;
    bool empty;
  } cases[] = {{"", true}, {"   ", true}, {" \t ", true}, {" 31.01.2024 ", false}, {"x", false}, {"123", false}};
  TDateEditPicker p;
  p.SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    p.SetDateString(c.text);
    EXPECT_EQ(p.IsEmpty(), c.empty);
  }
}

// A text of spaces of any kind (no-break spaces pasted from another program, ideographic spaces) is nothing typed:
// the edits leave it as they leave an empty text, with the same colour, exit and focus.
TEST_F(DateTimeEdits, ATextOfSpacesOfAnyKindIsLeftAsAnEmptyOne) {
  struct TLeft {
    bool valid;
    bool invalidColour;
    int exits;
    bool focusBack;
    std::string text;
  };
  const auto leave = [](bool picker, bool allowInvalidExit, const char* typed) {
    Form<TDateEditPicker> d;
    d.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
    Form<TTimeEdit> t;
    QWidget& window = picker ? d.window : t.window;
    window.activateWindow();
    EXPECT_TRUE(test::WaitUntil([&] { return window.isActiveWindow(); }));
    QLineEdit* edit = picker ? d.edit->DateEdit : static_cast<QLineEdit*>(t.edit);
    int exits = 0;
    d.edit->OnExit = [&exits](QObject*) { ++exits; };
    t.edit->OnExit = [&exits](QObject*) { ++exits; };
    d.edit->SetAllowInvalidExit(allowInvalidExit);
    t.edit->SetAllowInvalidExit(allowInvalidExit);
    edit->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(test::WaitUntil([&] { return edit->hasFocus(); }));
    edit->insert(QString::fromUtf8(typed));
    if (picker)
      d.Leave();
    else
      t.Leave();
    // A focus taken back comes with the next turn of the events.
    QApplication::processEvents();
    QApplication::processEvents();
    const QColor colour = picker ? d.edit->Color() : t.edit->Color();
    return TLeft{picker ? d.edit->Valid() : t.edit->Valid(), colour == QColor(255, 0, 0), exits, edit->hasFocus(),
                 edit->text().toStdString()};
  };
  const char* const spaces[] = {"   ", "\u00A0", "\u00A0\u00A0\u00A0", " \u00A0\t", "\u202F", "\u2007\u2009",
                                "\u3000"};
  for (const bool picker : {true, false}) {
    for (const bool allowInvalidExit : {true, false}) {
      const TLeft empty = leave(picker, allowInvalidExit, "");
      ASSERT_FALSE(empty.invalidColour);
      ASSERT_FALSE(empty.focusBack);
      for (const char* typed : spaces) {
        SCOPED_TRACE(std::string(picker ? "date picker" : "time edit") +
                     (allowInvalidExit ? ", invalid exits allowed" : ", invalid exits held") + ", typed '" + typed +
                     "'");
        const TLeft left = leave(picker, allowInvalidExit, typed);
        EXPECT_EQ(left.valid, empty.valid);
        EXPECT_EQ(left.invalidColour, empty.invalidColour) << "shown as an error";
        EXPECT_EQ(left.exits, empty.exits) << "exits told";
        EXPECT_EQ(left.focusBack, empty.focusBack) << "the focus taken back";
        EXPECT_EQ(left.text, typed) << "the spaces were rewritten";
      }
    }
  }
}

// The calendar control itself is a 10 x 10 square at the picker's top right, under the button: only its drop-down
// is ever seen, and a click anywhere on the button, its corner too, opens the calendar.
TEST_F(DateTimeEdits, TheCalendarControlHidesBehindTheButton) {
  QWidget window;
  window.resize(400, 200);
  auto* p = new TDateEditPicker(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const struct {
    bool autoSize;
    int width, height;
  } sizes[] = {{true, 150, 0}, {true, 230, 0}, {false, 200, 40}, {false, 120, 16}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + (s.autoSize ? " wide, auto-sized" : " x " + std::to_string(s.height)));
    p->SetAutoSize(s.autoSize);
    p->SetBounds(10, 10, s.width, s.autoSize ? 30 : s.height);
    QApplication::processEvents();
    const QRect g = p->Calendar->geometry();
    EXPECT_EQ(QString("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).toStdString(),
              QString("%1,0 10x10").arg(p->width() - 10).toStdString());
    for (const QPoint& at : {QPoint(p->width() - 10, 0), QPoint(p->width() - 1, 0), QPoint(p->width() - 1, 9),
                             QPoint(p->width() - 5, 5)}) {
      QWidget* seen = p->childAt(at);
      EXPECT_TRUE(seen == p->CalBtn || (seen && p->CalBtn->isAncestorOf(seen)))
          << at.x() << "," << at.y() << " shows " << (seen ? seen->metaObject()->className() : "nothing");
    }
    // A click where the user sees the button's top right corner.
    const QPoint corner(p->width() - 1, 0);
    QWidget* under = p->childAt(corner);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(p, corner));
    ASSERT_TRUE(test::WaitUntil([&] { return p->Calendar->DroppedDown(); })) << "the corner click opened nothing";
    p->ToggleCalendar();
    ASSERT_TRUE(test::WaitUntil([&] { return !p->Calendar->DroppedDown(); }));
  }
}

// The calendar button takes no turn of the Tab key: Tab and Shift+Tab go between the date edit and the controls
// around the picker.
TEST_F(DateTimeEdits, TabPassesTheCalendarButtonBy) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* before = new QLineEdit(&window);
  auto* picker = new TDateEditPicker(&window);
  auto* after = new QLineEdit(&window);
  layout->addWidget(before);
  layout->addWidget(picker);
  layout->addWidget(after);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(test::WaitUntil([&] { return window.isActiveWindow(); }));
  const struct {
    QWidget* from;
    bool back;
    QWidget* to;
    const char* what;
  } moves[] = {{before, false, picker->DateEdit, "Tab into the picker"},
               {picker->DateEdit, false, after, "Tab out of the picker"},
               {after, true, picker->DateEdit, "Shift+Tab into the picker"},
               {picker->DateEdit, true, before, "Shift+Tab out of the picker"}};
  for (const auto& m : moves) {
    SCOPED_TRACE(m.what);
    m.from->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::WaitUntil([&] { return m.from->hasFocus(); }));
    QTest::keyClick(m.from, m.back ? Qt::Key_Backtab : Qt::Key_Tab, m.back ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_TRUE(test::WaitUntil([&] { return m.to->hasFocus(); }))
        << "the focus is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_FALSE(picker->CalBtn->hasFocus());
  }
}

// A date set while the calendar is open replaces the day the user had moved to there: the set date is one
// change, and closing the calendar then changes nothing more; a day moved to after it is applied on closing.
TEST_F(DateTimeEdits, ADateSetWhileTheCalendarIsOpenReplacesTheDayMovedTo) {
  const struct {
    const char* what;
    TDateTime set;
    int movesAfter;
    const char* text;  // once the calendar has closed
    int changes;
  } cases[] = {
      {"a date within the limits", EncodeDate(2024, 6, 9), 0, "09.06.2024", 1},
      // Beyond the limit the edit shows the date set, in the warning colour; the calendar stays on the last valid
      // day.
      {"a date beyond the limit", EncodeDate(2024, 7, 3), 0, "03.07.2024", 1},
      {"a date, then a day moved to", EncodeDate(2024, 6, 9), 1, "10.06.2024", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Form<TDateEditPicker> f;
    f.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
    f.edit->SetMaxDate(EncodeDate(2024, 6, 30));
    f.edit->SetDateString("17.06.2024");
    f.FocusEdit(f.edit->DateEdit);
    QTest::keyClick(f.edit->DateEdit, Qt::Key_PageDown);
    ASSERT_TRUE(test::WaitUntil([&] { return f.edit->Calendar->DroppedDown(); }));
    QCalendarWidget* cal = f.edit->Calendar->MonthCalendar();
    QWidget* keys = cal->focusWidget() ? cal->focusWidget() : cal;
    QTest::keyClick(keys, Qt::Key_Right);
    QTest::keyClick(keys, Qt::Key_Right);
    ASSERT_EQ(cal->selectedDate(), QDate(2024, 6, 19));
    int changes = 0;
    f.edit->OnChange = [&](QObject*) { ++changes; };
    f.edit->SetDate(c.set);
    for (int i = 0; i < c.movesAfter; ++i) QTest::keyClick(keys, Qt::Key_Right);
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(test::WaitUntil([&] { return !f.edit->Calendar->DroppedDown(); }));
    EXPECT_EQ(f.edit->DateEdit->text().toStdString(), c.text);
    EXPECT_EQ(changes, c.changes);
  }
}

// Leaving the picker with a date it cannot read: the exit is told only when invalid exits are allowed, and the
// picker then keeps the focus; a valid date is always told.
TEST_F(DateTimeEdits, PickerTellsItsExitOnlyWhenValidOrInvalidExitsAreAllowed) {
  Form<TDateEditPicker> f;
  f.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
  int exits = 0;
  f.edit->OnExit = [&](QObject* sender) {
    EXPECT_EQ(sender, f.edit);
    ++exits;
  };
  f.edit->SetAllowInvalidExit(false);
  f.edit->SetDateString("32.01.2024");
  f.FocusEdit(f.edit->DateEdit);
  f.Leave();
  EXPECT_TRUE(test::WaitUntil([&] { return f.edit->DateEdit->hasFocus(); }));
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(f.edit->Color(), QColor(255, 0, 0));
  EXPECT_EQ(f.edit->DateEdit->text(), "32.01.2024");

  f.edit->SetDateString("31.01.2024");
  f.Leave();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(f.edit->DateEdit->text(), "31.01.2024");

  f.edit->SetAllowInvalidExit(true);
  f.edit->SetDateString("32.01.2024");
  f.FocusEdit(f.edit->DateEdit);
  f.Leave();
  EXPECT_EQ(exits, 2);
  EXPECT_FALSE(f.edit->DateEdit->hasFocus());
  EXPECT_EQ(f.edit->Color(), QColor(255, 0, 0));
}

// The edits made in the user's own locale: a valid time or date typed, set or picked stays valid, in the text
// the edit writes when the focus leaves and in the value read from it.
TEST_F(DateTimeEdits, InTheUsersLocaleWhatTheEditsWriteStaysValid) {
  const std::vector<std::string> names{"en_US", "de_DE", "ja_JP", "zh_CN", "el_GR"};
  test::BuiltLocales locales(names);
  if (!locales.Missing().empty()) {
    TW_PEER_MISSING() << "localedef could not build: " << locales.Missing();
  }
  const struct {
    const char* locale;
    const char* time;  // typed
    const char* timeWritten;
    const char* date;  // typed
    const char* dateWritten;
  } cases[] = {
      {"en_US", "22:15:30", "10:15:30 PM", "01/31/2024", "01/31/2024"},
      {"de_DE", "221530", "22:15:30", "31.01.2024", "31.01.2024"},
      {"ja_JP", "22:15:30", "22:15:30", "2024-01-31", "2024-01-31"},
      {"zh_CN", "22:15", "22:15:00", "20240131", "2024-01-31"},
      {"el_GR", "10:15:30 μμ", "10:15:30 μμ", "31/01/2024", "31/01/2024"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // The edits take the user's settings when they are made.
    const auto user = locales.Use(c.locale);
    Form<TTimeEdit> t;
    t.FocusEdit(t.edit);
    // Typed as an input method gives it: the whole text at the caret (the Greek words have no key of their own here).
    t.edit->insert(QString::fromUtf8(c.time));
    t.Leave();
    EXPECT_EQ(t.edit->text().toStdString(), c.timeWritten);
    EXPECT_TRUE(t.edit->Valid());
    EXPECT_NEAR(t.edit->Time(), EncodeTime(22, 15, c.time == std::string("22:15") ? 0 : 30, 0), 1e-9);
    EXPECT_FALSE(t.edit->TimeString().isEmpty());

    Form<TDateEditPicker> d;
    d.FocusEdit(d.edit->DateEdit);
    d.edit->DateEdit->insert(c.date);
    d.Leave();
    EXPECT_EQ(d.edit->DateEdit->text().toStdString(), c.dateWritten);
    EXPECT_TRUE(d.edit->Valid());
    EXPECT_EQ(d.edit->Date(), EncodeDate(2024, 1, 31));
    EXPECT_NE(d.edit->Color(), QColor(255, 0, 0));
    d.edit->SetDate(EncodeDate(2025, 12, 24));
    EXPECT_TRUE(d.edit->Valid());
    EXPECT_EQ(d.edit->Date(), EncodeDate(2025, 12, 24));
    // A day picked in the calendar.
    d.edit->ToggleCalendar();
    ASSERT_TRUE(test::WaitUntil([&] { return d.edit->Calendar->DroppedDown(); }));
    QCalendarWidget* cal = d.edit->Calendar->MonthCalendar();
    QWidget* keys = cal->focusWidget() ? cal->focusWidget() : cal;
    QTest::keyClick(keys, Qt::Key_Right);
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(test::WaitUntil([&] { return !d.edit->Calendar->DroppedDown(); }));
    EXPECT_TRUE(d.edit->Valid()) << d.edit->DateEdit->text().toStdString();
    EXPECT_EQ(d.edit->Date(), EncodeDate(2025, 12, 25));
  }
}

// The edits in real locales built for the suite: those that write the year with two digits, those whose short
// date layout has words, and plain ones.
class DateTimeEditsInLocales : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::QtTestApp();
    Locales = std::make_unique<test::BuiltLocales>(kNames);
  }
  static void TearDownTestSuite() { Locales.reset(); }
  void SetUp() override {
    if (!Locales->Missing().empty()) {
      TW_PEER_MISSING() << "localedef could not build: " << Locales->Missing();
    }
  }

  // fi_FI and nb_NO put '.' between the hours and minutes of their times, nb_NO a word before them ("kl. 10.15").
  static inline const std::vector<std::string> kNames{"en_GB", "nl_NL", "th_TH", "fa_IR", "en_US", "de_DE",
                                                      "ja_JP", "ko_KR", "en_PH", "ar_EG", "fi_FI", "nb_NO"};
  static inline std::unique_ptr<test::BuiltLocales> Locales;
};

// A date far from today, set, typed, or shown when the calendar opens, is still that date once the edit has
// rewritten its text; so is a day picked next to it.
TEST_F(DateTimeEditsInLocales, ADateOutsideAHundredYearsAroundTodayKeepsItsCentury) {
  const struct {
    const char* locale;
    const char* typed1950;  // 1950-06-15 as a user of the locale types it
  } cases[] = {{"en_GB", "15/06/1950"}, {"nl_NL", "15-06-1950"}, {"th_TH", "15/06/1950"},
               {"fa_IR", "1950/06/15"}, {"en_US", "06/15/1950"}, {"de_DE", "15.06.1950"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const auto user = Locales->Use(c.locale);
    Form<TDateEditPicker> f;
    for (const TDateTime date : {EncodeDate(1950, 6, 15), EncodeDate(2080, 1, 1)}) {
      f.edit->SetDate(date);
      EXPECT_TRUE(f.edit->Valid()) << f.edit->DateEdit->text().toStdString();
      EXPECT_EQ(f.edit->Date(), date) << f.edit->DateEdit->text().toStdString();
    }

    f.edit->DateEdit->clear();
    f.FocusEdit(f.edit->DateEdit);
    QTest::keyClicks(f.edit->DateEdit, c.typed1950);
    EXPECT_EQ(f.edit->Date(), EncodeDate(1950, 6, 15));
    f.Leave();
    EXPECT_TRUE(f.edit->Valid());
    EXPECT_EQ(f.edit->Date(), EncodeDate(1950, 6, 15)) << "left as " << f.edit->DateEdit->text().toStdString();

    // The calendar opens on the day and writes it into the edit; a day picked next to it.
    f.edit->ToggleCalendar();
    ASSERT_TRUE(test::WaitUntil([&] { return f.edit->Calendar->DroppedDown(); }));
    QCalendarWidget* cal = f.edit->Calendar->MonthCalendar();
    EXPECT_EQ(cal->selectedDate(), QDate(1950, 6, 15));
    EXPECT_EQ(f.edit->Date(), EncodeDate(1950, 6, 15)) << f.edit->DateEdit->text().toStdString();
    QWidget* keys = cal->focusWidget() ? cal->focusWidget() : cal;
    QTest::keyClick(keys, Qt::Key_Right);
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(test::WaitUntil([&] { return !f.edit->Calendar->DroppedDown(); }));
    EXPECT_EQ(f.edit->Date(), EncodeDate(1950, 6, 16)) << f.edit->DateEdit->text().toStdString();
  }
}

// The hint shows a layout the edit reads: a date typed as the hint shows it is valid, whatever words the
// locale's own layout has between the numbers.
TEST_F(DateTimeEditsInLocales, ADateTypedAsTheHintShowsIsValid) {
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    const auto user = Locales->Use(name);
    Form<TDateEditPicker> f;
    ComponentsLoaded(&f.window);
    QString typed = f.edit->Hint();
    ASSERT_TRUE(typed.contains("yy") && typed.contains("mm") && typed.contains("dd")) << typed.toStdString();
    typed.replace("yyyy", "2024").replace("yy", "24").replace("mm", "01").replace("dd", "31");
    f.FocusEdit(f.edit->DateEdit);
    f.edit->DateEdit->insert(typed);
    EXPECT_TRUE(f.edit->Valid()) << "typed '" << typed.toStdString() << "'";
    EXPECT_NE(f.edit->Color(), QColor(255, 0, 0)) << "typed '" << typed.toStdString() << "'";
    EXPECT_EQ(f.edit->Date(), EncodeDate(2024, 1, 31)) << "typed '" << typed.toStdString() << "'";
  }
}

// The time read from one edit by name and set into another (a copy, a form saved and loaded) is the same valid
// time there, whatever the locale writes between or around the numbers ("10.15.30", "kl. 10.15", "10時15分30秒").
TEST_F(DateTimeEditsInLocales, ATimeStringSetIntoAnotherEditIsTheSameValidTime) {
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    const auto user = Locales->Use(name);
    for (const char* typed : {"10:15:30", "22:05:09", "00:00:00"}) {
      SCOPED_TRACE(typed);
      TTimeEdit a, b;
      a.setText(typed);
      ASSERT_TRUE(a.Valid());
      const QVariant copied = a.property("TimeString");
      EXPECT_TRUE(b.setProperty("TimeString", copied));
      EXPECT_TRUE(b.Valid()) << "'" << copied.toString().toStdString() << "'";
      EXPECT_NEAR(b.Time(), a.Time(), 1e-9) << "'" << copied.toString().toStdString() << "'";
      EXPECT_NE(b.Color(), b.InvalidColor());
    }
  }
}

// Where localedef finds the locale sources it builds from.
const std::filesystem::path kLocaleSources = "/usr/share/i18n/locales";

// The words a glibc locale source gives for the halves of the day (the am_pm of its LC_TIME, through "copy"), as
// localedef builds them into the locale: <Uxxxx> characters, the source's escape character, continued lines.
// Empty when it gives none.
std::vector<std::string> HalfOfDayWordsInLocaleSource(const std::string& name, int depth = 0) {
  std::ifstream in(kLocaleSources / name, std::ios::binary);
  if (!in || depth > 8) return {};
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  char comment = '#', escape = '\\';
  std::vector<std::string> lines;
  std::string line, joined;
  for (std::istringstream text(source); std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("comment_char ") && line.size() > 13) comment = line[13];
    if (line.starts_with("escape_char ") && line.size() > 12) escape = line[12];
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == comment && joined.empty()) continue;
    if (!line.empty() && line.back() == escape) {
      joined += line.substr(0, line.size() - 1);
      continue;
    }
    lines.push_back(joined + line);
    joined.clear();
  }
  bool inTime = false;
  for (const std::string& l : lines) {
    std::istringstream words(l);
    std::string keyword;
    words >> keyword;
    if (keyword == "LC_TIME") inTime = true;
    if (!inTime) continue;
    if (keyword == "END") break;
    if (keyword == "copy") {
      const size_t open = l.find('"'), close = l.find('"', open + 1);
      return HalfOfDayWordsInLocaleSource(l.substr(open + 1, close - open - 1), depth + 1);
    }
    if (keyword != "am_pm") continue;
    std::vector<std::string> result;
    bool quoted = false;
    for (size_t i = l.find("am_pm") + 5; i < l.size(); ++i) {
      if (l[i] == '"') {
        quoted = !quoted;
        if (quoted) result.emplace_back();
      } else if (quoted && l[i] == escape && i + 1 < l.size()) {
        result.back() += l[++i];
      } else if (quoted && l.compare(i, 2, "<U") == 0 && l.find('>', i) != std::string::npos) {
        const size_t end = l.find('>', i);
        result.back() += Utf8Of(static_cast<char32_t>(std::stoul(l.substr(i + 2, end - i - 2), nullptr, 16)));
        i = end;
      } else if (quoted) {
        result.back() += l[i];
      }
    }
    return result;
  }
  return {};
}

// The words for the halves of the day of every locale glibc has a source for, typed in the locale's case, in
// capitals and in small letters, after the time, before it, or right after its digits, give the half they name.
TEST_F(DateTimeEditsInLocales, TheHalfOfTheDayTypedInEitherCaseIsReadInEveryLocale) {
  if (!std::filesystem::is_directory(kLocaleSources)) {
    TW_PEER_MISSING() << "no glibc locale sources in " << kLocaleSources;
  }
  // The words read from the sources are those the program takes from the built locales (the English words where
  // a locale has none), among them Fula, Tamazight and Cherokee ones.
  const std::vector<std::string> cased{"ff_SN", "rif_MA", "chr_US"};
  test::BuiltLocales built(cased);
  ASSERT_EQ(built.Missing(), "") << "localedef could not build these";
  std::vector<std::pair<const test::BuiltLocales*, std::string>> checked;
  for (const std::string& name : cased) checked.emplace_back(&built, name);
  for (const std::string& name : kNames) checked.emplace_back(Locales.get(), name);
  for (const auto& [locales, name] : checked) {
    SCOPED_TRACE(name);
    const std::vector<std::string> words = HalfOfDayWordsInLocaleSource(name);
    ASSERT_EQ(words.size(), 2u);
    const TFormatSettings fs = locales->Settings(name);
    EXPECT_EQ(fs.TimeAMString, words[0].empty() ? "AM" : words[0]);
    EXPECT_EQ(fs.TimePMString, words[1].empty() ? "PM" : words[1]);
  }

  TTimeEdit edit;
  std::vector<std::string> withWords, refused;
  std::regex localeName("[a-z]{2,3}_[A-Z]{2}(@[a-z]+)?");
  for (const auto& entry : std::filesystem::directory_iterator(kLocaleSources)) {
    const std::string name = entry.path().filename().string();
    if (!std::regex_match(name, localeName)) continue;
    const std::vector<std::string> words = HalfOfDayWordsInLocaleSource(name);
    // Words of blanks only are nothing a user types.
    if (words.size() != 2 || QString::fromStdString(words[0]).trimmed().isEmpty() ||
        QString::fromStdString(words[1]).trimmed().isEmpty())
      continue;
    withWords.push_back(name);
    TFormatSettings fs = test::DateFormat('.', "dd.mm.yyyy");
    fs.TimeAMString = words[0];
    fs.TimePMString = words[1];
    edit.SetFormatSettings(fs);
    for (const int half : {0, 1}) {
      const QString word = QString::fromStdString(words[half]);
      for (const QString& form : {word, word.toUpper(), word.toLower()}) {
        for (const QString& typed : {"10:30 " + form, form + " 10:30", "10:30" + form}) {
          edit.setText(typed);
          if (!edit.Valid() || std::abs(edit.Time() - EncodeTime(10 + 12 * half, 30, 0, 0)) > 1e-9)
            refused.push_back(name + " '" + typed.toStdString() + "'");
        }
      }
    }
  }
  for (const std::string& name : cased) EXPECT_NE(std::find(withWords.begin(), withWords.end(), name), withWords.end());
  EXPECT_GT(withWords.size(), 100u);
  std::string list;
  for (const std::string& r : refused) list += "\n  " + r;
  EXPECT_TRUE(refused.empty()) << refused.size() << " texts not read as their half of the day:" << list;
}

// A valid date typed in any form the edit reads (digits alone, a trailing separator) is the day the calendar
// opens on.
TEST_F(DateTimeEdits, TheCalendarOpensOnTheDayTypedInAnyFormTheEditReads) {
  const struct {
    char separator;
    const char* layout;
    const char* typed;
    QDate day;
    const char* written;
  } cases[] = {{'.', "dd.mm.yyyy", "31012024", QDate(2024, 1, 31), "31.01.2024"},
               {'.', "dd.mm.yyyy", "310124", QDate(2024, 1, 31), "31.01.2024"},
               {'-', "yyyy-mm-dd", "2024-03-", QDate(2024, 3, 1), "2024-03-01"},
               {'-', "yyyy-mm-dd", "20240229", QDate(2024, 2, 29), "2024-02-29"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Form<TDateEditPicker> f;
    f.edit->SetFormatSettings(test::DateFormat(c.separator, c.layout));
    f.FocusEdit(f.edit->DateEdit);
    QTest::keyClicks(f.edit->DateEdit, c.typed);
    ASSERT_TRUE(f.edit->Valid());
    QTest::keyClick(f.edit->DateEdit, Qt::Key_PageDown);
    ASSERT_TRUE(test::WaitUntil([&] { return f.edit->Calendar->DroppedDown(); }));
    EXPECT_EQ(f.edit->Calendar->MonthCalendar()->selectedDate(), c.day);
    EXPECT_EQ(f.edit->DateEdit->text().toStdString(), c.written);
    f.edit->ToggleCalendar();
    ASSERT_TRUE(test::WaitUntil([&] { return !f.edit->Calendar->DroppedDown(); }));
    EXPECT_EQ(f.edit->DateEdit->text().toStdString(), c.written);
  }
}

// An edit deleted while it has the focus (its window stays) tells no exit: it is gone, not left.
TEST_F(DateTimeEdits, AnEditDeletedWhileItHasTheFocusTellsNoExit) {
  for (const bool picker : {true, false}) {
    SCOPED_TRACE(picker ? "date picker" : "time edit");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(other);
    int exits = 0;
    QWidget* edit;
    QLineEdit* typeInto;
    if (picker) {
      auto* p = new TDateEditPicker(&window);
      p->SetFormatSettings(test::DateFormat('-', "yyyy-mm-dd"));
      p->OnExit = [&exits](QObject*) { ++exits; };
      edit = p;
      typeInto = p->DateEdit;
    } else {
      auto* t = new TTimeEdit(&window);
      t->OnExit = [&exits](QObject*) { ++exits; };
      edit = typeInto = t;
    }
    layout->addWidget(edit);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(test::WaitUntil([&] { return window.isActiveWindow(); }));
    typeInto->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::WaitUntil([&] { return typeInto->hasFocus(); }));
    QTest::keyClicks(typeInto, picker ? "2024-01-31" : "103000");
    delete edit;
    QApplication::processEvents();
    EXPECT_EQ(exits, 0);
    // The window goes on without it.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(test::WaitUntil([&] { return other->hasFocus(); }));
  }
}

// A pop-up menu over an edit, or another window taking the turn, is no leaving: the text stays as typed and no
// exit is told until the focus moves on to another control of the window.
TEST_F(DateTimeEdits, APopupMenuOrAnotherWindowIsNoLeaving) {
  const struct {
    const char* what;
    bool menu;  // else another window
  } ways[] = {{"a pop-up menu", true}, {"another window", false}};
  for (const auto& way : ways) {
    for (const bool picker : {true, false}) {
      SCOPED_TRACE(std::string(way.what) + (picker ? ", date picker" : ", time edit"));
      Form<TDateEditPicker> d;
      d.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
      Form<TTimeEdit> t;
      QWidget& window = picker ? d.window : t.window;
      window.activateWindow();
      ASSERT_TRUE(test::WaitUntil([&] { return window.isActiveWindow(); }));
      int exits = 0;
      d.edit->OnExit = [&exits](QObject*) { ++exits; };
      t.edit->OnExit = [&exits](QObject*) { ++exits; };
      QLineEdit* edit = picker ? d.edit->DateEdit : static_cast<QLineEdit*>(t.edit);
      QLineEdit* other = picker ? d.other : t.other;
      const char* typed = picker ? "170524" : "103000";
      const char* written = picker ? "17.05.2024" : "10:30:00";
      edit->setFocus(Qt::OtherFocusReason);
      ASSERT_TRUE(test::WaitUntil([&] { return edit->hasFocus(); }));
      QTest::keyClicks(edit, typed);
      if (way.menu) {
        QMenu menu;
        menu.addAction("Copy");
        menu.popup(edit->mapToGlobal(QPoint(5, 5)));
        ASSERT_TRUE(test::WaitUntil([&] { return menu.isVisible(); }));
        QApplication::processEvents();
        EXPECT_EQ(edit->text().toStdString(), typed);
        EXPECT_EQ(exits, 0);
        menu.close();
        QApplication::processEvents();
      } else {
        QWidget another;
        another.resize(100, 100);
        another.show();
        another.activateWindow();
        ASSERT_TRUE(test::WaitUntil([&] { return another.isActiveWindow(); }));
        QApplication::processEvents();
        EXPECT_EQ(edit->text().toStdString(), typed);
        EXPECT_EQ(exits, 0);
        another.hide();
        window.activateWindow();
        ASSERT_TRUE(test::WaitUntil([&] { return window.isActiveWindow() && edit->hasFocus(); }));
        EXPECT_EQ(exits, 0);
      }
      // Moving on to another control is leaving.
      other->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      EXPECT_EQ(edit->text().toStdString(), written);
      EXPECT_EQ(exits, 1);
    }
  }
}

// The published properties are reached by name, as those of the program's other edits are.
TEST_F(DateTimeEdits, ThePublishedPropertiesAreReachedByName) {
  Form<TDateEditPicker> d;
  d.edit->SetFormatSettings(test::DateFormat('.', "dd.mm.yyyy"));
  EXPECT_TRUE(SetPropString(d.edit, "DateString", "17.05.2024"));
  EXPECT_EQ(d.edit->Date(), EncodeDate(2024, 5, 17));
  EXPECT_EQ(GetPropString(d.edit, "DateString", "<none>"), "17.05.2024");
  EXPECT_TRUE(d.edit->setProperty("Date", EncodeDate(2025, 12, 24)));
  EXPECT_EQ(d.edit->DateEdit->text(), "24.12.2025");
  EXPECT_TRUE(d.edit->setProperty("MinDate", EncodeDate(2025, 1, 1)));
  EXPECT_EQ(d.edit->MinDate(), EncodeDate(2025, 1, 1));
  EXPECT_TRUE(d.edit->setProperty("MaxDate", EncodeDate(2026, 1, 1)));
  EXPECT_EQ(d.edit->property("MaxDate").toDouble(), EncodeDate(2026, 1, 1));
  EXPECT_TRUE(d.edit->setProperty("ReadOnly", true));
  EXPECT_TRUE(d.edit->DateEdit->isReadOnly());
  EXPECT_TRUE(d.edit->setProperty("AllowInvalidExit", false));
  EXPECT_FALSE(d.edit->AllowInvalidExit());
  EXPECT_TRUE(d.edit->setProperty("InvalidColor", QColor(255, 128, 0)));
  EXPECT_EQ(d.edit->InvalidColor(), QColor(255, 128, 0));
  EXPECT_TRUE(SetPropString(d.edit, "Hint", "From %DATEFORMAT%"));
  EXPECT_EQ(GetPropString(d.edit, "Hint", "<none>"), "From dd.mm.yyyy");
  EXPECT_TRUE(d.edit->setProperty("AutoSize", false));
  EXPECT_FALSE(d.edit->AutoSize());
  EXPECT_FALSE(d.edit->property("Glyph").value<QPixmap>().isNull());

  Form<TTimeEdit> t;
  EXPECT_TRUE(SetPropString(t.edit, "TimeString", "103000"));
  EXPECT_EQ(GetPropString(t.edit, "TimeString", "<none>"), "10:30:00");
  EXPECT_TRUE(t.edit->setProperty("AllowInvalidExit", false));
  EXPECT_FALSE(t.edit->AllowInvalidExit());
  EXPECT_TRUE(t.edit->setProperty("InvalidColor", QColor(255, 128, 0)));
  EXPECT_EQ(t.edit->InvalidColor(), QColor(255, 128, 0));
}

}  // namespace
}  // namespace tidewell
