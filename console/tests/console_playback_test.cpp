// Playback from the recorded console onto a gateway port (a pseudo-terminal) while Run is on, on the fake
// clock: the recorded spacing, Pause, Stop, Step and the enable rules, and what canboatjs reads of the bytes.

#include "console/message_console.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include <nlohmann/json.hpp>

#include "messages/n2k_message.h"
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

}  // namespace
}  // namespace tidewell
