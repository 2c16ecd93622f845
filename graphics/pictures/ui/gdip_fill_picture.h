#pragma once

// The gradient fill's pictures are GDI+ pictures: the fill makes them through the factory this installs.

namespace tidewell {

// Installs the factory (InitGraphicsUiLibrary does); RemoveGDIPFillPictures puts the fill back to pictures
// that keep their bytes and draw nothing.
void InstallGDIPFillPictures();
void RemoveGDIPFillPictures();

}  // namespace tidewell
