#pragma once

// Every picture the viewer shows is one ThtImage: a bitmap image (BMP, JPEG, icons, still GIF), a GIF
// animation, or a graphic image (PNG, metafiles) drawn from its graphic. The loader detects the format by
// signature and decodes into the right kind; the per-viewer cache keeps images by source name, counted by
// use. The error picture, the placeholder and the three scrolling cursors are the program's own small
// pictures in the resource registry, loaded by the viewer's init function.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "htmlview/css/css_keywords.h"
#include "htmlview/images/gif_image.h"
#include "htmlview/images/ht_pixmap.h"
#include "htmlview/input/object_cache.h"

namespace tidewell::htmlview {

enum ThtImageTransparency : uint8_t { itrNone, itrIntrinsic, itrLLCorner };

// The part of a picture that holds pixels of its own, and where it lies in the picture: outside it the
// picture is black, transparent when ClearOutside is set.
struct ThtPictureArea {
  const ThtPixmap* Pixels = nullptr;
  const ThtMask* Mask = nullptr;  // the area's transparency, when it has any
  CanvasRect Rect;
  bool ClearOutside = false;
};

class ThtImage : public ThtCachable {
 public:
  explicit ThtImage(ThtImageTransparency tr) : Transp(tr) {}
  ~ThtImage() override = default;

  virtual const ThtPixmap* Bitmap() = 0;
  // The picture as a drawable graphic; the bitmap by default.
  virtual const IhtGraphic* Graphic() { return Bitmap(); }
  virtual int Height() const = 0;
  virtual int Width() const = 0;
  virtual const ThtMask* Mask() = 0;
  virtual bool Animate() const { return false; }
  virtual void SetAnimate(bool) {}
  // A copy of the picture stretched over min(W, 100) when it is one pixel wide (the height likewise).
  // EnlargeImage enlarges the bitmap and the mask through EnlargeBitmap; tiling a stripe goes through it.
  virtual std::unique_ptr<ThtPixmap> EnlargeBitmap(const ThtPixmap* g, int w, int h) const;
  virtual std::unique_ptr<ThtImage> EnlargeImage(int w, int h);
  virtual std::unique_ptr<ThtImage> Clone() const { return nullptr; }
  // Lays the image as a CSS background over dstW x dstH into tiledImage (made when none).
  virtual void TileImage(const PtPositionRec& prec, int dstW, int dstH, std::unique_ptr<ThtImage>& tiledImage,
                         bool& noMask);
  virtual void Draw(ICanvas& canvas, int x, int y, int w, int h);
  virtual void Print(ICanvas& canvas, int x, int y, int w, int h, TColor bgColor);
  virtual void DrawTiled(ICanvas& canvas, int xStart, int yStart, int xEnd, int yEnd, int w, int h);
  virtual void PrintTiled(ICanvas& canvas, int xStart, int yStart, int xEnd, int yEnd, int w, int h, TColor bgColor);
  virtual void DrawUnstretched(ICanvas&, int, int, int, int, int, int, bool) {}
  virtual void PrintUnstretched(ICanvas& canvas, int x, int y, int w, int h, int srcX, int srcY, bool fillBackground);
  virtual bool IsAnimated() const { return false; }
  // Where the picture's pixels are (tiling reads them there); by default the whole bitmap with its mask.
  virtual ThtPictureArea PictureArea();
  // The bytes of decoded pixels and masks the picture holds (a metafile: those it is drawn into for tiling).
  virtual int64_t DecodedBytes() const = 0;

  ThtImageTransparency Transp;
};

class ThtBitmapImage : public ThtImage {
 public:
  // The bitmap's own mask (when it carries one) is the image's.
  ThtBitmapImage(std::shared_ptr<ThtPixmap> image, ThtImageTransparency tr);
  // Both given.
  ThtBitmapImage(std::shared_ptr<ThtPixmap> image, std::shared_ptr<ThtMask> mask, ThtImageTransparency tr);
  // A mask made from `color` (itrIntrinsic) or from the lower-left pixel (itrLLCorner); none for itrNone.
  ThtBitmapImage(std::shared_ptr<ThtPixmap> image, ThtImageTransparency tr, uint32_t color);

  const ThtPixmap* Bitmap() override { return FBitmap.get(); }
  int Height() const override { return FBitmap ? FBitmap->Height() : 0; }
  int Width() const override { return FBitmap ? FBitmap->Width() : 0; }
  const ThtMask* Mask() override;
  // An opaque picture (itrNone) is laid without its bitmap's mask, as it is drawn.
  ThtPictureArea PictureArea() override;
  void Print(ICanvas& canvas, int x, int y, int w, int h, TColor bgColor) override;
  void DrawUnstretched(ICanvas& canvas, int x, int y, int w, int h, int srcX, int srcY, bool fillBackground) override;
  void PrintUnstretched(ICanvas& canvas, int x, int y, int w, int h, int srcX, int srcY, bool fillBackground) override;
  void Draw(ICanvas& canvas, int x, int y, int w, int h) override;
  int64_t DecodedBytes() const override;
  // The pixels or the mask were changed in place (a tiled picture laid again): drawn from them anew.
  void Changed();

 private:
  // The bitmap with the mask applied, as drawn.
  const ThtPixmap& Drawn();
  std::shared_ptr<ThtPixmap> FBitmap;
  std::shared_ptr<ThtMask> FMask;  // none: the bitmap's own
  std::unique_ptr<ThtPixmap> FDrawn;
};

class ThtGifImage : public ThtImage {
 public:
  explicit ThtGifImage(std::unique_ptr<TGIFImage> gif);
  // A still GIF whose frame leaves part of its screen uncovered is one too: only the covered part is held.
  // Bitmap() and Mask() then make the whole picture on first request; drawing and tiling do without it.
  const ThtPixmap* Bitmap() override { return &FGif->Bitmap(); }
  int Height() const override { return FGif->Height(); }
  int Width() const override { return FGif->Width(); }
  const ThtMask* Mask() override { return FGif->IsTransparent() ? FGif->Bitmap().BitmapMask() : nullptr; }
  ThtPictureArea PictureArea() override;
  int64_t DecodedBytes() const override { return FGif->DecodedBytes(); }
  bool Animate() const override { return FGif->Animate(); }
  void SetAnimate(bool value) override { FGif->SetAnimate(value); }
  std::unique_ptr<ThtImage> Clone() const override;
  void Draw(ICanvas& canvas, int x, int y, int w, int h) override;
  bool IsAnimated() const override { return FGif->IsAnimated(); }
  // As EnlargeImage (which widens frame 1), widening the frame now shown.
  std::unique_ptr<ThtImage> EnlargeShownFrame(int w, int h);
  TGIFImage& Gif() { return *FGif; }

 private:
  std::unique_ptr<TGIFImage> FGif;
};

class ThtGraphicImage : public ThtImage {
 public:
  explicit ThtGraphicImage(std::unique_ptr<IhtGraphic> graphic);
  const IhtGraphic* Graphic() override { return FGraphic.get(); }
  int Height() const override { return FGraphic ? FGraphic->Height() : 0; }
  int Width() const override { return FGraphic ? FGraphic->Width() : 0; }
  const ThtPixmap* Bitmap() override;
  const ThtMask* Mask() override;
  int64_t DecodedBytes() const override;

 private:
  void Build();
  std::unique_ptr<IhtGraphic> FGraphic;
  std::unique_ptr<ThtBitmapImage> FImage;
  bool FBuilt = false;
};

// A list of images that does not own them (the document's animated images).
using ThtImageList = std::vector<ThtImage*>;

class ThtImageCache : public ThtCache {
 public:
  ThtImage* GetImage(int i);
  // Puts an image in at an index without touching its counts. The list stays sorted: a key that does not
  // belong at that index goes to its own place. Returns the index used (the one already holding the key,
  // which keeps its image, when the key is there).
  int InsertImage(int index, std::u16string_view key, std::unique_ptr<ThtImage> image);
  // The image under a name (trimmed), as GetImage takes it; none when absent.
  ThtImage* FindImage(std::u16string_view name);
};

// A host bitmap waiting to be inserted (it does not free the bitmap).
struct ThtBitmapToInsert {
  ThtBitmapToInsert() = default;
  ThtBitmapToInsert(ThtPixmap* aImage, ThtImageTransparency aTransp, uint32_t aColor, bool aOwnsBitmap)
      : Bitmap(aImage), Color(aColor), Transp(aTransp), OwnsBitmap(aOwnsBitmap) {}
  ThtPixmap* Bitmap = nullptr;
  uint32_t Color = 0;
  ThtImageTransparency Transp = itrNone;
  bool OwnsBitmap = false;
};

enum class TImageFormat { Unknown, Bitmap, Gif, Png, Jpeg, Metafile, Icon, Cursor, Tiff };
// Up to 44 bytes from the start decide.
TImageFormat DetectImageFormat(std::span<const uint8_t> data);

// The platform's decoders for what the engine does not decode itself (BMP, icons and cursors through the
// window system's image reader, metafiles through the platform's metafile decoder). The viewer's init
// installs them; without them such data gives no picture. Each reads the size from the header and refuses a
// picture beyond the cap on one picture or the budget (the last argument) before decoding it.
struct ThtPlatformDecoders {
  // A bitmap file, four bytes a pixel.
  std::function<TDecodeResult(std::span<const uint8_t>, ThtPixmap&, int64_t)> DecodeBitmap;
  // An icon or cursor: its colour picture and its own mask, five bytes a pixel.
  std::function<TDecodeResult(std::span<const uint8_t>, ThtPixmap&, ThtMask&, int64_t)> DecodeIcon;
  // Vectors: the loader checks the size the graphic is drawn into for tiling against the budget.
  std::function<std::unique_ptr<IhtGraphic>(std::span<const uint8_t>)> DecodeMetafile;
};
void SetPlatformImageDecoders(ThtPlatformDecoders decoders);
// The decoders installed (empty functions before the viewer's init).
const ThtPlatformDecoders& PlatformImageDecoders();

class ThtImageLoader {
 public:
  ThtImageLoader() = default;
  virtual ~ThtImageLoader() = default;
  // The formats every loader knows. Called once, on the loader's first use (its first AddFormat or GetFilter),
  // not from the constructor: there the call would reach this class's version, never a subclass's override.
  virtual void AddDefaultFormats();
  void AddFormat(const std::string& kind, const std::string& exts);
  std::string GetFilter(const std::string& allKinds) const;
  // A plain graphic of the detected format: a bitmap (BMP, icon or cursor with its mask, the first frame of a
  // GIF, PNG, JPEG) or a metafile; none for an unknown or TIFF signature, no data or any error. With
  // `transparent`, a BMP takes the colour of its lower-left pixel as transparent.
  virtual std::unique_ptr<IhtGraphic> LoadGraphicFromStream(std::span<const uint8_t> stream, bool transparent,
                                                            int64_t budget = kNoImageBudget);
  // Never raises: an unknown, TIFF, empty or broken picture gives none, and so does one whose decoded pixels
  // and mask would take more than `budget` bytes (DecodedBytes() of the result stays within it), refused from
  // its header before its pixels are decoded.
  virtual std::unique_ptr<ThtImage> LoadImageFromStream(std::span<const uint8_t> stream,
                                                        ThtImageTransparency& transparent,
                                                        int64_t budget = kNoImageBudget);

 private:
  void EnsureDefaultFormats() const;

  std::vector<std::pair<std::string, std::vector<std::string>>> FSupportedKinds;
  std::vector<std::string> FSupportedExts;
  bool FDefaultsAdded = false;
};

// On a screen of 8 bits per pixel or fewer: the picture reduced to the screen's palette (a new bitmap).
void PrepareBitmapForScreen(std::shared_ptr<ThtPixmap>& bitmap);

ThtImageLoader& GetImageLoader();
std::unique_ptr<ThtImage> LoadImageStream(std::span<const uint8_t> stream, ThtImageTransparency& transparent,
                                          int64_t budget = kNoImageBudget);

// The start of a repeating tiled axis, moved by whole tiles to before 0 (a start exactly on a tile boundary
// inside the area goes one whole tile back; more than a tile before 0 comes forward).
int RepeatStart(int start, int size);

// A mask of the bitmap's size, transparent where a pixel has `color` (useColor) or the lower-left pixel's colour.
std::unique_ptr<ThtMask> MakeTransparencyMask(const ThtPixmap& bitmap, bool useColor, uint32_t color);
// The stripe-widening copy that the viewer's background painting uses.
std::unique_ptr<ThtPixmap> EnlargeThinGraphic(const ThtPixmap* g, int w, int h);
// Fills the rectangle with the colour and tiles the image from (xStart, yStart) while below (xEnd, yEnd).
void FillAndTileBackground(ICanvas& canvas, const CanvasRect& rect, int xStart, int yStart, int xEnd, int yEnd,
                           ThtImage* image, int w, int h, TColor color);

// The built-in pictures and the scrolling cursors (loaded by the viewer's init from the resource registry).
ThtImage* PlaceholderImage();
ThtImage* ErrorImage();
// The cursors by number (10103 up-down, 10104 up only, 10105 down only): picture and hot spot.
struct ThtCursorImage {
  ThtPixmap Picture;
  int HotX = 0, HotY = 0;
};
const ThtCursorImage* FindCursorImage(int number);
// Loads the built-in pictures from the registry ("HTMLVIEW_PLACEHOLDER", "HTMLVIEW_ERROR" and the cursors
// under type "PNG"); registers them first when nobody did. FreeBuiltInImages releases them.
void LoadBuiltInImages();
void FreeBuiltInImages();

}  // namespace tidewell::htmlview
