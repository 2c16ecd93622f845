#pragma once

// The window system's part of the viewer's image loader: BMP pictures, icons and cursors through Qt's image
// readers, metafiles through the platform's metafile decoder. The viewer's init function installs them.

class QImage;

namespace tidewell::htmlview {

class ThtPixmap;

void InstallPlatformImageDecoders();

// The pixels of a 32-bit image (QImage::Format_ARGB32 or Format_RGB32) into a pixmap of its size.
void CopyPixels(const QImage& argb, ThtPixmap& out);

}  // namespace tidewell::htmlview
