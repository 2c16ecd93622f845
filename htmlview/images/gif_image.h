#pragma once

// The GIF picture of the viewer: the composed strip of all frames, the frame list with delays and disposal,
// and the playback state that the document's animation timer advances. Time comes from the image clock, which
// tests replace by a fake one.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "htmlview/images/gif_decoder.h"
#include "htmlview/images/ht_pixmap.h"

namespace tidewell::htmlview {

// Milliseconds of a steady clock (the platform's timeGetTime); replaceable for tests. An empty function puts
// the real clock back.
using TImageClock = std::function<uint32_t()>;
void SetImageClock(TImageClock clock);
uint32_t ImageClockNow();

struct TgfFrame {
  int frLeft = 0, frTop = 0, frWidth = 0, frHeight = 0;
  int frDelay = 0;  // milliseconds
  TDisposalType frDisposalMethod = dtUndefined;
};

class TgfFrameList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  // Counted from 1.
  const TgfFrame& GetFrame(int i) const { return FItems[static_cast<size_t>(i - 1)]; }
  void Add(const TgfFrame& f) { FItems.push_back(f); }

 private:
  std::vector<TgfFrame> FItems;
};

class TGIFImage {
 public:
  TGIFImage() = default;
  // CreateCopy: the same picture with its own frames and playback state (frame 1, iteration 1); the pixels,
  // which never change, are shared.
  explicit TGIFImage(const TGIFImage& item);
  TGIFImage& operator=(const TGIFImage&) = delete;

  // Raises the TGif errors (the image loader turns them into no picture). A picture that would take more than
  // `budget` bytes is refused (error 25) as soon as the frames read so far say so, before their pixels.
  void LoadFromStream(std::span<const uint8_t> stream, int64_t budget = kNoImageBudget);

  // Only the part of the screen that the frames cover is held (Area()); the rest of the picture is black, and
  // transparent when the GIF is: a few bytes may claim a screen of millions of pixels around one tiny frame.
  const CanvasRect& Area() const { return FArea; }
  bool CoversScreen() const {
    return FArea.Left == 0 && FArea.Top == 0 && FArea.Right == FImageWidth && FArea.Bottom == FImageHeight;
  }
  // Frame 1 of the area, with its mask when the GIF is transparent.
  const ThtPixmap& AreaBitmap() const { return *FBitmap; }
  // The picture as a bitmap of the screen's size: frame 1, with its mask when the GIF is transparent. When the
  // frames do not cover the screen it is made on first request.
  const ThtPixmap& Bitmap() const;
  // Like Bitmap(), showing frame `frame` (counted from 1) instead of frame 1; made anew on each call.
  ThtPixmap FrameBitmap(int frame) const;
  // The frames of the area side by side (a single frame's strip is its bitmap itself).
  const ThtPixmap& Strip() const { return FNumFrames > 1 ? *FStrip : *FBitmap; }
  // Hands the picture over to a caller that keeps it as a still bitmap; this object is left without one.
  ThtPixmap TakeBitmap();
  // The bytes of decoded pixels and masks held (a copy shares them with its source).
  int64_t DecodedBytes() const;
  int Width() const { return FImageWidth; }
  int Height() const { return FImageHeight; }
  bool IsAnimated() const { return FAnimated; }
  bool IsTransparent() const { return FTransparent; }
  // Sets the flag; the picture gets a mask (opaque everywhere) when it has none.
  void SetIsTransparent(bool value);
  int NumFrames() const { return FNumFrames; }
  int NumIterations() const { return FNumIterations; }
  int CurrentIteration() const { return FCurrentIteration; }
  const TgfFrameList& Frames() const { return FFrames; }
  bool Animate() const { return FAnimate; }
  void SetAnimate(bool value);
  int CurrentFrame() const { return FCurrentFrame; }
  void SetCurrentFrame(int value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }
  bool IsCopy() const { return FIsCopy; }
  int CurrentInterval() const { return FCurrentInterval; }
  const CanvasRect& StretchedRect() const { return FStretchedRect; }

  // The current frame stretched into `dest`, with its mask.
  void Draw(ICanvas& canvas, const CanvasRect& dest);
  // The animation timer's step: when due, the next frame (stopping on the last after the last pass), and the
  // area where it was drawn is handed to `invalidate`.
  void CheckTime(const std::function<void(const CanvasRect&)>& invalidate);

  bool ShowIt = false;  // drawn since the document's last layout

 private:
  // A frame of the area placed on a bitmap of the screen's size.
  ThtPixmap OnScreen(const ThtPixmap& part) const;

  bool FAnimated = false;
  int FImageWidth = 0, FImageHeight = 0;
  int FCurrentFrame = 1;
  int FNumFrames = 0;
  int FNumIterations = 1;
  bool FTransparent = false;
  bool FVisible = true;
  bool FAnimate = false;
  CanvasRect FStretchedRect;
  CanvasRect FArea;
  // The pictures never change once loaded: a copy shares them.
  std::shared_ptr<ThtPixmap> FBitmap = std::make_shared<ThtPixmap>();
  std::shared_ptr<const ThtPixmap> FStrip = std::make_shared<ThtPixmap>();
  mutable std::shared_ptr<const ThtPixmap> FWhole;  // Bitmap() of a picture whose frames leave screen uncovered
  TgfFrameList FFrames;
  int FCurrentIteration = 1;
  uint32_t FLastTime = 0;
  int FCurrentInterval = 0;
  bool FIsCopy = false;
};

}  // namespace tidewell::htmlview
