// Any bytes as the response of a web server on 127.0.0.1 to one GET over plain HTTP: status line, headers,
// interim responses, lengths and chunked bodies, read by the program's one HTTP client. Redirects are not
// followed, so no input reaches another host.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/https_get.h"

namespace {

int Listener(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    std::abort();
  port = ntohs(a.sin_port);
  return fd;
}

// Accepts one connection, reads the request head and answers with the bytes, then closes.
void Serve(int listener, const uint8_t* data, size_t size) {
  const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return;
  std::string request;
  char buf[1024];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::read(c, buf, sizeof buf);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::send(c, data + done, size - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static uint16_t port = 0;
  static const int listener = Listener(port);
  std::thread server(Serve, listener, Data, Size);
  tidewell::THttpsGetOptions options;
  options.ConnectTimeoutMs = 2000;
  options.ReadTimeoutMs = 2000;
  options.MaxBodyBytes = 1 << 20;
  options.MaxRedirects = 0;
  options.OnData = [](const char*, size_t) { return true; };
  (void)tidewell::HttpsGet("http://127.0.0.1:" + std::to_string(port) + "/file.txt", options);
  server.join();
  return 0;
}
