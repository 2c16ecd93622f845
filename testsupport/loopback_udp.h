#pragma once

// UDP on 127.0.0.1 for tests: a sender, and a port nobody listens on. Apart from the node harness, whose
// WaitUntil the Qt tests' own would make ambiguous.

#include <cstdint>
#include <string_view>

namespace tidewell::test {

// Sends datagrams to 127.0.0.1.
class LoopbackUdp {
 public:
  LoopbackUdp();
  ~LoopbackUdp();
  LoopbackUdp(const LoopbackUdp&) = delete;
  LoopbackUdp& operator=(const LoopbackUdp&) = delete;

  bool Send(uint16_t port, std::string_view datagram);

 private:
  int socket_ = -1;
};

// A UDP port that nobody on this machine listens on at this moment.
uint16_t FreeUdpPort();

}  // namespace tidewell::test
