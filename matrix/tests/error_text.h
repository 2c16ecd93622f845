#pragma once

// What a call throws, as the text a user would be shown.

#include <functional>
#include <string>

#include "matrix/matrix_errors.h"

namespace tidewell::test {

// The message of the E the call throws; "(none)" when it returns.
template <typename E = EBaseMatrixException>
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(none)";
}

}  // namespace tidewell::test
