/*
 * Listens on a loopback port and never calls accept, so clients connect through the backlog and
 * then wait for an answer that does not come.
 */
#include "testsupport/silent_tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tidewell::test {

SilentTcpServer::SilentTcpServer() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is still 0, so bind picks a free port, which getsockname reads back.
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 4) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(s);
    return;
  }
  FSocket = s;
  FPort = ntohs(address.sin_port);
}

SilentTcpServer::~SilentTcpServer() {
  Close();
}

void SilentTcpServer::Close() {
  if (FSocket >= 0) ::close(FSocket);
  FSocket = -1;
}

}  // namespace tidewell::test
