#pragma once

// SVG path data ("d"): commands with implicit repetition, relative forms, smooth and quadratic curves (the
// quadratics raised exactly to cubics) and elliptical arcs (as cubic segments of at most a quarter turn),
// replayed into one vector path per subpath.

#include <memory>
#include <string_view>
#include <vector>

#include "graphics/drawing/vg_path.h"

namespace tidewell {

// The paths of one SVG element, owned.
using TVgGraphicsSVGElementPathList = std::vector<std::unique_ptr<TVgGraphicsPath>>;

// Appends the paths of the path data to APaths; each move starts a new path. Data in error is drawn up to
// the command in error, as SVG's error rule says: a command whose numbers run short or do not parse, a
// character that is not part of the grammar, or data that does not begin with a move. True when the whole
// text was read without error.
bool SvgParsePathData(std::string_view AData, TVgGraphicsSVGElementPathList& APaths);

// Appends the elliptical arc from AStart to AEnd (radii, x-axis rotation in degrees, the two flags) to APath
// as cubic segments, each of at most a quarter turn: nothing when the end points are equal, a line when a
// radius is 0, and radii too small for the end points grown until they just reach. The path gets a move to
// AStart when it is empty, else a line to it unless it ends there.
void SvgAddArc(TVgGraphicsPath& APath, TPointF AStart, float ARadiusX, float ARadiusY, float ARotation, bool ALargeArc,
               bool ASweep, TPointF AEnd);

}  // namespace tidewell
