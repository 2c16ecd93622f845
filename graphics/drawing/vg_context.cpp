/*
 * Replays a stored vector path into a context's native path through the virtual Path calls,
 * flattening curves into lines because the interface has no native curve call.
 */
#include "graphics/drawing/vg_context.h"

#include <stdexcept>

namespace tidewell {

void* TVgGraphicsContext::ConvertToPath(const TVgGraphicsPath& APath, float Flatness) {
  void* path = CreatePath();
  const TVgGraphicsPathPoints& points = APath.PathData();
  TPointF current;
  for (size_t i = 0; i < points.size(); ++i) {
    const TVgGraphicsPathPoint& e = points[i];
    switch (e.Kind) {
      case gppMoveTo:
        PathOpen(path);
        PathMoveTo(path, e.Point);
        current = e.Point;
        break;
      case gppLineTo:
        PathLineTo(path, e.Point);
        current = e.Point;
        break;
      case gppCurveTo: {
        // A curve takes three consecutive entries: two control points and the end point. Its start
        // is not stored, hence the running current point.
        if (i + 2 >= points.size()) throw std::out_of_range("Curve entry without its two following points");
        const TVgGraphicsPathCubicBezier bez = {current, e.Point, points[i + 1].Point, points[i + 2].Point};
        const int n = VgCurvePointCount(bez, Flatness);
        if (n > 1) {
          for (const TPointF& p : TVgGraphicsPath::CreateBezier(bez, n)) PathLineTo(path, p);
        } else {
          PathLineTo(path, bez[3]);
        }
        current = bez[3];
        // Together with the loop's own increment this moves past all three entries.
        i += 2;
        break;
      }
      case gppClose:
        PathClose(path);
        break;
    }
  }
  return path;
}

}  // namespace tidewell
