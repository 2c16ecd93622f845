#include "platform/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace tidewell {

namespace {

// A rate's text as a number; 0 for a text that is not one.
constexpr int32_t RateOfText(std::string_view text) {
  int32_t rate = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    rate = rate * 10 + (c - '0');
  }
  return rate;
}

// The one table of the rates a line runs at: the options offer and read them, the port sets them.
struct TLineRate {
  std::string_view Text;
  speed_t Speed;
};
constexpr TLineRate kLineRates[] = {{"1200", B1200},     {"2400", B2400},    {"4800", B4800},   {"9600", B9600},
                                    {"19200", B19200},   {"38400", B38400},  {"57600", B57600}, {"115200", B115200},
                                    {"230400", B230400}, {"460800", B460800}};
constexpr auto kLineRateTexts = [] {
  std::array<std::string_view, std::size(kLineRates)> texts{};
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = kLineRates[i].Text;
  return texts;
}();

bool SpeedOf(int32_t baud, speed_t& speed) {
  for (const TLineRate& r : kLineRates)
    if (RateOfText(r.Text) == baud) {
      speed = r.Speed;
      return true;
    }
  return false;
}

std::string SystemText(int err) {
  return std::strerror(err);
}

}  // namespace

TSerialPort::~TSerialPort() {
  Close();
}

bool TSerialPort::IsSupportedBaudRate(int32_t BaudRate) {
  speed_t s{};
  return SpeedOf(BaudRate, s);
}

std::span<const std::string_view> TSerialPort::BaudRateTexts() {
  return kLineRateTexts;
}

TSerialOpenResult TSerialPort::Open(const std::string& Path, int32_t BaudRate, std::string& Error) {
  Close();
  const int fd = open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Error = SystemText(errno);
    return TSerialOpenResult::OpenFailed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another program (or another port object of ours) has the line: "busy", as an exclusive open says.
    const int err = errno == EWOULDBLOCK ? EBUSY : errno;
    close(fd);
    Error = SystemText(err);
    return TSerialOpenResult::OpenFailed;
  }
  // Not a terminal: the line settings below fail and say so.
  (void)ioctl(fd, TIOCEXCL);

  termios tio{};
  speed_t speed{};
  int err = 0;
  if (tcgetattr(fd, &tio) != 0) {
    err = errno;
  } else if (!SpeedOf(BaudRate, speed)) {
    err = EINVAL;
  } else {
    cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // With O_NONBLOCK and VMIN 1 an empty line reads EAGAIN, so a read of 0 bytes can only mean a hang-up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0 || tcsetattr(fd, TCSANOW, &tio) != 0)
      err = errno;
  }
  if (err != 0) {
    (void)ioctl(fd, TIOCNXCL);
    close(fd);
    Error = SystemText(err);
    return TSerialOpenResult::SettingsFailed;
  }
  (void)tcflush(fd, TCIOFLUSH);
  FFd = fd;
  return TSerialOpenResult::Ok;
}

bool TSerialPort::CanOpenExclusive(const std::string& Path) {
  if (Path.empty()) return false;
  const int fd = open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (free) (void)flock(fd, LOCK_UN);
  close(fd);
  return free;
}

void TSerialPort::Close() {
  if (FFd < 0) return;
  // The exclusive flag belongs to the terminal, not to this descriptor: clear it so that the next opener
  // (this program reopening the port) is not refused.
  (void)ioctl(FFd, TIOCNXCL);
  // Unlocked explicitly: close alone frees the lock only with the last reference to the open file, and a
  // thread still polling the descriptor holds one for a while.
  (void)flock(FFd, LOCK_UN);
  close(FFd);
  FFd = -1;
}

ssize_t TSerialPort::Read(std::span<uint8_t> Buffer, std::string& Error) {
  if (FFd < 0) {
    Error = SystemText(EBADF);
    return -1;
  }
  for (;;) {
    const ssize_t n = read(FFd, Buffer.data(), Buffer.size());
    if (n > 0) return n;
    if (n == 0) {
      if (Buffer.empty()) return 0;
      Error = SystemText(EIO);
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    Error = SystemText(errno);
    return -1;
  }
}

ssize_t TSerialPort::Write(std::span<const uint8_t> Bytes, std::string& Error) {
  if (FFd < 0) {
    Error = SystemText(EBADF);
    return -1;
  }
  if (Bytes.empty()) return 0;
  for (;;) {
    const ssize_t n = write(FFd, Bytes.data(), Bytes.size());
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    Error = SystemText(errno);
    return -1;
  }
}

}  // namespace tidewell
