#pragma once

// The stand-in simulator box (simulator/tests/fake_simulator_box.py, run by a Python that has python3-serial) at
// the far end of a socat pty pair; the program opens Host. The box logs every command it gets to Log.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/child_peer.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/python_peer.h"

namespace tidewell::test {

class FakeBoxPeer {
 public:
  enum TStart { Started, PeerMissing, Failed };

  // In Folder, with the box's own arguments (--fw, --garbage, ...); Why tells what is missing or went wrong.
  TStart Start(const std::filesystem::path& Folder, const std::vector<std::string>& BoxArgs, std::string& Why) {
    const std::string python = PythonWith("serial");
    if (python.empty()) {
      Why = "python3-serial is not installed (scripts/install-deps.sh --test)";
      return PeerMissing;
    }
    Host = (Folder / "host").string();
    const std::string far = (Folder / "box").string();
    Log = Folder / "box.log";
    if (!Socat.Start({"socat", "pty,raw,echo=0,link=" + Host, "pty,raw,echo=0,link=" + far})) {
      Why = "socat is not installed (scripts/install-deps.sh --test)";
      return PeerMissing;
    }
    if (!WaitUntil([&] { return std::filesystem::exists(Host) && std::filesystem::exists(far); },
                   std::chrono::seconds(5))) {
      Why = "socat made no pty pair";
      return Failed;
    }
    std::vector<std::string> argv{python, (SourceDir() / "simulator/tests/fake_simulator_box.py").string(), far,
                                  Log.string()};
    argv.insert(argv.end(), BoxArgs.begin(), BoxArgs.end());
    if (!Box.Start(argv) || Box.ReadLines(std::chrono::seconds(10)) != std::vector<std::string>{"ready"}) {
      Why = "the stand-in box did not start";
      return Failed;
    }
    return Started;
  }

  std::string Host;
  std::filesystem::path Log;
  ChildPeer Socat, Box;
};

}  // namespace tidewell::test
