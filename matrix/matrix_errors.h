#pragma once

// The three ways the matrix library fails: EBaseMatrixException for argument and size checks of the matrix
// object, ELinEQSingularException for a singular system in function form, EMatrixAssertionFailed for the
// preconditions of the kernels and raw numeric routines.

#include <stdexcept>
#include <string>

namespace tidewell {

class EBaseMatrixException : public std::runtime_error {
 public:
  explicit EBaseMatrixException(const std::string& message) : std::runtime_error(message) {}
};

class ELinEQSingularException : public EBaseMatrixException {
 public:
  explicit ELinEQSingularException(const std::string& message) : EBaseMatrixException(message) {}
};

class EMatrixAssertionFailed : public std::logic_error {
 public:
  explicit EMatrixAssertionFailed(const std::string& message) : std::logic_error(message) {}
};

[[noreturn]] void RaiseMatrixAssertion(const char* message);
// Raises EBaseMatrixException with the message.
[[noreturn]] void RaiseMatrixError(const char* message);

}  // namespace tidewell

// A macro rather than an inline function: the kernels of different instruction levels are compiled with
// different flags, and an inline function shared between them would be merged by the linker into one copy.
#define TW_MATRIX_ASSERT(condition, message)                     \
  do {                                                           \
    if (!(condition)) ::tidewell::RaiseMatrixAssertion(message); \
  } while (0)
