/*
 * Guards that change process-wide state in their constructor and put it back in their destructor,
 * so nested guards must end in reverse order.
 */
#include "testsupport/scoped_env.h"

#include <cstdlib>
#include <ctime>

namespace tidewell::test {

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  // Copied before setenv, which may invalidate getenv's pointer; an unset variable leaves old_
  // empty.
  if (const char* v = std::getenv(name_.c_str())) old_ = v;
  if (value)
    ::setenv(name_.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedCurrentDir::ScopedCurrentDir(const std::filesystem::path& folder) : old_(std::filesystem::current_path()) {
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ec;
  // The error_code overload keeps a failed return from throwing out of the destructor.
  std::filesystem::current_path(old_, ec);
}

ScopedTimeZone::ScopedTimeZone(const char* zone) : env_("TZ", zone) {
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() = default;

ScopedTimeZone::TApplyZone::~TApplyZone() {
  ::tzset();
}

}  // namespace tidewell::test
