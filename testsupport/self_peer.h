#pragma once

// The test program itself, started again as a peer running one of its tests, which reads its role from the
// environment the test gives it: another instance of the program writing into the same files, or a writer to be
// killed at the wrong moment.
//   test::SelfPeer other;
//   other.Start("Suite.Test", {"MY_PEER_ROLE=writer"}, dir / "peer");   // the test body checks MY_PEER_ROLE
//   EXPECT_EQ(other.Wait(), 0) << other.Output();

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child_peer.h"

namespace tidewell::test {

class SelfPeer {
 public:
  // Runs the test `suiteAndTest` ("Suite.Test") with `env` ("NAME=value") added; the peer's own temporary folders
  // go below `tempDir`.
  bool Start(const std::string& suiteAndTest, std::vector<std::string> env, const std::filesystem::path& tempDir) {
    std::error_code ec;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    std::filesystem::create_directories(tempDir, ec);
    env.push_back("TMPDIR=" + tempDir.string());
    return !ec && peer_.Start({exe, "--gtest_filter=" + suiteAndTest}, {}, env);
  }
  // Waits for its end (up to a minute); its exit status, -1 when it is still running.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!peer_.Ended() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return peer_.Ended() ? peer_.status : -1;
  }
  void Kill() {
    if (peer_.c.Pid > 0) ::kill(peer_.c.Pid, SIGKILL);
    peer_.Stop();
  }
  // What it wrote (its test's failures among it).
  std::string Output() {
    std::string all;
    for (const std::string& line : peer_.ReadLines(std::chrono::milliseconds(100))) all += line + "\n";
    return all;
  }

 private:
  ChildPeer peer_;
};

}  // namespace tidewell::test
