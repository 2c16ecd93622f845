#include "platform/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tidewell {

namespace {

bool SpeedOf(int32_t baud, speed_t& speed) {
  switch (baud) {
    case 1200:
      speed = B1200;
      return true;
    case 2400:
      speed = B2400;
      return true;
    case 4800:
      speed = B4800;
      return true;
    case 9600:
      speed = B9600;
      return true;
    case 19200:
      speed = B19200;
      return true;
    case 38400:
      speed = B38400;
      return true;
    case 57600:
      speed = B57600;
      return true;
    case 115200:
      speed = B115200;
      return true;
    case 230400:
      speed = B230400;
      return true;
    case 460800:
      speed = B460800;
      return true;
    case 921600:
      speed = B921600;
      return true;
    default:
      return false;
  }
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
