// The pixel formats a caller's pixels come in (bitmaps made from the caller's pixels, LockBits), each laid out
// as the format defines it: rows of whole bytes, the first pixel of a byte in its most significant bits for the
// 1- and 4-bit indexed formats, 16-bit values little-endian, colour channels in the order blue, green, red,
// alpha (bytes for the 24- and 32-bit formats, 16-bit words for the 48- and 64-bit ones).

#include <algorithm>
#include <cstring>

#include "graphics/gdiplus/flat_internal.h"

namespace tidewell::gdiplus {

namespace {

std::uint16_t Load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void Store16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
// A channel of n bits spread over 8 bits (the top bits repeated below), and back (the top n bits).
int Widen5(unsigned v) {
  return static_cast<int>((v << 3) | (v >> 2));
}
int Widen6(unsigned v) {
  return static_cast<int>((v << 2) | (v >> 4));
}
// 16-bit channels: an 8-bit value v is v * 257; the way back rounds to the nearest 8-bit value.
int Narrow16(unsigned v) {
  return static_cast<int>((v * 255 + 32767) / 65535);
}
unsigned Widen8(int v) {
  return static_cast<unsigned>(v) * 257;
}
// The grey of a colour, weighted as the eye sees it (red 11, green 16, blue 5 in 32).
unsigned Grey16(QRgb c) {
  return Widen8((qRed(c) * 11 + qGreen(c) * 16 + qBlue(c) * 5) / 32);
}

}  // namespace

int CallerPixelBits(PixelFormat format) {
  switch (format) {
    case PixelFormats::Indexed1:
    case PixelFormats::Indexed4:
    case PixelFormats::Indexed8:
    case PixelFormats::GrayScale16:
    case PixelFormats::RGB555:
    case PixelFormats::RGB565:
    case PixelFormats::ARGB1555:
    case PixelFormats::RGB24:
    case PixelFormats::RGB32:
    case PixelFormats::ARGB32:
    case PixelFormats::PARGB32:
    case PixelFormats::RGB48:
    case PixelFormats::ARGB64:
    case PixelFormats::PARGB64:
      return static_cast<int>((format >> 8) & 0xFF);  // the format's value carries its bits per pixel
    default:
      return 0;
  }
}

bool IsIndexedPixelFormat(PixelFormat format) {
  return format == PixelFormats::Indexed1 || format == PixelFormats::Indexed4 || format == PixelFormats::Indexed8;
}

std::int32_t CallerRowBytes(PixelFormat format, std::int32_t width) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(width) * CallerPixelBits(format) + 7) / 8);
}

std::int32_t CallerStride(PixelFormat format, std::int32_t width) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(width) * CallerPixelBits(format) + 31) / 32 * 4);
}

std::vector<ARGB> DefaultPalette(PixelFormat format, std::uint32_t* flags) {
  // The sixteen colours of the standard palette: black, the eight dark colours, grey and silver, the light ones.
  static constexpr ARGB kSixteen[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                        0xFF008080, 0xFF808080, 0xFFC0C0C0, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                        0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
  std::vector<ARGB> p;
  std::uint32_t f = 0;
  if (format == PixelFormats::Indexed1) {
    p = {0xFF000000, 0xFFFFFFFF};
    f = PaletteFlags::GrayScale;
  } else if (format == PixelFormats::Indexed4) {
    p.assign(std::begin(kSixteen), std::end(kSixteen));
    f = PaletteFlags::Halftone;
  } else if (format == PixelFormats::Indexed8) {
    // The halftone palette: the sixteen, 24 free entries (black), and the 6 x 6 x 6 colour cube.
    p.assign(std::begin(kSixteen), std::end(kSixteen));
    p.resize(40, 0xFF000000);
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          p.push_back(0xFF000000u | static_cast<ARGB>(r * 0x33) << 16 | static_cast<ARGB>(g * 0x33) << 8 |
                      static_cast<ARGB>(b * 0x33));
    f = PaletteFlags::Halftone;
  }
  if (flags != nullptr) *flags = f;
  return p;
}

std::uint8_t NearestPaletteIndex(const std::vector<ARGB>& palette, QRgb premultiplied) {
  const QRgb c = qUnpremultiply(premultiplied);
  int best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
    const ARGB e = palette[i];
    const long da = qAlpha(c) - static_cast<long>(e >> 24), dr = qRed(c) - static_cast<long>((e >> 16) & 0xFF),
               dg = qGreen(c) - static_cast<long>((e >> 8) & 0xFF), db = qBlue(c) - static_cast<long>(e & 0xFF);
    const long d = da * da + dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return static_cast<std::uint8_t>(best);
}

void UnpackIndices(const std::uint8_t* row, PixelFormat format, std::int32_t width, std::uint8_t* indices) {
  const int bits = CallerPixelBits(format);
  for (std::int32_t x = 0; x < width; ++x) {
    if (bits == 8) {
      indices[x] = row[x];
    } else {
      const int perByte = 8 / bits, shift = 8 - bits * (x % perByte + 1);
      indices[x] = static_cast<std::uint8_t>((row[x / perByte] >> shift) & ((1 << bits) - 1));
    }
  }
}

void PackIndices(const std::uint8_t* indices, PixelFormat format, std::int32_t width, std::uint8_t* row) {
  const int bits = CallerPixelBits(format);
  if (bits == 8) {
    std::memcpy(row, indices, static_cast<std::size_t>(width));
    return;
  }
  const int perByte = 8 / bits, mask = (1 << bits) - 1;
  for (std::int32_t x = 0; x < width; ++x) {
    const int shift = 8 - bits * (x % perByte + 1);
    std::uint8_t& byte = row[x / perByte];
    byte = static_cast<std::uint8_t>((byte & ~(mask << shift)) | ((indices[x] & mask) << shift));
  }
}

QImage::Format StoreFormat(PixelFormat format) {
  return format == PixelFormats::ARGB32 || format == PixelFormats::ARGB64 || format == PixelFormats::ARGB1555
             ? QImage::Format_ARGB32
             : QImage::Format_ARGB32_Premultiplied;
}

QImage PremultipliedCopy(const QImage& img) {
  return img.format() == QImage::Format_ARGB32_Premultiplied ? img.copy()
                                                             : img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void UnpackColors(const std::uint8_t* row, PixelFormat format, std::int32_t width, QRgb* out, bool straight) {
  for (std::int32_t x = 0; x < width; ++x) {
    QRgb c = 0;
    bool premultiplied = false;  // whether c is premultiplied (else straight)
    switch (format) {
      case PixelFormats::GrayScale16: {
        const int g = Narrow16(Load16(row + 2 * x));
        c = qRgb(g, g, g);
        break;
      }
      case PixelFormats::RGB555: {
        const unsigned v = Load16(row + 2 * x);
        c = qRgb(Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
        break;
      }
      case PixelFormats::RGB565: {
        const unsigned v = Load16(row + 2 * x);
        c = qRgb(Widen5((v >> 11) & 31), Widen6((v >> 5) & 63), Widen5(v & 31));
        break;
      }
      case PixelFormats::ARGB1555: {
        const unsigned v = Load16(row + 2 * x);
        c = qRgba(Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31), (v & 0x8000) ? 255 : 0);
        break;
      }
      case PixelFormats::RGB24: {
        const std::uint8_t* p = row + 3 * x;
        c = qRgb(p[2], p[1], p[0]);
        break;
      }
      case PixelFormats::RGB32: {
        const std::uint8_t* p = row + 4 * x;
        c = qRgb(p[2], p[1], p[0]);
        break;
      }
      case PixelFormats::ARGB32: {
        const std::uint8_t* p = row + 4 * x;
        c = qRgba(p[2], p[1], p[0], p[3]);
        break;
      }
      case PixelFormats::PARGB32: {
        const std::uint8_t* p = row + 4 * x;
        // A channel above its alpha is no premultiplied colour: it is held at the alpha.
        const int a = p[3];
        c = qRgba(std::min<int>(p[2], a), std::min<int>(p[1], a), std::min<int>(p[0], a), a);
        premultiplied = true;
        break;
      }
      case PixelFormats::RGB48: {
        const std::uint8_t* p = row + 6 * x;
        c = qRgb(Narrow16(Load16(p + 4)), Narrow16(Load16(p + 2)), Narrow16(Load16(p)));
        break;
      }
      case PixelFormats::ARGB64:
      case PixelFormats::PARGB64: {
        const std::uint8_t* p = row + 8 * x;
        QRgba64 w = QRgba64::fromRgba64(Load16(p + 4), Load16(p + 2), Load16(p), Load16(p + 6));
        if (format == PixelFormats::PARGB64) {
          const quint16 a = w.alpha();
          w = QRgba64::fromRgba64(std::min(w.red(), a), std::min(w.green(), a), std::min(w.blue(), a), a);
        }
        // Converted at 16 bits, then narrowed: the conversion loses nothing to the 8-bit rounding.
        if (format == PixelFormats::ARGB64 && !straight) {
          w = w.premultiplied();
          premultiplied = true;
        } else if (format == PixelFormats::PARGB64 && straight) {
          w = w.unpremultiplied();
        } else {
          premultiplied = format == PixelFormats::PARGB64;
        }
        c = qRgba(Narrow16(w.red()), Narrow16(w.green()), Narrow16(w.blue()), Narrow16(w.alpha()));
        break;
      }
      default:
        break;
    }
    if (straight)
      out[x] = premultiplied ? qUnpremultiply(c) : c;
    else
      out[x] = premultiplied ? c : qPremultiply(c);
  }
}

void PackColors(const QRgb* in, PixelFormat format, std::int32_t width, std::uint8_t* row, bool straight) {
  for (std::int32_t x = 0; x < width; ++x) {
    // The formats without alpha keep the colour itself (the alpha dropped), as do the straight-alpha ones.
    const QRgb c = straight ? in[x] : qUnpremultiply(in[x]);
    switch (format) {
      case PixelFormats::GrayScale16:
        Store16(row + 2 * x, Grey16(c));
        break;
      case PixelFormats::RGB555:
        Store16(row + 2 * x, (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3);
        break;
      case PixelFormats::RGB565:
        Store16(row + 2 * x, (qRed(c) >> 3) << 11 | (qGreen(c) >> 2) << 5 | qBlue(c) >> 3);
        break;
      case PixelFormats::ARGB1555:
        // Half opaque or more counts as opaque.
        Store16(row + 2 * x,
                (qAlpha(c) >= 128 ? 0x8000u : 0u) | (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3);
        break;
      case PixelFormats::RGB24: {
        std::uint8_t* p = row + 3 * x;
        p[0] = static_cast<std::uint8_t>(qBlue(c));
        p[1] = static_cast<std::uint8_t>(qGreen(c));
        p[2] = static_cast<std::uint8_t>(qRed(c));
        break;
      }
      case PixelFormats::RGB32:
      case PixelFormats::ARGB32:
      case PixelFormats::PARGB32: {
        const QRgb v = format == PixelFormats::PARGB32 ? (straight ? qPremultiply(c) : in[x])
                       : format == PixelFormats::RGB32 ? (c | 0xFF000000u)
                                                       : c;
        std::uint8_t* p = row + 4 * x;
        p[0] = static_cast<std::uint8_t>(qBlue(v));
        p[1] = static_cast<std::uint8_t>(qGreen(v));
        p[2] = static_cast<std::uint8_t>(qRed(v));
        p[3] = static_cast<std::uint8_t>(qAlpha(v));
        break;
      }
      case PixelFormats::RGB48: {
        std::uint8_t* p = row + 6 * x;
        Store16(p, Widen8(qBlue(c)));
        Store16(p + 2, Widen8(qGreen(c)));
        Store16(p + 4, Widen8(qRed(c)));
        break;
      }
      case PixelFormats::ARGB64:
      case PixelFormats::PARGB64: {
        QRgba64 w;
        if (format == PixelFormats::ARGB64)
          w = QRgba64::fromRgba64(Widen8(qRed(c)), Widen8(qGreen(c)), Widen8(qBlue(c)), Widen8(qAlpha(c)));
        else if (straight)  // premultiplied at 16 bits, from the colour kept
          w = QRgba64::fromRgba64(Widen8(qRed(c)), Widen8(qGreen(c)), Widen8(qBlue(c)), Widen8(qAlpha(c)))
                  .premultiplied();
        else
          w = QRgba64::fromRgba64(Widen8(qRed(in[x])), Widen8(qGreen(in[x])), Widen8(qBlue(in[x])),
                                  Widen8(qAlpha(in[x])));
        std::uint8_t* p = row + 8 * x;
        Store16(p, w.blue());
        Store16(p + 2, w.green());
        Store16(p + 4, w.red());
        Store16(p + 6, w.alpha());
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace tidewell::gdiplus
