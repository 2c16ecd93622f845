/*
 * Builds and parses the gateway's byte stream and runs the waits of the tests. Body builders lay
 * out a message, FrameGatewayBody wraps it for the wire, and ParseGatewayFrames undoes the
 * wrapping. The peer gathers everything it reads in one string and parses that from the start each
 * time, so its counts cover its whole life. The task queue is filled from any thread, while its
 * tasks run on the thread that calls RunUntil.
 */
#include "testsupport/node_harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
    // One last look, since the condition may have come true during the final sleep.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string FromHex(std::string_view hex) {
  std::string out;
  // -1 means that no first digit is waiting. "a1" gives 10 * 16 + 1 = 161. The input must hold
  // only hex digits and blanks, as other characters are not rejected.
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
  // For the body 93 01 the sum is 148 and the check byte 108, together 256. The outer modulo turns
  // 256 into 0 when the sum is already a multiple of 256.
  const char check = static_cast<char>((256 - sum % 256) % 256);
  out.push_back(check);
  if (check == DLE) out.push_back(DLE);
  out.push_back(DLE);
  out.push_back(ETX);
  return out;
}

namespace {

// Lowest byte first: 0x1F801 in 3 bytes becomes 01 F8 01.
void PutLE(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string GatewayBody93(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source, uint32_t deviceMs,
                          std::string_view data) {
  std::string body;
  body.push_back(static_cast<char>(0x93));
  // 11 counts priority 1, PGN 3, destination 1, source 1, time 4 and data length 1, so 8 data
  // bytes give 19. The field is one byte, which limits the data to 244 bytes.
  body.push_back(static_cast<char>(11 + data.size()));
  body.push_back(static_cast<char>(priority));
  PutLE(body, pgn, 3);
  body.push_back(static_cast<char>(destination));
  body.push_back(static_cast<char>(source));
  PutLE(body, deviceMs, 4);
  body.push_back(static_cast<char>(data.size()));
  body.append(data);
  return body;
}

std::string GatewayBody94(uint8_t priority, uint32_t pgn, uint8_t destination, std::string_view data) {
  std::string body;
  body.push_back(static_cast<char>(0x94));
  // 6 counts priority 1, PGN 3, destination 1 and data length 1; this body has no source or time.
  body.push_back(static_cast<char>(6 + data.size()));
  body.push_back(static_cast<char>(priority));
  PutLE(body, pgn, 3);
  body.push_back(static_cast<char>(destination));
  body.push_back(static_cast<char>(data.size()));
  body.append(data);
  return body;
}

std::string RawCanBody(uint32_t canId, uint32_t deviceMs, std::string_view data) {
  std::string body;
  body.push_back(static_cast<char>(0x93));
  body.push_back(static_cast<char>(11 + data.size()));
  body.push_back(static_cast<char>(0x20));
  // The id's four bytes fill the places of the PGN and the destination; the zero after them stands
  // in the source's place.
  PutLE(body, canId, 4);
  body.push_back(0);
  PutLE(body, deviceMs, 4);
  body.push_back(static_cast<char>(data.size()));
  body.append(data);
  return body;
}

uint32_t CanId(uint8_t priority, uint32_t pgn, uint8_t source, uint8_t destination) {
  uint32_t id = (uint32_t{priority} & 7) << 26 | (pgn & 0x3FFFF) << 8 | source;
  // Below 240 the message is addressed and the PGN's low byte gives way to the destination:
  // priority 6, PGN 0xEA00, source 0x01, destination 0x23 give 0x18EA2301. From 240 up the
  // destination is ignored.
  if (((pgn >> 8) & 0xFF) < 240) id = (id & ~uint32_t{0xFF00}) | uint32_t{destination} << 8;
  return id;
}

std::vector<std::string> FastPacketFrames(uint8_t sequence, std::string_view payload) {
  std::vector<std::string> frames;
  size_t at = 0;
  uint8_t frame = 0;
  // Runs at least once, so an empty payload still gives one frame. 20 bytes take 6 + 7 + 7, three
  // frames. The frame number has five bits, enough for 6 + 31 * 7 = 223 bytes.
  do {
    std::string f;
    f.push_back(static_cast<char>((sequence & 7) << 5 | frame));
    if (frame == 0) f.push_back(static_cast<char>(payload.size()));
    while (f.size() < 8 && at < payload.size()) f.push_back(payload[at++]);
    f.resize(8, static_cast<char>(0xFF));
    frames.push_back(f);
    ++frame;
  } while (at < payload.size());
  return frames;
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
    // Takes the second byte of the pair as well, so a doubled DLE is not mistaken for the start of
    // the next pair.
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
      // The body still ends with its checksum here, so a good one sums to 0 modulo 256; the
      // checksum is then removed.
      if (!body.empty() && sum % 256 == 0) {
        body.pop_back();
        result.Bodies.push_back(body);
      } else {
        ++result.BadChecksums;
      }
      inFrame = false;
    } else {
      // An ETX or a doubled DLE outside a frame lands here too.
      ++result.FramingErrors;
      inFrame = false;
    }
  }
  // Kept from its DLE STX on and with DLEs still doubled, so it can be parsed again once more
  // bytes are put behind it.
  if (inFrame) result.Rest = std::string(bytes.substr(frameStart));
  return result;
}

std::vector<std::string> GatewayPeer::ReadFrames(size_t count, std::chrono::milliseconds timeout) {
  // The whole stream is parsed on each check because a frame may be split between reads. received_
  // grows only after the read returns, so the lambda joins the old bytes and the new ones without
  // counting any twice.
  received_ += pty_.ReadMasterUntil(
      [&](const std::string& got) { return ParseGatewayFrames(received_ + got).Bodies.size() >= count; }, timeout);
  return ParseGatewayFrames(received_).Bodies;
}

std::string GatewayPeer::ReadBytes(size_t size, std::chrono::milliseconds timeout) {
  received_ +=
      pty_.ReadMasterUntil([&](const std::string& got) { return received_.size() + got.size() >= size; }, timeout);
  return received_;
}

void OwnerThreadQueue::Post(std::function<void()> task) {
  std::lock_guard g(lock_);
  tasks_.push_back(std::move(task));
  posted_.notify_all();
}

bool OwnerThreadQueue::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    std::unique_lock g(lock_);
    // Wakes now and then to look at the condition, which other threads may make true without posting.
    const auto until = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
    posted_.wait_until(g, until, [&] { return !tasks_.empty(); });
    if (tasks_.empty()) {
      // The deadline counts only while the queue is empty; tasks already waiting are still run
      // after it.
      if (std::chrono::steady_clock::now() >= deadline) return done();
      continue;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // Unlocked before the task runs, so that a task may itself call Post without a deadlock.
    g.unlock();
    task();
  }
  return true;
}

size_t OwnerThreadQueue::Pending() {
  std::lock_guard g(lock_);
  return tasks_.size();
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace tidewell::test
