// The console's tools in an offscreen window: find, follow, highlights, filters, load, save and export with
// the progress window, over real files in a temp folder.

#include "console/message_console.h"
#include "console/console_library.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QFileDialog>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "console/form_find_message.h"
#include "console/form_message_filters.h"
#include "console/form_progress.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/ini_save.h"
#include "definitions/pgn_table.h"
#include "messages/message_logs.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "platform/registry.h"
#include "testsupport/comma_locale.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace console_tools_window_test {
namespace {

IRawMessagePtr Sentence(const std::string& text, TDateTime utc) { return ParseN0183MsgLine("NMEA0183 in", utc, text); }

// Fixture for the window cases. GoogleTest builds a new one for each test, so each starts with its
// own settings sandbox and temp folder; the helpers make a console, fill a store and wait for the
// console's timer.
class ConsoleTools : public test::QtTestCase {
 protected:
  ConsoleTools() {
    InitConsoleLibrary();
    InitNMEA0183Messages();
    InitN2kMessages();
    InitMessageLogs();
    BuildPGNDatabase();
  }
  ~ConsoleTools() override {
    // The destructor body runs before the members are destroyed, so the shared dialogs go while
    // the sandbox and the temp folder still exist.
    TFormMessageConsole::FreeSharedDialogs();
    // The common filter sets live as long as the process: the next test finds them without rules.
    TConsoleFilterSets common;
    common.EnsureDismissFilters().Clear();
    common.EnsureAcceptFilters().Clear();
  }
  std::unique_ptr<TFormMessageConsole> Make(TRawMessages* store, bool listMode = false, const std::string& ext = "",
                                            const std::string& caption = "") {
    // With a null store the console works on a store of its own, which tests reach through
    // Messages().
    auto c = std::make_unique<TFormMessageConsole>(store, nullptr, listMode, ext, caption);
    // The fixed size settles how many rows fit, and several tests count rows from the top or the
    // bottom. Clicks and row rectangles need a window that is really up, hence the wait for
    // exposure.
    c->resize(900, 463);
    c->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(c.get()));
    return c;
  }
  // Adds sentences to a store and to the console, one second apart; the one at `special` is an RMC.
  static void Fill(TRawMessages& store, TFormMessageConsole* c, int n, int special = -1, TDateTime t0 = 45413.5) {
    // A null console fills just the store, for tests that announce the messages later or open the
    // window afterwards. With the default start of 45413.5 the first message is at noon and
    // message i comes i seconds after it.
    for (int i = 0; i < n; ++i) {
      IRawMessagePtr m = Sentence(i == special ? "$GPRMC,hit," + std::to_string(i) + "*00"
                                               : "$GPGGA,x," + std::to_string(i) + "*00",
                                  t0 + i / 86400.0);
      const int64_t index = store.AddMessage(m);
      if (c) c->NewMessage(m, index);
    }
  }
  static void Settle(TFormMessageConsole& c) {
    // Waits for one tick beyond the present count, so messages announced before the call have been
    // through a tick. After 3 seconds it goes on without failing by itself; the checks that follow
    // then show what is missing.
    const int before = c.TickCount();
    test::WaitUntil([&] { return c.TickCount() > before; }, 3000);
  }
  test::SettingsSandbox box;
  test::TempDir dir;
};

// ---- find ----

TEST_F(ConsoleTools, FindWrapsOncePutsTheHitOnTheSixthRowAndTwoMissesClearTheSelection) {
  TRawMessages store(1000);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  Fill(store, c.get(), 60, 30);
  Settle(*c);
  c->RefreshView(33, true);
  // Grid row 0 is the header, so data rows start at 1. The third data row of a view that starts at
  // 33 is message 35, below the only RMC at 30.
  QTest::mouseClick(c->Grid(), Qt::LeftButton, {}, QPoint(30, c->Grid()->RowRect(1 + 2).center().y()));
  ASSERT_EQ(c->Selection().SelIndex, 35);
  {
    // The answer has to be in place before Find opens its modal dialog, since that call does not
    // return until the dialog is closed. The braces end its life before the next dialog can
    // appear.
    test::AnswerModalDialogs answer([](QWidget* w) {
      auto* d = qobject_cast<TFormFindMessage*>(w);
      ASSERT_TRUE(d);
      d->RBNMEA0183->setChecked(true);
      d->EditNMEA0183FindText->setText("RMC");
      d->CBFindForward->setChecked(true);
      d->ButtonFind->click();
    });
    c->Find();
  }
  // Forward from 35 no RMC follows up to 59, so the search goes round to the start and stops at
  // 30. Five rows stand above the hit, which makes the view start at 25.
  EXPECT_EQ(c->Selection().SelIndex, 30);
  EXPECT_EQ(c->RowPosition(5), 30);  // the sixth row
  EXPECT_EQ(c->ViewMessages().at(5), store.GetMessage(30));

  // "Find again" in another console repeats the shared dialog's last rule.
  TRawMessages other(1000);
  auto c2 = Make(&other);
  c2->ActionAutoScroll()->setChecked(false);
  Fill(other, c2.get(), 40, 12);
  Settle(*c2);
  c2->FindAgain();
  EXPECT_EQ(c2->Selection().SelIndex, 12);

  // Changing the text in the shared dialog changes the rule for the next search in whichever
  // console asks. No VTG exists, so the search misses before and after the wrap and the selection
  // is emptied instead of staying on 30.
  TFormMessageConsole::FormFindMessage()->EditNMEA0183FindText->setText("VTG");
  c->FindAgain();
  EXPECT_EQ(c->Selection().SelIndex, -1);
  EXPECT_FALSE(c->SelectedMessage());
}

TEST_F(ConsoleTools, AltDownAndUpFindTheSameKind) {
  TRawMessages store(1000);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  Fill(store, c.get(), 20);
  // The store now holds GGA at 0 to 19 and this RMC at 20. Five more GGA follow at 21 to 25 and
  // the second RMC at 26, so a step from one RMC to the other has to pass over five rows.
  store.AddMessage(Sentence("$GPRMC,a*00", 45414));
  Fill(store, nullptr, 5, -1, 45414.1);
  store.AddMessage(Sentence("$GPRMC,b*00", 45414.2));
  // The last seven messages went to the store directly. One call with the newest index tells the
  // console about them together.
  c->NewMessage(nullptr, store.Total() - 1);
  Settle(*c);
  c->RefreshView(0, true);
  QTest::mouseClick(c->Grid(), Qt::LeftButton, {}, QPoint(30, c->Grid()->RowRect(1).center().y()));
  // The enabled state of the actions is worked out here. Without it the action could still be
  // disabled from before the click, and a disabled action ignores a trigger.
  c->UpdateActions();
  c->ActionByName("ActionFindNextLikeThis")->trigger();
  EXPECT_EQ(c->Selection().SelIndex, 1);  // the next GGA
  // Row 20 has to be on screen to be clicked, so the check on the window's height comes before the
  // click.
  ASSERT_GT(c->VisibleLines(), 21);
  c->RefreshView(0, true);
  QTest::mouseClick(c->Grid(), Qt::LeftButton, {}, QPoint(30, c->Grid()->RowRect(1 + 20).center().y()));
  ASSERT_EQ(c->Selection().SelIndex, 20);
  QTest::keyClick(c->Grid(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(c->Selection().SelIndex, 26);
  QTest::keyClick(c->Grid(), Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(c->Selection().SelIndex, 20);
  // The keys the menu names act from anywhere in the window, not only from the grid.
  QWidget* button = c->findChild<QToolBar*>("ToolBar1")->widgetForAction(c->ActionByName("ActionLoadMessages"));
  // The focus moves to a toolbar button, so the grid's own key handling cannot be what answers the
  // next key press.
  button->setFocus();
  ASSERT_TRUE(button->hasFocus());
  c->UpdateActions();
  QTest::keyClick(button, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(c->Selection().SelIndex, 26);
  c->UpdateActions();
  // The key goes to whatever has the focus now, as real typing would, because the find before it
  // may have moved the focus away from the button.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(c->Selection().SelIndex, 20);
}

// ---- follow ----

TEST_F(ConsoleTools, FollowKeepsTheNewestOfItsKindSecondFromTheBottom) {
  TRawMessages store(5000);
  auto c = Make(&store);
  Fill(store, c.get(), 100, 50);
  Settle(*c);
  c->RefreshView(45, true);
  // The view starts at 45 and this is its sixth data row, so the click lands on message 50, the
  // only RMC so far. A right click sets the clicked message that the menu actions work on.
  QTest::mouseClick(c->Grid(), Qt::RightButton, {}, QPoint(30, c->Grid()->RowRect(1 + 5).center().y()));
  ASSERT_TRUE(c->ClickedMessage());
  c->UpdateActions();
  ASSERT_TRUE(c->ActionByName("ActionFollowThis")->isEnabled());
  c->FollowThis();
  // While a kind is followed, the info window shows its newest message and may not close by
  // itself; stopping gives that back.
  EXPECT_TRUE(c->FormMessageInfo()->DisableClose());
  c->UpdateActions();
  EXPECT_FALSE(c->ActionByName("ActionFollowThis")->isEnabled());
  EXPECT_TRUE(c->ActionByName("ActionStopFollow")->isEnabled());
  // More traffic, the followed kind among it.
  IRawMessagePtr newest;
  int64_t newestIndex = -1;
  // The store already holds 100 messages, so the RMC at i = 200 gets index 300 and 99 GGA come
  // after it. A view that simply went to the end would show index 399 at the bottom instead.
  for (int i = 0; i < 300; ++i) {
    IRawMessagePtr m = Sentence(i == 200 ? "$GPRMC,hit,again*00" : "$GPGGA,y*00", 45414 + i / 86400.0);
    const int64_t index = store.AddMessage(m);
    c->NewMessage(m, index);
    if (i == 200) newest = m, newestIndex = index;
  }
  Settle(*c);
  // Rows count from 0, so the last visible one is VisibleLines() - 1 and the second from the
  // bottom is one less.
  EXPECT_EQ(c->RowPosition(c->VisibleLines() - 2), newestIndex);
  // This is the message's ID, not its index in the store. After following stops it is -1.
  EXPECT_EQ(c->LastFollowIDShown(), newest->GetID());
  c->StopFollow();
  EXPECT_FALSE(c->FormMessageInfo()->DisableClose());
  EXPECT_EQ(c->LastFollowIDShown(), -1);
}

// ---- highlights ----

TEST_F(ConsoleTools, HighlightsLimitReplaceAndSettingsText) {
  TRawMessages store(1000);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  c->ClearHighlights();
  Fill(store, c.get(), 3);
  // Rows 0 to 2 are GGA, row 3 is RMC and row 4 is VTG: three kinds against a limit of two
  // highlights.
  store.AddMessage(Sentence("$GPRMC,1*00", 45414));
  store.AddMessage(Sentence("$GPVTG,1*00", 45414));
  c->NewMessage(nullptr, store.Total() - 1);
  Settle(*c);
  c->RefreshView(0, true);
  auto highlightRow = [&](int row, QColor colour) {
    QTest::mouseClick(c->Grid(), Qt::RightButton, {}, QPoint(30, c->Grid()->RowRect(1 + row).center().y()));
    c->UpdateActions();
    // Leaves before the colour dialog is set up, so a disabled action is reported as false and no
    // dialog opens.
    if (!c->ActionByName("ActionHighlightThis")->isEnabled()) return false;
    test::AnswerModalDialogs answer([&](QWidget* w) {
      auto* d = qobject_cast<QColorDialog*>(w);
      ASSERT_TRUE(d);
      d->setCurrentColor(colour);
      d->accept();
    });
    c->HighlightThis();
    return true;
  };
  ASSERT_TRUE(highlightRow(0, QColor(255, 0, 0)));   // GGA
  ASSERT_TRUE(highlightRow(3, QColor(0, 255, 0)));   // RMC
  EXPECT_FALSE(highlightRow(4, QColor(0, 0, 255)));  // MaxHighLights 2: disabled
  EXPECT_EQ(c->Highlights().Count(), 2);
  // The same kind again: replaced and moved to the end.
  c->SetMaxHighLights(3);
  // Row 1 is GGA like row 0, so the count stays 2 while the red entry gives way to the blue one at
  // the end. The limit had to be raised first, because at 2 of 2 the action is disabled.
  ASSERT_TRUE(highlightRow(1, QColor(0, 0, 255)));
  ASSERT_EQ(c->Highlights().Count(), 2);
  // Colours are stored with blue in the high byte and red in the low one, so QColor(0, 0, 255)
  // becomes 0xFF0000.
  EXPECT_EQ(c->Highlights().Items()[1].bkColor, 0xFF0000);
  EXPECT_EQ(c->Highlights().Items()[1].Msg->GetMsgID(), store.GetMessage(0)->GetMsgID());
  // Written to the settings text.
  const std::string text = c->findChild<TEditIni*>("EditMessageHighlights")->text().toStdString();
  // Finding the text at position 0 means it starts that way. Green comes first because the RMC
  // entry moved up when GGA went to the end.
  EXPECT_EQ(text.rfind("<Highlights><Highlight Color=\"65280\"><MsgMatch Source=\"NMEA0183 in\"", 0), 0u) << text;
  // Remove from this.
  QTest::mouseClick(c->Grid(), Qt::RightButton, {}, QPoint(30, c->Grid()->RowRect(1 + 3).center().y()));
  c->UpdateActions();
  EXPECT_TRUE(c->ActionByName("ActionRemoveHighlight")->isEnabled());
  c->RemoveHighlight();
  EXPECT_EQ(c->Highlights().Count(), 1);
  c->ClearHighlights();
}

TEST_F(ConsoleTools, OnlyTheFirstTwoLoadedHighlightsColourRows) {
  // Parsed for their IDs alone: the settings text is built from what GetMsgID returns, so it
  // matches however the parser forms an ID.
  IRawMessagePtr gga = Sentence("$GPGGA,1*00", 45413), rmc = Sentence("$GPRMC,1*00", 45413),
                 vtg = Sentence("$GPVTG,1*00", 45413);
  std::string text = "<Highlights>";
  for (const IRawMessagePtr& m : {gga, rmc, vtg})
    text += "<Highlight Color=\"65280\"><MsgMatch Source=\"NMEA0183 in\" MsgID=\"" + m->GetMsgID() +
            "\"/></Highlight>";
  text += "</Highlights>";
  {
    // A console's settings text, as a previous run left it.
    TRawMessages s(10);
    // Setting the text of this control stores it in the settings. The writer is gone by the end of
    // the block, so the next console gets the text from the settings and not from a live window.
    TFormMessageConsole writer(&s, nullptr, false, "", "");
    writer.findChild<TEditIni*>("EditMessageHighlights")->setText(QString::fromStdString(text));
  }
  TRawMessages store(100);
  auto c = Make(&store);
  // All three entries are kept although two may colour rows. If loading cut the list to the limit,
  // the third would be lost from the settings at the next save.
  ASSERT_EQ(c->Highlights().Count(), 3);
  EXPECT_TRUE(c->Highlights().IsHighlighted(gga.get()));
  EXPECT_TRUE(c->Highlights().IsHighlighted(rmc.get()));
  EXPECT_FALSE(c->Highlights().IsHighlighted(vtg.get()));
  c->ClearHighlights();
}

// ---- filters ----

TEST_F(ConsoleTools, CommonFiltersAreSharedAndTheRecordedConsoleKeepsItsOwn) {
  TRawMessages shared(1000), list(1000);
  auto console = Make(&shared);
  auto recorded = Make(nullptr, false, "Loaded", "Recorded message console");
  EXPECT_FALSE(recorded->UseCommonFilters());
  // The extension passed to the constructor becomes part of the section name, which keeps this
  // console's filters apart from the common ones.
  EXPECT_EQ(recorded->findChild<TEditIni*>("EditMessageDismissFilters")->Ini()->GetSection(),
            "FormMessageConsoleLoaded-Params");
  Fill(shared, console.get(), 10, 4);
  Settle(*console);
  {
    test::AnswerModalDialogs answer([&](QWidget* w) {
      if (auto* filters = qobject_cast<TFormMessageFilters*>(w)) {
        // Adding opens the rule dialog on top of this one and waits for it. Put off to the next
        // event loop turn, it runs after this handler has returned, and the handler is then called
        // again for the rule dialog. Once that is accepted, AddClick returns and the filters
        // dialog is accepted too.
        QTimer::singleShot(0, filters, [filters] {
          filters->AddClick();
          filters->accept();
        });
      } else if (auto* rule = qobject_cast<TFormFindMessage*>(w)) {
        rule->RBNMEA0183->setChecked(true);
        rule->EditNMEA0183FindText->setText("RMC");
        rule->accept();
      }
    });
    console->EditFilters(true);
  }
  // Accepting the dialog also switches filtering on. The one RMC among ten messages is hidden,
  // which leaves nine.
  EXPECT_TRUE(console->ActionByName("ActionFiltersEnabled")->isChecked());
  EXPECT_EQ(console->FilteredMessages(), 9);
  // The message list, first shown afterwards, loads the same dismiss filters.
  Fill(list, nullptr, 10, 4);
  auto messageList = Make(&list, true);
  ASSERT_TRUE(messageList->FilterSets().Dismiss());
  EXPECT_EQ(messageList->FilterSets().Dismiss()->Count(), 1);
  // Through the one settings text.
  EXPECT_EQ(messageList->findChild<TEditIni*>("EditMessageDismissFilters")->text(),
            console->findChild<TEditIni*>("EditMessageDismissFilters")->text());
  EXPECT_NE(console->findChild<TEditIni*>("EditMessageDismissFilters")->text().indexOf("NMEA0183"), -1);
  // The rules are already in this store from loading, but they have no effect until filtering is
  // turned on here.
  list.SetFiltering(true);
  EXPECT_EQ(list.Count(), 9);
  // The recorded console has none.
  EXPECT_TRUE(!recorded->FilterSets().Dismiss() || recorded->FilterSets().Dismiss()->Count() == 0);
}

// A run left common filters and the recorded console's own: the recorded console made in the next run has its
// own, and the settings still hold both.
TEST_F(ConsoleTools, TheRecordedConsoleReadsItsOwnFiltersBesideCommonOnes) {
  const auto filtersText = [](const char* kind) {
    TMessageFilters set;
    set.Add(std::make_shared<TNMEA0183MessageFind>(kind));
    return set.GetFilters();
  };
  const std::string common = filtersText("RMC"), own = filtersText("VTG");
  WriteSetting("", "FormMessageConsole-Params", "EditMessageDismissFilters", common);
  WriteSetting("", "FormMessageConsoleLoaded-Params", "EditMessageDismissFilters", own);
  auto recorded = Make(nullptr, false, "Loaded", "Recorded message console");
  ASSERT_TRUE(recorded->FilterSets().Dismiss());
  EXPECT_EQ(recorded->FilterSets().Dismiss()->GetFilters(), own);
  // The fallback "-" tells a missing item from an empty one. Making the console must neither clear
  // its own text nor write it over the common one.
  EXPECT_EQ(ReadSetting("", "FormMessageConsoleLoaded-Params", "EditMessageDismissFilters", "-"), own);
  EXPECT_EQ(ReadSetting("", "FormMessageConsole-Params", "EditMessageDismissFilters", "-"), common);
}

TEST_F(ConsoleTools, FiltersEnabledKeepsTheTopMessageOrTheNextNewerThatPasses) {
  TRawMessages store(1000);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  Fill(store, c.get(), 100, 40);
  Settle(*c);
  TMessageFilters dismiss;
  dismiss.Add(std::make_shared<TNMEA0183MessageFind>("RMC"));
  // The rules go straight to the store, so no dialog switches filtering on and the action below
  // makes the change.
  store.SetDismissFilters(dismiss.GetFilters());
  // Message 40, on top now, is the RMC that filtering hides. The next newer one, 41, has to take
  // its place; it is fetched first because positions shift by one afterwards.
  c->RefreshView(40, true);
  IRawMessagePtr next = store.GetMessage(41);
  c->ActionByName("ActionFiltersEnabled")->trigger();
  EXPECT_EQ(c->ViewMessages().front(), next);
  EXPECT_EQ(c->FilteredMessages(), 99);
  c->RefreshView(c->Scroll().Position() + 10, true);
  IRawMessagePtr top = c->ViewMessages().front();
  // Filtering goes off again. The top message passes the filter, so it stays on top although its
  // position grows by one, the RMC before it having come back.
  c->ActionByName("ActionFiltersEnabled")->trigger();
  EXPECT_EQ(c->ViewMessages().front(), top);
  EXPECT_EQ(c->FilteredMessages(), 100);
  c->UpdateActions();
  // With filtering off no message is hidden, so there is no filtered selection to save.
  EXPECT_FALSE(c->ActionByName("ActionSaveMessages")->isEnabled());
}

// ---- load ----

std::string LogLines(int n) {
  // The lines are a millisecond apart, 1/86400000 of a day, and each carries its number, so a test
  // can tell which ones a store has kept.
  std::string out;
  for (int i = 0; i < n; ++i)
    out += Sentence("$GPGGA,line," + std::to_string(i) + "*00", 45413.5 + i / 86400000.0)->GetRawString() + "\r\n";
  return out;
}

TEST_F(ConsoleTools, LoadFillsTheFirstPageWhileLoadingAndCancelKeepsWhatWasRead) {
  // Enough lines for the load to go on while the timer below fires many times; a short file could
  // be over before the first page is seen.
  const auto file = dir.Write("big.txt", LogLines(400000));
  auto c = Make(nullptr, false, "Loaded", "Recorded message console");
  // Above the number of lines in the file, so a count below 400000 at the end comes from the
  // cancel and not from a full store.
  c->SetMaxMessages(1000000);
  bool firstPageDuringLoad = false, actionsOffDuringLoad = true, cancelled = false, reentered = false;
  QTimer watcher;
  watcher.setInterval(1);
  // Runs inside LoadFile, which lets events through while it reads. That is how the test can look
  // at the console, and try to disturb it, in the middle of the load.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!c->Busy()) return;
    c->UpdateActions();
    for (const char* a : {"ActionLoadMessages", "ActionClear", "ActionExportMessages"})
      if (c->ActionByName(a)->isEnabled()) actionsOffDuringLoad = false;
    if (!c->ViewMessages().empty() && static_cast<int>(c->ViewMessages().size()) >= c->VisibleLines() - 1)
      firstPageDuringLoad = true;
    // Actions reached through the events the load lets through do nothing meanwhile.
    const int64_t before = c->Messages()->CountAll();
    // If either call took effect, the store would be emptied and the count would fall below the
    // one noted just before. A second load reading the same file into the same store is the risk
    // here.
    c->ClearMessages();
    c->LoadFile(file.string());
    if (c->Messages()->CountAll() < before) reentered = true;
    // The click comes once, and after the first page has been seen; an earlier cancel could end
    // the load before there was a page to check.
    if (firstPageDuringLoad && !cancelled && c->FormLoadProgress()) {
      cancelled = true;
      QTest::mouseClick(c->FormLoadProgress()->CancelWidget(), Qt::LeftButton);
    }
  });
  watcher.start();
  c->LoadFile(file.string());
  watcher.stop();
  EXPECT_TRUE(firstPageDuringLoad);
  EXPECT_TRUE(actionsOffDuringLoad);
  EXPECT_FALSE(reentered);
  ASSERT_TRUE(cancelled);
  EXPECT_GT(c->Messages()->CountAll(), 0);
  // Some messages but not all: cancelling stops the reading and keeps what is already in the
  // store.
  EXPECT_LT(c->Messages()->CountAll(), 400000);
  EXPECT_FALSE(c->Busy());
  c->UpdateActions();
  EXPECT_TRUE(c->ActionByName("ActionLoadMessages")->isEnabled());
}

// A log longer than the console holds: the newest messages are kept (the oldest dropped first), and the
// progress window stays with how many messages were read and how many kept.
TEST_F(ConsoleTools, ALogLongerThanTheStoreKeepsItsNewestMessagesAndSaysSo) {
  const auto file = dir.Write("long.txt", LogLines(2500));
  auto c = Make(nullptr, false, "Loaded", "Recorded message console");
  c->SetMaxMessages(1000);
  c->LoadFile(file.string());
  ASSERT_EQ(c->Messages()->CountAll(), 1000);
  int64_t mn = 0, mx = 0, all = 0;
  c->Messages()->GetViewMinMax(mn, mx, all);
  EXPECT_NE(c->Messages()->GetMessage(mn)->GetRawString().find("line,1500*"), std::string::npos);
  EXPECT_NE(c->Messages()->GetMessage(mx - 1)->GetRawString().find("line,2499*"), std::string::npos);
  ASSERT_TRUE(c->FormLoadProgress());
  EXPECT_EQ(c->FormLoadProgress()->Logic().ProgressMsg(), LoadKeptText(2500, 1000, 0));
  // The load can be over before the window has appeared, so the test waits for it to come up
  // afterwards.
  ASSERT_TRUE(test::WaitUntil([&] { return c->FormLoadProgress()->isVisible(); }, 5000));
  // A log that fits says nothing more.
  c->FormLoadProgress()->Logic().EndProgress("");
  const auto small = dir.Write("small.txt", LogLines(30));
  c->LoadFile(small.string());
  EXPECT_EQ(c->Messages()->CountAll(), 30);
  EXPECT_EQ(c->FormLoadProgress()->Logic().ProgressMsg(), "");
}

// What a user sees of the progress window when a load has ended with something to say: the load's title, the
// final message, a full bar (not one still on its way up) and OK where Cancel stood. Both a load over before
// its window appeared and one whose window was already up.
TEST_F(ConsoleTools, AnEndedLoadShowsItsTitleAFullBarAndOKInPlaceOfCancel) {
  // The last line cannot be parsed, so this load has something to say although all its messages
  // fit. The other file is too long for the store and ends with the count of kept messages.
  const auto skipped = dir.Write("skipped.txt", LogLines(30) + "not a log line\r\n");
  const auto longer = dir.Write("longer.txt", LogLines(2500));
  auto c = Make(nullptr, false, "Loaded", "Recorded message console");
  c->SetMaxMessages(1000);
  int n = 0;
  for (const auto& file : {skipped, longer}) {
    c->LoadFile(file.string());
    TFormProgress* p = c->FormLoadProgress();
    ASSERT_TRUE(p);
    ASSERT_TRUE(test::WaitUntil([&] { return p->isVisible(); }, 5000)) << file;
    // A short wait on purpose: a bar that climbs to its end step by step would still have an
    // unfilled right side in the picture.
    QTest::qWait(10);
    const QImage shot = p->grab().toImage();
    shot.save(QString::fromStdString(dir.GrabPath("load_ended_" + std::to_string(++n) + ".png").string()));
    EXPECT_EQ(p->PanelProgress().CaptionText(), "Message loading progress") << file;
    EXPECT_NE(p->LabelMsg().CaptionText(), "") << file;
    EXPECT_FALSE(p->CancelWidget()->isVisible()) << file;
    EXPECT_TRUE(p->OKWidget()->isVisible()) << file;
    // The bar's right end is drawn in the colour of its filled left end.
    auto* bar = p->findChild<QWidget*>("ProgressBar1");
    ASSERT_TRUE(bar);
    const QRect r(bar->mapTo(p, QPoint(0, 0)), bar->size());
    const QColor left = shot.pixelColor(r.left() + 8, r.center().y() + 6);
    const QColor right = shot.pixelColor(r.right() - 8, r.center().y() + 6);
    // Compares the two ends with each other and not with a fixed colour, so the desktop style does
    // not matter. Each channel may differ by 12 for shading.
    EXPECT_NEAR(left.red(), right.red(), 12) << file;
    EXPECT_NEAR(left.green(), right.green(), 12) << file;
    EXPECT_NEAR(left.blue(), right.blue(), 12) << file;
    // Clears the ended state, so the second file cannot pass on the text and buttons left by the
    // first.
    p->Logic().EndProgress("");
  }
}

// The files the dialog lists in its folder for the type chosen, as its own filtering reads the type's text.
std::set<std::string> ListedFiles(QFileDialog* d, const QString& type, size_t expected) {
  d->selectNameFilter(type);
  auto* view = d->findChild<QListView*>("listView");
  std::set<std::string> names;
  // Qt's own file dialog has a list view by this name and a native one does not. The set then
  // stays empty and the caller's comparison fails.
  if (!view) return names;
  // The folder is read on a thread of the dialog's own: the list fills a little later.
  test::WaitUntil([&] {
    // Emptied on every try, or names listed under the type chosen before would stay in the set. If
    // the expected number is not reached in 5 seconds, the last state read is returned.
    names.clear();
    QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(view->rootIndex()); ++r)
      names.insert(m->index(r, 0, view->rootIndex()).data().toString().toStdString());
    return names.size() == expected;
  }, 5000);
  return names;
}

TEST_F(ConsoleTools, LoadDialogFilterAndIndex) {
  const auto file = dir.Write("small.txt", LogLines(30));
  // The .csv file belongs to neither type tried below, so it shows whether the dialog filters at
  // all.
  for (const char* other : {"b.xml", "c.ebl", "d.csv"}) dir.Write(other, "");
  auto c = Make(nullptr, false, "Loaded", "Recorded message console");
  QStringList seen;
  std::set<std::string> supported, simulator;
  {
    test::AnswerModalDialogs answer([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      ASSERT_TRUE(d);
      seen = d->nameFilters();
      // A failed assertion in here leaves just this handler. The size is checked again after the
      // dialog, before the list is indexed.
      ASSERT_EQ(seen.size(), 5);
      d->setDirectory(QString::fromStdString(dir.Path().string()));
      supported = ListedFiles(d, seen[0], 3);
      simulator = ListedFiles(d, seen[1], 1);
      test::ChooseFile(d, file.string());
    });
    c->LoadMessages();
  }
  ASSERT_EQ(seen.size(), 5);
  // Each type names its patterns once, and the dialog lists the files they name.
  EXPECT_EQ(seen[0], "Supported formats (*.txt *.xml *.ebl)");
  EXPECT_EQ(seen[1], "Simulator logs (*.txt)");
  EXPECT_EQ(supported, (std::set<std::string>{"small.txt", "b.xml", "c.ebl"}));
  EXPECT_EQ(simulator, (std::set<std::string>{"small.txt"}));
  EXPECT_EQ(c->Messages()->CountAll(), 30);
  // The stored index counts from 1. The last type chosen was the simulator one, at position 1 in
  // the list, so the text is "2"; position 3 gives "4" in the cancelled dialog below.
  EXPECT_EQ(c->findChild<TEditIni*>("EditLoadMessagesFileFilterIndex")->text(), "2");
  EXPECT_EQ(TFormMessageConsole::LoadMessagesInitialDir(), dir.Path().string());
  // Cancelled: the index chosen is still kept.
  {
    test::AnswerModalDialogs answer([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      d->selectNameFilter(d->nameFilters()[3]);
      d->reject();
    });
    c->LoadMessages();
  }
  EXPECT_EQ(c->findChild<TEditIni*>("EditLoadMessagesFileFilterIndex")->text(), "4");
  EXPECT_EQ(c->Messages()->CountAll(), 30);
}

// ---- save and export ----

class SaveDialogAnswer {
 public:
  // Answers one save dialog with the given path and notes what the dialog offered. The filter
  // counts from 1, and 0 leaves the preselected type alone.
  SaveDialogAnswer(const std::string& path, int filter)
      : answer_([this, path, filter](QWidget* w) {
          auto* d = qobject_cast<QFileDialog*>(w);
          ASSERT_TRUE(d);
          filters = d->nameFilters();
          preselected = d->selectedNameFilter();
          defaultName = d->selectedFiles().isEmpty() ? QString() : d->selectedFiles().first();
          if (filter > 0) d->selectNameFilter(filters[filter - 1]);
          test::ChooseFile(d, path);
        }) {}
  QStringList filters;
  QString preselected;
  QString defaultName;

 private:
  // Declared last, so it is built after the three fields its handler fills and destroyed before
  // them.
  test::AnswerModalDialogs answer_;
};

TEST_F(ConsoleTools, SaveNamesAndTheSavedLogLoadsBackWithTheSameRawStrings) {
  auto c = Make(nullptr, false, "Loaded", "Recorded message console");
  Fill(*c->Messages(), c.get(), 25, 7);
  Settle(*c);
  c->UpdateActions();
  EXPECT_TRUE(c->ActionByName("ActionExportMessages")->isEnabled());
  {
    SaveDialogAnswer answer((dir / "log").string(), 0);
    c->SaveMessagesAs(false, false);
    EXPECT_EQ(answer.filters, QStringList{"Simulator logs (*.txt)"});
    EXPECT_TRUE(QFileInfo(answer.defaultName).fileName().endsWith("_Tidewell_log"));
    // The name starts with the current date and time, so its length is compared and not its
    // digits.
    EXPECT_EQ(QFileInfo(answer.defaultName).fileName().size(), QString("20240131_142501_Tidewell_log").size());
  }
  ASSERT_TRUE(std::filesystem::exists(dir / "log.txt"));
  {
    // Goes through the real dialog: the extension in capitals is not taken as .txt, and a second
    // one is added.
    SaveDialogAnswer answer((dir / "log.TXT").string(), 0);
    c->SaveMessagesAs(false, false);
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "log.TXT.txt"));
  EXPECT_EQ(TFormMessageConsole::SaveMessagesInitialDir(), dir.Path().string());

  TRawMessages back(100);
  LoadMessageFile((dir / "log.txt").string(), back, nullptr);
  TRawStrings a, b;
  c->Messages()->GetAllRawStrings(&a, 0);
  back.GetAllRawStrings(&b, 0);
  // Equal sizes are required before the loop, which indexes both lists with the same counter.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].Text, b[i].Text);
}

// Rows of a CSV file as Python's csv module reads them, one per line, entries joined by '|'.
std::vector<std::string> PythonCsvRows(const std::string& py, const std::filesystem::path& file, char delimiter) {
  const std::string cmd = py + " -c \"import csv,sys; [print('|'.join(r)) for r in csv.reader(open(sys.argv[1], "
                          "newline='', encoding='utf-8'), delimiter=sys.argv[2])]\" '" +
                          file.string() + "' '" + std::string(1, delimiter) + "'";
  std::vector<std::string> rows;
  // If the command cannot be started, the result is empty and the row count asserted by the caller
  // fails. The path goes into single quotes for the shell, so it must not contain one.
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
      std::string line(buf);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      rows.push_back(line);
    }
    pclose(p);
  }
  return rows;
}

TEST_F(ConsoleTools, ExportOffersTwoCsvFormatsAndPythonReadsBoth) {
  const std::string py = test::PythonWith("csv");
  if (py.empty()) TW_PEER_MISSING() << "python3 is needed to read the exported CSV files";
  // A decimal comma is needed to tell the two CSV formats apart. Without such a locale on the
  // machine the test is skipped, since both files would show a point.
  test::ScopedCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no comma-decimal locale on this system";
  test::ScopedEnv lcAll("LC_ALL", "de_DE.UTF-8");
  auto c = Make(nullptr, false, "Loaded", "Recorded message console");
  Fill(*c->Messages(), c.get(), 12, 3);
  Settle(*c);
  {
    SaveDialogAnswer answer((dir / "exp_locale").string(), 1);
    // The second argument chooses export instead of a log. The first type writes numbers for the
    // locale, and as the comma is then part of a number, the entries are separated by semicolons.
    c->SaveMessagesAs(false, true);
    EXPECT_EQ(answer.filters,
              (QStringList{"CSV files (locale formatting) (*.csv)", "CSV files (*.csv)", "Excel files (*.xlsx)"}));
    EXPECT_EQ(answer.preselected, answer.filters[0]);
    EXPECT_TRUE(QFileInfo(answer.defaultName).fileName().endsWith("_Tidewell_export"));
  }
  {
    SaveDialogAnswer answer((dir / "exp_plain").string(), 2);
    c->SaveMessagesAs(false, true);
  }
  {
    // The last description chosen is preselected.
    SaveDialogAnswer answer((dir / "exp_again").string(), 0);
    c->SaveMessagesAs(false, true);
    EXPECT_EQ(answer.preselected, "CSV files (*.csv)");
  }
  const auto plain = PythonCsvRows(py, dir / "exp_plain.csv", ',');
  // One header row and twelve messages. The first message has the time 45413.5, written with a
  // point here and as 45413,5 in the locale file.
  ASSERT_EQ(plain.size(), 13u);
  EXPECT_EQ(plain[0].rfind("Interface|Timestamp (UTC)|Source", 0), 0u);
  EXPECT_NE(plain[1].find("|45413.5|"), std::string::npos) << plain[1];
  const auto locale = PythonCsvRows(py, dir / "exp_locale.csv", ';');
  ASSERT_EQ(locale.size(), 13u);
  EXPECT_NE(locale[1].find("|45413,5|"), std::string::npos) << locale[1];
  EXPECT_TRUE(std::filesystem::exists(dir / "exp_again.csv"));
}

TEST_F(ConsoleTools, ExportAsWorkbookGivesTheRowsToOpenpyxl) {
  const std::string py = test::PythonWith("openpyxl");
  if (py.empty()) TW_PEER_MISSING() << "python3-openpyxl is needed to read the exported workbook";
  auto c = Make(nullptr, false, "Loaded", "Recorded message console");
  Fill(*c->Messages(), c.get(), 12, 3);
  Settle(*c);
  {
    // The third type is the workbook. The console writes its rows as text first and makes the
    // workbook from that, so the check for exp_book.txt looks for a leftover.
    SaveDialogAnswer answer((dir / "exp_book").string(), 3);
    c->SaveMessagesAs(false, true);
  }
  ASSERT_TRUE(std::filesystem::exists(dir / "exp_book.xlsx"));
  EXPECT_FALSE(std::filesystem::exists(dir / "exp_book.txt")) << "the CSV is removed once the workbook is made";
  // The script prints the sheet title, the number of rows, the first heading and whether the
  // second is bold, so one line of output covers all four.
  const std::string script = dir.Write("rows.py",
                                       "import sys, openpyxl\n"
                                       "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                       "print(ws.title, ws.max_row, ws['A1'].value, ws['B1'].font.b)\n")
                                 .string();
  FILE* p = popen((py + " '" + script + "' '" + (dir / "exp_book.xlsx").string() + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  // The exit status is checked too: a script that stopped with an error would otherwise show up
  // just as odd output.
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(std::string(buf, n), "Messages 13 Interface True\n");
}

// ---- toolbar ----

// ---- settings shared by the consoles ----

// The message console, the message list and a recorded console each keep the shared settings (highlights, the
// common filters, the dialogs' folders and choices) under the same keys. A save of every setting, forced (as
// "Save settings as..." does), writes every console's in turn: the file must hold what the user chose last,
// whichever console it was chosen in, and a console made afterwards must read it.
TEST_F(ConsoleTools, ASaveOfEverySettingWritesWhatAnyConsoleChoseLast) {
  QWidget owner;
  TRawMessages shared(100), listStore(100);
  // Made with a parent, because the save below goes through the consoles under the owner. The
  // owner deletes them, so nothing here does.
  auto* console = new TFormMessageConsole(&shared, &owner, false, "", "");
  auto* list = new TFormMessageConsole(&listStore, &owner, true, "", "");
  auto* recorded = new TFormMessageConsole(nullptr, &owner, false, "Loaded", "Recorded message console");
  for (TFormMessageConsole* c : {console, list, recorded}) {
    c->resize(900, 463);
    c->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c));
  }
  console->ActionAutoScroll()->setChecked(false);
  Fill(shared, console, 6, 2);
  Settle(*console);
  console->RefreshView(0, true);

  // All of it in the message console, the first of the three.
  QTest::mouseClick(console->Grid(), Qt::RightButton, {}, QPoint(30, console->Grid()->RowRect(1 + 2).center().y()));
  {
    test::AnswerModalDialogs answer([](QWidget* w) {
      auto* d = qobject_cast<QColorDialog*>(w);
      ASSERT_TRUE(d);
      d->setCurrentColor(QColor(0, 255, 0));
      d->accept();
    });
    console->HighlightThis();
  }
  {
    test::AnswerModalDialogs answer([](QWidget* w) {
      if (auto* filters = qobject_cast<TFormMessageFilters*>(w)) {
        QTimer::singleShot(0, filters, [filters] {
          filters->AddClick();
          filters->accept();
        });
      } else if (auto* rule = qobject_cast<TFormFindMessage*>(w)) {
        rule->RBNMEA0183->setChecked(true);
        // No message in the store is a VTG, so the rule gets saved without hiding the rows used
        // here.
        rule->EditNMEA0183FindText->setText("VTG");
        rule->accept();
      }
    });
    console->EditFilters(true);
  }
  // Separate folders for export and load, so a mix-up of the two stored paths would show.
  const std::filesystem::path exports = dir / "exports", logs = dir / "logs";
  std::filesystem::create_directories(exports);
  {
    SaveDialogAnswer answer((exports / "exported").string(), 2);
    console->SaveMessagesAs(false, true);
  }
  ASSERT_TRUE(std::filesystem::exists(exports / "exported.csv"));
  const auto log = dir.Write("logs/small.txt", LogLines(3));
  {
    test::AnswerModalDialogs answer([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      ASSERT_TRUE(d);
      d->selectNameFilter(d->nameFilters()[1]);
      test::ChooseFile(d, log.string());
    });
    console->LoadMessages();
  }
  // Loading replaced the six messages from before with the three in the file.
  ASSERT_EQ(shared.CountAll(), 3);

  // The console where the choices were made is the first of the three. If the other two still held
  // their old texts, their turn to write would put those over the new ones.
  SaveAllSettingsTo(&owner, "", true, false);
  // Parsing is told not to throw. Bad JSON gives a discarded value that contains nothing, so the
  // next assertion fails with a message instead of ending the test by an exception.
  const nlohmann::json file = nlohmann::json::parse(test::TempDir::Read(box.UserKeyFile()), nullptr, false);
  ASSERT_TRUE(file.contains("FormMessageConsole-Params")) << file.dump(1);
  const nlohmann::json& section = file["FormMessageConsole-Params"];
  const struct {
    const char* item;
    std::string text;
    bool whole;  // the whole value, else a part of it
  } cases[] = {
      {"EditMessageHighlights", "<Highlight Color=\"65280\">", false},
      {"EditMessageHighlights", "$GPRMC", false},
      {"EditMessageDismissFilters", "<Filter Type=\"NMEA0183\"", false},
      {"EditSaveMessagesInitialDir", exports.string(), true},
      {"EditFormatFilter", "CSV files", true},
      {"EditLoadMessagesInitialDir", logs.string(), true},
      {"EditLoadMessagesFileFilterIndex", "2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // A missing item is reported and the loop goes on, so one run shows the state of all the
    // settings.
    if (!section.contains(c.item) || !section[c.item].is_string()) {
      ADD_FAILURE() << section.dump(1);
      continue;
    }
    const std::string value = section[c.item];
    if (c.whole)
      EXPECT_EQ(value, c.text);
    else
      EXPECT_NE(value.find(c.text), std::string::npos) << value;
  }

  // A console made now (as after a restart on that file) has the highlight and the filter.
  TRawMessages again(10);
  auto fresh = Make(&again);
  ASSERT_EQ(fresh->Highlights().Count(), 1);
  // Another sentence than the one that was clicked: the highlight is restored by kind, not by
  // message.
  EXPECT_TRUE(fresh->Highlights().IsHighlighted(Sentence("$GPRMC,1*00", 45413).get()));
  ASSERT_TRUE(fresh->FilterSets().Dismiss());
  EXPECT_EQ(fresh->FilterSets().Dismiss()->Count(), 1);
  fresh->ClearHighlights();
}

// The toolbar's buttons show images of the console's image list, 28 x 30 without captions; "Repeat" shows
// image 16 while it is on and 15 while it is off.
TEST_F(ConsoleTools, ToolbarImagesAndTheRepeatImage) {
  auto c = Make(nullptr, false, "Loaded", "Recorded message console");
  auto* toolbar = c->findChild<QToolBar*>("ToolBar1");
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
  int buttons = 0;
  for (QAction* a : toolbar->actions()) {
    if (a->isSeparator()) continue;
    ++buttons;
    EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    EXPECT_FALSE(a->text().isEmpty());  // the menus keep the caption
    EXPECT_EQ(toolbar->widgetForAction(a)->size(), QSize(28, 30)) << a->objectName().toStdString();
  }
  EXPECT_EQ(buttons, 16);  // seven to move, load, save, two finds, five of playback
  QAction* repeat = c->ActionByName("ActionRepeat");
  // Images are equal only when their formats fit too, so both sides are brought to one format and
  // size before they are compared.
  auto image = [](QAction* a) { return a->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
  const QImage off = TFormMessageConsole::ToolbarImage(15).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage on = TFormMessageConsole::ToolbarImage(16).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_FALSE(off.isNull());
  // If the two pictures were the same, the checks on the change below would prove nothing.
  ASSERT_NE(off, on);
  EXPECT_EQ(repeat->property("ImageIndex").toInt(), 15);
  EXPECT_EQ(image(repeat), off);
  repeat->trigger();
  EXPECT_EQ(repeat->property("ImageIndex").toInt(), 16);
  EXPECT_EQ(image(repeat), on);
  repeat->trigger();
  EXPECT_EQ(repeat->property("ImageIndex").toInt(), 15);
  EXPECT_EQ(image(repeat), off);
  EXPECT_TRUE(TFormMessageConsole::ToolbarImage(17).isNull());  // past the list
}

// ---- grabs ----

TEST_F(ConsoleTools, DialogsAndConsoleGrabbed) {
  // TW_KEEP_GRABS names a folder to keep the pictures in for looking at; without it they go to a temp folder.
  test::TempDir scratch;
  // An unset variable gives a null pointer, which must not be made into a string, hence the test
  // in the next line.
  const char* env = std::getenv("TW_KEEP_GRABS");
  const std::string folder = env ? std::string(env) : scratch.Path().string();
  const QString keep = QString::fromStdString(folder);
  TRawMessages store(1000);
  auto c = Make(&store);
  Fill(store, c.get(), 40, 20);
  Settle(*c);
  EXPECT_TRUE(c->grab().save(keep + "/console.png"));
  auto recorded = Make(nullptr, false, "Loaded", "Recorded message console");
  recorded->ActionByName("ActionRepeat")->trigger();
  EXPECT_TRUE(recorded->grab().save(keep + "/recorded_console.png"));
  {
    test::AnswerModalDialogs answer([&](QWidget* w) {
      auto* d = qobject_cast<TFormFindMessage*>(w);
      d->CBUsePGN->setChecked(true);
      d->EditPGN->setText("127488");
      // Gives the dialog time to react to the PGN just typed and to paint itself before the
      // picture is taken.
      QTest::qWait(50);
      EXPECT_TRUE(d->grab().save(keep + "/find.png"));
      d->reject();
    });
    c->Find();
    // Exactly one dialog was answered: rejecting the find dialog must not bring up another.
    EXPECT_EQ(answer.Answered(), 1);
  }
  EXPECT_TRUE(std::filesystem::exists(folder + "/find.png"));
}

}  // namespace
}  // namespace console_tools_window_test
}  // namespace tidewell
