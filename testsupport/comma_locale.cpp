#include "testsupport/comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tidewell::test {

namespace {

constexpr const char* kName = "de_DE.UTF-8";

// glibc keeps a few bytes of its locale search path for good when LOCPATH is set; that is the C library's
// own business, so the leak checker is told to look away while locales are switched.
class LeakCheckPause {
 public:
#if defined(__SANITIZE_ADDRESS__)
  LeakCheckPause() {
    __lsan_disable();
  }
  ~LeakCheckPause() {
    __lsan_enable();
  }
#endif
};

bool Switch() {
  [[maybe_unused]] LeakCheckPause pause;
  if (std::setlocale(LC_ALL, kName) == nullptr) return false;
  try {
    std::locale::global(std::locale(kName));
  } catch (...) {
    std::setlocale(LC_ALL, "C");
    return false;
  }
  return true;
}

}  // namespace

ScopedCommaLocale::ScopedCommaLocale() {
  active_ = Switch();
  if (active_) return;
  generated_ = std::make_unique<TempDir>();
  const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (generated_->Path() / kName).string() + "' >/dev/null 2>&1";
  // localedef may report warnings with a non-zero status and still write a usable locale.
  (void)std::system(cmd.c_str());
  setenv("LOCPATH", generated_->Path().c_str(), 1);
  active_ = Switch();
}

ScopedCommaLocale::~ScopedCommaLocale() {
  [[maybe_unused]] LeakCheckPause pause;
  std::setlocale(LC_ALL, "C");
  std::locale::global(std::locale::classic());
  if (generated_) unsetenv("LOCPATH");
}

}  // namespace tidewell::test
