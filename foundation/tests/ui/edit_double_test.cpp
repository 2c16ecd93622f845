#include "foundation/ui/edit_double.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QTest>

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
