#pragma once

// The platform decoders of the viewer's raster pictures: PNG through libpng and JPEG through libjpeg(-turbo).
// Both libraries report errors by longjmp, so each decodes inside one function that holds no C++ object
// across the jump, with error handlers that return control there; every failure becomes "no picture". A
// header whose size exceeds the decoded-size limit is refused before any pixel memory is taken.

#include <cstdint>
#include <span>

#include "htmlview/images/ht_pixmap.h"

namespace tidewell::htmlview {

// What the PNG said about transparency: none; one bit per pixel (a transparent colour or palette entries that
// are either fully transparent or opaque), which becomes a mask; or a real alpha channel.
enum class TPngTransparency { None, OneBit, Alpha };

// PNG of any colour type and depth (16-bit samples keep their high byte, interlacing undone). With one-bit
// transparency the result carries a mask; with alpha its alpha is defined.
bool DecodePng(std::span<const uint8_t> data, ThtPixmap& out, TPngTransparency& transparency);
// Baseline and progressive JPEG, greyscale, colour and CMYK (Adobe's inverted CMYK included); opaque.
bool DecodeJpeg(std::span<const uint8_t> data, ThtPixmap& out);

}  // namespace tidewell::htmlview
