#pragma once

#include <stdexcept>
#include <string>

namespace tidewell {

// Base of every exception the graphics library raises with one of its fixed message texts.
class EVgException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that does not convert to the number or bytes asked for.
class EVgConvertError : public EVgException {
 public:
  using EVgException::EVgException;
};

}  // namespace tidewell
