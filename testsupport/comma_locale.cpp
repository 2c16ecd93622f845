/*
 * Switches the C and C++ global locales of the process together: first to a locale the system has,
 * else to one that localedef builds in a temp folder. The destructor puts both back to the classic
 * one.
 */
#include "testsupport/comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <string>

#include "testsupport/leak_check_pause.h"

namespace tidewell::test {

namespace {

bool Switch(const std::string& AName) {
  [[maybe_unused]] LeakCheckPause pause;
  if (std::setlocale(LC_ALL, AName.c_str()) == nullptr) return false;
  try {
    std::locale::global(std::locale(AName));
  } catch (...) {
    // setlocale has already succeeded here, so the C side is undone to keep both sides alike.
    std::setlocale(LC_ALL, "C");
    return false;
  }
  return true;
}

}  // namespace

ScopedCommaLocale::ScopedCommaLocale(const std::string& ALocale) : name_(ALocale + ".UTF-8") {
  active_ = Switch(name_);
  if (active_) return;
  generated_ = std::make_unique<TempDir>();
  const std::string cmd =
      "localedef -i " + ALocale + " -f UTF-8 '" + (generated_->Path() / name_).string() + "' >/dev/null 2>&1";
  // localedef may report warnings with a non-zero status and still write a usable locale.
  (void)std::system(cmd.c_str());
  // glibc reads LOCPATH when it opens a locale, so this must come before the second attempt.
  setenv("LOCPATH", generated_->Path().c_str(), 1);
  active_ = Switch(name_);
}

ScopedCommaLocale::~ScopedCommaLocale() {
  [[maybe_unused]] LeakCheckPause pause;
  std::setlocale(LC_ALL, "C");
  std::locale::global(std::locale::classic());
  if (generated_) unsetenv("LOCPATH");
}

}  // namespace tidewell::test
