/*
 * Creates a uniquely named folder and handles files in it as raw bytes. Failing to create or write
 * throws, while a failed read gives an empty string.
 */
#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tidewell::test {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "tidewell-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so templ holds the real path only after this call.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot create a temp folder");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Errors are swallowed here, as a destructor must not throw.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::filesystem::path p = path_ / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return p;
}

std::string TempDir::Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path TempDir::GrabPath(std::string_view name) const {
  const char* grabDir = std::getenv("TW_GRAB_DIR");
  // An empty TW_GRAB_DIR counts as unset.
  return (grabDir && *grabDir ? std::filesystem::path(grabDir) : path_) / name;
}

}  // namespace tidewell::test
