// Playback from the recorded console onto a gateway port (a pseudo-terminal) while Run is on, on the fake
// clock: the recorded spacing, Pause, Stop, Step and the enable rules, and what canboatjs reads of the bytes.

#include "console/message_console.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "messages/message_logs.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "messages/tests/test_messages.h"
#include "node/ebl_log.h"
#include "node/io_wiring.h"
#include "node/playback.h"
#include "node/tests/n2k_node_test_support.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

TN2kMessagePtr Marked(uint8_t mark, double seconds) {
  auto m = std::make_shared<TN2kMessage>("N2k in");
  m->StartMsg(35, 255, 2, 127250);
  m->AddByte(mark);
  for (int i = 0; i < 7; ++i) m->AddByte(0xFF);
  m->EndMsg();
  m->SetTimeStamp(test::kT0 + test::Sec(seconds));
  return m;
}

class ConsolePlayback : public test::QtTestCase {
 protected:
  void SetUp() override {
    test::InitN2kTables();
    CreateProtocolHandlers(owner.Executor());
    std::string error;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    TComSendThread& port = *ProtocolWiring()->N2kComThread;
    ASSERT_TRUE(port.SetPortSettings(pty.SlavePath(), 115200, error)) << error;
    ASSERT_TRUE(port.Initialize(error)) << error;
    RunActive = true;
    console = std::make_unique<TFormMessageConsole>(nullptr, nullptr, false, "Loaded", "Recorded message console");
    for (const auto& [mark, at] : {std::pair{1, 0.0}, {2, 1.0}, {3, 3.0}})
      console->Messages()->AddMessage(Marked(static_cast<uint8_t>(mark), at));
    console->UpdateCounts(true);
  }
  void TearDown() override {
    console.reset();
    RunActive = false;
    FreeProtocolHandlers();
  }
  // The marks (first data byte) of the frames on the wire so far, after waiting for n of them.
  std::vector<int> Marks(size_t n, std::chrono::milliseconds wait = 5s) {
    const auto bodies = peer.ReadFrames(n, wait);
    std::vector<int> marks;
    for (const std::string& b : bodies)
      if (b.size() > 13 && static_cast<uint8_t>(b[0]) == 0x93) marks.push_back(static_cast<uint8_t>(b[13]));
    return marks;
  }
  // Clicks an action as the user can: its enable rule evaluated first, as the idle GUI does.
  void Trigger(const char* name) {
    console->UpdateActions();
    QAction* a = console->ActionByName(name);
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
  }
  // Lets the playback thread run a few passes, to show that nothing more goes out.
  std::vector<int> MarksAfterAWhile(size_t n) {
    std::this_thread::sleep_for(40ms);
    return Marks(n, 100ms);
  }

  test::FakeClock& clock = test::MessageTestClock();
  test::OwnerThreadQueue owner;
  test::PtyPair pty;
  test::GatewayPeer peer{pty};
  std::unique_ptr<TFormMessageConsole> console;
};

TEST_F(ConsolePlayback, PlayPauseStopAndStepOnTheWire) {
  ASSERT_TRUE(console->ActionByName("ActionPlay")->parent());
  console->UpdateActions();
  EXPECT_TRUE(console->ActionByName("ActionPlay")->isEnabled());
  EXPECT_FALSE(console->ActionByName("ActionStop")->isEnabled());

  // Step on a fresh console sends the first.
  Trigger("ActionStep");
  EXPECT_EQ(Marks(1), (std::vector<int>{1}));

  // Play goes on from there with the recorded spacing.
  Trigger("ActionPlay");
  EXPECT_EQ(Marks(2), (std::vector<int>{1, 2}));
  console->UpdateActions();
  EXPECT_FALSE(console->ActionByName("ActionPlay")->isEnabled());
  EXPECT_FALSE(console->ActionByName("ActionLoadMessages")->isEnabled());
  EXPECT_FALSE(console->ActionByName("ActionFiltersEnabled")->isEnabled());
  clock.Advance(1.998);
  EXPECT_EQ(MarksAfterAWhile(3), (std::vector<int>{1, 2}));
  clock.Advance(0.002);
  EXPECT_EQ(Marks(3), (std::vector<int>{1, 2, 3}));
  ASSERT_TRUE(test::WaitUntil([&] { return !console->Playing(); }, 5s));

  // Play again from the first; Pause keeps the position and leaves Stop disabled.
  Trigger("ActionPlay");
  EXPECT_EQ(Marks(4), (std::vector<int>{1, 2, 3, 1}));
  Trigger("ActionPause");
  console->UpdateActions();
  EXPECT_FALSE(console->ActionByName("ActionStop")->isEnabled());
  EXPECT_TRUE(console->ActionByName("ActionPlay")->isEnabled());
  EXPECT_EQ(console->PlaybackControl().Playback()->NextMessage(), 1);
  clock.Advance(5);
  EXPECT_EQ(MarksAfterAWhile(5), (std::vector<int>{1, 2, 3, 1}));
  Trigger("ActionPlay");
  EXPECT_EQ(Marks(5), (std::vector<int>{1, 2, 3, 1, 2}));

  // Stop: the next Play starts from the first.
  console->UpdateActions();
  ASSERT_TRUE(console->ActionByName("ActionStop")->isEnabled());
  Trigger("ActionStop");
  ASSERT_TRUE(test::WaitUntil([&] { return !console->Playing(); }, 5s));
  Trigger("ActionPlay");
  EXPECT_EQ(Marks(6), (std::vector<int>{1, 2, 3, 1, 2, 1}));
  Trigger("ActionStop");

  // canboatjs reads the same messages, in stored order.
  const auto modules = test::FindPeerModules();
  if (!modules) TW_PEER_MISSING() << "npm peers @canboat/canboatjs not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
  test::TempDir dir;
  const auto capture = dir.Write("played.bin", peer.Received());
  const auto output = dir / "decoded.json";
  std::string command = test::NodeCommand();
  for (const auto& a : {test::SourceDir() / "node/tests/canboat_actisense_decode.js", *modules, capture, output})
    command += ' ' + test::ShellQuoted(a);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(output));
  std::vector<int> sids;
  for (const auto& d : decoded) {
    EXPECT_EQ(d.value("pgn", 0), 127250);
    sids.push_back(d["fields"].value("sid", -1));
  }
  EXPECT_EQ(sids, (std::vector<int>{1, 2, 3, 1, 2, 1}));

  // The same capture as a gateway log, loaded by a console: as many messages and PGNs as canboatjs found.
  InitEBLLoader();
  const auto ebl = dir.Write("played.ebl", peer.Received());
  TFormMessageConsole loaded(nullptr, nullptr, false, "Loaded", "Recorded message console");
  loaded.LoadFile(ebl.string());
  ASSERT_EQ(loaded.Messages()->CountAll(), static_cast<int64_t>(decoded.size()));
  for (int64_t i = 0; i < loaded.Messages()->Total(); ++i) {
    auto m = std::dynamic_pointer_cast<TN2kMessage>(loaded.Messages()->GetMessage(i));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->PGN(), 127250u);
    EXPECT_EQ(m->GetByte(0), sids[i]);
  }
}

// Right-clicks the grid as a user does and clicks the command of that caption in the menu that opens.
void ClickInConsoleMenu(TFormMessageConsole& c, const QString& caption) {
  bool clicked = false;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (a->text() == caption && a->isVisible()) {
        EXPECT_TRUE(a->isEnabled()) << caption.toStdString();
        clicked = true;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        return;
      }
    menu->close();
  });
  const QPoint at(30, c.Grid()->RowRect(1).center().y());
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, c.Grid()->mapToGlobal(at));
  QApplication::sendEvent(c.Grid(), &event);
  EXPECT_TRUE(clicked) << "no command \"" << caption.toStdString() << "\" in the menu";
}

// Saving only reads the store, as the playback does: "Save messages as..." is offered while playing, and it
// saves what the filters let through while the playback goes on.
TEST_F(ConsolePlayback, SaveMessagesAsWhilePlayingFromTheMenu) {
  InitMessageLogs();
  InitNMEA0183Messages();
  console->Messages()->AddMessage(ParseN0183MsgLine("NMEA0183 in", test::kT0 + test::Sec(2.0), "$GPRMC,hidden*00"));
  TMessageFilters dismiss;
  dismiss.Add(std::make_shared<TNMEA0183MessageFind>("RMC"));
  console->Messages()->SetDismissFilters(dismiss.GetFilters());
  console->UpdateCounts(true);
  Trigger("ActionFiltersEnabled");
  console->resize(900, 463);
  console->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(console.get()));

  Trigger("ActionPlay");
  EXPECT_EQ(Marks(1), (std::vector<int>{1}));
  ASSERT_TRUE(console->Playing());
  test::TempDir dir;
  {
    test::AnswerModalDialogs answer([&](QWidget* w) {
      if (auto* d = qobject_cast<QFileDialog*>(w)) test::ChooseFile(d, (dir / "while_playing").string());
    });
    ClickInConsoleMenu(*console, "Save messages as...");
    EXPECT_EQ(answer.Answered(), 1);
  }
  // The file holds the three messages the filters let through, in order.
  TRawMessages saved(100);
  ASSERT_TRUE(std::filesystem::exists(dir / "while_playing.txt"));
  LoadMessageFile((dir / "while_playing.txt").string(), saved, nullptr);
  ASSERT_EQ(saved.CountAll(), 3);
  for (int64_t i = 0; i < 3; ++i) {
    auto m = std::dynamic_pointer_cast<TN2kMessage>(saved.GetMessage(i));
    ASSERT_TRUE(m) << i;
    EXPECT_EQ(m->GetByte(0), i + 1);
  }
  // The playback went on meanwhile.
  EXPECT_TRUE(console->Playing());
  clock.Advance(1.0);
  EXPECT_EQ(Marks(2), (std::vector<int>{1, 2}));
  Trigger("ActionStop");
}

// "Play" and "Step" are offered while a log loads (the playback takes the messages from the store under its lock
// and goes on with those that arrive): clicked on the toolbar during a load, each sends the first message.
TEST_F(ConsolePlayback, PlayOrStepClickedWhileALogLoads) {
  InitMessageLogs();
  test::TempDir dir;
  std::string lines;
  // Far apart: the clock moves on during the load (below), and only the first is due.
  for (int i = 0; i < 200000; ++i)
    lines += Marked(static_cast<uint8_t>(10 + i % 200), i * 1000.0)->GetRawString() + "\r\n";
  const auto file = dir.Write("long.txt", lines);
  console->SetMaxMessages(1000000);
  console->resize(900, 463);
  console->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(console.get()));
  const struct {
    const char* action;
    bool playingAfter;
  } cases[] = {{"ActionPlay", true}, {"ActionStep", false}};
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    QWidget* button = console->findChild<QToolBar*>()->widgetForAction(console->ActionByName(c.action));
    ASSERT_TRUE(button);
    bool clicked = false;
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      if (clicked || !console->Busy() || console->Messages()->CountAll() == 0) return;
      console->UpdateActions();
      if (!console->ActionByName(c.action)->isEnabled()) return;
      clicked = true;
      QTest::mouseClick(button, Qt::LeftButton);
    });
    watcher.start();
    // The load lets events through (and so the click) as the clock moves: it moves on while the file loads.
    std::atomic<bool> loading{true};
    std::thread ticking([&] {
      while (loading.load()) {
        clock.Advance(0.06);
        std::this_thread::sleep_for(2ms);
      }
    });
    console->LoadFile(file.string());
    loading = false;
    ticking.join();
    watcher.stop();
    ASSERT_TRUE(clicked) << "the load ended before the button could be clicked";
    EXPECT_EQ(console->Messages()->CountAll(), 200000);
    const std::vector<int> marks = Marks(++sent);
    EXPECT_EQ(marks.size(), sent);
    if (!marks.empty()) {
      EXPECT_EQ(marks.back(), 10);
    }
    EXPECT_EQ(console->Playing(), c.playingAfter);
    console->StopPlayback();  // the next starts from the first again
  }
}

}  // namespace
}  // namespace tidewell
