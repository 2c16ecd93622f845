/*
 * Loads raw bytes, settles how they are to be decoded and hands out text through the converter it
 * owns. The factories that take bytes or text keep one order: ReadBytes sets FStart and FEnd, then
 * a code page is chosen, which creates the converter over those pointers. FStart may lie past a
 * byte-order mark, while positions count from the start of FBuffer. Reading methods cope with a
 * missing converter, the state left when the registry is not ready.
 */
#include "htmlview/input/buffer.h"

#include <algorithm>
#include <cstring>

#include "htmlview/input/code_page_registry.h"

namespace tidewell::htmlview {

TBuffer::~TBuffer() = default;

// The two extra zero bytes let a 16-bit read at an odd last byte stay inside the array: with 3
// bytes, the unit at offset 2 takes its second half from offset 3. The pointers are taken after
// the appends, which may move the storage.
void TBuffer::ReadBytes(std::span<const uint8_t> bytes) {
  FBuffer.assign(bytes.begin(), bytes.end());
  FBuffer.push_back(0);
  FBuffer.push_back(0);
  FStart = FBuffer.data();
  FEnd = FStart + bytes.size();
}

std::unique_ptr<TBuffer> TBuffer::CreateFromStream(std::span<const uint8_t> bytes, std::u16string name) {
  std::unique_ptr<TBuffer> b(new TBuffer);
  b->ReadBytes(bytes);
  b->FName = std::move(name);
  b->DetectEncoding();
  return b;
}

std::unique_ptr<TBuffer> TBuffer::CreateFromStream(std::span<const uint8_t> bytes, int codePage, std::u16string name) {
  std::unique_ptr<TBuffer> b(new TBuffer);
  b->ReadBytes(bytes);
  b->FName = std::move(name);
  b->SetCodePage(codePage);
  return b;
}

std::unique_ptr<TBuffer> TBuffer::CreateFromText(std::u16string_view text, int codePage, std::u16string name) {
  std::vector<uint8_t> bytes(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  std::unique_ptr<TBuffer> b(new TBuffer);
  b->ReadBytes(bytes);
  b->FName = std::move(name);
  // The bytes were laid out low byte first above, hence 1200 as the initial page: U+20AC is stored
  // as AC 20 and read back as one unit.
  b->SetCodePages(codePage, 1200);
  b->FState |= bsFixedCodePage;
  return b;
}

std::unique_ptr<TBuffer> TBuffer::CreateFromBytes(std::span<const uint8_t> bytes, int codePage, std::u16string name) {
  return CreateFromBytes(bytes, codePage, codePage, std::move(name));
}

std::unique_ptr<TBuffer> TBuffer::CreateFromBytes(std::span<const uint8_t> bytes, int codePage, int initialCodePage,
                                                  std::u16string name) {
  std::unique_ptr<TBuffer> b(new TBuffer);
  b->ReadBytes(bytes);
  b->FName = std::move(name);
  b->SetCodePages(codePage, initialCodePage);
  return b;
}

std::unique_ptr<TBuffer> TBuffer::CreateCopy(const TBuffer& doc) {
  std::unique_ptr<TBuffer> b(new TBuffer);
  b->Assign(doc);
  return b;
}

std::u16string TBuffer::Convert(std::u16string_view text, int codePage) {
  return CreateFromText(text, codePage, u"")->AsString();
}

std::u16string TBuffer::Convert(std::span<const uint8_t> bytes, int codePage) {
  return CreateFromBytes(bytes, codePage, u"")->AsString();
}

std::u16string TBuffer::Convert(std::span<const uint8_t> bytes, int codePage, int initialCodePage) {
  return CreateFromBytes(bytes, codePage, initialCodePage, u"")->AsString();
}

void TBuffer::DetectEncoding() {
  FConverter.reset();
  const ptrdiff_t length = FEnd - FStart;
  if (length >= 2) {
    const unsigned w = FStart[0] | (FStart[1] << 8);
    if (w == 0xBBEF && length >= 3 && FStart[2] == 0xBF) {
      // Moved before the code page is set, since the new converter starts reading at FStart. The
      // lock comes last, since SetCodePage does nothing once it is on.
      FStart += 3;
      SetCodePage(65001);
      FState |= bsFixedCodePage;
      FBomLength = 3;
      return;
    }
    if (w == 0xFEFF || w == 0xFFFE) {
      FStart += 2;
      SetCodePage(w == 0xFEFF ? 1200 : 1201);
      FState |= bsFixedCodePage;
      FBomLength = 2;
      return;
    }
    // Without a mark, a zero in just one of the first two bytes suggests ASCII characters in
    // UTF-16: 3C 00 is '<' low byte first, 00 3C high byte first.
    if (FStart[0] != 0 && FStart[1] == 0) {
      SetCodePage(1200);
      FState |= bsFixedCodePage;
      return;
    }
    if (FStart[0] == 0 && FStart[1] != 0) {
      SetCodePage(1201);
      FState |= bsFixedCodePage;
      return;
    }
  }
  if (HasIso2022JpEscapes()) {
    SetCodePage(50220);
    FState |= bsFixedCodePage;
  } else {
    SetCodePage(0);
  }
}

namespace {

// The first occurrence of a pattern in [from, end), stopping at the first zero byte; nullptr when absent.
const uint8_t* FindBytes(const uint8_t* from, const uint8_t* end, std::initializer_list<uint8_t> pattern) {
  const ptrdiff_t n = static_cast<ptrdiff_t>(pattern.size());
  if (n == 0) return nullptr;
  for (const uint8_t* p = from; p <= end - n && *p != 0; ++p) {
    if (std::equal(pattern.begin(), pattern.end(), p)) return p;
  }
  return nullptr;
}

}  // namespace

bool TBuffer::HasIso2022JpEscapes() const {
  const uint8_t* a = FindBytes(FStart, FEnd, {0x1B, 0x24, 0x40});
  const uint8_t* b = FindBytes(FStart, FEnd, {0x1B, 0x24, 0x42});
  // The later of the two openings counts, so a closing escape has to follow it; one that stands
  // between the openings is not enough.
  const uint8_t* from = std::max(a, b);  // nullptr compares below every found position
  if (!from) return false;
  return FindBytes(from, FEnd, {0x1B, 0x28, 0x4A}) || FindBytes(from, FEnd, {0x1B, 0x28, 0x42});
}

void TBuffer::SetCodePage(int value) {
  if (FState & bsFixedCodePage) return;
  // An existing converter keeps its initial page, because the width of the units in memory does
  // not change when a document names another page.
  SetCodePages(value, FConverter ? FConverter->FInitalCodePage : value);
}

void TBuffer::SetCodePages(int codePage, int initialCodePage) {
  if (!CodePageRegistryReady()) return;
  if (!FConverter) {
    FConverter = ConverterClassOf(codePage)(FStart, FEnd, codePage, initialCodePage);
    return;
  }
  if (FConverter->FCodePage == codePage) return;
  FConverter->FCodePage = codePage;
  FConverter->FInitalCodePage = initialCodePage;
  // The copy carries FPos over, so a switch in the middle of a document goes on from the current
  // byte. The new pages are written first because CreateCopy reads them from its source.
  FConverter = TBuffConverter::CreateCopy(ConverterClassOf(codePage), *FConverter);
}

int TBuffer::Position() const {
  if (!FConverter) return static_cast<int>(FStart - FBuffer.data());
  return static_cast<int>(FConverter->FPos - FBuffer.data());
}

void TBuffer::SetPosition(int value) {
  if (!FConverter) return;
  // Kept inside the text so that a wrong position can never read outside the array.
  const ptrdiff_t limit = FEnd - FBuffer.data();
  const ptrdiff_t v = std::clamp<ptrdiff_t>(value, 0, limit);
  FConverter->FPos = FBuffer.data() + v;
}

std::u16string TBuffer::GetString(int fromIndex, int untilIndex) {
  std::u16string result;
  if (untilIndex - fromIndex <= 0 || !FConverter) return result;
  result.reserve(static_cast<size_t>(untilIndex - fromIndex));
  const int saved = Position();
  SetPosition(fromIndex);
  // A character that begins before untilIndex is taken whole, even when its last byte lies beyond.
  while (Position() < untilIndex) {
    const char16_t c = FConverter->NextChar();
    if (c == 0) break;
    result.push_back(c);
  }
  SetPosition(saved);
  return result;
}

void TBuffer::Assign(const TBuffer& source) {
  FBuffer = source.FBuffer;
  // Pointers into the source's array are turned into offsets and applied to the new array.
  FStart = FBuffer.data() + (source.FStart - source.FBuffer.data());
  FEnd = FBuffer.data() + (source.FEnd - source.FBuffer.data());
  FName = source.FName;
  FConverter.reset();
  if (source.FConverter) {
    FConverter =
        source.FConverter->ClassRef()(FStart, FEnd, source.FConverter->FCodePage, source.FConverter->FInitalCodePage);
  }
  FState = source.FState;
  FBomLength = source.FBomLength;
}

std::vector<uint8_t> TBuffer::AssignTo() const {
  return std::vector<uint8_t>(FBuffer.begin(), FBuffer.end() - 2);
}

}  // namespace tidewell::htmlview
