#include "testsupport/build_paths.h"

#include <cstdlib>

// Defined by the source tw_add_tests generates for each test program (cmake/TwHelpers.cmake). Weak, so that a
// program made without one (a benchmark that uses other helpers of this library) links all the same.
extern "C" const char* TwBuiltTestDataDir() __attribute__((weak));

namespace tidewell::test {

namespace {

std::filesystem::path FromEnvironmentOr(const char* Name, const char* Built) {
  const char* value = std::getenv(Name);
  return std::filesystem::path(value && *value ? value : Built);
}

}  // namespace

std::filesystem::path TestDataDir() {
  return FromEnvironmentOr("TW_TEST_DATA", TwBuiltTestDataDir ? TwBuiltTestDataDir() : "");
}

std::filesystem::path SourceDir() {
  return FromEnvironmentOr("TW_SOURCE_DIR", TW_BUILT_SOURCE_DIR);
}

std::filesystem::path BinaryDir() {
  return FromEnvironmentOr("TW_BINARY_DIR", TW_BUILT_BINARY_DIR);
}

}  // namespace tidewell::test
