#pragma once

// A peer program run beside a test (socat, gpsd, a Python stand-in, the program itself): started from an
// argument vector with its output on a pipe, read line by line, and stopped (SIGTERM, then SIGKILL) when the
// object goes. A peer started through EndsWithThisProcess ends with this process too, also when a failed test
// crashes it: a program left running holds its ports, and every later test that opens them fails.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/child_process.h"

extern char** environ;

namespace tidewell::test {

// The argument vector that starts the program killed when the thread that starts it ends (the kernel's
// parent-death signal, set by setpriv before it becomes the program): the test process dies, the peer dies.
inline std::vector<std::string> EndsWithThisProcess(std::vector<std::string> argv) {
  if (access("/usr/bin/setpriv", X_OK) != 0) return argv;
  argv.insert(argv.begin(), {"/usr/bin/setpriv", "--pdeathsig", "KILL", "--"});
  return argv;
}

class ChildPeer {
 public:
  ChildPeer() = default;
  ChildPeer(const ChildPeer&) = delete;
  ChildPeer& operator=(const ChildPeer&) = delete;
  ~ChildPeer() { Stop(); }

  // Starts the program (false when it cannot be started); env adds "NAME=value" lines to this environment.
  bool Start(std::vector<std::string> argv, const std::string& dir = {}, std::vector<std::string> env = {}) {
    TChildSpawn s;
    s.Argv = std::move(argv);
    s.UsePipes = true;
    s.StderrToOutput = true;
    s.CurrentDirectory = dir;
    if (!env.empty()) {
      for (char** e = environ; *e; ++e) s.Environment.emplace_back(*e);
      // A line for a name this environment has takes that name's place.
      for (auto& e : env) {
        const std::string name = e.substr(0, e.find('=') + 1);
        auto same = std::find_if(s.Environment.begin(), s.Environment.end(),
                                 [&](const std::string& have) { return have.rfind(name, 0) == 0; });
        if (same != s.Environment.end())
          *same = e;
        else
          s.Environment.push_back(e);
      }
    }
    return SpawnChild(s, c) == 0;
  }
  // The whole lines the program wrote within the time-out (returns once some arrived, or at its end).
  std::vector<std::string> ReadLines(std::chrono::milliseconds timeout) {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (c.StdoutFd >= 0 && std::chrono::steady_clock::now() < deadline) {
      char buf[4096];
      const ssize_t n = read(c.StdoutFd, buf, sizeof buf);
      if (n > 0) {
        pending.append(buf, static_cast<size_t>(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1))
          lines.push_back(pending.substr(0, eol));
        continue;
      }
      if (!lines.empty() || n == 0) break;
      pollfd p{c.StdoutFd, POLLIN, 0};
      poll(&p, 1, 20);
    }
    return lines;
  }
  // Stops the program; its exit status.
  int Stop(int graceMs = 5000) {
    if (c.Pid < 0) return status;
    StopChild(c.Pid, graceMs, status);
    CloseChildDescriptors(c);
    c.Pid = -1;
    return status;
  }
  bool Ended() {
    if (c.Pid < 0) return true;
    if (ReapChild(c.Pid, false, status)) {
      CloseChildDescriptors(c);
      c.Pid = -1;
      return true;
    }
    return false;
  }

  TChildProcess c;
  int status = -1;
  std::string pending;
};

}  // namespace tidewell::test
