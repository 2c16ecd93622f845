// Text measuring and line breaking on the Qt fonts (DejaVu and Liberation of the test fonts.conf): widths add
// up character by character, as the layout's fitting assumes, and a paragraph breaks where its measured words
// say it must.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "htmlview/css/css_parser.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/ui/qt_font_provider.h"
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

}  // namespace
}  // namespace tidewell::htmlview
