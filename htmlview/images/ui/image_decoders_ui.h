#pragma once

// The window system's part of the viewer's image loader: BMP pictures, icons and cursors through Qt's image
// readers, metafiles through the platform's metafile decoder. The viewer's init function installs them.

namespace tidewell::htmlview {

void InstallPlatformImageDecoders();

}  // namespace tidewell::htmlview
