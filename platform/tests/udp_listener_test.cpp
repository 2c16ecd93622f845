/*
 * Sends real datagrams over loopback to a UDP listener and checks what its callback receives, then
 * checks that a port already taken is reported as an error. The callback fills a list under a
 * mutex and signals a condition variable, on which the test waits before it compares.
 */
#include "platform/udp_listener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell {
namespace {

void SendTo(uint16_t port, const std::string& bytes) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
            static_cast<ssize_t>(bytes.size()));
  close(s);
}

TEST(UdpListener, HandsEachDatagramWholeToTheCallback) {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::string> got;
  TUdpListener listener([&](std::span<const uint8_t> d) {
    std::lock_guard g(lock);
    got.emplace_back(reinterpret_cast<const char*>(d.data()), d.size());
    arrived.notify_all();
  });
  std::string error;
  // Port 0 lets the system choose a free port, and BoundPort then tells the sender where to aim.
  ASSERT_TRUE(listener.Start(0, true, error)) << error;
  ASSERT_TRUE(listener.Active());
  ASSERT_NE(listener.BoundPort(), 0);
  // Long enough to show a datagram that is cut short or handed over in pieces.
  const std::string big(3000, 'x');
  SendTo(listener.BoundPort(), "$GPHDT,1.0,T*0C\r\n");
  SendTo(listener.BoundPort(), big);
  std::unique_lock g(lock);
  ASSERT_TRUE(arrived.wait_for(g, std::chrono::seconds(5), [&] { return got.size() >= 2; }));
  EXPECT_EQ(got[0], "$GPHDT,1.0,T*0C\r\n");
  EXPECT_EQ(got[1], big);
  // The callback takes this same mutex. Holding it across Stop would hang if Stop waited for a
  // callback still in progress.
  g.unlock();
  listener.Stop();
  EXPECT_FALSE(listener.Active());
  EXPECT_EQ(listener.BoundPort(), 0);
}

TEST(UdpListener, APortInUseLeavesItInactiveWithTheSystemText) {
  TUdpListener first([](std::span<const uint8_t>) {});
  std::string error;
  ASSERT_TRUE(first.Start(0, true, error)) << error;
  TUdpListener second([](std::span<const uint8_t>) {});
  EXPECT_FALSE(second.Start(first.BoundPort(), true, error));
  EXPECT_EQ(error, std::strerror(EADDRINUSE));
  EXPECT_FALSE(second.Active());
}

}  // namespace
}  // namespace tidewell
