#pragma once

// The platform decoders of the viewer's raster pictures: PNG through libpng and JPEG through libjpeg(-turbo).
// Both libraries report errors by longjmp, so each decodes inside one function that holds no C++ object
// across the jump, with error handlers that return control there; every failure becomes "no picture". A
// header whose size exceeds the decoded-size limit or the caller's budget is refused before any pixel memory
// is taken.

#include <cstdint>
#include <span>

#include "htmlview/images/ht_pixmap.h"

namespace tidewell::htmlview {

// What the PNG said about transparency: none; one bit per pixel (a transparent colour or palette entries that
// are either fully transparent or opaque), which becomes a mask; or a real alpha channel.
enum class TPngTransparency { None, OneBit, Alpha };

// PNG of any colour type and depth (16-bit samples keep their high byte, interlacing undone). With one-bit
// transparency the result carries a mask (counted against the budget with the pixels); with alpha its alpha
// is defined.
TDecodeResult DecodePng(std::span<const uint8_t> data, ThtPixmap& out, TPngTransparency& transparency,
                        int64_t budget = kNoImageBudget);
// Baseline and progressive JPEG, greyscale, colour and CMYK (Adobe's inverted CMYK included); opaque.
TDecodeResult DecodeJpeg(std::span<const uint8_t> data, ThtPixmap& out, int64_t budget = kNoImageBudget);

}  // namespace tidewell::htmlview
