/*
 * Builds small SVG documents at compile time and hands their bytes to the resource registry by
 * name. RegisterGraphicsGlyphResources has to run before the glyphs can be looked up there.
 */
#include "graphics/drawing/vg_glyph_resources.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/resources.h"

namespace tidewell {

namespace {

// 16 x 16 drawings in dark grey strokes with round ends; they are drawn scaled into the button.
#define TW_GLYPH(path)                                                                                          \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"              \
  "<path d=\"" path "\" fill=\"none\" stroke=\"#333333\" stroke-width=\"2\" stroke-linecap=\"round\" "      \
  "stroke-linejoin=\"round\"/></svg>"

// The macro joins adjacent string literals, so its argument must itself be a literal. Each M
// starts a separate stroke, which gives two crossing diagonals here.
constexpr std::string_view kClose = TW_GLYPH("M3 3 L13 13 M13 3 L3 13");
constexpr std::string_view kDown = TW_GLYPH("M3 6 L8 11 L13 6");
constexpr std::string_view kUp = TW_GLYPH("M3 10 L8 5 L13 10");
constexpr std::string_view kRight = TW_GLYPH("M6 3 L11 8 L6 13");
constexpr std::string_view kLeft = TW_GLYPH("M10 3 L5 8 L10 13");

#undef TW_GLYPH

// Returns a view without copying. The glyph literals have static storage, so the bytes outlive any
// registry use, and the terminating zero is not counted.
std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

void RegisterGraphicsGlyphResources() {
  RegisterResource("VgGRAPHICSCLOSESVG", Bytes(kClose));
  RegisterResource("VgGRAPHICSDOWNSVG", Bytes(kDown));
  RegisterResource("VgGRAPHICSUPSVG", Bytes(kUp));
  RegisterResource("VgGRAPHICSRIGHTSVG", Bytes(kRight));
  RegisterResource("VgGRAPHICSLEFTSVG", Bytes(kLeft));
  RegisterResource("VgGRAPHICSEXPANDSVG", Bytes(kDown));
}

}  // namespace tidewell
