#pragma once

// Real locales for the tests of what the program reads from the user's locale: built with localedef into a
// temporary folder (LOCPATH), so that a machine without them installed tests them all the same.

#include "foundation/number_text.h"

#include "testsupport/leak_check_pause.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::test {

class BuiltLocales {
 public:
  // Builds each named locale ("en_US") in UTF-8; Missing() lists those that could not be built.
  explicit BuiltLocales(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::string cmd =
          "localedef -i " + name + " -f UTF-8 '" + (dir_ / (name + ".UTF-8")).string() + "' >/dev/null 2>&1";
      // localedef may report warnings with a non-zero status and still write a usable locale.
      (void)std::system(cmd.c_str());
      if (!std::filesystem::exists(dir_ / (name + ".UTF-8") / "LC_TIME")) missing_ += name + " ";
    }
  }

  const std::string& Missing() const { return missing_; }

  // The user's locale (LOCPATH, LC_ALL and LANG) for the life of the object. glibc keeps a few bytes of the
  // search path of every locale it opens under LOCPATH; the leak checker looks away meanwhile (a test file that
  // uses this names testsupport/leak_check_pause.h itself, so that the sanitizer build compiles it with the checks).
  class TUse {
   public:
    TUse(const std::filesystem::path& dir, const std::string& name)
        : path_("LOCPATH", dir.string()), all_("LC_ALL", name + ".UTF-8"), lang_("LANG", name + ".UTF-8") {}

   private:
    [[maybe_unused]] LeakCheckPause pause_;  // held for its lifetime only
    ScopedEnv path_, all_, lang_;
  };
  std::unique_ptr<TUse> Use(const std::string& name) const { return std::make_unique<TUse>(dir_.Path(), name); }

  // The format record of a user running in the locale; the environment is put back.
  TFormatSettings Settings(const std::string& name) const {
    const auto use = Use(name);
    return UserFormatSettings();
  }

 private:
  TempDir dir_;
  std::string missing_;
};

}  // namespace tidewell::test
