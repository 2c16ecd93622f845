#pragma once

// The base of the code-page converters: turns the bytes of an input buffer into UTF-16 code units, one unit
// per call. The base class itself reads 16-bit units (little or big endian) or single bytes as ISO 8859-1.

#include <cstdint>
#include <memory>
#include <string>

namespace tidewell::htmlview {

class TBuffConverter;

// A "class reference": makes a converter of one class with the reading position, end, code page and initial
// code page (the width and byte order of the units in memory: 1200, 1201 or a one-byte page).
using TBuffConverterClass = std::unique_ptr<TBuffConverter> (*)(const uint8_t* curr, const uint8_t* end, int codePage,
                                                                int initialCodePage);

class TBuffConverter {
 public:
  TBuffConverter(const uint8_t* curr, const uint8_t* end, int codePage, int initialCodePage);
  virtual ~TBuffConverter() = default;
  TBuffConverter(const TBuffConverter&) = delete;
  TBuffConverter& operator=(const TBuffConverter&) = delete;

  static std::unique_ptr<TBuffConverter> Create(const uint8_t* curr, const uint8_t* end, int codePage,
                                                int initialCodePage);

  // Copies position, end and code pages; subclasses also copy their decoding state when the source is of
  // their own class (else they start afresh) and select their tables for the code page.
  virtual void CopyFrom(const TBuffConverter& source);
  // The next character as one UTF-16 unit; 0 only at the end of the text.
  virtual char16_t NextChar();
  // The text from the current position to the end, without moving the position.
  std::u16string AsString();
  // The next character without consuming it and without disturbing any decoding state.
  char16_t PeekChar() const;

  // A converter of class `cls` that continues where `source` stands.
  static std::unique_ptr<TBuffConverter> CreateCopy(TBuffConverterClass cls, const TBuffConverter& source);
  virtual TBuffConverterClass ClassRef() const;
  // True when NextChar changes nothing but the reading position, so a peek can read and step back instead of
  // decoding on a copy (the parser peeks several times per tag).
  virtual bool DecodesByPositionOnly() const { return ClassRef() == &TBuffConverter::Create; }

  const uint8_t* FPos;
  const uint8_t* FEnd;
  int FCodePage;
  int FInitalCodePage;

 protected:
  // The raw unit: one byte, or a 16-bit unit for the initial code pages 1200/1201. 0 only at the end of the
  // text; a zero unit inside the text comes back as U+FFFD so that it cannot end a document early.
  char16_t ReadCodeUnit() {
    if (FPos >= FEnd) return 0;
    char16_t unit;
    if (FInitalCodePage != 1200 && FInitalCodePage != 1201) {
      unit = *FPos++;
    } else {
      unit = FInitalCodePage == 1200 ? static_cast<char16_t>(FPos[0] | (FPos[1] << 8))
                                     : static_cast<char16_t>((FPos[0] << 8) | FPos[1]);
      FPos += 2;
    }
    return unit == 0 ? u'\uFFFD' : unit;
  }
  bool AtEnd() const { return FPos >= FEnd; }
};

// Defines Create and ClassRef for a converter class.
#define TW_BUFF_CONVERTER_CLASS(Cls)                                                                   \
 public:                                                                                               \
  static std::unique_ptr<TBuffConverter> Create(const uint8_t* curr, const uint8_t* end, int codePage, \
                                                int initialCodePage) {                                 \
    return std::make_unique<Cls>(curr, end, codePage, initialCodePage);                                \
  }                                                                                                    \
  TBuffConverterClass ClassRef() const override {                                                      \
    return &Cls::Create;                                                                               \
  }

}  // namespace tidewell::htmlview
