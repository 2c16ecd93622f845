#include "testsupport/comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <string>

#include "testsupport/leak_check_pause.h"

namespace tidewell::test {

namespace {

constexpr const char* kName = "de_DE.UTF-8";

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
