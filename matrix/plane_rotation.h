#pragma once

// Givens plane rotations. The appliers (one rotation, sequences over neighbouring rows or columns) are the
// kernels of kernel_dispatch.h; this is the generator that the singular value decomposition feeds them with.

namespace tidewell {

// c, s and r with [c s; -s c] x (f, g) = (r, 0) and c * c + s * s = 1, computed without overflow or harmful
// underflow. g = 0 gives (1, 0, f); f = 0 gives (0, 1, g). When |f| > |g| the sign is chosen so that c > 0.
void GeneratePlaneRot(double& c, double& s, double& r, double f, double g);

}  // namespace tidewell
