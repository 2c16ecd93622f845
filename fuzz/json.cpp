// Any text through the JSON pull reader, every value walked (names, strings, numbers, nesting) to the end.
// Values are read by turns with each typed call a caller makes: numbers and texts as doubles, 64-bit and
// 32-bit integers or text (a failed conversion leaves the token for ReadString), names read, peeked first or
// skipped.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "graphics/json/json_reader.h"

namespace {

using tidewell::TVgJSONReader;
using Token = tidewell::TVgJSONReader::TVgJSONToken;

void ReadScalar(TVgJSONReader& r, unsigned turn) {
  try {
    switch (turn % 4) {
      case 0:
        (void)r.ReadDouble();
        return;
      case 1:
        (void)r.ReadInt64();
        return;
      case 2:
        (void)r.ReadInteger();
        return;
      default:
        (void)r.ReadString();
        return;
    }
  } catch (const tidewell::EVgConvertError&) {
  } catch (const TVgJSONReader::EInvalidStateException&) {
  }
  (void)r.ReadString();
}

void Walk(TVgJSONReader& r, int depth, unsigned& turn) {
  ++turn;
  switch (r.Peek()) {
    case Token::jstoBeginObject:
      r.ReadBeginObject();
      while (r.HasNext()) {
        switch (++turn % 3) {
          case 0:
            (void)r.ReadName();
            break;
          case 1:
            (void)r.PeekName();
            (void)r.ReadName();
            break;
          default:
            r.SkipValue();
            break;  // the name alone: its value comes next
        }
        if (depth > 200)
          r.SkipValue();
        else
          Walk(r, depth + 1, turn);
      }
      r.ReadEndObject();
      break;
    case Token::jstoBeginArray:
      r.ReadBeginArray();
      while (r.HasNext()) {
        if (depth > 200)
          r.SkipValue();
        else
          Walk(r, depth + 1, turn);
      }
      r.ReadEndArray();
      break;
    case Token::jstoText:
    case Token::jstoNumber:
      ReadScalar(r, turn);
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
    unsigned turn = 0;
    while (reader.Peek() != Token::jstoEOF) Walk(reader, 0, turn);
  } catch (const std::exception&) {
  }
  return 0;
}
