#pragma once

// The character input buffer: the raw bytes of one text source (a page, a style sheet, a string the viewer
// made up) handed out as UTF-16 code units through a code-page converter. A buffer made from a stream picks
// its code page itself (byte-order mark, the zero-byte pattern of UTF-16, ISO-2022-JP escapes); a document
// may switch the code page later unless the buffer is locked (bsFixedCodePage).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "htmlview/input/buff_converter.h"

namespace tidewell::htmlview {

enum TBufferStateFlag : unsigned { bsFixedCodePage = 1 };
using TBufferState = unsigned;

class TBuffer {
 public:
  // The bytes (a stream from its current position to its end); the code page is detected.
  static std::unique_ptr<TBuffer> CreateFromStream(std::span<const uint8_t> bytes, std::u16string name);
  // The same bytes read through a given code page (initial code page = that page), not locked.
  static std::unique_ptr<TBuffer> CreateFromStream(std::span<const uint8_t> bytes, int codePage, std::u16string name);
  // A string's UTF-16 units, re-read through a code page; locked.
  static std::unique_ptr<TBuffer> CreateFromText(std::u16string_view text, int codePage, std::u16string name);
  static std::unique_ptr<TBuffer> CreateFromText(std::u16string_view text, std::u16string name, int codePage) {
    return CreateFromText(text, codePage, std::move(name));
  }
  // Bytes from memory through a code page, with the initial code page the same or given; not locked.
  static std::unique_ptr<TBuffer> CreateFromBytes(std::span<const uint8_t> bytes, int codePage, std::u16string name);
  static std::unique_ptr<TBuffer> CreateFromBytes(std::span<const uint8_t> bytes, int codePage, int initialCodePage,
                                                  std::u16string name);
  // A copy of another buffer that reads from the start (see Assign).
  static std::unique_ptr<TBuffer> CreateCopy(const TBuffer& doc);

  // Decoding in one call.
  static std::u16string Convert(std::u16string_view text, int codePage);
  static std::u16string Convert(std::span<const uint8_t> bytes, int codePage);
  static std::u16string Convert(std::span<const uint8_t> bytes, int codePage, int initialCodePage);

  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;
  ~TBuffer();

  char16_t NextChar() { return FConverter ? FConverter->NextChar() : 0; }
  char16_t PeekChar() const { return FConverter ? FConverter->PeekChar() : 0; }
  TBuffConverter* Converter() const { return FConverter.get(); }

  // Byte offset of the reading position from the start of the byte array (a skipped mark counts).
  int Position() const;
  void SetPosition(int value);
  // The characters between two byte positions; empty when UntilIndex <= FromIndex. The position is kept.
  std::u16string GetString(int fromIndex, int untilIndex);
  std::u16string AsString() const { return FConverter ? FConverter->AsString() : std::u16string(); }
  // Text bytes, the two terminating zero bytes excluded.
  int Size() const { return static_cast<int>(FBuffer.size()) - 2; }

  int CodePage() const { return FConverter ? FConverter->FCodePage : -1; }
  int InitialCodePage() const { return FConverter ? FConverter->FInitalCodePage : -1; }
  // Does nothing while the buffer is locked.
  void SetCodePage(int value);
  // Switches the converter without consulting the lock (callers that honour it test State first).
  void SetCodePages(int codePage, int initialCodePage);
  TBufferState State() const { return FState; }
  const std::u16string& Name() const { return FName; }
  int BomLength() const { return FBomLength; }

  void Assign(const TBuffer& source);
  // The raw bytes (mark included, terminating zeros not).
  std::vector<uint8_t> AssignTo() const;

 private:
  TBuffer() = default;
  void ReadBytes(std::span<const uint8_t> bytes);
  void DetectEncoding();
  bool HasIso2022JpEscapes() const;

  std::vector<uint8_t> FBuffer;  // text bytes followed by two zero bytes
  const uint8_t* FStart = nullptr;
  const uint8_t* FEnd = nullptr;
  std::u16string FName;
  std::unique_ptr<TBuffConverter> FConverter;
  TBufferState FState = 0;
  int FBomLength = 0;
};

}  // namespace tidewell::htmlview
