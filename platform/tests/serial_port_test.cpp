/*
 * Drives the serial port class against a pseudo-terminal pair: the port opens the slave path,
 * while the test plays the far end through the master and inspects the line through its own slave
 * descriptor. Terminal settings belong to the device and not to one descriptor, so tcgetattr on
 * the test's descriptor shows what Open has set. Failed opens are judged by their result code and,
 * in most cases, by the system text left in the error string. The remaining tests cover exclusive
 * use, hang-up and the table of baud rates.
 */
#include "platform/serial_port.h"

#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <termios.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tidewell {
namespace {

using namespace std::chrono_literals;

// The span only borrows the characters, so the string behind it has to outlive the call that uses
// the span.
std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Everything the port reads until n bytes arrived or 5 s passed.
std::string ReadPort(TSerialPort& port, size_t n) {
  std::string got;
  std::array<uint8_t, 256> buffer{};
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Read may return 0 while nothing is waiting, which only appends nothing. The poll keeps the
  // loop from spinning, and its 100 ms limit lets the deadline be checked again on a silent line.
  while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
    pollfd p{port.Fd(), POLLIN, 0};
    poll(&p, 1, 100);
    std::string error;
    const ssize_t r = port.Read(buffer, error);
    // Has to come before the cast below: -1 as size_t would be an enormous length.
    if (r < 0) break;
    got.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(r));
  }
  return got;
}

// Turns on the flags that the raw-mode test later expects to find cleared, so that test cannot
// pass merely because the terminal started out raw. It returns void because ASSERT_EQ can only be
// used in a void function.
void MakeCooked(int fd) {
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  tio.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  tio.c_oflag |= OPOST | ONLCR;
  tio.c_iflag |= ICRNL | IXON;
  tio.c_cflag |= PARENB;
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
}

TEST(SerialPort, OpensACookedLineRaw8N1AtTheBaudRate) {
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  MakeCooked(pty.SlaveFd());
  TSerialPort port;
  std::string error;
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200, error), TSerialOpenResult::Ok) << error;

  termios tio{};
  ASSERT_EQ(tcgetattr(pty.SlaveFd(), &tio), 0);
  EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));

  // 0x0A leaves as 0x0A (not CR LF), and nothing written to the port comes back to it as echo.
  const std::string sent("\x10\x02\x0A\x0D\x11\x13\x03\xFF", 8);
  ASSERT_EQ(port.Write(Bytes(sent), error), static_cast<ssize_t>(sent.size()));
  EXPECT_EQ(pty.ReadMasterUntil([&](const std::string& g) { return g.size() >= sent.size(); }, 5s), sent);
  // The same bytes now travel inwards. With ICRNL still set 0x0D would arrive as 0x0A, and with
  // IXON or ISIG the control bytes could be swallowed, so an exact match shows that input is
  // untouched.
  ASSERT_TRUE(pty.WriteMaster(sent));
  EXPECT_EQ(ReadPort(port, sent.size()), sent);
  // With ECHO on, the bytes just sent would come back to the master. Silence is the expected
  // result, so the wait is short.
  EXPECT_EQ(pty.ReadMasterUntil([](const std::string& g) { return !g.empty(); }, 50ms), "");
}

TEST(SerialPort, ASecondOpenOfTheSameDeviceFails) {
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  TSerialPort first, second;
  std::string error;
  ASSERT_EQ(first.Open(pty.SlavePath(), 4800, error), TSerialOpenResult::Ok) << error;
  EXPECT_EQ(second.Open(pty.SlavePath(), 4800, error), TSerialOpenResult::OpenFailed);
  EXPECT_EQ(error, std::strerror(EBUSY));
  // A refused open leaves the object closed, and the same object is opened successfully below.
  EXPECT_FALSE(second.IsOpen());
  // Closed, the device is free again, also for the same program.
  first.Close();
  EXPECT_EQ(second.Open(pty.SlavePath(), 4800, error), TSerialOpenResult::Ok) << error;
}

TEST(SerialPort, OpenFailuresCarryTheSystemText) {
  test::TempDir dir;
  struct Case {
    std::string path;
    int32_t baud;
    TSerialOpenResult result;
    int err;
  } cases[] = {
      {(dir / "missing").string(), 4800, TSerialOpenResult::OpenFailed, ENOENT},
      {dir.Write("plain.txt", "x").string(), 4800, TSerialOpenResult::SettingsFailed, ENOTTY},
  };
  // The two cases fail at different stages. A missing path cannot be opened at all, while a plain
  // file opens but has no terminal settings, hence ENOTTY and SettingsFailed.
  for (const auto& c : cases) {
    TSerialPort port;
    std::string error;
    EXPECT_EQ(port.Open(c.path, c.baud, error), c.result) << c.path;
    EXPECT_EQ(error, std::strerror(c.err)) << c.path;
    EXPECT_FALSE(port.IsOpen());
  }
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  TSerialPort port;
  std::string error;
  // Here the device is a real terminal and only the rate is wrong, so the failure is again one of
  // settings.
  EXPECT_EQ(port.Open(pty.SlavePath(), 12345, error), TSerialOpenResult::SettingsFailed);
  EXPECT_EQ(error, std::strerror(EINVAL));
}

TEST(SerialPort, AHungUpLineReadsAsFailedNotAsEmpty) {
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  TSerialPort port;
  std::string error;
  ASSERT_EQ(port.Open(pty.SlavePath(), 4800, error), TSerialOpenResult::Ok) << error;
  std::array<uint8_t, 16> buffer{};
  EXPECT_EQ(port.Read(buffer, error), 0);  // nothing waiting
  pty.CloseMaster();
  // An idle line gave 0 above, a lost one must give -1. ReadPort relies on that difference to stop
  // at once instead of waiting out its deadline.
  EXPECT_EQ(port.Read(buffer, error), -1);
  EXPECT_EQ(error, std::strerror(EIO));
  EXPECT_EQ(port.Write(Bytes("abc"), error), -1);
}

// Every standard rate from 1200 to 460800, slowest first, and the line runs at each: the terminal's own settings
// tell.
TEST(SerialPort, BaudRatesOfTheTableAreTheRatesTheLineRunsAt) {
  const std::vector<std::pair<int32_t, speed_t>> standard = {
      {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},
      {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}};
  const auto texts = TSerialPort::BaudRateTexts();
  ASSERT_EQ(texts.size(), standard.size());
  // Compared index by index, so the order of the texts matters as well as their content.
  for (size_t i = 0; i < standard.size(); ++i) {
    const auto [rate, speed] = standard[i];
    EXPECT_EQ(texts[i], std::to_string(rate));
    EXPECT_TRUE(TSerialPort::IsSupportedBaudRate(rate)) << rate;
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    TSerialPort port;
    std::string error;
    ASSERT_EQ(port.Open(pty.SlavePath(), rate, error), TSerialOpenResult::Ok) << rate << ": " << error;
    termios tio{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), speed) << rate;
    EXPECT_EQ(cfgetispeed(&tio), speed) << rate;
  }
  // Zero, one rate below the table, one between its entries and one above it. IsSupportedBaudRate
  // and Open must agree in refusing them.
  for (int32_t rate : {0, 300, 12345, 921600}) {
    EXPECT_FALSE(TSerialPort::IsSupportedBaudRate(rate)) << rate;
    test::PtyPair pty;
    TSerialPort port;
    std::string error;
    EXPECT_EQ(port.Open(pty.SlavePath(), rate, error), TSerialOpenResult::SettingsFailed) << rate;
  }
}

}  // namespace
}  // namespace tidewell
