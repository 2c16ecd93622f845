// The small dialogs: the text prompt's placement and its OK rule, the yes/no box built from the smooth
// controls, the alert selection and the about box, offscreen.

#include "console/small_dialogs.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "console/request_text_placement.h"
#include "foundation/version.h"
#include "graphics/controls/ui/smooth_accessible.h"
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "node/receive_dispatcher.h"
#include "node/tests/alert_test_support.h"
#include "node/tests/n2k_node_test_support.h"
#include "node/ui/form_alert.h"
#include "node/ui/ui_services.h"
#include "testsupport/qt/accessible_text.h"
#include "testsupport/qt/qt_app.h"
#include "version_info.h"

namespace tidewell {
namespace {

void KeepGrab(QWidget& w, const char* name) {
  if (const char* dir = std::getenv("TW_KEEP_GRABS"))
    w.grab().save(QString::fromStdString((std::filesystem::path(dir) / name).string()));
}

TEST(RequestTextPlacement, KeptTenPixelsInsideTheScreen) {
  const TScreenRect screen{0, 0, 1920, 1080};
  const int w = 380, h = 140;
  const struct {
    int ax, ay, left, top;
  } cases[] = {
      {5, 300, 10, 300},                       // pulled right to the border
      {1910, 300, 1920 - 10 - w, 300},         // its right edge ends 10 px inside
      {800, 300, 800 - w / 3, 300},            // a third of its width left of the point
      {800, 1075, 800 - w / 3, 1080 - 10 - h}, // pulled up from the bottom
      {800, 0, 800 - w / 3, 10},
  };
  for (const auto& c : cases) {
    int left = 0, top = 0;
    RequestTextPlacement(c.ax, c.ay, w, h, screen, left, top);
    EXPECT_EQ(left, c.left) << c.ax;
    EXPECT_EQ(top, c.top) << c.ay;
  }
  // A second screen right of the first.
  int left = 0, top = 0;
  RequestTextPlacement(1925, 5, w, h, TScreenRect{1920, 0, 1280, 1024}, left, top);
  EXPECT_EQ(left, 1930);
  EXPECT_EQ(top, 10);
}

class SmallDialogs : public test::QtTestCase {};

TEST_F(SmallDialogs, PromptNeedsTheMinimumLengthForOK) {
  bool disabledAtTwo = false, enabledAtThree = false, focused = false;
  test::AnswerModalDialogs answer([&](QWidget* d) {
    auto* f = qobject_cast<TFormRequestText*>(d);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "Add user PGN tab");
    EXPECT_EQ(f->LabelInfo->text(), "Given name for new user PGN tab");
    focused = f->focusWidget() == f->EditText;
    f->EditText->clear();
    QTest::keyClicks(f->EditText, "Fu");
    disabledAtTwo = !f->ButtonOK->isEnabled();
    QTest::keyClicks(f->EditText, "e");
    enabledAtThree = f->ButtonOK->isEnabled();
    f->ButtonOK->click();
  });
  std::string text = "x";
  EXPECT_EQ(RequestText(text, "Add user PGN tab", "Given name for new user PGN tab", 5, 300, 3), mrOk);
  EXPECT_TRUE(disabledAtTwo);
  EXPECT_TRUE(enabledAtThree);
  EXPECT_TRUE(focused);
  EXPECT_EQ(text, "Fue");
  // Placed by the rule on the offscreen screen: the left border.
  EXPECT_EQ(FormRequestText()->x(), 10);
}

// The minimum counts the characters a user sees, not the UTF-16 units that hold them.
TEST_F(SmallDialogs, PromptMinimumCountsCharactersNotUnits) {
  const struct {
    const char* name;
    QString text;
    bool ok;
  } cases[] = {
      {"two letters", "ab", false},
      {"three letters", "abc", true},
      {"two emoji", QString::fromUtf16(u"\U0001F600\U0001F6A2"), false},
      {"three emoji", QString::fromUtf16(u"\U0001F600\U0001F6A2\u2693"), true},
      {"two accented letters, each a letter and a combining accent", QString::fromUtf16(u"e\u0301e\u0301"), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    bool okEnabled = !k.ok;
    test::AnswerModalDialogs answer([&](QWidget* d) {
      auto* f = qobject_cast<TFormRequestText*>(d);
      ASSERT_TRUE(f);
      f->EditText->clear();
      f->EditText->insert(k.text);
      okEnabled = f->ButtonOK->isEnabled();
      f->ButtonCancel->click();
    });
    std::string text;
    EXPECT_EQ(RequestText(text, "Get text", "", -1, 0, 3), mrCancel);
    EXPECT_EQ(okEnabled, k.ok);
    EXPECT_EQ(QString::fromStdString(text), k.text);
  }
}

TEST_F(SmallDialogs, PromptStartsWithOKDisabledAndGivesTheTextBackOnCancel) {
  bool okAtShow = true;
  test::AnswerModalDialogs answer([&](QWidget* d) {
    auto* f = qobject_cast<TFormRequestText*>(d);
    ASSERT_TRUE(f);
    okAtShow = f->ButtonOK->isEnabled();
    f->EditText->end(false);
    QTest::keyClicks(f->EditText, "b");
    f->ButtonCancel->click();
  });
  std::string text = "a";
  EXPECT_EQ(RequestText(text, "Get text", "", -1, 0, 3), mrCancel);
  EXPECT_FALSE(okAtShow);
  EXPECT_EQ(text, "ab");
}

// The whole window as it shows, title bar and borders included, keeps ten pixels from every screen edge.
TEST_F(SmallDialogs, PromptShownTenPixelsInsideTheScreen) {
  const QRect g = QGuiApplication::primaryScreen()->geometry();
  const int inside = 10;
  enum Edge { Left, Right, Top, Bottom, None };
  const struct {
    const char* name;
    int ax, ay;
    Edge flush;  // the edge the window is pulled to
  } cases[] = {
      {"near the left edge", g.left() + 5, g.top() + 100, Left},
      {"near the right edge", g.right() - 9, g.top() + 100, Right},
      {"near the top", g.left() + 300, g.top(), Top},
      {"near the bottom", g.left() + 300, g.bottom() - 4, Bottom},
      {"in the middle", g.center().x(), g.center().y() - 150, None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QRect frame;
    test::AnswerModalDialogs answer([&](QWidget* d) {
      frame = d->frameGeometry();
      qobject_cast<QDialog*>(d)->reject();
    });
    std::string text = "abc";
    RequestText(text, "Get text", "Name", c.ax, c.ay, 3);
    ASSERT_TRUE(frame.isValid());
    EXPECT_GE(frame.left(), g.left() + inside);
    EXPECT_GE(frame.top(), g.top() + inside);
    EXPECT_LE(frame.right(), g.right() - inside);
    EXPECT_LE(frame.bottom(), g.bottom() - inside);
    switch (c.flush) {
      case Left:
        EXPECT_EQ(frame.left(), g.left() + inside);
        break;
      case Right:
        EXPECT_EQ(frame.right(), g.right() - inside);
        break;
      case Top:
        EXPECT_EQ(frame.top(), g.top() + inside);
        break;
      case Bottom:
        EXPECT_EQ(frame.bottom(), g.bottom() - inside);
        break;
      case None:
        // A third of the whole window's width left of the point, at its height.
        EXPECT_EQ(frame.left(), c.ax - frame.width() / 3);
        EXPECT_EQ(frame.top(), c.ay);
        break;
    }
  }
}

TEST_F(SmallDialogs, ServicesPromptAndYesNoAreTheseDialogs) {
  InstallSmallDialogs();
  {
    test::AnswerModalDialogs answer([](QWidget* d) {
      auto* f = qobject_cast<TFormRequestText*>(d);
      ASSERT_TRUE(f);
      f->EditText->setText("Fuel (aft)");
      f->ButtonOK->click();
    });
    std::string value = "Fu";
    EXPECT_TRUE(TextPrompt("Add user PGN tab", "Given name for new user PGN tab", value, 3));
    EXPECT_EQ(value, "Fuel (aft)");
  }
  {
    test::AnswerModalDialogs answer([](QWidget* d) {
      auto* f = qobject_cast<TFormMessageBox*>(d);
      ASSERT_TRUE(f);
      EXPECT_EQ(f->LabelMessage->Caption().Text(), "Remove device?");
      EXPECT_EQ(f->PanelMain->Caption().Text(), "Warning");
      f->ButtonYes->Click();
    });
    EXPECT_TRUE(YesNoBox("Remove device?", true));
  }
  InstallTextPrompt({});
  InstallYesNoBox({});
}

TEST_F(SmallDialogs, YesNoBoxCentredOnItsCallerAndTrueOnlyForYes) {
  QWidget caller;
  caller.setGeometry(100, 100, 1000, 800);
  caller.show();
  TFormMessageBox box(&caller);
  box.setWindowFlag(Qt::Window);
  EXPECT_EQ(box.size(), QSize(651, 338));
  // The smooth controls of every yes/no box: label 609 x 161 in Tahoma -27, buttons 153 x 57 with results 6, 7.
  EXPECT_EQ(box.LabelMessage->size(), QSize(609, 161));
  EXPECT_TRUE(box.LabelMessage->WordWrap());
  EXPECT_EQ(box.LabelMessage->Caption().Font().Height(), -27);
  EXPECT_EQ(box.ButtonYes->size(), QSize(153, 57));
  EXPECT_EQ(box.ButtonYes->ModalResult(), 6);
  EXPECT_EQ(box.ButtonNo->ModalResult(), 7);
  EXPECT_EQ(box.PanelMain->Fill().Rounding(), 10);
  EXPECT_EQ(box.PanelMain->Fill().ShadowOffset(), 10);

  const QRect frame = caller.frameGeometry();
  QPoint placed;
  bool line = true;
  std::string shownCaption;
  // One answer per question (the helper answers a dialog once).
  const auto ask = [&](const char* msg, const char* caption, std::function<void()> press) {
    test::AnswerModalDialogs answer([&](QWidget* d) {
      ASSERT_EQ(d, &box);
      placed = d->pos();
      line = box.PanelMain->Caption().Line();
      shownCaption = box.PanelMain->Caption().Text();
      KeepGrab(box, "yes_no_box.png");
      press();
    });
    return box.AskYesNo(&caller, msg, caption);
  };
  EXPECT_TRUE(ask("Do you want to stop the engines?", "", [&] { box.ButtonYes->Click(); }));
  EXPECT_FALSE(line);
  EXPECT_EQ(shownCaption, "");
  EXPECT_EQ(placed, QPoint(frame.left() + (frame.width() - 651) / 2, frame.top() + (frame.height() - 338) / 2));
  EXPECT_FALSE(box.isVisible());
  EXPECT_FALSE(ask("Again?", "Question", [&] { box.ButtonNo->Click(); }));
  EXPECT_TRUE(line);
  EXPECT_EQ(shownCaption, "Question");
  // Closed another way (Escape, the window's close).
  EXPECT_FALSE(ask("Once more?", "Question", [&] { box.reject(); }));
}

// ---- what a screen reader and the eye get of the yes/no box

// The relative luminance of a colour and the contrast ratio of two, as the web's accessibility guidelines
// define them (4.5 : 1 is their bar for text).
double Luminance(QColor c) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the first line of text in `area` of a picture: each pixel row's background is its commonest
// colour and its ink the pixel that stands out most from it; the first run of rows with any ink is the line, and
// its contrast that of its palest row, but for the two rows at either end (those cross only the edges of a few
// letters). 0 when the area holds no text.
double FirstLineContrast(const QImage& picture, const QRect& area) {
  std::vector<double> line;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    std::map<QRgb, int> counts;
    for (int x = area.left(); x <= area.right(); ++x) ++counts[picture.pixel(x, y)];
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double ink = 0;
    for (int x = area.left(); x <= area.right(); ++x) ink = std::max(ink, Contrast(picture.pixel(x, y), background));
    if (ink > 1.1)
      line.push_back(ink);
    else if (!line.empty())
      break;
  }
  if (line.size() > 4) line = std::vector<double>(line.begin() + 2, line.end() - 2);
  return line.empty() ? 0 : *std::min_element(line.begin(), line.end());
}

// What a screen reader finds in a window: each showing part's role and name, depth first.
std::vector<std::pair<QAccessible::Role, std::string>> AccessibleParts(QWidget* window) {
  std::vector<std::pair<QAccessible::Role, std::string>> parts;
  const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
    if (!a || a->state().invisible) return;
    parts.emplace_back(a->role(), a->text(QAccessible::Name).toStdString());
    for (int i = 0; i < a->childCount(); ++i) walk(a->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(window));
  return parts;
}

TEST_F(SmallDialogs, YesNoBoxIsReadAndAnsweredThroughTheAccessibilityBusAndItsQuestionStandsOut) {
  InstallSmoothControlsAccessibility();
  const struct Restore {
    ~Restore() { RemoveSmoothControlsAccessibility(); }
  } restore;
  const std::string question =
      "Are you sure to remove device \"Tidewell\"?\n\nThis will remove device link to the PGNs with same source!";
  const struct {
    const char* caption;
    const char* name;  // of the box, for a screen reader
    const char* press;
    bool answer;
  } cases[] = {{"Warning", "Warning", "No", false}, {"Warning", "Warning", "Yes", true}, {"", TW_PRODUCT_NAME, "Yes", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + ", " + c.press);
    TFormMessageBox box;
    box.setWindowFlag(Qt::Window);
    std::vector<std::pair<QAccessible::Role, std::string>> parts;
    double questionContrast = 0, captionContrast = 0;
    bool pressed = false;
    test::AnswerModalDialogs answer([&](QWidget* d) {
      ASSERT_EQ(d, &box);
      parts = AccessibleParts(d);
      const QImage picture = d->grab().toImage();
      KeepGrab(box, c.caption[0] ? "yes_no_box_warning.png" : "yes_no_box_plain.png");
      questionContrast = FirstLineContrast(picture, box.LabelMessage->geometry().translated(box.PanelMain->pos()));
      captionContrast = FirstLineContrast(picture, QRect(20, 0, 600, 45));
      pressed = test::PressAccessibleButton(d, c.press);
      if (!pressed) box.reject();
    });
    EXPECT_EQ(box.AskYesNo(nullptr, question, c.caption), c.answer);
    EXPECT_TRUE(pressed) << "no button \"" << c.press << "\" to press";
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts[0], std::make_pair(QAccessible::Dialog, std::string(c.name)));
    std::vector<std::string> buttons, texts;
    for (const auto& [role, name] : parts) {
      if (role == QAccessible::PushButton) buttons.push_back(name);
      if (role == QAccessible::StaticText) texts.push_back(name);
      EXPECT_FALSE(role == QAccessible::Client && name.empty()) << "a nameless filler";
    }
    EXPECT_EQ(buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(texts, std::vector<std::string>{question});
    EXPECT_GE(questionContrast, 4.5) << "the question's first line does not stand out";
    if (c.caption[0]) {
      EXPECT_GE(captionContrast, 4.5) << "the caption does not stand out";
    }
  }
}

// Yes and No end the box with their answer whichever way the user presses them: the mouse (the button's flash
// first), the keyboard on the focused button, the screen reader's press action, or the program's Click.
TEST_F(SmallDialogs, YesNoBoxEndsFromEveryWayOfPressingAButton) {
  InstallSmoothControlsAccessibility();
  const struct Restore {
    ~Restore() { RemoveSmoothControlsAccessibility(); }
  } restore;
  using TPress = std::function<void(TFormMessageBox&, TVgSmoothButton*)>;
  const struct {
    const char* way;
    TPress press;
  } ways[] = {
      {"mouse", [](TFormMessageBox&, TVgSmoothButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 20)); }},
      {"space",
       [](TFormMessageBox&, TVgSmoothButton* b) {
         b->setFocus();
         QTest::keyClick(b, Qt::Key_Space);
       }},
      {"enter",
       [](TFormMessageBox&, TVgSmoothButton* b) {
         b->setFocus();
         QTest::keyClick(b, Qt::Key_Return);
       }},
      {"screen reader",
       [](TFormMessageBox& box, TVgSmoothButton* b) {
         EXPECT_TRUE(test::PressAccessibleButton(&box, b->Caption())) << b->Caption();
       }},
      {"Click", [](TFormMessageBox&, TVgSmoothButton* b) { b->Click(); }},
  };
  TFormMessageBox box;
  box.setWindowFlag(Qt::Window);
  for (const auto& w : ways)
    for (const bool yes : {true, false}) {
      SCOPED_TRACE(std::string(w.way) + (yes ? ", Yes" : ", No"));
      test::AnswerModalDialogs answer([&](QWidget* d) {
        ASSERT_EQ(d, &box);
        w.press(box, yes ? box.ButtonYes : box.ButtonNo);
      });
      // A box that stayed open would not return: the deadline closes it with neither answer.
      QTimer deadline;
      deadline.setSingleShot(true);
      QObject::connect(&deadline, &QTimer::timeout, &box, [&] { box.done(-1); });
      deadline.start(10000);
      EXPECT_EQ(box.AskYesNo(nullptr, "Stop the engines?", "Question"), yes);
      EXPECT_EQ(box.result(), yes ? mrYes : mrNo);
      EXPECT_EQ(answer.Answered(), 1);
    }
}

// The one yes/no box is asked again and again. Shown again it holds no answer, and a press on No dragged off
// the button and back before the release (no click) leaves it open: it does not end with the last answer.
TEST_F(SmallDialogs, YesNoBoxAskedAgainWaitsForThisAnswer) {
  TFormMessageBox box;
  box.setWindowFlag(Qt::Window);
  const auto heldMove = [](QWidget* w, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  };
  const QPoint middle(76, 28);
  for (const int round : {1, 2}) {
    SCOPED_TRACE("asked " + std::to_string(round) + " times");
    int heldAnswer = -1;
    bool openAfterDrag = false;
    test::AnswerModalDialogs answer([&](QWidget* d) {
      ASSERT_EQ(d, &box);
      heldAnswer = FormModalResult(&box);
      // The window system tells of the mouse coming over the button before it is pressed there.
      QEnterEvent enter(QPointF(middle), QPointF(middle), QPointF(box.ButtonNo->mapToGlobal(middle)));
      QApplication::sendEvent(box.ButtonNo, &enter);
      QTest::mousePress(box.ButtonNo, Qt::LeftButton, {}, middle);
      heldMove(box.ButtonNo, QPoint(76, 150));
      heldMove(box.ButtonNo, middle);
      QTest::mouseRelease(box.ButtonNo, Qt::LeftButton, {}, middle);
      test::WaitUntil([&] { return !box.ButtonNo->FlashTimer().isActive(); }, 5000);
      QApplication::processEvents();
      openAfterDrag = box.isVisible();
      if (!openAfterDrag) return;
      QTest::mouseClick(round == 1 ? box.ButtonYes : box.ButtonNo, Qt::LeftButton, {}, middle);
    });
    const bool yes = box.AskYesNo(nullptr, "Stop the engines?", "Question");
    EXPECT_EQ(heldAnswer, 0) << "the box opened with an answer";
    EXPECT_TRUE(openAfterDrag) << "a press that did not click ended the box";
    EXPECT_EQ(yes, round == 1);
  }
}

class AlertSelection : public test::QtTestCase {
 protected:
  void SetUp() override {
    test::InitN2kTables();
    alerts = std::make_unique<TAlertWindowsUi>(node, nullptr, [] { return 1000.0; });
    alerts->Install();
  }
  void TearDown() override { alerts.reset(); }
  void Receive(const test::AlertFields& f) {
    const TN2kMessagePtr m = test::Alert(f);
    std::thread([m] { HandleReceivedN2kMessage(m, false); }).join();
  }
  test::FakeNode node;
  std::unique_ptr<TAlertWindowsUi> alerts;
};

TEST_F(AlertSelection, RowShowsItsWindowUnlessItClosedMeanwhile) {
  test::AlertFields f;
  Receive(f);
  f.occurrence = 8;
  Receive(f);
  ASSERT_TRUE(test::WaitUntil([&] { return alerts->Windows().size() == 2; }, 5000));
  TFormAlert* newest = alerts->Windows()[0];
  QPointer<TFormAlert> oldest = alerts->Windows()[1];
  // Hidden by the user: only the selection shows it again.
  newest->close();
  ASSERT_TRUE(test::WaitUntil([&] { return !newest->isVisible(); }, 5000));

  TFormSelectAlert select(*alerts);
  select.show();
  ASSERT_EQ(select.ListBoxAlerts->count(), 2);
  EXPECT_EQ(select.ListBoxAlerts->item(0)->text().toStdString(), alerts->ListAlertWindows()[0].first);
  KeepGrab(select, "select_alert.png");
  // The oldest window goes for good while the selection is open: its row shows nothing.
  delete oldest.data();
  ASSERT_EQ(alerts->ListAlertWindows().size(), 1u);
  select.ShowRow(1);
  EXPECT_FALSE(select.isVisible());
  EXPECT_EQ(select.result(), mrCancel);
  EXPECT_FALSE(newest->isVisible());
  // A click on the other row shows its window and closes the selection.
  select.show();
  ASSERT_EQ(select.ListBoxAlerts->count(), 1);
  const QRect row = select.ListBoxAlerts->visualItemRect(select.ListBoxAlerts->item(0));
  QTest::mouseClick(select.ListBoxAlerts->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_TRUE(newest->isVisible());
  EXPECT_FALSE(select.isVisible());
}

TEST_F(SmallDialogs, AboutBoxShowsTheFileVersionAndTheDisclaimer) {
  TAboutBoxQuayline about;
  EXPECT_EQ(about.Version->text().toStdString(), "Version " + TCEVersionInfo().FileVersion());
  const std::string text = about.MemoDisclaimer->toPlainText().toStdString();
  // Three paragraphs separated by empty lines, the last naming the distributor.
  const size_t first = text.find("\n\n");
  ASSERT_NE(first, std::string::npos);
  const size_t second = text.find("\n\n", first + 2);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(text.find("\n\n", second + 2), std::string::npos);
  EXPECT_NE(text.find("warranty"), std::string::npos);
  EXPECT_NE(text.find(DefaultAboutTexts().Distributor, second), std::string::npos);
  EXPECT_TRUE(about.MemoDisclaimer->isReadOnly());
  about.show();
  KeepGrab(about, "about_box.png");
  // A screen reader reads the texts the box shows, and no picture that shows nothing.
  std::vector<std::string> read;
  for (const auto& [role, name] : AccessibleParts(&about))
    if (role == QAccessible::StaticText || role == QAccessible::Graphic) read.push_back(name);
  EXPECT_EQ(read, (std::vector<std::string>{DefaultAboutTexts().ProductName,
                                            "Version " + TCEVersionInfo().FileVersion(), "Disclaimer"}));
  QPointer<TAboutBoxQuayline> guard(&about);
  about.OKButton->click();
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), mrOk);
}

}  // namespace
}  // namespace tidewell
