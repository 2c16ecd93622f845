#pragma once

#include <stdexcept>
#include <string>

namespace tidewell {

// A text or value that does not convert (a bad hex pair, a date field out of range). The message is the
// text shown to the user.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tidewell
