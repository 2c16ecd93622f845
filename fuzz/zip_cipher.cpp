// Any bytes as a zip archive (directory and every entry) and as a cipher container.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "foundation/cipher_container.h"
#include "foundation/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell;
  const std::span<const uint8_t> bytes(Data, Size);
  try {
    TZipReader zip;
    zip.Open(bytes);
    for (size_t i = 0; i < zip.Count(); ++i) {
      try {
        (void)zip.Read(i);
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
  }
  std::vector<uint8_t> plain;
  try {
    DecryptContainer("fuzz key", bytes, plain);
  } catch (const std::exception&) {
  }
  return 0;
}
