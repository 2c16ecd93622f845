// Forms and embedded controls in an offscreen viewer: the widgets on the painting surface, their places after
// painting, keys and clicks through QTest, the posted submission, history form data, frames, bars and panels.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBitmap>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "htmlview/control/ui/form_controls.h"
#include "htmlview/control/ui/ht_bitmap.h"
#include "htmlview/control/ui/print_engine.h"
#include "htmlview/control/ui/tests/print_test_support.h"
#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "htmlview/control/ui/vw_printer.h"
#include "htmlview/forms/embedded.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/input/buffer.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace form_controls_test {

std::string RedPng(int w, int h) {
  QImage p(w, h, QImage::Format_RGB32);
  p.fill(qRgb(255, 0, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  p.save(&buffer, "PNG");
  return "data:image/png;base64," + bytes.toBase64().toStdString();
}

// The top left corner of the red pixels of a picture of the screen; (-1, -1) when there are none.
QPoint RedTopLeft(const QImage& shot) {
  QPoint r(-1, -1);
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      if (qRed(p) < 200 || qGreen(p) > 60 || qBlue(p) > 60) continue;
      if (r.y() < 0) r.setY(y);
      if (r.x() < 0 || x < r.x()) r.setX(x);
    }
  return r;
}

}  // namespace form_controls_test
namespace {

using Strings = std::vector<std::string>;

Strings U8(const std::vector<std::u16string>& v) {
  Strings r;
  for (const auto& s : v) r.push_back(QString::fromStdU16String(s).toStdString());
  return r;
}

class FormViewerTest : public ::testing::Test {
 protected:
  FormViewerTest() { test::ViewerApp(); }
  void SetUp() override {
    viewer = std::make_unique<TDocViewer>();
    viewer->resize(500, 300);
    viewer->show();
    viewer->Forms().SetOnFormSubmit([this](TDocViewer*, const std::u16string& action, const std::u16string&,
                                           const std::u16string&, const std::u16string& method,
                                           std::vector<std::u16string> results) {
      Submitted.push_back(QString::fromStdU16String(method + u" " + action).toStdString());
      Results = U8(results);
    });
  }
  void TearDown() override { viewer.reset(); }
  void Load(const std::u16string& html) {
    viewer->LoadFromString(html);
    Paint();
  }
  void Paint() {
    viewer->PaintPanel()->repaint();
    QApplication::processEvents();
  }
  TDocumentForms& forms() { return *viewer->Document().Forms; }
  // A print copy of the page, laid out 500 pixels wide and painted on white paper that wide; the copy stays
  // with the caller.
  QImage PaintCopy(std::unique_ptr<ThtDocument>& copy, int height) {
    copy = viewer->Document().CreateCopy();
    int sw = 0, curs = 0;
    copy->DoLogic(nullptr, 0, 500, 300, 0, sw, curs);
    QImage paper(500, height, QImage::Format_ARGB32);
    paper.fill(Qt::white);
    QPainterCanvas canvas(&paper);
    copy->Draw(&canvas, ThtRect{0, 0, 500, height}, 100000, 0, 0, 0, 0);
    return paper;
  }
  TFormControlObj* control(int i) { return forms().FormControlList.at(static_cast<size_t>(i)); }
  template <class W>
  W* widget(int i) {
    return qobject_cast<W*>(NativeWidget(control(i)->TheControl()));
  }
  template <class T>
  std::vector<T*> Embedded() {
    std::vector<T*> r;
    for (TFloatingObj* p : forms().PanelList)
      if (auto* t = dynamic_cast<T*>(p)) r.push_back(t);
    return r;
  }

  std::unique_ptr<TDocViewer> viewer;
  Strings Submitted, Results;
};

TEST_F(FormViewerTest, APageWithoutFormsMakesNoWidget) {
  const long made = FormWidgetsCreated();
  Load(u"<h2>Info</h2><table><tr><td>a</td><td>b</td></tr></table>");
  EXPECT_EQ(FormWidgetsCreated(), made);
  EXPECT_TRUE(viewer->PaintPanel()->findChildren<QWidget*>().isEmpty());
}

TEST_F(FormViewerTest, WidgetsSitWhereTheLayoutPutThem) {
  Load(u"<p>Name <input name=n value=Ann> <input type=password name=p value=pw><br>"
       u"<select name=s><option>one<option selected>two</select> <input type=checkbox name=c checked>"
       u"<textarea name=t rows=2>a</textarea> <select name=m multiple><option>x<option>y</select>"
       u"<input type=radio name=r><input type=submit name=go value=Go></p>");
  auto* edit = widget<QLineEdit>(0);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->parentWidget(), viewer->PaintPanel());
  EXPECT_EQ(edit->text(), "Ann");
  EXPECT_EQ(widget<QLineEdit>(1)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(widget<QComboBox>(2)->currentText(), "two");
  EXPECT_TRUE(widget<QCheckBox>(3)->isChecked());
  EXPECT_NE(widget<QPlainTextEdit>(4), nullptr);
  EXPECT_EQ(widget<QListWidget>(5)->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_NE(widget<QRadioButton>(6), nullptr);
  EXPECT_EQ(widget<QPushButton>(7)->text(), "Go");
  // Drawn controls stand where the section drew them, shown.
  for (int i = 0; i < 8; ++i) {
    TFormControlObj* c = control(i);
    EXPECT_TRUE(c->ShowIt) << i;
    EXPECT_EQ(c->TheControl()->Left(), c->DrawXX) << i;
    EXPECT_EQ(c->TheControl()->Top(), c->DrawYY - viewer->Document().YOff) << i;
    EXPECT_TRUE(c->TheControl()->Visible()) << i;
  }
  viewer->grab().save(QString::fromStdString(std::string(::testing::TempDir()) + "form_page.png"));
  // "Name " comes before the edit on the same line.
  EXPECT_GT(edit->x(), 10);
  EXPECT_LT(edit->y(), 40);
}

TEST_F(FormViewerTest, ScrollingMovesWidgetsAndNeverMakesOrFreesOne) {
  std::u16string page;
  for (int i = 0; i < 40; ++i) page += u"<p>Row " + test::U16(std::to_string(i)) + u" <input name=e" +
                                       test::U16(std::to_string(i)) + u"></p>";
  Load(page);
  const long made = FormWidgetsCreated(), freed = FormWidgetsDestroyed();
  QWidget* first = NativeWidget(control(0)->TheControl());
  QWidget* sixth = NativeWidget(control(5)->TheControl());
  const int y5 = sixth->y();
  ASSERT_GT(y5, 150);
  viewer->SetVScrollBarPosition(100);
  Paint();
  EXPECT_EQ(sixth->y(), y5 - 100);
  viewer->grab().save(QString::fromStdString(std::string(::testing::TempDir()) + "form_scrolled.png"));
  // Far down: the first edit is no longer drawn; it waits out of sight, still in the Tab order.
  viewer->SetVScrollBarPosition(viewer->VScrollBarRange());
  Paint();
  EXPECT_FALSE(control(0)->ShowIt);
  EXPECT_EQ(first->x(), -4000);
  EXPECT_TRUE(control(39)->ShowIt);
  viewer->Relayout();
  Paint();
  EXPECT_EQ(FormWidgetsCreated(), made);
  EXPECT_EQ(FormWidgetsDestroyed(), freed);
}

TEST_F(FormViewerTest, TheWheelOverAnUnfocusedDropDownScrollsThePage) {
  std::u16string page = u"<input name=e><select name=s><option>a<option>b<option>c</select>";
  for (int i = 0; i < 60; ++i) page += u"<p>line " + test::U16(std::to_string(i)) + u"</p>";
  Load(page);
  widget<QLineEdit>(0)->setFocus();
  auto* combo = widget<QComboBox>(1);
  ASSERT_EQ(combo->currentIndex(), 0);
  ASSERT_FALSE(combo->hasFocus());
  const QPoint at = combo->rect().center();
  QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(combo, &wheel);
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_GT(viewer->VScrollBarPosition(), 0);
}

TEST_F(FormViewerTest, EnterInAnEditPostsTheSubmission) {
  Load(u"<form action=go method=post><input name=e value=x><textarea name=t>l1</textarea>"
       u"<input name=d value=off disabled></form>");
  auto* edit = widget<QLineEdit>(0);
  edit->setFocus();
  QTest::keyClicks(edit, "yz");
  QTest::keyClick(edit, Qt::Key_Return);
  // Posted: nothing yet inside the key handling.
  EXPECT_TRUE(Submitted.empty());
  QApplication::processEvents();
  EXPECT_EQ(Submitted, (Strings{"post go"}));
  EXPECT_EQ(Results, (Strings{"e=xyz", "t=l1"}));
  // Enter in a text area is a line break.
  auto* memo = widget<QPlainTextEdit>(1);
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "l2");
  QApplication::processEvents();
  EXPECT_EQ(Submitted.size(), 1u);
  EXPECT_EQ(U8(forms().HtmlFormList[0]->GetFormSubmission()), (Strings{"e=xyz", "t=l1\r\nl2", "d=off"}));
  // Without a handler no submission is made at all.
  viewer->Forms().SetOnFormSubmit(nullptr);
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Submitted.size(), 1u);
}

TEST_F(FormViewerTest, ButtonsRadiosAndReset) {
  Load(u"<form action=a><input type=radio name=r value=1 checked><input type=radio name=r value=2>"
       u"<input type=radio name=q value=3 checked><input name=e value=v>"
       u"<input type=reset><input type=submit name=go value=Go></form>");
  QTest::mouseClick(widget<QRadioButton>(1), Qt::LeftButton);
  EXPECT_FALSE(widget<QRadioButton>(0)->isChecked());
  EXPECT_TRUE(widget<QRadioButton>(1)->isChecked());
  EXPECT_TRUE(widget<QRadioButton>(2)->isChecked());  // another group
  // Arrow keys walk the group.
  widget<QRadioButton>(1)->setFocus();
  QTest::keyClick(widget<QRadioButton>(1), Qt::Key_Up);
  EXPECT_TRUE(widget<QRadioButton>(0)->isChecked());
  EXPECT_FALSE(widget<QRadioButton>(1)->isChecked());
  widget<QLineEdit>(3)->setText(u"typed"_qs);
  QTest::mouseClick(widget<QPushButton>(5), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Results, (Strings{"r=1", "q=3", "e=typed", "go=Go"}));
  QTest::mouseClick(widget<QPushButton>(4), Qt::LeftButton);
  EXPECT_EQ(widget<QLineEdit>(3)->text(), "v");
}

TEST_F(FormViewerTest, AClickHandlerMayLoadAnotherPage) {
  viewer->Forms().OnObjectClick = [&](TDocViewer* v, TFormControlObj*, const std::u16string&) {
    v->LoadFromString(u"<p>next page <input name=n>");
  };
  Load(u"<form><input type=button name=b value=Next onclick=go><input type=checkbox name=c></form>");
  QPointer<QPushButton> button = widget<QPushButton>(0);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(forms().FormControlList.size(), 1u);
  EXPECT_EQ(control(0)->FName, u"n");
  // The old widgets go once the event loop runs.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(button.isNull());
  EXPECT_EQ(viewer->PaintPanel()->findChildren<QLineEdit*>().size(), 1);
}

// A picture button is clicked where the user sees it, on a page scrolled or not; a click where the picture
// would be without the scroll submits nothing.
TEST_F(FormViewerTest, AClickOnAnImageInputSubmitsWhereItIsSeen) {
  for (const bool scrolled : {false, true}) {
    SCOPED_TRACE(scrolled ? "scrolled" : "not scrolled");
    Submitted.clear();
    Results.clear();
    std::u16string page = u"<body style='margin:0'><form action=a>";
    for (int i = 0; i < (scrolled ? 6 : 2); ++i) page += u"<p>line " + test::U16(std::to_string(i)) + u"</p>";
    page += u"<p>go <input type=image name=pt src=\"" + test::U16(form_controls_test::RedPng(40, 30)) + u"\"></p>";
    for (int i = 0; i < 30; ++i) page += u"<p>after</p>";
    Load(page + u"</form>");
    if (scrolled) viewer->SetVScrollBarPosition(100);
    Paint();
    const int yOff = viewer->Document().YOff;
    EXPECT_EQ(yOff, scrolled ? 100 : 0);
    const QPoint seen = form_controls_test::RedTopLeft(viewer->PaintPanel()->grab().toImage());
    ASSERT_GE(seen.y(), 0) << "the picture is not in view";
    if (scrolled) {
      // Where the picture would be on the page not scrolled: no submission.
      ASSERT_LT(seen.y() + 7 + yOff, viewer->PaintPanel()->height());
      QTest::mouseClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, seen + QPoint(12, 7 + yOff));
      QApplication::processEvents();
      EXPECT_TRUE(Submitted.empty());
    }
    QTest::mouseClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, seen + QPoint(12, 7));
    QApplication::processEvents();
    EXPECT_EQ(Submitted, (Strings{"Get a"}));
    EXPECT_EQ(Results, (Strings{"pt.x=12", "pt.y=7"}));
    // A click beside it is no submission.
    QTest::mouseClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, seen + QPoint(60, 7));
    QApplication::processEvents();
    EXPECT_EQ(Submitted.size(), 1u);
  }
}

// What a form sends for controls without a name: an unnamed picture button sends bare x= and y=, an
// unnamed submit button nothing of its own.
TEST_F(FormViewerTest, UnnamedButtonsSendNoNameOfTheirOwn) {
  Load(
      u"<body style='margin:0'><form action=a><input name=e value=v><input type=submit value=Go>"
      u"<p><input type=image src=\"" +
      test::U16(form_controls_test::RedPng(40, 30)) + u"\"></p></form>");
  QTest::mouseClick(widget<QPushButton>(1), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Submitted, (Strings{"Get a"}));
  EXPECT_EQ(Results, (Strings{"e=v"}));
  const QPoint seen = form_controls_test::RedTopLeft(viewer->PaintPanel()->grab().toImage());
  ASSERT_GE(seen.y(), 0);
  QTest::mouseClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, seen + QPoint(3, 4));
  QApplication::processEvents();
  EXPECT_EQ(Submitted.size(), 2u);
  EXPECT_EQ(Results, (Strings{"e=v", "x=3", "y=4"}));
}

// A list box whose page chose no option shows and sends its first, after loading and after Reset.
TEST_F(FormViewerTest, AListBoxWithoutAChoiceResetsToItsFirstOption) {
  Load(u"<form action=a><select name=s size=3><option>a<option>b</select><input type=reset></form>");
  auto* list = widget<QListWidget>(0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
  forms().HtmlFormList[0]->SubmitTheForm(u"");
  QApplication::processEvents();
  EXPECT_EQ(Results, (Strings{"s=b"}));
  QTest::mouseClick(widget<QPushButton>(1), Qt::LeftButton);
  ASSERT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(list->selectedItems().front()->text(), "a");
  forms().HtmlFormList[0]->SubmitTheForm(u"");
  QApplication::processEvents();
  EXPECT_EQ(Results, (Strings{"s=a"}));
}

// Every control's click reaches the host, text edits and text areas as buttons do.
TEST_F(FormViewerTest, AClickOnATextEditOrTextAreaReachesTheHost) {
  Strings clicks;
  viewer->Forms().OnObjectClick = [&](TDocViewer*, TFormControlObj* obj, const std::u16string& m) {
    clicks.push_back(QString::fromStdU16String(obj->FName + u" " + m).toStdString());
  };
  Load(u"<form><input name=e onclick=edit><textarea name=t onclick=memo>abc</textarea></form>");
  QTest::mouseClick(widget<QLineEdit>(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(clicks, (Strings{"e edit"}));
  auto* memo = widget<QPlainTextEdit>(1);
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(clicks, (Strings{"e edit", "t memo"}));
  // The right button is no click.
  QTest::mouseClick(widget<QLineEdit>(0), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(clicks.size(), 2u);
}

// An arrow key passes over a disabled radio button to the next enabled one of the group: the group never
// ends with its choice on a button it does not send.
TEST_F(FormViewerTest, ArrowKeysPassOverADisabledRadioButton) {
  Load(
      u"<form action=a><input type=radio name=r value=1 checked><input type=radio name=r value=2 disabled>"
      u"<input type=radio name=r value=3><input type=radio name=r value=4 disabled></form>");
  auto* r1 = widget<QRadioButton>(0);
  r1->setFocus();
  QTest::keyClick(r1, Qt::Key_Down);
  EXPECT_FALSE(widget<QRadioButton>(1)->isChecked());
  EXPECT_TRUE(widget<QRadioButton>(2)->isChecked());
  EXPECT_EQ(QApplication::focusWidget(), widget<QRadioButton>(2));
  // No enabled button further on: the choice stays.
  QTest::keyClick(widget<QRadioButton>(2), Qt::Key_Down);
  EXPECT_TRUE(widget<QRadioButton>(2)->isChecked());
  EXPECT_FALSE(widget<QRadioButton>(3)->isChecked());
  QTest::keyClick(widget<QRadioButton>(2), Qt::Key_Up);
  EXPECT_TRUE(r1->isChecked());
  EXPECT_FALSE(widget<QRadioButton>(1)->isChecked());
  forms().HtmlFormList[0]->SubmitTheForm(u"");
  QApplication::processEvents();
  EXPECT_EQ(Results, (Strings{"r=1"}));
}

// An arrow key that checks another button of the group clicks it, as a mouse click does: the host hears
// every change of choice. An arrow that moves nothing clicks nothing.
TEST_F(FormViewerTest, ArrowKeysClickTheRadioButtonTheyCheck) {
  Strings clicks;
  viewer->Forms().OnObjectClick = [&](TDocViewer*, TFormControlObj* obj, const std::u16string& message) {
    clicks.push_back(QString::fromStdU16String(obj->Value() + u":" + message).toStdString());
  };
  Load(
      u"<form><input type=radio name=r value=1 onclick=c1 checked><input type=radio name=r value=2 onclick=c2>"
      u"<input type=radio name=r value=3 onclick=c3></form>");
  QTest::mouseClick(widget<QRadioButton>(1), Qt::LeftButton);
  EXPECT_EQ(clicks, (Strings{"2:c2"}));
  struct Step {
    int from;
    Qt::Key key;
    int checked;
    Strings heard;
  };
  const Step steps[] = {
      {1, Qt::Key_Right, 2, {"3:c3"}}, {2, Qt::Key_Down, 2, {}}, {2, Qt::Key_Left, 1, {"2:c2"}},
      {1, Qt::Key_Up, 0, {"1:c1"}},    {0, Qt::Key_Up, 0, {}},   {0, Qt::Key_Down, 1, {"2:c2"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "from button " << step.from << ", key 0x" << std::hex << step.key);
    clicks.clear();
    widget<QRadioButton>(step.from)->setFocus();
    QTest::keyClick(widget<QRadioButton>(step.from), step.key);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(widget<QRadioButton>(i)->isChecked(), i == step.checked) << i;
    EXPECT_EQ(clicks, step.heard);
  }
}

// A click the arrow key raises may take the page away: the key's work stops there.
TEST_F(FormViewerTest, AnArrowKeysClickMayLoadAnotherPage) {
  viewer->Forms().OnObjectClick = [&](TDocViewer* v, TFormControlObj*, const std::u16string&) {
    v->LoadFromString(u"<p>next page <input name=n>");
  };
  Load(u"<form><input type=radio name=r value=1 checked><input type=radio name=r value=2></form>");
  QPointer<QRadioButton> first = widget<QRadioButton>(0);
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Right);
  ASSERT_EQ(forms().FormControlList.size(), 1u);
  EXPECT_EQ(control(0)->FName, u"n");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
}

// A width of 0% is still a percentage: the control shows at its least width, 10 pixels, not at its natural
// one; 0px is no width at all.
TEST_F(FormViewerTest, AZeroPercentWidthGivesTheLeastWidth) {
  Load(u"<input name=n>");
  const int natural = widget<QWidget>(0)->width();
  ASSERT_GT(natural, 50);
  struct Case {
    std::u16string html;
    int width;
  };
  const Case cases[] = {
      {u"<input name=a style=\"width:0%\">", 10},
      {u"<textarea name=a style=\"width:0%\"></textarea>", 10},
      {u"<select name=a style=\"width:0%\"><option>alpha beta</select>", 10},
      {u"<select name=a size=3 style=\"width:0%\"><option>alpha beta</select>", 10},
      {u"<input name=a style=\"width:0px\">", natural},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.html).toStdString());
    Load(u"<body style=\"margin:0\">" + c.html);
    EXPECT_EQ(widget<QWidget>(0)->width(), c.width);
  }
}

// A list box of one choice sends the row it shows chosen, and nothing once Ctrl+click took the choice away.
TEST_F(FormViewerTest, AOneChoiceListBoxSendsWhatItShows) {
  Load(u"<form action=a><select name=s size=3><option>a<option>b<option>c</select></form>");
  auto* list = widget<QListWidget>(0);
  const QRect b = list->visualItemRect(list->item(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, b.center());
  forms().HtmlFormList[0]->SubmitTheForm(u"");
  QApplication::processEvents();
  EXPECT_EQ(Results, (Strings{"s=b"}));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, b.center());
  ASSERT_TRUE(list->selectedItems().isEmpty());
  forms().HtmlFormList[0]->SubmitTheForm(u"");
  QApplication::processEvents();
  EXPECT_EQ(Submitted.size(), 2u);
  EXPECT_EQ(Results, Strings{});
}

// Reset gives the radio group's tab stop back to the checked button with the check, or to the group's first
// button when none is checked.
TEST_F(FormViewerTest, ResetPutsTheRadioTabStopBackWithTheCheck) {
  Load(
      u"<form><input name=e><input type=radio name=r value=1 checked><input type=radio name=r value=2>"
      u"<input type=radio name=q value=3><input type=radio name=q value=4><input type=reset></form>");
  QTest::mouseClick(widget<QRadioButton>(2), Qt::LeftButton);
  QTest::mouseClick(widget<QRadioButton>(4), Qt::LeftButton);
  ASSERT_TRUE(widget<QRadioButton>(2)->isChecked());
  QTest::mouseClick(widget<QPushButton>(5), Qt::LeftButton);
  EXPECT_TRUE(widget<QRadioButton>(1)->isChecked());
  EXPECT_FALSE(widget<QRadioButton>(4)->isChecked());
  std::string order;
  widget<QLineEdit>(0)->setFocus();
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (int k = 0; k < 6; ++k)
      if (QApplication::focusWidget() == NativeWidget(control(k)->TheControl())) order += std::to_string(k);
  }
  EXPECT_EQ(order, "135");
}

TEST_F(FormViewerTest, TextAreaMaxLengthHoldsForPastedText) {
  Load(u"<textarea name=t maxlength=6>abc</textarea>");
  auto* memo = widget<QPlainTextEdit>(0);
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  QApplication::clipboard()->setText("0123456789");
  memo->paste();
  EXPECT_EQ(memo->toPlainText(), "abc012");
  QTest::keyClicks(memo, "zz");
  EXPECT_EQ(memo->toPlainText(), "abc012");
}

// The maximum length holds what the user types; the value the page gives is shown and submitted whole, and
// while it is longer than the limit nothing can be added.
TEST_F(FormViewerTest, MaxLengthHoldsTypingButKeepsThePagesValue) {
  Load(
      u"<form><input name=a maxlength=3 value=hello><input name=b maxlength=3>"
      u"<textarea name=t maxlength=4>abcdefgh</textarea></form>");
  auto* a = widget<QLineEdit>(0);
  auto* b = widget<QLineEdit>(1);
  auto* t = widget<QPlainTextEdit>(2);
  ASSERT_TRUE(a && b && t);
  EXPECT_EQ(a->text(), "hello");
  EXPECT_EQ(t->toPlainText(), "abcdefgh");
  EXPECT_EQ(U8(forms().HtmlFormList[0]->GetFormSubmission()), (Strings{"a=hello", "b=", "t=abcdefgh"}));
  a->setFocus();
  a->end(false);
  QTest::keyClicks(a, "xy");
  EXPECT_EQ(a->text(), "hello");
  QTest::keyClick(a, Qt::Key_Backspace);
  QTest::keyClicks(a, "xy");
  EXPECT_EQ(a->text(), "hell");
  b->setFocus();
  QTest::keyClicks(b, "abcdef");
  EXPECT_EQ(b->text(), "abc");
  t->setFocus();
  t->moveCursor(QTextCursor::End);
  QTest::keyClicks(t, "xy");
  EXPECT_EQ(t->toPlainText(), "abcdefgh");
  // A reset shows the page's values again, whole.
  b->setText("ab");
  forms().HtmlFormList[0]->ResetControls();
  EXPECT_EQ(a->text(), "hello");
  EXPECT_EQ(b->text(), "");
  EXPECT_EQ(t->toPlainText(), "abcdefgh");
}

// A text area beside large text stands on the line's bottom, inside its line: it never rises into the line
// above.
TEST_F(FormViewerTest, ATallControlStandsOnItsLinesBottom) {
  Load(
      u"<p style='margin:0'>first line above</p><p style='margin:0'><span style='font-size:40px'>Big</span> "
      u"<textarea name=t rows=3></textarea> <select name=s size=4><option>a<option>b</select></p>");
  const int yOff = viewer->Document().YOff;
  struct Box {
    int top, bottom;
  };
  std::vector<Box> lines;
  test::FakePainter::ForEachLine(viewer->Document(), [&](const test::FakePainter::Line& l) {
    lines.push_back({l.Top - yOff, l.Top - yOff + l.Height});
  });
  ASSERT_EQ(lines.size(), 2u);
  const ThtLineRec* big = nullptr;
  test::FakePainter::ForEachLine(viewer->Document(), [&](const test::FakePainter::Line& l) { big = l.Rec; });
  const int lineBottom = lines[1].top + big->SpaceBefore + big->LineHt;
  for (int i = 0; i < 2; ++i) {
    const TFormControlObj* c = control(i);
    const QRect r = NativeWidget(c->TheControl())->geometry();
    EXPECT_GE(r.top() - c->VSpaceT, lines[0].bottom) << i << ": below the line above";
    EXPECT_EQ(r.bottom() + 1 + c->VSpaceB, lineBottom) << i << ": on the line's bottom";
  }
  if (const QByteArray keep = qgetenv("TW_KEEP_GRABS"); !keep.isEmpty())
    viewer->grab().save(QString::fromUtf8(keep) + "/form_tall_control.png");
}

// A drop-down and a list box show their CSS background colour, on screen and on paper.
TEST_F(FormViewerTest, SelectsShowTheirBackgroundColourOnScreenAndOnPaper) {
  Load(
      u"<p><select name=a style='background-color:#ff0000; width:120px'><option>one</select> "
      u"<select name=b size=3 style='background-color:#00ff00; width:120px'><option>x</select> "
      u"<select name=c size=3 style='border:2px solid #000000; background-color:#0000ff; width:120px'>"
      u"<option>y</select></p>");
  // The share of the rectangle in about that colour (the style shades a drop-down's face a little).
  const auto share = [](const QImage& image, const QRect& r, QRgb colour) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QRgb p = image.pixel(x, y);
        n += std::abs(qRed(p) - qRed(colour)) < 60 && std::abs(qGreen(p) - qGreen(colour)) < 120 &&
             std::abs(qBlue(p) - qBlue(colour)) < 120;
      }
    return n * 100 / (r.width() * r.height());
  };
  const QImage screen = viewer->PaintPanel()->grab().toImage();
  const QRect combo = NativeWidget(control(0)->TheControl())->geometry();
  const QRect list = NativeWidget(control(1)->TheControl())->geometry();
  if (const QByteArray keep = qgetenv("TW_KEEP_GRABS"); !keep.isEmpty())
    screen.save(QString::fromUtf8(keep) + "/form_select_colours.png");
  EXPECT_GT(share(screen, combo, qRgb(255, 0, 0)), 40);
  EXPECT_GT(share(screen, list, qRgb(0, 255, 0)), 40);
  // The print copy paints pictures of the controls.
  std::unique_ptr<ThtDocument> copy;
  const QImage paper = PaintCopy(copy, 200);
  if (const QByteArray keep = qgetenv("TW_KEEP_GRABS"); !keep.isEmpty())
    paper.save(QString::fromUtf8(keep) + "/form_select_colours_paper.png");
  EXPECT_GT(share(paper, combo, qRgb(255, 0, 0)), 40);
  EXPECT_GT(share(paper, list, qRgb(0, 255, 0)), 40);
  // A list box with a CSS border style: the page draws the border, the picture has no frame of its own (its
  // edge is the fill, not a sunken edge).
  const QRect bordered = NativeWidget(control(2)->TheControl())->geometry();
  for (const QPoint edge : {QPoint(bordered.left(), bordered.center().y()), QPoint(bordered.right(), bordered.top())})
    EXPECT_EQ(paper.pixel(edge) & 0xFFFFFF, 0x0000FFu) << edge.x() << "," << edge.y();
}

// A bar, panel or picture with a CSS border that ends its block is framed on both sides, not followed by a
// stub of border beside it.
TEST_F(FormViewerTest, ABorderedObjectEndingItsBlockIsFramed) {
  Load(
      u"<div style='margin:20px'><progress style='border:4px solid #ff0000' value=1 max=2></progress></div>"
      u"<div style='margin:20px'>text <panel style='border:4px solid #ff0000' width=60 height=20></panel></div>"
      u"<p>next</p>");
  const QImage shot = viewer->PaintPanel()->grab().toImage();
  if (const QByteArray keep = qgetenv("TW_KEEP_GRABS"); !keep.isEmpty())
    shot.save(QString::fromUtf8(keep) + "/bordered_objects.png");
  const auto red = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < y1; ++y)
      for (int x = std::max(0, x0); x < x1; ++x) {
        const QRgb p = shot.pixel(x, y);
        n += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
      }
    return n;
  };
  auto bar = Embedded<TProgressObj>();
  auto panels = Embedded<TPanelObj>();
  ASSERT_EQ(bar.size(), 1u);
  ASSERT_EQ(panels.size(), 1u);
  for (const QRect r :
       {NativeWidget(bar[0]->GetControl())->geometry(), NativeWidget(panels[0]->GetControl())->geometry()}) {
    EXPECT_GT(red(r.left() - 4, r.left(), r.top(), r.bottom()), 0) << "left side of " << r.x() << "," << r.y();
    EXPECT_GT(red(r.right() + 1, r.right() + 5, r.top(), r.bottom()), 0) << "right side";
    EXPECT_EQ(red(r.right() + 6, r.right() + 40, r.top() - 8, r.bottom() + 8), 0) << "nothing after it";
  }
}

// A floated control with a CSS border is framed where it floats, on the left or the right, as it is in the
// line; a floated file input keeps its edit before its browse button, the pair in one frame.
TEST_F(FormViewerTest, AFloatedBorderedControlIsFramedWhereItFloats) {
  const std::u16string frame = u"border:4px solid #ff0000;margin:0;";
  const std::u16string text = u"<span style='background:#00ff00'>AB</span>";
  struct Case {
    const char* name;
    std::u16string page;
  };
  const Case cases[] = {
      {"edit right", u"<div>" + text + u"<input style='" + frame + u"width:60px;float:right'>" + text + u"</div>"},
      {"edit left", u"<div>" + text + u"<input style='" + frame + u"width:60px;float:left'>" + text + u"</div>"},
      {"file right", u"<div>" + text + u"<input type=file style='" + frame + u"float:right'>" + text + u"</div>"},
      {"file left", u"<div>" + text + u"<input type=file style='" + frame + u"float:left'>" + text + u"</div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.page);
    const QImage shot = viewer->PaintPanel()->grab().toImage();
    if (const QByteArray keep = qgetenv("TW_KEEP_GRABS"); !keep.isEmpty())
      shot.save(QString::fromUtf8(keep) + "/floated_frame_" + QString::fromUtf8(c.name).replace(' ', '_') + ".png");
    const auto red = [&](int x0, int x1, int y0, int y1) {
      int n = 0;
      for (int y = std::max(0, y0); y < std::min(y1, shot.height()); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, shot.width()); ++x) {
          const QRgb p = shot.pixel(x, y);
          n += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
      return n;
    };
    const bool file = forms().FormControlList.size() == 2;
    const QRect first = NativeWidget(control(0)->TheControl())->geometry();
    QRect r = first;
    if (file) {
      // The edit, then its button, side by side at one height.
      const QRect button = NativeWidget(control(1)->TheControl())->geometry();
      EXPECT_EQ(button.left(), first.right() + 1) << "edit " << first.x() << ", button " << button.x();
      EXPECT_EQ(button.top(), first.top());
      r = first.united(button);
      EXPECT_EQ(red(first.right() - 8, first.right() + 8, r.top() + 2, r.bottom() - 2), 0) << "nothing between them";
    }
    // It floats at the top of its line (the viewer's top margin), and stays there when painted again.
    EXPECT_EQ(r.top() - 4, viewer->MarginHeight());
    Paint();
    EXPECT_EQ(NativeWidget(control(0)->TheControl())->geometry(), first) << "moved by a second paint";
    // Its four sides, four pixels wide, and no second frame elsewhere.
    const int h = r.height(), w = r.width();
    EXPECT_EQ(red(r.left() - 4, r.left(), r.top(), r.bottom() + 1), 4 * h) << "left side at " << r.left();
    EXPECT_EQ(red(r.right() + 1, r.right() + 5, r.top(), r.bottom() + 1), 4 * h) << "right side at " << r.right();
    EXPECT_EQ(red(r.left(), r.right() + 1, r.top() - 4, r.top()), 4 * w) << "top side at " << r.top();
    EXPECT_EQ(red(r.left(), r.right() + 1, r.bottom() + 1, r.bottom() + 5), 4 * w) << "bottom side";
    EXPECT_EQ(red(0, shot.width(), 0, shot.height()), 4 * (w + h + h + w) + 4 * 16) << "one frame, no more";
  }
}

TEST_F(FormViewerTest, HardWrappedTextAreaSubmitsItsLinesAsShown) {
  Load(u"<form><textarea name=t cols=12 wrap=hard>alpha beta gamma delta epsilon</textarea>"
       u"<textarea name=s cols=12>alpha beta gamma delta epsilon</textarea></form>");
  const Strings sub = U8(forms().HtmlFormList[0]->GetFormSubmission());
  ASSERT_EQ(sub.size(), 2u);
  // Soft breaks become CR LF for a hard-wrapped area; the soft-wrapped one submits its text.
  EXPECT_NE(sub[0].find("\r\n"), std::string::npos) << sub[0];
  EXPECT_EQ(sub[0].find("  "), std::string::npos);
  EXPECT_EQ(sub[1], "s=alpha beta gamma delta epsilon");
  std::string joined = sub[0].substr(2);
  for (size_t k; (k = joined.find("\r\n")) != std::string::npos;) joined.replace(k, 2, " ");
  EXPECT_EQ(joined, "alpha beta gamma delta epsilon");
}

TEST_F(FormViewerTest, DropDownsShowTheirLongestOption) {
  Load(u"<select name=s><option>a much longer option text<option>two</select>");
  auto* combo = widget<QComboBox>(0);
  EXPECT_GE(combo->width(), combo->sizeHint().width() - 4);
}

TEST_F(FormViewerTest, TabOrderFollowsTabIndexThenDocument) {
  Load(u"<input name=a><input name=b tabindex=2><input name=c tabindex=1><input name=d>");
  QWidget* c = widget<QLineEdit>(2);
  c->setFocus();
  std::string order = "c";
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (int k = 0; k < 4; ++k)
      if (QApplication::focusWidget() == NativeWidget(control(k)->TheControl()))
        order += static_cast<char>('a' + k);
  }
  EXPECT_EQ(order, "cbad");
}

// Controls that are not displayed (display:none on them or round them) are never shown and Tab passes them by.
TEST_F(FormViewerTest, TabPassesControlsThatAreNotDisplayed) {
  Load(u"<input name=a><span style='display:none'><input name=h1><input type=file name=h2></span>"
       u"<input name=h3 style='display:none'><div style='display:none'><select name=h4><option>x</select></div>"
       u"<input name=c>");
  const int count = static_cast<int>(forms().FormControlList.size());
  ASSERT_EQ(count, 7);
  for (int k = 1; k < count - 1; ++k) {
    QWidget* w = NativeWidget(control(k)->TheControl());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible()) << k;
  }
  QWidget* a = widget<QLineEdit>(0);
  QWidget* c = widget<QLineEdit>(count - 1);
  a->setFocus();
  QTest::keyClick(a, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), c);
  QTest::keyClick(c, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), a);
}

// The span of one pure colour (0 red, 1 green, 2 blue) across a picture of the page: its leftmost and rightmost
// column and the count of its pixels.
struct ColourSpan {
  int left = 99999, right = -1, count = 0;
};
ColourSpan SpanOf(const QImage& img, int channel) {
  ColourSpan s;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
      bool hit = c[channel] > 200;
      for (int k = 0; k < 3; ++k)
        if (k != channel && c[k] > 60) hit = false;
      if (!hit) continue;
      s.left = std::min(s.left, x);
      s.right = std::max(s.right, x);
      ++s.count;
    }
  return s;
}

// A control that is not displayed has no box, so no frame either: neither the screen nor a print copy shows
// its border, and the green text before it and the blue text after it touch.
TEST_F(FormViewerTest, AControlThatIsNotDisplayedDrawsNoBorder) {
  const char16_t* const controls[] = {
      u"<input name=b style='display:none;border:4px solid red'>",
      u"<span style=display:none><input name=b style='border:4px solid red'></span>",
      u"<input type=file name=f style='display:none;border:4px solid red'>",
      u"<select name=s style='display:none;border:4px solid red'><option>x</select>",
      u"<textarea name=t style='display:none;border:4px solid red'>t</textarea>",
      u"<input type=checkbox name=c style='display:none;border:4px solid red'>",
      u"<input type=image name=i style='display:none;border:4px solid red'>",
      u"<input name=b style='display:none;border:4px solid red;margin:0 30px'>",
  };
  for (const char16_t* c : controls) {
    SCOPED_TRACE(QString::fromStdU16String(c).toStdString());
    Load(std::u16string(u"<form><p><span style='background:#00ff00'>x</span>") + c +
         u"<span style='background:#0000ff'>y</span></p></form>");
    const QImage shot = viewer->PaintPanel()->grab().toImage();
    const ColourSpan green = SpanOf(shot, 1), blue = SpanOf(shot, 2);
    EXPECT_EQ(SpanOf(shot, 0).count, 0) << "a frame on the screen";
    ASSERT_GT(green.count, 0);
    EXPECT_EQ(blue.left, green.right + 1);
    std::unique_ptr<ThtDocument> copy;
    EXPECT_EQ(SpanOf(PaintCopy(copy, 300), 0).count, 0) << "a frame on paper";
  }
}

// An arrow key passes over a radio button that is not displayed, as over a disabled one: the choice never
// moves to a button the user cannot see, and the form sends what the user chose.
TEST_F(FormViewerTest, ArrowKeysPassOverARadioButtonThatIsNotDisplayed) {
  for (const char16_t* page :
       {u"<form><input type=radio name=r value=1 checked><input type=radio name=r value=2 style=display:none>"
        u"<input type=radio name=r value=3></form>",
        u"<style>.x{display:none}</style><form><input type=radio name=r value=1 checked><span class=x>"
        u"<input type=radio name=r value=2></span><input type=radio name=r value=3></form>"}) {
    SCOPED_TRACE(QString::fromStdU16String(page).toStdString());
    Load(page);
    auto* r1 = widget<QRadioButton>(0);
    auto* r3 = widget<QRadioButton>(2);
    r1->setFocus();
    QTest::keyClick(r1, Qt::Key_Right);
    EXPECT_FALSE(widget<QRadioButton>(1)->isChecked());
    EXPECT_TRUE(r3->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), r3);
    forms().HtmlFormList[0]->SubmitTheForm(u"");
    QApplication::processEvents();
    EXPECT_EQ(Results, (Strings{"r=3"}));
    QTest::keyClick(r3, Qt::Key_Left);
    EXPECT_TRUE(r1->isChecked());
    EXPECT_FALSE(widget<QRadioButton>(1)->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), r1);
  }
}

// A radio group whose checked button is not displayed is still one Tab stop: on its first button shown, as for
// a group without a check, after the page is read and after Reset alike.
TEST_F(FormViewerTest, TabReachesARadioGroupWhoseCheckedButtonIsNotDisplayed) {
  struct Case {
    const char16_t* radios;
    int stop;  // the control Tab goes to from the edit before the group
  };
  const Case cases[] = {
      {u"<input type=radio name=r value=1><input type=radio name=r value=2 checked style=display:none>"
       u"<input type=radio name=r value=3>",
       1},
      {u"<input type=radio name=r value=2 checked style=display:none><input type=radio name=r value=1>"
       u"<input type=radio name=r value=3>",
       2},
      {u"<span style=display:none><input type=radio name=r value=2 checked></span><input type=radio name=r "
       u"value=1><input type=radio name=r value=3>",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.radios).toStdString());
    Load(std::u16string(u"<form><input name=a>") + c.radios + u"<input name=z><input type=reset></form>");
    const auto tabFromA = [&] {
      widget<QLineEdit>(0)->setFocus();
      QTest::keyClick(widget<QLineEdit>(0), Qt::Key_Tab);
      return QApplication::focusWidget();
    };
    EXPECT_EQ(tabFromA(), NativeWidget(control(c.stop)->TheControl()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), widget<QLineEdit>(4)) << "the group is one stop";
    QTest::mouseClick(widget<QRadioButton>(3), Qt::LeftButton);
    QTest::mouseClick(widget<QPushButton>(5), Qt::LeftButton);
    EXPECT_EQ(tabFromA(), NativeWidget(control(c.stop)->TheControl())) << "after Reset";
  }
}

// An image input that is not displayed is no Tab stop either: Tab goes from the edit before it to the one after.
TEST_F(FormViewerTest, TabPassesAnImageInputThatIsNotDisplayed) {
  const std::u16string src = test::U16(form_controls_test::RedPng(20, 20));
  struct Case {
    std::u16string image;
    int stop;
  };
  const Case cases[] = {
      {u"<input type=image name=i src=\"" + src + u"\" style=display:none>", 2},
      {u"<span style=display:none><input type=image name=i src=\"" + src + u"\"></span>", 2},
      {u"<input type=image name=i src=\"" + src + u"\">", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.image).toStdString().substr(0, 60));
    Load(u"<form><input name=a>" + c.image + u"<input name=z></form>");
    widget<QLineEdit>(0)->setFocus();
    QTest::keyClick(widget<QLineEdit>(0), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), NativeWidget(control(c.stop)->TheControl()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), widget<QLineEdit>(0));
  }
}

// Another page frees the windows of the controls that were not displayed, as it frees the others.
TEST_F(FormViewerTest, AReloadFreesTheControlsThatWereNotDisplayed) {
  Load(u"<form><span style=display:none><input name=h value=1><select name=s><option>x</select></span>"
       u"<input name=z></form>");
  QPointer<QWidget> hidden = NativeWidget(control(0)->TheControl());
  QPointer<QWidget> select = NativeWidget(control(1)->TheControl());
  QPointer<QWidget> shown = NativeWidget(control(2)->TheControl());
  ASSERT_TRUE(hidden && select && shown);
  Load(u"<p>another page</p>");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown.isNull());
  EXPECT_TRUE(hidden.isNull());
  EXPECT_TRUE(select.isNull());
}

// A control with visibility:hidden, its own or inherited, keeps its room in the line but is neither shown, on
// the screen or on paper, nor reached by Tab; it still sends its value.
TEST_F(FormViewerTest, ControlsThatAreNotVisibleAreNotShownNorReached) {
  const auto page = [](const std::u16string& hidden) {
    return u"<form action=a><input name=a><p>a<input name=h value=1 style='background:#ff0000;" + hidden +
           u"'>b</p><div style='" + hidden + u"'><input name=d value=2 style='background:#ff0000'><select "
           u"name=s style='background:#ff0000'><option>x</select></div><input name=z></form>";
  };
  Load(page(u""));
  std::vector<QRect> shown;
  for (int k = 0; k < 5; ++k) shown.push_back(NativeWidget(control(k)->TheControl())->geometry());
  Load(page(u"visibility:hidden"));
  for (int k : {1, 2, 3}) EXPECT_FALSE(NativeWidget(control(k)->TheControl())->isVisible()) << k;
  for (int k : {0, 4}) {
    EXPECT_TRUE(NativeWidget(control(k)->TheControl())->isVisible()) << k;
    EXPECT_EQ(NativeWidget(control(k)->TheControl())->geometry(), shown[static_cast<size_t>(k)]) << k;
  }
  EXPECT_EQ(SpanOf(viewer->PaintPanel()->grab().toImage(), 0).count, 0) << "shown on the screen";
  std::unique_ptr<ThtDocument> copy;
  EXPECT_EQ(SpanOf(PaintCopy(copy, 300), 0).count, 0) << "shown on paper";
  widget<QLineEdit>(0)->setFocus();
  QTest::keyClick(widget<QLineEdit>(0), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), widget<QLineEdit>(4));
  QTest::keyClick(widget<QLineEdit>(4), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), widget<QLineEdit>(0));
  forms().HtmlFormList[0]->SubmitTheForm(u"");
  QApplication::processEvents();
  EXPECT_EQ(Results, (Strings{"a=", "h=1", "d=2", "s=x", "z="}));
}

// A progress bar, a meter or a panel with visibility:hidden, its own or inherited, keeps its room in the line
// but shows no window, however often the page is painted, and paints no box on paper.
TEST_F(FormViewerTest, EmbeddedWindowsThatAreNotVisibleAreNotShown) {
  const auto page = [](const std::u16string& hidden) {
    const std::u16string style = u" style='color:#ff0000;" + hidden + u"'";
    return u"<p>a<progress value=1 max=2" + style + u"></progress>b<meter value=0.5" + style + u"></meter>c<span" +
           style + u"><progress value=1 max=2></progress><panel></panel></span><panel" + style +
           u"></panel>d<progress value=1 max=2></progress></p>";
  };
  const auto windows = [&] {
    std::vector<QWidget*> r;
    for (TControlObj* c : Embedded<TControlObj>()) r.push_back(NativeWidget(c->GetControl()));
    return r;
  };
  Load(page(u""));
  Paint();
  std::vector<QRect> shown;
  for (QWidget* w : windows()) {
    ASSERT_TRUE(w->isVisible());
    shown.push_back(w->geometry());
  }
  ASSERT_EQ(shown.size(), 6u);
  std::unique_ptr<ThtDocument> copy;
  ASSERT_GT(SpanOf(PaintCopy(copy, 300), 0).count, 0) << "the boxes on paper, where they are visible";
  Load(page(u"visibility:hidden"));
  for (int round = 0; round < 2; ++round) {
    Paint();
    const std::vector<QWidget*> now = windows();
    ASSERT_EQ(now.size(), 6u);
    for (size_t k = 0; k < 5; ++k) EXPECT_FALSE(now[k]->isVisible()) << "round " << round << ", window " << k;
    EXPECT_TRUE(now[5]->isVisible());
    EXPECT_EQ(now[5]->geometry(), shown[5]) << "the hidden ones keep their room";
  }
  EXPECT_EQ(SpanOf(PaintCopy(copy, 300), 0).count, 0) << "shown on paper";
}

// A hidden inline frame paints nothing where it stands: neither the page it holds nor the stand-in box of one
// that has not come.
TEST_F(FormViewerTest, AHiddenInlineFramePaintsNothing) {
  Load(u"<body style='margin:0;background:#fff'><iframe src=\"source:<body bgcolor=red>x\" width=100 height=60 "
       u"style='visibility:hidden'></iframe><iframe src='nope-none.htm' width=100 height=60 "
       u"style='visibility:hidden'></iframe>");
  Paint();
  const QImage shot = viewer->PaintPanel()->grab().toImage();
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 230; ++x) ASSERT_EQ(shot.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

// A panel that is hidden, itself or by the element around it, is not asked for its picture on paper; a visible
// one is.
TEST_F(FormViewerTest, AHiddenPanelIsNotPrinted) {
  std::vector<ThvPanel*> printed;
  viewer->Forms().OnPanelPrint = [&](TDocViewer*, ThvPanel* p, QImage& b) {
    printed.push_back(p);
    b.fill(Qt::red);
  };
  Load(u"<p><panel width=40 height=20 style='visibility:hidden'></panel><span style='visibility:hidden'>"
       u"<panel width=40 height=20></panel></span><panel width=40 height=20></panel>");
  Paint();
  std::unique_ptr<ThtDocument> copy;
  PaintCopy(copy, 100);
  EXPECT_EQ(printed.size(), 1u);
}

// A text area is one stop of the page's keyboard order: Tab and Shift+Tab leave it for the next and the
// previous stop (tab index first, then the page's order, links among them) and type no tab into it.
TEST_F(FormViewerTest, TabLeavesATextAreaForTheNextStop) {
  Load(
      u"<input name=a><textarea name=t tabindex=1></textarea><a href='#x'>link</a><input name=b tabindex=2>"
      u"<textarea name=u></textarea>");
  QWidget* a = widget<QLineEdit>(0);
  QWidget* b = widget<QLineEdit>(2);
  auto* t = widget<QPlainTextEdit>(1);
  auto* u = widget<QPlainTextEdit>(3);
  ASSERT_TRUE(a && b && t && u);
  // The keyboard order is t, b, a, the link, u.
  a->setFocus();
  QTest::keyClick(a, Qt::Key_Tab);
  QWidget* link = QApplication::focusWidget();
  ASSERT_TRUE(link && link != a && link != b && link != t && link != u);
  struct Step {
    QWidget* from;
    Qt::KeyboardModifiers modifiers;
    QWidget* to;
  };
  const Step steps[] = {
      {t, Qt::NoModifier, b},    {b, Qt::ShiftModifier, t}, {u, Qt::ShiftModifier, link},
      {link, Qt::NoModifier, u}, {t, Qt::ShiftModifier, u}, {u, Qt::NoModifier, t},
  };
  for (const Step& s : steps) {
    s.from->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), s.from);
    QTest::keyClick(s.from, Qt::Key_Tab, s.modifiers);
    EXPECT_EQ(QApplication::focusWidget(), s.to) << (&s - steps);
  }
  EXPECT_TRUE(t->toPlainText().isEmpty());
  EXPECT_TRUE(u->toPlainText().isEmpty());
}

TEST_F(FormViewerTest, FormDataForHistory) {
  Load(u"<form><input name=a value=1><select name=s><option>p<option>q</select></form>"
       u"<form><input type=checkbox name=c value=x></form>");
  widget<QLineEdit>(0)->setText("typed");
  widget<QComboBox>(1)->setCurrentIndex(1);
  widget<QCheckBox>(2)->setChecked(true);
  const TFormData data = GetFormData(*viewer);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(U8(data[0]), (Strings{"a=typed", "s=q"}));
  EXPECT_EQ(U8(data[1]), (Strings{"c=x"}));
  viewer->Reload();  // nothing to reload from a string: reset by hand
  forms().HtmlFormList[0]->ResetControls();
  forms().HtmlFormList[1]->ResetControls();
  EXPECT_EQ(widget<QLineEdit>(0)->text(), "1");
  SetFormData(*viewer, data);
  EXPECT_EQ(widget<QLineEdit>(0)->text(), "typed");
  EXPECT_EQ(widget<QComboBox>(1)->currentIndex(), 1);
  EXPECT_TRUE(widget<QCheckBox>(2)->isChecked());
}

TEST_F(FormViewerTest, FocusEventsReachTheHost) {
  Strings log;
  viewer->Forms().OnObjectFocus = [&](TDocViewer*, TFormControlObj*, const std::u16string& m) {
    log.push_back("focus " + QString::fromStdU16String(m).toStdString());
  };
  viewer->Forms().OnObjectChange = [&](TDocViewer*, TFormControlObj*, const std::u16string& m) {
    log.push_back("change " + QString::fromStdU16String(m).toStdString());
  };
  viewer->Forms().OnObjectBlur = [&](TDocViewer*, TFormControlObj*, const std::u16string& m) {
    log.push_back("blur " + QString::fromStdU16String(m).toStdString());
  };
  // The first control may take the focus while the page loads: that is not reported.
  Load(u"<input name=b><input name=a onfocus=F onchange=C onblur=B>");
  EXPECT_TRUE(log.empty());
  viewer->activateWindow();
  widget<QLineEdit>(1)->setFocus();
  QApplication::processEvents();
  QTest::keyClicks(widget<QLineEdit>(1), "x");
  widget<QLineEdit>(0)->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(log, (Strings{"focus F", "change C", "blur B"}));
}

TEST_F(FormViewerTest, ProgressAndMeter) {
  Load(u"<progress></progress><progress value=40 max=200></progress>"
       u"<meter low=30 high=70 value=50></meter><meter low=30 high=70 value=10></meter>"
       u"<meter low=30 high=70 value=90></meter>");
  auto bars = Embedded<TControlObj>();
  ASSERT_EQ(bars.size(), 5u);
  auto* busy = qobject_cast<QProgressBar*>(NativeWidget(bars[0]->GetControl()));
  auto* fixed = qobject_cast<QProgressBar*>(NativeWidget(bars[1]->GetControl()));
  ASSERT_TRUE(busy && fixed);
  EXPECT_EQ(busy->minimum(), 0);
  EXPECT_EQ(busy->maximum(), 0);
  EXPECT_EQ(fixed->maximum(), 200);
  EXPECT_EQ(fixed->value(), 40);
  const TColor expected[] = {0xFF0000, 0x0000FF, 0x00FFFF};  // blue, red, yellow
  for (int i = 0; i < 3; ++i) {
    auto* m = qobject_cast<ThvMeter*>(NativeWidget(bars[static_cast<size_t>(2 + i)]->GetControl()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->BarColor(), expected[i]) << i;
  }
  EXPECT_TRUE(busy->isVisible());
  EXPECT_EQ(busy->size(), QSize(100, 20));
}

// A bar the host hides stays hidden however often the page is painted or scrolled, whether the host hid it
// on the page or while it was scrolled out of sight; a bar the host left shown comes back when it is drawn
// again. A panel the host hides (through the panel) likewise.
TEST_F(FormViewerTest, ABarTheHostHidesStaysHidden) {
  std::u16string page =
      u"<p><progress value=10></progress> <meter value=40></meter> "
      u"<progress value=20></progress> <meter value=60></meter> <panel></panel> <panel></panel></p>";
  for (int i = 0; i < 60; ++i) page += u"<p>line " + test::U16(std::to_string(i)) + u"</p>";
  for (const bool whileAway : {false, true}) {
    SCOPED_TRACE(whileAway ? "hidden while out of sight" : "hidden on the page");
    Load(page);
    const auto nodes = Embedded<TControlObj>();
    ASSERT_EQ(nodes.size(), 6u);
    const auto window = [&](size_t i) { return NativeWidget(nodes[i]->GetControl()); };
    // Shown, and where the page is seen.
    const auto inSight = [&](size_t i) {
      return window(i)->isVisible() && viewer->PaintPanel()->rect().intersects(window(i)->geometry());
    };
    for (size_t i = 0; i < nodes.size(); ++i) ASSERT_TRUE(inSight(i)) << i;
    // The host hides the first progress bar, the first meter and the first panel.
    const auto hostHidden = [](size_t i) { return i == 0 || i == 1 || i == 4; };
    const auto hide = [&](bool hidden) {
      window(0)->setVisible(!hidden);
      window(1)->setVisible(!hidden);
      qobject_cast<ThvPanel*>(window(4))->SetVisible(!hidden);
    };
    const auto expectShown = [&](const char* when) {
      for (size_t i = 0; i < nodes.size(); ++i) {
        if (hostHidden(i))
          EXPECT_FALSE(window(i)->isVisible()) << when << ", window " << i;
        else
          EXPECT_TRUE(inSight(i)) << when << ", window " << i;
      }
    };
    if (!whileAway) {
      hide(true);
      Paint();
      expectShown("painted again");
    }
    viewer->SetVScrollBarPosition(viewer->VScrollBarRange());
    Paint();
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_FALSE(inSight(i)) << "scrolled away, window " << i;
    if (whileAway) hide(true);
    viewer->SetVScrollBarPosition(0);
    Paint();
    expectShown("scrolled back");
    Paint();
    expectShown("painted once more");
    // Shown again by the host, they are shown on the page.
    hide(false);
    Paint();
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_TRUE(inSight(i)) << "shown again, window " << i;
  }
}

// A host that holds a meter's window writes its limits, colours and position there: the bar is painted in the
// colour they give, the node reads the same values, a limit the range refuses changes nothing, and the node's
// own writes reach the same window.
TEST_F(FormViewerTest, AHostWritesAMetersLimitsOnItsWindow) {
  Load(u"<meter low=30 high=70 value=50></meter><meter min=10 max=5 value=7></meter>");
  TMeterObj* node = Embedded<TMeterObj>().at(0);
  auto* m = qobject_cast<ThvMeter*>(NativeWidget(node->GetControl()));
  ASSERT_NE(m, nullptr);
  const auto painted = [m] { return m->palette().color(QPalette::Highlight); };
  const QColor blue(0, 0, 255), red(255, 0, 0), yellow(255, 255, 0), green(0, 255, 0), grey(128, 128, 128);
  EXPECT_EQ(m->Low(), 30);
  EXPECT_EQ(m->High(), 70);
  EXPECT_EQ(painted(), blue);
  m->SetLow(60);  // 50 now lies below the low limit
  EXPECT_EQ(node->State().Low(), 60);
  EXPECT_EQ(painted(), red);
  m->SetLowColor(0x00FF00);
  EXPECT_EQ(painted(), green);
  m->SetHigh(40);   // not above the low limit: refused
  m->SetHigh(100);  // not below the maximum: refused
  EXPECT_EQ(m->High(), 70);
  m->SetPosition(95);
  EXPECT_EQ(m->value(), 95);
  EXPECT_EQ(painted(), yellow);
  m->SetHighColor(0x808080);
  EXPECT_EQ(painted(), grey);
  m->SetOptimum(20);
  EXPECT_EQ(node->State().Optimum(), 20);
  EXPECT_EQ(painted(), grey);
  node->SetPosition(65);
  EXPECT_EQ(m->Position(), 65);
  EXPECT_EQ(m->value(), 65);
  EXPECT_EQ(painted(), blue);
  m->SetPosition(250);  // the bar stops at its maximum
  EXPECT_EQ(m->value(), 100);
  EXPECT_EQ(node->GetControl()->BarColor(), TColor{0x808080});
  // A meter whose maximum is not above its minimum stays empty whatever the host writes.
  auto* empty = qobject_cast<ThvMeter*>(NativeWidget(Embedded<TMeterObj>().at(1)->GetControl()));
  ASSERT_NE(empty, nullptr);
  empty->SetPosition(12);
  EXPECT_EQ(empty->value(), empty->minimum());
}

// A meter's range lives in its bar: a host that widens the bar has the limits and the position measured
// against the wider range, and a range written to the meter is the bar's.
TEST_F(FormViewerTest, AMetersRangeIsItsBars) {
  Load(u"<meter min=0 max=100 value=50></meter>");
  TMeterObj* node = Embedded<TMeterObj>().at(0);
  auto* m = qobject_cast<ThvMeter*>(NativeWidget(node->GetControl()));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->maximum(), 100);
  m->setMaximum(200);
  EXPECT_EQ(node->State().Max(), 200);
  m->SetHigh(150);  // below the bar's maximum now
  EXPECT_EQ(m->High(), 150);
  m->SetPosition(180);
  EXPECT_EQ(m->value(), 180);
  EXPECT_EQ(m->BarColor(), TColor{0x00FFFF});  // above the high limit: yellow
  m->SetMax(120);
  EXPECT_EQ(m->maximum(), 120);
  EXPECT_EQ(m->value(), 120);
  m->SetMin(20);
  EXPECT_EQ(m->minimum(), 20);
  EXPECT_EQ(node->State().Min(), 20);
  // No room between the ends: the bar stays empty, and is not the busy one.
  m->SetRange(50, 50);
  EXPECT_EQ(m->Max(), m->Min());
  EXPECT_LT(m->minimum(), m->maximum());
  EXPECT_EQ(m->value(), m->minimum());
}

// Whatever a host does to a meter's bar (its range through the meter or the bar, its value), the meter has one
// position: Position, the node's state, the painted colour and the bar itself all show it. Each bar is compared,
// as painted, with a meter the page gives that range, position and limits.
TEST_F(FormViewerTest, AMetersPositionIsWhatItsBarShowsAfterTheHostChangesIt) {
  struct Case {
    const char16_t* page;
    void (*host)(ThvMeter&);
    double position;
    const char16_t* like;
  };
  const Case cases[] = {
      // A value past the maximum fills the bar: a wider range leaves it where it was shown.
      {u"<meter low=30 high=70 value=150></meter>", [](ThvMeter& m) { m.setMaximum(200); }, 100,
       u"<meter max=200 low=30 high=70 value=100></meter>"},
      {u"<meter low=30 high=70 value=150></meter>",
       [](ThvMeter& m) {
         m.setMaximum(200);
         m.SetHigh(120);
       },
       100, u"<meter max=200 low=30 high=120 value=100></meter>"},
      // A narrower range moves the value to its nearer end.
      {u"<meter low=30 high=70 value=90></meter>", [](ThvMeter& m) { m.setMaximum(40); }, 40,
       u"<meter max=40 low=30 value=40></meter>"},
      {u"<meter low=30 high=70 value=10></meter>", [](ThvMeter& m) { m.setMinimum(20); }, 20,
       u"<meter min=20 low=30 high=70 value=20></meter>"},
      {u"<meter low=30 high=70 value=50></meter>", [](ThvMeter& m) { m.setRange(0, 40); }, 40,
       u"<meter max=40 low=30 value=40></meter>"},
      {u"<meter low=30 high=70 value=50></meter>", [](ThvMeter& m) { m.SetMax(45); }, 45,
       u"<meter max=45 low=30 value=45></meter>"},
      // The host writes the bar's value itself.
      {u"<meter low=30 high=70 value=50></meter>", [](ThvMeter& m) { m.setValue(90); }, 90,
       u"<meter low=30 high=70 value=90></meter>"},
  };
  std::u16string page;
  for (const Case& c : cases) page += std::u16string(c.page) + c.like + u"<br>";
  Load(page);
  const auto meters = Embedded<TMeterObj>();
  ASSERT_EQ(meters.size(), std::size(cases) * 2);
  const auto bar = [&](size_t i) { return qobject_cast<ThvMeter*>(NativeWidget(meters[i]->GetControl())); };
  const auto picture = [](ThvMeter* m) { return m->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = QString::fromStdU16String(cases[i].page).toStdString() + " " + std::to_string(i);
    ThvMeter* m = bar(2 * i);
    ThvMeter* like = bar(2 * i + 1);
    ASSERT_TRUE(m && like) << name;
    cases[i].host(*m);
    EXPECT_EQ(m->Position(), cases[i].position) << name;
    EXPECT_EQ(meters[2 * i]->State().Position(), cases[i].position) << name;
    EXPECT_EQ(m->BarColor(), like->BarColor()) << name;
    EXPECT_TRUE(picture(m) == picture(like)) << name;
    EXPECT_EQ(m->ShownColor(), like->ShownColor()) << name;
  }
}

// Qt empties a bar whose new range no longer holds its value when the range is written to the plain bar: the
// meter then reads its minimum, and the bar is painted in the colour that position has.
TEST_F(FormViewerTest, AMeterQtEmptiedReadsItsMinimum) {
  Load(u"<meter low=30 high=70 value=90></meter>");
  TMeterObj* node = Embedded<TMeterObj>().at(0);
  auto* m = qobject_cast<ThvMeter*>(NativeWidget(node->GetControl()));
  ASSERT_NE(m, nullptr);
  static_cast<QProgressBar*>(m)->setMaximum(40);
  EXPECT_EQ(m->Position(), 0);
  EXPECT_EQ(node->State().Position(), 0);
  m->grab();
  EXPECT_EQ(m->palette().color(QPalette::Highlight), QColor(255, 0, 0));  // below the low limit: red
  node->SetPosition(35);
  EXPECT_EQ(m->value(), 35);
  EXPECT_EQ(m->palette().color(QPalette::Highlight), QColor(0, 0, 255));
}

// A host that drives a meter's bar with its own control (a spin box wired to the bar's value) reads the colour
// of each new value at once, from the bar's palette and ShownColor, before the bar is painted again: while the
// page is shown (a step of one that moves no pixel of the bar repaints nothing) and while it is hidden.
TEST_F(FormViewerTest, AMetersColourFollowsTheValueAHostWritesBeforeItIsPainted) {
  Load(u"<meter low=30 high=70 value=50></meter>");
  auto* m = qobject_cast<ThvMeter*>(NativeWidget(Embedded<TMeterObj>().at(0)->GetControl()));
  ASSERT_NE(m, nullptr);
  QSpinBox spin;
  spin.setRange(0, 100);
  spin.setValue(50);
  QObject::connect(&spin, &QSpinBox::valueChanged, m, &QProgressBar::setValue);
  const QColor red(255, 0, 0), yellow(255, 255, 0), blue(0, 0, 255);
  const std::pair<int, QColor> cases[] = {
      {10, red}, {90, yellow}, {50, blue}, {29, red}, {30, blue}, {71, yellow}, {70, blue},
  };
  for (const bool shown : {true, false}) {
    viewer->setVisible(shown);
    for (const auto& [value, colour] : cases) {
      SCOPED_TRACE(std::to_string(value) + (shown ? " shown" : " hidden"));
      spin.setValue(value);
      ASSERT_EQ(m->value(), value);
      EXPECT_EQ(m->palette().color(QPalette::Highlight), colour);
      EXPECT_EQ(m->ShownColor(), static_cast<TColor>(colour.red() | colour.green() << 8 | colour.blue() << 16));
    }
  }
}

// A print copy of a meter keeps the range and position its bar shows, not what the page once said.
TEST_F(FormViewerTest, AMetersCopyKeepsWhatItsBarShows) {
  Load(u"<meter low=30 high=70 value=150></meter>");
  TMeterObj* node = Embedded<TMeterObj>().at(0);
  auto* m = qobject_cast<ThvMeter*>(NativeWidget(node->GetControl()));
  ASSERT_NE(m, nullptr);
  m->setMaximum(200);
  const auto copy = node->Clone(node->FOwnerCell);
  const auto* meter = dynamic_cast<TMeterObj*>(copy.get());
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->State().Max(), 200);
  EXPECT_EQ(meter->State().Position(), 100);
  EXPECT_EQ(meter->State().BarColor(), TColor{0x00FFFF});  // 100: above the high limit
}

// A bar shows its value within its range: a value past the maximum fills it, one below the minimum leaves it
// empty, and a maximum of 0 or less is no busy bar (a progress bar then runs to 1, so any value above 0 fills
// it, as a browser shows it; a meter whose maximum is not above its minimum stays empty). Each bar is compared,
// as painted, with the bar it must look like.
TEST_F(FormViewerTest, BarsShowValuesOutsideTheirRangeAtTheRangesEnds) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"<progress value=250 max=200></progress>", u"<progress value=200 max=200></progress>"},
      {u"<progress value=-7 max=200></progress>", u"<progress value=0 max=200></progress>"},
      {u"<progress value=0 max=0></progress>", u"<progress value=0 max=1></progress>"},
      {u"<progress value=30 max=-5></progress>", u"<progress value=1 max=1></progress>"},
      {u"<progress value=40 max=0></progress>", u"<progress value=1 max=1></progress>"},
      {u"<meter value=150></meter>", u"<meter value=100></meter>"},
      {u"<meter value=-5></meter>", u"<meter value=0></meter>"},
      {u"<meter low=30 high=70 value=150 max=90></meter>", u"<meter low=30 high=70 value=90 max=90></meter>"},
      {u"<meter min=0 max=0 value=0></meter>", u"<meter value=0></meter>"},
      {u"<meter min=10 max=5 value=7></meter>", u"<meter value=0></meter>"},
  };
  std::u16string page;
  for (const auto& [shown, like] : cases) page += shown + like + u"<br>";
  page += u"<progress value=0 max=10></progress><progress value=10 max=10></progress>";
  Load(page);
  const auto bars = Embedded<TControlObj>();
  ASSERT_EQ(bars.size(), std::size(cases) * 2 + 2);
  auto picture = [&](size_t i) {
    auto* b = qobject_cast<QProgressBar*>(NativeWidget(bars[i]->GetControl()));
    return b ? b->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
  };
  // The two ends look apart, so a bar that looks like one of them shows that end.
  ASSERT_FALSE(picture(bars.size() - 2) == picture(bars.size() - 1));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const QImage shown = picture(2 * i), like = picture(2 * i + 1);
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown == like) << QString::fromStdU16String(cases[i].first).toStdString();
  }
}

TEST_F(FormViewerTest, PanelsTheHostHides) {
  Strings log;
  viewer->Forms().OnPanelCreate = [&](TDocViewer*, const std::u16string& name, const std::u16string& type,
                                      const std::u16string& src, ThvPanel* panel) {
    log.push_back(QString::fromStdU16String(name + u"," + type + u"," + src).toStdString());
    if (name == u"hide") panel->SetVisible(false);
  };
  Load(u"<panel name=show type=t src=s border=25></panel><panel name=hide></panel>");
  auto panels = Embedded<TPanelObj>();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(log, (Strings{"show,t,s", "hide,,"}));
  EXPECT_TRUE(NativeWidget(panels[0]->GetControl())->isVisible());
  EXPECT_FALSE(NativeWidget(panels[1]->GetControl())->isVisible());
  EXPECT_EQ(panels[0]->BorderWidth, 10);
  // A host finds a panel by its name.
  EXPECT_EQ(viewer->PaintPanel()->findChild<ThvPanel*>("show"), NativeWidget(panels[0]->GetControl()));
}

// A host colours its panel as it colours any window, through the panel's palette or its style sheet, when the
// panel is made or later: the printed box of each panel is filled with the colour that panel shows on screen.
TEST_F(FormViewerTest, APrintedPanelHasTheColourTheHostGaveIt) {
  struct Case {
    const char* how;
    bool later;  // after the page is shown, not in the panel-create event
    void (*colour)(ThvPanel&);
  };
  const Case cases[] = {
      {"palette, when made", false,
       [](ThvPanel& p) {
         QPalette pal = p.palette();
         pal.setColor(QPalette::Window, QColor(0, 160, 0));
         p.setPalette(pal);
       }},
      {"style sheet, when made", false, [](ThvPanel& p) { p.setStyleSheet("background-color: rgb(40, 60, 200)"); }},
      {"palette, later", true,
       [](ThvPanel& p) {
         QPalette pal = p.palette();
         pal.setColor(QPalette::Window, QColor(200, 120, 0));
         p.setPalette(pal);
       }},
      {"style sheet, later", true, [](ThvPanel& p) { p.setStyleSheet("background-color: #a020a0"); }},
  };
  viewer->Forms().OnPanelCreate = [&](TDocViewer*, const std::u16string& name, const std::u16string&,
                                      const std::u16string&, ThvPanel* panel) {
    const Case& c = cases[name[0] - u'0'];
    if (!c.later) c.colour(*panel);
  };
  std::u16string page = u"<p>";
  for (size_t i = 0; i < std::size(cases); ++i)
    page += u"<panel name=" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u" width=60 height=30></panel> ";
  Load(page + u"</p>");
  const auto panels = Embedded<TPanelObj>();
  ASSERT_EQ(panels.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].later) cases[i].colour(*qobject_cast<ThvPanel*>(NativeWidget(panels[i]->GetControl())));
  Paint();
  std::unique_ptr<ThtDocument> copy;
  const QImage paper = PaintCopy(copy, 100);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].how);
    auto* panel = qobject_cast<ThvPanel*>(NativeWidget(panels[i]->GetControl()));
    ASSERT_NE(panel, nullptr);
    const QRgb shown = panel->grab().toImage().pixel(30, 15);
    ASSERT_NE(shown, qRgb(255, 255, 255));  // the host's colour is on the screen
    int filled = 0;
    for (int y = 0; y < paper.height(); ++y)
      for (int x = 0; x < paper.width(); ++x) filled += (paper.pixel(x, y) & 0xFFFFFF) == (shown & 0xFFFFFF);
    // The box inside its one-pixel outline.
    EXPECT_GE(filled, 58 * 28);
    EXPECT_LE(filled, 60 * 30);
  }
}

// A panel is shown or hidden in one place: whichever of the panel window and the panel's node the host writes
// Visible on, the last write holds on screen once the page is painted, both read it back, and a print copy made
// afterwards paints the panel through the host exactly when it is shown.
TEST_F(FormViewerTest, APanelIsShownAsTheLastVisibleWriteSays) {
  enum By { kNode, kWindow };
  using Writes = std::vector<std::pair<By, bool>>;
  const Writes cases[] = {
      {{kNode, false}, {kWindow, true}},
      {{kWindow, false}, {kNode, true}},
      {{kNode, false}},
      {{kWindow, false}},
      {{kWindow, false}, {kNode, false}, {kWindow, true}},
      {{kNode, false}, {kWindow, true}, {kNode, false}},
  };
  std::vector<ThvPanel*> printed;
  viewer->Forms().OnPanelPrint = [&](TDocViewer*, ThvPanel* panel, QImage& bitmap) {
    printed.push_back(panel);
    bitmap.fill(Qt::red);
  };
  std::u16string page = u"<p>";
  for (size_t i = 0; i < std::size(cases); ++i) page += u"<panel width=40 height=20></panel> ";
  Load(page + u"</p>");
  const auto panels = Embedded<TPanelObj>();
  ASSERT_EQ(panels.size(), std::size(cases));
  const auto window = [&](size_t i) { return qobject_cast<ThvPanel*>(NativeWidget(panels[i]->GetControl())); };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_NE(window(i), nullptr);
    for (const auto& [by, value] : cases[i]) {
      if (by == kNode)
        panels[i]->SetVisible(value);
      else
        window(i)->SetVisible(value);
      Paint();
    }
  }
  std::unique_ptr<ThtDocument> copy;
  PaintCopy(copy, 100);
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string writes;
    for (const auto& [by, value] : cases[i])
      writes += std::string(by == kNode ? "node " : "window ") + (value ? "shown; " : "hidden; ");
    SCOPED_TRACE(writes);
    const bool shown = cases[i].back().second;
    EXPECT_EQ(panels[i]->Visible(), shown);
    EXPECT_EQ(window(i)->Visible(), shown);
    EXPECT_EQ(window(i)->isVisible(), shown);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), window(i)), shown ? 1 : 0);
  }
}

// A panel has a single border of its own whatever its border attribute says: the attribute is the object's
// border (NoBorder, BorderWidth), and each panel looks on screen as a panel without the attribute does.
TEST_F(FormViewerTest, APanelKeepsItsOwnBorderWhateverItsBorderAttribute) {
  struct Case {
    const char16_t* attribute;
    bool noBorder;
    int borderWidth;
  };
  const Case cases[] = {{u"border=0", true, 0}, {u"border=1", false, 1}, {u"border=25", false, 10}};
  std::u16string page = u"<p><panel width=60 height=30></panel> ";
  for (const Case& c : cases) page += u"<panel " + std::u16string(c.attribute) + u" width=60 height=30></panel> ";
  Load(page + u"</p>");
  const auto panels = Embedded<TPanelObj>();
  ASSERT_EQ(panels.size(), std::size(cases) + 1);
  const auto picture = [&](size_t i) { return NativeWidget(panels[i]->GetControl())->grab().toImage(); };
  const QImage plain = picture(0);
  ASSERT_EQ(plain.size(), QSize(60, 30));
  ASSERT_NE(plain.pixel(0, 15), plain.pixel(30, 15));  // the plain panel's border
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(QString::fromStdU16String(cases[i].attribute).toStdString());
    EXPECT_EQ(panels[i + 1]->NoBorder, cases[i].noBorder);
    EXPECT_EQ(panels[i + 1]->BorderWidth, cases[i].borderWidth);
    EXPECT_TRUE(picture(i + 1) == plain);
  }
}

TEST_F(FormViewerTest, ObjectTagWithAPanel) {
  Strings seen;
  viewer->Forms().OnObjectTag = [&](TDocViewer*, ThvPanel* panel, const std::vector<std::u16string>& attrs,
                                    const std::vector<std::u16string>& params, bool& want) {
    seen = U8(attrs);
    for (const auto& p : U8(params)) seen.push_back(p);
    want = panel != nullptr;
  };
  Load(u"<object type=app/x width=50 height=40><param name=a value=1>fallback</object>after");
  EXPECT_EQ(seen, (Strings{"TYPE=app/x", "WIDTH=50", "HEIGHT=40", "a=1"}));
  ASSERT_EQ(Embedded<TPanelObj>().size(), 1u);
  viewer->SelectAll();
  EXPECT_EQ(QString::fromStdU16String(viewer->SelText()).trimmed(), "after");
}

// With no object handler the tag is passed over: no panel, and its content (white space included, the PARAM
// tags left out) reads as the browser shows it. A handler assigned later takes the object tags from then on.
TEST_F(FormViewerTest, ObjectTagWithoutAHandlerShowsItsContent) {
  const std::u16string page =
      u"<p>before<object data=\"y.swf\"> fallback text</object>after</p>"
      u"<p>before<object data=\"y.swf\"><param name=a value=1> fallback2</object>after</p>";
  Load(page);
  EXPECT_TRUE(Embedded<TPanelObj>().empty());
  viewer->SelectAll();
  EXPECT_EQ(QString::fromStdU16String(viewer->SelText()).simplified().toStdString(),
            "before fallback textafter before fallback2after");

  bool asked = false;
  viewer->Forms().OnObjectTag = [&](TDocViewer*, ThvPanel*, const std::vector<std::u16string>&,
                                    const std::vector<std::u16string>&, bool& want) {
    asked = true;
    want = true;
  };
  Load(page);
  EXPECT_TRUE(asked);
  EXPECT_EQ(Embedded<TPanelObj>().size(), 2u);
  viewer->SelectAll();
  EXPECT_EQ(QString::fromStdU16String(viewer->SelText()).simplified().toStdString(), "beforeafter beforeafter");
}

TEST_F(FormViewerTest, InlineFramesLoadOnceAndNestAtMostEightDeep) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto write = [&](const QString& name, const QByteArray& text) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write("inner.htm", "<p>inner page</p>");
  write("self.htm", "<p>self</p><iframe src=self.htm></iframe>");
  write("outer.htm", "<iframe src=inner.htm width=200 height=80></iframe><iframe></iframe>");
  viewer->LoadFromFile(dir.filePath("outer.htm").toStdU16String());
  Paint();
  auto frames = Embedded<TFrameObj>();
  ASSERT_EQ(frames.size(), 2u);
  auto* inner = qobject_cast<TDocViewer*>(NativeWidget(frames[0]->GetControl()));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(QString::fromStdU16String(inner->CurrentFile()), dir.filePath("inner.htm"));
  EXPECT_FALSE(inner->isVisible());
  EXPECT_EQ(inner->x(), -4000);
  EXPECT_EQ(inner->Forms().FrameLevel(), 1);
  auto* empty = qobject_cast<TDocViewer*>(NativeWidget(frames[1]->GetControl()));
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->CurrentFile().empty());
  // The frame's page is painted into the outer page.
  const QImage shot = viewer->PaintPanel()->grab().toImage();
  bool ink = false;
  for (int y = frames[0]->DrawYY; y < frames[0]->DrawYY + 40 && !ink; ++y)
    for (int x = frames[0]->DrawXX; x < frames[0]->DrawXX + 150 && !ink; ++x)
      ink = qGray(shot.pixel(x, y)) < 100;
  EXPECT_TRUE(ink);

  // A page that frames itself: eight nested viewers, the deepest frame stays empty.
  viewer->LoadFromFile(dir.filePath("self.htm").toStdU16String());
  int depth = 0;
  TDocViewer* v = viewer.get();
  for (;;) {
    auto list = v->Document().Forms->PanelList;
    if (list.empty()) break;
    auto* next = qobject_cast<TDocViewer*>(NativeWidget(static_cast<TFrameObj*>(list[0])->GetControl()));
    if (!next || next->CurrentFile().empty()) break;
    v = next;
    ++depth;
  }
  EXPECT_EQ(depth, TViewerForms::kMaxFrameNesting);
}

// A host that makes the frames' viewers itself nests them no deeper than the viewer's own, whether its viewers
// come with the owner as parent or with none (the frame puts them on its owner). Two pages that frame each other
// would otherwise nest without end.
TEST_F(FormViewerTest, TheHostsFrameViewersNestNoDeeperThanTheViewersOwn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto write = [&](const QString& name, const QByteArray& text) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write("a.htm", "<p>a</p><iframe src=b.htm></iframe>");
  write("b.htm", "<p>b</p><iframe src=a.htm></iframe>");
  for (const bool withParent : {true, false}) {
    SCOPED_TRACE(withParent ? "the owner as parent" : "no parent");
    int made = 0;
    TViewerForms::TCreateIFrameControlEvent handler;
    handler = [&](TDocViewer*, QWidget* owner) -> TDocViewer* {
      // Far past the limit the host gives up (the viewer then makes its own), so a fault fails here rather than
      // running out of stack.
      if (made >= 4 * TViewerForms::kMaxFrameNesting) return nullptr;
      ++made;
      auto* v = new TDocViewer(withParent ? owner : nullptr);
      v->Forms().OnCreateIFrameControl = handler;
      return v;
    };
    viewer->Forms().OnCreateIFrameControl = handler;
    viewer->LoadFromFile(dir.filePath("a.htm").toStdU16String());
    // The limit of pages loaded in frames, and below the deepest one an empty frame.
    EXPECT_LE(made, TViewerForms::kMaxFrameNesting + 1);
    int depth = 0;
    TDocViewer* v = viewer.get();
    for (;;) {
      auto list = v->Document().Forms->PanelList;
      if (list.empty()) break;
      auto* next = qobject_cast<TDocViewer*>(NativeWidget(static_cast<TFrameObj*>(list[0])->GetControl()));
      if (!next || next->CurrentFile().empty()) break;
      v = next;
      ++depth;
    }
    EXPECT_EQ(depth, TViewerForms::kMaxFrameNesting);
    viewer->Forms().OnCreateIFrameControl = nullptr;
    viewer->Clear();
  }
}

// A frame shows its page, never the window of its viewer, which sits out of sight: a page longer than the
// frame gets no scroll bar in the picture (one there would take no clicks), on screen or on paper, and the
// picture follows the viewer's scroll position.
TEST_F(FormViewerTest, AFramePaintsItsPageWithoutItsViewersScrollBar) {
  std::u16string lines;
  for (int i = 0; i < 100; ++i) lines += u"<p>line " + QString::number(i).toStdU16String() + u"</p>";
  Load(u"<body style='margin:0'><iframe src=\"source:<body bgcolor=white>" + lines +
       u"\" width=200 height=80 frameborder=0></iframe></body>");
  auto frames = Embedded<TFrameObj>();
  ASSERT_EQ(frames.size(), 1u);
  auto* inner = qobject_cast<TDocViewer*>(NativeWidget(frames[0]->GetControl()));
  ASSERT_NE(inner, nullptr);
  ASSERT_GT(inner->VScrollBarRange(), 80);  // the page is longer than the frame
  const QRect frame(frames[0]->DrawXX, frames[0]->DrawYY, frames[0]->GetClientWidth(), frames[0]->GetClientHeight());
  ASSERT_EQ(frame.size(), QSize(200, 80));
  // The frame's right edge is the page's white background from top to bottom; its left shows text.
  auto check = [&](const QImage& picture, const char* where) {
    int marks = 0, ink = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y) {
      for (int x = frame.right() - 20; x <= frame.right(); ++x)
        if (picture.pixel(x, y) != qRgb(255, 255, 255)) ++marks;
      for (int x = frame.left(); x < frame.left() + 60; ++x)
        if (qGray(picture.pixel(x, y)) < 100) ++ink;
    }
    EXPECT_EQ(marks, 0) << where;
    EXPECT_GT(ink, 0) << where;
  };
  const QImage top = viewer->PaintPanel()->grab().toImage().copy(frame);
  check(viewer->PaintPanel()->grab().toImage(), "on screen");
  std::unique_ptr<ThtDocument> copy;
  check(PaintCopy(copy, 200), "on paper");
  copy.reset();

  inner->SetVScrollBarPosition(inner->VScrollBarRange());
  Paint();
  const QImage shot = viewer->PaintPanel()->grab().toImage();
  check(shot, "scrolled");
  EXPECT_FALSE(shot.copy(frame) == top);
}

// Printing a page lays out a copy at the paper's width, where a frame half the page wide is wider than on
// screen. The printed frame shows its page, laid out at the printed frame's width; the frame on screen keeps
// its size, its scroll position and its picture, and the next step of its scrolling goes on from where it was.
TEST_F(FormViewerTest, PrintingAPageLeavesItsFrameOnScreenAsItWas) {
  std::u16string lines;
  for (int i = 0; i < 100; ++i)
    lines += u"<p>line " + QString::number(i).toStdU16String() + u" and some more words, and more words still</p>";
  Load(u"<body style='margin:0'><iframe src=\"source:<body bgcolor=white>" + lines +
       u"\" width=50% height=80 frameborder=0></iframe></body>");
  auto frames = Embedded<TFrameObj>();
  ASSERT_EQ(frames.size(), 1u);
  auto* inner = qobject_cast<TDocViewer*>(NativeWidget(frames[0]->GetControl()));
  ASSERT_NE(inner, nullptr);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::unique_ptr<QPrinter> system = test::PdfPrinter(dir.filePath("system.pdf"));
  SetSystemPrinterSource([&] { return system.get(); });
  struct PutBack {
    ~PutBack() { SetSystemPrinterSource(nullptr); }
  } putBack;
  // The frame's viewer, out of sight, takes the frame's size when the window is first drawn.
  viewer->PaintPanel()->grab();
  inner->SetVScrollBarPosition(1500);
  Paint();
  const QSize size = inner->size();
  const int position = inner->VScrollBarPosition(), range = inner->VScrollBarRange();
  ASSERT_EQ(position, 1500);
  const QImage shown = viewer->PaintPanel()->grab().toImage();
  // Where one step down takes the frame from here, and what the window shows then.
  inner->VScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Paint();
  const int stepped = inner->VScrollBarPosition();
  ASSERT_GT(stepped, position);
  const QImage steppedShot = viewer->PaintPanel()->grab().toImage();
  ASSERT_FALSE(steppedShot == shown);
  inner->SetVScrollBarPosition(position);
  Paint();
  ASSERT_TRUE(viewer->PaintPanel()->grab().toImage() == shown);

  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "print preview" : "picture of the page");
    if (preview) {
      TMetaFilePrinter printer;
      EXPECT_GE(viewer->Printing().PrintPreview(&printer, false), 1);
    } else {
      // Twice the window's width: the printed frame is 600 pixels wide, and its page fills it.
      const auto picture = viewer->Printing().MakeBitmap(0, 1200, 1200, 300);
      ASSERT_TRUE(picture);
      const QImage image = picture->convertToFormat(QImage::Format_RGB32);
      int left = 0, right = 0;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 600; ++x)
          if (qGray(image.pixel(x, y)) < 100) ++(x < size.width() ? left : right);
      EXPECT_GT(left, 0);
      EXPECT_GT(right, 0) << "the frame's page laid out at the printed frame's width";
    }
    EXPECT_EQ(inner->width(), size.width());
    EXPECT_EQ(inner->height(), size.height());
    // The window drawn again, into a picture and on screen, shows the frame where it was.
    for (const bool repaint : {false, true}) {
      if (repaint) Paint();
      const QImage after = viewer->PaintPanel()->grab().toImage();
      EXPECT_EQ(inner->width(), size.width()) << repaint;
      EXPECT_EQ(inner->VScrollBarPosition(), position) << repaint;
      EXPECT_EQ(inner->VScrollBarRange(), range) << repaint;
      EXPECT_TRUE(after == shown) << repaint;
    }
  }
  inner->VScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Paint();
  EXPECT_EQ(inner->VScrollBarPosition(), stepped);
  EXPECT_TRUE(viewer->PaintPanel()->grab().toImage() == steppedShot);
}

// The printed frame's page is laid out wider, so it is shorter than on screen: wherever the user scrolled the
// frame, from the top to the very end, the printed frame shows that part of its page (some of the lines the
// window shows), never the empty space past the printed page's end, and the frame on screen stays as it was.
TEST_F(FormViewerTest, APrintedFrameShowsThePartOfItsPageTheWindowShows) {
  // Every paragraph in a blue of its own, so that a fully inked pixel names its paragraph.
  std::u16string lines;
  for (int i = 0; i < 100; ++i)
    lines += u"<p style='color:#0000" + QString::asprintf("%02x", 2 * i).toStdU16String() + u"'>line " +
             QString::number(i).toStdU16String() + u" and some more words, and more words still</p>";
  Load(u"<body style='margin:0'><iframe src=\"source:<body bgcolor=white>" + lines +
       u"\" width=50% height=80 frameborder=0></iframe></body>");
  auto frames = Embedded<TFrameObj>();
  ASSERT_EQ(frames.size(), 1u);
  auto* inner = qobject_cast<TDocViewer*>(NativeWidget(frames[0]->GetControl()));
  ASSERT_NE(inner, nullptr);
  viewer->PaintPanel()->grab();
  const int range = inner->VScrollBarRange();
  ASSERT_GT(range, 1000);
  // The paragraphs a picture of the frame (its top left width x 80 pixels) shows.
  auto paragraphs = [](const QImage& image, int width) {
    std::set<int> r;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < width; ++x) {
        const QRgb p = image.pixel(x, y);
        if (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) < 200) r.insert(qBlue(p) / 2);
      }
    return r;
  };
  std::vector<QImage> printed;
  for (const double share : {0.0, 0.5, 0.9, 1.0}) {
    SCOPED_TRACE(share);
    inner->SetVScrollBarPosition(static_cast<int>(range * share));
    Paint();
    const int position = inner->VScrollBarPosition();
    const QImage shown = viewer->PaintPanel()->grab().toImage();
    const std::set<int> onScreen = paragraphs(shown, inner->width());
    ASSERT_FALSE(onScreen.empty());
    // Twice the window's width: the printed frame is 600 pixels wide.
    const auto picture = viewer->Printing().MakeBitmap(0, 1200, 1200, 300);
    ASSERT_TRUE(picture);
    const QImage image = picture->convertToFormat(QImage::Format_RGB32);
    const std::set<int> onPaper = paragraphs(image, 600);
    EXPECT_FALSE(onPaper.empty()) << "scrolled to " << position;
    std::vector<int> both;
    std::set_intersection(onScreen.begin(), onScreen.end(), onPaper.begin(), onPaper.end(), std::back_inserter(both));
    EXPECT_FALSE(both.empty()) << "scrolled to " << position << ": the window shows paragraphs " << *onScreen.begin()
                               << ".." << *onScreen.rbegin();
    printed.push_back(image.copy(0, 0, 600, 80));
    EXPECT_EQ(inner->VScrollBarPosition(), position);
    EXPECT_TRUE(viewer->PaintPanel()->grab().toImage() == shown);
  }
  // At the very end the printed frame shows the last of its page, as the window does.
  ASSERT_EQ(printed.size(), 4u);
  EXPECT_FALSE(printed[2] == printed[1]);
  EXPECT_TRUE(paragraphs(printed[3], 600).count(99));
}

TEST_F(FormViewerTest, TheHostMayGiveTheFrameViewer) {
  TDocViewer* sender = nullptr;
  QWidget* owner = nullptr;
  TDocViewer* made = nullptr;
  viewer->Forms().OnCreateIFrameControl = [&](TDocViewer* s, QWidget* o) {
    sender = s;
    owner = o;
    made = new TDocViewer(o);
    made->SetDefBackground(0x00FF00);
    return made;
  };
  Load(u"<iframe src=\"source:<p>given</p>\"></iframe>");
  EXPECT_EQ(sender, viewer.get());
  EXPECT_EQ(owner, viewer->PaintPanel());
  auto frames = Embedded<TFrameObj>();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(NativeWidget(frames[0]->GetControl()), made);
  EXPECT_EQ(made->x(), -4000);
  EXPECT_EQ(frames[0]->GetControlColor(), 0x00FF00u);
}

// The host's frame viewer comes with its size: a frame without a size of its own takes it (a viewer of the page's
// own making is 300 x 150), and a width attribute still sets the width.
TEST_F(FormViewerTest, AFrameTakesTheSizeOfTheHostsViewer) {
  struct Row {
    int viewerWidth, viewerHeight;
    const char16_t* frame;
    int width, height;
  };
  const Row rows[] = {
      {400, 200, u"<iframe src=\"source:<p>x</p>\"></iframe>", 400, 200},
      {120, 80, u"<iframe src=\"source:<p>x</p>\"></iframe>", 120, 80},
      {120, 80, u"<iframe></iframe>", 120, 80},
      {400, 200, u"<iframe src=\"source:<p>x</p>\" width=50></iframe>", 50, 200},
      {0, 0, u"<iframe src=\"source:<p>x</p>\"></iframe>", 300, 150},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(QString::fromStdU16String(row.frame).toStdString());
    if (row.viewerWidth > 0)
      viewer->Forms().OnCreateIFrameControl = [&row](TDocViewer*, QWidget* owner) {
        auto* v = new TDocViewer(owner);
        v->resize(row.viewerWidth, row.viewerHeight);
        return v;
      };
    else
      viewer->Forms().OnCreateIFrameControl = nullptr;
    Load(std::u16string(u"<body style='margin:0'>") + row.frame + u"</body>");
    Paint();
    auto frames = Embedded<TFrameObj>();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->SetWidth, row.width);
    EXPECT_EQ(frames[0]->SetHeight, row.height);
    EXPECT_EQ(frames[0]->GetClientWidth(), row.width);
    EXPECT_EQ(frames[0]->GetClientHeight(), row.height);
  }
}

TEST_F(FormViewerTest, APrintCopyPaintsPanelsThroughTheHostAndControlsAsPictures) {
  std::vector<ThvPanel*> printed;
  viewer->Forms().OnPanelCreate = [&](TDocViewer*, const std::u16string& name, const std::u16string&,
                                      const std::u16string&, ThvPanel* panel) {
    if (name == u"hide") panel->SetVisible(false);
  };
  viewer->Forms().OnPanelPrint = [&](TDocViewer* sender, ThvPanel* panel, QImage& bitmap) {
    EXPECT_EQ(sender, viewer.get());
    EXPECT_EQ(panel->size(), bitmap.size());  // the panel takes the printed size meanwhile
    printed.push_back(panel);
    bitmap.fill(Qt::red);
  };
  Load(u"<p><panel name=show width=60 height=30></panel> <panel name=hide width=60 height=30></panel> "
       u"<input name=e value=typed style=\"width:120px\"> <input type=submit value=OK></p>");
  widget<QLineEdit>(0)->setText("copied");
  auto panels = Embedded<TPanelObj>();
  ASSERT_EQ(panels.size(), 2u);
  const QRect before = NativeWidget(panels[0]->GetControl())->geometry();
  std::unique_ptr<ThtDocument> copy;
  const QImage image = PaintCopy(copy, 100);
  image.save(QString::fromStdString(std::string(::testing::TempDir()) + "form_print_copy.png"));
  // Only the shown panel goes through the host, which painted it red; the panel keeps its place and size.
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], NativeWidget(panels[0]->GetControl()));
  EXPECT_EQ(NativeWidget(panels[0]->GetControl())->geometry(), before);
  int red = 0, dark = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 500; ++x) {
      const QRgb p = image.pixel(x, y);
      red += qRed(p) > 200 && qGreen(p) < 50 && qBlue(p) < 50;
      dark += qGray(p) < 100;
    }
  EXPECT_GE(red, 60 * 30 - 200);
  EXPECT_LE(red, 60 * 30 + 200);
  EXPECT_GT(dark, 40);  // the hidden panel's box, the edit's frame and its text
  // The button prints its own window's picture.
  const TFormControlObj* button = control(1);
  const QImage own = NativeWidget(button->TheControl())->grab().toImage();
  const int bx = button->DrawXX, by = button->DrawYY;
  int same = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) same += image.pixel(bx + x, by + y) == own.pixel(x, y);
  EXPECT_GT(same, own.width() * own.height() * 9 / 10);
  // The copy registered nothing and freed nothing of the page.
  copy.reset();
  EXPECT_EQ(forms().FormControlList.size(), 2u);
  EXPECT_EQ(widget<QLineEdit>(0)->text(), "copied");
}

// Rows and sizes count the text inside a window's frame and scroll bars: a text area of three rows shows
// three lines whole, a list of size 3 its three items, a multiple list of 12 options its first 8.
TEST_F(FormViewerTest, TextAreasAndListsShowEveryRowTheyAskFor) {
  std::u16string twelve;
  for (int i = 1; i <= 12; ++i) twelve += u"<option>" + test::U16(std::to_string(i));
  Load(
      u"<textarea rows=3 cols=10>l1\nl2\nl3</textarea> <select size=3><option>a<option>b<option>c</select> "
      u"<select multiple>" +
      twelve + u"</select> <textarea rows=2 cols=5 wrap=off>l1\nl2</textarea>");
  tidewell::test::TempDir dir;
  viewer->grab().save(QString::fromStdString(dir.GrabPath("form_rows.png").string()));
  for (int i : {0, 3}) {
    auto* memo = widget<QPlainTextEdit>(i);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << i;  // every line shows: nothing to scroll to
  }
  auto* three = widget<QListWidget>(1);
  ASSERT_NE(three, nullptr);
  EXPECT_LE(three->visualItemRect(three->item(2)).bottom(), three->viewport()->height() - 1);
  auto* list = widget<QListWidget>(2);
  ASSERT_NE(list, nullptr);
  EXPECT_LE(list->visualItemRect(list->item(7)).bottom(), list->viewport()->height() - 1);
  EXPECT_GE(list->visualItemRect(list->item(8)).top(), list->viewport()->height());
}

// A panel printed without the host's picture is a box with its alt text wrapped inside it.
TEST_F(FormViewerTest, APrintedPanelWrapsItsAltText) {
  Load(u"<panel alt=\"one two three four five six\" width=70 height=80></panel>");
  std::unique_ptr<ThtDocument> copy;
  const QImage image = PaintCopy(copy, 100);
  tidewell::test::TempDir dir;
  image.save(QString::fromStdString(dir.GrabPath("panel_alt_text.png").string()));
  const TPanelObj* panel = Embedded<TPanelObj>().at(0);
  const int left = panel->DrawXX, top = panel->DrawYY;
  // Rows with ink inside the box's edges, in bands: the words take several lines, all inside the box.
  int bands = 0, inkRight = 0;
  bool inBand = false;
  for (int y = top + 2; y < top + 78; ++y) {
    bool ink = false;
    for (int x = left + 2; x < left + 68; ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        ink = true;
        inkRight = std::max(inkRight, x);
      }
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  EXPECT_GE(bands, 2);
  EXPECT_LT(inkRight, left + 65);
}

// A button is as tall as a line of its text and 8 pixels, unless the page asks for more.
TEST_F(FormViewerTest, AButtonIsALineOfTextAndEightPixelsTall) {
  struct Case {
    std::u16string style;
    int height;  // 0: a line of the button's text and 8
  };
  const Case cases[] = {{u"", 0}, {u"height:5px", 0}, {u"height:40px", 40}, {u"font-size:30px", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.style).toStdString());
    Load(u"<input type=button value=Go style=\"" + c.style + u"\">");
    auto* button = widget<QPushButton>(0);
    const QFontMetricsF fm(button->font());
    const int line = static_cast<int>(std::lround(fm.ascent()) + std::lround(fm.descent()));
    EXPECT_EQ(button->height(), c.height ? c.height : line + 8) << line;
  }
}

// A printed drop-down writes its choice from 4 pixels inside its top and lets it reach down to its bottom
// edge: a tall text keeps its descenders, nothing is written below the box.
TEST_F(FormViewerTest, APrintedDropDownsTextReachesItsBottomEdge) {
  Load(u"<body style=\"margin:0\"><select name=s style=\"font-size:20px;height:22px\"><option>jgjgjg</select>");
  const TFormControlObj* select = control(0);
  std::unique_ptr<ThtDocument> copy;
  const QImage paper = PaintCopy(copy, 100);
  tidewell::test::TempDir dir;
  paper.save(QString::fromStdString(dir.GrabPath("printed_drop_down.png").string()));
  const int x1 = select->DrawXX, y1 = select->DrawYY;
  const int w = select->TheControl()->Width(), h = select->TheControl()->Height();
  ASSERT_EQ(h, 22);
  auto inkRows = [&](int from, int to) {
    int ink = 0;
    for (int y = std::max(0, from); y < std::min(paper.height(), to); ++y)
      for (int x = x1 + 4; x < x1 + w - 4; ++x) ink += qGray(paper.pixel(x, y)) < 100;
    return ink;
  };
  EXPECT_GT(inkRows(y1 + 4, y1 + 12), 0);          // the text is there
  EXPECT_GT(inkRows(y1 + h - 4, y1 + h + 1), 0);   // its descenders reach the bottom edge
  EXPECT_EQ(inkRows(y1 + h + 1, y1 + h + 12), 0);  // and stop there
}

// Restoring a list box's choice from history shows the list from its first row, wherever the user scrolled.
TEST_F(FormViewerTest, RestoredListBoxShowsItsFirstRow) {
  Load(
      u"<form><select name=m multiple size=3><option>o0<option>o1<option>o2<option>o3<option>o4<option>o5"
      u"<option>o6<option>o7<option>o8<option>o9</select></form>");
  auto* list = widget<QListWidget>(0);
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  QApplication::processEvents();
  ASSERT_NE(list->itemAt(4, 4), list->item(0));
  SetFormData(*viewer, TFormData{{u"m=o9"}});
  QApplication::processEvents();
  EXPECT_EQ(list->itemAt(4, 4), list->item(0));
  EXPECT_TRUE(list->item(9)->isSelected());
  EXPECT_FALSE(list->item(0)->isSelected());
}

// While the host paints a panel for the paper the panel has the printed size; afterwards it is back in its
// place and size on screen, also when the host moved it or failed. The host's failure reaches whoever asked
// for the picture: no page or picture comes back as if the panel had been painted.
TEST_F(FormViewerTest, APrintedPanelComesBackToItsPlace) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    QSize during;
    int calls = 0;
    viewer->Forms().OnPanelPrint = [&](TDocViewer*, ThvPanel* panel, QImage& bitmap) {
      ++calls;
      during = panel->size();
      panel->setGeometry(3, 3, 200, 150);  // the host lays the panel out for its picture
      if (fails) throw std::runtime_error("no picture");
      bitmap.fill(Qt::red);
    };
    Load(u"<p>text <panel name=p width=60 height=30></panel></p>");
    QWidget* panel = NativeWidget(Embedded<TPanelObj>().at(0)->GetControl());
    panel->resize(90, 45);  // the host resized it on screen
    const QRect before = panel->geometry();
    const auto redIn = [](const QImage& paper) {
      int red = 0;
      for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x) {
          const QRgb p = paper.pixel(x, y);
          red += qRed(p) > 200 && qGreen(p) < 50 && qBlue(p) < 50;
        }
      return red;
    };
    std::unique_ptr<ThtDocument> copy;
    if (fails) {
      EXPECT_THROW(PaintCopy(copy, 100), std::runtime_error);
    } else {
      EXPECT_NEAR(redIn(PaintCopy(copy, 100)), 60 * 30, 200);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(during, QSize(60, 30));
    EXPECT_EQ(panel->geometry(), before);
    // The viewer's picture of its page, made the same way.
    std::unique_ptr<QImage> picture;
    if (fails) {
      EXPECT_THROW(picture = viewer->Printing().MakeBitmap(0, 400, 400, 100), std::runtime_error);
      EXPECT_FALSE(picture);
    } else {
      picture = viewer->Printing().MakeBitmap(0, 400, 400, 100);
      ASSERT_TRUE(picture);
      EXPECT_NEAR(redIn(picture->convertToFormat(QImage::Format_ARGB32)), 60 * 30, 200);
    }
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(panel->geometry(), before);
  }
}

// A panel inside an inline frame reaches the window through a picture of the frame's page, painted by the
// host. On the window a host that fails to paint it leaves only that panel out: the frame, the text and the
// bar after it are painted and placed all the same, on every paint. A picture of the page the host asks for
// reports the failure instead.
TEST_F(FormViewerTest, APanelInAFrameTheHostFailsToPaint) {
  const std::u16string page =
      u"<body style='margin:0'><iframe src=\"source:<body style='margin:0'><panel width=60 height=30></panel>\" "
      u"width=200 height=80 frameborder=0></iframe><br><progress value=5 width=100 height=20></progress>"
      u"<p style='font-size:40px'>AFTER THE FRAME</p></body>";
  const auto count = [](const QImage& image, const QRect& r, auto&& pred) {
    int n = 0;
    for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), image.height() - 1); ++y)
      for (int x = std::max(r.left(), 0); x <= std::min(r.right(), image.width() - 1); ++x)
        n += pred(image.pixel(x, y));
    return n;
  };
  const auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 50 && qBlue(p) < 50; };
  const auto dark = [](QRgb p) { return qGray(p) < 100; };
  for (const bool fails : {false, true}) {
    for (const bool onScreen : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (fails ? "failing host" : "painting host") << ", "
                                        << (onScreen ? "window" : "picture"));
      viewer = std::make_unique<TDocViewer>();
      viewer->resize(500, 300);
      viewer->show();
      int calls = 0;
      viewer->Forms().OnPanelPrint = [&](TDocViewer*, ThvPanel*, QImage& bitmap) {
        ++calls;
        bitmap.fill(Qt::red);
        if (fails) throw std::runtime_error("no picture");
      };
      Load(page);
      ASSERT_EQ(Embedded<TFrameObj>().size(), 1u);
      const auto bars = Embedded<TProgressObj>();
      ASSERT_EQ(bars.size(), 1u);
      const QRect frameBox(0, 0, 200, 80), below(0, 110, 500, 190);
      if (onScreen) {
        for (int paint = 0; paint < 2; ++paint) {
          SCOPED_TRACE(paint);
          calls = 0;
          Paint();
          EXPECT_GE(calls, 1);
          QWidget* bar = NativeWidget(bars[0]->GetControl());
          EXPECT_TRUE(bar->isVisible());
          EXPECT_EQ(bar->geometry(), QRect(0, 80, 100, 20));
          const QImage shot = viewer->PaintPanel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
          EXPECT_GT(count(shot, below, dark), 200) << "the text after the frame";
          if (fails)
            EXPECT_EQ(count(shot, frameBox, red), 0);
          else
            EXPECT_NEAR(count(shot, frameBox, red), 60 * 30, 200);
        }
      } else {
        calls = 0;
        std::unique_ptr<QImage> picture;
        if (fails) {
          EXPECT_THROW(picture = viewer->Printing().MakeBitmap(0, 500, 500, 300), std::runtime_error);
          EXPECT_FALSE(picture);
        } else {
          picture = viewer->Printing().MakeBitmap(0, 500, 500, 300);
          ASSERT_TRUE(picture);
          const QImage image = picture->convertToFormat(QImage::Format_RGB32);
          EXPECT_NEAR(count(image, frameBox, red), 60 * 30, 200);
          EXPECT_GT(count(image, below, dark), 200);
        }
        EXPECT_EQ(calls, 1);
      }
    }
  }
}

// Counting the pages paints nothing, so the host is asked for no panel picture (and a host that would fail
// to paint one does not stop the count); a preview asks once for each panel.
TEST_F(FormViewerTest, CountingPagesAsksForNoPanelPicture) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::unique_ptr<QPrinter> system = test::PdfPrinter(dir.filePath("system.pdf"));
  SetSystemPrinterSource([&] { return system.get(); });
  struct PutBack {
    ~PutBack() { SetSystemPrinterSource(nullptr); }
  } putBack;
  bool fails = false;
  int calls = 0;
  viewer->Forms().OnPanelPrint = [&](TDocViewer*, ThvPanel*, QImage&) {
    ++calls;
    if (fails) throw std::runtime_error("no picture");
  };
  Load(
      u"<p>text</p><panel width=60 height=30></panel>"
      u"<table><tr><td><panel width=60 height=30></panel></td></tr></table>");
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    fails = failing;
    calls = 0;
    TMetaFilePrinter counting;
    EXPECT_EQ(viewer->Printing().PrintPreview(&counting, true), 1);
    EXPECT_EQ(calls, 0);
  }
  fails = false;
  calls = 0;
  TMetaFilePrinter preview;
  EXPECT_EQ(viewer->Printing().PrintPreview(&preview, false), 1);
  EXPECT_EQ(calls, 2);
}

// A host is told of each panel's end: when another page replaces it and when the viewer goes, once each.
TEST_F(FormViewerTest, TheHostHearsOfEachPanelsEnd) {
  Strings log;
  viewer->Forms().OnPanelCreate = [&](TDocViewer*, const std::u16string& name, const std::u16string&,
                                      const std::u16string&, ThvPanel* panel) {
    log.push_back("made " + test::Utf8(name));
    EXPECT_EQ(panel->objectName().toStdString(), test::Utf8(name));
  };
  viewer->Forms().OnPanelDestroy = [&](TDocViewer* sender, ThvPanel* panel) {
    EXPECT_EQ(sender, viewer.get());
    log.push_back("gone " + panel->objectName().toStdString());
  };
  Load(u"<panel name=one></panel><p>text</p><panel name=two></panel>");
  EXPECT_EQ(log, (Strings{"made one", "made two"}));
  log.clear();
  Load(u"<p>another page</p><panel name=three></panel>");
  EXPECT_EQ(log, (Strings{"gone one", "gone two", "made three"}));
  log.clear();
  // A print copy's panels are not the host's: only the viewer's own go.
  {
    std::unique_ptr<ThtDocument> copy;
    PaintCopy(copy, 100);
  }
  EXPECT_TRUE(log.empty());
  TDocViewer* const going = viewer.get();
  viewer->Forms().OnPanelDestroy = [&](TDocViewer* sender, ThvPanel* panel) {
    EXPECT_EQ(sender, going);
    log.push_back("gone " + panel->objectName().toStdString());
  };
  viewer.reset();
  EXPECT_EQ(log, (Strings{"gone three"}));
}

// A panel's alt text is printed in 8-point Arial: the wrapped lines stand one such line apart.
TEST_F(FormViewerTest, APrintedPanelsAltTextIsEightPointArial) {
  Load(u"<panel alt=\"Hxx Hxx Hxx Hxx\" width=40 height=90></panel>");
  std::unique_ptr<ThtDocument> copy;
  const QImage paper = PaintCopy(copy, 120);
  const TPanelObj* panel = Embedded<TPanelObj>().at(0);
  std::vector<int> tops;  // the first ink row of each band of text
  bool inBand = false;
  for (int y = panel->DrawYY + 2; y < panel->DrawYY + 88; ++y) {
    bool ink = false;
    for (int x = panel->DrawXX + 2; x < panel->DrawXX + 38; ++x) ink = ink || qGray(paper.pixel(x, y)) < 128;
    if (ink && !inBand) tops.push_back(y);
    inBand = ink;
  }
  ASSERT_GE(tops.size(), 3u);
  QFont arial("Liberation Sans");  // Arial's metric twin, the face this system has for it
  arial.setPixelSize(static_cast<int>(std::lround(8 * 96.0 / 72.0)));  // 8 points on a 96-dpi surface
  const QFontMetricsF fm(arial);
  const int line = static_cast<int>(std::lround(fm.ascent()) + std::lround(fm.descent()));
  EXPECT_EQ(tops[1] - tops[0], line);
  EXPECT_EQ(tops[2] - tops[1], line);
}

TEST_F(FormViewerTest, APictureOfThePageShowsTheControls) {
  Load(u"<input name=a value=typed style=\"width:200px\"><input type=checkbox checked name=c>");
  widget<QLineEdit>(0)->setText("changed");
  QImage image(400, 80, QImage::Format_ARGB32);
  viewer->Draw(image, 0, 400);
  // The copy paints the edit's frame and its text as the user left it.
  const TFormControlObj* e = control(0);
  int dark = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < e->TheControl()->Width() + 20; ++x) dark += qGray(image.pixel(x, y)) < 100;
  EXPECT_GT(dark, 20);
  image.save(QString::fromStdString(std::string(::testing::TempDir()) + "form_picture.png"));
}

// A focused check box or radio button gets a focus rectangle on the page around its window (the window's own
// look is the style's); htNoFocusRect leaves it out.
TEST_F(FormViewerTest, AFocusedCheckBoxOrRadioButtonHasAFocusRectangleAroundIt) {
  viewer->SetBorderStyle(htNone);  // the page stays where it is whoever has the focus
  Load(u"<p style='margin:20px'>a <input type=checkbox name=c> b <input type=radio name=r value=1> c</p>");
  viewer->activateWindow();
  QApplication::processEvents();
  struct Case {
    int index;
    QMargins out;  // how far the rectangle reaches past the window (left, top, right, bottom)
  };
  for (const Case& c : {Case{0, QMargins(3, 3, 3, 3)}, Case{1, QMargins(3, 2, 3, 2)}}) {
    SCOPED_TRACE(c.index);
    QWidget* w = NativeWidget(control(c.index)->TheControl());
    ASSERT_NE(w, nullptr);
    QWidget* surface = viewer->PaintPanel();
    viewer->setFocus();
    Paint();
    const QImage unfocused = surface->grab().toImage();
    const QRect box(w->mapTo(surface, QPoint(0, 0)), w->size());  // a radio button fills its own panel
    // The outline reaches past the window's own box by the margins above; nothing else changes outside it.
    const QRect frame = box.marginsAdded(c.out);
    const auto changedOutside = [&](const QImage& shot, QRect& bounds) {
      int n = 0;
      bounds = QRect();
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          if (!box.contains(x, y) && shot.pixel(x, y) != unfocused.pixel(x, y)) {
            ++n;
            bounds |= QRect(x, y, 1, 1);
          }
      return n;
    };
    w->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(control(c.index)->Active);
    Paint();
    QRect bounds;
    const int dots = changedOutside(surface->grab().toImage(), bounds);
    EXPECT_GT(dots, 10);
    EXPECT_EQ(bounds, frame);
    viewer->SetHtOptions(viewer->HtOptions() | OptionBit(htNoFocusRect));
    Paint();
    EXPECT_EQ(changedOutside(surface->grab().toImage(), bounds), 0);
    viewer->SetHtOptions(static_cast<TDocViewerOptions>(viewer->HtOptions() & ~OptionBit(htNoFocusRect)));
  }
}

// A text area's hint is its own (several lines), shown while it is empty and does not have the focus.
TEST_F(FormViewerTest, ATextAreaShowsItsHintOnlyWithoutTheFocus) {
  Load(u"<textarea name=t placeholder=\"type here\"></textarea>");
  auto* memo = widget<ThtMemo>(0);
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->TextHint(), std::vector<std::u16string>{u"type here"});
  EXPECT_TRUE(memo->placeholderText().isEmpty());
  memo->setCursorWidth(0);
  const auto inked = [&] {
    const QImage shot = memo->viewport()->grab().toImage();
    const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) n += shot.pixel(x, y) != background;
    return n;
  };
  viewer->activateWindow();
  viewer->setFocus();
  QApplication::processEvents();
  ASSERT_FALSE(memo->hasFocus());
  EXPECT_GT(inked(), 20);
  memo->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(memo->hasFocus());
  EXPECT_EQ(inked(), 0);
  viewer->setFocus();
  QApplication::processEvents();
  EXPECT_GT(inked(), 20);
  // Typed text hides it as well.
  QTest::keyClicks(memo, "x");
  viewer->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(memo->toPlainText(), "x");
  const QImage withText = memo->viewport()->grab().toImage();
  memo->SetTextHint({});
  EXPECT_EQ(memo->viewport()->grab().toImage(), withText);
}

// Printed radio buttons: a white circle whose edge is sunken, the upper-left half in the shadow colour and the
// lower-right half in the highlight colour, and the dot of a checked one. On a black-and-white printer
// (PrintMonoBlack on a one-bit picture) the edge is one black ring and a check box stays white inside.
TEST_F(FormViewerTest, PrintedRadioButtonsHaveATwoToneEdge) {
  Load(u"<p style='margin:0'><input type=radio name=r checked><input type=checkbox name=c checked></p>");
  auto copy = viewer->Document().CreateCopy();
  int sw = 0, curs = 0;
  copy->DoLogic(nullptr, 0, 200, 100, 0, sw, curs);
  QImage image(200, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainterCanvas canvas(&image);
    copy->Draw(&canvas, ThtRect{0, 0, 200, 40}, 100000, 0, 0, 0, 0);
  }
  const TFormControlObj* radio = control(0);
  const int x1 = radio->DrawXX, y1 = radio->DrawYY;
  const QRgb shadow = qRgb(0xA0, 0xA0, 0xA0), white = qRgb(255, 255, 255);
  // The edge is two pixels wide: left and top in the shadow colour, right and bottom in the highlight.
  for (const QPoint p : {QPoint(x1 + 1, y1 + 7), QPoint(x1 + 7, y1 + 1), QPoint(x1 + 2, y1 + 2)})
    EXPECT_EQ(image.pixel(p), shadow) << p.x() - x1 << "," << p.y() - y1;
  for (const QPoint p : {QPoint(x1 + 12, y1 + 7), QPoint(x1 + 7, y1 + 12), QPoint(x1 + 11, y1 + 11)})
    EXPECT_EQ(image.pixel(p), white) << p.x() - x1 << "," << p.y() - y1;
  EXPECT_EQ(image.pixel(x1 + 7, y1 + 7), qRgb(0, 0, 0)) << "the dot";
  EXPECT_EQ(image.pixel(x1 + 7, y1 + 4), white) << "inside the circle";

  // Mono.
  auto mono = viewer->Document().CreateCopy();
  mono->PrintMonoBlack = true;
  mono->DoLogic(nullptr, 0, 200, 100, 0, sw, curs);
  QBitmap paper(200, 40);
  paper.fill(Qt::color0);
  {
    QPainterCanvas canvas(&paper);
    mono->Draw(&canvas, ThtRect{0, 0, 200, 40}, 100000, 0, 0, 0, 0);
  }
  const QImage m = paper.toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb black = qRgb(0, 0, 0);
  for (const QPoint p : {QPoint(x1, y1 + 7), QPoint(x1 + 13, y1 + 7), QPoint(x1 + 7, y1), QPoint(x1 + 7, y1 + 13)})
    EXPECT_EQ(m.pixel(p), black) << p.x() - x1 << "," << p.y() - y1;
  EXPECT_EQ(m.pixel(x1 + 2, y1 + 7), white) << "one pixel wide";
  const TFormControlObj* box = control(1);
  const int bx = box->DrawXX, by = box->DrawYY;
  EXPECT_EQ(m.pixel(bx, by + 6), black) << "the frame's left edge";
  EXPECT_EQ(m.pixel(bx + 2, by + 2), white) << "white inside, not filled black";
}

// A radio button's window takes the colour of what lies behind it: its cell's background, else the page's.
TEST_F(FormViewerTest, ARadioButtonTakesItsCellsOrThePagesBackground) {
  Load(
      u"<body bgcolor=#ffff00><input type=radio name=a><table><tr><td bgcolor=#00ff00><input type=radio name=b>"
      u"</td></tr></table></body>");
  EXPECT_EQ(control(0)->TheControl()->Color(), TColor{0x00FFFF});  // yellow (blue, green, red from high to low)
  EXPECT_EQ(control(1)->TheControl()->Color(), TColor{0x00FF00});
  QWidget* panel = NativeWidget(control(1)->TheControl())->parentWidget();
  ASSERT_NE(panel, nullptr);
  const QImage shot = panel->grab().toImage();
  EXPECT_EQ(shot.pixel(0, 0), qRgb(0, 255, 0));
}

// A password shows a "*" for each character, as a text of stars would show.
TEST_F(FormViewerTest, APasswordShowsAStarForEachCharacter) {
  Load(u"<p><input type=password name=p value=pw9><br><input name=t value=\"***\"></p>");
  QLineEdit* password = widget<QLineEdit>(0);
  QLineEdit* stars = widget<QLineEdit>(1);
  ASSERT_TRUE(password && stars);
  ASSERT_EQ(password->size(), stars->size());
  viewer->setFocus();  // neither shows a focus frame or a caret
  QApplication::processEvents();
  const QImage shown = password->grab().toImage();
  tidewell::test::TempDir dir;
  shown.save(QString::fromStdString(dir.GrabPath("form_password.png").string()));
  stars->grab().toImage().save(QString::fromStdString(dir.GrabPath("form_stars.png").string()));
  EXPECT_EQ(shown, stars->grab().toImage());
  EXPECT_EQ(password->text(), "pw9");
}

// A radio button stands alone on its panel: the control's place moves the panel, with the button at its
// top-left corner; its size sizes both, its colour colours both; the button knows its control's name.
TEST_F(FormViewerTest, ARadioButtonStandsOnItsOwnPanel) {
  Load(u"<form><input type=radio name=grp value=1><input type=checkbox name=k></form>");
  auto* radio = dynamic_cast<TRadioButtonFormControlObj*>(control(0));
  auto* button = widget<TFormRadioButton>(0);
  ASSERT_TRUE(radio && button);
  EXPECT_EQ(button->IDName, u"grp");
  auto* panel = qobject_cast<TFormRadioPanel*>(button->parentWidget());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Button, button);
  EXPECT_EQ(panel->parentWidget(), viewer->PaintPanel());
  radio->SetLeft(40);
  radio->SetTop(30);
  radio->SetClientWidth(20);
  radio->SetClientHeight(18);
  EXPECT_EQ((std::array<int, 4>{radio->Left(), radio->Top(), radio->GetClientWidth(), radio->GetClientHeight()}),
            (std::array<int, 4>{40, 30, 20, 18}));
  EXPECT_EQ(panel->geometry(), QRect(40, 30, 20, 18));
  EXPECT_EQ(button->geometry(), QRect(0, 0, 20, 18));
  radio->SetColor(0x0000FF);
  EXPECT_EQ(radio->Color(), TColor{0x0000FF});
  EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(button->palette().color(QPalette::Window), QColor(255, 0, 0));
  radio->SetTabStop(false);
  EXPECT_FALSE(radio->TabStop());
  EXPECT_FALSE(button->focusPolicy() & Qt::TabFocus);
  radio->SetTabStop(true);
  EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
  EXPECT_NE(widget<TFormCheckBox>(1), nullptr);
}

// Dropping a drop-down's list is a click on it for the host, as choosing from it is. A host that loads
// another page on that click takes the drop-down away: its list does not drop.
TEST_F(FormViewerTest, DroppingADropDownsListIsAClick) {
  Strings clicks;
  bool loadNext = false;
  viewer->Forms().OnObjectClick = [&](TDocViewer* v, TFormControlObj* obj, const std::u16string& m) {
    clicks.push_back(QString::fromStdU16String(obj->FName + u" " + m).toStdString());
    if (loadNext) v->LoadFromString(u"<p>next page");
  };
  Load(u"<form><select name=s onclick=dropped><option>a<option>b</select></form>");
  QPointer<QComboBox> combo = widget<QComboBox>(0);
  ASSERT_NE(combo, nullptr);
  combo->showPopup();
  EXPECT_EQ(clicks, (Strings{"s dropped"}));
  EXPECT_TRUE(combo->view()->isVisible());
  combo->hidePopup();
  loadNext = true;
  combo->showPopup();
  EXPECT_EQ(clicks, (Strings{"s dropped", "s dropped"}));
  ASSERT_FALSE(combo.isNull());  // freed once the event loop runs
  EXPECT_FALSE(combo->view()->isVisible());
  EXPECT_TRUE(forms().FormControlList.empty());
}

// Check boxes and radio buttons want the arrow keys: on a check box they scroll the page as they do on the
// page itself, once, and the focus stays where it is.
TEST_F(FormViewerTest, ArrowKeysOnACheckBoxScrollThePageAndKeepTheFocus) {
  std::u16string page = u"<form><input type=checkbox name=a><input type=checkbox name=b></form>";
  for (int i = 0; i < 40; ++i) page += u"<p>line</p>";
  Load(page);
  viewer->activateWindow();
  viewer->setFocus();
  QTest::keyClick(viewer.get(), Qt::Key_Down);
  const int step = viewer->VScrollBarPosition();
  ASSERT_GT(step, 0);
  viewer->SetVScrollBarPosition(0);
  Paint();
  QCheckBox* a = widget<QCheckBox>(0);
  a->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(a->hasFocus());
  QTest::keyClick(a, Qt::Key_Down);
  EXPECT_EQ(viewer->VScrollBarPosition(), step);
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up}) {
    QTest::keyClick(a, key);
    EXPECT_TRUE(a->hasFocus()) << key;
  }
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
  EXPECT_FALSE(a->isChecked());
}

// A user's mouse over a form control reaches the viewer: OnMouseMove fires with the place on the control, and
// the control's title, else the title of what lies below it, becomes the viewer's TitleAttr and the hint.
TEST_F(FormViewerTest, TheMouseOverAControlReachesTheViewer) {
  Load(
      u"<p title=Below>Some text <input name=a title='Own title'> <input name=b> "
      u"<input type=checkbox name=c title=Box></p>");
  std::vector<QPoint> moves;
  viewer->OnMouseMove = [&](TDocViewer*, Qt::KeyboardModifiers, int x, int y) { moves.emplace_back(x, y); };
  struct Case {
    int control;
    QPoint at;
    const char16_t* title;
  };
  const Case cases[] = {
      {0, {5, 4}, u"Own title"}, {1, {6, 5}, u"Below"}, {2, {3, 3}, u"Box"}, {0, {7, 6}, u"Own title"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    QWidget* w = NativeWidget(control(c.control)->TheControl());
    ASSERT_TRUE(w->isVisible());
    moves.clear();
    QTest::mouseMove(w, c.at);
    ASSERT_EQ(moves.size(), 1u) << "the move over the control was not reported, or twice";
    EXPECT_EQ(moves[0], c.at);
    EXPECT_EQ(viewer->TitleAttr(), c.title);
    EXPECT_EQ(w->toolTip().toStdU16String(), c.title);
  }
}

// A memo and a list box take the mouse on their scroll viewport, not on themselves: the move there is the
// control's all the same, reported once with its place on the control and the control's title.
TEST_F(FormViewerTest, TheMouseOverAMemoOrListBoxViewportReachesTheViewer) {
  Load(
      u"<p>Some text <textarea name=m title='Memo title'>abc</textarea> "
      u"<select name=s size=3 title='List title'><option>a<option>b<option>c</select></p>");
  std::vector<QPoint> moves;
  viewer->OnMouseMove = [&](TDocViewer*, Qt::KeyboardModifiers, int x, int y) { moves.emplace_back(x, y); };
  const char16_t* titles[] = {u"Memo title", u"List title"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* area = qobject_cast<QAbstractScrollArea*>(NativeWidget(control(i)->TheControl()));
    ASSERT_TRUE(area && area->isVisible());
    QWidget* port = area->viewport();
    const QPoint at(port->width() / 2, port->height() / 2);
    moves.clear();
    QTest::mouseMove(port, at);
    ASSERT_EQ(moves.size(), 1u) << "the move over the control was not reported, or twice";
    EXPECT_EQ(moves[0], port->mapTo(area, at));
    EXPECT_EQ(viewer->TitleAttr(), titles[i]);
    EXPECT_EQ(area->toolTip().toStdU16String(), titles[i]);
  }
}

// A control reached by Tab far below the view comes to the middle of the view (its top at the view's
// vertical position plus half the client height), as a link does; one already in view stays where it is.
TEST_F(FormViewerTest, TabBringsAControlFarDownToTheMiddleOfTheView) {
  std::u16string page = u"<input name=first>";
  for (int i = 0; i < 60; ++i) page += u"<p>line</p>";
  page += u"<input name=far> <input name=beside>";
  for (int i = 0; i < 60; ++i) page += u"<p>line</p>";
  Load(page);
  viewer->activateWindow();
  widget<QLineEdit>(0)->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(viewer->VScrollBarPosition(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), widget<QLineEdit>(1));
  const int y = control(1)->DrawYY;
  const int middle = y - viewer->PaintPanel()->height() / 2;
  ASSERT_GT(middle, 0);
  ASSERT_LT(middle, viewer->VScrollBarRange());
  EXPECT_EQ(viewer->VScrollBarPosition(), middle);
  Paint();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), widget<QLineEdit>(2));
  EXPECT_EQ(viewer->VScrollBarPosition(), middle);
}

// A host paints its panel into a picture of whatever size suits it: the picture is printed stretched into the
// panel's box, neither covering the text beside the box nor leaving part of it empty, on paper and in a picture
// of the page alike.
TEST_F(FormViewerTest, APanelsPictureOfAnySizeFillsItsBox) {
  const auto redBounds = [](const QImage& picture, int& count) {
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    QRect r;
    count = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        if (qRed(p) < 200 || qGreen(p) > 50 || qBlue(p) > 50) continue;
        ++count;
        r |= QRect(x, y, 1, 1);
      }
    return r;
  };
  for (const QSize size : {QSize(60, 30), QSize(240, 120), QSize(30, 15), QSize(1, 1)}) {
    for (const bool onPaper : {true, false}) {
      SCOPED_TRACE(
          QString("%1x%2 %3").arg(size.width()).arg(size.height()).arg(onPaper ? "paper" : "picture").toStdString());
      viewer->Forms().OnPanelPrint = [&](TDocViewer*, ThvPanel*, QImage& bitmap) {
        QImage own(size, QImage::Format_ARGB32);
        own.fill(Qt::red);
        bitmap = own;
      };
      Load(u"<body style='margin:0'><panel width=60 height=30></panel><p>text after the panel</p></body>");
      std::unique_ptr<ThtDocument> copy;
      QImage shown;
      if (onPaper) {
        shown = PaintCopy(copy, 200);
      } else {
        const auto picture = viewer->Printing().MakeBitmap(0, 400, 400, 200);
        ASSERT_TRUE(picture);
        shown = *picture;
      }
      int count = 0;
      const QRect red = redBounds(shown, count);
      EXPECT_EQ(red.size(), QSize(60, 30));
      EXPECT_EQ(count, 60 * 30);
    }
  }
}

// A host hides or shows its panel the Qt way (hide, show, setVisible) as well as through Visible: the page keeps
// what the host chose when it paints, also across the viewer's own hiding of a panel scrolled out of sight.
TEST_F(FormViewerTest, APanelTheHostHidesTheQtWayStaysHidden) {
  enum How { kHideShow, kSetVisible };
  for (const How how : {kHideShow, kSetVisible}) {
    SCOPED_TRACE(how);
    int asked = 0;
    viewer->Forms().OnPanelPrint = [&](TDocViewer*, ThvPanel*, QImage& bitmap) {
      ++asked;
      bitmap.fill(Qt::red);
    };
    std::u16string page = u"<p><panel width=60 height=30></panel> text</p>";
    for (int i = 0; i < 60; ++i) page += u"<p>line</p>";
    Load(page);
    TPanelObj* node = Embedded<TPanelObj>().at(0);
    auto* panel = qobject_cast<ThvPanel*>(NativeWidget(node->GetControl()));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->isVisible());
    const QPoint place = panel->pos();
    const auto setShown = [&](bool value) {
      if (how == kSetVisible)
        panel->setVisible(value);
      else if (value)
        panel->show();
      else
        panel->hide();
    };

    setShown(false);
    Paint();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->Visible());
    EXPECT_FALSE(node->Visible());
    std::unique_ptr<ThtDocument> copy;
    PaintCopy(copy, 100);
    EXPECT_EQ(asked, 0);  // a hidden panel is not printed
    copy.reset();
    // Scrolled away and back, it stays as the host left it.
    viewer->SetVScrollBarPosition(viewer->VScrollBarRange());
    Paint();
    viewer->SetVScrollBarPosition(0);
    Paint();
    EXPECT_FALSE(panel->isVisible());

    setShown(true);
    Paint();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(node->Visible());
    EXPECT_EQ(panel->pos(), place);
    PaintCopy(copy, 100);
    EXPECT_EQ(asked, 1);
    copy.reset();
    // The viewer's own hiding of a panel out of sight does not become the host's.
    viewer->SetVScrollBarPosition(viewer->VScrollBarRange());
    Paint();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(panel->Visible());
    viewer->SetVScrollBarPosition(0);
    Paint();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), place);
    // Hidden by the host, scrolled away, then shown by the host while its place is out of sight: it stays off the
    // window (not over the text at its old place) until its place comes back into view.
    setShown(false);
    Paint();
    viewer->SetVScrollBarPosition(viewer->VScrollBarRange());
    Paint();
    setShown(true);
    EXPECT_FALSE(panel->isVisible()) << "shown over the text, though its place is scrolled away";
    EXPECT_TRUE(panel->Visible());
    Paint();
    EXPECT_FALSE(panel->isVisible());
    viewer->SetVScrollBarPosition(0);
    Paint();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), place);
  }
}

// A host's own viewer class: the frames of its pages, and the frames within those, are viewers of its class,
// so its overrides (here the resolving of addresses) hold inside frames as well.
class THostFrameViewer : public TDocViewer {
 public:
  explicit THostFrameViewer(QWidget* owner = nullptr, std::vector<const TDocViewer*>* expanded = nullptr)
      : TDocViewer(owner), Expanded(expanded) {}
  TDocViewer* CreateCopy(QWidget* owner, const TDocViewer& source) const override {
    return CopySettings(new THostFrameViewer(owner, Expanded), source);
  }
  std::u16string HtmlExpandFilename(std::u16string_view filename, std::u16string_view current = u"") override {
    if (Expanded) Expanded->push_back(this);
    return TDocViewer::HtmlExpandFilename(filename, current);
  }
  std::vector<const TDocViewer*>* Expanded;
};

TEST_F(FormViewerTest, AHostsViewerClassMakesTheFramesViewers) {
  std::vector<const TDocViewer*> expanded;
  THostFrameViewer host(nullptr, &expanded);
  host.resize(500, 300);
  host.show();
  host.LoadFromString(
      u"<iframe src=\"source:<p>outer frame</p><iframe src='source:<p>inner frame</p>'></iframe>\" width=300 "
      u"height=150></iframe>");
  const auto frameOf = [](TDocViewer& v) -> TDocViewer* {
    for (TFloatingObj* p : v.Document().Forms->PanelList)
      if (auto* f = dynamic_cast<TFrameObj*>(p)) return dynamic_cast<TDocViewer*>(NativeWidget(f->GetControl()));
    return nullptr;
  };
  TDocViewer* outer = frameOf(host);
  ASSERT_TRUE(outer);
  EXPECT_TRUE(dynamic_cast<THostFrameViewer*>(outer));
  TDocViewer* inner = frameOf(*outer);
  ASSERT_TRUE(inner);
  EXPECT_TRUE(dynamic_cast<THostFrameViewer*>(inner));
  // The frame's viewer resolved the address of the frame within it through the host's override.
  EXPECT_NE(std::find(expanded.begin(), expanded.end(), outer), expanded.end());
  inner->SelectAll();
  EXPECT_EQ(test::Utf8(inner->SelText()), "inner frame");
}

// Whatever a host's handler throws inside a frame's load, the frame stays empty and the page around it loads.
TEST_F(FormViewerTest, AFrameWhoseLoadFailsLeavesThePageLoaded) {
  for (const int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    SetUp();
    TDocViewer* outer = viewer.get();
    viewer->OnParseBegin = [outer, kind](TDocViewer* sender, std::unique_ptr<TBuffer>&) {
      if (sender == outer) return;
      if (kind == 0) throw std::runtime_error("frame refused");
      throw 42;
    };
    EXPECT_NO_THROW(
        viewer->LoadFromString(u"<p>outer text</p><iframe src=\"source:<p>inner</p>\"></iframe><p>after</p>"));
    // The page's text as shown, the part after the frame included.
    viewer->SelectAll();
    const std::string text = test::Utf8(viewer->SelText());
    EXPECT_NE(text.find("outer text"), std::string::npos) << text;
    EXPECT_NE(text.find("after"), std::string::npos) << text;
    auto frames = Embedded<TFrameObj>();
    ASSERT_EQ(frames.size(), 1u);
    auto* frame = dynamic_cast<TDocViewer*>(NativeWidget(frames[0]->GetControl()));
    ASSERT_TRUE(frame);
    frame->SelectAll();
    EXPECT_EQ(test::Utf8(frame->SelText()), "");
  }
}

// A control reached by Tab whose top lies within 20 pixels of the view's bottom is brought to the middle of
// the view; one just above that band stays where it is.
TEST_F(FormViewerTest, TabScrollsToAControlWithinTwentyPixelsOfTheViewsBottom) {
  const auto page = [](int spacer) {
    std::u16string p = u"<input name=first><div style='height:" + QString::number(spacer).toStdU16String() +
                       u"px'></div><input name=next>";
    for (int i = 0; i < 60; ++i) p += u"<p>line</p>";
    return p;
  };
  Load(page(100));
  const int offset = control(1)->DrawYY - 100;  // the control's top below the spacer's
  const int ch = viewer->PaintPanel()->height();
  for (const auto& [gap, scrolled] : {std::pair{28, false}, std::pair{12, true}}) {
    SCOPED_TRACE(gap);
    Load(page(ch - gap - offset));
    ASSERT_EQ(control(1)->DrawYY, ch - gap);
    viewer->activateWindow();
    widget<QLineEdit>(0)->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(viewer->VScrollBarPosition(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), widget<QLineEdit>(1));
    EXPECT_EQ(viewer->VScrollBarPosition(), scrolled ? ch - gap - ch / 2 : 0);
  }
}

// The pure red pixels of a picture: how many, and the smallest rectangle holding them.
std::pair<int, QRect> PureRedPixels(const QImage& img) {
  int n = 0;
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (const QRgb p = img.pixel(x, y); qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) {
        ++n;
        r |= QRect(x, y, 1, 1);
      }
  return {n, r};
}

// A printed page frames a bordered control, in the line or floated, as the window does (not a character next to
// it), and the window still frames it after the print.
TEST_F(FormViewerTest, APrintFramesBorderedControlsAsTheWindowDoes) {
  for (const std::u16string style : {u"", u"float:left;", u"float:right;"}) {
    SCOPED_TRACE(QString::fromStdU16String(style).toStdString());
    Load(u"<div>AB <input style='border:4px solid #ff0000;margin:0;width:60px;" + style + u"'>CD EF</div>");
    const auto [shownCount, shown] = PureRedPixels(viewer->PaintPanel()->grab().toImage());
    ASSERT_GT(shownCount, 0);
    const auto picture = viewer->Printing().MakeBitmap(0, 500, 500, 300);
    ASSERT_TRUE(picture);
    const auto [printedCount, printed] = PureRedPixels(picture->convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(printedCount, shownCount);
    EXPECT_EQ(printed.size(), shown.size());
    const auto [afterCount, after] = PureRedPixels(viewer->PaintPanel()->grab().toImage());
    EXPECT_EQ(afterCount, shownCount) << "the window after the print";
    EXPECT_EQ(after, shown);
  }
}

// A control with visibility:hidden, its own or inherited, keeps its room but shows no frame, on the screen or on
// paper.
TEST_F(FormViewerTest, AControlThatIsNotVisibleDrawsNoBorder) {
  const char16_t* const controls[] = {
      u"<input name=b style='visibility:hidden;border:4px solid red'>",
      u"<span style=visibility:hidden><input name=b style='border:4px solid red'></span>",
      u"<input type=checkbox name=c style='visibility:hidden;border:4px solid red'>",
      u"<select name=s style='visibility:hidden;border:4px solid red'><option>x</select>",
      u"<input type=file name=f style='visibility:hidden;border:4px solid red'>",
  };
  for (const char16_t* c : controls) {
    SCOPED_TRACE(QString::fromStdU16String(c).toStdString());
    Load(std::u16string(u"<form><p><span style='background:#00ff00'>x</span>") + c +
         u"<span style='background:#0000ff'>y</span></p></form>");
    const QImage shot = viewer->PaintPanel()->grab().toImage();
    EXPECT_EQ(SpanOf(shot, 0).count, 0) << "a frame on the screen";
    EXPECT_GT(SpanOf(shot, 2).left, SpanOf(shot, 1).right + 10) << "the control's room";
    std::unique_ptr<ThtDocument> copy;
    EXPECT_EQ(SpanOf(PaintCopy(copy, 300), 0).count, 0) << "a frame on paper";
  }
}

// A float that stands below the line holding it (no room beside that line's text) is shown wherever the view
// shows it, also when that line is scrolled out of the view.
TEST_F(FormViewerTest, AFloatBelowItsLineStaysShownWhenTheLineIsScrolledAway) {
  Load(u"<div style='height:100px'></div><div style='width:100px'>ABCDEFGH <input style='border:4px solid #ff0000;"
       u"margin:0;float:left;width:60px;height:100px'>after</div><div style='height:900px'></div>");
  QWidget* edit = NativeWidget(control(0)->TheControl());
  const QRect atTop = edit->geometry();
  for (const int scroll : {40, atTop.top() + 40}) {
    SCOPED_TRACE(scroll);
    viewer->SetVScrollBarPosition(scroll);
    Paint();
    ASSERT_EQ(viewer->VScrollBarPosition(), scroll);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->geometry(), atTop.translated(0, -scroll));
    // The frame's bottom side, four pixels below the edit.
    const auto [count, red] = PureRedPixels(viewer->PaintPanel()->grab().toImage());
    EXPECT_EQ(red.bottom(), atTop.bottom() - scroll + 4);
  }
}

// The pixels of one pure colour (0xRRGGBB) in the window: the smallest rectangle holding them.
QRect ColourIn(const QImage& img, QRgb colour) {
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) r |= QRect(x, y, 1, 1);
  return r;
}

// A floated file input needs room for its edit and its button side by side: beside a line with room for the
// edit alone it goes below that line; and a table cell holding it is at least as wide as the two.
TEST_F(FormViewerTest, AFloatedFileInputTakesTheRoomOfBothItsParts) {
  const std::u16string text = u"<span style='color:#00ff00;background:#00ff00'>AB</span>";
  Load(u"<div>" + text + u"<input type=file style='float:right'></div>");
  const QRect edit = NativeWidget(control(0)->TheControl())->geometry();
  const QRect button = NativeWidget(control(1)->TheControl())->geometry();
  const QRect green = ColourIn(viewer->PaintPanel()->grab().toImage(), qRgb(0, 255, 0));
  ASSERT_FALSE(green.isEmpty());
  // Room beside the text for the edit and half the button.
  const int width = green.right() + 1 - viewer->MarginWidth() + edit.width() + button.width() / 2;
  Load(u"<div style='width:" + test::U16(std::to_string(width)) + u"px'>" + text +
       u"<input type=file style='float:right'></div>");
  EXPECT_GT(NativeWidget(control(0)->TheControl())->geometry().top(), green.bottom()) << "below the line";
  EXPECT_EQ(NativeWidget(control(1)->TheControl())->geometry().top(),
            NativeWidget(control(0)->TheControl())->geometry().top());

  Load(u"<div style='width:100px'><table cellspacing=0 cellpadding=0><tr><td><input type=file "
       u"style='float:left'></td><td><span style='background:#0000ff;color:#0000ff'>XX</span></td></tr></table></div>");
  const QRect blue = ColourIn(viewer->PaintPanel()->grab().toImage(), qRgb(0, 0, 255));
  const QRect pair = NativeWidget(control(0)->TheControl())->geometry().united(NativeWidget(control(1)->TheControl())->geometry());
  EXPECT_GT(blue.left(), pair.left() + pair.width() - 1) << "the next cell starts after the button";
}

// An image input with visibility:hidden is passed by Tab, as one with display:none (its focus button is hidden).
TEST_F(FormViewerTest, TabPassesAnImageInputThatIsNotVisible) {
  const std::u16string src = test::U16(form_controls_test::RedPng(20, 20));
  for (const char16_t* style : {u"style=visibility:hidden", u"style='visibility:hidden;border:0'"}) {
    Load(u"<form><input name=a><input type=image name=i src=\"" + src + u"\" " + style + u"><input name=z></form>");
    widget<QLineEdit>(0)->setFocus();
    QTest::keyClick(widget<QLineEdit>(0), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), widget<QLineEdit>(2));
  }
}

// An image input with visibility:hidden keeps its room but is neither seen (its picture nor its frame, on the
// screen or on paper) nor clicked: a click where it stands sends nothing, as Tab passes it.
TEST_F(FormViewerTest, AnImageInputThatIsNotVisibleShowsNoPictureAndTakesNoClick) {
  const auto page = [](const std::u16string& style) {
    return u"<body style='margin:0'><form action=a><input name=a><br><input type=image name=i src=\"" +
           test::U16(form_controls_test::RedPng(40, 30)) + u"\" style='border:4px solid #0000ff;" + style +
           u"'><input name=z></form>";
  };
  Load(page(u""));
  const QRect shownZ = widget<QLineEdit>(2)->geometry();
  ASSERT_GT(SpanOf(viewer->PaintPanel()->grab().toImage(), 0).count, 0) << "the picture when visible";
  Load(page(u"visibility:hidden"));
  const QImage shot = viewer->PaintPanel()->grab().toImage();
  EXPECT_EQ(SpanOf(shot, 0).count, 0) << "the picture on the screen";
  EXPECT_EQ(SpanOf(shot, 2).count, 0) << "the frame on the screen";
  EXPECT_EQ(widget<QLineEdit>(2)->geometry(), shownZ) << "the picture's room";
  std::unique_ptr<ThtDocument> copy;
  const QImage paper = PaintCopy(copy, 300);
  EXPECT_EQ(SpanOf(paper, 0).count, 0) << "the picture on paper";
  EXPECT_EQ(SpanOf(paper, 2).count, 0) << "the frame on paper";
  // Where the picture stands: below the first edit, inside its frame.
  const QRect edit = widget<QLineEdit>(0)->geometry();
  const QPoint where(20, edit.bottom() + 20);
  QTest::mouseMove(viewer->PaintPanel(), where);
  QTest::mouseClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, where);
  QApplication::processEvents();
  EXPECT_TRUE(Submitted.empty()) << "a click on the hidden picture submitted: " << ::testing::PrintToString(Results);
}

// A control with visibility:visible inside a block with visibility:hidden: the block hides all it holds, so the
// control is not seen, and a control that is not seen is as one that is not visible: Tab passes it and its
// window is never shown; it still sends its value.
TEST_F(FormViewerTest, AVisibleControlInAHiddenBlockIsShownOrNeverReached) {
  Load(u"<form action=a><input name=a><div style='visibility:hidden'>x <div style='visibility:visible'><input name=v value=1 "
       u"style='visibility:visible;background:#ff0000'></div></div><input name=z></form>");
  QWidget* v = NativeWidget(control(1)->TheControl());
  EXPECT_EQ(SpanOf(viewer->PaintPanel()->grab().toImage(), 0).count, 0) << "the block hides it";
  widget<QLineEdit>(0)->setFocus();
  QTest::keyClick(widget<QLineEdit>(0), Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), v) << "Tab stops on a control that is not seen";
  EXPECT_EQ(QApplication::focusWidget(), widget<QLineEdit>(2));
  EXPECT_FALSE(v->isVisible()) << "its window at x " << v->geometry().x();
  forms().HtmlFormList[0]->SubmitTheForm(u"");
  QApplication::processEvents();
  EXPECT_EQ(Results, (Strings{"a=", "v=1", "z="}));
}


// The keyboard stops of links (out of sight, reached by Tab only).
int LinkStops(TDocViewer& v) {
  int n = 0;
  for (QWidget* w : v.PaintPanel()->findChildren<QWidget*>())
    n += w->focusPolicy() == Qt::TabFocus && w->geometry().x() == -4000;
  return n;
}

// A link the user cannot see (in a hidden block or list item, or hidden itself) takes no keyboard stop, as a
// control there takes none; its text keeps its room but is neither drawn nor framed, and the pointer finds no
// link there. A visible link around a hidden picture keeps its stop.
TEST_F(FormViewerTest, ALinkThatIsNotVisibleIsNotReachedByTab) {
  const std::u16string picture = test::U16(form_controls_test::RedPng(20, 20));
  struct Page {
    std::string name;
    std::u16string html;
    int stops;
  };
  const std::vector<Page> pages = {
      {"in a hidden block", u"<div style='visibility:hidden'><a href='go.htm' style='color:#ff0000'>text</a></div>", 0},
      {"in a hidden list item",
       u"<ul><li style='visibility:hidden'><a href='go.htm' style='color:#ff0000'>text</a></li></ul>", 0},
      {"hidden itself", u"<p>aa <a href='go.htm' style='visibility:hidden;color:#ff0000'>text</a> bb</p>", 0},
      {"hidden and framed",
       u"<p>aa <a href='go.htm' style='visibility:hidden;border:2px solid #ff0000'>text</a> bb</p>", 0},
      {"a hidden picture in it", u"<p>aa <a href='go.htm' style='visibility:hidden;color:#ff0000'>text<img src=\"" +
                                     picture + u"\"></a> bb</p>", 0},
      {"visible around a hidden picture",
       u"<p>aa <a href='go.htm'>text<img src=\"" + picture + u"\" style='visibility:hidden'></a> bb</p>", 1},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    SetUp();
    Load(u"<body style='margin:0'>" + page.html);
    EXPECT_EQ(LinkStops(*viewer), page.stops);
    EXPECT_EQ(SpanOf(viewer->PaintPanel()->grab().toImage(), 0).count, 0) << "the hidden text, frame or picture";
    if (page.stops > 0) continue;
    int links = 0;
    for (int y = 0; y < 60; y += 2)
      for (int x = 0; x < 200; x += 2) {
        ThtUrlHit hit;
        links += (viewer->Document().GetURL(nullptr, x, y, hit) & guUrl) != 0;
      }
    EXPECT_EQ(links, 0) << "points where the hidden link is found";
  }
}

// Points on the link over the columns [left, right] of the page's first 60 rows.
int LinkPointsOver(TDocViewer& v, int left, int right) {
  int links = 0;
  for (int y = 0; y < 60; y += 2)
    for (int x = left; x <= right; x += 2) {
      ThtUrlHit hit;
      links += (v.Document().GetURL(nullptr, x, y, hit) & guUrl) != 0;
    }
  return links;
}

// A link's keyboard stop and its room for the pointer follow the link's own visibility: a visible link keeps
// both where its words are hidden (its box is there, as a browser finds it), a hidden link takes no stop, and
// the words it shows again stay a place to click. `probe` is the page with the words in question shown in red,
// to find their columns (hidden text keeps its room, so they stand in the same place).
TEST_F(FormViewerTest, ALinksStopAndClicksFollowTheLinkNotItsWords) {
  struct Page {
    std::string name;
    std::u16string html, probe;
    int stops;
  };
  const std::vector<Page> pages = {
      {"a visible link holding only hidden words",
       u"<p>aa <a href='go.htm'><span style='visibility:hidden'>HIDDEN</span></a> bb</p>",
       u"<p>aa <a href='go.htm'><span style='color:#ff0000'>HIDDEN</span></a> bb</p>", 1},
      {"a hidden link showing words again",
       u"<p>aa <a href='go.htm' style='visibility:hidden'>xx <span style='visibility:visible'>shown</span></a> bb</p>",
       u"<p>aa <a href='go.htm'>xx <span style='color:#ff0000'>shown</span></a> bb</p>", 0},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    SetUp();
    Load(u"<body style='margin:0'><div style='font-size:20px'>" + page.probe);
    const ColourSpan words = SpanOf(viewer->PaintPanel()->grab().toImage(), 0);
    ASSERT_GT(words.count, 20);
    SetUp();
    Load(u"<body style='margin:0'><div style='font-size:20px'>" + page.html);
    EXPECT_EQ(LinkStops(*viewer), page.stops);
    EXPECT_GT(LinkPointsOver(*viewer, words.left + 2, words.right - 2), 0) << "the pointer over the words finds no link";
  }
}

// Where a link stands decides its stop, not where its words stand: a visible link whose only words are in a
// hidden block keeps its stop (a browser focuses it, as it does one whose words are hidden spans), and a link
// opened inside a hidden block takes none even when it asks to be visible (the block draws none of it).
TEST_F(FormViewerTest, ALinksStopFollowsTheBlockItStandsInNotItsWordsBlock) {
  struct Page {
    std::string name;
    std::u16string html;
    int stops;
  };
  const std::vector<Page> pages = {
      {"a visible link around a hidden block", u"<a href='go.htm'><div style='visibility:hidden'>word</div></a><p>bb",
       1},
      {"a visible link around hidden words", u"<p><a href='go.htm'><span style='visibility:hidden'>word</span></a> bb",
       1},
      {"a link made visible in a hidden block",
       u"<div style='visibility:hidden'>aa <a href='go.htm' style='visibility:visible'>word</a> bb</div>", 0},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    SetUp();
    Load(u"<body style='margin:0'>" + page.html);
    EXPECT_EQ(LinkStops(*viewer), page.stops);
  }
}

// A link takes a keyboard stop exactly when its words are drawn: a hidden block hides the link however deep it
// opens (a visible block, float or caption between them), and a block closed before the link hides nothing.
TEST_F(FormViewerTest, ALinkTakesAStopWhereItsWordsAreDrawn) {
  const std::vector<std::pair<std::string, std::u16string>> pages = {
      {"in a visible block inside a hidden one",
       u"<div style='visibility:hidden'><div style='visibility:visible'>aa <a href='go.htm' style='color:#ff0000'>word"
       u"</a></div></div>"},
      {"in a float inside a hidden block",
       u"<div style='visibility:hidden'><div style='float:left;visibility:visible'>aa <a href='go.htm' "
       u"style='color:#ff0000'>word</a></div></div>"},
      {"in a visible caption of a hidden table",
       u"<table style='visibility:hidden'><caption style='visibility:visible'>aa <a href='go.htm' "
       u"style='color:#ff0000'>word</a></caption><tr><td>x</td></tr></table>"},
      {"in a visible bottom caption of a hidden table",
       u"<table style='visibility:hidden'><caption style='caption-side:bottom;visibility:visible'>aa <a href='go.htm' "
       u"style='color:#ff0000'>word</a></caption><tr><td>x</td></tr></table>"},
      {"in a visible cell of a hidden table",
       u"<table style='visibility:hidden'><tr><td style='visibility:visible'>aa <a href='go.htm' "
       u"style='color:#ff0000'>word</a></td></tr></table>"},
      {"in a visible caption of a visible table",
       u"<table><caption>aa <a href='go.htm' style='color:#ff0000'>word</a></caption><tr><td>x</td></tr></table>"},
      {"after a hidden block closed", u"<div style='visibility:hidden'>xx</div><p>aa <a href='go.htm' "
                                      u"style='color:#ff0000'>word</a>"},
      {"after a hidden list item closed",
       u"<ul><li style='visibility:hidden'>xx</ul><a href='go.htm' style='color:#ff0000'>word</a>"},
  };
  for (const auto& [name, html] : pages) {
    SCOPED_TRACE(name);
    SetUp();
    Load(u"<body style='margin:0'>" + html + u"<p style='color:#000000'>bb");
    const bool drawn = PureRedPixels(viewer->PaintPanel()->grab().toImage()).first > 20;
    EXPECT_EQ(LinkStops(*viewer), drawn ? 1 : 0) << (drawn ? "drawn" : "not drawn");
  }
}

// A control no one sees (in a visible block inside a hidden one, or in a visible caption, top or bottom, of a
// hidden table) is not reached by Tab; one in the caption of a visible table is.
TEST_F(FormViewerTest, AControlInAVisibleCaptionOfAHiddenTableIsNotReached) {
  struct Page {
    std::u16string html;
    bool reached;
  };
  const std::vector<Page> pages = {
      {u"<div style='visibility:hidden'><div style='visibility:visible'><input type=text value=x></div></div>", false},
      {u"<table style='visibility:hidden'><caption style='visibility:visible'><input type=text value=x></caption>"
       u"<tr><td>x</td></tr></table>",
       false},
      {u"<table style='visibility:hidden'><caption style='caption-side:bottom;visibility:visible'><input type=text "
       u"value=x></caption><tr><td>x</td></tr></table>",
       false},
      {u"<table><caption><input type=text value=x></caption><tr><td>x</td></tr></table>", true},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(QString::fromStdU16String(page.html).toStdString());
    SetUp();
    Load(u"<body style='margin:0'>" + page.html + u"<p>bb");
    auto* edit = viewer->PaintPanel()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->isVisible() && edit->focusPolicy() != Qt::NoFocus, page.reached)
        << "at x " << edit->geometry().x();
  }
}

// The pointer over hidden words inside a visible link finds the link (the words' room is the link's); a hidden
// link's hidden words take no click (ALinkThatIsNotVisibleIsNotReachedByTab).
TEST_F(FormViewerTest, HiddenTextInAVisibleLinkStillTakesTheClick) {
  const std::u16string page = u"<body style='margin:0'><p style='font-size:20px'><a href='go.htm'>see <span style="
                              u"'visibility:STATE;color:#ff0000'>HIDDENHIDDEN</span> page</a> bb</p>";
  auto with = [&page](std::u16string state) {
    std::u16string s = page;
    s.replace(s.find(u"STATE"), 5, state);
    return s;
  };
  Load(with(u"visible"));
  const ColourSpan words = SpanOf(viewer->PaintPanel()->grab().toImage(), 0);
  ASSERT_GT(words.count, 20);
  Load(with(u"hidden"));
  EXPECT_EQ(SpanOf(viewer->PaintPanel()->grab().toImage(), 0).count, 0) << "the hidden words are drawn";
  // Every column of the words, on the rows of the line.
  const int columns = (words.right - words.left) / 2 + 1;
  EXPECT_GE(LinkPointsOver(*viewer, words.left, words.right), columns * 4)
      << "the pointer over the hidden words inside the visible link finds no link";
}

// The frame of a bordered span inside a span with a background stands on that background (the outer box is
// painted first): it is there as well unselected as selected.
TEST_F(FormViewerTest, ANestedFrameStandsOnItsParentsBackground) {
  Load(u"<body style='margin:8px;background:#ffffff'><p style='font-size:16px'>A <span style='border:2px solid #ff0000;"
       u"background:#00ff00'>C <span style='border:2px solid #ff0000'>DE</span> F</span> G</p>");
  const int plain = SpanOf(viewer->PaintPanel()->grab().toImage(), 0).count;
  viewer->Document().SelB = 0;
  viewer->Document().SelE = viewer->Document().Len;
  Paint();
  const int selected = SpanOf(viewer->PaintPanel()->grab().toImage(), 0).count;
  EXPECT_GE(plain, selected * 9 / 10) << "the inner frame is missing until the text is selected";
}

// A picture with visibility:visible in a block with visibility:hidden is hidden with the block: the pointer
// finds neither it nor its link where it stands.
TEST_F(FormViewerTest, AVisiblePictureInAHiddenBlockTakesNoClick) {
  Load(u"<body style='margin:0'><div style='visibility:hidden'><a href='go.htm'><img src=\"" +
       test::U16(form_controls_test::RedPng(40, 30)) + u"\" style='visibility:visible'></a></div>");
  ThtDocument& doc = viewer->Document();
  EXPECT_EQ(SpanOf(viewer->PaintPanel()->grab().toImage(), 0).count, 0) << "the block hides it";
  for (int y = 0; y < 40; y += 2)
    for (int x = 0; x < 50; x += 2) {
      ThtUrlHit hit;
      EXPECT_FALSE(doc.GetURL(nullptr, x, y, hit) & guUrl) << "the link at " << x << "," << y;
      TSectionBase* obj = nullptr;
      int ix = 0, iy = 0;
      doc.PtInObject(x, y, obj, ix, iy);
      EXPECT_EQ(dynamic_cast<TImageObj*>(obj), nullptr) << "the picture at " << x << "," << y;
    }
}

// visibility:hidden on the body: what stands right in it decides for itself (a browser shows a control that is
// visible again), so the control is shown and reached by Tab.
TEST_F(FormViewerTest, AVisibleControlInAHiddenBodyIsShownAndReached) {
  Load(u"<body style='visibility:hidden'><input name=a style='visibility:visible'><input name=v "
       u"style='visibility:visible'>");
  QWidget* v = NativeWidget(control(1)->TheControl());
  EXPECT_TRUE(v->isVisible());
  widget<QLineEdit>(0)->setFocus();
  QTest::keyClick(widget<QLineEdit>(0), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), v);
}

// Selected text in a bordered span with a background is highlighted: the frame drawn again over the highlight
// brings no background with it.
TEST_F(FormViewerTest, ASelectedSpanWithABackgroundStaysHighlighted) {
  Load(u"<body style='margin:8px;background:#ffffff'><p style='font-size:16px'>AB <span style='border:2px solid #ff0000;"
       u"background:#00ff00'>CDEFGH</span> IJ</p>");
  const int plain = SpanOf(viewer->PaintPanel()->grab().toImage(), 1).count;
  ASSERT_GT(plain, 100);
  viewer->Document().SelB = 0;
  viewer->Document().SelE = viewer->Document().Len;
  Paint();
  EXPECT_LT(SpanOf(viewer->PaintPanel()->grab().toImage(), 1).count, plain / 2) << "the background covers the highlight";
}

}  // namespace
}  // namespace tidewell::htmlview
