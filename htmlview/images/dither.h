#pragma once

// Colour reduction for palette screens: row access to device-independent bitmaps (TDIBReader, TDIBWriter),
// nearest-colour lookups (any palette, or the 216-colour cube), dithering engines (nearest colour, serpentine
// Floyd-Steinberg) and an octree quantizer for optimized palettes. The image loader reduces decoded pictures
// with ReduceBitmapForScreen when the screen has 8 bits per pixel or fewer.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "htmlview/images/gif_decoder.h"
#include "htmlview/images/ht_pixmap.h"

namespace tidewell::htmlview {

// The error of the bitmap row access below: a bitmap that is not valid, a pixel format it cannot work in, a
// bitmap without pixels. A row number outside the bitmap is an EInvalidGraphicOperation.
class GIFException : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

struct TPaletteEntry {
  uint8_t Red = 0, Green = 0, Blue = 0, Flags = 0;
  bool operator==(const TPaletteEntry&) const = default;
};
using TPalette = std::vector<TPaletteEntry>;

// The platform's 20-colour default palette (the system colours: the first ten and the last ten of a
// 256-entry system palette).
const TPalette& DefaultPalette();
// The 256-entry shared palette of 8-bit screens: the system colours, the 6 x 6 x 6 cube of levels 55, 115,
// 165, 205, 235, 255 without white (10 to 224), greys (225 on), entry 245 (255, 255, 254).
TPalette MakeSharedPalette();
// The palette pictures are reduced to on a screen of 8 bits a pixel: MakeSharedPalette's until the viewer's
// Palette replaces it; empty on other screens (InitGraphicsState sets it for the screen).
const TPalette& SharedPalette();
void SetSharedPalette(TPalette palette);
TPalette MakeNetscapePalette();

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
int BitsOf(TPixelFormat pf);

// A device-independent bitmap: rows bottom-up, each ((width x bits + 31) rounded down to 32) / 8 bytes;
// 24-bit pixels are blue, green, red; 8 bits or fewer index the palette.
struct TDibBitmap {
  int Width = 0, Height = 0;
  TPixelFormat PixelFormat = pf24bit;
  TPalette Palette;
  std::vector<uint8_t> Bits;
  // A mask carried along (the masked bitmap's), white = transparent.
  std::unique_ptr<ThtMask> Mask;

  TDibBitmap() = default;
  TDibBitmap(int w, int h, TPixelFormat pf);
  TDibBitmap(const TDibBitmap& o);
  TDibBitmap& operator=(const TDibBitmap& o);
  int RowSize() const;
  bool Empty() const { return Width <= 0 || Height <= 0; }
  // Changes the pixel format in place (colours kept; to 8 bits or fewer through the nearest palette entry).
  // A format of 8 bits or fewer holds at most 2^bits colours: a longer palette keeps its first ones; with no
  // palette, 1 bit is black and white and 4 bits the 16 standard colours.
  void SetPixelFormat(TPixelFormat pf);
  uint8_t* Row(int y) { return Bits.data() + static_cast<size_t>(Height - 1 - y) * RowSize(); }
  // The colour (0xRRGGBB) of a pixel in any format.
  uint32_t ColorAt(int x, int y) const;
};

// A 24-bit bitmap from a picture (its mask carried along), and back.
TDibBitmap DibFromPixmap(const ThtPixmap& p);
ThtPixmap PixmapFromDib(const TDibBitmap& d);

class TDIB {
 public:
  TDIB(TDibBitmap& bitmap, TPixelFormat pf) : FBitmap(&bitmap), FPixelFormat(pf) {}
  virtual ~TDIB() = default;
  virtual uint8_t* GetScanline(int row) = 0;

 protected:
  TDibBitmap* FBitmap;
  TPixelFormat FPixelFormat;
};

// Reads rows of the bitmap itself, converted to the pixel format asked (1, 4, 8 or 24 bits; others raise
// "Invalid pixel format").
class TDIBReader : public TDIB {
 public:
  TDIBReader(TDibBitmap& bitmap, TPixelFormat pf);
  uint8_t* GetScanline(int row) override;
};

// Writes into a private DIB of the bitmap's size, put back into the bitmap when destroyed.
class TDIBWriter : public TDIB {
 public:
  TDIBWriter(TDibBitmap& bitmap, TPixelFormat pf);
  ~TDIBWriter() override;
  uint8_t* GetScanline(int row) override;
  void UpdateBitmap();

 private:
  void CreateDIB();
  std::unique_ptr<TDibBitmap> FDIB;
};

class TColorLookup {
 public:
  virtual ~TColorLookup() = default;
  // The palette index for a colour and the colour chosen.
  virtual int Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) = 0;
  int Colors() const { return FColors; }

 protected:
  int FColors = 0;
};

// Nearest entry by |dr| + |dg| + |db|, remembered per cell of 5 bits a channel.
class TFastColorLookup : public TColorLookup {
 public:
  explicit TFastColorLookup(const TPalette& palette);
  int Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) override;

 private:
  std::vector<TPaletteEntry> FPaletteEntries;
  std::vector<int16_t> FInverseLookup;  // 32768 cells, -1 until known
};

class TNetscapeColorLookup : public TColorLookup {
 public:
  TNetscapeColorLookup() { FColors = 216; }
  // The cube needs no palette: the one given is not read.
  explicit TNetscapeColorLookup(const TPalette&) : TNetscapeColorLookup() {}
  int Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) override;
};

class TDitherEngine {
 public:
  TDitherEngine(int width, TColorLookup& lookup) : Width(width), FLookup(&lookup) {}
  virtual ~TDitherEngine() = default;
  virtual int Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b);
  virtual void NextLine();
  int Direction() const { return FDirection; }
  int Column() const { return FColumn; }
  const int Width;

 protected:
  int FDirection = 1;
  int FColumn = 0;
  TColorLookup* FLookup;
};

class TFloydSteinbergEngine : public TDitherEngine {
 public:
  TFloydSteinbergEngine(int width, TColorLookup& lookup);
  int Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) override;
  void NextLine() override;

 private:
  std::vector<int> ErrorsR, ErrorsG, ErrorsB;
  int ErrorPos = 0;  // the current entry in each buffer
  std::array<int, 3> CurrentError{}, BelowError{}, BelowPrevError{};
};

struct TOctreeNode {
  bool IsLeaf = false;
  int PixelCount = 0;
  int64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
  TOctreeNode* Next = nullptr;
  std::unique_ptr<TOctreeNode> Child[8];
};

struct TColorTableEntry {
  uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
};

class TColorQuantizer {
 public:
  TColorQuantizer(int maxColors, int colorBits);
  bool ProcessImage(TDIBReader& reader, int width, int height);
  std::vector<TColorTableEntry> GetColorTable() const;
  int LeafCount() const { return FLeafCount; }

 private:
  void AddColor(uint8_t r, uint8_t g, uint8_t b);
  void ReduceTree();
  std::unique_ptr<TOctreeNode> FTree;
  int FLeafCount = 0;
  TOctreeNode* FReducibleNodes[8] = {};
  int FMaxColors, FColorBits;
};

TPalette QuantizePalette(TDIBReader& reader, int width, int height, int colors, int colorBits, bool windowsColors);
TPalette MakeOptimizedPalette(TDibBitmap& bitmap, int colors, int colorBits, bool windowsColors);

enum TReductionMode { rmNone, rmWindows20, rmNetscape, rmShared, rmOptimized };
enum TDitherMode { dmNearest, dmFloydSteinberg };

// A new 8-bit bitmap of the picture in the palette of the mode; raises on failure.
std::unique_ptr<TDibBitmap> MakeReducedBitmap(const TDibBitmap& bitmap, int mode, int ditherMode);
// The reduction for a 4-bit (default palette) or 8-bit (shared palette) screen with Floyd-Steinberg; a
// device-format bitmap is copied; none for an empty one. The mask goes along.
std::unique_ptr<TDibBitmap> ReduceBitmapForScreen(const TDibBitmap& bitmap, int screenColorBits);

}  // namespace tidewell::htmlview
