#pragma once

// A GIF89a writer for the imaging layer: one frame, 8 bits a pixel at most, LZW compressed.

#include <QByteArray>
#include <QImage>

namespace tidewell::gdiplus {

// The picture as a GIF89a file. The palette is the picture's own colours when it has 256 or fewer (a pixel
// that is at least half transparent counts as none and takes the palette's transparent entry), else 256
// colours chosen by median cut, each pixel taking the nearest. Empty for a picture GIF cannot hold (no pixels,
// or a side over 65535).
QByteArray EncodeGif(const QImage& AImage);

}  // namespace tidewell::gdiplus
