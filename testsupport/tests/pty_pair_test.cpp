/*
 * Checks that a pseudo-terminal pair behaves as a raw serial line: bytes pass unchanged in both
 * directions without echo, a separate opener of the slave path receives them, and a timed read
 * gives back what arrived.
 */
#include "testsupport/pty_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>

namespace tidewell::test {
namespace {

using namespace std::chrono_literals;

auto AtLeast(size_t n) {
  return [n](const std::string& got) { return got.size() >= n; };
}

TEST(PtyPair, CarriesEveryByteUnchangedBothWays) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  EXPECT_TRUE(pty.SlavePath().starts_with("/dev/pts/")) << pty.SlavePath();

  // CR, LF, NUL, Ctrl-C, XON/XOFF, DEL and high bytes: a cooked line would translate, signal or swallow them.
  std::string bytes = "$GPHDT,1*00\r\n";
  // The length 7 is given because this literal begins with NUL and would otherwise end there.
  bytes += std::string("\x00\x03\x11\x13\x7F\xB0\xFF", 7);
  ASSERT_TRUE(pty.WriteMaster(bytes));
  EXPECT_EQ(pty.ReadSlaveUntil(AtLeast(bytes.size()), 5s), bytes);
  // Nothing is echoed back to the device.
  EXPECT_EQ(pty.ReadMasterUntil(AtLeast(1), 50ms), "");

  ASSERT_TRUE(pty.WriteSlave(bytes));
  EXPECT_EQ(pty.ReadMasterUntil(AtLeast(bytes.size()), 5s), bytes);
}

TEST(PtyPair, AnotherOpenerOfTheSlavePathSeesTheLine) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  const int port = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(port, 0);
  // port is already open here, so the slave side keeps an opener, and the pair's own end no longer
  // shares the incoming bytes.
  pty.CloseSlave();
  ASSERT_TRUE(pty.WriteMaster("abc\r"));
  std::string got;
  char buffer[16];
  // One read may return only part of the four bytes.
  while (got.size() < 4) {
    pollfd p{port, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1) << "nothing arrived";
    const ssize_t n = read(port, buffer, sizeof(buffer));
    ASSERT_GT(n, 0);
    got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "abc\r");
  close(port);
}

TEST(PtyPair, ReadingStopsAtTheDeadlineWithWhatArrived) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  ASSERT_TRUE(pty.WriteMaster("ab"));
  const auto start = PtyPair::Clock::now();
  // Two bytes cannot satisfy AtLeast(3), so only the deadline ends this read.
  EXPECT_EQ(pty.ReadSlaveUntil(AtLeast(3), 200ms), "ab");
  EXPECT_GE(PtyPair::Clock::now() - start, 200ms);
}

}  // namespace
}  // namespace tidewell::test
