#pragma once

// The SVG artwork of the drawing API's glyph buttons, registered with the program's resource registry under
// "VgGRAPHICSCLOSESVG" (a cross), "VgGRAPHICSDOWNSVG", "VgGRAPHICSUPSVG", "VgGRAPHICSRIGHTSVG",
// "VgGRAPHICSLEFTSVG" (chevrons) and "VgGRAPHICSEXPANDSVG" (the downward chevron again).

namespace tidewell {

void RegisterGraphicsGlyphResources();

}  // namespace tidewell
