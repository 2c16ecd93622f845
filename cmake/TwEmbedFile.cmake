# Script mode (cmake -P): writes the bytes of IN as a C++ array SYMBOL (and SYMBOL_size) into OUT.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
if(size EQUAL 0)
  set(body "0")
else()
  # 32 bytes to a line, each as 0xNN.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" body "${body}")
endif()
file(WRITE "${OUT}.tmp" "// Generated from ${IN}; do not edit.
#include <cstddef>

namespace tidewell::embedded {
extern const unsigned char ${SYMBOL}[];
extern const std::size_t ${SYMBOL}_size;
alignas(16) const unsigned char ${SYMBOL}[] = {
${body}
};
const std::size_t ${SYMBOL}_size = ${size};
}  // namespace tidewell::embedded
")
file(RENAME "${OUT}.tmp" "${OUT}")
