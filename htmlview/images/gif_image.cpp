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

TGIFImage::TGIFImage(const TGIFImage& s)
    : FAnimated(s.FAnimated), FImageWidth(s.FImageWidth), FImageHeight(s.FImageHeight), FNumFrames(s.FNumFrames),
      FNumIterations(s.FNumIterations), FTransparent(s.FTransparent), FVisible(s.FVisible), FAnimate(false),
      FBitmap(s.FBitmap), FStrip(s.FStrip), FFrames(s.FFrames), FIsCopy(true) {}

void TGIFImage::LoadFromStream(std::span<const uint8_t> stream) {
  TGif gif;
  gif.LoadFromStream(stream);
  FNumFrames = gif.ImageCount();
  FAnimated = FNumFrames > 1;
  FImageWidth = gif.Width();
  FImageHeight = gif.Height();
  const int loops = gif.LoopCount();
  FNumIterations = loops < 0 ? 1 : loops == 0 ? 0 : loops + 1;
  FTransparent = gif.Transparent();
  ThtPixmap strip = gif.GetStripBitmap();
  for (int i = 0; i < FNumFrames; ++i) {
    TgfFrame f;
    f.frDisposalMethod = static_cast<TDisposalType>(gif.GetImageDisposal(i));
    f.frLeft = gif.GetImageLeft(i);
    f.frTop = gif.GetImageTop(i);
    f.frWidth = gif.GetImageWidth(i);
    f.frHeight = gif.GetImageHeight(i);
    f.frDelay = std::max(30, gif.GetImageDelay(i) * 10);
    FFrames.Add(f);
  }
  FCurrentFrame = 1;
  FCurrentIteration = 1;
  if (FNumFrames == 1) {
    // The strip of a single frame is the picture itself: held once, not copied.
    FBitmap = std::move(strip);
    FStrip = ThtPixmap();
    return;
  }
  FStrip = std::move(strip);
  // The picture's own bitmap shows frame 1.
  FBitmap.SetSize(FImageWidth, FImageHeight);
  for (int y = 0; y < FImageHeight; ++y)
    std::memcpy(FBitmap.Row(y), FStrip.Row(y), static_cast<size_t>(FImageWidth) * 4);
  if (const ThtMask* m = FStrip.BitmapMask()) {
    ThtMask first(FImageWidth, FImageHeight, 1);
    for (int y = 0; y < FImageHeight; ++y)
      std::memcpy(first.Bits.data() + static_cast<size_t>(y) * FImageWidth,
                  m->Bits.data() + static_cast<size_t>(y) * m->Width, static_cast<size_t>(FImageWidth));
    FBitmap.SetBitmapMask(std::move(first));  // first, so that switching transparency on makes no mask of its own
    FBitmap.SetWithTransparentMask(true);
  }
}

void TGIFImage::SetAnimate(bool value) {
  if (value == FAnimate) return;
  FAnimate = value;
  if (value && FNumFrames > 1) {
    FCurrentInterval = std::max(1, FFrames.GetFrame(FCurrentFrame).frDelay);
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
  const int w = FImageWidth, h = FImageHeight;
  Strip().StretchDraw(canvas, dest, {w * (FCurrentFrame - 1), 0, w * FCurrentFrame, h});
}

void TGIFImage::CheckTime(const std::function<void(const CanvasRect&)>& invalidate) {
  if (!FAnimate) return;
  const uint32_t now = ImageClockNow();
  if (now - FLastTime < static_cast<uint32_t>(FCurrentInterval)) return;
  FLastTime = now;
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
