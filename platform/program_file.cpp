/*
 * Answers the executable's path from a mutex-guarded override when one is set, and otherwise reads
 * the process's own link anew.
 */
#include "platform/program_file.h"

#include <mutex>

namespace tidewell {

namespace {

// Function-local statics are built on first use, so other static initialisers can call in.
std::mutex& OverrideLock() {
  static std::mutex lock;
  return lock;
}

std::filesystem::path& Override() {
  static std::filesystem::path file;
  return file;
}

}  // namespace

std::filesystem::path ProgramFile() {
  {
    std::lock_guard<std::mutex> guard(OverrideLock());
    if (!Override().empty()) return Override();
  }
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A failed link read yields an empty path, not an exception.
  return ec ? std::filesystem::path() : exe;
}

void SetProgramFile(const std::filesystem::path& file) {
  std::lock_guard<std::mutex> guard(OverrideLock());
  Override() = file;
}

}  // namespace tidewell
