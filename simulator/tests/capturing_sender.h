#pragma once

// A send road that keeps every NMEA 2000 message handed to it, installed for as long as it lives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "messages/n2k_message.h"
#include "messages/n2k_node_services.h"

namespace tidewell::test {

// The data bytes of an NMEA 2000 message; none for any other message.
inline std::vector<uint8_t> DataOf(const IRawMessagePtr& msg) {
  const auto n2k = std::dynamic_pointer_cast<TN2kMessage>(msg);
  if (!n2k) return {};
  const auto data = n2k->Data();
  return std::vector<uint8_t>(data.begin(), data.end());
}

class CapturingSender : public IN2kMessageSender {
 public:
  CapturingSender() { SetN2kMessageSender(this); }
  ~CapturingSender() override { SetN2kMessageSender(nullptr); }
  CapturingSender(const CapturingSender&) = delete;
  CapturingSender& operator=(const CapturingSender&) = delete;
  void SendN2kMessage(const IRawMessagePtr& Msg) override {
    std::lock_guard lock(FLock);
    if (auto n2k = std::dynamic_pointer_cast<TN2kMessage>(Msg)) FSent.push_back(n2k);
  }
  std::vector<std::shared_ptr<TN2kMessage>> Take() {
    std::lock_guard lock(FLock);
    return std::exchange(FSent, {});
  }
  size_t CountOf(uint32_t pgn) {
    std::lock_guard lock(FLock);
    size_t n = 0;
    for (const auto& s : FSent) n += s->PGN() == pgn;
    return n;
  }

 private:
  std::mutex FLock;
  std::vector<std::shared_ptr<TN2kMessage>> FSent;
};

}  // namespace tidewell::test
