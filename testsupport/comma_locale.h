#pragma once

#include "testsupport/temp_dir.h"

#include <memory>
#include <string>

namespace tidewell::test {

// Switches this test process's global C and C++ locale to German (decimal comma, "2,5"), to show that the
// code under test writes and reads numbers the same whatever the user's locale; the "C" locale comes back
// when the object dies. When the system has no German locale one is generated with localedef into a temp
// folder. Active() is false when neither works (then the test should skip).
// ALocale names another locale source to use instead (e.g. "ps_AF", whose decimal point is two bytes, U+066B).
class ScopedCommaLocale {
 public:
  explicit ScopedCommaLocale(const std::string& ALocale = "de_DE");
  ~ScopedCommaLocale();
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  bool Active() const { return active_; }

 private:
  std::unique_ptr<TempDir> generated_;
  std::string name_;
  bool active_ = false;
};

}  // namespace tidewell::test
