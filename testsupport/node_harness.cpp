#include "testsupport/node_harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <thread>

namespace tidewell::test {

namespace {

constexpr char DLE = 0x10;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string FromHex(std::string_view hex) {
  std::string out;
  int high = -1;
  for (char c : hex) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

std::string ToHex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string FrameGatewayBody(std::string_view body) {
  std::string out{DLE, STX};
  unsigned sum = 0;
  for (char c : body) {
    sum += static_cast<unsigned char>(c);
    out.push_back(c);
    if (c == DLE) out.push_back(DLE);
  }
  const char check = static_cast<char>((256 - sum % 256) % 256);
  out.push_back(check);
  if (check == DLE) out.push_back(DLE);
  out.push_back(DLE);
  out.push_back(ETX);
  return out;
}

GatewayFrames ParseGatewayFrames(std::string_view bytes) {
  GatewayFrames result;
  std::string body;
  bool inFrame = false;
  size_t frameStart = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != DLE) {
      if (inFrame) body.push_back(c);
      continue;
    }
    if (i + 1 >= bytes.size()) {
      // A DLE at the very end: the frame goes on in bytes not read yet.
      break;
    }
    const char next = bytes[++i];
    if (next == STX) {
      inFrame = true;
      frameStart = i - 1;
      body.clear();
    } else if (next == DLE && inFrame) {
      body.push_back(DLE);
    } else if (next == ETX && inFrame) {
      unsigned sum = 0;
      for (char b : body) sum += static_cast<unsigned char>(b);
      if (!body.empty() && sum % 256 == 0) {
        body.pop_back();
        result.Bodies.push_back(body);
      } else {
        ++result.BadChecksums;
      }
      inFrame = false;
    } else {
      ++result.FramingErrors;
      inFrame = false;
    }
  }
  if (inFrame) result.Rest = std::string(bytes.substr(frameStart));
  return result;
}

std::vector<std::string> GatewayPeer::ReadFrames(size_t count, std::chrono::milliseconds timeout) {
  received_ += pty_.ReadMasterUntil(
      [&](const std::string& got) { return ParseGatewayFrames(received_ + got).Bodies.size() >= count; }, timeout);
  return ParseGatewayFrames(received_).Bodies;
}

std::string GatewayPeer::ReadBytes(size_t size, std::chrono::milliseconds timeout) {
  received_ +=
      pty_.ReadMasterUntil([&](const std::string& got) { return received_.size() + got.size() >= size; }, timeout);
  return received_;
}

LoopbackUdp::LoopbackUdp() : socket_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}

LoopbackUdp::~LoopbackUdp() {
  if (socket_ >= 0) close(socket_);
}

bool LoopbackUdp::Send(uint16_t port, std::string_view datagram) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
         static_cast<ssize_t>(datagram.size());
}

uint16_t FreeUdpPort() {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = 0;
  uint16_t port = 0;
  socklen_t len = sizeof(addr);
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(s);
  return port;
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace tidewell::test
