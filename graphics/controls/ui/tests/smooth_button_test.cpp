// The smooth button: the order of modal result, click and flash; the flash on timers (the form may close or
// the button go while it runs); auto-repeat; double clicks; a disabled button; the mnemonic; the styles.

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/controls/ui/tests/red_picture.h"
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_persistence.h"
#include "graphics/json/vg_rtti.h"
#include "graphics/pictures/modal_result.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell {
namespace {

class SmoothButton : public ::testing::Test {
 protected:
  SmoothButton() {
    test::UseTestFonts();
    test::QtTestApp();
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  ~SmoothButton() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
};

TEST_F(SmoothButton, ReleaseHandsTheModalResultBeforeTheClickThenFlashesThenClosesTheModalForm) {
  QDialog form;
  form.resize(200, 100);
  auto* ok = new TVgSmoothButton(&form);
  ok->setGeometry(10, 10, 96, 28);
  ok->SetCaption("OK");
  ok->SetModalResult(1);
  std::vector<std::string> log;
  ok->OnClick = [&](TObject*) { log.push_back("click, form result " + std::to_string(FormModalResult(&form))); };
  form.setModal(true);
  form.show();
  ASSERT_TRUE(test::WaitUntil([&] { return form.isVisible(); }));
  QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(40, 14));
  EXPECT_EQ(log, std::vector<std::string>{"click, form result 1"});
  EXPECT_TRUE(ok->Down());  // the flash shows the pressed face
  EXPECT_TRUE(form.isVisible());
  ASSERT_TRUE(test::WaitUntil([&] { return !form.isVisible(); }, 5000));
  EXPECT_EQ(form.result(), 1);
  EXPECT_FALSE(ok->Down());
}

// However the button is clicked (keys, the public Click, the mouse with and without the flash), a modal dialog
// ends with the button's result once the click is over: after its handler ran with the dialog still up.
TEST_F(SmoothButton, EveryWayOfClickingEndsTheModalDialog) {
  struct Way {
    const char* Name;
    std::function<void(TVgSmoothButton*)> Click;
  };
  const Way ways[] = {
      {"Space", [](TVgSmoothButton* b) { QTest::keyClick(b, Qt::Key_Space); }},
      {"Enter", [](TVgSmoothButton* b) { QTest::keyClick(b, Qt::Key_Return); }},
      {"Click()", [](TVgSmoothButton* b) { b->Click(); }},
      {"mouse without the flash",
       [](TVgSmoothButton* b) {
         b->SetClickDelay(false);
         QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(40, 14));
       }},
      {"mouse with the flash", [](TVgSmoothButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(40, 14)); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.Name);
    QDialog form;
    form.resize(200, 100);
    auto* ok = new TVgSmoothButton(&form);
    ok->setGeometry(10, 10, 96, 28);
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    int clicks = 0;
    bool upWhenClicked = false;
    ok->OnClick = [&](TObject*) {
      ++clicks;
      upWhenClicked = form.isVisible();
    };
    // Once the dialog runs, the button is clicked; should the click leave it open, a deadline ends it.
    QTimer::singleShot(0, &form, [&] {
      ok->setFocus();
      way.Click(ok);
    });
    QTimer::singleShot(5000, &form, [&] { form.done(-1); });
    EXPECT_EQ(form.exec(), mrOk);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(upWhenClicked);
  }
}

// A modal form with a result goes while the pressed flash runs: deleted outright, or by its click handler on
// the next turn of the event loop. The button and its flash timer go with it, so the flash's later steps
// (repaint, ending the form with the result) never run on what is gone; the flash's time passes quietly.
// (Under valgrind or AddressSanitizer a touch of the freed form or button shows as an error.)
TEST_F(SmoothButton, FormDestroyedDuringTheFlashIsHarmless) {
  for (const bool byHandler : {false, true}) {
    SCOPED_TRACE(byHandler ? "deleted later by the click handler" : "deleted while the flash runs");
    auto* form = new QDialog;
    form->resize(200, 100);
    auto* b = new TVgSmoothButton(form);
    b->setGeometry(10, 10, 96, 28);
    b->SetModalResult(1);
    int clicks = 0;
    b->OnClick = [&](TObject*) {
      ++clicks;
      if (byHandler) form->deleteLater();
    };
    bool timerGone = false;
    QObject::connect(&b->FlashTimer(), &QObject::destroyed, [&] { timerGone = true; });
    QPointer<QDialog> formAlive(form);
    QPointer<TVgSmoothButton> buttonAlive(b);
    form->setModal(true);
    form->show();
    ASSERT_TRUE(test::WaitUntil([&] { return form->isVisible(); }));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(clicks, 1);
    ASSERT_TRUE(b->FlashTimer().isActive());  // the flash has begun and would end the form with its result
    if (!byHandler) delete form;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          // A deferred delete waits for an event loop to return to; the test has none, so it hands it over.
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return formAlive.isNull();
        },
        5000));
    EXPECT_TRUE(buttonAlive.isNull());
    EXPECT_TRUE(timerGone);  // nothing is left to fire
    // Past both flash steps (100 ms each): nothing happens, and a fresh form gets the whole flash as ever.
    bool past = false;
    QTimer::singleShot(300, [&] { past = true; });
    ASSERT_TRUE(test::WaitUntil([&] { return past; }, 5000));
    EXPECT_EQ(clicks, 1);
    QDialog next;
    auto* ok = new TVgSmoothButton(&next);
    ok->setGeometry(10, 10, 96, 28);
    ok->SetModalResult(1);
    next.setModal(true);
    next.show();
    ASSERT_TRUE(test::WaitUntil([&] { return next.isVisible(); }));
    QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(test::WaitUntil([&] { return !next.isVisible(); }, 5000));
    EXPECT_EQ(next.result(), 1);
  }
}

TEST_F(SmoothButton, PublicClickRaisesTheClickBeforeTheModalResult) {
  QWidget form;
  auto* b = new TVgSmoothButton(&form);
  b->SetModalResult(7);
  int seen = -1;
  b->OnClick = [&](TObject*) { seen = FormModalResult(&form); };
  b->Click();
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(FormModalResult(&form), 7);
}

TEST_F(SmoothButton, HeldWithAutoRepeat) {
  QWidget form;
  auto* b = new TVgSmoothButton(&form);
  b->SetAllowTimer(true);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  form.show();
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_NE(b->RepeatTimer(), nullptr);
  EXPECT_TRUE(b->RepeatTimer()->isActive());
  EXPECT_EQ(b->RepeatTimer()->interval(), 500);
  // Held 1 s: the first tick after 500 ms, then every 100 ms (the test steps the timer).
  b->RepeatTick();
  EXPECT_EQ(b->RepeatTimer()->interval(), 100);
  for (int i = 0; i < 5; ++i) b->RepeatTick();
  EXPECT_EQ(clicks, 6);
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks, 6);  // no click on release
  EXPECT_FALSE(b->RepeatTimer()->isActive());
}

// Moves with the button held, as the window system sends them while the press holds the mouse on the control.
void HeldMove(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

TEST_F(SmoothButton, APressDraggedOffTheButtonEndsThere) {
  QWidget form;
  auto* b = new TVgSmoothButton(&form);
  b->resize(96, 28);
  b->SetClickDelay(false);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  struct Case {
    const char* what;
    std::vector<QPoint> moves;
    int clicks;
  } cases[] = {
      {"held still", {}, 1},
      {"moved about on the button", {QPoint(40, 12), QPoint(80, 20)}, 1},
      {"off the button and back before the release", {QPoint(40, 12), QPoint(140, 12), QPoint(20, 12)}, 0},
      {"off above and back", {QPoint(20, -10), QPoint(20, 10)}, 0},
  };
  for (const Case& c : cases) {
    clicks = 0;
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
    for (const QPoint& at : c.moves) HeldMove(b, at);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
  // Off the button the face is the resting one, not the pressed one.
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
  const QImage pressed = b->grab().toImage();
  HeldMove(b, QPoint(140, 12));
  const QImage off = b->grab().toImage();
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(140, 12));
  EXPECT_NE(pressed, off) << "the pressed face stays while the mouse is held away from the button";
}

// A press dragged off the button and back still flashes on release, but clicked nothing: the flash's end leaves
// a modal dialog open, whatever result the dialog still holds from an earlier answer.
TEST_F(SmoothButton, APressThatDidNotClickLeavesTheModalDialogOpen) {
  QDialog form;
  form.resize(300, 100);
  auto* yes = new TVgSmoothButton(&form);
  yes->setGeometry(10, 10, 96, 28);
  yes->SetModalResult(6);
  auto* no = new TVgSmoothButton(&form);
  no->setGeometry(150, 10, 96, 28);
  no->SetModalResult(7);
  int clicks = 0;
  no->OnClick = [&](TObject*) { ++clicks; };
  form.setModal(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // An earlier answer left on the dialog.
  yes->Click();
  ASSERT_EQ(FormModalResult(&form), 6);
  form.show();  // shown again without the result cleared
  ASSERT_TRUE(form.isVisible());

  // The window system tells of the mouse coming over the button before it is pressed there.
  QEnterEvent enter(QPointF(40, 14), QPointF(40, 14), QPointF(no->mapToGlobal(QPoint(40, 14))));
  QApplication::sendEvent(no, &enter);
  QTest::mousePress(no, Qt::LeftButton, {}, QPoint(40, 14));
  HeldMove(no, QPoint(40, -30));
  HeldMove(no, QPoint(40, 14));
  QTest::mouseRelease(no, Qt::LeftButton, {}, QPoint(40, 14));
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(no->Down()) << "the release flashes the button";
  ASSERT_TRUE(test::WaitUntil([&] { return !no->FlashTimer().isActive(); }, 5000));
  QApplication::processEvents();
  EXPECT_TRUE(form.isVisible()) << "a press that did not click ended the dialog, with result " << form.result();

  // A press that did not click, during the flash of one that did, leaves the click's end of the dialog.
  QTest::mouseClick(no, Qt::LeftButton, {}, QPoint(40, 14));
  QTest::mousePress(no, Qt::LeftButton, {}, QPoint(40, 14));
  HeldMove(no, QPoint(40, -30));
  HeldMove(no, QPoint(40, 14));
  QTest::mouseRelease(no, Qt::LeftButton, {}, QPoint(40, 14));
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(test::WaitUntil([&] { return !form.isVisible(); }, 5000));
  EXPECT_EQ(form.result(), 7);
}

TEST_F(SmoothButton, DoubleClickGivesOneClickThenTheDoubleClick) {
  QWidget form;
  auto* b = new TVgSmoothButton(&form);
  b->SetClickDelay(false);
  std::vector<std::string> log;
  b->OnClick = [&](TObject*) { log.push_back("click"); };
  b->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
  form.show();
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(10, 10));  // double click, then release
  EXPECT_EQ(log, (std::vector<std::string>{"click", "dblclick"}));
}

TEST_F(SmoothButton, DisabledDrawsItsDisabledColourAndIgnoresPresses) {
  QWidget form;
  auto* b = new TVgSmoothButton(&form);
  b->resize(96, 28);
  b->SetComponentStyle(tsOffice2016Black);  // flat: the face is one colour
  b->SetDisabledColor(0x0000FF);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  form.show();
  QImage img = b->grab().toImage();
  EXPECT_EQ(img.pixel(48, 14), qRgb(0x36, 0x36, 0x36));
  b->setEnabled(false);
  img = b->grab().toImage();
  EXPECT_EQ(img.pixel(5, 14), qRgb(0xFF, 0, 0));
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks, 0);
}

TEST_F(SmoothButton, SpaceAndEnterClickAndTheMnemonicOnlyWhenFocusable) {
  QWidget form;
  auto* b = new TVgSmoothButton(&form);
  b->SetCaption("&Yes");
  b->SetModalResult(6);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  b->setFocus();
  QTest::keyClick(b, Qt::Key_Space);
  QTest::keyClick(b, Qt::Key_Return);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(FormModalResult(&form), 6);
  QTest::keyClick(&form, Qt::Key_Y, Qt::AltModifier);
  EXPECT_EQ(clicks, 3);
  // Reached by no Tab nor click, the button can still take the focus: the accelerator clicks it.
  b->setFocusPolicy(Qt::NoFocus);
  QTest::keyClick(&form, Qt::Key_Y, Qt::AltModifier);
  EXPECT_EQ(clicks, 4);
}

// The accelerator clicks a button that can take the focus, a tab stop or not; a disabled or hidden one it
// leaves alone. The button's description says whether it is a tab stop.
TEST_F(SmoothButton, TheAcceleratorClicksAButtonThatCanTakeTheFocus) {
  const struct {
    const char* name;
    bool tabStop, enabled, visible;
    int clicks;
  } cases[] = {
      {"tab stop", true, true, true, 1},  {"no tab stop", false, true, true, 1},
      {"disabled", true, false, true, 0}, {"disabled, no tab stop", false, false, true, 0},
      {"hidden", true, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget form;
    form.resize(300, 100);
    auto* other = new TVgSmoothButton(&form);
    other->setGeometry(150, 10, 96, 28);
    auto* b = new TVgSmoothButton(&form);
    b->setGeometry(10, 10, 96, 28);
    b->SetCaption("&Yes");
    std::ostringstream out;
    TVgPersistence::SaveSettingsToStream(b, out, TVgPersistence::Settings());
    std::string json = out.str();
    const auto at = json.find(R"("TabStop":true)");
    ASSERT_NE(at, std::string::npos);
    if (!c.tabStop) json.replace(at, 14, R"("TabStop":false)");
    std::istringstream in(json);
    TVgPersistence::LoadSettingsFromStream(b, in, TVgPersistence::Settings());
    b->SetClickDelay(false);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    b->setEnabled(c.enabled);
    form.show();
    if (!c.visible) b->hide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    other->setFocus();
    QTest::keyClick(&form, Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(clicks, c.clicks);
  }
}

// The accelerator shows the pressed face for a moment and a modal form ends with the button's result as the
// face comes up again, not later.
TEST_F(SmoothButton, TheAcceleratorEndsTheModalFormAsTheButtonComesUp) {
  QDialog form;
  form.resize(200, 100);
  auto* yes = new TVgSmoothButton(&form);
  yes->setGeometry(10, 10, 96, 28);
  yes->SetCaption("&Yes");
  yes->SetModalResult(mrYes);
  bool downAfterClick = false, visibleWhenUp = true;
  QTimer::singleShot(0, &form, [&] {
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) return;
    QTest::keyClick(&form, Qt::Key_Y, Qt::AltModifier);
    downAfterClick = yes->Down();
    // The moment the face is up again the form has its answer.
    if (test::WaitUntil([&] { return !yes->Down(); }, 5000)) visibleWhenUp = form.isVisible();
  });
  QTimer::singleShot(5000, &form, [&] { form.done(-1); });
  EXPECT_EQ(form.exec(), mrYes);
  EXPECT_TRUE(downAfterClick);
  EXPECT_FALSE(visibleWhenUp);
}

// The focused button shows a dotted frame in its focus colour around its face: along its straight top edge the
// frame's dots and gaps take turns, pixel by pixel. Without the focus, or with ShowFocus off, there is none.
TEST_F(SmoothButton, TheFocusFrameIsDotted) {
  QWidget form;
  form.resize(300, 100);
  auto* other = new TVgSmoothButton(&form);
  other->setGeometry(200, 10, 60, 30);
  auto* b = new TVgSmoothButton(&form);
  b->setGeometry(10, 10, 160, 40);
  b->SetCaption("Go");
  b->Appearance().SetRounding(4);
  b->Appearance().SetFocusColor(0x0000FF);  // red, which the grey face has none of
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  // Dots and gaps in the frame's colour along the top edge, away from the rounded corners.
  auto turns = [&] {
    const QImage img = b->grab().toImage();
    int dots = 0, changes = 0;
    bool last = false;
    for (int x = 20; x < 140; ++x) {
      const QColor c = img.pixelColor(x, 0);
      const bool dot = c.red() > 150 && c.green() < 100 && c.blue() < 100;
      dots += dot;
      if (x > 20 && dot != last) ++changes;
      last = dot;
    }
    return std::pair{dots, changes};
  };
  other->setFocus();
  EXPECT_EQ(turns().first, 0);
  b->setFocus();
  ASSERT_TRUE(test::WaitUntil([&] { return b->hasFocus(); }));
  const auto [dots, changes] = turns();
  EXPECT_GE(dots, 30);
  EXPECT_LE(dots, 90);
  EXPECT_GE(changes, 40) << "a solid line, not dots";
  b->SetShowFocus(false);
  EXPECT_EQ(turns().first, 0);
}

// A dialog that notes every key press that reaches it, Escape and Enter handled as a dialog handles them.
class KeyHearingDialog : public QDialog {
 public:
  std::vector<int> Heard;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    Heard.push_back(e->key());
    QDialog::keyPressEvent(e);
  }
};

// A tab-stop button takes every key itself: Escape on the focused Yes of a yes/no dialog does not cancel the
// dialog, nor does any other key reach it. A button that is no tab stop leaves the keys to its dialog, whose
// Escape cancels it.
TEST_F(SmoothButton, AFocusedTabStopKeepsEveryKeyFromItsDialog) {
  const struct {
    const char* name;
    bool tabStop;
    Qt::Key key;
    bool heard;
    int result;  // -1: still open at the end
  } cases[] = {
      {"tab stop, Escape", true, Qt::Key_Escape, false, -1},
      {"tab stop, Right", true, Qt::Key_Right, false, -1},
      {"tab stop, A", true, Qt::Key_A, false, -1},
      {"no tab stop, Escape", false, Qt::Key_Escape, true, QDialog::Rejected},
      {"no tab stop, A", false, Qt::Key_A, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyHearingDialog box;
    box.resize(400, 100);
    auto* yes = new TVgSmoothButton(&box);
    yes->setGeometry(10, 10, 153, 57);
    yes->SetCaption("Yes");
    yes->SetModalResult(mrYes);
    auto* no = new TVgSmoothButton(&box);
    no->setGeometry(200, 10, 153, 57);
    no->SetCaption("No");
    no->SetModalResult(mrNo);
    if (!c.tabStop) {
      yes->setFocusPolicy(Qt::NoFocus);
      no->setFocusPolicy(Qt::NoFocus);
    }
    int clicks = 0;
    yes->OnClick = no->OnClick = [&](TObject*) { ++clicks; };
    QTimer::singleShot(0, &box, [&] {
      box.activateWindow();
      yes->setFocus();
      QTest::keyClick(yes, c.key);
      if (box.isVisible()) box.done(-1);
    });
    QTimer::singleShot(5000, &box, [&] { box.done(-2); });
    EXPECT_EQ(box.exec(), c.result);
    EXPECT_EQ(!box.Heard.empty(), c.heard);
    EXPECT_EQ(clicks, 0);
  }
}

// A key held down types its character again and again: each Space or Enter it types is a click.
TEST_F(SmoothButton, HeldSpaceOrEnterClicksOnEveryRepeat) {
  QWidget form;
  auto* b = new TVgSmoothButton(&form);
  b->SetCaption("Next");
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  b->setFocus();
  for (const auto& [key, text] : {std::pair{Qt::Key_Space, " "}, std::pair{Qt::Key_Return, "\r"}}) {
    SCOPED_TRACE(text);
    clicks = 0;
    QTest::keyPress(b, key);
    for (int i = 0; i < 3; ++i) {
      QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text), true);
      QApplication::sendEvent(b, &again);
    }
    QTest::keyRelease(b, key);
    EXPECT_EQ(clicks, 4);
  }
}

// Only a typed Space or Enter clicks: Shift still types them, the keypad's Enter is Enter, but with Ctrl, Alt or
// Meta held the keys are shortcuts of the window or the system and the button lets them pass.
TEST_F(SmoothButton, SpaceOrEnterWithCtrlAltOrMetaDoesNotClick) {
  QWidget form;
  auto* b = new TVgSmoothButton(&form);
  b->SetCaption("Go");
  b->SetModalResult(6);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  b->setFocus();
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int clicks;
  };
  const Case cases[] = {
      {"Shift+Space", Qt::Key_Space, Qt::ShiftModifier, 1},
      {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, 1},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1},
      {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, 0},
      {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier, 0},
      {"Alt+Space", Qt::Key_Space, Qt::AltModifier, 0},
      {"Alt+Enter", Qt::Key_Return, Qt::AltModifier, 0},
      {"Meta+Space", Qt::Key_Space, Qt::MetaModifier, 0},
      {"Ctrl+Shift+Enter", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks = 0;
    SetFormModalResult(&form, 0);
    QTest::keyClick(b, c.key, c.mods);
    EXPECT_EQ(clicks, c.clicks);
    // A key that does not click sets no modal result either.
    EXPECT_EQ(FormModalResult(&form), c.clicks == 0 ? 0 : 6);
  }
}

// The reading order a window description gives the button is the one it draws: right to left sets the
// caption from the right. The widget's own layout direction is not a second setting.
TEST_F(SmoothButton, RightToLeftFromTheDescriptionDrawsTheCaptionFromTheRight) {
  QWidget form;
  form.resize(220, 60);
  auto* b = new TVgSmoothButton(&form);
  b->setGeometry(0, 0, 200, 40);
  b->SetCaption("Go");
  b->SetColor(0xFFFFFF);
  b->SetBevel(false);
  b->Appearance().SetAlignment(taLeftJustify);
  b->Appearance().Font().SetColor(0);
  form.show();
  // The first and last column with dark (caption) pixels.
  auto ink = [&] {
    const QImage img = b->grab().toImage();
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
      for (int y = 0; y < img.height(); ++y)
        if (qAlpha(img.pixel(x, y)) > 200 && qGray(img.pixel(x, y)) < 100) {
          if (first < 0) first = x;
          last = x;
        }
    return std::pair{first, last};
  };
  const auto [ltrFirst, ltrLast] = ink();
  ASSERT_GE(ltrFirst, 0);
  EXPECT_LT(ltrLast, 100);

  std::istringstream rtl(R"({"$type":"TVgSmoothButton","BiDiMode":1})");
  TVgPersistence::LoadSettingsFromStream(b, rtl, TVgPersistence::Settings());
  const auto [rtlFirst, rtlLast] = ink();
  EXPECT_GT(rtlFirst, 100);

  std::istringstream ltr(R"({"$type":"TVgSmoothButton","BiDiMode":0})");
  TVgPersistence::LoadSettingsFromStream(b, ltr, TVgPersistence::Settings());
  b->setLayoutDirection(Qt::RightToLeft);
  EXPECT_EQ(ink(), std::pair(ltrFirst, ltrLast));
  (void)rtlLast;
}

// The badge: drawn at the top-right corner moved by its offsets; a click on it is a status click only, and
// with OffsetLeft -10 the active area is the badge as drawn, not the corner.
TEST_F(SmoothButton, BadgeClickIsAStatusClickOnly) {
  TVgSmoothButton b;
  b.resize(120, 35);
  b.SetClickDelay(false);
  TGDIPFill& f = b.Status().Appearance().Fill();
  f.SetColor(0x0000FF);
  f.SetColorTo(0x0000FF);
  f.SetColorMirror(clNone);
  f.SetColorMirrorTo(clNone);
  f.SetBorderColor(clNone);
  f.SetShadowColor(clNone);
  b.Status().Appearance().SetGlow(false);
  int clicks = 0, status = 0;
  b.OnClick = [&](TObject*) { ++clicks; };
  b.OnStatusClick = [&](TObject*) { ++status; };
  b.Status().SetCaption("5");
  EXPECT_TRUE(b.IndicatorRect().isEmpty());  // not visible yet
  b.Status().SetVisible(true);
  b.Status().SetOffsetLeft(-10);
  b.Status().SetOffsetTop(2);
  const QRect r = b.IndicatorRect();
  ASSERT_FALSE(r.isEmpty());
  EXPECT_EQ(r.right() + 1, 120 - 10);
  EXPECT_EQ(r.top(), 2);
  EXPECT_GE(r.width(), r.height());  // a short caption gives a round badge
  const QImage shot = b.grab().toImage();
  const QColor mid = shot.pixelColor(r.left() + 3, r.center().y());  // beside the caption
  EXPECT_GT(mid.red(), 200);
  EXPECT_LT(mid.green(), 80);

  QTest::mouseClick(&b, Qt::LeftButton, {}, r.center());
  EXPECT_EQ(status, 1);
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(116, r.center().y()));  // the corner right of the badge
  EXPECT_EQ(status, 1);
  EXPECT_EQ(clicks, 1);
  // The badge's last column and row are the badge's; the pixel past each is the button's.
  struct Edge {
    QPoint at;
    bool badge;
  } edges[] = {{{r.right(), r.center().y()}, true},  {{r.right() + 1, r.center().y()}, false},
               {{r.center().x(), r.bottom()}, true}, {{r.center().x(), r.bottom() + 1}, false},
               {{r.left(), r.top()}, true},          {{r.left() - 1, r.center().y()}, false}};
  for (const Edge& e : edges) {
    const int statusBefore = status, clicksBefore = clicks;
    QTest::mouseClick(&b, Qt::LeftButton, {}, e.at, 600);  // apart from the last: no double click
    EXPECT_EQ(status - statusBefore, e.badge ? 1 : 0) << e.at.x() << "," << e.at.y();
    EXPECT_EQ(clicks - clicksBefore, e.badge ? 0 : 1) << e.at.x() << "," << e.at.y();
  }
  status = 1;
  clicks = 1;
  // The hand over the badge; elsewhere the button's own cursor, kept however often the mouse moves.
  b.setCursor(Qt::IBeamCursor);
  auto moveTo = [&](QPoint p) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(b.mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&b, &move);
  };
  moveTo(QPoint(10, 20));
  EXPECT_EQ(b.cursor().shape(), Qt::IBeamCursor);
  moveTo(r.center());
  EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
  moveTo(QPoint(12, 20));
  EXPECT_EQ(b.cursor().shape(), Qt::IBeamCursor);
  // A hidden badge answers no hit and leaves the corner to ordinary clicks.
  b.Status().SetVisible(false);
  EXPECT_FALSE(b.XYToIndicator(r.center().x(), r.center().y()));
  QTest::mouseClick(&b, Qt::LeftButton, {}, r.center());
  EXPECT_EQ(clicks, 2);
}

// Tones draw the button in the simple layout whatever layout it had: a button given tones looks the same
// whether or not it was simple before, and unlike one put back to the full layout afterwards.
TEST_F(SmoothButton, TonesDrawTheSimpleLayout) {
  TColorTones t;
  t.Foreground = {0x30A050, 0x204030, 0};
  t.Selected = {0x102030, 0x203040, 0x000000};
  auto shot = [&](bool ASimpleBefore, bool AFullAfter) {
    TVgSmoothButton b;
    b.resize(120, 35);
    b.SetCaption("Tones");
    b.Appearance().SetSimpleLayout(ASimpleBefore);
    b.SetColorTones(t);
    if (AFullAfter) b.Appearance().SetSimpleLayout(false);
    return b.grab().toImage();
  };
  const QImage simple = shot(true, false);
  EXPECT_EQ(shot(false, false), simple);
  EXPECT_NE(shot(false, true), simple) << "the layout shows in the picture";
}

// The button's own picture is laid out beside the caption; a new picture repaints the button.
TEST_F(SmoothButton, PictureShowsBesideTheCaption) {
  TVgSmoothButton b;
  b.resize(120, 35);
  b.SetCaption("Go");
  b.SetColor(0xFFFFFF);
  auto reddest = [&] { return tidewell::test::Reddest(b.grab().toImage(), b.rect()); };
  EXPECT_LT(reddest(), 40);
  std::stringstream bytes = tidewell::test::RedPngStream(12);
  b.Picture().LoadFromStream(bytes);
  ASSERT_FALSE(b.Picture().Empty());
  EXPECT_GT(reddest(), 200);
}

// The pressed face shows while the button is down and the mouse is over it. Without the flash a release keeps
// the button down: it looks pressed until the mouse leaves it.
TEST_F(SmoothButton, ThePressedFaceNeedsTheMouseOverTheButton) {
  QWidget form;
  auto* b = new TVgSmoothButton(&form);
  b->resize(96, 28);
  b->SetComponentStyle(tsOffice2016Black);  // flat: the face is one colour
  b->SetColorDown(0x0000FF);                // red when pressed
  b->SetClickDelay(false);
  form.show();
  auto pressed = [&] { return b->grab().toImage().pixelColor(5, 14) == QColor(0xFF, 0, 0); };
  auto enter = [&] {
    QEnterEvent e(QPointF(10, 10), QPointF(10, 10), QPointF(b->mapToGlobal(QPoint(10, 10))));
    QApplication::sendEvent(b, &e);
  };
  auto leave = [&] {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(b, &e);
  };
  ASSERT_EQ(b->grab().toImage().pixelColor(5, 14), QColor(0x36, 0x36, 0x36));
  // Held down without the mouse over it (no enter came): down, but the face is up.
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(pressed());
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
  leave();
  EXPECT_FALSE(b->Down());
  // With the mouse over it: pressed while held and after the release, up once the mouse leaves.
  enter();
  EXPECT_FALSE(pressed());
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10), 600);
  EXPECT_TRUE(pressed());
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(b->Down());
  EXPECT_TRUE(pressed());
  leave();
  EXPECT_FALSE(b->Down());
  EXPECT_FALSE(pressed());
}

// A disabled button writes its caption in DisabledFontColor, an enabled one in its font's colour.
TEST_F(SmoothButton, DisabledCaptionDrawsInTheDisabledFontColour) {
  TVgSmoothButton b;
  b.resize(160, 40);
  b.SetComponentStyle(tsOffice2016White);  // flat, dark grey letters
  b.SetDisabledColor(0xFFFFFF);
  b.SetDisabledFontColor(0x0000FF);  // red
  b.Appearance().Font().SetHeight(-24);
  b.SetCaption("WWW");
  auto reddest = [&] { return tidewell::test::Reddest(b.grab().toImage(), b.rect()); };
  EXPECT_LT(reddest(), 40);
  b.setEnabled(false);
  EXPECT_GT(reddest(), 150);
}

// The badge shows when it is visible and has a caption or a picture of its own; a picture without a caption is
// enough.
TEST_F(SmoothButton, ABadgeWithAPictureAndNoCaptionShows) {
  const struct {
    const char* name;
    bool picture;
    const char* caption;
    bool shows;
  } cases[] = {{"picture, no caption", true, "", true}, {"caption", false, "5", true}, {"neither", false, "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVgSmoothButton b;
    b.resize(120, 35);
    b.SetColor(0xFFFFFF);
    b.Status().SetVisible(true);
    b.Status().SetCaption(c.caption);
    if (c.picture) {
      std::stringstream bytes = tidewell::test::RedPngStream(12);
      b.Status().Appearance().Fill().Picture().LoadPictureFromStream(bytes);
      ASSERT_FALSE(b.Status().Appearance().Fill().Picture().Empty());
    }
    const QRect r = b.IndicatorRect();
    EXPECT_EQ(!r.isEmpty(), c.shows);
    if (c.picture) {
      EXPECT_GT(tidewell::test::Reddest(b.grab().toImage(), r), 150);
    }
  }
}

TEST_F(SmoothButton, Styles) {
  TVgSmoothButton b;
  b.SetColor(0x123456);
  b.SetComponentStyle(tsCustom);
  EXPECT_EQ(b.Color(), 0x123456u);
  b.SetComponentStyle(tsOffice2016Black);
  EXPECT_EQ(b.Color(), 0x363636u);
  EXPECT_TRUE(b.Appearance().SimpleLayout());
  EXPECT_EQ(b.Appearance().Rounding(), 0);
  EXPECT_EQ(b.ColorDown(), 0x444444u);
  EXPECT_EQ(b.Appearance().Font().Color(), 0xA6A6A6u);
  b.SetComponentStyle(tsOffice2003Blue);
  EXPECT_EQ(b.Color(), 0xE3B28Du);
  EXPECT_FALSE(b.Appearance().SimpleLayout());
  EXPECT_EQ(b.Appearance().Rounding(), 8);
  EXPECT_EQ(b.ColorDown(), clNone);
  EXPECT_EQ(b.Appearance().Font().Color(), 0u);
  ASSERT_NE(TVgClassRegistry::Instance().FindClass("TVgSmoothButton"), nullptr);
  EXPECT_EQ(b.Version(), "2.2.3.1");
}

}  // namespace
}  // namespace tidewell
