#pragma once

// Metafile bytes of our own, shared by the tests of the picture classes and of the GDI+ layer.

#include <string>

namespace tidewell::test {

// A placeable metafile, 100 x 100 units at 96 an inch, holding a red rectangle (10, 10)-(90, 60).
inline std::string RedRectangleWmf() {
  static const char hex[] =
      "d7cdc69a000000000000640064006000000000007157010009000003340000000200080000000000050000000b02000000000500"
      "00000c026400640007000000fc020000ff0000000000040000002d01000008000000fa0205000000000000000000040000002d01"
      "0100070000001b043c005a000a000a00030000000000";
  std::string b;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
    b.push_back(static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return b;
}

}  // namespace tidewell::test
