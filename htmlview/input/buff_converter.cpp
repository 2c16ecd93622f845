/*
 * Gives the base converter its reading, peeking, copying and whole-text decoding. FPos moves
 * towards FEnd as units are read, and peeking and AsString either put it back or work on a copy. A
 * class reference, as returned by ClassRef, lets CreateCopy build a converter of the right class
 * when all it holds is a base reference.
 */
#include "htmlview/input/buff_converter.h"

namespace tidewell::htmlview {

TBuffConverter::TBuffConverter(const uint8_t* curr, const uint8_t* end, int codePage, int initialCodePage)
    : FPos(curr), FEnd(end), FCodePage(codePage), FInitalCodePage(initialCodePage) {}

std::unique_ptr<TBuffConverter> TBuffConverter::Create(const uint8_t* curr, const uint8_t* end, int codePage,
                                                       int initialCodePage) {
  return std::make_unique<TBuffConverter>(curr, end, codePage, initialCodePage);
}

TBuffConverterClass TBuffConverter::ClassRef() const {
  return &TBuffConverter::Create;
}

void TBuffConverter::CopyFrom(const TBuffConverter& source) {
  FPos = source.FPos;
  FEnd = source.FEnd;
  FCodePage = source.FCodePage;
  FInitalCodePage = source.FInitalCodePage;
}

std::unique_ptr<TBuffConverter> TBuffConverter::CreateCopy(TBuffConverterClass cls, const TBuffConverter& source) {
  auto copy = cls(source.FPos, source.FEnd, source.FCodePage, source.FInitalCodePage);
  // The class reference takes just positions and code pages, so decoding state has to follow
  // through the virtual CopyFrom.
  copy->CopyFrom(source);
  return copy;
}

char16_t TBuffConverter::NextChar() {
  return ReadCodeUnit();
}

char16_t TBuffConverter::PeekChar() const {
  if (DecodesByPositionOnly()) {
    // Every converter is made by its class's Create, never as a const object, so stepping back is sound.
    auto* self = const_cast<TBuffConverter*>(this);
    const uint8_t* saved = FPos;
    const char16_t c = self->NextChar();
    self->FPos = saved;
    return c;
  }
  auto copy = CreateCopy(ClassRef(), *this);
  return copy->NextChar();
}

std::u16string TBuffConverter::AsString() {
  const uint8_t* saved = FPos;
  std::u16string result;
  if (FPos < FEnd) {
    const size_t bytes = static_cast<size_t>(FEnd - FPos);
    // Units in memory are already UTF-16LE here, so they are joined without a virtual call for
    // each: bytes 61 00 become 0x0061. A subclass decodes otherwise and must take the loop below.
    if (FCodePage == 1200 && FInitalCodePage == 1200 && ClassRef() == &TBuffConverter::Create) {
      result.resize(bytes / 2);
      for (size_t i = 0; i < result.size(); ++i) {
        char16_t u = static_cast<char16_t>(FPos[2 * i] | (FPos[2 * i + 1] << 8));
        result[i] = u == 0 ? u'\uFFFD' : u;
      }
    } else {
      result.reserve(bytes);
      while (FPos < FEnd) {
        char16_t c = NextChar();
        if (c == 0) break;
        result.push_back(c);
      }
    }
  }
  FPos = saved;
  return result;
}

}  // namespace tidewell::htmlview
