// The viewer's fonts on Qt with the test fonts (DejaVu and Liberation): the info page's ".hex" cells get a
// fixed-pitch face, the rest a proportional one, heights are the em heights asked for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <cstdlib>
#include <string>

#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/tests/style_doc.h"
#include "htmlview/ui/font_alias_lookup.h"
#include "htmlview/ui/qt_font_provider.h"
#include "testsupport/build_paths.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell::htmlview {
namespace {

// Checks the path from a styled element or a bare font request to the face Qt really picks, and
// the metrics measured from it. The suite setup runs once and its order matters: the font
// configuration must be in the environment before the Qt application starts, and the viewer is
// initialised after that. The global font cache is emptied before each test, so no test sees
// measurements left by another.
class QtFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Before the application (and fontconfig) starts.
    const std::string conf = (tidewell::test::SourceDir() / "testsupport/fonts.conf").string();
    // The last argument replaces a value already in the environment, so a developer's own font
    // setup cannot change the results.
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    tidewell::test::QtTestApp();
    InitHtmlView();
    InitHtmlViewUi();
  }
  static void TearDownTestSuite() { FinalizeHtmlViewUi(); }
  void SetUp() override { GlobalFontCache().Clear(); }
};

ThtFontRequest RequestOf(const ThtFont& f) {
  return f.Request();
}

TEST_F(QtFonts, HexCellsAreFixedPitch) {
  test::StyleDoc doc(false, 12, u"Tahoma");
  doc.Sheet(std::u16string(test::kInfoPageSheet) + u"</style>", false);
  // The pushes follow the nesting of a real page, so the cell's style is worked out below body and
  // table as it would be there.
  doc.Push(u"html");
  TProperties& body = doc.Push(u"body");
  // QFontInfo describes the face that was matched, not the one requested, so a wrong substitution
  // shows up here.
  const QFont bodyFont = TQtFontProvider::MakeFont(RequestOf(body.Font()));
  EXPECT_FALSE(QFontInfo(bodyFont).fixedPitch()) << QFontInfo(bodyFont).family().toStdString();
  EXPECT_EQ(body.Font().Height, -13);  // 9.6 pt at 96 ppi is 12.8 px
  doc.Push(u"table");
  doc.Push(u"tbody");
  doc.Push(u"tr");
  TProperties& hex = doc.Push(u"td", u"hex rt");
  EXPECT_EQ(hex.Font().Name, u"courier new");
  const QFont hexFont = TQtFontProvider::MakeFont(RequestOf(hex.Font()));
  EXPECT_TRUE(QFontInfo(hexFont).fixedPitch()) << QFontInfo(hexFont).family().toStdString();
  EXPECT_EQ(QFontInfo(hexFont).pixelSize(), 13);
  EXPECT_EQ(hex.Font().EmSize, 13);
  EXPECT_GT(hex.Font().tmHeight, 13);
  EXPECT_EQ(hex.Font().ExSize, 6);
}

TEST_F(QtFonts, AliasesAndInstalledNames) {
  TQtFontProvider p;
  EXPECT_TRUE(p.IsFontInstalled(u"Courier New"));  // through its alias
  EXPECT_TRUE(p.IsFontInstalled(u"dejavu sans"));
  EXPECT_FALSE(p.IsFontInstalled(u"No Such Face"));
  EXPECT_EQ(ResolveFontAlias("Segoe UI"), "DejaVu Sans");
  EXPECT_EQ(ResolveFontAlias("TAHOMA"), "DejaVu Sans");
  // The first name in the list is not installed, so the choice falls through to the generic
  // family, which gives the fixed-pitch face.
  EXPECT_EQ(PickInstalledFontName(u"nosuch, monospace"), u"Courier New");
}

TEST_F(QtFonts, MetricsAndWidths) {
  TQtFontProvider p;
  ThtTextMetrics tm;
  const ThtFontRequest mono{u"Courier New", -16, 0, DEFAULT_CHARSET};
  ASSERT_TRUE(p.GetTextMetrics(mono, tm));
  EXPECT_EQ(tm.Height, tm.Ascent + tm.Descent);
  // A negative height asks for the em size: -16 must give 16 px once the internal leading is taken
  // off.
  EXPECT_EQ(tm.Height - tm.InternalLeading, 16);
  // Fixed pitch: ten characters are ten times one.
  EXPECT_EQ(p.TextWidth(mono, u"iiiiiiiiii"), p.TextWidth(mono, u"WWWWWWWWWW"));
  const ThtFontRequest bold{u"DejaVu Sans", -16, fsBold, DEFAULT_CHARSET};
  const ThtFontRequest plain{u"DejaVu Sans", -16, 0, DEFAULT_CHARSET};
  EXPECT_GT(p.TextWidth(bold, u"Tidewell message"), p.TextWidth(plain, u"Tidewell message"));
}

TEST_F(QtFonts, CacheMeasuresOncePerFace) {
  ThtFontCache cache;
  ThtFontInfo a;
  a.iName = u"Courier New";
  a.iSize = 12;
  ThtFontInfo b = a;
  // The two requests differ only in the case of the name and in colour; neither changes the
  // metrics, so the second lookup must not measure again.
  b.iName = u"COURIER NEW";
  b.iColor = 0xFF;
  auto fa = cache.GetFontLike(a, 96);
  auto fb = cache.GetFontLike(b, 96);
  EXPECT_EQ(cache.Measurements(), 1);
  // 12 pt at 96 ppi is 12 * 96 / 72 = 16 px, negative because it is an em height.
  EXPECT_EQ(fa->Height, -16);
  EXPECT_EQ(fa->EmSize, fb->EmSize);
}

}  // namespace
}  // namespace tidewell::htmlview
