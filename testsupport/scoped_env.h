#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tidewell::test {

// Sets an environment variable (or, given std::nullopt, removes it) for the life of the object and then puts
// back what was there before.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Makes `folder` the current folder (creating it) for the life of the object.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::filesystem::path& folder);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::filesystem::path old_;
};

// Makes `zone` the time zone of local time (TZ, applied at once) for the life of the object.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  // Destroyed after env_ has put TZ back: applies the zone that is back.
  struct TApplyZone {
    ~TApplyZone();
  } apply_;
  ScopedEnv env_;
};

}  // namespace tidewell::test
