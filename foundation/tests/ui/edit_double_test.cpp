#include "foundation/ui/edit_double.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QTest>
#include <cmath>
#include <functional>
#include <vector>

#include "foundation/ui/component_tree.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace {

TFormatSettings Comma() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return fs;
}

class EditDouble : public test::QtTestCase {
 protected:
  void SetUp() override {
    edit = new TEditDouble(&form);
    edit->SetFormatSettings(DotFormatSettings());
    edit->setText("");
    form.show();
    edit->setFocus();
  }
  void Type(const char* keys) { QTest::keyClicks(edit, keys); }

  QDialog form;
  TEditDouble* edit;
};

TEST_F(EditDouble, TypingLetsOnlyNumbersIn) {
  struct Case {
    const char* typed;
    const char* shown;
    double value;
  };
  // A second separator moves the caret behind the first one: "1.2.3" types 1, '.', 2, then 3 after the '.'.
  const Case cases[] = {{"12a3", "123", 123},    {"1e+5", "1e5", 1e5}, {"1-2", "12", 12},    {"-1e-2", "-1e-2", -0.01},
                        {"1.2.3", "1.32", 1.32}, {"2,5", "2.5", 2.5},  {"1e5e", "1e5", 1e5}, {"1e", "1e", 1}};
  for (const Case& c : cases) {
    edit->setText("");
    Type(c.typed);
    EXPECT_EQ(edit->text().toStdString(), c.shown) << c.typed;
    EXPECT_DOUBLE_EQ(edit->Value(), c.value) << c.typed;
  }
}

TEST_F(EditDouble, TheUsersDecimalSeparatorIsShownAndASecondOneMovesTheCaret) {
  edit->SetFormatSettings(Comma());
  edit->setText("");
  Type("1.5");
  EXPECT_EQ(edit->text(), "1,5");
  EXPECT_DOUBLE_EQ(edit->Value(), 1.5);
  edit->setText("12,50");
  edit->setCursorPosition(0);
  Type(",");
  EXPECT_EQ(edit->text(), "12,50");
  EXPECT_EQ(edit->cursorPosition(), 3);
}

TEST_F(EditDouble, PastedTextIsCleaned) {
  std::vector<double> seen;
  edit->OnChange = [&seen](TEditDouble& e) { seen.push_back(e.Value()); };
  edit->insert("1e+5");
  EXPECT_EQ(edit->text(), "1e5");
  edit->setText("");
  edit->insert("12a3");
  EXPECT_EQ(edit->text(), "123");
  EXPECT_DOUBLE_EQ(edit->Value(), 123);
  // Listeners only ever see clean texts.
  EXPECT_EQ(seen, (std::vector<double>{1e5, 1e5, 123}));
}

TEST_F(EditDouble, MinusOnlyAtTheStartOrAfterTheExponent) {
  edit->setText("12");
  edit->setCursorPosition(1);
  Type("-");
  EXPECT_EQ(edit->text(), "12");
  edit->setText("1e");
  edit->setCursorPosition(2);
  Type("-");
  EXPECT_EQ(edit->text(), "1e-");
  edit->setCursorPosition(0);
  Type("-");
  EXPECT_EQ(edit->text(), "-1e-");
}

// A key typed over a selection replaces it: it is judged at the selection's start, in the text without the
// selection, however the selection was made (Tab and select-all leave the caret at its end, a selection made
// backwards at its start).
TEST_F(EditDouble, KeysTypedOverASelectionReplaceItWhicheverWayItWasMade) {
  auto* before = new QLineEdit(&form);
  before->move(0, 40);
  before->show();
  QWidget::setTabOrder(before, edit);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  edit->Check()->SetMin(-10);
  edit->Check()->SetMax(10);
  const struct {
    const char* how;
    std::function<void()> select;
  } selections[] = {
      {"Tab",
       [&] {
         before->setFocus();
         ASSERT_TRUE(before->hasFocus());
         QTest::keyClick(before, Qt::Key_Tab);
       }},
      {"Ctrl+A", [&] { QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); }},
      {"forwards", [&] { edit->setSelection(0, static_cast<int>(edit->text().size())); }},
      {"backwards",
       [&] { edit->setSelection(static_cast<int>(edit->text().size()), -static_cast<int>(edit->text().size())); }},
      {"Shift+Home",
       [&] {
         edit->end(false);
         QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
       }},
  };
  for (const auto& c : selections) {
    SCOPED_TRACE(c.how);
    edit->setFocus();
    edit->SetValue(-1.1);
    ASSERT_EQ(edit->text(), "-1.1");
    c.select();
    ASSERT_TRUE(edit->hasFocus());
    ASSERT_EQ(edit->selectedText(), "-1.1");
    Type("-2");
    EXPECT_EQ(edit->text(), "-2");
    EXPECT_EQ(edit->Value(), -2);
    EXPECT_TRUE(edit->Check()->OK());
  }

  // Part of the text selected: the rules apply where the key goes, forwards or backwards.
  const struct {
    const char* text;
    int start, length;
    const char* typed;
    const char* shown;
  } parts[] = {
      {"12.5", 1, 1, "-", "12.5"},  // "-" in the middle
      {"12.5", 0, 2, "-", "-.5"},   // at the start
      {"1e5", 2, 1, "-", "1e-"},    // behind the exponent
      {"1e5", 1, 2, "e", "1e"},     // the "e" selected goes
      {"1.5", 0, 3, ".5", ".5"},    // the separator selected goes
      {"1.25", 1, 2, ".", "1.5"},   // likewise, inside the text
  };
  for (const auto& c : parts) {
    for (int direction : {1, -1}) {
      SCOPED_TRACE(std::string(c.text) + " " + c.typed + (direction > 0 ? " forwards" : " backwards"));
      edit->setText(c.text);
      if (direction > 0)
        edit->setSelection(c.start, c.length);
      else
        edit->setSelection(c.start + c.length, -c.length);
      Type(c.typed);
      EXPECT_EQ(edit->text().toStdString(), c.shown);
    }
  }
  // A second separator where the selection leaves one: dropped, and the caret goes behind the one there,
  // counted in the whole text.
  edit->setText("1.25");
  edit->setSelection(3, 1);
  Type(".");
  EXPECT_EQ(edit->text(), "1.25");
  EXPECT_EQ(edit->cursorPosition(), 2);
  edit->setText("12.5");
  edit->setSelection(0, 1);
  Type(".");
  EXPECT_EQ(edit->text(), "12.5");
  EXPECT_EQ(edit->cursorPosition(), 3);
}

TEST_F(EditDouble, SetValueIgnoresChangesBelowOnePartIn1e10) {
  edit->SetValue(100);
  EXPECT_EQ(edit->text(), "100");
  edit->SetValue(100.000000001);
  EXPECT_EQ(edit->Value(), 100);
  EXPECT_EQ(edit->text(), "100");
  edit->SetValue(100.001);
  EXPECT_EQ(edit->text(), "100.001");
  edit->SetValue(0);
  edit->SetValue(1e-20);
  EXPECT_EQ(edit->Value(), 1e-20);
  EXPECT_EQ(edit->text(), "1E-20");
  EXPECT_EQ(edit->ReadValue(), 1e-20);
}

TEST_F(EditDouble, DecimalsAndDigitsShape) {
  edit->SetValue(3.14159);
  EXPECT_EQ(edit->text(), "3.14159");
  edit->SetDesim(2);
  EXPECT_EQ(edit->text(), "3.14");
  edit->SetDigits(3);
  edit->SetValue(7.5);
  EXPECT_EQ(edit->text(), "007.50");
  // Leaving the edit rewrites what was typed in the display format.
  edit->setText("8.1");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(edit->text(), "008.10");
}

// A value the program sets keeps every digit: the edit shows it with its decimals, listeners and readers get the
// value whole, and passing through the edit without typing leaves it so. What the user types is taken as the edit
// shows it once the user leaves.
TEST_F(EditDouble, AValueSetKeepsItsDigitsWhileTheEditShowsItsDecimals) {
  std::vector<double> seen;
  edit->OnChange = [&seen](TEditDouble& e) { seen.push_back(e.Value()); };
  edit->SetDesim(1);
  edit->SetValue(0.45);
  EXPECT_EQ(edit->text(), "0.5");
  EXPECT_EQ(edit->Value(), 0.45);
  EXPECT_EQ(edit->ReadValue(), 0.45);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 0.45);
  // The decimals change: the text follows, the value stays.
  edit->SetDesim(0);
  EXPECT_EQ(edit->text(), "0");
  edit->SetDesim(1);
  EXPECT_EQ(edit->Value(), 0.45);
  // Through the edit and out again, nothing typed.
  edit->setFocus();
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(edit->text(), "0.5");
  EXPECT_EQ(edit->Value(), 0.45);
  // Typed: the value follows the keys, and leaving takes what the edit shows.
  edit->setFocus();
  edit->selectAll();
  Type("3.14159");
  EXPECT_EQ(edit->Value(), 3.14159);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(edit->text(), "3.1");
  EXPECT_EQ(edit->Value(), 3.1);
}

TEST_F(EditDouble, RangeCheckPaintsAndExplains) {
  const QColor normal = edit->palette().color(QPalette::Base);
  edit->setToolTip("Speed");
  edit->Check()->SetMin(1);
  edit->Check()->SetMax(10);
  edit->SetValue(11);
  EXPECT_FALSE(edit->Check()->OK());
  EXPECT_EQ(edit->Check()->Reason(), "Not in range [1,10]");
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 0, 0));
  EXPECT_EQ(edit->toolTip(), "Speed Not in range [1,10]");
  EXPECT_DOUBLE_EQ(edit->Value(), 11);  // stored all the same
  edit->SetValue(5);
  EXPECT_TRUE(edit->Check()->OK());
  EXPECT_EQ(edit->palette().color(QPalette::Base), normal);
  EXPECT_FALSE(edit->testAttribute(Qt::WA_SetPalette));
  EXPECT_EQ(edit->toolTip(), "Speed");

  edit->Check()->SetMin(0);
  edit->Check()->SetMax(0);  // no limit
  edit->SetValue(1e9);
  EXPECT_TRUE(edit->Check()->OK());
}

TEST_F(EditDouble, ACheckOfItsOwnFormatsItsReason) {
  TCheckLegal check(edit);
  check.OnCheck = [](TCheckLegal& c) {
    c.SetResult(false, "");
    c.FormatReason("%s of %d%% left: %g, %g and %x %d", {std::string("Fuel"), int64_t{20}, 0.25, 1e-7});
  };
  EXPECT_FALSE(check.DoCheck());
  // Placeholders take their arguments in order; one without an argument of its kind stays as written.
  EXPECT_EQ(check.Reason(), "Fuel of 20% left: 0.25, 1E-7 and %x %d");
}

TEST_F(EditDouble, FormatReasonTakesWidthsPrecisionsAndIndexes) {
  TCheckLegal check(edit);
  using A = TCheckLegal::TReasonArg;
  const std::string s = "abc";
  const struct {
    const char* format;
    std::vector<A> args;
    std::string reason;
  } cases[] = {
      {"%.1f", {3.14159}, "3.1"},
      {"%f", {2.0}, "2.00"},
      {"%f", {int64_t{3}}, "3.00"},
      {"[%8.2f]", {-2.5}, "[   -2.50]"},
      {"[%-8.2f]", {-2.5}, "[-2.50   ]"},
      {"[%5d][%-5d]", {int64_t{42}, int64_t{42}}, "[   42][42   ]"},
      {"%.3d %.3d", {int64_t{7}, int64_t{-7}}, "007 -007"},
      {"%x %.4X", {int64_t{255}, int64_t{255}}, "FF 00FF"},
      {"%u", {int64_t{-1}}, "18446744073709551615"},
      {"%e", {1.5}, "1.50000000000000E+000"},
      {"%.3e", {-12345.678}, "-1.23E+004"},
      {"%.3g|%g", {3.14159, 0.1 + 0.2}, "3.14|0.3"},
      {"%s|%.2s|%6s|%-6s|", {s, s, s, s}, "abc|ab|   abc|abc   |"},
      {"[%.1s][%3s]", {std::string("°C"), std::string("°")}, "[°][  °]"},
      {"[%*d][%-*.*f]", {int64_t{4}, int64_t{7}, int64_t{6}, int64_t{1}, 2.26}, "[   7][2.3   ]"},
      {"%1:s %0:s %s", {std::string("a"), std::string("b")}, "b a b"},
      {"%F %D %S", {1.0, int64_t{1}, s}, "1.00 1 abc"},
      // What a text from the settings may hold: never more than the arguments, never a crash.
      {"%d %g", {2.5, 1.0}, "%d 1"},      // not of its kind: left, the argument used up
      {"%q %d", {int64_t{3}}, "%q 3"},    // no such type
      {"%s %s %s", {s}, "abc %s %s"},     // too few arguments
      {"%5:s", {s}, "%5:s"},              // no such argument
      {"%*d", {2.0, int64_t{1}}, "%*d"},  // a width that is not an integer
      {"100% and %", {}, "100% and %"},
      {"%%d %5", {}, "%d %5"},
      {"%.2", {1.0}, "%.2"},
      {"%f", {std::nan("")}, "NAN"},
      {"%.99999999999f", {1.0}, "1.000000000000000000"},
  };
  for (const auto& c : cases) {
    check.FormatReason(c.format, std::span<const A>(c.args));
    EXPECT_EQ(check.Reason(), c.reason) << c.format;
  }
  check.FormatReason("%999999999d", {int64_t{1}});
  EXPECT_EQ(check.Reason(), std::string(999, ' ') + "1");
}

// A class derived from the edit makes the edit's check its own way: its CreateCheck is the one that runs.
class EditWithOwnCheck : public TEditDouble {
 public:
  using TEditDouble::TEditDouble;
  int made = 0;

 protected:
  TCheckLimit* CreateCheck() override {
    ++made;
    TCheckLimit* check = TEditDouble::CreateCheck();
    check->SetWarningColor(QColor(255, 255, 0));
    check->SetMin(1);
    check->SetMax(10);
    return check;
  }
};

TEST_F(EditDouble, ADerivedEditsCreateCheckMakesItsCheck) {
  auto* own = new EditWithOwnCheck(&form);
  EXPECT_EQ(own->Check()->Min(), 1);
  EXPECT_EQ(own->Check()->Max(), 10);
  EXPECT_EQ(own->Check()->WarningColor(), QColor(255, 255, 0));
  own->setFocus();
  QTest::keyClicks(own, "20");
  EXPECT_EQ(own->Value(), 20);
  EXPECT_FALSE(own->Check()->OK());
  EXPECT_EQ(own->Check()->Reason(), "Not in range [1,10]");
  EXPECT_EQ(own->palette().color(QPalette::Base), QColor(255, 255, 0));
  std::string reasons;
  EXPECT_EQ(CheckControls(&form, false, reasons), own);
  EXPECT_EQ(own->made, 1);
  EXPECT_EQ(own->Check()->parent(), own);
}

TEST_F(EditDouble, CheckControlsFindsTheFailingControls) {
  auto* second = new TEditDouble(&form);
  auto* frame = new TFrame(&form);
  auto* inFrame = new TEditDouble(frame);  // the frame's own control: not the window's
  for (TEditDouble* e : {edit, second, inFrame}) {
    e->Check()->SetMin(1);
    e->Check()->SetMax(2);
    e->SetValue(5);
  }
  std::string reasons;
  EXPECT_EQ(CheckControls(&form, true, reasons), edit);
  EXPECT_EQ(reasons, "Not in range [1,2]");
  reasons.clear();
  EXPECT_EQ(CheckControls(&form, false, reasons), edit);
  EXPECT_EQ(reasons, "Not in range [1,2]\nNot in range [1,2]");
  edit->SetValue(1.5);
  reasons.clear();
  EXPECT_EQ(CheckControls(&form, false, reasons), second);
  reasons.clear();
  EXPECT_EQ(CheckControls(frame, false, reasons), inFrame);
}

}  // namespace
}  // namespace tidewell
