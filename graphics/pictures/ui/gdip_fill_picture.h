#pragma once

// The gradient fill's pictures are GDI+ pictures: the fill makes them through the factory this installs.
// The same adapter lets a button or a caption draw a picture a container holds, without copying it.

#include <memory>

#include "graphics/fill/gdip_fill.h"

namespace tidewell {

class TVgGDIPPicture;

// Installs the factory (InitGraphicsUiLibrary does); RemoveGDIPFillPictures puts the fill back to pictures
// that keep their bytes and draw nothing.
void InstallGDIPFillPictures();
void RemoveGDIPFillPictures();

// The fill-picture face of a picture someone else owns; it must not outlive that picture.
std::unique_ptr<IGDIPFillPicture> NewGDIPFillPictureView(TVgGDIPPicture& APicture);

}  // namespace tidewell
