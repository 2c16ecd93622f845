/*
 * Turns a resource or file into bytes and hands them to a TStreamZip, which opens its reader over
 * its own copy. OpenZipArchive picks the source by prefix ("RC:logo" looks up "logo") and passes
 * resource failures on as nullptr, while its file path lets exceptions through.
 */
#include "foundation/stream_zip.h"

#include "foundation/cipher_container.h"
#include "foundation/resources.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace tidewell {

namespace {

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream need not set errno, and code 0 would read as success, so ENOENT stands in.
  if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "Cannot open file " + path);
  // The extra parentheses keep this from parsing as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::system_error(EIO, std::generic_category(), "Cannot read file " + path);
  return bytes;
}

}  // namespace

TStreamZip::TStreamZip(std::vector<uint8_t> bytes) : ZipStream(std::move(bytes)) {
  Zip.Open(ZipStream);
}

TStreamZip::~TStreamZip() {
  // Must run here: members die in reverse order, so ZipStream goes before Zip.
  Zip.Close();
}

std::unique_ptr<TStreamZip> OpenZipResource(std::string_view name, std::string_view key) {
  try {
    auto blob = FindResource(name);
    if (!blob) return nullptr;
    std::vector<uint8_t> bytes;
    // Another key leaves bytes empty, which fails to open as an archive.
    if (key == "none") bytes.assign(blob->begin(), blob->end());
    return std::make_unique<TStreamZip>(std::move(bytes));
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<TStreamZip> OpenZipArchive(std::string_view name, std::string_view key) {
  if (name.substr(0, 3) == "RC:") return OpenZipResource(name.substr(3), key);
  std::vector<uint8_t> file = ReadWholeFile(std::string(name));
  if (key == "none") return std::make_unique<TStreamZip>(std::move(file));
  std::vector<uint8_t> archive;
  DecryptHexContainer(key, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), archive);
  return std::make_unique<TStreamZip>(std::move(archive));
}

}  // namespace tidewell
