#pragma once

// A ZIP archive held in memory, opened from a resource the program carries or from a file that may be a
// cipher container.

#include "foundation/zip_reader.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tidewell {

class TStreamZip {
 public:
  // Opens the archive in the bytes (kept by the object). Raises EZipError when they are not an archive.
  explicit TStreamZip(std::vector<uint8_t> bytes);
  ~TStreamZip();
  TStreamZip(const TStreamZip&) = delete;
  TStreamZip& operator=(const TStreamZip&) = delete;

  TZipReader Zip;
  std::vector<uint8_t> ZipStream;
};

// The archive in the named resource; only the key "none" opens it (resources are not encrypted). Any failure
// (no such resource, another key, not an archive) gives nullptr.
std::unique_ptr<TStreamZip> OpenZipResource(std::string_view name, std::string_view key);

// "RC:<name>" opens a resource as OpenZipResource does. Otherwise the file is read whole: with the key "none"
// its bytes are the archive, with any other key they are the hex form of a cipher container holding it.
// File errors (std::system_error) and archive errors (EZipError) reach the caller.
std::unique_ptr<TStreamZip> OpenZipArchive(std::string_view name, std::string_view key);

}  // namespace tidewell
