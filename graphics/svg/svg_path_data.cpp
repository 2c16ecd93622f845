/*
 * Replays SVG path data into vector paths and turns elliptical arcs into cubic curves.
 * SvgParsePathData cuts the text at its command letters, has the tokenizer split what lies between
 * them, and hands each full set of numbers to a TPathReplay, which carries the current point,
 * subpath start and last control point from one command to the next. A move has to come first,
 * because the other commands draw into the last path of the caller's list. An error ends the
 * reading, and paths drawn before it stay in the list.
 */
#include "graphics/svg/svg_path_data.h"

#include <cmath>
#include <string>

#include "graphics/svg/svg_values.h"

namespace tidewell {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The letter e is not among them, so an exponent such as 1e3 is not cut in two.
constexpr std::string_view kCommands = "MmLlHhVvCcSsQqTtAaZz";

bool IsCommand(char c) {
  return kCommands.find(c) != std::string_view::npos;
}

// Numbers each command takes per repetition.
size_t ArgumentCount(char c) {
  // Setting bit 0x20 folds an ASCII letter to lower case; m, l and t take the default.
  switch (c | 0x20) {
    case 'a':
      return 7;
    case 'c':
      return 6;
    case 'q':
    case 's':
      return 4;
    case 'h':
    case 'v':
      return 1;
    case 'z':
      return 0;
    default:
      return 2;
  }
}

// The angle of (x, y) counted from 0 up to a full turn: (0, -1) gives 3/2 pi, where atan2 gives
// -pi/2.
double AngleOf(double x, double y) {
  double a = std::atan2(y, x);
  if (a < 0) a += 2 * kPi;
  return a;
}

// Refers to the caller's list, which must outlive it; its points are absolute, whichever form the
// commands have.
class TPathReplay {
 public:
  explicit TPathReplay(TVgGraphicsSVGElementPathList& APaths) : FPaths(APaths) {}

  // One repetition of a command with its numbers; false for numbers SVG does not allow (arc flags).
  bool Run(char ACommand, const double* v) {
    const bool relative = ACommand >= 'a';
    const TPointF origin = relative ? FCurrent : TPointF{};
    auto at = [&](int i) {
      return TPointF{static_cast<float>(origin.X + v[i]), static_cast<float>(origin.Y + v[i + 1])};
    };
    const char c = static_cast<char>(ACommand & ~0x20);
    if (c == 'M') {
      FPaths.push_back(std::make_unique<TVgGraphicsPath>());
      FCurrent = FStart = at(0);
      FPaths.back()->MoveTo(FCurrent);
      FNeedMove = false;
      FPrevious = ACommand;
      return true;
    }
    TVgGraphicsPath* path = Active();
    switch (c) {
      case 'L':
        FCurrent = at(0);
        path->LineTo(FCurrent);
        break;
      case 'H':
        // Only X changes: from (2, 3), "h5" goes to (7, 3) and "H5" to (5, 3).
        FCurrent.X = static_cast<float>(origin.X + v[0]);
        path->LineTo(FCurrent);
        break;
      case 'V':
        FCurrent.Y = static_cast<float>(origin.Y + v[0]);
        path->LineTo(FCurrent);
        break;
      case 'C': {
        const TPointF c1 = at(0), c2 = at(2), end = at(4);
        path->CurveTo(c1, c2, end);
        FControl = c2;
        FCurrent = end;
        break;
      }
      case 'S': {
        const TPointF c1 = Reflected("CcSs"), c2 = at(0), end = at(2);
        path->CurveTo(c1, c2, end);
        FControl = c2;
        FCurrent = end;
        break;
      }
      case 'Q':
        Quadratic(path, at(0), at(2));
        break;
      case 'T':
        Quadratic(path, Reflected("QqTt"), at(0));
        break;
      case 'A': {
        if ((v[3] != 0 && v[3] != 1) || (v[4] != 0 && v[4] != 1)) return false;
        const TPointF end = at(5);
        SvgAddArc(*path, FCurrent, static_cast<float>(std::fabs(v[0])), static_cast<float>(std::fabs(v[1])),
                  static_cast<float>(v[2]), v[3] != 0, v[4] != 0, end);
        FCurrent = end;
        break;
      }
      case 'Z':
        path->ClosePath();
        // A relative command after the close counts from here. The move itself waits in FNeedMove,
        // so data that ends in a close gets no stray point.
        FCurrent = FStart;
        // A command after a close starts its subpath at the closed one's start.
        FNeedMove = true;
        break;
    }
    FPrevious = ACommand;
    return true;
  }

 private:
  // A subpath begun after a close without a move of its own goes into the same path object.
  TVgGraphicsPath* Active() {
    TVgGraphicsPath* path = FPaths.back().get();
    if (FNeedMove) {
      path->MoveTo(FCurrent);
      FNeedMove = false;
    }
    return path;
  }

  // The control point reflected about the current point when the previous command was one of AKinds, else
  // the current point itself.
  TPointF Reflected(std::string_view AKinds) const {
    if (FPrevious == 0 || AKinds.find(FPrevious) == std::string_view::npos) return FCurrent;
    // With the current point (10, 10) and the last control point (8, 6) this gives (12, 14).
    return {2 * FCurrent.X - FControl.X, 2 * FCurrent.Y - FControl.Y};
  }

  // The quadratic from the current point through AControl to AEnd as the cubic with the same curve.
  void Quadratic(TVgGraphicsPath* APath, TPointF AControl, TPointF AEnd) {
    const TPointF p0 = FCurrent;
    // Each cubic control point lies two thirds of the way from its end point to AControl: from (0,
    // 0) through (3, 3) to (6, 0) they are (2, 2) and (4, 2).
    const TPointF c1{p0.X + 2.0f / 3 * (AControl.X - p0.X), p0.Y + 2.0f / 3 * (AControl.Y - p0.Y)};
    const TPointF c2{AEnd.X + 2.0f / 3 * (AControl.X - AEnd.X), AEnd.Y + 2.0f / 3 * (AControl.Y - AEnd.Y)};
    APath->CurveTo(c1, c2, AEnd);
    // The quadratic's own control point is kept, not c2, since a following T reflects that one.
    FControl = AControl;
    FCurrent = AEnd;
  }

  TVgGraphicsSVGElementPathList& FPaths;
  TPointF FCurrent, FStart, FControl;
  char FPrevious = 0;
  bool FNeedMove = false;
};

}  // namespace

bool SvgParsePathData(std::string_view AData, TVgGraphicsSVGElementPathList& APaths) {
  TPathReplay replay(APaths);
  size_t pos = 0;
  while (pos < AData.size() && SvgIsSpace(AData[pos])) ++pos;
  if (pos == AData.size()) return true;
  // Path data must begin with a move.
  if (AData[pos] != 'M' && AData[pos] != 'm') return false;
  while (pos < AData.size()) {
    const char command = AData[pos];
    if (!IsCommand(command)) return false;
    size_t next = pos + 1;
    while (next < AData.size() && !IsCommand(AData[next])) ++next;
    const std::string_view text = AData.substr(pos + 1, next - pos - 1);
    size_t stopped = 0;
    const std::vector<std::string> tokens = SvgTokenizeNumbers(text, &stopped);
    // Numbers before a bad character are still drawn; the error is returned after them.
    bool wellFormed = stopped == text.size();
    const size_t count = ArgumentCount(command);
    if (count == 0) {
      replay.Run(command, nullptr);
      if (!tokens.empty() || !wellFormed) return false;
    } else {
      if (tokens.empty()) return false;
      double values[7];
      char repeated = command;
      size_t i = 0;
      // The rest of a token whose first digit was taken as an arc flag.
      std::string_view carry;
      while (i < tokens.size() || !carry.empty()) {
        for (size_t k = 0; k < count; ++k) {
          std::string_view token = carry;
          if (token.empty()) {
            // An incomplete set is not drawn, but the full ones before it are: "L1 2 3" draws the
            // line to (1, 2), then fails.
            if (i >= tokens.size()) return false;
            token = tokens[i++];
          }
          carry = {};
          // Arc flags are single digits and may be written without separators ("a5 5 0 0110 10").
          if ((command | 0x20) == 'a' && (k == 3 || k == 4) && token.size() > 1 &&
              (token[0] == '0' || token[0] == '1')) {
            // For "0110 10" the first flag takes 0 and leaves "110", the second takes 1 and leaves
            // "10", which becomes x; the next token is y. The views point into tokens, which must
            // stay unchanged meanwhile.
            carry = token.substr(1);
            token = token.substr(0, 1);
          }
          if (!SvgTryNumber(token, values[k])) return false;
        }
        if (!replay.Run(repeated, values)) return false;
        // The further coordinate pairs of a move are lines.
        if (repeated == 'M') repeated = 'L';
        if (repeated == 'm') repeated = 'l';
      }
      if (!wellFormed) return false;
    }
    pos = next;
  }
  return true;
}

void SvgAddArc(TVgGraphicsPath& APath, TPointF AStart, float ARadiusX, float ARadiusY, float ARotation, bool ALargeArc,
               bool ASweep, TPointF AEnd) {
  // Equal end points would also make the divisor for q zero.
  if (AStart == AEnd) return;
  for (float v : {AStart.X, AStart.Y, AEnd.X, AEnd.Y, ARadiusX, ARadiusY, ARotation})
    if (!std::isfinite(v)) return;
  auto startAt = [&](TPointF P) {
    if (APath.Count() == 0)
      APath.MoveTo(P);
    else if (!(APath.LastPoint() == P))
      APath.LineTo(P);
  };
  double rx = std::fabs(ARadiusX), ry = std::fabs(ARadiusY);
  if (rx == 0 || ry == 0) {
    startAt(AStart);
    APath.LineTo(AEnd);
    return;
  }
  const double x1 = AStart.X, y1 = AStart.Y, x2 = AEnd.X, y2 = AEnd.Y;
  const double phi = ARotation * kPi / 180, cphi = std::cos(phi), sphi = std::sin(phi);
  const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
  // Half the chord, turned into the ellipse's own axes; the start is (x1p, y1p) from the chord's
  // midpoint and the end its negative.
  const double x1p = cphi * dx + sphi * dy, y1p = -sphi * dx + cphi * dy;
  double q = 0;
  // Negative when the ellipse cannot span the end points: radii 5 for a chord of 20 along x give
  // 625 - 2500 = -1875, so both radii grow by sqrt(1 + 3) = 2.
  const double n = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  if (n >= 0) {
    // Two centres fit the end points; the flags choose between them.
    const double s = ALargeArc == ASweep ? -1 : 1;
    q = s * std::sqrt(n / (rx * rx * y1p * y1p + ry * ry * x1p * x1p));
  } else {
    // Radii too small to reach: grown until the centre lies midway between the end points.
    const double grow = std::sqrt(1 - n / (rx * rx * ry * ry));
    rx *= grow;
    ry *= grow;
  }
  const double cxp = q * rx * y1p / ry, cyp = -q * ry * x1p / rx;
  const double cx = cphi * cxp - sphi * cyp + (x1 + x2) / 2, cy = sphi * cxp + cphi * cyp + (y1 + y2) / 2;
  const double theta1 = AngleOf((x1p - cxp) / rx, (y1p - cyp) / ry);
  double delta = AngleOf((-x1p - cxp) / rx, (-y1p - cyp) / ry) - theta1;
  if (delta < 0) delta += 2 * kPi;
  // Without sweep the arc runs the other way round: a quarter turn becomes minus three quarters.
  if (!ASweep && delta > 0) delta -= 2 * kPi;
  if (ASweep && delta < 0) delta += 2 * kPi;
  // Overflow in the squares can leave no usable angle, and converting one to int below would be
  // undefined.
  if (!std::isfinite(delta)) return;
  // The small allowance keeps rounding from adding a segment to an exact quarter turn; the minimum
  // of 1 avoids dividing by zero.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (kPi / 2) - 1e-9)));
  const double step = delta / segments;
  // Scales the tangents to control-point distance, about 0.5523 for a quarter turn; it is negative
  // when step is, so the same formulas serve both directions.
  const double k = 4.0 / 3 * std::tan(step / 4);
  auto E = [&](double t) {
    return TPointF{static_cast<float>(cx + rx * cphi * std::cos(t) - ry * sphi * std::sin(t)),
                   static_cast<float>(cy + rx * sphi * std::cos(t) + ry * cphi * std::sin(t))};
  };
  auto dE = [&](double t) {
    return std::pair{-rx * cphi * std::sin(t) - ry * sphi * std::cos(t),
                     -rx * sphi * std::sin(t) + ry * cphi * std::cos(t)};
  };
  TPointF P = AStart;
  startAt(P);
  double a = theta1;
  for (int i = 0; i < segments; ++i) {
    const double b = a + step;
    const auto [dax, day] = dE(a);
    const auto [dbx, dby] = dE(b);
    // The last segment ends exactly on the end point, whatever the rounding of the angles.
    const TPointF end = i == segments - 1 ? AEnd : E(b);
    APath.CurveTo({static_cast<float>(P.X + k * dax), static_cast<float>(P.Y + k * day)},
                  {static_cast<float>(end.X - k * dbx), static_cast<float>(end.Y - k * dby)}, end);
    P = end;
    a = b;
  }
}

}  // namespace tidewell
