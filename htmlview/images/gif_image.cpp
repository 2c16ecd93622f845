/*
 * Turns a decoded GIF into a strip of frames side by side and plays it by moving a source
 * rectangle along that strip. Loading fills the frame list, the covered area and the bitmaps;
 * drawing then picks the current frame's slice and records where it went, and the timer step
 * advances the frame and invalidates that recorded rectangle. Pixels are held for the covered area
 * only, so a picture of the full screen size is composed on request. Pixel data sits behind shared
 * pointers that copies share, while playback state belongs to the object.
 */
#include "htmlview/images/gif_image.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tidewell::htmlview {

namespace {
TImageClock gClock;
}

void SetImageClock(TImageClock clock) {
  gClock = std::move(clock);
}

uint32_t ImageClockNow() {
  if (gClock) return gClock();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

namespace {

// Frame `index` (from 0) of a strip of frames w x h laid side by side, with its part of the strip's mask.
ThtPixmap CutFrame(const ThtPixmap& strip, int index, int w, int h) {
  ThtPixmap frame(w, h);
  // Offset in pixels, not bytes: frame index 2 of width 50 starts at column 100 of every strip
  // row.
  const size_t left = static_cast<size_t>(index) * w;
  for (int y = 0; y < h; ++y) std::memcpy(frame.Row(y), strip.Row(y) + left, static_cast<size_t>(w) * 4);
  if (const ThtMask* m = strip.BitmapMask()) {
    ThtMask cut(w, h, 1);
    for (int y = 0; y < h; ++y)
      std::memcpy(cut.Bits.data() + static_cast<size_t>(y) * w,
                  m->Bits.data() + static_cast<size_t>(y) * m->Width + left, static_cast<size_t>(w));
    frame.SetBitmapMask(std::move(cut));  // first, so that switching transparency on makes no mask of its own
    frame.SetWithTransparentMask(true);
  }
  return frame;
}

}  // namespace

// The current frame, iteration and interval are not in this list, so they take their defaults and
// a copy starts stopped at frame 1 even when its source is playing.
TGIFImage::TGIFImage(const TGIFImage& s)
    : FAnimated(s.FAnimated), FImageWidth(s.FImageWidth), FImageHeight(s.FImageHeight), FNumFrames(s.FNumFrames),
      FNumIterations(s.FNumIterations), FTransparent(s.FTransparent), FVisible(s.FVisible), FAnimate(false),
      FArea(s.FArea), FBitmap(s.FBitmap), FStrip(s.FStrip), FWhole(s.FWhole), FFrames(s.FFrames), FIsCopy(true) {}

void TGIFImage::LoadFromStream(std::span<const uint8_t> stream, int64_t budget) {
  TGif gif;
  gif.LoadFromStream(stream, budget);
  FFrames = TgfFrameList();  // a picture loaded again has only the new frames
  FNumFrames = gif.ImageCount();
  FAnimated = FNumFrames > 1;
  FImageWidth = gif.Width();
  FImageHeight = gif.Height();
  const int loops = gif.LoopCount();
  // No loop count (-1) plays once, 0 stays 0 and means endless, and a count is repeats after the
  // first pass, so 3 gives 4 passes.
  FNumIterations = loops < 0 ? 1 : loops == 0 ? 0 : loops + 1;
  FTransparent = gif.Transparent();
  FArea = gif.FrameArea();
  auto strip = std::make_shared<ThtPixmap>(gif.GetStripBitmap(FArea));
  for (int i = 0; i < FNumFrames; ++i) {
    TgfFrame f;
    f.frDisposalMethod = static_cast<TDisposalType>(gif.GetImageDisposal(i));
    f.frLeft = gif.GetImageLeft(i);
    f.frTop = gif.GetImageTop(i);
    f.frWidth = gif.GetImageWidth(i);
    f.frHeight = gif.GetImageHeight(i);
    // Hundredths of a second become milliseconds with a floor of 30: a delay of 1 gives 30, a
    // delay of 5 gives 50.
    f.frDelay = std::max(30, gif.GetImageDelay(i) * 10);
    FFrames.Add(f);
  }
  FCurrentFrame = 1;
  FCurrentIteration = 1;
  FWhole.reset();
  if (FNumFrames == 1) {
    // The strip of a single frame is the picture itself: held once, not copied.
    FBitmap = std::move(strip);
    // Left empty so that DecodedBytes() doesn't count the same pixels twice; Strip() returns the
    // bitmap for a single frame.
    FStrip = std::make_shared<ThtPixmap>();
    return;
  }
  FStrip = strip;
  // The picture's own bitmap shows frame 1.
  FBitmap = std::make_shared<ThtPixmap>(CutFrame(*strip, 0, FArea.Width(), FArea.Height()));
}

const ThtPixmap& TGIFImage::Bitmap() const {
  if (CoversScreen() || FNumFrames == 0) return *FBitmap;
  if (!FWhole) FWhole = std::make_shared<ThtPixmap>(OnScreen(*FBitmap));
  return *FWhole;
}

ThtPixmap TGIFImage::OnScreen(const ThtPixmap& part) const {
  // Black where no frame reaches (transparent when the GIF is), the frame over its area.
  ThtPixmap whole(FImageWidth, FImageHeight);
  ThtMask mask;
  // Starts transparent everywhere (1); the rows copied below replace that inside the area.
  if (FTransparent) mask = ThtMask(FImageWidth, FImageHeight, 1);
  const ThtMask* partMask = part.BitmapMask();
  for (int y = 0; y < part.Height(); ++y) {
    std::memcpy(whole.Row(FArea.Top + y) + FArea.Left, part.Row(y), static_cast<size_t>(part.Width()) * 4);
    if (FTransparent && partMask)
      std::memcpy(mask.Bits.data() + static_cast<size_t>(FArea.Top + y) * FImageWidth + FArea.Left,
                  partMask->Bits.data() + static_cast<size_t>(y) * partMask->Width, static_cast<size_t>(part.Width()));
  }
  if (FTransparent) {
    whole.SetBitmapMask(std::move(mask));
    whole.SetWithTransparentMask(true);
  }
  return whole;
}

ThtPixmap TGIFImage::FrameBitmap(int frame) const {
  // Frame 1 is already held as the bitmap, and a number out of range falls back to it.
  if (frame <= 1 || frame > FNumFrames) return Bitmap();
  const ThtPixmap part = CutFrame(*FStrip, frame - 1, FArea.Width(), FArea.Height());
  return CoversScreen() ? part : OnScreen(part);
}

void TGIFImage::SetIsTransparent(bool value) {
  FTransparent = value;
  if (value && !FBitmap->BitmapMask()) {
    FBitmap->SetBitmapMask(ThtMask(FBitmap->Width(), FBitmap->Height(), 0));
    FBitmap->SetWithTransparentMask(true);
    // The cached whole picture was composed without the new mask, so it has to be made again.
    FWhole.reset();
  }
}

ThtPixmap TGIFImage::TakeBitmap() {
  if (!CoversScreen()) {
    ThtPixmap whole = Bitmap();
    FWhole.reset();
    return whole;
  }
  // A bitmap shared with a copy stays with the copy.
  ThtPixmap taken = FBitmap.use_count() > 1 ? ThtPixmap(*FBitmap) : std::move(*FBitmap);
  // The pointer must never be null, because Bitmap(), Strip() and DecodedBytes() dereference it
  // unchecked.
  FBitmap = std::make_shared<ThtPixmap>();
  return taken;
}

int64_t TGIFImage::DecodedBytes() const {
  return FBitmap->DecodedBytes() + FStrip->DecodedBytes() + (FWhole ? FWhole->DecodedBytes() : 0);
}

void TGIFImage::SetAnimate(bool value) {
  if (value == FAnimate) return;
  FAnimate = value;
  if (value && FNumFrames > 1) {
    FCurrentInterval = std::max(1, FFrames.GetFrame(FCurrentFrame).frDelay);
    // Restarts the wait, so the frame now showing gets its full delay after a pause.
    FLastTime = ImageClockNow();
  }
}

void TGIFImage::SetCurrentFrame(int value) {
  if (value == FCurrentFrame) return;
  if (value > FNumFrames)
    FCurrentFrame = 1;
  else if (value < 1)
    FCurrentFrame = FNumFrames;
  else
    FCurrentFrame = value;
}

void TGIFImage::Draw(ICanvas& canvas, const CanvasRect& dest) {
  if (!FVisible || FNumFrames == 0) return;
  FStretchedRect = dest;
  const int w = FArea.Width(), h = FArea.Height();
  CanvasRect to = dest;
  if (!CoversScreen()) {
    // The black around the frames, then the area where it falls in the stretched picture.
    if (!FTransparent) {
      const int token = canvas.Save();
      canvas.SetBrush(TColor{0});
      canvas.FillRect(dest);
      canvas.Restore(token);
    }
    auto at = [](int from, int size, int v, int total) {
      // Scales an edge with rounding to nearest, in 64 bits so the product can't overflow: edge 25
      // of a 100-wide screen drawn 50 wide from 10 gives 10 + 2600 / 200 = 23.
      return static_cast<int>(from + (int64_t{v} * size * 2 + total) / (int64_t{total} * 2));
    };
    to = {at(dest.Left, dest.Width(), FArea.Left, FImageWidth), at(dest.Top, dest.Height(), FArea.Top, FImageHeight),
          at(dest.Left, dest.Width(), FArea.Right, FImageWidth),
          at(dest.Top, dest.Height(), FArea.Bottom, FImageHeight)};
    if (w <= 0 || h <= 0 || to.Width() <= 0 || to.Height() <= 0) return;
  }
  Strip().StretchDraw(canvas, to, {w * (FCurrentFrame - 1), 0, w * FCurrentFrame, h});
}

void TGIFImage::CheckTime(const std::function<void(const CanvasRect&)>& invalidate) {
  if (!FAnimate || FNumFrames == 0) return;  // nothing loaded: no frame to move to
  const uint32_t now = ImageClockNow();
  // Unsigned subtraction stays right when the 32-bit millisecond clock wraps: from 0xFFFFFFF0 to
  // 0x10 is 32 ms.
  if (now - FLastTime < static_cast<uint32_t>(FCurrentInterval)) return;
  FLastTime = now;
  // Reached only once the last frame's own delay has passed. With 2 iterations, the first arrival
  // here raises the count to 2 and wraps to frame 1, and the second stops playback.
  if (FCurrentFrame == FNumFrames) {
    if (FNumIterations > 0 && FCurrentIteration >= FNumIterations) {
      SetAnimate(false);  // the last frame stays
      return;
    }
    ++FCurrentIteration;
  }
  FCurrentFrame = FCurrentFrame % FNumFrames + 1;
  if (invalidate) invalidate(FStretchedRect);
  FCurrentInterval = std::max(1, FFrames.GetFrame(FCurrentFrame).frDelay);
}

}  // namespace tidewell::htmlview
