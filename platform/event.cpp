/*
 * Keeps each event's state in an eventfd counter, where anything above zero means set. Set adds to
 * it, Reset reads it back to zero, and the waits only poll it, so waking one waiter takes nothing
 * from the others. Wait is WaitForAny with a single event.
 */
#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tidewell {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left to a deadline, rounded up so that a wait never ends before it; -1 for no deadline.
int MsLeft(bool forever, Clock::time_point deadline) {
  if (forever) return -1;
  // With 0.2 ms left this gives 1; rounding down would give 0 and turn the wait into a busy loop.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

TEvent::TEvent(std::string AName, bool InitialState) : FName(std::move(AName)) {
  FFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (FFd < 0) throw std::runtime_error("Cannot create event \"" + FName + "\": " + std::strerror(errno));
  if (InitialState) Set();
}

TEvent::~TEvent() {
  if (FFd >= 0) close(FFd);
}

void TEvent::Set() {
  // The counter only has to be above zero; adding 1 never overflows in practice (2^64 - 2 sets).
  const uint64_t one = 1;
  while (write(FFd, &one, sizeof(one)) < 0 && errno == EINTR) {
  }
}

void TEvent::Reset() {
  uint64_t value = 0;
  // One read empties the counter however many Sets came before. On an event that is not set, the
  // non-blocking descriptor fails with EAGAIN and the loop ends.
  while (read(FFd, &value, sizeof(value)) < 0 && errno == EINTR) {
  }
}

bool TEvent::IsSet() const {
  pollfd p{FFd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool TEvent::Wait(int TimeoutMs) const {
  TEvent* const self[] = {const_cast<TEvent*>(this)};
  return WaitForAny(self, TimeoutMs) == 0;
}

int WaitForAny(std::span<TEvent* const> Events, int TimeoutMs) {
  std::vector<pollfd> fds(Events.size());
  for (size_t i = 0; i < Events.size(); ++i) fds[i] = pollfd{Events[i]->Fd(), POLLIN, 0};
  const bool forever = TimeoutMs < 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : TimeoutMs);
  for (;;) {
    const int r = poll(fds.data(), fds.size(), MsLeft(forever, deadline));
    if (r > 0) {
      // Scanning from the front makes the lowest index win when several are set.
      for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents & POLLIN) return static_cast<int>(i);
    }
    if (r == 0) return -1;
    if (r < 0 && errno != EINTR) return -1;
    // Reached after an interrupted poll: the next round waits only for what is left of the
    // deadline, not the full time-out again.
    if (!forever && MsLeft(false, deadline) == 0) return -1;
  }
}

}  // namespace tidewell
