#include "node/udp_protocol_handlers.h"

#include "testsupport/node_harness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {
namespace {

using test::LoopbackUdp;
using test::WaitUntil;

using TaskQueue = test::OwnerThreadQueue;

// Records what reaches the set, with the thread it ran on (the listener's own when there is no executor).
struct DatagramRecorder {
  std::mutex lock;
  std::vector<std::string> datagrams;
  std::vector<std::thread::id> threads;
  std::unique_ptr<TProtocolHandler> Entry() {
    return std::make_unique<TProtocolHandler>([](uint8_t) { return true; },
                                              [this](std::span<const uint8_t> buf, uint32_t n, int32_t& i, int32_t&) {
                                                std::lock_guard g(lock);
                                                datagrams.emplace_back(reinterpret_cast<const char*>(buf.data()) + i,
                                                                       n - static_cast<uint32_t>(i));
                                                threads.push_back(std::this_thread::get_id());
                                                i = static_cast<int32_t>(n);
                                                return false;
                                              });
  }
  size_t Count() {
    std::lock_guard g(lock);
    return datagrams.size();
  }
};

// A free port with the set listening on it (a port another test grabbed meanwhile is skipped).
uint16_t ListenOnFreePort(TUDPProtocolHandlers& set) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const uint16_t port = test::FreeUdpPort();
    set.SetPort(port);
    set.SetEnabled(true);
    if (set.ListenerActive()) return port;
  }
  return 0;
}

TEST(UDPProtocolHandlers, DatagramsAreRoutedWholeOnTheOwnersThread) {
  TaskQueue owner;
  DatagramRecorder rec;
  TUDPProtocolHandlers set(false, owner.Executor());
  EXPECT_EQ(set.Port(), 25000);
  EXPECT_FALSE(set.ListenerActive());  // not started by creation
  set.AddHandler(rec.Entry());
  const uint16_t port = ListenOnFreePort(set);
  ASSERT_NE(port, 0);
  EXPECT_EQ(set.ListenerPort(), port);
  LoopbackUdp udp;
  ASSERT_TRUE(udp.Send(port, "$GPHDT,1.0,T*0C\r\n"));
  ASSERT_TRUE(udp.Send(port, std::string(1400, 'x')));
  ASSERT_TRUE(owner.RunUntil([&] { return rec.Count() == 2; }));
  EXPECT_EQ(rec.datagrams[0], "$GPHDT,1.0,T*0C\r\n");
  EXPECT_EQ(rec.datagrams[1], std::string(1400, 'x'));
  for (const auto& id : rec.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(UDPProtocolHandlers, APortInUseLeavesTheListenerInactiveButTheSetSwitchedOn) {
  // Someone else holds the port.
  const int other = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  socklen_t len = sizeof(addr);
  getsockname(other, reinterpret_cast<sockaddr*>(&addr), &len);
  const uint16_t taken = ntohs(addr.sin_port);

  TUDPProtocolHandlers set(false);
  set.SetPort(taken);
  set.SetEnabled(true);
  EXPECT_TRUE(set.Enabled());
  EXPECT_FALSE(set.ListenerActive());
  EXPECT_FALSE(set.ListenerError().empty());
  close(other);
}

TEST(UDPProtocolHandlers, ChangingThePortMovesARunningListenerOnly) {
  TUDPProtocolHandlers set(false);
  DatagramRecorder rec;
  set.AddHandler(rec.Entry());
  // Disabled: the port is stored, nothing listens.
  const uint16_t first = test::FreeUdpPort();
  set.SetPort(first);
  EXPECT_EQ(set.Port(), first);
  EXPECT_FALSE(set.ListenerActive());

  const uint16_t port = ListenOnFreePort(set);
  ASSERT_NE(port, 0);
  // The same port again: the listener is left as it is.
  set.SetPort(port);
  EXPECT_TRUE(set.ListenerActive());
  EXPECT_EQ(set.ListenerPort(), port);

  uint16_t moved = 0;
  for (int attempt = 0; attempt < 20 && moved == 0; ++attempt) {
    const uint16_t candidate = test::FreeUdpPort();
    if (candidate == port) continue;
    set.SetPort(candidate);
    if (set.ListenerActive()) moved = candidate;
  }
  ASSERT_NE(moved, 0);
  EXPECT_EQ(set.ListenerPort(), moved);
  EXPECT_TRUE(set.Enabled());
  // Without an executor datagrams are routed on the listener thread.
  LoopbackUdp udp;
  ASSERT_TRUE(udp.Send(moved, "abc"));
  ASSERT_TRUE(WaitUntil([&] { return rec.Count() > 0; }));
  set.SetEnabled(false);
  EXPECT_FALSE(set.ListenerActive());
  EXPECT_EQ(rec.datagrams, std::vector<std::string>{"abc"});
}

TEST(UDPProtocolHandlers, SwitchingOffWhileADatagramWaitsForTheOwnerDoesNotHang) {
  TaskQueue owner;
  DatagramRecorder rec;
  TUDPProtocolHandlers set(false, owner.Executor());
  set.AddHandler(rec.Entry());
  const uint16_t port = ListenOnFreePort(set);
  ASSERT_NE(port, 0);
  LoopbackUdp udp;
  ASSERT_TRUE(udp.Send(port, "late"));
  ASSERT_TRUE(WaitUntil([&] { return owner.Pending() == 1; }));
  // The owner's thread switches the set off instead of running the task (it is busy doing just that).
  set.SetEnabled(false);
  EXPECT_FALSE(set.ListenerActive());
  // The task still runs later, safely; a disabled set drops what it carries.
  owner.RunUntil([&] { return owner.Pending() == 0; });
  EXPECT_TRUE(rec.datagrams.empty());
}

TEST(UDPProtocolHandlers, ATaskThatRunsAfterTheSetIsGoneDoesNothing) {
  TaskQueue owner;
  {
    DatagramRecorder rec;
    TUDPProtocolHandlers set(false, owner.Executor());
    set.AddHandler(rec.Entry());
    const uint16_t port = ListenOnFreePort(set);
    ASSERT_NE(port, 0);
    LoopbackUdp udp;
    ASSERT_TRUE(udp.Send(port, "orphan"));
    ASSERT_TRUE(WaitUntil([&] { return owner.Pending() == 1; }));
  }
  owner.RunUntil([&] { return owner.Pending() == 0; });
}

}  // namespace
}  // namespace tidewell
