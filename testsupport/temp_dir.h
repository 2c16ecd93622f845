#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "testsupport/build_paths.h"

namespace tidewell::test {

// A fresh folder under the system's temp folder, removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes bytes to a file in the folder (sub-folders are created) and returns its path.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const;
  // Reads a whole file as bytes; empty when it cannot be read.
  static std::string Read(const std::filesystem::path& file);
  // Where a test puts a picture to look at: into $TW_GRAB_DIR when set, else into this folder.
  std::filesystem::path GrabPath(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tidewell::test
