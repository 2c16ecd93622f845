// Any text through the JSON pull reader, every value walked (names, strings, numbers, nesting) to the end.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "graphics/json/json_reader.h"

namespace {

using tidewell::TVgJSONReader;
using Token = tidewell::TVgJSONReader::TVgJSONToken;

void Walk(TVgJSONReader& r, int depth) {
  switch (r.Peek()) {
    case Token::jstoBeginObject:
      r.ReadBeginObject();
      while (r.HasNext()) {
        (void)r.ReadName();
        if (depth > 200) r.SkipValue(); else Walk(r, depth + 1);
      }
      r.ReadEndObject();
      break;
    case Token::jstoBeginArray:
      r.ReadBeginArray();
      while (r.HasNext()) {
        if (depth > 200) r.SkipValue(); else Walk(r, depth + 1);
      }
      r.ReadEndArray();
      break;
    case Token::jstoText:
      (void)r.ReadString();
      break;
    case Token::jstoNumber:
      (void)r.ReadDouble();
      break;
    case Token::jstoBoolean:
      (void)r.ReadBoolean();
      break;
    case Token::jstoNull:
      r.ReadNull();
      break;
    default:
      r.SkipValue();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  try {
    TVgJSONReader reader(std::string(reinterpret_cast<const char*>(Data), Size));
    while (reader.Peek() != Token::jstoEOF) Walk(reader, 0);
  } catch (const std::exception&) {
  }
  return 0;
}
