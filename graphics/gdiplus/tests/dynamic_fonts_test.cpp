// The context wrapper set's font families, fonts and string formats: one status table per class, family metrics
// against Qt's own font metrics, and tab stops and trimming judged by what measuring and drawing give.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/tests/bound_layer.h"
#include "graphics/gdiplus/tests/status_table.h"
#include "platform/ui/font_aliases.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::gdiplus {
namespace {

using FontsSet = test::BoundLayer;

constexpr ARGB kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// Arial's published design metrics, which its metric-compatible stand-in shares.
constexpr std::uint16_t kEm = 2048, kAscent = 1854, kDescent = 434, kLineSpacing = 2355;

TEST_F(FontsSet, FamilyStatusTable) {
  TGPFontFamily arial("Arial");
  ASSERT_EQ(arial.GetLastStatus(), Ok);
  RunStatusTable<TGPFontFamily>(
      arial, {
                 {"em height", [](auto& f) { return f.GetEmHeight(FontStyle::Regular) == kEm ? Ok : GenericError; },
                  Ok, Ok},
                 {"cell ascent",
                  [](auto& f) { return f.GetCellAscent(FontStyle::Regular) == kAscent ? Ok : GenericError; }, Ok, Ok},
                 {"cell descent",
                  [](auto& f) { return f.GetCellDescent(FontStyle::Regular) == kDescent ? Ok : GenericError; }, Ok,
                  Ok},
                 {"line spacing",
                  [](auto& f) { return f.GetLineSpacing(FontStyle::Regular) == kLineSpacing ? Ok : GenericError; },
                  Ok, Ok},
                 {"bold style", [](auto& f) { return f.IsStyleAvailable(FontStyle::Bold) ? Ok : GenericError; }, Ok,
                  Ok},
                 {"clone",
                  [](auto& f) {
                    std::unique_ptr<TGPFontFamily> c(f.Clone());
                    std::string a, b;
                    f.GetFamilyName(a);
                    c->GetFamilyName(b);
                    return c->IsAvailable() && a == b ? c->GetLastStatus() : GenericError;
                  },
                  Ok, Ok},
             });

  // A family without a handle: every value is 0 or false and the failure is recorded, once.
  TGPFontFamily none;
  RunStatusTable<TGPFontFamily>(
      none, {
                {"em height", [](auto& f) { return f.GetEmHeight(0) == 0 ? Ok : GenericError; }, Ok, InvalidParameter},
                {"cell ascent", [](auto& f) { return f.GetCellAscent(0) == 0 ? Ok : GenericError; }, Ok,
                 InvalidParameter},
                {"cell descent", [](auto& f) { return f.GetCellDescent(0) == 0 ? Ok : GenericError; }, Ok,
                 InvalidParameter},
                {"line spacing", [](auto& f) { return f.GetLineSpacing(0) == 0 ? Ok : GenericError; }, Ok,
                 InvalidParameter},
                {"style", [](auto& f) { return f.IsStyleAvailable(0) ? GenericError : Ok; }, Ok, InvalidParameter},
                // The clone is made all the same and carries the failure of the copying call.
                {"clone",
                 [](auto& f) {
                   std::unique_ptr<TGPFontFamily> c(f.Clone());
                   return c->IsAvailable() ? GenericError : c->GetLastStatus();
                 },
                 InvalidParameter, InvalidParameter},
                {"read twice", [](auto& f) { return f.GetLastStatus(); }, Ok, Ok},
            });
}

// Only the faces a family really has count: a family with one upright regular face has no bold or italic.
TEST_F(FontsSet, StyleAvailabilityFollowsTheInstalledFaces) {
  struct Case {
    const char* family;
    std::int32_t style;
    bool available;
  };
  const Case cases[] = {
      {"Arial", FontStyle::Regular, true},
      {"Arial", FontStyle::Bold, true},
      {"Arial", FontStyle::Italic, true},
      {"Arial", FontStyle::BoldItalic, true},
      {"Arial", FontStyle::Underline | FontStyle::Strikeout, true},  // drawn on the regular face
      {"DejaVu Sans", FontStyle::Italic, true},                     // its slanted face is an oblique
      {"DejaVu Math TeX Gyre", FontStyle::Regular, true},
      {"DejaVu Math TeX Gyre", FontStyle::Underline, true},
      {"DejaVu Math TeX Gyre", FontStyle::Bold, false},
      {"DejaVu Math TeX Gyre", FontStyle::Italic, false},
      {"DejaVu Math TeX Gyre", FontStyle::BoldItalic, false},
      {"DejaVu Math TeX Gyre", FontStyle::Bold | FontStyle::Underline, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " style " + std::to_string(c.style));
    TGPFontFamily family(c.family);
    ASSERT_EQ(family.GetLastStatus(), Ok);
    EXPECT_EQ(family.IsStyleAvailable(c.style), c.available);
    EXPECT_EQ(family.GetLastStatus(), Ok);
  }
}

TEST_F(FontsSet, FamilyMetricsAgreeWithQtWithinAUnit) {
  for (const char* name : {"Arial", "Times New Roman", "Courier New"}) {
    SCOPED_TRACE(name);
    for (std::int32_t style : {FontStyle::Regular, FontStyle::Bold, FontStyle::Italic}) {
      TGPFontFamily family(name);
      ASSERT_EQ(family.GetLastStatus(), Ok);
      const double em = family.GetEmHeight(style);
      ASSERT_GT(em, 0);
      // The same face from Qt at one pixel per design unit.
      TGPFont font(&family, 12, style, UnitPoint);
      ASSERT_EQ(font.GetLastStatus(), Ok);
      TGPFontFamily resolved;
      ASSERT_EQ(font.GetFamily(&resolved), Ok);
      std::string face;
      resolved.GetFamilyName(face);
      // The family the layer stands in for the name (Arial is Liberation Sans here), not fontconfig's guess.
      QFont q(ResolveFontFamily(face));
      ASSERT_FALSE(q.family().isEmpty()) << face << " has no installed face";
      q.setPixelSize(static_cast<int>(em));
      q.setBold(style & FontStyle::Bold);
      q.setItalic(style & FontStyle::Italic);
      q.setHintingPreference(QFont::PreferNoHinting);
      const QFontMetricsF fm(q);
      EXPECT_NEAR(family.GetCellAscent(style), fm.ascent(), 1.0);
      EXPECT_NEAR(family.GetCellDescent(style), fm.descent(), 1.0);
      EXPECT_NEAR(family.GetLineSpacing(style), fm.lineSpacing(), 1.0);
      EXPECT_EQ(family.GetLastStatus(), Ok);

      // The font's height: the line spacing scaled to the em in pixels (12 pt is 16 px at 96 dpi).
      const double px = 16 * family.GetLineSpacing(style) / em;
      EXPECT_NEAR(font.GetHeight(96.0f), px, 0.01);
      EXPECT_NEAR(font.GetHeight(72.0f), px * 72 / 96, 0.01);
      EXPECT_NEAR(font.GetHeight(static_cast<const TGPGraphics*>(nullptr)), px, 1.0);
      q.setPixelSize(16);
      q.setHintingPreference(QFont::PreferNoHinting);
      EXPECT_NEAR(font.GetHeight(96.0f), QFontMetricsF(q).lineSpacing(), 1.0);
      EXPECT_EQ(font.GetLastStatus(), Ok);
    }
  }
}

TEST_F(FontsSet, FontStatusTable) {
  TGPFontFamily family("Arial");
  TGPFont font(&family, 9, FontStyle::Bold | FontStyle::Italic, UnitPixel);
  ASSERT_EQ(font.GetLastStatus(), Ok);
  RunStatusTable<TGPFont>(
      font, {
                {"unit", [](auto& f) { return f.GetUnit() == UnitPixel ? Ok : GenericError; }, Ok, Ok},
                {"size", [](auto& f) { return f.GetSize() == 9 ? Ok : GenericError; }, Ok, Ok},
                {"style",
                 [](auto& f) { return f.GetStyle() == (FontStyle::Bold | FontStyle::Italic) ? Ok : GenericError; }, Ok,
                 Ok},
                // Pixel units do not depend on the resolution.
                {"height at any dpi",
                 [](auto& f) { return f.GetHeight(300.0f) == f.GetHeight(96.0f) ? Ok : GenericError; }, Ok, Ok},
                {"clone",
                 [](auto& f) {
                   std::unique_ptr<TGPFont> c(f.Clone());
                   return c->IsAvailable() && c->GetSize() == 9 && c->GetUnit() == UnitPixel ? c->GetLastStatus()
                                                                                             : GenericError;
                 },
                 Ok, Ok},
            });

  // A logical font needs the graphics it is drawn on: without one the call fails, the font keeps the failure
  // and the height is zeroed first.
  TGPFont logical(&family, 10);
  LOGFONTW w;
  w.lfHeight = 99;
  EXPECT_EQ(logical.GetLogFontW(nullptr, w), InvalidParameter);
  EXPECT_EQ(w.lfHeight, 0);
  LOGFONTA a;
  a.lfHeight = 99;
  EXPECT_EQ(logical.GetLogFontA(nullptr, a), InvalidParameter);
  EXPECT_EQ(a.lfHeight, 0);
  // A later success does not clear it, and reading does not reset it.
  EXPECT_EQ(logical.GetSize(), 10);
  EXPECT_EQ(logical.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(logical.GetLastStatus(), InvalidParameter);
  // A clone of it is a working font that carries the recorded failure.
  std::unique_ptr<TGPFont> clone(logical.Clone());
  EXPECT_TRUE(clone->IsAvailable());
  EXPECT_EQ(clone->GetSize(), 10);
  EXPECT_EQ(clone->GetLastStatus(), InvalidParameter);
}

TEST_F(FontsSet, FontsThatCannotBeMade) {
  TGPFontFamily* nil = nullptr;
  TGPFontFamily arial("Arial");
  struct Case {
    const char* name;
    std::function<TGPFont*()> make;
    Status status;
  };
  const std::vector<Case> cases = {
      {"no device context", [] { return new TGPFont(HDC(nullptr)); }, InvalidParameter},
      // A missing logical font asks the device context, and there is none.
      {"null 8-bit logical font", [] { return new TGPFont(HDC(nullptr), static_cast<const LOGFONTA*>(nullptr)); },
       InvalidParameter},
      {"null UTF-16 logical font", [] { return new TGPFont(HDC(nullptr), static_cast<const LOGFONTW*>(nullptr)); },
       InvalidParameter},
      {"font handle", [] { return new TGPFont(HDC(nullptr), HFONT(nullptr)); }, InvalidParameter},
      {"nil family", [&] { return new TGPFont(nil, 10); }, InvalidParameter},
      {"zero size", [&] { return new TGPFont(&arial, 0); }, InvalidParameter},
      {"display unit", [&] { return new TGPFont(&arial, 10, FontStyle::Regular, UnitDisplay); }, InvalidParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TGPFont> font(c.make());
    EXPECT_FALSE(font->IsAvailable());
    EXPECT_EQ(font->GetLastStatus(), c.status);
    EXPECT_EQ(font->GetLastStatus(), c.status);  // read again: the font keeps it
    // Values of a font without a handle start from zero; each call's failure replaces the recorded one.
    EXPECT_EQ(font->GetSize(), 0);
    EXPECT_EQ(font->GetUnit(), UnitWorld);
    EXPECT_EQ(font->GetHeight(96.0f), 0);
    EXPECT_EQ(font->GetLastStatus(), InvalidParameter);
    std::unique_ptr<TGPFont> clone(font->Clone());
    EXPECT_FALSE(clone->IsAvailable());
    EXPECT_NE(clone->GetLastStatus(), Ok);
  }
}

TEST_F(FontsSet, StringFormatStatusTable) {
  TGPStringFormat format;
  const std::vector<Single> stops = {20, 30, 40};
  RunStatusTable<TGPStringFormat>(
      format,
      {
          {"flags", [](auto& f) { return f.SetFormatFlags(StringFormatFlags::NoWrap); }, Ok, Ok},
          {"flags read", [](auto& f) { return f.GetFormatFlags() == StringFormatFlags::NoWrap ? Ok : GenericError; },
           Ok, Ok},
          {"alignment", [](auto& f) { return f.SetAlignment(StringAlignmentCenter); }, Ok, Ok},
          {"alignment read", [](auto& f) { return f.GetAlignment() == StringAlignmentCenter ? Ok : GenericError; }, Ok,
           Ok},
          {"line alignment", [](auto& f) { return f.SetLineAlignment(StringAlignmentFar); }, Ok, Ok},
          {"line alignment read",
           [](auto& f) { return f.GetLineAlignment() == StringAlignmentFar ? Ok : GenericError; }, Ok, Ok},
          {"hotkey prefix", [](auto& f) { return f.SetHotkeyPrefix(HotkeyPrefixShow); }, Ok, Ok},
          {"hotkey prefix read", [](auto& f) { return f.GetHotkeyPrefix() == HotkeyPrefixShow ? Ok : GenericError; },
           Ok, Ok},
          {"trimming", [](auto& f) { return f.SetTrimming(StringTrimmingEllipsisWord); }, Ok, Ok},
          {"trimming read",
           [](auto& f) { return f.GetTrimming() == StringTrimmingEllipsisWord ? Ok : GenericError; }, Ok, Ok},
          {"tab stops", [&](auto& f) { return f.SetTabStops(10, 3, stops.data()); }, Ok, Ok},
          {"tab stop count", [](auto& f) { return f.GetTabStopCount() == 3 ? Ok : GenericError; }, Ok, Ok},
          {"tab stops read",
           [&](auto& f) {
             Single first = -1, got[3] = {};
             const Status s = f.GetTabStops(3, first, got);
             return s == Ok && first == 10 && std::vector<Single>(got, got + 3) == stops ? Ok : GenericError;
           },
           Ok, Ok},
          // A shorter array gets the first distances only; the rest of it is not written.
          {"fewer tab stops read",
           [](auto& f) {
             Single first = -1, got[3] = {-1, -1, -1};
             const Status s = f.GetTabStops(2, first, got);
             return s == Ok && got[0] == 20 && got[1] == 30 && got[2] == -1 ? Ok : GenericError;
           },
           Ok, Ok},
          {"negative distance", [](auto& f) { const Single bad[] = {10, -5}; return f.SetTabStops(0, 2, bad); },
           InvalidParameter, InvalidParameter},
          {"negative count", [&](auto& f) { return f.SetTabStops(0, -1, stops.data()); }, InvalidParameter,
           InvalidParameter},
          {"missing distances", [](auto& f) { return f.SetTabStops(0, 2, nullptr); }, InvalidParameter,
           InvalidParameter},
          {"failed sets kept the stops", [](auto& f) { return f.GetTabStopCount() == 3 ? Ok : GenericError; }, Ok,
           Ok},
          {"digit substitution", [](auto& f) { return f.SetDigitSubstitution(0x0401, StringDigitSubstituteNational); },
           Ok, Ok},
          {"digit language", [](auto& f) { return f.GetDigitSubstitutionLanguage() == 0x0401 ? Ok : GenericError; },
           Ok, Ok},
          {"digit method",
           [](auto& f) { return f.GetDigitSubstitutionMethod() == StringDigitSubstituteNational ? Ok : GenericError; },
           Ok, Ok},
          {"unknown digit method",
           [](auto& f) { return f.SetDigitSubstitution(0, static_cast<StringDigitSubstitute>(9)); }, InvalidParameter,
           InvalidParameter},
          {"range count", [](auto& f) { return f.GetMeasurableCharacterRangeCount() == 0 ? Ok : GenericError; }, Ok,
           Ok},
          // A failure followed by a success: the failure is what is read.
          {"failure then success",
           [](auto& f) {
             f.SetTabStops(0, -1, nullptr);
             return f.SetAlignment(StringAlignmentNear);
           },
           Ok, InvalidParameter},
          {"clone copies every setting",
           [](auto& f) {
             std::unique_ptr<TGPStringFormat> c(f.Clone());
             Single first = 0, got[3] = {};
             if (c == nullptr || c->GetTabStops(3, first, got) != Ok) return GenericError;
             return c->GetTabStopCount() == 3 && first == 10 && got[2] == 40 &&
                            c->GetDigitSubstitutionLanguage() == 0x0401 &&
                            c->GetTrimming() == StringTrimmingEllipsisWord &&
                            c->GetHotkeyPrefix() == HotkeyPrefixShow
                        ? c->GetLastStatus()
                        : GenericError;
           },
           Ok, Ok},
          // Copying stores its own status: an unread failure before it is gone once the copy succeeds.
          {"clone replaces the recorded status",
           [](auto& f) {
             f.SetTabStops(0, -1, nullptr);
             std::unique_ptr<TGPStringFormat> c(f.Clone());
             return c ? Ok : GenericError;
           },
           Ok, Ok},
          {"no tab stops", [](auto& f) { return f.SetTabStops(0, 0, nullptr); }, Ok, Ok},
          {"none left", [](auto& f) { return f.GetTabStopCount() == 0 ? Ok : GenericError; }, Ok, Ok},
      });

  // A format without a handle: values start at zero, each call records its failure, Clone gives nil.
  TGPStringFormat none(static_cast<TGPStringFormat*>(nullptr));
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
  RunStatusTable<TGPStringFormat>(
      none,
      {
          {"flags", [](auto& f) { return f.SetFormatFlags(0); }, InvalidParameter, InvalidParameter},
          {"tab stop count", [](auto& f) { return f.GetTabStopCount() == 0 ? Ok : GenericError; }, Ok,
           InvalidParameter},
          {"tab stops", [](auto& f) { Single first = 0; return f.GetTabStops(0, first, nullptr); }, InvalidParameter,
           InvalidParameter},
          {"digit language", [](auto& f) { return f.GetDigitSubstitutionLanguage() == 0 ? Ok : GenericError; }, Ok,
           InvalidParameter},
          {"digit substitution", [](auto& f) { return f.SetDigitSubstitution(0, StringDigitSubstituteNone); },
           InvalidParameter, InvalidParameter},
          {"clone", [](auto& f) { return f.Clone() == nullptr ? Ok : GenericError; }, Ok, InvalidParameter},
      });

  // The generic formats: the typographic one trims nothing and sets no tab stops.
  TGPStringFormat* typographic = TGPStringFormat::GenericTypographic();
  EXPECT_EQ(typographic->GetTrimming(), StringTrimmingNone);
  EXPECT_EQ(typographic->GetTabStopCount(), 0);
  EXPECT_EQ(TGPStringFormat::GenericDefault()->GetTrimming(), StringTrimmingCharacter);
  EXPECT_EQ(typographic->GetLastStatus(), Ok);
}

// ---- what the settings do to measured and drawn text ------------------------------------------------------------

struct Canvas {
  explicit Canvas(int w = 320, int h = 40) : bitmap(w, h), graphics(&bitmap) { graphics.Clear(kWhite); }
  // The columns [first, last] holding ink (-1, -1 when blank).
  std::pair<int, int> InkColumns() {
    int first = -1, last = -1;
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(bitmap.GetWidth()); ++x)
      for (std::int32_t y = 0; y < static_cast<std::int32_t>(bitmap.GetHeight()); ++y) {
        ARGB c = kWhite;
        bitmap.GetPixel(x, y, c);
        if ((c & 0xFF) < 0x80) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    return {first, last};
  }
  TGPBitmap bitmap;
  TGPGraphics graphics;
};

std::string FamilyOf(TGPFont& font) {
  TGPFontFamily family;
  std::string name;
  if (font.GetFamily(&family) == Ok) family.GetFamilyName(name);
  return name;
}

// Logical font records (8-bit and UTF-16) give the em, style and face they ask for, read back the same from a
// graphics, and draw as the same font made from its family does.
TEST_F(FontsSet, FontsFromLogicalFontRecords) {
  const double cellToEm = double(kEm) / (kAscent + kDescent);  // Arial's em per unit of cell height
  const std::int32_t decorated = FontStyle::BoldItalic | FontStyle::Underline | FontStyle::Strikeout;
  struct Case {
    const char* what;
    std::int32_t height, weight;
    std::uint8_t italic, underline, strikeOut;
    std::string face;
    double em;
    std::int32_t style;
    std::string family;
  };
  const Case cases[] = {
      {"negative height is the em", -20, 400, 0, 0, 0, "Arial", 20, FontStyle::Regular, "Arial"},
      {"positive height is the cell", 23, 0, 0, 0, 0, "Arial", 23 * cellToEm, FontStyle::Regular, "Arial"},
      {"zero height is the default cell", 0, 0, 0, 0, 0, "Arial", 16 * cellToEm, FontStyle::Regular, "Arial"},
      {"semi-bold is bold", -12, 600, 0, 0, 0, "Arial", 12, FontStyle::Bold, "Arial"},
      {"medium is not", -12, 500, 0, 0, 0, "Arial", 12, FontStyle::Regular, "Arial"},
      {"every style bit", -12, 700, 1, 1, 1, "Times New Roman", 12, decorated, "Times New Roman"},
      {"unknown face", -12, 400, 0, 0, 0, "No Such Face", 12, FontStyle::Regular, "Liberation Sans"},
      {"no face", -12, 400, 0, 0, 0, "", 12, FontStyle::Regular, "Liberation Sans"},
      // All 32 units used, no terminator: read no further, and it names no installed family.
      {"unterminated face", -12, 400, 0, 0, 0, std::string(32, 'x'), 12, FontStyle::Regular, "Liberation Sans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LOGFONTA a;
    LOGFONTW w;
    a.lfHeight = w.lfHeight = c.height;
    a.lfWeight = w.lfWeight = c.weight;
    a.lfItalic = w.lfItalic = c.italic;
    a.lfUnderline = w.lfUnderline = c.underline;
    a.lfStrikeOut = w.lfStrikeOut = c.strikeOut;
    std::copy(c.face.begin(), c.face.end(), a.lfFaceName);
    std::copy(c.face.begin(), c.face.end(), w.lfFaceName);
    TGPFont fromA(HDC(nullptr), &a), fromW(HDC(nullptr), &w);
    for (TGPFont* font : {&fromA, &fromW}) {
      ASSERT_EQ(font->GetLastStatus(), Ok);
      EXPECT_NEAR(font->GetSize(), c.em, 1e-3);
      EXPECT_EQ(font->GetUnit(), UnitWorld);
      EXPECT_EQ(font->GetStyle(), c.style);
      EXPECT_EQ(FamilyOf(*font), c.family);
    }
    // Read back from a graphics: the em in device pixels, the weight, the bits and the face.
    Canvas canvas;
    LOGFONTW backW;
    LOGFONTA backA;
    ASSERT_EQ(fromW.GetLogFontW(&canvas.graphics, backW), Ok);
    ASSERT_EQ(fromA.GetLogFontA(&canvas.graphics, backA), Ok);
    EXPECT_EQ(backW.lfHeight, -std::lround(c.em));
    EXPECT_EQ(backW.lfWeight, c.style & FontStyle::Bold ? 700 : 400);
    EXPECT_EQ(backW.lfItalic, c.italic);
    EXPECT_EQ(backW.lfUnderline, c.underline);
    EXPECT_EQ(backW.lfStrikeOut, c.strikeOut);
    EXPECT_EQ(std::u16string(backW.lfFaceName), std::u16string(c.family.begin(), c.family.end()));
    EXPECT_EQ(backA.lfHeight, backW.lfHeight);
    EXPECT_EQ(std::string(backA.lfFaceName), c.family);
  }

  // A world-unit em is read back in device pixels: 20 points of page are 27 pixels.
  LOGFONTW w;
  w.lfHeight = -20;
  TGPFont font(HDC(nullptr), &w);
  Canvas points;
  ASSERT_EQ(points.graphics.SetPageUnit(UnitPoint), Ok);
  LOGFONTW back;
  ASSERT_EQ(font.GetLogFontW(&points.graphics, back), Ok);
  EXPECT_EQ(back.lfHeight, -27);

  // The font of a record draws what the font of its family at that em in pixels draws.
  LOGFONTW bold;
  bold.lfHeight = -20;
  bold.lfWeight = 700;
  std::u16string arialName = u"Arial";
  std::copy(arialName.begin(), arialName.end(), bold.lfFaceName);
  TGPFont fromRecord(HDC(nullptr), &bold);
  TGPFontFamily arial("Arial");
  TGPFont direct(&arial, 20, FontStyle::Bold, UnitPixel);
  TGPSolidBrush black(kBlack);
  Canvas viaRecord, viaFamily;
  ASSERT_EQ(viaRecord.graphics.DrawString("Harbour 42", &fromRecord, TGPRectF{2, 2, 0, 0}, nullptr, &black), Ok);
  ASSERT_EQ(viaFamily.graphics.DrawString("Harbour 42", &direct, TGPRectF{2, 2, 0, 0}, nullptr, &black), Ok);
  EXPECT_GT(viaRecord.InkColumns().second, 60);
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 320; ++x) {
      ARGB p = 0, q = 0;
      viaRecord.bitmap.GetPixel(x, y, p);
      viaFamily.bitmap.GetPixel(x, y, q);
      ASSERT_EQ(p, q) << x << "," << y;
    }
}

// A device context's font (a canvas here) gives the face, size and style bits that the canvas holds; so does
// a missing logical font or font handle.
TEST_F(FontsSet, FontsFromADeviceContext) {
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  QPainterCanvas dc(&image);
  struct Case {
    const char* what;
    CanvasFont font;
    double em;
    std::string family;
  };
  CanvasFont points;
  points.Name = "Courier New";
  points.Size = 9;
  points.Style = fsBold | fsUnderline;
  CanvasFont pixels = points;
  pixels.PixelHeight = 15;
  CanvasFont unknown;
  unknown.Name = "No Such Face";
  unknown.Size = 12;
  unknown.Style = fsItalic | fsStrikeOut;
  const Case cases[] = {
      {"size in points", points, 12, "Courier New"},
      {"em in pixels", pixels, 15, "Courier New"},
      {"unknown face", unknown, 16, "Liberation Sans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dc.SetFont(c.font);
    TGPFont fromDC{HDC(&dc)}, fromNoRecord(HDC(&dc), static_cast<const LOGFONTW*>(nullptr)),
        fromNoHandle(HDC(&dc), HFONT(nullptr));
    for (TGPFont* font : {&fromDC, &fromNoRecord, &fromNoHandle}) {
      ASSERT_EQ(font->GetLastStatus(), Ok);
      EXPECT_NEAR(font->GetSize(), c.em, 1e-4);
      EXPECT_EQ(font->GetUnit(), UnitWorld);
      EXPECT_EQ(font->GetStyle(), c.font.Style);  // the canvas's bits are the same as a font's
      EXPECT_EQ(FamilyOf(*font), c.family);
    }
  }
}

// On a graphics a font's height is in that graphics' page units, the same height that measuring a line there
// gives; a font in world units keeps its size whatever the page unit.
TEST_F(FontsSet, HeightOnAGraphicsIsInItsPageUnits) {
  TGPFont points("Arial", 12);  // 16 px em
  TGPFont world("Arial", 20, FontStyle::Regular, UnitWorld);
  const double px = points.GetHeight(96.0f);
  const double worldPx = world.GetHeight(96.0f);
  ASSERT_GT(px, 16);
  struct Case {
    Unit unit;
    Single scale;
    double pixelsPerUnit;
  };
  for (const Case c : {Case{UnitPixel, 1, 1}, Case{UnitPoint, 1, 96.0 / 72}, Case{UnitInch, 1, 96},
                       Case{UnitMillimeter, 1, 96 / 25.4}, Case{UnitDocument, 1, 96.0 / 300}, Case{UnitPixel, 2, 2},
                       Case{UnitPoint, 0.5, 96.0 / 144}}) {
    SCOPED_TRACE(std::to_string(c.unit) + " scale " + std::to_string(c.scale));
    Canvas canvas;
    ASSERT_EQ(canvas.graphics.SetPageUnit(c.unit), Ok);
    ASSERT_EQ(canvas.graphics.SetPageScale(c.scale), Ok);
    EXPECT_NEAR(points.GetHeight(&canvas.graphics), px / c.pixelsPerUnit, 1e-3 * px / c.pixelsPerUnit);
    EXPECT_NEAR(world.GetHeight(&canvas.graphics), worldPx, 1e-3);
    // A measured line is as high, also where the em is a fraction of the page unit (inches).
    TGPStringFormat format(0);
    TGPRectF line{};
    ASSERT_EQ(canvas.graphics.MeasureString("Harbour", &points, TGPRectF{0, 0, 0, 0}, &format, line), Ok);
    EXPECT_NEAR(line.Height, points.GetHeight(&canvas.graphics), 1.5 / c.pixelsPerUnit);
    EXPECT_EQ(points.GetLastStatus(), Ok);
  }
}

TGPRectF Measure(const std::string& text, TGPStringFormat& format, const TGPRectF& rect = {0, 0, 0, 0}) {
  Canvas canvas;
  TGPFont font("Arial", 12);
  TGPRectF box{};
  EXPECT_EQ(canvas.graphics.MeasureString(text, &font, rect, &format, box), Ok);
  return box;
}

TEST_F(FontsSet, TabStopsMoveTheTextAfterATab) {
  TGPStringFormat plain;
  const Single wide[] = {150};
  TGPStringFormat far;
  ASSERT_EQ(far.SetTabStops(0, 1, wide), Ok);
  const Single narrow[] = {20};
  TGPStringFormat near;
  ASSERT_EQ(near.SetTabStops(0, 1, narrow), Ok);
  const Single offsetStop[] = {20};
  TGPStringFormat offset;
  ASSERT_EQ(offset.SetTabStops(100, 1, offsetStop), Ok);

  // "b" sits after the stop: the widths follow the stops, the offset adding to the first one.
  EXPECT_GT(Measure("a\tb", far).Width, 150);
  EXPECT_LT(Measure("a\tb", near).Width, 50);
  EXPECT_GT(Measure("a\tb", offset).Width, 120);
  EXPECT_LT(Measure("a\tb", offset).Width, 150);
  // The last distance repeats: the third column starts at 300.
  EXPECT_GT(Measure("a\tb\tc", far).Width, 300);
  EXPECT_LT(Measure("a\tb\tc", far).Width, 340);
  EXPECT_NE(Measure("a\tb", plain).Width, Measure("a\tb", far).Width);

  // Drawn: the ink after the tab starts at the stop (plus the side padding), not before.
  TGPFont font("Arial", 12);
  TGPSolidBrush black(kBlack);
  Canvas drawn;
  ASSERT_EQ(drawn.graphics.DrawString("\tb", &font, TGPRectF{0, 0, 320, 40}, &far, &black), Ok);
  const auto [first, last] = drawn.InkColumns();
  EXPECT_GE(first, 150);
  EXPECT_LT(first, 165);
}

TEST_F(FontsSet, EllipsisTrimmingKeepsTheTextInsideTheBox) {
  const std::string text = "Wonderful weather at sea today for sailing";
  TGPFont font("Arial", 12);
  TGPSolidBrush black(kBlack);
  const TGPRectF box{0, 0, 120, 30};
  struct Case {
    StringTrimming trimming;
    bool staysInside;
  };
  std::vector<int> lastColumns;
  for (const Case c : {Case{StringTrimmingNone, false}, Case{StringTrimmingCharacter, false},
                       Case{StringTrimmingEllipsisCharacter, true}, Case{StringTrimmingEllipsisWord, true},
                       Case{StringTrimmingEllipsisPath, true}}) {
    SCOPED_TRACE(c.trimming);
    TGPStringFormat format(StringFormatFlags::NoWrap | StringFormatFlags::NoClip);
    ASSERT_EQ(format.SetTrimming(c.trimming), Ok);
    Canvas canvas;
    ASSERT_EQ(canvas.graphics.DrawString(text, &font, box, &format, &black), Ok);
    const auto [first, last] = canvas.InkColumns();
    EXPECT_GE(first, 0);
    if (c.staysInside)
      EXPECT_LE(last, 120);
    else
      EXPECT_GT(last, 200);
    lastColumns.push_back(last);
    // Measured: one line, no wider than the box.
    TGPRectF measured = Measure(text, format, box);
    EXPECT_LE(measured.Width, 120);
    EXPECT_NEAR(measured.Height, font.GetHeight(96.0f), 1.5);
  }

  // Whole words before the ellipsis give a line no longer than the character cut; the path form keeps the
  // end of the text, so it draws other pixels than the character cut.
  Canvas character, path;
  TGPStringFormat byCharacter(StringFormatFlags::NoWrap), byPath(StringFormatFlags::NoWrap);
  byCharacter.SetTrimming(StringTrimmingEllipsisCharacter);
  byPath.SetTrimming(StringTrimmingEllipsisPath);
  character.graphics.DrawString("charts/north sea/approaches/harbour.kap", &font, box, &byCharacter, &black);
  path.graphics.DrawString("charts/north sea/approaches/harbour.kap", &font, box, &byPath, &black);
  int differing = 0;
  for (std::int32_t x = 0; x < 120; ++x)
    for (std::int32_t y = 0; y < 30; ++y) {
      ARGB a = 0, b = 0;
      character.bitmap.GetPixel(x, y, a);
      path.bitmap.GetPixel(x, y, b);
      differing += a != b;
    }
  EXPECT_GT(differing, 50);
}

TEST_F(FontsSet, EllipsisEndsTheLastLineThatShows) {
  // Wrapped text in a box of one and a half lines: without trimming the second line shows cut off; with an
  // ellipsis the rest of the text is folded into that line, which then fits the box.
  const std::string text = "one two three four five six seven eight nine ten eleven twelve";
  TGPFont font("Arial", 12);
  TGPSolidBrush black(kBlack);
  const Single lineHeight = font.GetHeight(96.0f);
  const TGPRectF box{0, 0, 150, lineHeight * 1.5f};
  TGPStringFormat plain(StringFormatFlags::NoClip), trimmed(StringFormatFlags::NoClip);
  plain.SetTrimming(StringTrimmingNone);
  trimmed.SetTrimming(StringTrimmingEllipsisWord);
  Canvas a(320, 100), b(320, 100);
  ASSERT_EQ(a.graphics.DrawString(text, &font, box, &plain, &black), Ok);
  ASSERT_EQ(b.graphics.DrawString(text, &font, box, &trimmed, &black), Ok);
  // Ink below the second line: only the untrimmed text has a third line.
  auto inkBelow = [&](Canvas& c) {
    int n = 0;
    for (std::int32_t y = static_cast<std::int32_t>(2 * lineHeight) + 2; y < 100; ++y)
      for (std::int32_t x = 0; x < 320; ++x) {
        ARGB px = kWhite;
        c.bitmap.GetPixel(x, y, px);
        n += (px & 0xFF) < 0x80;
      }
    return n;
  };
  EXPECT_GT(inkBelow(a), 0);
  EXPECT_EQ(inkBelow(b), 0);
  EXPECT_LE(b.InkColumns().second, 150);
}

}  // namespace
}  // namespace tidewell::gdiplus
