#pragma once

// The handle types of our flat layer and what the implementation files share. Qt lives here only.

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <QStringList>
#include <QTransform>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "graphics/gdiplus/flat.h"

namespace tidewell {
class QPainterCanvas;
}

namespace tidewell::gdiplus {

struct GpMatrix {
  QTransform m;
};

// A path as a pen strokes it: Qt's figures, each begun by a move, and a flag a figure (in the order of the moves)
// for whether it is closed; figures past the flags are open. Only a close flag closes a figure: one that merely
// comes back to its start point keeps both its ends and their caps, where Qt's stroker would join them.
struct StrokedPath {
  QPainterPath path;
  std::vector<bool> closed;
};

// Notes, while a QPainterPath is built, which of its figures are closed: Moved after each moveTo, Closed after each
// closeSubpath. Counting the moves Qt made keeps the flags in step with its figures (Qt folds a move into a move
// before it, and begins a figure of its own when a line follows a close).
class CloseFlags {
 public:
  void Moved(const QPainterPath& q) { Mark(q, false); }
  void Closed(const QPainterPath& q) { Mark(q, true); }
  std::vector<bool> Take(const QPainterPath& q) {
    Count(q);
    return std::move(flags_);
  }

 private:
  void Count(const QPainterPath& q) {
    for (; seen_ < q.elementCount(); ++seen_)
      if (q.elementAt(seen_).isMoveTo()) flags_.push_back(false);
  }
  void Mark(const QPainterPath& q, bool closed) {
    Count(q);
    if (!flags_.empty()) flags_.back() = closed;
  }
  std::vector<bool> flags_;
  int seen_ = 0;
};

struct GpPath {
  std::vector<QPointF> points;
  std::vector<std::uint8_t> types;
  FillMode fillMode = FillModeAlternate;
  bool newFigure = true;
  // Set while the path is exactly one ellipse added to an empty path (a path gradient then becomes a radial
  // gradient under a scaling instead of a fan of triangles).
  std::optional<QRectF> ellipse;
  QPainterPath ToQt() const;
  StrokedPath ToStroked() const;
};

struct GpRegion {
  bool infinite = true;
  QPainterPath path;  // when not infinite; an empty path is the empty region
};

// The whole pixels of an area under a transform, as bands of rectangles (top to bottom, left to right in each):
// pixel (x, y) belongs when the point (x + sample, y + sample) lies inside, edges taken in at the top and left.
// A region's scans and its fill both come from here, so that they name the same pixels. Only the pixels inside
// `within` are named: a fill asks for no more than its device shows.
std::vector<QRect> PixelBands(const QPainterPath& area, const QTransform& m, qreal sample,
                              const QRect& within = QRect(QPoint(-(1 << 30), -(1 << 30)), QPoint(1 << 30, 1 << 30)));

struct GpImage;

struct GpBrush {
  BrushType type = BrushTypeSolidColor;
  // solid
  ARGB color = 0xFF000000;
  // hatch
  HatchStyle hatch = HatchStyleHorizontal;
  ARGB fore = 0xFF000000, back = 0xFFFFFFFF;
  // texture
  std::shared_ptr<QImage> texture;
  // gradients and texture
  WrapMode wrap = WrapModeTile;
  QTransform transform;
  bool gamma = false;
  std::vector<std::pair<Single, ARGB>> preset;  // interpolation colours (empty: the two end colours)
  // The blend: (position, share of the second colour) pairs, used while there are no interpolation colours
  // (empty: straight from one colour to the other). Setting either clears the other.
  std::vector<std::pair<Single, Single>> blend;
  // linear gradient: from start to end in brush space, colours c1 -> c2, rect = the brush's rectangle
  QPointF start, end;
  QTransform unitToRect;  // brush space of a rectangle gradient stretched onto its rectangle
  ARGB c1 = 0, c2 = 0;
  QRectF rect;
  // path gradient
  std::vector<QPointF> pathPoints;
  std::vector<std::uint8_t> pathTypes;
  FillMode pathFill = FillModeAlternate;
  std::optional<QRectF> ellipse;
  QPointF centre;
  ARGB centreColor = 0xFFFFFFFF;
  std::vector<ARGB> surround{0xFFFFFFFF};
  Single focusX = 0, focusY = 0;  // the centre colour's area: the outline scaled about the centre
};

// A shape drawn at an open line end, in units of the pen's width: the y axis runs outwards along the line, the
// origin sits on the line's end.
struct GpCustomLineCap {
  QPainterPath fill, stroke;
  std::int32_t baseCap = LineCap::Flat;  // the line's own end under the shape
  Single baseInset = 0;
  std::int32_t strokeStartCap = LineCap::Flat, strokeEndCap = LineCap::Flat;
  LineJoin strokeJoin = LineJoinMiter;
  Single widthScale = 1;
};

struct GpPen {
  GpBrush brush;
  Single width = 1;
  Unit unit = UnitWorld;
  std::int32_t startCap = LineCap::Flat, endCap = LineCap::Flat, dashCap = DashCap::Flat;
  LineJoin join = LineJoinMiter;
  Single miterLimit = 10;
  DashStyle dashStyle = DashStyleSolid;
  std::vector<Single> dashes;
  Single dashOffset = 0;
  PenAlignment alignment = PenAlignmentCenter;
  // Copies of the caps set on the pen, drawn while the matching cap is LineCap::Custom.
  std::optional<GpCustomLineCap> customStart, customEnd;
  // The nib's transform (its linear part shapes the pen; a translation has no effect) and the compound
  // array: pairs of fractions of the width, each pair a band that is painted (empty: one solid band).
  QTransform transform;
  std::vector<Single> compound;
};

// The cap the stroke itself ends with where a pen's end has `cap`: a custom cap's base cap, flat under an anchor.
std::int32_t LineEndCap(std::int32_t cap, const std::optional<GpCustomLineCap>& custom);
// Pens whose strokes are built by PenOutline rather than Qt's stroker: compound bands, a shaped nib, a nib
// inside closed figures, or line ends that Qt's one cap style cannot draw (ends that differ, triangles, anchors,
// insets).
bool PenNeedsOutline(const GpPen& pen);
// Whether `path` has a corner whose LineJoinMiter miter passes the pen's limit. Qt's stroker lengthens each side by
// the limit there instead of cutting the miter across the corner at the limit, so such a path is stroked by
// PenOutline's own outline.
bool MiterPassesLimit(const GpPen& pen, const QPainterPath& path);
// `path` for Qt's stroker, which joins the ends of a figure that ends on its start point: the last point of each
// such open figure moved back along its last segment, by a millionth of the figure's size (at most `most`), so that
// both ends are capped.
QPainterPath ForQtStroker(const StrokedPath& path, qreal most = std::numeric_limits<qreal>::infinity());
// The area a pen covers along `path` (in the path's space), for filling with winding fill: compound pens give
// their bands, a pen transform shapes the nib, an inset pen stays inside closed figures; open ends stop short by
// their inset and carry their anchors (custom caps are drawn on top by the caller). Curves are cut into lines
// within a fraction of 1 / `scale` units (`scale`: device pixels a unit, where the outline is drawn).
// `strokerScale`, where given, takes the place of `scale` for an outline Qt's stroker makes (a plain pen's), for a
// caller that needs its curves less finely than the others'.
QPainterPath PenOutline(const GpPen& pen, const StrokedPath& path, qreal scale = 1, qreal strokerScale = 0);
// PenOutline's `scale` for each device pixel a unit where an outline is drawn (its curves cut to an eighth of a
// pixel or so); hit tests and bounds take it at one pixel a unit, so that they meet the drawn outline's corners.
inline constexpr qreal kDrawnOutlineScale = 4;
// The custom caps of a pen at the open ends of each figure of `path` (closed figures have no ends), each with the
// transform that places its shape there for a line `width` wide.
void ForEachCustomCap(const GpPen& pen, const StrokedPath& path, qreal width,
                      const std::function<void(const GpCustomLineCap&, const QTransform&)>& each);
// The pen a custom cap strokes its stroke shape with.
QPen CapStrokePen(const GpCustomLineCap& cap, qreal width);
// `outline`, an area the pen covers along `path`, with the pen's custom caps added as they are drawn.
QPainterPath WithCustomCaps(const GpPen& pen, const StrokedPath& path, QPainterPath outline);
// The dash pattern of a dash style in pen widths (DashStyleCustom: the pen's own dashes).
std::vector<Single> DashPattern(const GpPen& pen);

// A walk over a path's figures, runs of one point type and marked sections (a copy of the path's points).
struct GpPathIterator {
  std::vector<QPointF> points;
  std::vector<std::uint8_t> types;
  std::int32_t nextSubpath = 0, subStart = -1, subEnd = -1, nextType = 0, nextMarker = 0;
};

struct GpImage {
  // Premultiplied ARGB32, the painter's own; plain (straight) ARGB32 once the caller wrote a bitmap of a
  // straight-alpha format a colour that premultiplying would lose (see StoreFormat).
  QImage image;
  GUID rawFormat = ImageFormatMemoryBMP;
  PixelFormat pixelFormat = PixelFormats::ARGB32;
  Single dpiX = 96, dpiY = 96;
  int painters = 0;  // graphics objects drawing on it
  // While LockBits holds a part: the pixels handed out in the asked format (a buffer of ours or the caller's),
  // where they came from, how they were asked for, and for an indexed format the palette its indices mean.
  struct Lock {
    std::vector<std::uint8_t> own;
    std::uint8_t* scan0 = nullptr;
    std::int32_t stride = 0;
    PixelFormat format = 0;
    QRect rect;
    std::uint32_t mode = 0;
    std::vector<ARGB> palette;
    bool bitmapPalette = false;  // the indices are the bitmap's own
  };
  std::optional<Lock> lock;
  // An indexed bitmap's pixels as indices into its palette (one byte each), as long as `image` is what they
  // show: its cache key is then `indexKey` and nothing draws on it. A new palette recolours the pixels through
  // them; indices that no longer match are found again from the colours.
  QImage indices;
  qint64 indexKey = 0;
  // ---- frames, properties and palette
  // A file of several frames keeps its bytes, so that another frame can be decoded when it is selected.
  std::shared_ptr<const QByteArray> source;
  GUID frameDimension = FrameDimensionPage;
  std::uint32_t frameCount = 1, activeFrame = 0;
  struct Property {
    std::uint32_t id = 0;
    std::uint16_t type = 0;
    QByteArray value;
  };
  std::vector<Property> properties;
  std::vector<ARGB> palette;
  std::uint32_t paletteFlags = 0;
  std::uint32_t flags = ImageFlags::ColorSpaceRGB;
  // A metafile, held as its picture drawn at its own size.
  bool metafile = false;
  // A file of several pages being written (saved with the multi-frame flag): where it goes and its pages so
  // far. The whole file is written again with each page, so it is complete after every call.
  struct PageSink {
    QString file;
    std::iostream* stream = nullptr;  // the caller's, until the flush
    std::streampos start{};
    std::vector<QImage> pages;  // ARGB32, with their resolutions
    std::uint32_t compression = 0;  // the encoder's compression value; 0 when none was asked for
  };
  std::shared_ptr<PageSink> pageSink;
};

// Wide text (a length below 0: up to its terminating zero; null: no text).
QString FromWide(const WCHAR* s, std::int32_t length = -1);

// ---- the pixel formats of a caller's pixels (bitmaps made from them, LockBits)
// Bits per pixel of a format whose layout the layer reads and writes; 0 for any other value.
int CallerPixelBits(PixelFormat format);
bool IsIndexedPixelFormat(PixelFormat format);
// Bytes one row of `width` pixels takes, and the stride of the layer's own buffers (rows of whole 32-bit words).
std::int32_t CallerRowBytes(PixelFormat format, std::int32_t width);
std::int32_t CallerStride(PixelFormat format, std::int32_t width);
// The palette a bitmap of an indexed format starts with (black and white; the sixteen standard colours; the
// halftone palette) and its flags; empty for other formats.
std::vector<ARGB> DefaultPalette(PixelFormat format, std::uint32_t* flags = nullptr);
// The entry nearest to a premultiplied colour (the first of equals).
std::uint8_t NearestPaletteIndex(const std::vector<ARGB>& palette, QRgb premultiplied);
// An indexed row to and from one byte per pixel.
void UnpackIndices(const std::uint8_t* row, PixelFormat format, std::int32_t width, std::uint8_t* indices);
void PackIndices(const std::uint8_t* indices, PixelFormat format, std::int32_t width, std::uint8_t* row);
// A row of any other format to and from a bitmap's own pixels: straight ARGB where `straight` (a bitmap that
// holds straight pixels, see StoreFormat), else premultiplied. 16-bit channels keep their nearest 8-bit value.
void UnpackColors(const std::uint8_t* row, PixelFormat format, std::int32_t width, QRgb* out, bool straight);
void PackColors(const QRgb* in, PixelFormat format, std::int32_t width, std::uint8_t* row, bool straight);

// How a bitmap of a pixel format keeps the colours its caller writes. Every image starts premultiplied, which the
// painter draws on and draws fastest. A bitmap of a format with straight alpha (32bppARGB, 64bppARGB,
// 16bppARGB1555) turns to straight ARGB32 when the caller writes it (made from its pixels, LockBits, SetPixel) a
// colour that premultiplying would lose, a translucent one's (all of it at alpha 0), and then gives back what was
// written; a straight bitmap is converted where it is drawn, and painted on as it is. Bitmaps of the other
// formats stay premultiplied.
QImage::Format StoreFormat(PixelFormat format);
inline bool HoldsStraightAlpha(const QImage& img) {
  return img.format() == QImage::Format_ARGB32;
}
// Whether a straight colour comes back from premultiplied pixels as it was (opaque ones and transparent black do).
inline bool SurvivesPremultiplying(QRgb c) {
  return qUnpremultiply(qPremultiply(c)) == c;
}
// The pixels premultiplied, in an image of their own (for brushes and cached bitmaps, which draw often).
QImage PremultipliedCopy(const QImage& img);

// Colour adjustments applied while an image is drawn. Each kind of object (default, bitmap, brush, pen, text)
// has its own set; a kind never set uses the default kind's.
struct GpImageAttributes {
  struct Adjustments {
    bool used = false;
    bool noOp = false;
    std::optional<ColorMatrix> matrix, grayMatrix;
    ColorMatrixFlags matrixFlags = ColorMatrixFlagsDefault;
    std::optional<Single> gamma, threshold;
    std::optional<std::pair<ARGB, ARGB>> colorKey;
    std::vector<ColorMap> remap;
    // The channel flags as last passed; with `separate` the image is drawn as that one CMYK ink's plate.
    ColorChannelFlags channel = ColorChannelFlagsLast;
    bool separate = false;
    bool Empty() const { return !matrix && !gamma && !threshold && !colorKey && remap.empty() && !separate; }
  };
  Adjustments kinds[ColorAdjustTypeCount];
  const Adjustments& For(ColorAdjustType kind) const {
    return kinds[kind].used ? kinds[kind] : kinds[ColorAdjustTypeDefault];
  }
  // Pixels outside the image: tiled as the mode says, or `wrapColor` under WrapModeClamp. `wrapChosen`: the
  // caller set the mode (a texture brush made with these attributes takes it; otherwise it tiles, as any).
  WrapMode wrap = WrapModeClamp;
  ARGB wrapColor = 0;
  bool clamp = false;
  bool wrapChosen = false;
};

// An image prepared for drawing 1:1: its pixels, premultiplied.
struct GpCachedBitmap {
  QImage image;
};

struct GpFontFamily {
  QString name;    // the name as the caller knows it (Arial)
  QString family;  // the installed family drawn with (Liberation Sans)
};

// Device pixels per unit at a resolution (world, display and pixel units count as pixels).
inline qreal PixelsPerUnit(Unit unit, qreal dpi = 96) {
  switch (unit) {
    case UnitPoint: return dpi / 72;
    case UnitInch: return dpi;
    case UnitDocument: return dpi / 300;
    case UnitMillimeter: return dpi / 25.4;
    default: return 1.0;
  }
}

struct GpFont {
  GpFontFamily family;
  Single emSize = 0;
  std::int32_t style = 0;
  Unit unit = UnitPoint;
  // The Qt font at a given pixel size for the em.
  QFont ToQt(qreal emPixels) const;
  // The em in device pixels at `dpi` (world and pixel units count as pixels).
  qreal EmPixels(qreal dpi = 96) const;
};

struct GpFontCollection {
  QStringList families;
};

struct GpStringFormat {
  std::int32_t flags = 0;
  LANGID language = 0;
  StringAlignment align = StringAlignmentNear, lineAlign = StringAlignmentNear;
  StringTrimming trimming = StringTrimmingCharacter;
  std::int32_t hotkeyPrefix = HotkeyPrefixNone;
  bool typographic = false;  // no side padding
  std::vector<TCharacterRange> ranges;  // what MeasureCharacterRanges measures
  Single firstTabOffset = 0;
  std::vector<Single> tabStops;  // distances between stops; empty: the layout's default stops
  LANGID digitLanguage = 0;
  StringDigitSubstitute digitSubstitute = StringDigitSubstituteUser;
};

struct GpGraphics {
  std::unique_ptr<QPainter> ownPainter;
  QPainter* painter = nullptr;
  std::unique_ptr<QImage> surface;  // a view on an image's pixels that the painter paints on
  GpImage* image = nullptr;
  ICanvas* canvas = nullptr;        // the device context it was made on
  std::unique_ptr<QPainterCanvas> handedOut;  // GetDC on an image graphics
  bool dcOut = false;
  QTransform world;
  bool clipInfinite = true;
  QPainterPath clip;  // device pixels
  // What the device context clipped to when the object was made on it (device pixels): a surface on a device
  // context never paints outside it, whatever its own clip says.
  bool deviceClipInfinite = true;
  QPainterPath deviceClip;
  std::int32_t smoothing = SmoothingMode::Default;
  std::int32_t pixelOffset = PixelOffsetMode::Default;
  std::int32_t compositingQuality = CompositingQuality::Default;
  CompositingMode compositing = CompositingModeSourceOver;
  TextRenderingHint textHint = TextRenderingHintSystemDefault;
  std::int32_t interpolation = InterpolationMode::Bilinear;
  std::int32_t originX = 0, originY = 0;  // rendering origin of dithers and hatches
  std::uint32_t textContrast = 4;
  // `world` is the whole way to the device: the caller's own transform, then the page transform (unit and
  // scale), then the container's base (what was in force when the innermost container began).
  Unit pageUnit = UnitDisplay;
  Single pageScale = 1;
  // The device's resolution: a bitmap's own, 96 on a device context. Physical page units, font sizes and an
  // image's physical size follow it. (The painter's device stays at 96 dpi: every size it is given is in pixels.)
  qreal dpiX = 96, dpiY = 96;
  QTransform containerBase;
  bool containerClipInfinite = true;  // the clip a container began with (device pixels): nothing escapes it
  QPainterPath containerClip;
  struct Saved {
    QTransform world;
    bool clipInfinite;
    QPainterPath clip;
    std::int32_t smoothing, pixelOffset, compositingQuality, interpolation;
    CompositingMode compositing;
    TextRenderingHint textHint;
    GraphicsState token;
    // Only a container changes these; a plain save keeps them (restoring them unchanged is harmless).
    Unit pageUnit;
    Single pageScale;
    QTransform containerBase;
    bool containerClipInfinite;
    QPainterPath containerClip;
  };
  std::vector<Saved> stack;
  GraphicsState nextState = 1;
  bool dirty = true;

  // Device pixel offset: GDI+ puts pixel centres on integers in every mode but Half/HighQuality, Qt on +0.5.
  QTransform Offset() const;
  QTransform DeviceTransform() const { return world * Offset(); }
  // What brushes see as the device: hatch patterns start at the rendering origin.
  QTransform BrushDevice() const { return DeviceTransform() * QTransform::fromTranslate(-originX, -originY); }
  // The page transform followed by the container's base: `world` is the caller's transform times this.
  QTransform Outer() const;
  // Device pixels per page unit across and down (PageFactor: down, the way font sizes run).
  qreal PageFactorX() const { return PixelsPerUnit(pageUnit, dpiX) * pageScale; }
  qreal PageFactor() const { return PixelsPerUnit(pageUnit, dpiY) * pageScale; }
  // The font as drawn here: sizes in any unit but the world unit keep their size on the device, so the page
  // transform (which the painter applies) is taken out of them.
  GpFont OnPage(const GpFont& font) const;
  bool Antialias() const;
  // Brings the painter in line with the object's state (render hints, composition, clip, transform).
  void Prepare();
};

QColor ToQColor(ARGB c);
ARGB FromQColor(const QColor& c);
// The brush as Qt fills with it, for a painter whose current transform is `device`.
QBrush MakeQBrush(const GpBrush& b, const QTransform& device);
QPen MakeQPen(const GpPen& p, const QTransform& device);
// While it lives, keeps what the painter paints with brush `b` (made into `q` for the painter's current
// coordinates) where the brush paints: Qt tiles every texture, but a clamped one paints its picture once and
// nothing around it. The painter is as it was once this goes.
class BrushReach {
 public:
  BrushReach(QPainter* painter, const GpBrush& b, const QBrush& q);
  ~BrushReach();
  BrushReach(const BrushReach&) = delete;
  BrushReach& operator=(const BrushReach&) = delete;

 private:
  QPainter* painter_ = nullptr;
};
// Path-gradient fill of `area` (in the painter's logical space).
void FillWithPathGradient(GpGraphics* g, const GpBrush& b, const QPainterPath& area);
// Appends an elliptical arc to a path in our representation (clockwise ray angles in degrees).
void AppendArc(GpPath* p, qreal x, qreal y, qreal w, qreal h, qreal start, qreal sweep);
QImage HatchPattern(HatchStyle style, ARGB fore, ARGB back);
// The measuring device: an image of 96 dpi.
QPaintDevice* MeasureDevice();

inline TGPRectF ToRectF(const QRectF& r) {
  return {Single(r.x()), Single(r.y()), Single(r.width()), Single(r.height())};
}
// The integer rectangle that covers a Single one.
inline TGPRect AlignedRect(const QRectF& r) {
  const QRect q = r.toAlignedRect();
  return {q.x(), q.y(), q.width(), q.height()};
}
inline TGPRect AlignedRect(const TGPRectF& r) { return AlignedRect(QRectF(r.X, r.Y, r.Width, r.Height)); }

// Combines `p` into the area (infinite, path) as the combine mode says.
void CombineArea(bool& infinite, QPainterPath& area, const QPainterPath& p, CombineMode mode);
// Prepend: `m` acts first (in the object's own space); append: after what is there.
inline void ApplyOrder(QTransform& target, const QTransform& m, MatrixOrder order) {
  target = order == MatrixOrderPrepend ? m * target : target * m;
}

// The image with the adjustments of `attributes` for `kind` applied (nil or no-op attributes: the image itself).
QImage AdjustedImage(const QImage& img, const GpImageAttributes* attributes, ColorAdjustType kind);
QImage AdjustedImage(const QImage& img, const GpImageAttributes* attributes);  // the bitmap kind's

bool LayerStarted();
#define TW_GP_CHECK()                                   \
  do {                                                  \
    if (!::tidewell::gdiplus::LayerStarted()) return GdiplusNotInitialized; \
  } while (0)

}  // namespace tidewell::gdiplus
