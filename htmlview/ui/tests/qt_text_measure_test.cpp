// Text measuring and line breaking on the Qt fonts (DejaVu and Liberation of the test fonts.conf): widths add
// up character by character, as the layout's fitting assumes, and a paragraph breaks where its measured words
// say it must.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <string>

#include "htmlview/css/css_parser.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/text_measure.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/ui/qt_font_provider.h"
#include "htmlview/ui/tests/painted_document.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/build_paths.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell::htmlview {
namespace {

class QtTextMeasure : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string conf = (tidewell::test::SourceDir() / "testsupport/fonts.conf").string();
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    tidewell::test::QtTestApp();
    InitHtmlView();
    InitHtmlViewUi();
  }
  static void TearDownTestSuite() { FinalizeHtmlViewUi(); }
  void SetUp() override {
    GlobalFontCache().Clear();
    ResetTextMeasureCache();
  }
};

TEST_F(QtTextMeasure, WidthsAddUpCharacterByCharacter) {
  TQtFontProvider& p = *static_cast<TQtFontProvider*>(FontProvider());
  for (const char16_t* face : {u"Tahoma", u"Courier New", u"Times New Roman"})
    for (int px : {-11, -13, -20, -25}) {
      const ThtFontRequest r{face, px, 0, DEFAULT_CHARSET};
      for (const char16_t* pair : {u"ab", u"AV", u"To", u"fi", u"Wa", u"r,"}) {
        SCOPED_TRACE(test::Utf8(face) + " " + std::to_string(px) + " " + test::Utf8(pair));
        EXPECT_EQ(p.TextWidth(r, pair),
                  p.TextWidth(r, std::u16string_view(pair, 1)) + p.TextWidth(r, std::u16string_view(pair + 1, 1)));
      }
    }
  ThtFont f;
  f.Name = u"Tahoma";
  f.Height = -20;
  ThtSize whole, a, b;
  GetTextExtent(f, u"Wave", 4, whole);
  GetTextExtent(f, u"Wa", 2, a);
  GetTextExtent(f, u"ve", 2, b);
  EXPECT_EQ(whole.cx, a.cx + b.cx);
  EXPECT_GT(whole.cx, 0);
  ThtSize s;
  EXPECT_EQ(FitTextCount(f, u"Wave", 4, s, a.cx), 2);
}

TEST_F(QtTextMeasure, AParagraphBreaksAtTheMeasuredWords) {
  ThtDocument doc;
  doc.SetFonts(u"Tahoma", u"Courier New", 15, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 0, 0);
  doc.FPropStack->PushNewProp(PSy, nullptr, nullptr, u"");
  auto s = std::make_unique<TSection>(&doc, nullptr, &doc.FPropStack->Last(), nullptr, true);
  TTokenObj t;
  const std::u16string text = u"Heading rapid true heading";
  for (size_t i = 0; i < text.size(); ++i) t.AddUnicodeChar(text[i], static_cast<int>(i));
  s->AddTokenObj(t);
  std::unique_ptr<TSectionBase> item = std::move(s);
  auto* sec = static_cast<TSection*>(doc.Add(item, 0));
  ASSERT_TRUE(sec);
  // Exactly as wide as "Heading rapid true": the last word goes to a second line.
  const int w = sec->FindTextSize(0, 18, false).cx;
  int sw = 0, curs = 0;
  doc.DoLogic(nullptr, 0, w, 0, 0, sw, curs);
  ASSERT_EQ(sec->Lines.size(), 2u);
  EXPECT_EQ(sec->Lines[0].Ln, 19);
  EXPECT_EQ(sec->FindTextSize(0, 19, true).cx, w);
  int mn = 0, mx = 0;
  sec->MinMaxWidth(nullptr, mn, mx, 500, 0);
  EXPECT_EQ(mn, sec->FindTextSize(0, 7, false).cx);  // "Heading"
  EXPECT_EQ(mx, sec->FindTextSize(0, 26, false).cx);
  // One step narrower and "true" goes down too.
  doc.DoLogic(nullptr, 0, w - 1, 0, 0, sw, curs);
  ASSERT_EQ(sec->Lines.size(), 2u);
  EXPECT_EQ(sec->Lines[0].Ln, 14);
}

// A character beyond the basic plane reaches the viewer as two UTF-16 units; it is one glyph with one advance,
// as the font system measures the pair, not two lone halves each measured (and drawn) on its own.
TEST_F(QtTextMeasure, ACharacterBeyondTheBasicPlaneIsMeasuredWhole) {
  ThtFont f;
  f.Name = u"DejaVu Sans";
  f.Height = -20;
  QFont qf(QStringLiteral("DejaVu Sans"));
  qf.setPixelSize(20);
  const QFontMetricsF fm(qf);
  for (const char16_t* s : {u"\U0001D400", u"\U0001D41A", u"\U0001F600"}) {
    const std::u16string text(s);
    SCOPED_TRACE(test::Utf8(text));
    ThtSize size;
    GetTextExtent(f, text.data(), 2, size);
    EXPECT_EQ(size.cx, std::lround(fm.horizontalAdvance(QString::fromUtf16(text.data(), 2))));
    // In running text too, and the second time from the advance cache.
    const std::u16string run = u"a" + text + u"b";
    ThtSize a, b, all;
    GetTextExtent(f, u"a", 1, a);
    GetTextExtent(f, u"b", 1, b);
    for (int pass = 0; pass < 2; ++pass) {
      GetTextExtent(f, run.data(), 4, all);
      EXPECT_EQ(all.cx, a.cx + size.cx + b.cx);
    }
  }
}

// Fitting never splits such a character: a width that ends inside it counts neither half.
TEST_F(QtTextMeasure, FittingKeepsACharacterBeyondTheBasicPlaneWhole) {
  ThtFont f;
  f.Name = u"DejaVu Sans";
  f.Height = -20;
  const std::u16string run = u"a\U0001D400b";
  ThtSize a, pair, b;
  GetTextExtent(f, u"a", 1, a);
  GetTextExtent(f, run.data() + 1, 2, pair);
  GetTextExtent(f, u"b", 1, b);
  ASSERT_GT(pair.cx, 2);
  const struct {
    int width, fits;
  } rows[] = {
      {a.cx, 1},
      {a.cx + 1, 1},
      {a.cx + pair.cx / 2, 1},
      {a.cx + pair.cx - 1, 1},
      {a.cx + pair.cx, 3},
      {a.cx + pair.cx + b.cx - 1, 3},
      {a.cx + pair.cx + b.cx, 4},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("width " + std::to_string(r.width));
    ThtSize size;
    EXPECT_EQ(FitTextCount(f, run.data(), 4, size, r.width), r.fits);
  }
  // Pairs one after another: the width of two and a bit fits two whole ones.
  const std::u16string pairs = u"\U0001D400\U0001D400\U0001D400\U0001D400\U0001D400";
  ThtSize size;
  EXPECT_EQ(FitTextCount(f, pairs.data(), 10, size, 2 * pair.cx + 1), 4);
  EXPECT_EQ(size.cx, 5 * pair.cx);  // the extent of all that was measured: five whole pairs
}

// Fitting first measures no more units than the width has pixels, as most characters are at least one pixel
// wide; zero-width characters (zero-width spaces, which a page puts where a long word may break) let such a
// first try end inside a pair. The pair then still counts as the one character it is: the lone half the font
// system would see there measures as a missing-glyph box, wider than the narrow character itself.
TEST_F(QtTextMeasure, FittingPastZeroWidthCharactersKeepsACharacterBeyondTheBasicPlaneWhole) {
  ThtFont f;
  f.Name = u"DejaVu Sans";
  f.Height = -20;
  f.tmHeight = 23;
  const std::u16string narrow = u"\U0001D422";  // a bold small i
  ThtSize pair, lone, zw, b;
  GetTextExtent(f, narrow.data(), 2, pair);
  GetTextExtent(f, narrow.data(), 1, lone);
  GetTextExtent(f, u"\u200B", 1, zw);
  GetTextExtent(f, u"b", 1, b);
  ASSERT_EQ(zw.cx, 0);
  ASSERT_GT(pair.cx, 2);
  ASSERT_GT(lone.cx, pair.cx);  // so a half measured alone would give a wrong count, not only a wrong extent
  // `zeros` zero-width spaces, the narrow character, three more zero-width spaces and "bb", fitted in `width`.
  const struct {
    int zeros, width, fits, extent;
  } rows[] = {
      // The first try (width units) ends on the first half; the whole character fits exactly, and so does all
      // that follows up to the first "b".
      {pair.cx - 1, pair.cx, pair.cx + 4, pair.cx + 2 * b.cx},
      // One pixel less and it does not fit: the answer and the extent come from the first try, the extent
      // that of the whole character, never of a lone half.
      {pair.cx - 2, pair.cx - 1, pair.cx - 2, pair.cx},
      // The first try ends just before the character: it fits all it measured, so the whole run is measured.
      {pair.cx - 1, pair.cx - 1, pair.cx - 1, pair.cx + 2 * b.cx},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("zeros " + std::to_string(r.zeros) + ", width " + std::to_string(r.width));
    const std::u16string run =
        std::u16string(static_cast<size_t>(r.zeros), u'\u200B') + narrow + u"\u200B\u200B\u200Bbb";
    ASSERT_LT(r.width, static_cast<int>(run.size()));  // a first try is made
    ThtSize size;
    EXPECT_EQ(FitTextCount(f, run.data(), static_cast<int>(run.size()), size, r.width), r.fits);
    EXPECT_EQ(size.cx, r.extent);
    EXPECT_EQ(size.cy, f.tmHeight);
  }
}

// With negative letter spacing a zero-width character has a negative advance, so the measured width can shrink
// again after a character went past the width: what fits ends before that character all the same, as its ink
// would stand outside the line.
TEST_F(QtTextMeasure, FittingEndsAtTheFirstCharacterPastTheWidth) {
  ThtFont f;
  f.Name = u"DejaVu Sans";
  f.Height = -20;
  f.tmHeight = 23;
  f.CharExtra = -2;  // letter-spacing: -2px
  ThtSize w, zw;
  GetTextExtent(f, u"W", 1, w);
  GetTextExtent(f, u"\u200B", 1, zw);
  ASSERT_EQ(zw.cx, -2);
  ASSERT_GT(w.cx, 10);
  // "WW" and ten zero-width spaces: the whole run is narrower than one "W" and a half, the two letters are not.
  const std::u16string run = u"WW" + std::u16string(10, u'\u200B');
  ThtSize size;
  for (const int width : {w.cx, w.cx + w.cx / 2, 2 * w.cx - 1}) {
    SCOPED_TRACE("width " + std::to_string(width));
    EXPECT_EQ(FitTextCount(f, run.data(), static_cast<int>(run.size()), size, width), 1);
  }
  EXPECT_EQ(FitTextCount(f, run.data(), static_cast<int>(run.size()), size, 2 * w.cx), 12);
}

// The canvas draws such a character as its glyph, where the whole string drawn by the font system puts it.
TEST_F(QtTextMeasure, ACharacterBeyondTheBasicPlaneIsDrawnAsItsGlyph) {
  ThtFont f;
  f.Name = u"DejaVu Sans";
  f.Height = -20;
  QFont qf(QStringLiteral("DejaVu Sans"));
  qf.setPixelSize(20);
  const QFontMetricsF fm(qf);
  for (const char16_t* s : {u"\U0001D400", u"\U0001D41A", u"a\U0001D400b", u"\U0001D400\U0001D41Ax"}) {
    const std::u16string text(s);
    SCOPED_TRACE(test::Utf8(text));
    QImage ours(100, 40, QImage::Format_RGB32), whole(100, 40, QImage::Format_RGB32);
    ours.fill(Qt::white);
    whole.fill(Qt::white);
    int drawnWidth = 0;
    {
      QPainterCanvas c(&ours);
      f.AssignToCanvas(c, 0);
      c.SetTextAlign(CanvasTextAlign::Top);
      drawnWidth = c.ExtTextOut(5, 5, nullptr, text, nullptr);
      EXPECT_EQ(c.TextExtent(text), drawnWidth);
    }
    {
      QPainter p(&whole);
      p.setFont(qf);
      p.setPen(Qt::black);
      p.drawText(QPointF(5, 5 + std::round(fm.ascent())), QString::fromUtf16(text.data(), text.size()));
    }
    const int inkOurs = InkOf(ours), inkWhole = InkOf(whole);
    EXPECT_GT(inkWhole, 40);
    EXPECT_NEAR(inkOurs, inkWhole, inkWhole / 10);
    const QRect a = InkBounds(ours), b = InkBounds(whole);
    EXPECT_NEAR(a.left(), b.left(), 1);
    EXPECT_NEAR(a.right(), b.right(), 2);
    EXPECT_NEAR(drawnWidth, fm.horizontalAdvance(QString::fromUtf16(text.data(), text.size())), 2);
  }
}

}  // namespace
}  // namespace tidewell::htmlview
