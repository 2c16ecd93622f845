#pragma once

// The benchmarks' reader of a gateway port's far end: splits the byte stream into its 0x93 message bodies
// (DLE STX ... DLE ETX, a doubled DLE standing for one data byte 0x10).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tidewell::bench {

class TGatewayBodySplitter {
 public:
  // Calls OnBody(body) for every complete 0x93 body in the bytes (frames may span calls).
  template <class F>
  void Feed(const uint8_t* p, size_t n, F&& OnBody) {
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = p[i];
      if (escape_) {
        escape_ = false;
        if (b == 0x02) {
          body_.clear();
          in_ = true;
        } else if (b == 0x03) {
          if (in_ && !body_.empty() && body_[0] == 0x93) OnBody(static_cast<const std::vector<uint8_t>&>(body_));
          in_ = false;
        } else if (b == 0x10 && in_) {
          body_.push_back(b);
        }
      } else if (b == 0x10) {
        escape_ = true;
      } else if (in_) {
        body_.push_back(b);
      }
    }
  }

 private:
  std::vector<uint8_t> body_;
  bool in_ = false;
  bool escape_ = false;
};

// The PGN of a 0x93 body (at least 6 bytes).
inline uint32_t GatewayBodyPGN(const std::vector<uint8_t>& body) {
  return body[3] | body[4] << 8 | body[5] << 16;
}

}  // namespace tidewell::bench
