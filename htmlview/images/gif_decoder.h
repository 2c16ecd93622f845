#pragma once

// Our own GIF decoder: TGif reads a GIF87a or GIF89a stream into its logical screen, colour tables,
// extensions and frames, decodes each frame's LZW data into colour indices, and composes all frames into one
// strip: the frames side by side, each already combined with its predecessors (disposal and transparency
// applied), so that playing an animation only moves a source rectangle.
//
// Untrusted input is handled soundly: sizes are computed in 64 bits and bounded, a code stream that does not
// begin with a clear code starts from a fresh table, a colour index beyond its table takes colour 0, and no
// read goes past a table or the data.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "htmlview/images/ht_pixmap.h"

namespace tidewell::htmlview {

// The framework's graphic errors.
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EInvalidGraphicOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A TGif error: "TGif: " and the text of its code.
class EGifError : public EInvalidGraphicOperation {
 public:
  EGifError(int code, const std::string& text) : EInvalidGraphicOperation("TGif: " + text), Code(code) {}
  int Code;
};

// The texts of the error codes 0 to 27 ("" for an index outside).
const char* GifErrorText(int code);
// The code and message of the last error, reset at the start of each load.
int GifLastErrorCode();
const std::string& GifLastErrorMessage();

enum TDisposalType { dtUndefined, dtDoNothing, dtToBackground, dtToPrevious };

// The colour table: red in the low byte, green in the second, blue in the third.
struct TGifColorTable {
  int rSize = 0;
  uint32_t rColors[256] = {};
};

struct TGifSubBlock {
  std::vector<uint8_t> Data;
};

// One extension, in read order.
struct TGifExtension {
  uint8_t Label = 0;
  // graphic control (0xF9)
  int BlockSize = 0;
  int Disposal = 0;
  bool UserInput = false;
  bool TransparentFlag = false;
  int Delay = 0;  // hundredths of a second
  int TransparentIndex = 0;
  // plain text (0x01)
  int GridLeft = 0, GridTop = 0, GridWidth = 0, GridHeight = 0, CellWidth = 0, CellHeight = 0;
  int ForegroundIndex = 0, BackgroundIndex = 0;
  // application (0xFF)
  std::string Identifier, Authentication;
  // comment, plain text and application data
  std::vector<TGifSubBlock> Blocks;
};

struct TGifScreenDescriptor {
  int rWidth = 0, rHeight = 0;
  bool rGlobalColorValid = false;
  int rColorResolution = 0;
  bool rSorted = false;
  int rGlobalColorSize = 0;
  int rBackgroundIndex = 0, rAspectRatio = 0;
  int rGlobalColorTable = -1;
};

struct TGifImageDescriptor {
  int rIndex = 0;
  int rLeft = 0, rTop = 0, rWidth = 0, rHeight = 0;
  bool rLocalColorValid = false, rInterlaced = false, rSorted = false;
  int rLocalColorSize = 0;
  int rLocalColorTable = -1;
  int rLZWSize = 0;
  std::vector<TGifExtension> rExtensionList;
  // The pixels of the part of the frame that lies on the screen, rPixelWidth x rPixelHeight from the frame's
  // top left corner, row by row: what lies right of or below the screen is decoded into nothing.
  std::vector<uint8_t> rPixelList;
  int rPixelWidth = 0, rPixelHeight = 0;
  int64_t rPixelCount = 0;  // rWidth x rHeight
  // The height the frame's descriptor gives, before rHeight is cut to the screen: the rows the data describes,
  // over which an interlaced frame's passes are laid out.
  int rDataHeight = 0;
};

class TGif {
 public:
  // Whatever was loaded before is dropped; errors raise EGifError (a broken tail after at least one whole
  // frame is ignored). `budget`: the bytes the picture made of the frames may take (TGIFImage's part of the
  // screen, four bytes a pixel and one more with a mask, a strip of the frames and frame 1 once more when
  // there are several); each frame's descriptor is checked before its pixels are decoded, and a picture
  // that would not fit raises error 25 there.
  void LoadFromStream(std::span<const uint8_t> source, int64_t budget = kNoImageBudget);
  void FreeImage();

  // The composed strip: Width() * ImageCount() by Height(); with a mask when any frame is transparent.
  // Raises error 25 when it would exceed 200,000,000 bytes (100,000,000 with a mask) as a 24-bit bitmap, or
  // when its pixels and mask would exceed the cap on decoded pictures. Loading raises the same error as soon
  // as the screen or the frames read so far rule the strip out, before it decodes further.
  ThtPixmap GetStripBitmap() const;
  // The same strip for a part of the screen only (each frame as wide as `area`): where no frame reaches, the
  // strip is black (transparent when any frame is), so FrameArea() holds everything else. The limits are
  // those of the whole strip.
  ThtPixmap GetStripBitmap(const CanvasRect& area) const;
  // The part of the screen that the frames cover: the union of their rectangles cut to the screen (empty
  // when none reaches into it).
  CanvasRect FrameArea() const;

  int Width() const { return fScreenDescriptor.rWidth; }
  int Height() const { return fScreenDescriptor.rHeight; }
  int ImageCount() const { return static_cast<int>(fImageDescriptorList.size()); }
  int ColorTableCount() const { return static_cast<int>(fColorTableList.size()); }
  bool Transparent() const;
  static constexpr uint32_t TransparentColor = 0x170725;
  int LoopCount() const { return FLoopCount; }
  const std::string& Signature() const { return fSignature; }
  const TGifScreenDescriptor& ScreenDescriptor() const { return fScreenDescriptor; }

  // Per frame, counted from 0; an index out of range raises error 15.
  const TGifImageDescriptor& GetImageDescriptor(int i) const;
  int GetImageLeft(int i) const { return GetImageDescriptor(i).rLeft; }
  int GetImageTop(int i) const { return GetImageDescriptor(i).rTop; }
  int GetImageWidth(int i) const { return GetImageDescriptor(i).rWidth; }
  int GetImageHeight(int i) const { return GetImageDescriptor(i).rHeight; }
  // Hundredths of a second; 1 without graphic control or for a delay of 0.
  int GetImageDelay(int i) const;
  int GetImageDisposal(int i) const;
  int GetTransparentIndex(int i) const;
  int GetImageDepth(int i) const;
  const TGifColorTable& GetColorTable(int i) const;
  // The frame's own picture at its own size: its colours, with a transparent index of its table drawn in the
  // fixed colour TransparentColor and masked. What lies off the screen was never decoded and is black. A frame
  // beyond the cap on decoded pictures raises the out-of-memory error.
  ThtPixmap GetBitmap(int i) const;

 private:
  void ReadScreenDescriptor();
  int ReadColorTable(int size);
  void ReadExtension();
  void ReadImageDescriptor();
  void ReadSubBlocks(std::vector<TGifSubBlock>* keep, std::vector<uint8_t>* concat);
  void DecodeLZW(TGifImageDescriptor& id);
  const TGifExtension* GraphicControl(int i) const;
  // `area` widened by the part of the frame on the screen.
  CanvasRect UnionOnScreen(const CanvasRect& area, const TGifImageDescriptor& fr) const;
  uint8_t ReadByte();
  bool AtEnd() const { return fPos >= fIOStream.size(); }
  int ReadWord();
  void ReadBytes(uint8_t* out, size_t n);

  std::span<const uint8_t> fIOStream;
  size_t fPos = 0;
  std::vector<uint8_t> fDataStream;
  std::vector<TGifExtension> fExtension;
  std::string fSignature;
  TGifScreenDescriptor fScreenDescriptor;
  std::vector<TGifImageDescriptor> fImageDescriptorList;
  std::vector<TGifColorTable> fColorTableList;
  int FLoopCount = -1;
  int64_t fPixelBytes = 0;
  int64_t fBudget = kNoImageBudget;
  // Of the frames read so far: the union of their parts on the screen, and whether any is transparent.
  CanvasRect fFrameArea;
  bool fTransparent = false;
};

}  // namespace tidewell::htmlview
