// The message console as a screen reader hears it, through Qt's accessibility events in process: messages of one
// kind that arrive in one millisecond (the address claims of a bus's devices) are told apart by the cell the
// reader is told of, and the message Home, Ctrl+Home and End select is the one the reader hears. The console's
// yes/no box carries its question as its description.

#include "console/form_find_message.h"
#include "console/message_console.h"
#include "console/small_dialogs.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include <set>
#include <string>
#include <vector>

#include "console/tests/console_test_messages.h"
#include "console/tests/console_viewer.h"
#include "foundation/date_time.h"
#include "foundation/tests/settings_sandbox.h"
#include "messages/list_messages.h"
#include "testsupport/qt/accessibility_events.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace console_reader_test {

constexpr int kDescription = 7;  // the "Description" column shows the test message's text

class ConsoleReader : public test::QtTestCase {
 protected:
  static void SetUpTestSuite() { test::UseProgramViewer(); }
  std::unique_ptr<TFormMessageConsole> Make(TRawMessages* store) {
    auto c = std::make_unique<TFormMessageConsole>(store, nullptr, false, "", "");
    c->resize(902, 463);
    c->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(c.get()));
    QApplication::setActiveWindow(c.get());
    return c;
  }
  static IRawMessagePtr Add(TRawMessages& store, TFormMessageConsole& c, const std::string& text,
                            const std::string& kind, const std::string& sender, TDateTime utc = 0) {
    IRawMessagePtr m = test::TestMsg(text, kind, sender, 0, utc);
    c.NewMessage(m, store.AddMessage(m));
    return m;
  }
  static bool Ticked(TFormMessageConsole& c, int before) {
    return test::WaitUntil([&] { return c.TickCount() > before; });
  }
  // What the reader was last told of the message the keys are on: the focused cell's name and description.
  static std::string Heard(const test::AccessibilityListener& listener) {
    const test::HeardEvent focus = listener.LastFocus();
    return focus.Name + " | " + focus.Description;
  }

  test::SettingsSandbox box;
};

// Four address claims of one millisecond from sources 100..103: each row the keys move to sounds different, and
// says its source.
TEST_F(ConsoleReader, RowsOfOneMillisecondAreToldApartBySourceAndDestination) {
  TRawMessages store(100);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  const TDateTime at = UtcNow();
  for (int source = 100; source < 104; ++source)
    Add(store, *c, "ISO address claim", "60928", std::to_string(source), at);
  ASSERT_TRUE(Ticked(*c, 0));
  c->Grid()->setFocus();
  test::AccessibilityListener listener;
  ASSERT_TRUE(listener.Active()) << "Qt's accessibility could not be switched on";
  std::vector<std::string> heard;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(c->Grid(), i == 0 ? Qt::Key_Home : Qt::Key_Down);
    ASSERT_EQ(c->Selection().SelIndex, i);
    heard.push_back(Heard(listener));
  }
  EXPECT_EQ(std::set<std::string>(heard.begin(), heard.end()).size(), 4u) << "rows sound alike: " << heard[0];
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(heard[i].find("source " + std::to_string(100 + i)), std::string::npos) << heard[i];
    EXPECT_NE(heard[i].find("destination 255"), std::string::npos) << heard[i];
    EXPECT_NE(heard[i].find("ISO address claim"), std::string::npos) << heard[i];
  }
}

// A full console following the newest messages: Home, Ctrl+Home or End, before anything is selected, selects
// the top row on screen as any key does, and the reader hears that message; pressed again, Home goes to the first
// message and End to the last, and the reader hears where the key went.
TEST_F(ConsoleReader, HomeAndEndFirstSelectTheTopRowOnScreenThenGoToTheEnds) {
  TRawMessages store(1000);
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool first;
  } keys[] = {{"Home", Qt::Key_Home, {}, true},
              {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, true},
              {"End", Qt::Key_End, {}, false}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    store.Clear();
    auto c = Make(&store);
    for (int i = 0; i < 197; ++i) Add(store, *c, "m" + std::to_string(i), "130306", "1");
    ASSERT_TRUE(Ticked(*c, 0));
    const int64_t top = c->Scroll().Position();
    ASSERT_GT(top, 100) << "the console does not show the newest messages";
    c->Grid()->setFocus();
    test::AccessibilityListener listener;
    ASSERT_TRUE(listener.Active());
    QTest::keyClick(c->Grid(), k.key, k.modifiers);
    EXPECT_EQ(c->Selection().SelIndex, top);
    EXPECT_EQ(c->Scroll().Position(), top);
    ASSERT_TRUE(c->SelectedMessage());
    EXPECT_EQ(c->SelectedMessage()->GetDescription(), "m" + std::to_string(top));
    EXPECT_NE(Heard(listener).find("m" + std::to_string(top) + ","), std::string::npos) << Heard(listener);

    QTest::keyClick(c->Grid(), k.key, k.modifiers);
    const int64_t want = k.first ? 0 : 196;
    EXPECT_EQ(c->Selection().SelIndex, want);
    ASSERT_TRUE(c->SelectedMessage());
    EXPECT_EQ(c->SelectedMessage()->GetDescription(), "m" + std::to_string(want));
    EXPECT_NE(Heard(listener).find("m" + std::to_string(want) + ","), std::string::npos) << Heard(listener);
    if (k.first) {
      EXPECT_EQ(c->Scroll().Position(), 0);
      EXPECT_EQ(c->CellText(0, kDescription), "m0");
    }
  }
}

// The yes/no box ("Are you sure to remove device ...?"): its question is its description, which a reader speaks
// with the box before the focused button.
TEST_F(ConsoleReader, TheYesNoBoxCarriesItsQuestion) {
  const std::string question = "Are you sure to remove device \"Tidewell\"?";
  TFormMessageBox box;
  box.setWindowFlag(Qt::Window);
  std::string description;
  test::AnswerModalDialogs answer([&](QWidget* d) {
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(d))
      description = a->text(QAccessible::Description).toStdString();
    box.reject();
  });
  box.AskYesNo(nullptr, question, "Warning");
  ASSERT_EQ(answer.Answered(), 1);
  EXPECT_EQ(description, question);
}

}  // namespace console_reader_test
}  // namespace tidewell

namespace tidewell {
namespace console_reader_test {

// Opening Find: the reader hears the dialog and its controls, and nothing of the date pickers' calendars, which
// are hidden until dropped down (a calendar's day cell, "15", heard before the dialog was all a user got).
TEST_F(ConsoleReader, OpeningFindSaysNothingOfTheHiddenCalendars) {
  test::AccessibilityListener listener;
  ASSERT_TRUE(listener.Active());
  TFormFindMessage dialog(nullptr);
  dialog.SetDefStartEndTime(EncodeDate(2024, 7, 15) + 0.5, EncodeDate(2024, 7, 16) + 0.5);
  std::vector<std::string> heard;
  test::AnswerModalDialogs answer([&](QWidget* d) {
    for (const test::HeardEvent& e : listener.Events()) {
      auto* w = qobject_cast<QWidget*>(e.Object);
      // What a reader speaks: the focus and the selection moving.
      if (e.Type == QAccessible::Focus || e.Type == QAccessible::Selection || e.Type == QAccessible::SelectionAdd ||
          e.Type == QAccessible::SelectionWithin || e.Type == QAccessible::ActiveDescendantChanged)
        if (w && (!w->isVisible() || w->window() != d))
          heard.push_back(std::string(w->metaObject()->className()) + " \"" + e.Name + "\" (" +
                          std::to_string(int(e.Type)) + ")");
    }
    d->close();
  });
  dialog.exec();
  ASSERT_EQ(answer.Answered(), 1);
  EXPECT_TRUE(heard.empty()) << "heard of hidden controls: " << heard.front();
}

}  // namespace console_reader_test
}  // namespace tidewell
