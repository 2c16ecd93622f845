// Font families, fonts, string formats and text of our flat layer (QFont and QTextLayout at 96 dpi).

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "graphics/gdiplus/flat_internal.h"
#include "platform/canvas.h"
#include "platform/ui/font_aliases.h"

namespace tidewell::gdiplus {

QString FromWide(const WCHAR* s, std::int32_t length) {
  if (s == nullptr) return {};
  if (length < 0) return QString::fromUtf16(s);
  return QString::fromUtf16(s, length);
}

std::u16string Utf8ToWide(const std::string& s) { return QString::fromUtf8(s).toStdU16String(); }

namespace {

GpFontFamily Generic(const char* family) { return GpFontFamily{QString::fromLatin1(family), QString::fromLatin1(family)}; }

Status NewGeneric(const char* family, GpFontFamily** out) {
  TW_GP_CHECK();
  if (out == nullptr) return InvalidParameter;
  *out = new GpFontFamily(Generic(family));
  return Ok;
}

// The text after hot-key prefix handling, and the position of the character to underline (-1 for none).
std::pair<QString, int> ApplyHotkeyPrefix(const QString& text, std::int32_t mode) {
  if (mode == HotkeyPrefixNone) return {text, -1};
  QString out;
  int underline = -1;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
      ++i;
      if (text[i] != QLatin1Char('&') && underline < 0 && mode == HotkeyPrefixShow) underline = int(out.size());
    } else if (text[i] == QLatin1Char('&')) {
      continue;  // a lone prefix at the end
    }
    out += text[i];
  }
  return {out, underline};
}

// The stops of the format's tab list up to `extent`, the last distance repeated.
QList<QTextOption::Tab> TabPositions(const GpStringFormat& fmt, qreal extent) {
  QList<QTextOption::Tab> tabs;
  qreal x = fmt.firstTabOffset;
  for (std::size_t i = 0; tabs.size() < 1000; ++i) {
    const Single step = fmt.tabStops[std::min(i, fmt.tabStops.size() - 1)];
    if (i >= fmt.tabStops.size() && (step <= 0 || x > extent)) break;
    x += step;
    tabs.append(QTextOption::Tab(x, QTextOption::LeftTab));
  }
  return tabs;
}

// `text` shortened to `width` with an ellipsis as the trimming mode asks; Word keeps whole words before it.
QString Elide(const QString& text, const QFontMetricsF& fm, qreal width, StringTrimming trimming) {
  if (fm.horizontalAdvance(text) <= width) return text;
  const Qt::TextElideMode mode = trimming == StringTrimmingEllipsisPath ? Qt::ElideMiddle : Qt::ElideRight;
  QString out = fm.elidedText(text, mode, width);
  if (trimming == StringTrimmingEllipsisWord && out.endsWith(QChar(0x2026))) {
    const qsizetype kept = out.size() - 1;
    // Cut back to the last word that the ellipsis did not split.
    if (kept < text.size() && !text[kept].isSpace()) {
      const qsizetype space = out.lastIndexOf(QLatin1Char(' '), kept - 1);
      if (space > 0) out = out.left(space) + QChar(0x2026);
    }
  }
  return out;
}

// A line's width; trailing white space counts only when asked for.
qreal LineWidth(const QTextLayout& layout, const QTextLine& line, bool trailing) {
  const QString& text = layout.text();
  const int s = line.textStart();
  int e = s + line.textLength();
  if (!trailing)
    while (e > s && text[e - 1].isSpace()) --e;
  if (e == s) return 0;
  return std::abs(line.cursorToX(e) - line.cursorToX(s));
}

// Whether the family has a face of its own for the bold and italic bits of `style` (underline and strike-out
// are drawn, not faces). Qt's font database holds what fontconfig lists, without the faces Qt would synthesise.
bool HasFace(const QString& family, std::int32_t style) {
  const bool bold = style & FontStyle::Bold, italic = style & FontStyle::Italic;
  for (const QString& face : QFontDatabase::styles(family)) {
    const QFont f = QFontDatabase::font(family, face, 12);
    if ((QFontDatabase::weight(family, face) >= QFont::DemiBold) == bold &&
        (f.style() != QFont::StyleNormal) == italic)
      return true;
  }
  return false;
}

// A line feed, a carriage return or the pair ends a line; Qt's layout breaks only at a line separator. Each
// unit keeps its place (the return of a pair becomes a zero-width space), so ranges still count the caller's
// units.
void EndLinesAtBreaks(QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('\n'))
      text[i] = QChar::LineSeparator;
    else if (text[i] == QLatin1Char('\r'))
      text[i] = i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? QChar(0x200B) : QChar(QChar::LineSeparator);
  }
}

struct Layout {
  std::unique_ptr<QTextLayout> layout;
  qreal pad = 0;          // side padding in pixels
  qreal width = 0;        // widest line (padding excluded)
  qreal height = 0;       // all lines
  qreal lineHeight = 0;
  int codepoints = 0;
  int lines = 0;
};

// Lays out `text` for the rectangle (a zero width or height: no limit), in world units.
Layout LayoutText(const QString& raw, const GpFont& font, const QRectF& rect, const GpStringFormat* format,
                  TextRenderingHint hint) {
  const GpStringFormat fmt = format ? *format : GpStringFormat{};
  auto [text, underline] = ApplyHotkeyPrefix(raw, fmt.hotkeyPrefix);
  EndLinesAtBreaks(text);
  QFont qf = font.ToQt(font.EmPixels());
  if (hint == TextRenderingHintSingleBitPerPixel || hint == TextRenderingHintSingleBitPerPixelGridFit)
    qf.setStyleStrategy(QFont::NoAntialias);
  else
    qf.setStyleStrategy(QFont::NoSubpixelAntialias);  // ClearType becomes grey-scale anti-aliasing
  Layout out;
  out.pad = fmt.typographic ? 0 : font.EmPixels() * kStringSidePaddingEm;
  out.layout = std::make_unique<QTextLayout>(text, qf, MeasureDevice());
  QTextOption opt;
  // In vertical text right-to-left orders the lines, not the characters of a line.
  const bool vertical = fmt.flags & StringFormatFlags::DirectionVertical;
  const bool rtl = (fmt.flags & StringFormatFlags::DirectionRightToLeft) && !vertical;
  const bool reversed = (fmt.flags & StringFormatFlags::DirectionRightToLeft) && vertical;
  opt.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  const bool wrap = !(fmt.flags & StringFormatFlags::NoWrap) && rect.width() > 0;
  opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
  QTextOption::Flags flags;
  if (fmt.flags & StringFormatFlags::MeasureTrailingSpaces) flags |= QTextOption::IncludeTrailingSpaces;
  opt.setFlags(flags);
  if (!fmt.tabStops.empty()) opt.setTabs(TabPositions(fmt, rect.width() > 0 ? rect.width() : 1e4));
  out.layout->setTextOption(opt);
  if (underline >= 0) {
    QTextLayout::FormatRange r;
    r.start = underline;
    r.length = 1;
    r.format.setFontUnderline(true);
    out.layout->setFormats({r});
  }
  const QFontMetricsF fm(qf, MeasureDevice());
  out.lineHeight = fm.lineSpacing();
  const qreal lineWidth = wrap ? std::max<qreal>(1, rect.width() - 2 * out.pad) : 1e7;
  const bool trailing = fmt.flags & StringFormatFlags::MeasureTrailingSpaces;
  out.layout->beginLayout();
  qreal y = 0;
  for (;;) {
    QTextLine line = out.layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(lineWidth);
    if (rect.height() > 0 && (fmt.flags & StringFormatFlags::LineLimit) && y + out.lineHeight > rect.height() &&
        out.lines > 0)
      break;
    line.setPosition(QPointF(0, y));
    y += out.lineHeight;
    out.width = std::max(out.width, LineWidth(*out.layout, line, trailing));
    out.codepoints = line.textStart() + line.textLength();
    ++out.lines;
  }
  out.layout->endLayout();
  out.height = y;
  const bool ellipsis = fmt.trimming == StringTrimmingEllipsisCharacter || fmt.trimming == StringTrimmingEllipsisWord ||
                        fmt.trimming == StringTrimmingEllipsisPath;
  if (ellipsis && out.lines > 0) {
    // Text that does not fit ends in an ellipsis: a line wider than the box, or the last line that shows when
    // more text follows it. The shortened text is laid out afresh.
    const int shown = rect.height() > 0 && out.lineHeight > 0 && !(fmt.flags & StringFormatFlags::LineLimit)
                          ? std::clamp(static_cast<int>(std::ceil(rect.height() / out.lineHeight)), 1, out.lines)
                          : out.lines;
    const qreal room = rect.width() > 0 ? std::max<qreal>(1, rect.width() - 2 * out.pad) : 1e7;
    QString trimmed;
    bool changed = false;
    for (int i = 0; i < shown; ++i) {
      const QTextLine line = out.layout->lineAt(i);
      const bool last = i == shown - 1;
      QString part = text.mid(line.textStart(), last ? -1 : line.textLength());
      if (last && part.size() > line.textLength()) {
        part.replace(QChar::LineSeparator, QLatin1Char(' '));
        changed = true;
      }
      const QString shortened = Elide(part, fm, room, fmt.trimming);
      changed = changed || shortened != part;
      trimmed += shortened;
      if (!last && !trimmed.endsWith(QLatin1Char('\n')) && !trimmed.endsWith(QChar::LineSeparator))
        trimmed += QChar::LineSeparator;
    }
    if (changed) {
      GpStringFormat plain = fmt;
      plain.trimming = StringTrimmingNone;
      plain.hotkeyPrefix = HotkeyPrefixNone;
      return LayoutText(trimmed, font, rect, &plain, hint);
    }
  }
  // Place the lines in the rectangle by alignment (near is right for right-to-left text).
  const qreal boxWidth = rect.width() > 0 ? rect.width() : 0;
  for (int i = 0; i < out.layout->lineCount(); ++i) {
    QTextLine line = out.layout->lineAt(i);
    if (i >= out.lines) break;
    const qreal w = LineWidth(*out.layout, line, trailing);
    StringAlignment a = fmt.align;
    if (rtl && a != StringAlignmentCenter) a = a == StringAlignmentNear ? StringAlignmentFar : StringAlignmentNear;
    qreal x;
    if (boxWidth > 0) {
      x = a == StringAlignmentNear ? out.pad : a == StringAlignmentCenter ? (boxWidth - w) / 2 : boxWidth - out.pad - w;
    } else {
      x = a == StringAlignmentNear ? out.pad : a == StringAlignmentCenter ? -w / 2 : -out.pad - w;
    }
    // Qt places the text somewhere inside the line's width (right-to-left text at its right end); we put the
    // text's own left edge at x. Reversed lines stack from the far side of the block.
    const qreal y0 = reversed ? (out.lines - 1 - i) * out.lineHeight : line.position().y();
    const int start = line.textStart();
    const qreal left = std::min(line.cursorToX(start), line.cursorToX(start + line.textLength()));
    line.setPosition(QPointF(x - (rtl ? std::min(left, line.naturalTextRect().left()) : left), y0));
  }
  return out;
}

// A family's metrics in design units, read from the face that the style bits pick.
struct DesignMetrics {
  qreal em = 2048, ascent = 0, descent = 0, lineSpacing = 0;
};
DesignMetrics MetricsOf(const GpFontFamily& family, std::int32_t style) {
  const GpFont font{family, 12, style, UnitPixel};
  QRawFont raw = QRawFont::fromFont(font.ToQt(font.EmPixels()));
  DesignMetrics m;
  if (!raw.isValid() || raw.unitsPerEm() <= 0) return m;
  m.em = raw.unitsPerEm();
  raw.setPixelSize(m.em);
  m.ascent = raw.ascent();
  m.descent = raw.descent();
  m.lineSpacing = raw.ascent() + raw.descent() + raw.leading();
  return m;
}

constexpr qreal kMeasureDpi = 96;
constexpr std::int32_t kRegularWeight = 400, kSemiBoldWeight = 600, kBoldWeight = 700;
constexpr qreal kDefaultCellPixels = 16;  // what a zero height in a logical font asks for

constexpr const char* kSansSerif = "Liberation Sans";

// A font for a face name as a device context knows it, with the em in pixels (so in world units): an unknown
// or empty name gives the sans-serif family, as the font mapper of a device context always finds a face.
GpFont FontForFace(const QString& face, qreal emPixels, std::int32_t faceStyle, std::int32_t decoration) {
  const QString family = ResolveFontFamily(face.trimmed().toStdString());
  const GpFontFamily f = family.isEmpty() ? Generic(kSansSerif) : GpFontFamily{face.trimmed(), family};
  return GpFont{f, Single(emPixels), faceStyle | decoration, UnitWorld};
}

QString FaceName(const char (&name)[32]) {
  return QString::fromLatin1(name, static_cast<qsizetype>(std::find(name, name + 32, '\0') - name));
}
QString FaceName(const char16_t (&name)[32]) {
  return QString::fromUtf16(name, static_cast<qsizetype>(std::find(name, name + 32, u'\0') - name));
}

// A font from a logical font record. A negative height is the em, a positive one the cell (ascent and
// descent), zero the default cell; weights from semi-bold up are bold. The face name is read only within its
// 32 units, terminated or not.
template <typename LogFont>
Status FontFromLogfont(const LogFont* log, GpFont** font) {
  TW_GP_CHECK();
  if (font == nullptr) return InvalidParameter;
  *font = nullptr;
  if (log == nullptr) return InvalidParameter;
  const std::int32_t faceStyle =
      (log->lfWeight >= kSemiBoldWeight ? FontStyle::Bold : 0) | (log->lfItalic ? FontStyle::Italic : 0);
  const std::int32_t decoration =
      (log->lfUnderline ? FontStyle::Underline : 0) | (log->lfStrikeOut ? FontStyle::Strikeout : 0);
  GpFont f = FontForFace(FaceName(log->lfFaceName), 1, faceStyle, decoration);
  if (log->lfHeight < 0) {
    f.emSize = -Single(log->lfHeight);
  } else {
    const DesignMetrics m = MetricsOf(f.family, faceStyle);
    const qreal cell = log->lfHeight > 0 ? log->lfHeight : kDefaultCellPixels;
    f.emSize = Single(m.ascent + m.descent > 0 ? cell * m.em / (m.ascent + m.descent) : cell);
  }
  *font = new GpFont(f);
  return Ok;
}

void SetFaceName(char (&name)[32], const QString& face) {
  const QByteArray bytes = face.left(31).toLatin1();
  std::fill(name, name + 32, '\0');
  std::copy(bytes.begin(), bytes.end(), name);
}
void SetFaceName(char16_t (&name)[32], const QString& face) {
  const QString n = face.left(31);
  std::fill(name, name + 32, u'\0');
  std::copy(n.utf16(), n.utf16() + n.size(), name);
}

// The logical font record of a font as drawn on a graphics: the em in device pixels as a negative height.
template <typename LogFont>
Status LogfontOf(const GpFont* font, const GpGraphics* g, LogFont* log) {
  TW_GP_CHECK();
  if (font == nullptr || g == nullptr || log == nullptr) return InvalidParameter;
  *log = LogFont{};
  const qreal em = font->unit == UnitWorld ? font->emSize * g->PageFactor() : font->EmPixels(g->dpiY);
  log->lfHeight = -static_cast<std::int32_t>(std::lround(em));
  log->lfWeight = font->style & FontStyle::Bold ? kBoldWeight : kRegularWeight;
  log->lfItalic = font->style & FontStyle::Italic ? 1 : 0;
  log->lfUnderline = font->style & FontStyle::Underline ? 1 : 0;
  log->lfStrikeOut = font->style & FontStyle::Strikeout ? 1 : 0;
  SetFaceName(log->lfFaceName, font->family.name);
  return Ok;
}

// Where a run of `size` starts in a frame of `extent` (zero: no limit, the run hangs from the origin as the
// alignment says).
qreal AlignOffset(StringAlignment a, qreal extent, qreal size) {
  const qreal room = extent > 0 ? extent : 0;
  switch (a) {
    case StringAlignmentCenter: return (room - size) / 2;
    case StringAlignmentFar: return room - size;
    default: return 0;
  }
}
StringAlignment Flipped(StringAlignment a, bool flip) {
  if (!flip || a == StringAlignmentCenter) return a;
  return a == StringAlignmentNear ? StringAlignmentFar : StringAlignmentNear;
}

// Text laid out for a layout rectangle in world units and placed in it. The layout has a frame of its own:
// lines run along x and follow one another down y, at `scale` frame units per world unit (text on a page in
// inches is laid out at its size on the device, where the font has metrics, and scaled back). `toWorld`
// takes the frame to world units. Vertical text is the frame turned a quarter clockwise with its origin at
// the rectangle's top right: lines run down and follow one another leftwards (with right-to-left, the block
// is reversed, so they follow rightwards). The rectangle's height is then the lines' length.
struct PlacedText {
  Layout l;
  QRectF frame;           // the layout rectangle in frame units, at the origin
  qreal lineOffset = 0;   // where the block of lines starts across the frame
  bool rtl = false;       // characters run right to left along the lines (never in vertical text)
  QTransform toWorld;
};

// Device units per world unit for laying text out at its size on the device (1 where the page gives none).
qreal TextScale(const GpGraphics& g) {
  const qreal scale = g.PageFactor();
  return scale > 0 && std::isfinite(scale) ? scale : 1;
}

PlacedText PlaceText(const QString& text, const GpFont& font, const QRectF& rect, const GpStringFormat* format,
                     TextRenderingHint hint, qreal scale) {
  const bool vertical = format && (format->flags & StringFormatFlags::DirectionVertical);
  const bool rightToLeft = format && (format->flags & StringFormatFlags::DirectionRightToLeft);
  const bool reversed = vertical && rightToLeft;  // in vertical text the lines' order is reversed instead
  PlacedText t;
  t.rtl = rightToLeft && !vertical;
  t.frame = vertical ? QRectF(0, 0, rect.height() * scale, rect.width() * scale)
                     : QRectF(0, 0, rect.width() * scale, rect.height() * scale);
  GpFont scaled = font;
  scaled.emSize = Single(font.emSize * scale);
  t.l = LayoutText(text, scaled, t.frame, format, hint);
  if (format) t.lineOffset = AlignOffset(Flipped(format->lineAlign, reversed), t.frame.height(), t.l.height);
  const qreal k = 1 / scale;
  t.toWorld = vertical ? QTransform(0, k, -k, 0, rect.x() + std::max<qreal>(rect.width(), 0), rect.y())
                       : QTransform(k, 0, 0, k, rect.x(), rect.y());
  return t;
}

}  // namespace

qreal GpFont::EmPixels(qreal dpi) const { return emSize * PixelsPerUnit(unit, dpi); }

QFont GpFont::ToQt(qreal emPixels) const {
  QFont f(family.family);
  // Points at the measuring device's 96 dpi give exactly this many pixels, fractions kept.
  f.setPointSizeF(emPixels * 72.0 / 96.0);
  f.setBold(style & FontStyle::Bold);
  f.setItalic(style & FontStyle::Italic);
  f.setUnderline(style & FontStyle::Underline);
  f.setStrikeOut(style & FontStyle::Strikeout);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

Status GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection*, GpFontFamily** family) {
  TW_GP_CHECK();
  if (name == nullptr || family == nullptr) return InvalidParameter;
  *family = nullptr;
  const QString n = FromWide(name);
  const QString resolved = ResolveFontFamily(n.toStdString());
  if (resolved.isEmpty()) return FontFamilyNotFound;
  *family = new GpFontFamily{n, resolved};
  return Ok;
}
Status GdipDeleteFontFamily(GpFontFamily* family) {
  TW_GP_CHECK();
  if (family == nullptr) return InvalidParameter;
  delete family;
  return Ok;
}
Status GdipCloneFontFamily(GpFontFamily* family, GpFontFamily** clone) {
  TW_GP_CHECK();
  if (family == nullptr || clone == nullptr) return InvalidParameter;
  *clone = new GpFontFamily(*family);
  return Ok;
}
Status GdipGetGenericFontFamilySansSerif(GpFontFamily** family) { return NewGeneric(kSansSerif, family); }
Status GdipGetGenericFontFamilySerif(GpFontFamily** family) { return NewGeneric("Liberation Serif", family); }
Status GdipGetGenericFontFamilyMonospace(GpFontFamily** family) { return NewGeneric("Liberation Mono", family); }
Status GdipGetFamilyName(const GpFontFamily* family, WCHAR* name, LANGID) {
  TW_GP_CHECK();
  if (family == nullptr || name == nullptr) return InvalidParameter;
  // The buffer holds LF_FACESIZE (32) units: a name that fills it has no terminator.
  constexpr qsizetype kFaceSize = 32;
  const QString n = family->name.left(kFaceSize);
  std::copy(n.utf16(), n.utf16() + n.size(), name);
  if (n.size() < kFaceSize) name[n.size()] = 0;
  return Ok;
}
Status GdipIsStyleAvailable(const GpFontFamily* family, std::int32_t style, bool* available) {
  TW_GP_CHECK();
  if (family == nullptr || available == nullptr) return InvalidParameter;
  *available = HasFace(family->family, style);
  return Ok;
}

Status GdipCreateFont(const GpFontFamily* family, Single emSize, std::int32_t style, Unit unit, GpFont** font) {
  TW_GP_CHECK();
  if (family == nullptr || font == nullptr) return InvalidParameter;
  *font = nullptr;
  if (emSize <= 0 || unit == UnitDisplay || unit < UnitWorld || unit > UnitMillimeter) return InvalidParameter;
  *font = new GpFont{*family, emSize, style, unit};
  return Ok;
}
Status GdipCreateFontFromDC(HDC hdc, GpFont** font) {
  TW_GP_CHECK();
  if (font == nullptr) return InvalidParameter;
  *font = nullptr;
  if (hdc == nullptr) return InvalidParameter;
  const CanvasFont& f = hdc->Font();
  const qreal em = f.PixelHeight > 0 ? f.PixelHeight : f.Size * kMeasureDpi / 72;
  // The canvas's style bits are ours.
  *font = new GpFont(FontForFace(QString::fromStdString(f.Name), em, f.Style & FontStyle::BoldItalic,
                                 f.Style & (FontStyle::Underline | FontStyle::Strikeout)));
  return Ok;
}
Status GdipCreateFontFromLogfontW(HDC, const void* logfont, GpFont** font) {
  return FontFromLogfont(static_cast<const LOGFONTW*>(logfont), font);
}
Status GdipCreateFontFromLogfontA(HDC, const void* logfont, GpFont** font) {
  return FontFromLogfont(static_cast<const LOGFONTA*>(logfont), font);
}
Status GdipGetLogFontW(GpFont* font, GpGraphics* graphics, void* logfont) {
  return LogfontOf(font, graphics, static_cast<LOGFONTW*>(logfont));
}
Status GdipCloneFont(GpFont* font, GpFont** clone) {
  TW_GP_CHECK();
  if (font == nullptr || clone == nullptr) return InvalidParameter;
  *clone = new GpFont(*font);
  return Ok;
}
Status GdipDeleteFont(GpFont* font) {
  TW_GP_CHECK();
  if (font == nullptr) return InvalidParameter;
  delete font;
  return Ok;
}
Status GdipGetFamily(GpFont* font, GpFontFamily** family) {
  TW_GP_CHECK();
  if (font == nullptr || family == nullptr) return InvalidParameter;
  *family = new GpFontFamily(font->family);
  return Ok;
}
Status GdipGetFontStyle(GpFont* font, std::int32_t* style) {
  TW_GP_CHECK();
  if (font == nullptr || style == nullptr) return InvalidParameter;
  *style = font->style;
  return Ok;
}
Status GdipGetFontSize(GpFont* font, Single* size) {
  TW_GP_CHECK();
  if (font == nullptr || size == nullptr) return InvalidParameter;
  *size = font->emSize;
  return Ok;
}
Status GdipGetFontUnit(GpFont* font, Unit* unit) {
  TW_GP_CHECK();
  if (font == nullptr || unit == nullptr) return InvalidParameter;
  *unit = font->unit;
  return Ok;
}
// The font's line spacing at a resolution: the design line spacing scaled to the em.
Single LineSpacing(const GpFont& font, qreal dpi) {
  const DesignMetrics m = MetricsOf(font.family, font.style);
  return Single(font.EmPixels(dpi) * m.lineSpacing / m.em);
}
Status GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, Single* height) {
  TW_GP_CHECK();
  if (font == nullptr || height == nullptr) return InvalidParameter;
  // On a graphics the height is in its page units (our graphics all have the measuring device's 96 dpi);
  // without one, in pixels.
  *height = graphics ? LineSpacing(graphics->OnPage(*font), kMeasureDpi) : LineSpacing(*font, kMeasureDpi);
  return Ok;
}
Status GdipGetFontHeightGivenDPI(const GpFont* font, Single dpi, Single* height) {
  TW_GP_CHECK();
  if (font == nullptr || height == nullptr) return InvalidParameter;
  *height = LineSpacing(*font, dpi);
  return Ok;
}
Status GdipGetLogFontA(GpFont* font, GpGraphics* graphics, void* logfont) {
  return LogfontOf(font, graphics, static_cast<LOGFONTA*>(logfont));
}

#define TW_GP_METRIC(Name, field)                                                               \
  Status Gdip##Name(const GpFontFamily* family, std::int32_t style, std::uint16_t* value) {     \
    TW_GP_CHECK();                                                                              \
    if (family == nullptr || value == nullptr) return InvalidParameter;                         \
    *value = static_cast<std::uint16_t>(std::lround(MetricsOf(*family, style).field));          \
    return Ok;                                                                                  \
  }
TW_GP_METRIC(GetEmHeight, em)
TW_GP_METRIC(GetCellAscent, ascent)
TW_GP_METRIC(GetCellDescent, descent)
TW_GP_METRIC(GetLineSpacing, lineSpacing)
#undef TW_GP_METRIC

Status GdipCreateStringFormat(std::int32_t flags, LANGID language, GpStringFormat** format) {
  TW_GP_CHECK();
  if (format == nullptr) return InvalidParameter;
  *format = new GpStringFormat;
  (*format)->flags = flags;
  (*format)->language = language;
  return Ok;
}
Status GdipStringFormatGetGenericDefault(GpStringFormat** format) { return GdipCreateStringFormat(0, 0, format); }
Status GdipStringFormatGetGenericTypographic(GpStringFormat** format) {
  const Status s = GdipCreateStringFormat(
      StringFormatFlags::NoFitBlackBox | StringFormatFlags::LineLimit | StringFormatFlags::NoClip, 0, format);
  if (s == Ok) {
    (*format)->trimming = StringTrimmingNone;
    (*format)->typographic = true;
  }
  return s;
}
Status GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone) {
  TW_GP_CHECK();
  if (format == nullptr || clone == nullptr) return InvalidParameter;
  *clone = new GpStringFormat(*format);
  return Ok;
}
Status GdipDeleteStringFormat(GpStringFormat* format) {
  TW_GP_CHECK();
  if (format == nullptr) return InvalidParameter;
  delete format;
  return Ok;
}

#define TW_GP_FORMAT(f, field, Type)                                    \
  Status GdipSetStringFormat##f(GpStringFormat* format, Type value) {   \
    TW_GP_CHECK();                                                      \
    if (format == nullptr) return InvalidParameter;                     \
    format->field = value;                                              \
    return Ok;                                                          \
  }                                                                     \
  Status GdipGetStringFormat##f(const GpStringFormat* format, Type* value) { \
    TW_GP_CHECK();                                                      \
    if (format == nullptr || value == nullptr) return InvalidParameter; \
    *value = format->field;                                             \
    return Ok;                                                          \
  }
TW_GP_FORMAT(Flags, flags, std::int32_t)
TW_GP_FORMAT(Align, align, StringAlignment)
TW_GP_FORMAT(LineAlign, lineAlign, StringAlignment)
TW_GP_FORMAT(Trimming, trimming, StringTrimming)
TW_GP_FORMAT(HotkeyPrefix, hotkeyPrefix, std::int32_t)
#undef TW_GP_FORMAT

Status GdipMeasureString(GpGraphics* g, const WCHAR* string, std::int32_t length, const GpFont* font,
                         const TGPRectF* layoutRect, const GpStringFormat* format, TGPRectF* box,
                         std::int32_t* codepointsFitted, std::int32_t* linesFilled) {
  TW_GP_CHECK();
  if (g == nullptr || string == nullptr || font == nullptr || layoutRect == nullptr || box == nullptr)
    return InvalidParameter;
  const QString text = FromWide(string, length);
  const QRectF rect(layoutRect->X, layoutRect->Y, layoutRect->Width, layoutRect->Height);
  const PlacedText t = PlaceText(text, g->OnPage(*font), rect, format, g->textHint, TextScale(*g));
  const Layout& l = t.l;
  const QRectF& frame = t.frame;
  qreal w = l.lines > 0 && (l.width > 0 || !text.isEmpty()) ? l.width + 2 * l.pad : 0;
  int visible = l.lines;
  if (frame.height() > 0 && l.lineHeight > 0) {
    // Lines that show at least partly, and never fewer than one.
    visible = std::clamp(static_cast<int>(std::ceil(frame.height() / l.lineHeight)), 1, std::max(1, l.lines));
  }
  const qreal h = text.isEmpty() ? 0 : visible * l.lineHeight;
  if (frame.width() > 0) w = std::min<qreal>(w, frame.width());
  // Along the lines as they are drawn: near is the right for right-to-left text.
  const qreal x = format ? AlignOffset(Flipped(format->align, t.rtl), frame.width(), w) : 0;
  // A block taller than its frame is measured from the frame's start; without a frame it hangs as aligned.
  const qreal y = frame.height() > 0 ? std::max<qreal>(t.lineOffset, 0) : t.lineOffset;
  *box = ToRectF(t.toWorld.mapRect(QRectF(x, y, w, h)));
  if (codepointsFitted) *codepointsFitted = text.isEmpty() ? 0 : static_cast<std::int32_t>(text.size());
  if (linesFilled) *linesFilled = visible;
  return Ok;
}

Status GdipMeasureCharacterRanges(GpGraphics* g, const WCHAR* string, std::int32_t length, const GpFont* font,
                                  const TGPRectF* layoutRect, const GpStringFormat* format, std::int32_t regionCount,
                                  GpRegion** regions) {
  TW_GP_CHECK();
  if (g == nullptr || string == nullptr || font == nullptr || layoutRect == nullptr || format == nullptr ||
      regions == nullptr || regionCount < static_cast<std::int32_t>(format->ranges.size()))
    return InvalidParameter;
  for (std::size_t i = 0; i < format->ranges.size(); ++i)
    if (regions[i] == nullptr) return InvalidParameter;
  const QString text = FromWide(string, length);
  for (const TCharacterRange& r : format->ranges)
    if (r.First < 0 || r.Length < 0 || r.First + r.Length > text.size()) return InvalidParameter;
  const QRectF rect(layoutRect->X, layoutRect->Y, layoutRect->Width, layoutRect->Height);
  const PlacedText t = PlaceText(text, g->OnPage(*font), rect, format, g->textHint, TextScale(*g));
  const Layout& l = t.l;
  for (std::size_t i = 0; i < format->ranges.size(); ++i) {
    const TCharacterRange& r = format->ranges[i];
    QPainterPath area;
    for (int n = 0; n < l.lines; ++n) {
      const QTextLine line = l.layout->lineAt(n);
      const int a = std::max(r.First, line.textStart());
      const int b = std::min(r.First + r.Length, line.textStart() + line.textLength());
      if (a >= b) continue;
      const qreal x1 = line.cursorToX(a), x2 = line.cursorToX(b);
      area.addRect(QRectF(std::min(x1, x2), t.lineOffset + line.y(), std::abs(x2 - x1), l.lineHeight));
    }
    regions[i]->infinite = false;
    regions[i]->path = t.toWorld.map(area.simplified());
  }
  return Ok;
}

Status GdipSetStringFormatMeasurableCharacterRanges(GpStringFormat* format, std::int32_t rangeCount,
                                                    const TCharacterRange* ranges) {
  TW_GP_CHECK();
  // GDI+ measures at most 32 ranges at once.
  if (format == nullptr || rangeCount < 0 || rangeCount > 32 || (rangeCount > 0 && ranges == nullptr))
    return InvalidParameter;
  format->ranges.assign(ranges, ranges + rangeCount);
  return Ok;
}
Status GdipGetStringFormatMeasurableCharacterRangeCount(const GpStringFormat* format, std::int32_t* count) {
  TW_GP_CHECK();
  if (format == nullptr || count == nullptr) return InvalidParameter;
  *count = static_cast<std::int32_t>(format->ranges.size());
  return Ok;
}

Status GdipSetStringFormatTabStops(GpStringFormat* format, Single firstTabOffset, std::int32_t count,
                                   const Single* tabStops) {
  TW_GP_CHECK();
  if (format == nullptr || count < 0 || (count > 0 && tabStops == nullptr) || !std::isfinite(firstTabOffset))
    return InvalidParameter;
  // Stops run left to right: a distance below zero (or not a number) would put one before its predecessor.
  for (std::int32_t i = 0; i < count; ++i)
    if (!(tabStops[i] >= 0) || !std::isfinite(tabStops[i])) return InvalidParameter;
  format->firstTabOffset = firstTabOffset;
  format->tabStops.assign(tabStops, tabStops + count);
  return Ok;
}
Status GdipGetStringFormatTabStopCount(const GpStringFormat* format, std::int32_t* count) {
  TW_GP_CHECK();
  if (format == nullptr || count == nullptr) return InvalidParameter;
  *count = static_cast<std::int32_t>(format->tabStops.size());
  return Ok;
}
Status GdipGetStringFormatTabStops(const GpStringFormat* format, std::int32_t count, Single* firstTabOffset,
                                   Single* tabStops) {
  TW_GP_CHECK();
  if (format == nullptr || count < 0 || (count > 0 && (tabStops == nullptr || firstTabOffset == nullptr)))
    return InvalidParameter;
  if (firstTabOffset) *firstTabOffset = format->firstTabOffset;
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), format->tabStops.size());
  std::copy_n(format->tabStops.begin(), n, tabStops);
  return Ok;
}
Status GdipSetStringFormatDigitSubstitution(GpStringFormat* format, LANGID language,
                                            StringDigitSubstitute substitute) {
  TW_GP_CHECK();
  if (format == nullptr || substitute < StringDigitSubstituteUser || substitute > StringDigitSubstituteTraditional)
    return InvalidParameter;
  format->digitLanguage = language;
  format->digitSubstitute = substitute;
  return Ok;
}
Status GdipGetStringFormatDigitSubstitution(const GpStringFormat* format, LANGID* language,
                                            StringDigitSubstitute* substitute) {
  TW_GP_CHECK();
  if (format == nullptr) return InvalidParameter;
  if (language) *language = format->digitLanguage;
  if (substitute) *substitute = format->digitSubstitute;
  return Ok;
}

Status GdipNewInstalledFontCollection(GpFontCollection** collection) {
  TW_GP_CHECK();
  if (collection == nullptr) return InvalidParameter;
  // Made on the first request and kept: GDI+ hands out the installed collection without a way to free it.
  static GpFontCollection installed{QFontDatabase::families()};
  *collection = &installed;
  return Ok;
}
Status GdipGetFontCollectionFamilyCount(GpFontCollection* collection, std::int32_t* count) {
  TW_GP_CHECK();
  if (collection == nullptr || count == nullptr) return InvalidParameter;
  *count = static_cast<std::int32_t>(collection->families.size());
  return Ok;
}
Status GdipGetFontCollectionFamilyList(GpFontCollection* collection, std::int32_t sought, GpFontFamily** families,
                                       std::int32_t* found) {
  TW_GP_CHECK();
  if (collection == nullptr || families == nullptr || found == nullptr || sought < 0) return InvalidParameter;
  const auto n = std::min<std::int32_t>(sought, static_cast<std::int32_t>(collection->families.size()));
  for (std::int32_t i = 0; i < n; ++i) {
    const QString& f = collection->families[i];
    families[i] = new GpFontFamily{f, f};
  }
  *found = n;
  return Ok;
}

namespace {
// The pen that text is drawn with once the painter works in the text's own space (the text transform combined
// onto the world's): the brush keeps its pattern where it lies in the world, so that a gradient runs across
// every line of a text and not once from each line's or layout's own origin. A hatch is set by the device pixels
// (given whole, the text transform included) and needs nothing more.
QPen TextPen(const GpBrush& brush, const QTransform& text, const QTransform& device) {
  QBrush q = MakeQBrush(brush, device);
  if (brush.type == BrushTypeLinearGradient || brush.type == BrushTypeTextureFill)
    q.setTransform(q.transform() * text.inverted());
  return QPen(q, 0);
}
}  // namespace

Status GdipDrawString(GpGraphics* g, const WCHAR* string, std::int32_t length, const GpFont* font,
                      const TGPRectF* layoutRect, const GpStringFormat* format, const GpBrush* brush) {
  TW_GP_CHECK();
  if (g == nullptr || string == nullptr || font == nullptr || layoutRect == nullptr || brush == nullptr)
    return InvalidParameter;
  const QRectF rect(layoutRect->X, layoutRect->Y, layoutRect->Width, layoutRect->Height);
  const PlacedText t =
      PlaceText(FromWide(string, length), g->OnPage(*font), rect, format, g->textHint, TextScale(*g));
  g->Prepare();
  QPainter* p = g->painter;
  p->save();
  const bool clip = !(format && (format->flags & StringFormatFlags::NoClip)) && rect.width() > 0 && rect.height() > 0;
  if (clip) p->setClipRect(rect, Qt::IntersectClip);
  p->setTransform(t.toWorld, true);
  p->setPen(TextPen(*brush, t.toWorld, t.toWorld * g->BrushDevice()));
  {
    const BrushReach reach(p, *brush, p->pen().brush());
    t.l.layout->draw(p, QPointF(0, t.lineOffset));
  }
  p->restore();
  return Ok;
}

Status GdipAddPathString(GpPath* path, const WCHAR* string, std::int32_t length, const GpFontFamily* family,
                         std::int32_t style, Single emSize, const TGPRectF* layoutRect, const GpStringFormat* format) {
  TW_GP_CHECK();
  if (path == nullptr || string == nullptr || family == nullptr || layoutRect == nullptr || emSize <= 0)
    return InvalidParameter;
  const GpFont font{*family, emSize, style, UnitWorld};
  const QRectF rect(layoutRect->X, layoutRect->Y, layoutRect->Width, layoutRect->Height);
  const PlacedText t = PlaceText(FromWide(string, length), font, rect, format, TextRenderingHintAntiAlias, 1);
  const QPointF origin(0, t.lineOffset);
  QPainterPath outline;
  for (const QGlyphRun& run : t.l.layout->glyphRuns()) {
    const QRawFont raw = run.rawFont();
    const auto glyphs = run.glyphIndexes();
    const auto positions = run.positions();
    for (int i = 0; i < glyphs.size(); ++i) outline.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i] + origin));
  }
  outline = t.toWorld.map(outline);
  // Back into our representation: figures of lines and Béziers.
  path->ellipse.reset();
  bool open = false;
  for (int i = 0; i < outline.elementCount(); ++i) {
    const QPainterPath::Element e = outline.elementAt(i);
    if (e.isMoveTo()) {
      if (open) path->types.back() |= PathPointType::CloseSubpath;
      open = true;
      path->points.emplace_back(e.x, e.y);
      path->types.push_back(PathPointType::Start);
    } else if (e.isLineTo()) {
      path->points.emplace_back(e.x, e.y);
      path->types.push_back(PathPointType::Line);
    } else {
      path->points.emplace_back(e.x, e.y);
      path->types.push_back(PathPointType::Bezier);
    }
  }
  if (open) path->types.back() |= PathPointType::CloseSubpath;
  if (open) path->newFigure = true;
  return Ok;
}

// Glyph runs at the caller's positions (each a glyph's origin on the baseline)

namespace {
// Glyphs of a vertical run are turned a quarter clockwise about their positions and advance downwards. The
// run is laid out in a frame turned with them, where it runs along x as a horizontal one does.
struct DriverRun {
  QRawFont raw;
  QList<quint32> glyphs;
  QList<QPointF> positions;  // in the frame
  QTransform toWorld;        // the frame to the caller's space
};
Status MakeDriverRun(const GpGraphics* g, const std::uint16_t* text, std::int32_t length, const GpFont* font,
                     const TGPPointF* positions, std::int32_t flags, DriverRun& run) {
  if (text == nullptr || font == nullptr || positions == nullptr || length < -1) return InvalidParameter;
  if (length == -1) {
    length = 0;
    while (text[length] != 0) ++length;
  }
  // Laid out at the size on the device (where the font has metrics even on a page in inches), scaled back.
  const qreal scale = TextScale(*g);
  const GpFont onPage = g->OnPage(*font);
  run.raw = QRawFont::fromFont(onPage.ToQt(onPage.EmPixels() * scale));
  if (!run.raw.isValid()) return FontFamilyNotFound;
  for (std::int32_t i = 0; i < length; ++i) {
    quint32 glyph = text[i];
    if (flags & DriverStringOptions::CmapLookup) {
      // Unit by unit: a glyph for every 16-bit code, as the positions are counted.
      const QList<quint32> found = run.raw.glyphIndexesForString(QString(QChar(text[i])));
      glyph = found.isEmpty() ? 0 : found.front();
    }
    run.glyphs.push_back(glyph);
  }
  run.toWorld = QTransform::fromScale(1 / scale, 1 / scale);
  if (flags & DriverStringOptions::Vertical) run.toWorld *= QTransform(0, 1, -1, 0, 0, 0);
  const QTransform toFrame = run.toWorld.inverted();
  if (length > 0 && (flags & DriverStringOptions::RealizedAdvance)) {
    // Only the first position is the caller's; the others follow the glyphs' advances.
    const QList<QPointF> advances = run.raw.advancesForGlyphIndexes(run.glyphs);
    QPointF at = toFrame.map(QPointF(positions[0].X, positions[0].Y));
    for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
      run.positions.push_back(at);
      at += advances[i];
    }
  } else {
    for (std::int32_t i = 0; i < length; ++i)
      run.positions.push_back(toFrame.map(QPointF(positions[i].X, positions[i].Y)));
  }
  return Ok;
}
}  // namespace

Status GdipDrawDriverString(GpGraphics* g, const std::uint16_t* text, std::int32_t length, const GpFont* font,
                            const GpBrush* brush, const TGPPointF* positions, std::int32_t flags,
                            const GpMatrix* matrix) {
  TW_GP_CHECK();
  if (g == nullptr || brush == nullptr) return InvalidParameter;
  DriverRun run;
  const Status s = MakeDriverRun(g, text, length, font, positions, flags, run);
  if (s != Ok || run.glyphs.isEmpty()) return s;
  QGlyphRun glyphs;
  glyphs.setRawFont(run.raw);
  glyphs.setGlyphIndexes(run.glyphs);
  glyphs.setPositions(run.positions);
  g->Prepare();
  QPainter* p = g->painter;
  p->save();
  // The matrix acts on the glyphs first.
  const QTransform glyphSpace = matrix ? run.toWorld * matrix->m : run.toWorld;
  p->setTransform(glyphSpace, true);
  p->setPen(TextPen(*brush, glyphSpace, p->transform() * QTransform::fromTranslate(-g->originX, -g->originY)));
  {
    const BrushReach reach(p, *brush, p->pen().brush());
    p->drawGlyphRun(QPointF(0, 0), glyphs);
  }
  p->restore();
  return Ok;
}

Status GdipMeasureDriverString(GpGraphics* g, const std::uint16_t* text, std::int32_t length, const GpFont* font,
                               const TGPPointF* positions, std::int32_t flags, const GpMatrix* matrix,
                               TGPRectF* boundingBox) {
  TW_GP_CHECK();
  if (g == nullptr || boundingBox == nullptr) return InvalidParameter;
  DriverRun run;
  const Status s = MakeDriverRun(g, text, length, font, positions, flags, run);
  if (s != Ok) return s;
  // Each glyph's cell: its advance wide, from the ascent above the baseline to the descent below.
  const QList<QPointF> advances = run.raw.advancesForGlyphIndexes(run.glyphs);
  QRectF box;
  for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
    const QRectF cell(run.positions[i].x(), run.positions[i].y() - run.raw.ascent(), advances[i].x(),
                      run.raw.ascent() + run.raw.descent());
    box = i == 0 ? cell : box.united(cell);
  }
  box = run.toWorld.mapRect(box);
  if (matrix) box = matrix->m.mapRect(box);
  *boundingBox = ToRectF(box);
  return Ok;
}

}  // namespace tidewell::gdiplus
