// "Disable sending" against the stand-in simulator box (simulator/tests/fake_simulator_box.py at the far end of
// a socat pty pair): the box is told at once to stop serving the program's sources, and to serve them again
// when sending is enabled, without waiting for the next information reply or Run.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/tests/settings_sandbox.h"
#include "node/command_handler.h"
#include "node/io_wiring.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/fake_box_peer.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "testsupport/node_harness.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

// The "Configure" commands the box received, in order.
std::vector<std::string> Configures(const std::filesystem::path& log) {
  std::vector<std::string> found;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.value("cmd", "") == "Configure") found.push_back(line);
  }
  return found;
}

TEST(BoxDisableSending, TheBoxLearnsAtOnceWhichSourcesItServes) {
  test::InitSimulatorTestTables();
  // The box found here is forgotten, and sending enabled again, when the test ends however it ends.
  struct TForgetBox {
    ~TForgetBox() {
      SimulatorBoxPresent = false;
      SendingDisabled = false;
    }
  } forgetBox;
  test::SettingsSandbox settings;
  test::TempDir dir;
  test::FakeBoxPeer fake;
  std::string why;
  const auto started = fake.Start(dir.Path(), {}, why);
  if (started == test::FakeBoxPeer::PeerMissing) TW_PEER_MISSING() << why;
  ASSERT_EQ(started, test::FakeBoxPeer::Started) << why;

  test::PtyPair n0183;
  ASSERT_TRUE(n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), fake.Host);
  CreateProtocolHandlers();
  std::atomic<int> replies{0};
  TSimulatorMainHooks hooks;
  hooks.CommandResponseReady = [&] { ++replies; };
  hooks.Run.IsSimulatorPort = [&](const std::string& p) { return p == n0183.SlavePath(); };
  TSimulatorMain m(options, hooks, dir.Path(), true);
  int taken = 0;
  const auto takeReplies = [&](const std::function<bool()>& done) {
    return test::WaitUntil(
        [&] {
          for (; taken < replies.load(); ++taken) m.Box().WMCommandResponse();
          return done();
        },
        30s);  // generous: the stand-in box answers slowly on a loaded machine
  };

  // The box is found and Run starts: it is told the program's sources.
  m.Run().ApplyPortSettings();
  ASSERT_TRUE(m.Box().TestComPort(fake.Host));
  ASSERT_TRUE(takeReplies([] { return SimulatorBoxPresent.load(); }));
  ASSERT_TRUE(test::WaitUntil([] { return CommandTimerElapsed() > 2.05; }, 5s));
  ASSERT_TRUE(m.ActionRunExecute(true, 0));
  ASSERT_TRUE(test::WaitUntil([] { return ProtocolWiring()->N2kComThread->IsComOpen(); }, 5s));
  // The box's information request brings the reply after which the box is told its sources.
  m.SendPass(0.001);
  ASSERT_TRUE(takeReplies([&] { return !Configures(fake.Log).empty(); })) << "the box was never told its sources";
  const std::string serving = Configures(fake.Log).back();
  const std::string none = R"({"cmd":"Configure", "Sources":[255]})";
  ASSERT_NE(serving, none) << "the program's devices are enabled";
  const auto lastConfigure = [&] {
    const std::vector<std::string> c = Configures(fake.Log);
    return c.empty() ? std::string() : c.back();
  };

  // Disabled: no information reply or Run in between, yet the box hears that it serves nothing. (A Configure
  // of Run's that was still on its way may come first; the last one counts.)
  m.ActionDisableSendingExecute(true);
  EXPECT_TRUE(SendingDisabled);
  EXPECT_TRUE(test::WaitUntil([&] { return lastConfigure() == none; }, 5s)) << lastConfigure();

  // Enabled again: the same sources as before.
  m.ActionDisableSendingExecute(false);
  EXPECT_FALSE(SendingDisabled);
  EXPECT_TRUE(test::WaitUntil([&] { return lastConfigure() == serving; }, 5s)) << lastConfigure();

  EXPECT_FALSE(m.ActionRunExecute(false, 1));
}

}  // namespace
}  // namespace tidewell
