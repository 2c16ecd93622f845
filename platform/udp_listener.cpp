#include "platform/udp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tidewell {

TUdpListener::TUdpListener(TOnDatagram OnDatagram) : FOnDatagram(std::move(OnDatagram)) {}

TUdpListener::~TUdpListener() {
  Stop();
}

bool TUdpListener::Start(uint16_t Port, bool Broadcast, std::string& Error) {
  Stop();
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) {
    Error = std::strerror(errno);
    return false;
  }
  const int on = Broadcast ? 1 : 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(Port);
  // No address reuse: a port another listener holds must fail here, not share the traffic.
  if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0 ||
      bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    Error = std::strerror(errno);
    close(s);
    return false;
  }
  sockaddr_in bound{};
  socklen_t len = sizeof(bound);
  if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len) == 0) FBoundPort = ntohs(bound.sin_port);
  FSocket = s;
  FStopEvent.Reset();
  FActive = true;
  FThread = std::thread([this] { Run(); });
  return true;
}

void TUdpListener::Stop() {
  if (FThread.joinable()) {
    FStopEvent.Set();
    FThread.join();
  }
  if (FSocket >= 0) close(FSocket);
  FSocket = -1;
  FActive = false;
  FBoundPort = 0;
}

void TUdpListener::Run() {
  std::vector<uint8_t> buffer(MaxDatagram);
  pollfd fds[2] = {{FStopEvent.Fd(), POLLIN, 0}, {FSocket, POLLIN, 0}};
  for (;;) {
    const int r = poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) return;
    if (fds[1].revents == 0) continue;
    // Drain what is waiting, but look at the stop event between datagrams.
    for (;;) {
      const ssize_t n = recv(FSocket, buffer.data(), buffer.size(), 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        break;  // EAGAIN, or an error report (ICMP) that leaves the socket usable
      }
      if (FOnDatagram) {
        try {
          FOnDatagram(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
        } catch (...) {
          // A failing consumer loses that datagram, not the listener.
        }
      }
      if (FStopEvent.IsSet()) return;
    }
  }
}

}  // namespace tidewell
