// The independent check of a device editor change: the address claim the edit sends leaves through a gateway
// port (a pseudo-terminal) and canboatjs decodes it with the new unique number.

#include "node/n2k_device_editor.h"
#include "node/options_devices.h"

#include "messages/n2k_node_services.h"
#include "node/io_wiring.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// Runs the whole path from the editor through the installed devices and the port thread to the
// bytes on the line, then has an outside decoder read them.
TEST(DeviceEditorCanboat, TheClaimAfterANewUniqueNumberDecodesWithIt) {
  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";

  CreateProtocolHandlers();
  // Fetched after CreateProtocolHandlers(), whose port thread the test then opens on the
  // pseudo-terminal.
  TProtocolWiring* w = ProtocolWiring();
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  std::string error;
  w->N2kComThread->SetPortSettings(pty.SlavePath(), 230400, error);
  ASSERT_TRUE(w->N2kComThread->Initialize(error)) << error;
  N2kMsgCommandByte = ActisenseN2kMsgReceived;
  RunActive = true;

  // An empty text gives the six built-in devices. The first of them has source 100 and
  // manufacturer code 2045, which the decoded claim is checked against.
  auto devices = LoadSimulatorDevices("");
  InstallN2kSimulatorDevices(devices.get());
  TN2kDeviceEditor editor(devices.get(), [](TN2kDeviceEditValues& v) {
    v.UniqueNumber = 1234567;
    v.ModelID = "V\xC3\xA4""der";
    return true;
  });
  ASSERT_TRUE(editor.EditDevice(devices->Device(0).get()));

  test::GatewayPeer peer(pty);
  // Exactly one frame: the edit changes the unique number and the model together and still sends a
  // single claim.
  ASSERT_EQ(peer.ReadFrames(1).size(), 1u);
  RunActive = false;
  // The global pointer is cleared while the devices still exist, so nothing can reach them after
  // they are freed.
  InstallN2kSimulatorDevices(nullptr);
  FreeProtocolHandlers();

  test::TempDir dir;
  const fs::path capture = dir.Write("capture.bin", peer.Received());
  const fs::path output = dir / "decoded.json";
  const fs::path script = test::SourceDir() / "node/tests/canboat_actisense_decode.js";
  std::string command = test::NodeCommand();
  // Each path is quoted, since a temporary directory may contain blanks.
  for (const fs::path& argument : {script, *modules, capture, output}) command += ' ' + test::ShellQuoted(argument);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(output));
  ASSERT_EQ(decoded.size(), 1u) << decoded.dump();
  EXPECT_EQ(decoded[0]["pgn"], 60928);
  EXPECT_EQ(decoded[0]["src"], 100);
  EXPECT_EQ(decoded[0]["fields"]["uniqueNumber"], 1234567) << decoded.dump();
  // The edit leaves the manufacturer alone, so it must arrive unchanged beside the new number.
  EXPECT_EQ(decoded[0]["fields"]["manufacturerCode"], 2045) << decoded.dump();
}

}  // namespace
}  // namespace tidewell
