#pragma once

// A TCP server on 127.0.0.1 that takes connections and never answers, until it goes away: a peer that hangs.

#include <cstdint>

namespace tidewell::test {

class SilentTcpServer {
 public:
  SilentTcpServer();
  ~SilentTcpServer();
  SilentTcpServer(const SilentTcpServer&) = delete;
  SilentTcpServer& operator=(const SilentTcpServer&) = delete;

  bool Listening() const { return FSocket >= 0; }
  uint16_t Port() const { return FPort; }
  // Goes away: connections waiting on it end.
  void Close();

 private:
  int FSocket = -1;
  uint16_t FPort = 0;
};

}  // namespace tidewell::test
