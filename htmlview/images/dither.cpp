/*
 * Converts bitmaps between pixel formats and reduces them to palettes of at most 256 colours, with
 * or without Floyd-Steinberg dithering. In MakeReducedBitmap a TDIBReader supplies 24-bit rows
 * from a private copy, a TDitherEngine asks a TColorLookup for each pixel's palette index, and a
 * TDIBWriter collects the indexes and stores them in the result when it is destroyed. Optimized
 * palettes come from TColorQuantizer, an octree that merges leaves while pixels are added. An
 * engine keeps its column, direction and errors between calls, so a caller must dither a whole row
 * and then call NextLine.
 */
#include "htmlview/images/dither.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tidewell::htmlview {

namespace {

[[noreturn]] void InvalidPixelFormat() {
  throw GIFException("Invalid pixel format");
}

// The colours a bitmap of `bits` (8 or fewer) can index: the first 2^bits of its palette; without one, black
// and white for 1 bit, the 16 standard colours (the default palette without its four middle pairs) for 4, the
// default palette for 8.
TPalette PaletteForBits(const TPalette& palette, int bits) {
  // A longer palette is cut to what the format can index. A shorter one stays short, so the result
  // may have fewer than 2^bits entries, but it is never empty.
  const size_t most = size_t{1} << bits;
  if (!palette.empty()) return TPalette(palette.begin(), palette.begin() + std::min(palette.size(), most));
  if (bits == 1) return {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const TPalette& d = DefaultPalette();
  if (bits == 4) {
    TPalette p(d.begin(), d.begin() + 8);
    p.insert(p.end(), d.end() - 8, d.end());
    return p;
  }
  return d;
}

}  // namespace

const TPalette& DefaultPalette() {
  static const TPalette palette = {
      {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
      {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
      {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
      {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
  return palette;
}

// The default colours take 0 to 9 and 246 to 255, the 215 cube colours 10 to 224 and the 21 greys
// 225 to 245. So k ends at 246 and does not run into the upper static block.
TPalette MakeSharedPalette() {
  // The system palette of a palette screen: the static colours at both ends.
  TPalette p(256);
  const TPalette& d = DefaultPalette();
  for (int i = 0; i < 10; ++i) {
    p[static_cast<size_t>(i)] = d[static_cast<size_t>(i)];
    p[static_cast<size_t>(246 + i)] = d[static_cast<size_t>(10 + i)];
  }
  static constexpr uint8_t kLevels[6] = {55, 115, 165, 205, 235, 255};
  size_t k = 10;
  for (int b = 0; b < 6; ++b)
    for (int g = 0; g < 6; ++g)
      for (int r = 0; r < 6; ++r) {
        // White is already entry 255.
        if (r == 5 && g == 5 && b == 5) continue;
        p[k++] = {kLevels[r], kLevels[g], kLevels[b], 0};
      }
  for (int i = 1; i <= 24; ++i) {
    // These steps would give 165, 205 and 235, greys that the cube already holds.
    if (i == 7 || i == 15 || i == 21) continue;
    const auto v = static_cast<uint8_t>(5 * i + 130);
    p[k++] = {v, v, v, 0};
  }
  // Replaces the last grey, the 250 from i = 24.
  p[245] = {255, 255, 254, 0};
  return p;
}

namespace {
// Created on first use and empty until SetSharedPalette fills it. MakeReducedBitmap takes an empty
// palette as the sign to compute one with MakeSharedPalette.
TPalette& TheSharedPalette() {
  static TPalette palette;
  return palette;
}
}  // namespace

const TPalette& SharedPalette() {
  return TheSharedPalette();
}

void SetSharedPalette(TPalette palette) {
  TheSharedPalette() = std::move(palette);
}

// Red is the outermost loop, so levels (i, j, k) lie at index 36 * i + 6 * j + k.
// TNetscapeColorLookup returns indexes by that formula without reading the palette, so the order
// here must not change alone.
TPalette MakeNetscapePalette() {
  TPalette p;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 6; ++k)
        p.push_back({static_cast<uint8_t>(i * 51), static_cast<uint8_t>(j * 51), static_cast<uint8_t>(k * 51), 0});
  return p;
}

int BitsOf(TPixelFormat pf) {
  switch (pf) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf24bit:
      return 24;
    default:
      return 32;  // device, 15, 16, 32-bit and custom formats are kept as 32-bit pixels here
  }
}

// ---------------------------------------------------------------------------------------------------------
// Bitmaps

TDibBitmap::TDibBitmap(int w, int h, TPixelFormat pf) : Width(w), Height(h), PixelFormat(pf) {
  // Checked before anything is allocated. Zero and negative sides count as 1 for this check only;
  // they end up as a bitmap without pixel bytes.
  if (!ImageSizeAllowed(std::max(w, 1), std::max(h, 1))) throw GIFException("Bitmap image is not valid");
  Bits.assign(static_cast<size_t>(RowSize()) * std::max(h, 0), 0);
}

// Each bitmap owns its mask through a unique_ptr, so a copy needs a new ThtMask rather than a
// shared one.
TDibBitmap::TDibBitmap(const TDibBitmap& o)
    : Width(o.Width), Height(o.Height), PixelFormat(o.PixelFormat), Palette(o.Palette), Bits(o.Bits),
      Mask(o.Mask ? std::make_unique<ThtMask>(*o.Mask) : nullptr) {}

TDibBitmap& TDibBitmap::operator=(const TDibBitmap& o) {
  if (this != &o) {
    Width = o.Width;
    Height = o.Height;
    PixelFormat = o.PixelFormat;
    Palette = o.Palette;
    Bits = o.Bits;
    Mask = o.Mask ? std::make_unique<ThtMask>(*o.Mask) : nullptr;
  }
  return *this;
}

// Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, rounded up to 96, or
// 12 bytes. Code that walks Bits must step by this value, not by the pixel width.
int TDibBitmap::RowSize() const {
  return ((std::max(Width, 0) * BitsOf(PixelFormat) + 31) & ~31) / 8;
}

// Returns 0x00RRGGBB. Rows are stored bottom-up, so y = 0 is the last row in Bits. The caller must
// keep x and y inside the bitmap; a pixel value beyond the end of the palette reads as black.
uint32_t TDibBitmap::ColorAt(int x, int y) const {
  const uint8_t* row = Bits.data() + static_cast<size_t>(Height - 1 - y) * RowSize();
  auto pal = [&](int i) -> uint32_t {
    if (i < 0 || i >= static_cast<int>(Palette.size())) return 0;
    const TPaletteEntry& e = Palette[static_cast<size_t>(i)];
    return (uint32_t{e.Red} << 16) | (uint32_t{e.Green} << 8) | e.Blue;
  };
  switch (BitsOf(PixelFormat)) {
    case 1:
      // The leftmost pixel sits in the highest bit, and in the 4-bit case below in the high
      // nibble.
      return pal((row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
      return pal(x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
    case 8:
      return pal(row[x]);
    case 24:
      return (uint32_t{row[3 * x + 2]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x];
    default:
      return (uint32_t{row[4 * x + 2]} << 16) | (uint32_t{row[4 * x + 1]} << 8) | row[4 * x];
  }
}

void TDibBitmap::SetPixelFormat(TPixelFormat pf) {
  if (pf == PixelFormat) return;
  // The new pixels are built apart because ColorAt still decodes the old ones with the old format
  // and palette. Bits, Palette and PixelFormat are therefore swapped in only after the loop. Mask
  // is not touched.
  TDibBitmap out;
  out.Width = Width;
  out.Height = Height;
  out.PixelFormat = pf;
  out.Palette = Palette;
  out.Bits.assign(static_cast<size_t>(out.RowSize()) * std::max(Height, 0), 0);
  const int bits = BitsOf(pf);
  // Going to 8 bits or fewer does not search for good colours: the first entries of the present
  // palette are used, or a standard set if there is none. Going to 24 or 32 bits keeps the
  // palette.
  if (bits <= 8) out.Palette = PaletteForBits(Palette, bits);
  std::unique_ptr<TFastColorLookup> lookup;
  if (bits <= 8) lookup = std::make_unique<TFastColorLookup>(out.Palette);
  for (int y = 0; y < Height; ++y) {
    uint8_t* row = out.Row(y);
    for (int x = 0; x < Width; ++x) {
      const uint32_t c = ColorAt(x, y);
      const uint8_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (bits == 24) {
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
      } else if (bits == 32) {
        row[4 * x] = b;
        row[4 * x + 1] = g;
        row[4 * x + 2] = r;
        row[4 * x + 3] = 0xFF;
      } else {
        uint8_t cr, cg, cb;
        const int i = lookup->Lookup(r, g, b, cr, cg, cb);
        // Pixels narrower than a byte are OR-ed in, which relies on the zero fill of out.Bits. For
        // x = 3 the 1-bit case sets 0x10 in byte 0, and the 4-bit case fills the low nibble of
        // byte 1.
        if (bits == 8)
          row[x] = static_cast<uint8_t>(i);
        else if (bits == 4)
          row[x / 2] |= static_cast<uint8_t>(x % 2 ? i & 0x0F : (i & 0x0F) << 4);
        else if (i & 1)
          row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  Bits = std::move(out.Bits);
  Palette = std::move(out.Palette);
  PixelFormat = pf;
}

// The top byte of each source pixel is dropped; transparency survives only through the copied
// mask.
TDibBitmap DibFromPixmap(const ThtPixmap& p) {
  TDibBitmap d(p.Width(), p.Height(), pf24bit);
  for (int y = 0; y < d.Height; ++y) {
    uint8_t* row = d.Row(y);
    const uint32_t* src = p.Row(y);
    for (int x = 0; x < d.Width; ++x) {
      row[3 * x] = src[x] & 0xFF;
      row[3 * x + 1] = (src[x] >> 8) & 0xFF;
      row[3 * x + 2] = (src[x] >> 16) & 0xFF;
    }
  }
  if (const ThtMask* m = p.BitmapMask()) d.Mask = std::make_unique<ThtMask>(*m);
  return d;
}

ThtPixmap PixmapFromDib(const TDibBitmap& d) {
  ThtPixmap p(d.Width, d.Height);
  // ColorAt leaves the top byte zero, so it is set to 0xFF here.
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x) p.SetPixel(x, y, 0xFF000000u | d.ColorAt(x, y));
  if (d.Mask) {
    p.SetWithTransparentMask(true);
    p.SetBitmapMask(d.Mask.get());
  }
  return p;
}

// ---------------------------------------------------------------------------------------------------------
// Row access

namespace {
bool AcceptedFormat(TPixelFormat pf) {
  return pf == pf1bit || pf == pf4bit || pf == pf8bit || pf == pf24bit;
}
}  // namespace

// Converts the caller's own bitmap in place, so pass a copy if its format must survive. A second
// reader for the same format leaves the pixels where they are, because SetPixelFormat then returns
// at once.
TDIBReader::TDIBReader(TDibBitmap& bitmap, TPixelFormat pf) : TDIB(bitmap, pf) {
  if (!AcceptedFormat(pf)) InvalidPixelFormat();
  if (bitmap.Empty()) throw GIFException("Bitmap image is not valid");
  bitmap.SetPixelFormat(pf);
}

uint8_t* TDIBReader::GetScanline(int row) {
  if (row < 0 || row >= FBitmap->Height) throw EInvalidGraphicOperation("Scan line index out of range");
  return FBitmap->Row(row);
}

// Only the format is checked here. The working copy is made at the first GetScanline, so a writer
// that is never asked for a row changes nothing.
TDIBWriter::TDIBWriter(TDibBitmap& bitmap, TPixelFormat pf) : TDIB(bitmap, pf) {
  if (!AcceptedFormat(pf)) InvalidPixelFormat();
}

// Written rows reach the bitmap here at the latest; until UpdateBitmap runs, the bitmap still
// shows its old pixels.
TDIBWriter::~TDIBWriter() {
  UpdateBitmap();
}

void TDIBWriter::CreateDIB() {
  if (FBitmap->Empty()) throw GIFException("Bitmap image is not valid");
  auto dib = std::make_unique<TDibBitmap>(*FBitmap);
  // The working copy needs no mask. UpdateBitmap does not write one back, so the target keeps its
  // own.
  dib->Mask.reset();
  dib->SetPixelFormat(FPixelFormat);
  FDIB = std::move(dib);
}

uint8_t* TDIBWriter::GetScanline(int row) {
  if (!FDIB) CreateDIB();
  if (FDIB->Bits.empty()) throw GIFException("Image has no DIB");
  if (row < 0 || row >= FDIB->Height) throw EInvalidGraphicOperation("Scan line index out of range");
  return FDIB->Row(row);
}

void TDIBWriter::UpdateBitmap() {
  if (!FDIB) return;
  FBitmap->PixelFormat = FDIB->PixelFormat;
  FBitmap->Bits = FDIB->Bits;
  // A palette that is already set stays. The indexes still fit it, because the working copy's
  // palette is the same or a leading part of it.
  if (FBitmap->Palette.empty()) FBitmap->Palette = FDIB->Palette;
}

// ---------------------------------------------------------------------------------------------------------
// Lookups and engines

TFastColorLookup::TFastColorLookup(const TPalette& palette)
    : FPaletteEntries(palette.begin(), palette.begin() + std::min<size_t>(palette.size(), 256)),
      FInverseLookup(32768, -1) {
  // The table has 32 * 32 * 32 cells, one for each combination of the top five bits of the
  // channels, and -1 marks a cell without an answer. The palette's own colours are entered first;
  // if several share a cell, the lowest index wins.
  FColors = static_cast<int>(FPaletteEntries.size());
  for (int i = 0; i < FColors; ++i) {
    const TPaletteEntry& e = FPaletteEntries[static_cast<size_t>(i)];
    const int cell = (e.Blue / 8) * 1024 + (e.Green / 8) * 32 + e.Red / 8;
    if (FInverseLookup[static_cast<size_t>(cell)] < 0) FInverseLookup[static_cast<size_t>(cell)] = static_cast<int16_t>(i);
  }
}

// Needs a palette with at least one entry. An empty cell is filled by a full search for the
// smallest sum of channel differences, and that answer then serves every colour in the cell. The
// outputs return the colour chosen, from which the dithering engine works out its error.
int TFastColorLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) {
  const size_t cell = static_cast<size_t>((blue / 8) * 1024 + (green / 8) * 32 + red / 8);
  if (FInverseLookup[cell] < 0) {
    // Larger than the greatest possible distance, 765, so the first entry is always accepted. On a
    // tie the lower index stays.
    int best = 0x30000, index = 0;
    for (int i = 0; i < FColors; ++i) {
      const TPaletteEntry& e = FPaletteEntries[static_cast<size_t>(i)];
      const int d = std::abs(red - e.Red) + std::abs(green - e.Green) + std::abs(blue - e.Blue);
      if (d < best) {
        best = d;
        index = i;
      }
    }
    FInverseLookup[cell] = static_cast<int16_t>(index);
  }
  const int i = FInverseLookup[cell];
  const TPaletteEntry& e = FPaletteEntries[static_cast<size_t>(i)];
  r = e.Red;
  g = e.Green;
  b = e.Blue;
  return i;
}

// Values go down to a multiple of 51 unless they are at most 3 below the next one: 98 gives 51,
// but 99 gives 102. The colour (255, 0, 51) has levels 5, 0 and 1 and so index 181.
int TNetscapeColorLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) {
  const int rl = (red + 3) / 51, gl = (green + 3) / 51, bl = (blue + 3) / 51;
  r = static_cast<uint8_t>(rl * 51);
  g = static_cast<uint8_t>(gl * 51);
  b = static_cast<uint8_t>(bl * 51);
  return rl * 36 + gl * 6 + bl;
}

int TDitherEngine::Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) {
  const int i = FLookup->Lookup(red, green, blue, r, g, b);
  FColumn += FDirection;
  return i;
}

// Rows run alternately left to right and right to left. The direction must flip first, since it
// decides at which end the next row starts.
void TDitherEngine::NextLine() {
  FDirection = -FDirection;
  FColumn = FDirection == 1 ? 0 : Width - 1;
}

TFloydSteinbergEngine::TFloydSteinbergEngine(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), ErrorsR(static_cast<size_t>(width) + 2, 0), ErrorsG(ErrorsR), ErrorsB(ErrorsR) {}

// Spreads the error e of each pixel in sixteenths: 7 to the next pixel, 3 below and behind, 5
// below, 1 below and ahead. With e = 16 and no other errors the next pixel is shifted by (112 + 8)
// / 16 = 7. The buffers have a spare cell at each end, so column x is cell x + 1.
int TFloydSteinbergEngine::Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) {
  std::vector<int>* buffers[3] = {&ErrorsR, &ErrorsG, &ErrorsB};
  const int in[3] = {red, green, blue};
  int v[3];
  for (int c = 0; c < 3; ++c) {
    // This cell still holds what the row above left for the current column. The cell at ErrorPos
    // was read one step earlier, so it can be overwritten below for the next row, and one buffer
    // serves both rows.
    const int ahead = (*buffers[c])[static_cast<size_t>(ErrorPos + FDirection)];
    v[c] = std::clamp(in[c] + (ahead + CurrentError[c] + 8) / 16, 0, 255);
    CurrentError[c] = v[c];
  }
  const int index = FLookup->Lookup(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
                                    r, g, b);
  FColumn += FDirection;
  const int chosen[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    const int e = v[c] - chosen[c];
    (*buffers[c])[static_cast<size_t>(ErrorPos)] = BelowPrevError[c] + 3 * e;
    // The order matters: BelowPrevError takes the old BelowError, the 1/16 share of the pixel
    // before, ahead of its replacement by e.
    BelowPrevError[c] = BelowError[c] + 5 * e;
    BelowError[c] = e;
    CurrentError[c] = 7 * e;
  }
  ErrorPos += FDirection;
  return index;
}

// Stores the sum for the row's last column, which no later pixel completes, and clears the running
// errors so that none carry over the turn. ErrorPos is set after the base call because it depends
// on the new direction.
void TFloydSteinbergEngine::NextLine() {
  std::vector<int>* buffers[3] = {&ErrorsR, &ErrorsG, &ErrorsB};
  for (int c = 0; c < 3; ++c) {
    (*buffers[c])[static_cast<size_t>(ErrorPos)] = BelowPrevError[c];
    CurrentError[c] = BelowError[c] = BelowPrevError[c] = 0;
  }
  TDitherEngine::NextLine();
  ErrorPos = FDirection == 1 ? 0 : Width + 1;
}

// ---------------------------------------------------------------------------------------------------------
// Octree quantizer

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits) : FMaxColors(maxColors), FColorBits(std::clamp(colorBits, 1, 8)) {}

// Walks down one bit per level, highest bit first, with red, green and blue forming the child
// number: (255, 0, 128) takes child 5 at the root. It stops at the first leaf, so a branch merged
// earlier absorbs later colours. New inner nodes are linked into their level's list for
// ReduceTree.
void TColorQuantizer::AddColor(uint8_t r, uint8_t g, uint8_t b) {
  std::unique_ptr<TOctreeNode>* slot = &FTree;
  for (int level = 0;; ++level) {
    if (!*slot) {
      *slot = std::make_unique<TOctreeNode>();
      TOctreeNode* n = slot->get();
      if (level == FColorBits) {
        n->IsLeaf = true;
        ++FLeafCount;
      } else {
        n->Next = FReducibleNodes[level];
        FReducibleNodes[level] = n;
      }
    }
    TOctreeNode* n = slot->get();
    if (n->IsLeaf) {
      ++n->PixelCount;
      n->RedSum += r;
      n->GreenSum += g;
      n->BlueSum += b;
      return;
    }
    const int shift = 7 - level;
    const int index = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
    slot = &n->Child[index];
  }
}

// Merges the newest inner node of the deepest level that has one. As no deeper inner nodes exist,
// its children are all leaves. It leaves the list before it becomes a leaf, so the lists hold
// inner nodes only.
void TColorQuantizer::ReduceTree() {
  int level = FColorBits - 1;
  while (level > 0 && !FReducibleNodes[level]) --level;
  TOctreeNode* node = FReducibleNodes[level];
  if (!node) return;
  FReducibleNodes[level] = node->Next;
  int children = 0;
  for (auto& c : node->Child) {
    if (!c) continue;
    node->PixelCount += c->PixelCount;
    node->RedSum += c->RedSum;
    node->GreenSum += c->GreenSum;
    node->BlueSum += c->BlueSum;
    c.reset();
    ++children;
  }
  node->IsLeaf = true;
  // Three merged children lower the count by 2, but a single child leaves it unchanged. That is
  // why ProcessImage repeats the call in a loop.
  FLeafCount -= children - 1;
}

// The reader must be a pf24bit one, as rows are read as blue, green, red triples. Reducing after
// each pixel keeps the tree small, but makes the result depend on pixel order.
bool TColorQuantizer::ProcessImage(TDIBReader& reader, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = reader.GetScanline(y);
    for (int x = 0; x < width; ++x) {
      AddColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      while (FLeafCount > FMaxColors) ReduceTree();
    }
  }
  return true;
}

// Each leaf gives the average of its pixels, rounded down, in child order. The table is empty if
// no colour was added.
std::vector<TColorTableEntry> TColorQuantizer::GetColorTable() const {
  std::vector<TColorTableEntry> out;
  auto walk = [&](auto&& self, const TOctreeNode* n) -> void {
    if (!n) return;
    if (n->IsLeaf) {
      TColorTableEntry e;
      if (n->PixelCount > 0) {
        e.Blue = static_cast<uint8_t>(n->BlueSum / n->PixelCount);
        e.Green = static_cast<uint8_t>(n->GreenSum / n->PixelCount);
        e.Red = static_cast<uint8_t>(n->RedSum / n->PixelCount);
      }
      out.push_back(e);
      return;
    }
    for (const auto& c : n->Child) self(self, c.get());
  };
  walk(walk, FTree.get());
  return out;
}

// The result has a fixed length, with black for entries the image did not need. With windowsColors
// the colors argument is ignored: 236 computed colours stand at 10 to 245 between the two halves
// of the default palette, 256 in all.
TPalette QuantizePalette(TDIBReader& reader, int width, int height, int colors, int colorBits, bool windowsColors) {
  const int computed = windowsColors ? 236 : colors;
  TColorQuantizer q(computed, colorBits);
  q.ProcessImage(reader, width, height);
  const std::vector<TColorTableEntry> table = q.GetColorTable();
  auto entry = [&](size_t i) -> TPaletteEntry {
    if (i >= table.size()) return {};
    return {table[i].Red, table[i].Green, table[i].Blue, 0};
  };
  TPalette p;
  if (!windowsColors) {
    for (int i = 0; i < colors; ++i) p.push_back(entry(static_cast<size_t>(i)));
    return p;
  }
  const TPalette& d = DefaultPalette();
  p.assign(d.begin(), d.begin() + 10);
  for (int i = 0; i < 236; ++i) p.push_back(entry(static_cast<size_t>(i)));
  p.insert(p.end(), d.begin() + 10, d.end());
  return p;
}

// The reader leaves the caller's bitmap in 24-bit format.
TPalette MakeOptimizedPalette(TDibBitmap& bitmap, int colors, int colorBits, bool windowsColors) {
  TDIBReader reader(bitmap, pf24bit);
  return QuantizePalette(reader, bitmap.Width, bitmap.Height, colors, colorBits, windowsColors);
}

// The result never carries a mask; a caller that needs one must add it. Except in rmNone, an empty
// bitmap makes the reader throw. An unknown ditherMode returns the palette with all pixels at
// index 0.
std::unique_ptr<TDibBitmap> MakeReducedBitmap(const TDibBitmap& b, int mode, int ditherMode) {
  if (mode == rmNone) {
    auto r = std::make_unique<TDibBitmap>(b);
    r->Mask.reset();
    r->SetPixelFormat(pf24bit);
    return r;
  }
  auto r = std::make_unique<TDibBitmap>(b.Width, b.Height, pf8bit);
  // The reader converts its bitmap in place, so it works on a copy and b stays unchanged.
  TDibBitmap source(b);
  source.Mask.reset();
  TDIBReader reader(source, pf24bit);
  switch (mode) {
    case rmWindows20:
      r->Palette = DefaultPalette();
      break;
    case rmNetscape:
      r->Palette = MakeNetscapePalette();
      break;
    case rmShared:
      r->Palette = SharedPalette().empty() ? MakeSharedPalette() : SharedPalette();
      break;
    case rmOptimized:
      r->Palette = MakeOptimizedPalette(source, 256, 8, true);
      break;
    default:
      return r;  // an unknown mode leaves the result blank
  }
  std::unique_ptr<TColorLookup> lookup;
  if (mode == rmNetscape)
    lookup = std::make_unique<TNetscapeColorLookup>();
  else
    lookup = std::make_unique<TFastColorLookup>(r->Palette);
  if (lookup->Colors() == 0) return r;
  std::unique_ptr<TDitherEngine> engine;
  if (ditherMode == dmNearest)
    engine = std::make_unique<TDitherEngine>(b.Width, *lookup);
  else if (ditherMode == dmFloydSteinberg)
    engine = std::make_unique<TFloydSteinbergEngine>(b.Width, *lookup);
  else
    return r;
  {
    // The inner scope ends the writer's life, and so copies the indexes into *r, before r is
    // returned.
    TDIBWriter writer(*r, pf8bit);
    for (int y = 0; y < b.Height; ++y) {
      const uint8_t* src = reader.GetScanline(y);
      uint8_t* dst = writer.GetScanline(y);
      // The engine moves the column itself, so this loop only follows it until it leaves the row
      // on either side.
      for (int c = engine->Column(); c >= 0 && c < b.Width; c = engine->Column()) {
        uint8_t cr, cg, cb;
        dst[c] = static_cast<uint8_t>(engine->Dither(src[3 * c + 2], src[3 * c + 1], src[3 * c], cr, cg, cb));
      }
      engine->NextLine();
    }
  }
  return r;
}

// Returns null for an empty bitmap and a plain copy, mask included, for a pfDevice one. Others
// become 8-bit with dithering: up to 4 screen bits use the 20 default colours, more use the shared
// palette.
std::unique_ptr<TDibBitmap> ReduceBitmapForScreen(const TDibBitmap& b, int screenColorBits) {
  if (b.Empty()) return nullptr;
  std::unique_ptr<TDibBitmap> r;
  if (b.PixelFormat == pfDevice) {
    r = std::make_unique<TDibBitmap>(b);
    return r;
  }
  r = MakeReducedBitmap(b, screenColorBits <= 4 ? rmWindows20 : rmShared, dmFloydSteinberg);
  // MakeReducedBitmap dropped the mask, so it is put back here.
  if (b.Mask) r->Mask = std::make_unique<ThtMask>(*b.Mask);
  return r;
}

}  // namespace tidewell::htmlview
