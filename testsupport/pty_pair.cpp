/*
 * Opens a pseudo-terminal pair in raw mode and moves bytes through either end with a time limit.
 * Both descriptors are non-blocking, so reads and writes return at once and the waiting is done in
 * poll, against one deadline fixed at the start of the call. The public read and write methods
 * only choose the end; WriteAll and ReadUntil do the work. When set-up fails, both ends are -1 and
 * error_ holds the reason.
 */
#include "testsupport/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tidewell::test {

namespace {

std::string ErrnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

int RemainingMs(PtyPair::Clock::time_point deadline) {
  // Rounded up, so that a wait never ends before the deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - PtyPair::Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PtyPair::PtyPair() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) {
    // The text is taken before any close, which could change errno.
    error_ = ErrnoText("posix_openpt");
    return;
  }
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error_ = ErrnoText("grantpt/unlockpt");
    close(master_);
    master_ = -1;
    return;
  }
  char name[128] = {};
  if (ptsname_r(master_, name, sizeof(name)) != 0) {
    error_ = ErrnoText("ptsname_r");
    close(master_);
    master_ = -1;
    return;
  }
  slavePath_ = name;
  slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) {
    error_ = ErrnoText("open slave");
    close(master_);
    master_ = -1;
    return;
  }
  termios tio{};
  if (tcgetattr(slave_, &tio) != 0) {
    error_ = ErrnoText("tcgetattr");
  } else {
    // Raw mode turns off echo, line editing and the translation of control characters, so binary
    // bytes pass unchanged.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(slave_, TCSANOW, &tio) != 0) error_ = ErrnoText("tcsetattr");
  }
  // Reached with the slave open, so a failure of either terminal call has both ends to close.
  if (!error_.empty()) {
    CloseSlave();
    close(master_);
    master_ = -1;
  }
}

PtyPair::~PtyPair() {
  CloseSlave();
  if (master_ >= 0) close(master_);
}

void PtyPair::CloseMaster() {
  if (master_ >= 0) close(master_);
  // -1 marks the end as closed, so a second call or the destructor does not close a number that
  // may since belong to another file.
  master_ = -1;
}

void PtyPair::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

bool PtyPair::WriteAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout) {
  if (fd < 0) return false;
  const auto deadline = Clock::now() + timeout;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      // A write may take only part of the bytes; the rest goes in the next round.
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{fd, POLLOUT, 0};
    // Waits for room until the deadline. On a time-out false is returned, though some of the bytes
    // may already have been sent.
    if (poll(&p, 1, RemainingMs(deadline)) <= 0) return false;
  }
  return true;
}

std::string PtyPair::ReadUntil(int fd, const std::function<bool(const std::string&)>& done,
                               std::chrono::milliseconds timeout) {
  std::string got;
  if (fd < 0) return got;
  const auto deadline = Clock::now() + timeout;
  // Asked before the first read, with an empty string, so a condition that already holds returns
  // without reading. Whatever was read by a time-out or an error is returned as well, so the
  // caller must check the content.
  while (!done(got)) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n > 0) {
      got.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A master whose slave has no opener reads EIO until one opens it again: wait as for no data.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EIO) break;
    const int left = RemainingMs(deadline);
    if (left == 0) break;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, left);
    if (r <= 0) break;
    // POLLHUP without data: nobody holds the other end; poll again after a short while up to the deadline.
    if ((p.revents & POLLIN) == 0) {
      pollfd none{-1, 0, 0};
      // With no descriptors poll is just a sleep, of 10 ms at most. Without it the loop would
      // spin, since a hang-up makes the poll above return at once.
      poll(&none, 0, std::min(left, 10));
    }
  }
  return got;
}

bool PtyPair::WriteMaster(std::string_view bytes, std::chrono::milliseconds timeout) {
  return WriteAll(master_, bytes, timeout);
}

bool PtyPair::WriteSlave(std::string_view bytes, std::chrono::milliseconds timeout) {
  return WriteAll(slave_, bytes, timeout);
}

std::string PtyPair::ReadMasterUntil(const std::function<bool(const std::string&)>& done,
                                     std::chrono::milliseconds timeout) {
  return ReadUntil(master_, done, timeout);
}

std::string PtyPair::ReadSlaveUntil(const std::function<bool(const std::string&)>& done,
                                    std::chrono::milliseconds timeout) {
  return ReadUntil(slave_, done, timeout);
}

}  // namespace tidewell::test
