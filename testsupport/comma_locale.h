#pragma once

#include "testsupport/temp_dir.h"

#include <memory>

namespace tidewell::test {

// Switches this test process's global C and C++ locale to German (decimal comma, "2,5"), to show that the
// code under test writes and reads numbers the same whatever the user's locale; the "C" locale comes back
// when the object dies. When the system has no German locale one is generated with localedef into a temp
// folder. Active() is false when neither works (then the test should skip).
class ScopedCommaLocale {
 public:
  ScopedCommaLocale();
  ~ScopedCommaLocale();
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  bool Active() const { return active_; }

 private:
  std::unique_ptr<TempDir> generated_;
  bool active_ = false;
};

}  // namespace tidewell::test
