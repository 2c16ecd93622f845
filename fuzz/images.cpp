// Any bytes as a picture for the viewer's image loader (GIF through our decoder and strip, PNG and JPEG
// through their libraries), with each transparency asked for; nothing may escape and no read may leave a
// buffer. Animated results are played for a few frames on a fake clock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "htmlview/images/ht_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell::htmlview;
  static uint32_t now = 0;
  static const bool initialised = [] {
    SetImageClock([] { return now; });
    return true;
  }();
  (void)initialised;
  const std::span<const uint8_t> bytes(Data, Size);
  for (ThtImageTransparency asked : {itrNone, itrIntrinsic, itrLLCorner}) {
    ThtImageTransparency tr = asked;
    std::unique_ptr<ThtImage> image = LoadImageStream(bytes, tr);
    if (!image) continue;
    (void)image->Mask();
    if (auto* gif = dynamic_cast<ThtGifImage*>(image.get())) {
      gif->SetAnimate(true);
      for (int i = 0; i < 5; ++i) {
        now += 1000;
        gif->Gif().CheckTime({});
      }
    }
  }
  return 0;
}
