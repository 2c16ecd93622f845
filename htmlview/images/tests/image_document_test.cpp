// Pictures in the document: img and map elements from the parser, sizing and the fallback boxes, image maps,
// hover frames, the image request in its order (cache, data: names, host events, files, res:), late pictures,
// the background image and the animation timer (a fake timer and a fake clock; no sleeps).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/css/css_text.h"
#include "htmlview/document/block.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/tests/doc_builder.h"
#include "htmlview/forms/form_document_builder.h"
#include "htmlview/forms/forms.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/images/tests/gif_builder.h"
#include "htmlview/images/tests/image_objects.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/tests/fake_timer.h"
#include "htmlview/tests/null_canvas.h"
#include "platform/resources.h"
#include "testsupport/scoped_resource.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview::test {
namespace {

std::u16string Base64(const std::vector<uint8_t>& in) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = uint32_t{in[i]} << 16;
    if (i + 1 < in.size()) v |= uint32_t{in[i + 1]} << 8;
    if (i + 2 < in.size()) v |= in[i + 2];
    out.push_back(a[(v >> 18) & 63]);
    out.push_back(a[(v >> 12) & 63]);
    out.push_back(i + 1 < in.size() ? a[(v >> 6) & 63] : '=');
    out.push_back(i + 2 < in.size() ? a[v & 63] : '=');
  }
  return out;
}

// A one-frame GIF of w x h.
std::vector<uint8_t> StillGif(int w, int h) {
  GifBuilder b(w, h, 4);
  b.Frame(0, 0, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, 1));
  b.Trailer();
  return b.data;
}

std::vector<uint8_t> AnimatedGif(int frames) {
  GifBuilder b(2, 2, 4);
  for (int i = 0; i < frames; ++i) b.Frame(0, 0, 2, 2, std::vector<uint8_t>(4, static_cast<uint8_t>(i % 4)));
  b.Trailer();
  return b.data;
}

std::u16string DataName(const std::vector<uint8_t>& bytes) {
  return u"data:image/gif;base64," + Base64(bytes);
}

class ImageDocTest : public DocTest {
 protected:
  static void SetUpTestSuite() {
    DocTest::SetUpTestSuite();
    LoadBuiltInImages();
  }
  void Parse(const std::u16string& html, int width = 600) {
    auto buffer = TBuffer::CreateFromText(html, 1200, u"");
    THtmlParser parser(*buffer);
    parser.ParseHtml(*doc);
    Layout(width);
  }
  std::vector<TImageObj*> Images() {
    std::vector<TImageObj*> out;
    CollectImageObjects(*doc, out);
    return out;
  }
  TImageObj* First() {
    auto v = Images();
    return v.empty() ? nullptr : v[0];
  }
  // The box size of the first picture of a page laid out anew; (-1, -1) when the page holds none.
  std::pair<int, int> FirstSizeIn(const std::u16string& html) {
    doc->Clear();
    Parse(html);
    const TImageObj* img = First();
    return img ? std::pair{img->GetClientWidth(), img->GetClientHeight()} : std::pair{-1, -1};
  }
};

TEST_F(ImageDocTest, FallbackBoxes) {
  // No SRC and no ALT: the error picture in a 24 x 24 box.
  Parse(u"<img>");
  TImageObj* img = First();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->Image(), ErrorImage());
  EXPECT_EQ(img->GetClientWidth(), 24);
  EXPECT_EQ(img->GetClientHeight(), 24);
  // A failing picture with ALT: the text's width + 26 (Arial 8 pt is 11 px here, 5 px a character), at
  // least 24 high.
  doc->Clear();
  Parse(u"<img src=\"/no/such/file.png\" alt=\"Hello\r\n\">");
  img = First();
  EXPECT_EQ(img->Alt(), u"Hello");
  EXPECT_EQ(img->GetClientWidth(), 5 * 5 + 26);
  EXPECT_EQ(img->GetClientHeight(), 24);
  // WIDTH 20 HEIGHT 20 with a failing picture keeps 20 x 20.
  doc->Clear();
  Parse(u"<img src=\"/no/such/file.png\" width=20 height=20>");
  img = First();
  EXPECT_EQ(img->GetClientWidth(), 20);
  EXPECT_EQ(img->GetClientHeight(), 20);
  EXPECT_EQ(img->AltWidth, 20);
}

// Measures as the fake fonts measure the ALT text's font (11 px lines, 5 px characters) and keeps each line
// written with its clipping rectangle.
class AltTextCanvas : public NullCanvas {
 public:
  int ExtTextOut(int x, int y, const CanvasRect* clip, std::u16string_view text, const int*) override {
    Lines.push_back({x, y, clip ? *clip : CanvasRect{}, std::u16string(text)});
    return TextExtent(text);
  }
  int TextExtent(std::u16string_view text) override { return static_cast<int>(text.size()) * 5; }
  void TextCell(int& height, int& descent) override {
    height = 11;
    descent = 2;
  }
  struct Line {
    int x, y;
    CanvasRect clip;
    std::u16string text;
  };
  std::vector<Line> Lines;
};

TEST_F(ImageDocTest, FallbackBoxOfAnAltTextOfSeveralLines) {
  // Each line of the text is measured apart: the box is as wide as the longest line + 26 and as high as all
  // lines (11 px each here) + 5, at least 24; a blank line between two counts, a closing line end does not.
  // Written into the box, every line is whole: unwrapped and inside the rectangle the text is clipped to.
  const struct {
    std::u16string alt;
    int width, height;
    std::vector<std::u16string> lines;
  } cases[] = {
      {u"Hello", 5 * 5 + 26, 24, {u"Hello"}},
      {u"Hi\r\nLonger line", 11 * 5 + 26, 2 * 11 + 5, {u"Hi", u"Longer line"}},
      {u"one\r\ntwo\r\nthree", 5 * 5 + 26, 3 * 11 + 5, {u"one", u"two", u"three"}},
      {u"abcdef\r\n\r\nbb\r\n", 6 * 5 + 26, 3 * 11 + 5, {u"abcdef", u"", u"bb"}},
      {u"first\nsecond line\rx", 11 * 5 + 26, 3 * 11 + 5, {u"first", u"second line", u"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.alt.begin(), c.alt.end()));
    doc->Clear();
    Parse(u"<img src=\"/no/such/file.png\" alt=\"" + c.alt + u"\">");
    TImageObj* img = First();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetClientWidth(), c.width);
    EXPECT_EQ(img->GetClientHeight(), c.height);
    EXPECT_EQ(img->AltHeight, c.height);
    AltTextCanvas canvas;
    img->DrawInline(&canvas, 10, 0, 200, nullptr);
    ASSERT_EQ(canvas.Lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const auto& line = canvas.Lines[i];
      EXPECT_EQ(line.text, c.lines[i]) << i;
      EXPECT_GE(line.y, line.clip.Top) << i;
      EXPECT_LE(line.y + 11, line.clip.Bottom) << "line " << i << " cut at the bottom";
      EXPECT_LE(line.x + canvas.TextExtent(line.text), line.clip.Right) << i;
      EXPECT_LE(line.clip.Bottom, 200) << "inside the box";
    }
  }
}

TEST_F(ImageDocTest, SizesFromAttributesAndThePicture) {
  const std::u16string src = DataName(StillGif(200, 100));
  Parse(u"<img src=\"" + src + u"\" width=\"50%\">", 401);
  TImageObj* img = First();
  ASSERT_NE(img, nullptr);
  ASSERT_NE(img->Image(), ErrorImage());
  EXPECT_EQ(img->GetClientWidth(), 201);   // 200.5 rounded
  EXPECT_EQ(img->GetClientHeight(), 101);  // following the picture's proportions
  doc->Clear();
  Parse(u"<img src=\"" + src + u"\" width=\"150%\" hspace=-60>", 401);
  img = First();
  EXPECT_EQ(img->GetClientWidth(), 200);
  EXPECT_EQ(img->HSpaceL, 40);
  EXPECT_EQ(img->HSpaceR, 40);
  // The same name again comes from the cache, also with spaces around it.
  doc->Clear();
  Parse(u"<img src=\"  " + src + u" \">");
  ThtImageCache* cache = doc->Images();
  EXPECT_EQ(cache->Count(), 1);
  EXPECT_EQ(First()->OrigImage, cache->Object(0));
}

// A style's width and height size a picture as the attributes do, and win over them.
TEST_F(ImageDocTest, SizesFromTheStyle) {
  const std::u16string src = DataName(StillGif(200, 100));
  const auto size = [&](const std::u16string& attributes) {
    doc->Clear();
    Parse(u"<img src=\"" + src + u"\" " + attributes + u">", 401);
    TImageObj* img = First();
    return img ? std::pair{img->GetClientWidth(), img->GetClientHeight()} : std::pair{-1, -1};
  };
  EXPECT_EQ(size(u"style='width:50px;height:30px'"), (std::pair{50, 30}));
  EXPECT_EQ(size(u"width=10 height=10 style='width:40px'"), (std::pair{40, 10}));
  EXPECT_EQ(size(u"style='width:40px'"), (std::pair{40, 20}));  // the picture's proportions
  EXPECT_EQ(size(u"style='width:50%'"), (std::pair{201, 101}));
  EXPECT_EQ(size(u"width=50% style='width:auto'"), (std::pair{200, 100}));  // auto: the picture's own size
  // A border style of the style's own replaces the attribute's border (the style's box draws it).
  doc->Clear();
  Parse(u"<a href=x><img src=\"" + src + u"\" border=3 style='border:2px solid red'></a><img src=\"" + src +
        u"\" border=3>");
  std::vector<TImageObj*> images = Images();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_TRUE(images[0]->NoBorder);
  EXPECT_EQ(images[0]->BorderWidth, 0);
  EXPECT_FALSE(images[1]->NoBorder);
  EXPECT_EQ(images[1]->BorderWidth, 3);
}

// A width or height of 0 given for a picture is a size of 0, not a size left to the picture: the picture takes
// no room and shows nothing (one side of 0 makes the other follow the proportions, to 0 too). A negative
// width is no width.
TEST_F(ImageDocTest, AZeroWidthOrHeightLeavesNothingToShow) {
  const std::u16string src = DataName(StillGif(20, 10));
  struct Case {
    std::u16string attributes;
    std::pair<int, int> size;
  };
  for (const Case& c : {Case{u"width=0 height=0", {0, 0}}, Case{u"width=0", {0, 0}}, Case{u"height=0", {0, 0}},
                        Case{u"width=0 height=30", {0, 30}}, Case{u"width=40 height=0", {40, 0}},
                        Case{u"style='width:0'", {0, 0}}, Case{u"style='height:0'", {0, 0}},
                        Case{u"style='width:0;height:0'", {0, 0}}, Case{u"width=40 height=30 style='width:0;height:0'", {0, 0}},
                        Case{u"width='0%'", {0, 0}}, Case{u"width=-10", {20, 10}}, Case{u"", {20, 10}}}) {
    SCOPED_TRACE(std::string(c.attributes.begin(), c.attributes.end()));
    for (const std::u16string& source : {src, std::u16string(u"/no/such/file.png")}) {
      const bool failing = source != src;
      // A failing picture of no size: both sides given as 0.
      if (failing && (c.attributes.find(u"width") == std::u16string::npos ||
                      c.attributes.find(u"height") == std::u16string::npos))
        continue;
      if (failing && c.size != std::pair{0, 0}) continue;
      SCOPED_TRACE(failing ? "failing picture" : "picture");
      doc->Clear();
      Parse(u"<p>AB<img src=\"" + source + u"\" " + c.attributes + u">CD</p>");
      TImageObj* img = First();
      ASSERT_NE(img, nullptr);
      EXPECT_EQ((std::pair{img->GetClientWidth(), img->GetClientHeight()}), c.size);
      if (failing) EXPECT_EQ(img->Image(), ErrorImage());
    }
  }
}

// A width or height attribute that is no number (empty, a word, a lone "%", written bare) is no size: the
// picture keeps its own size (or follows the other, valid one), as a browser shows it.
TEST_F(ImageDocTest, ADimensionThatIsNoNumberIsNoSize) {
  const std::u16string src = DataName(StillGif(20, 10));
  struct Case {
    std::u16string attributes;
    std::pair<int, int> size;
  };
  for (const Case& c : {Case{u"width=\"\"", {20, 10}}, Case{u"width=auto", {20, 10}}, Case{u"width", {20, 10}},
                        Case{u"height=\"\"", {20, 10}}, Case{u"width=\"\" height=\"\"", {20, 10}},
                        Case{u"width=abc height=abc", {20, 10}}, Case{u"width=\"%\"", {20, 10}},
                        Case{u"height=x width=40", {40, 20}}, Case{u"width=0", {0, 0}}}) {
    SCOPED_TRACE(std::string(c.attributes.begin(), c.attributes.end()));
    doc->Clear();
    Parse(u"<p>AB<img src=\"" + src + u"\" " + c.attributes + u">CD</p>");
    TImageObj* img = First();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ((std::pair{img->GetClientWidth(), img->GetClientHeight()}), c.size);
  }
}

// A negative width or height in the style is no size (the declaration is dropped): the attribute's size, or the
// picture's own, stands.
TEST_F(ImageDocTest, ANegativeStyleSizeIsNoSize) {
  const std::u16string src = DataName(StillGif(20, 10));
  struct Case {
    std::u16string attributes;
    std::pair<int, int> size;
  };
  for (const Case& c :
       {Case{u"width=40 style=\"width:-10px\"", {40, 20}}, Case{u"height=30 style=\"height:-5px\"", {60, 30}},
        Case{u"style=\"width:-10%\"", {20, 10}}, Case{u"style=\"width:-10px\"", {20, 10}}}) {
    SCOPED_TRACE(std::string(c.attributes.begin(), c.attributes.end()));
    doc->Clear();
    Parse(u"<div style=\"width:400px\">AB<img src=\"" + src + u"\" " + c.attributes + u">CD</div>");
    TImageObj* img = First();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ((std::pair{img->GetClientWidth(), img->GetClientHeight()}), c.size);
  }
}

// A width or height attribute whose first character (after spaces) is not a digit is no size, as a browser
// reads it: ".5", "-0", "+40" keep the picture's own size instead of hiding or sizing it. The number ends at the
// first character that is neither a digit nor the decimal point, so "1e2" is 1, not 100.
TEST_F(ImageDocTest, ADimensionMustStartWithADigit) {
  const std::u16string src = DataName(StillGif(20, 10));
  struct Case {
    std::u16string attributes;
    std::pair<int, int> size;
  };
  for (const Case& c :
       {Case{u"width=\".5\"", {20, 10}}, Case{u"width=\"-0\"", {20, 10}}, Case{u"height=\"-0\"", {20, 10}},
        Case{u"width=\"+40\"", {20, 10}}, Case{u"width=\"-0.4\"", {20, 10}}, Case{u"width=\"1e2\" height=10", {1, 10}},
        Case{u"width=\" 40\"", {40, 20}}, Case{u"width=\"40abc\"", {40, 20}}, Case{u"width=\"5px\"", {5, 3}},
        Case{u"width=\"40.4\"", {40, 20}}, Case{u"width=\"40.6\" height=10", {41, 10}},
        Case{u"height=\"0040\"", {80, 40}}}) {
    EXPECT_EQ(FirstSizeIn(u"<p>AB<img src=\"" + src + u"\" " + c.attributes + u">CD</p>"), c.size)
        << std::string(c.attributes.begin(), c.attributes.end());
  }
}

// A width or height in the style that is no length (a word, a value the style cannot read) is dropped, as a
// browser drops the declaration: the attribute's size stands. "auto" gives the size back to the picture.
TEST_F(ImageDocTest, AStyleSizeThatIsNoLengthLeavesTheAttributes) {
  const std::u16string src = DataName(StillGif(20, 10));
  const std::u16string bad = u"nope-missing.png";
  struct Case {
    std::u16string source, attributes;
    std::pair<int, int> size;
  };
  for (const Case& c :
       {Case{src, u"width=40 style=\"width:foo\"", {40, 20}},
        Case{src, u"width=40 height=30 style=\"height:foo\"", {40, 30}},
        Case{src, u"width=40 style=\"width:12qq\"", {40, 20}},
        Case{bad, u"width=40 height=30 style=\"width:foo\"", {40, 30}},
        Case{bad, u"width=40 height=30 style=\"height:foo\"", {40, 30}},
        Case{src, u"width=40 style=\"width:auto\"", {20, 10}}, Case{src, u"width=40 style=\"width: AUTO \"", {20, 10}},
        Case{src, u"style=\"width:foo\"", {20, 10}}}) {
    EXPECT_EQ(
        FirstSizeIn(u"<div style=\"width:400px\">AB<img src=\"" + c.source + u"\" " + c.attributes + u">CD</div>"),
        c.size)
        << std::string(c.attributes.begin(), c.attributes.end());
  }
}

// The keywords a browser reads as auto for a picture's width or height (the cascade's resets and the content
// sizes) give the size back to the picture as "auto" does: the attribute's size no longer holds that side, and a
// stylesheet reset frees the picture from its attributes.
TEST_F(ImageDocTest, StyleKeywordsThatMeanAutoGiveTheSizeBack) {
  const std::u16string src = DataName(StillGif(20, 10));
  struct Case {
    std::u16string style;
    std::pair<int, int> size;
  };
  for (const Case& c :
       {Case{u"width:initial", {60, 30}}, Case{u"width:unset", {60, 30}}, Case{u"width:revert", {60, 30}},
        Case{u"width:max-content", {60, 30}}, Case{u"width:min-content", {60, 30}},
        Case{u"width: FIT-CONTENT ", {60, 30}}, Case{u"height:initial", {40, 20}}, Case{u"height:unset", {40, 20}},
        Case{u"width:-webkit-fit-content", {60, 30}}, Case{u"height:-webkit-max-content", {40, 20}},
        Case{u"width:-webkit-min-content", {60, 30}}}) {
    EXPECT_EQ(FirstSizeIn(u"<div style=\"width:400px\">AB<img src=\"" + src + u"\" width=40 height=30 style=\"" +
                          c.style + u"\">CD</div>"),
              c.size)
        << std::string(c.style.begin(), c.style.end());
  }
  EXPECT_EQ(FirstSizeIn(u"<style>img{width:unset;height:unset}</style><div>AB<img src=\"" + src +
                        u"\" width=40 height=30>CD</div>"),
            (std::pair{20, 10}));
}

// revert-layer rolls back only the author's own layer, and the width and height attributes lie below it: the
// attributes' size stays.
TEST_F(ImageDocTest, RevertLayerLeavesTheAttributesSize) {
  const std::u16string src = DataName(StillGif(20, 10));
  for (const auto& [style, size] : {std::pair{std::u16string(u"width:revert-layer"), std::pair{40, 30}},
                                    std::pair{std::u16string(u"height:revert-layer;width:100px"), std::pair{100, 30}}})
    EXPECT_EQ(FirstSizeIn(u"<div style=\"width:400px\">AB<img src=\"" + src + u"\" width=40 height=30 style=\"" +
                          style + u"\">CD</div>"), size) << std::string(style.begin(), style.end());
}

// A picture that failed (or is still awaited) has no shape of its own: a side the style leaves auto follows the
// shape the width and height attributes give, not the square of the stand-in picture.
TEST_F(ImageDocTest, AFailedPictureWithAStyleAutoSideKeepsTheAttributesShape) {
  for (const auto& [attrs, size] :
       {std::pair{std::u16string(u"width=400 height=300 style=\"height:auto\""), std::pair{400, 300}},
        std::pair{std::u16string(u"width=200 height=300 style=\"width:auto\""), std::pair{200, 300}},
        std::pair{std::u16string(u"width=200 height=300 style=\"width:100px\""), std::pair{100, 300}},
        std::pair{std::u16string(u"width=400 height=300 style=\"width:40px;height:auto\""), std::pair{40, 30}}})
    EXPECT_EQ(FirstSizeIn(u"<div style=\"width:400px\">AB<img src=\"nope-missing.png\" " + attrs + u">CD</div>"), size)
        << std::string(attrs.begin(), attrs.end());
}

// A side given as a percentage and a print copy of the page follow the attributes' shape as well.
TEST_F(ImageDocTest, APrintCopyAndPercentSidesKeepTheAttributesShape) {
  EXPECT_EQ(FirstSizeIn(u"<div style=\"width:400px\">AB<img src=\"nope-missing.png\" width=200 height=300 "
                        u"style=\"width:50%;height:auto\">CD</div>"), (std::pair{200, 300}));
  EXPECT_EQ(FirstSizeIn(u"<div style=\"width:400px;height:100px\">AB<img src=\"nope-missing.png\" width=200 "
                        u"height=300 style=\"height:50%;width:auto\">CD</div>"), (std::pair{33, 50}));
  doc->Clear();
  Parse(u"<div style=\"width:400px\">AB<img src=\"nope-missing.png\" width=200 height=300 style=\"height:auto\">CD</div>");
  auto copy = doc->CreateCopy();
  int sw = 0, curs = 0;
  copy->DoLogic(nullptr, 0, 600, 300, 0, sw, curs);
  std::vector<TImageObj*> images;
  CollectImageObjects(*copy, images);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ((std::pair{images[0]->GetClientWidth(), images[0]->GetClientHeight()}), (std::pair{200, 300}));
}

// A width attribute is a percentage only when the percent sign comes right after its number; anything else
// after the number ends it, and the number is pixels.
TEST_F(ImageDocTest, APercentSignCountsOnlyRightAfterTheNumber) {
  const std::u16string src = DataName(StillGif(20, 10));
  struct Case {
    std::u16string attributes;
    std::pair<int, int> size;
  };
  for (const Case& c : {Case{u"width=\"40 %\"", {40, 20}}, Case{u"width=\"40px%\"", {40, 20}},
                        Case{u"width=\"1e2%\" height=10", {1, 10}}, Case{u"width=\" 10%px\"", {40, 20}},
                        Case{u"width=\"10%\"", {40, 20}}, Case{u"width=\"10.%\"", {40, 20}}}) {
    EXPECT_EQ(FirstSizeIn(u"<div style=\"width:400px\">AB<img src=\"" + src + u"\" " + c.attributes + u">CD</div>"),
              c.size)
        << std::string(c.attributes.begin(), c.attributes.end());
  }
}

TEST_F(ImageDocTest, ImageMaps) {
  Parse(u"<map name=\"nav\"><area shape=circle coords=\"10,10,5\" href=\"c.htm\" title=\"C\">"
        u"<area nohref coords=\"1, 2 ,3,4\"><area coords=\"0,0,50,50\" href=\"r.htm\" target=\"t\"></map>"
        u"<img usemap=\"#Nav\" width=60 height=60 src=\"" +
        DataName(StillGif(4, 4)) + u"\"><img ismap usemap=\"#\" width=10 height=10>");
  ASSERT_EQ(doc->MapList.size(), 1u);
  const TMapItem& map = *doc->MapList[0];
  EXPECT_EQ(map.MapName, u"NAV");
  ASSERT_EQ(map.AreaCount(), 3);
  EXPECT_EQ(map.Area(0).Bounds(), (ThtRect{5, 5, 16, 16}));
  EXPECT_EQ(map.Area(1).Coords, (std::vector<int>{1, 2, 3, 4}));
  std::u16string title;
  TUrlTarget url;
  EXPECT_TRUE(map.GetURL(10, 10, title, url));
  EXPECT_EQ(url.URL, u"c.htm");
  EXPECT_EQ(title, u"C");
  EXPECT_FALSE(map.GetURL(2, 3, title, url)) << "the area without link hides the one after it";
  EXPECT_TRUE(map.GetURL(40, 40, title, url));
  EXPECT_EQ(url.Target, u"t");
  // The image finds the map by its upper-cased name without "#"; a lone "#" stays the name.
  std::vector<TImageObj*> images = Images();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0]->MapName, u"NAV");
  EXPECT_EQ(images[1]->MapName, u"#");
  TSection* section = images[0]->FOwnerCell ? dynamic_cast<TSection*>(images[0]->FOwnerCell->operator[](0)) : nullptr;
  (void)section;
  int ix = 0, iy = 0, posn = 0;
  bool aMap = false, uMap = false;
  TMapItem* item = nullptr;
  TImageObj* hit = nullptr;
  TFloatingObjList list;
  // Hit tests run on the section's list; build the geometry by hand.
  images[0]->DrawRect = {100, 200, 160, 260};
  TSection* owner = nullptr;
  for (TImageObj* i : images) (void)i;
  for (TSectionBase* s : *doc)
    if (auto* b = dynamic_cast<TBlock*>(s))
      for (TSectionBase* t : *b->MyCell)
        if (auto* ts = dynamic_cast<TSection*>(t); ts && ts->Images.Count() > 0) owner = ts;
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(PtInImage(owner->Images, 110, 215, ix, iy, posn, aMap, uMap, item, hit));
  EXPECT_EQ(hit, images[0]);
  EXPECT_EQ(ix, 10);
  EXPECT_EQ(iy, 15);
  EXPECT_TRUE(uMap);
  EXPECT_EQ(item, doc->MapList[0].get());
  EXPECT_FALSE(aMap);
  // A server-side map appends the point.
  EXPECT_EQ(images[1]->MapUrl(u"go.cgi", 3, 7), u"go.cgi?3,7");
  EXPECT_EQ(images[0]->MapUrl(u"go.cgi", 3, 7), u"go.cgi");
}

TEST_F(ImageDocTest, ActiveGifShowsHoverFrames) {
  Parse(u"<img active src=\"" + DataName(AnimatedGif(3)) + u"\">");
  TImageObj* img = First();
  auto* gif = dynamic_cast<ThtGifImage*>(img->Image());
  ASSERT_NE(gif, nullptr);
  EXPECT_FALSE(gif->Animate());
  img->SetHover(hvOverUp);
  EXPECT_EQ(gif->Gif().CurrentFrame(), 2);
  img->SetHover(hvOverDown);
  EXPECT_EQ(gif->Gif().CurrentFrame(), 3);
  img->SetHover(hvOff);
  EXPECT_EQ(gif->Gif().CurrentFrame(), 1);
  EXPECT_TRUE(doc->AniList.empty());
}

// Two frames: over the picture (button up or down) shows the second; many frames: over plays the animation, and
// leaving stops it.
TEST_F(ImageDocTest, HoverFramesOfTwoAndOfManyFrames) {
  Parse(u"<img active src=\"" + DataName(AnimatedGif(2)) + u"\">");
  TImageObj* img = First();
  auto* gif = dynamic_cast<ThtGifImage*>(img->Image());
  ASSERT_NE(gif, nullptr);
  img->SetHover(hvOverUp);
  EXPECT_EQ(gif->Gif().CurrentFrame(), 2);
  img->SetHover(hvOverDown);
  EXPECT_EQ(gif->Gif().CurrentFrame(), 2);
  img->SetHover(hvOff);
  EXPECT_EQ(gif->Gif().CurrentFrame(), 1);
  doc->Clear();
  Parse(u"<img active src=\"" + DataName(AnimatedGif(5)) + u"\">");
  img = First();
  gif = dynamic_cast<ThtGifImage*>(img->Image());
  ASSERT_NE(gif, nullptr);
  EXPECT_FALSE(gif->Animate());
  img->SetHover(hvOverUp);
  EXPECT_TRUE(gif->Animate());
  EXPECT_EQ(doc->AniList.size(), 1u);
  img->SetHover(hvOff);
  EXPECT_FALSE(gif->Animate());
  EXPECT_TRUE(doc->AniList.empty());
}

// Without ACTIVE the mouse changes nothing: the animation plays on and the hover state stays off.
TEST_F(ImageDocTest, OnlyActivePicturesReactToTheMouse) {
  Parse(u"<img src=\"" + DataName(AnimatedGif(3)) + u"\">");
  TImageObj* img = First();
  auto* gif = dynamic_cast<ThtGifImage*>(img->Image());
  ASSERT_NE(gif, nullptr);
  EXPECT_TRUE(gif->Animate());
  img->SetHover(hvOverDown);
  EXPECT_EQ(img->Hover(), hvOff);
  EXPECT_TRUE(gif->Animate());
  EXPECT_EQ(doc->AniList.size(), 1u);
}

// Two ACTIVE pictures of one name: each has its own frames (the second plays a clone of the cached one).
TEST_F(ImageDocTest, TwoActivePicturesOfOneNameHoverApart) {
  const std::u16string src = DataName(AnimatedGif(3));
  Parse(u"<img active src=\"" + src + u"\"><img active src=\"" + src + u"\">");
  auto images = Images();
  ASSERT_EQ(images.size(), 2u);
  auto* g0 = dynamic_cast<ThtGifImage*>(images[0]->Image());
  auto* g1 = dynamic_cast<ThtGifImage*>(images[1]->Image());
  ASSERT_NE(g0, nullptr);
  ASSERT_NE(g1, nullptr);
  images[1]->SetHover(hvOverDown);
  EXPECT_EQ(g1->Gif().CurrentFrame(), 3);
  EXPECT_EQ(g0->Gif().CurrentFrame(), 1) << "the first picture's frames moved with the second's";
}

// An animated picture put into an ACTIVE image by the host is hover frames: still, on frame 1, not on the
// animation list; the mouse then shows its frames.
TEST_F(ImageDocTest, AnAnimationReplacedIntoAnActivePictureIsHoverFrames) {
  Parse(u"<img active src=\"" + DataName(StillGif(4, 4)) + u"\">");
  TImageObj* img = First();
  img->SetHover(hvOverUp);  // a still picture: no frames, state unchanged
  EXPECT_EQ(img->Hover(), hvOff);
  const std::vector<uint8_t> ani = AnimatedGif(3);
  img->ReplaceImage(ani);
  auto* gif = dynamic_cast<ThtGifImage*>(img->Image());
  ASSERT_NE(gif, nullptr);
  EXPECT_FALSE(gif->Animate());
  EXPECT_TRUE(doc->AniList.empty());
  EXPECT_EQ(gif->Gif().CurrentFrame(), 1);
  EXPECT_EQ(img->Hover(), hvOff);
  img->SetHover(hvOverDown);
  EXPECT_EQ(gif->Gif().CurrentFrame(), 3);
}

TEST_F(ImageDocTest, RequestOrderHostEventsAndLatePictures) {
  std::vector<std::string> calls;
  const std::vector<uint8_t> small = StillGif(10, 5), big = StillGif(30, 20);
  bool pending = true;
  doc->GetBitmap = [&](ThtDocument*, const std::u16string& name, ThtPixmap*& bitmap, int&) {
    calls.push_back("bitmap " + Utf8(name));
    if (name == u"b.bmp") {
      static ThtPixmap host(3, 3, Rgb(1, 2, 3));
      bitmap = &host;
    }
  };
  doc->GottenBitmap = [&](ThtDocument*, const std::u16string&, ThtPixmap*, int) { calls.push_back("gotten bitmap"); };
  doc->GetImage = [&](ThtDocument*, const std::u16string& name, const std::vector<uint8_t>*& stream) {
    calls.push_back("image " + Utf8(name));
    if (name.rfind(u"late", 0) == 0 && pending) stream = PendingStream();
    if (name == u"s.gif") stream = &small;
    if (name == u"never.gif") stream = FailedStream();
  };
  doc->GottenImage = [&](ThtDocument*, const std::u16string&, const std::vector<uint8_t>*) { calls.push_back("gotten image"); };
  Parse(u"<img src=\"s.gif\"><img src=\"late.gif\"><img src=\"late.gif\" width=5 height=5><img src=\"b.bmp\">"
        u"<img src=\"never.gif\">");
  std::vector<TImageObj*> images = Images();
  ASSERT_EQ(images.size(), 5u);
  EXPECT_EQ(images[0]->GetClientWidth(), 10);
  // Bitmap first, then stream; the "gotten" events after each.
  EXPECT_EQ(calls[0], "bitmap s.gif");
  EXPECT_EQ(calls[1], "gotten bitmap");
  EXPECT_EQ(calls[2], "image s.gif");
  EXPECT_EQ(calls[3], "gotten image");
  // Pending: the placeholder, both objects wait for the name; the second one asked nothing more.
  EXPECT_EQ(images[1]->Image(), PlaceholderImage());
  EXPECT_TRUE(images[1]->Missing);
  EXPECT_EQ(doc->MissingImages.size(), 2u);
  EXPECT_EQ(images[3]->GetClientWidth(), 3);  // the host's bitmap
  EXPECT_EQ(images[4]->Image(), ErrorImage());
  // The late picture serves both waiting objects; the one without a known size asks for a relayout.
  bool reformat = false;
  doc->InsertImage(u" late.gif ", &big, reformat);
  EXPECT_TRUE(reformat);
  EXPECT_TRUE(doc->MissingImages.empty());
  EXPECT_NE(images[1]->Image(), PlaceholderImage());
  EXPECT_EQ(images[1]->Image()->Width(), 30);
  EXPECT_EQ(images[2]->Image(), images[1]->Image());
  EXPECT_FALSE(images[1]->Missing);
  // Both forms keep the name's case: names that differ only in case are different files.
  EXPECT_GE(doc->Images()->IndexOf(u"late.gif"), 0);
  EXPECT_EQ(doc->Images()->Key(doc->Images()->IndexOf(u"late.gif")), u"late.gif");
  doc->Clear();
  pending = true;
  Parse(u"<img src=\"LATE2.GIF\">");
  // (the host answers nothing for this name: it is simply missing)
  EXPECT_EQ(First()->Image(), ErrorImage());
  doc->MissingImages.push_back({u"LATE2.GIF", First()});
  First()->FImage = PlaceholderImage();
  ThtPixmap bitmap(7, 7, Rgb(5, 5, 5));
  doc->InsertImage(u"late2.gif", &bitmap, -1, itrNone, reformat);
  EXPECT_EQ(First()->Image(), PlaceholderImage());  // another name: not this picture's
  EXPECT_EQ(doc->Images()->IndexOf(u"late2.gif"), -1);
  doc->InsertImage(u"LATE2.GIF", &bitmap, -1, itrNone, reformat);
  EXPECT_EQ(First()->Image()->Width(), 7);
  EXPECT_EQ(doc->Images()->Key(doc->Images()->IndexOf(u"LATE2.GIF")), u"LATE2.GIF");
  // A name with spaces around it finds the cached picture.
  ThtImageTransparency tr = itrNone;
  bool fromCache = false, delay = false;
  EXPECT_EQ(doc->GetTheImage(u"  LATE2.GIF ", tr, fromCache, delay), First()->Image());
  EXPECT_TRUE(fromCache);
  EXPECT_FALSE(delay);
  // A bitmap the document takes over, with a transparent colour.
  doc->Clear();
  Parse(u"<img src=\"late3.gif\">");
  doc->MissingImages.push_back({u"LATE3.GIF", First()});
  First()->FImage = PlaceholderImage();
  doc->InsertImage(u"late3.gif", std::make_unique<ThtPixmap>(8, 3, Rgb(9, 9, 9)), 0x090909, itrNone, reformat);
  ASSERT_NE(First()->Image(), ErrorImage());
  EXPECT_EQ(First()->Image()->Width(), 8);
  EXPECT_EQ(First()->Image()->Transp, itrIntrinsic);
  // A failed delivery shows the error picture.
  doc->Clear();
  Parse(u"<img src=\"late9.gif\">");
  EXPECT_EQ(First()->Image(), PlaceholderImage());
  doc->InsertImage(u"late9.gif", nullptr, reformat);
  EXPECT_EQ(First()->Image(), ErrorImage());
}

// The markers say "later" or "none": the host handed over no picture, so it is not told that one was taken (a
// host that releases what it is handed back would release a marker).
TEST_F(ImageDocTest, AHostIsToldOnlyOfThePicturesItHandedOver) {
  struct Case {
    ThtPixmap* bitmap;
    const std::vector<uint8_t>* stream;
  };
  static ThtPixmap host(2, 2, Rgb(4, 5, 6));
  const std::vector<uint8_t> gif = StillGif(3, 3);
  const Case cases[] = {{PendingBitmap(), nullptr}, {FailedBitmap(), nullptr}, {nullptr, PendingStream()},
                        {nullptr, FailedStream()},  {&host, nullptr},         {nullptr, &gif}};
  int n = 0;
  for (const Case& c : cases) {
    std::vector<const void*> gotten;
    doc->Clear();
    doc->GetBitmap = [&](ThtDocument*, const std::u16string&, ThtPixmap*& bitmap, int&) { bitmap = c.bitmap; };
    doc->GottenBitmap = [&](ThtDocument*, const std::u16string&, ThtPixmap* bitmap, int) {
      if (bitmap) gotten.push_back(bitmap);
    };
    doc->GetImage = [&](ThtDocument*, const std::u16string&, const std::vector<uint8_t>*& stream) {
      stream = c.stream;
    };
    doc->GottenImage = [&](ThtDocument*, const std::u16string&, const std::vector<uint8_t>* stream) {
      gotten.push_back(stream);
    };
    ThtImageTransparency tr = itrNone;
    bool fromCache = false, delay = false;
    doc->GetTheImage(u"pic" + std::u16string(1, char16_t(u'0' + n++)) + u".gif", tr, fromCache, delay);
    std::vector<const void*> handed;
    if (c.bitmap == &host) handed.push_back(&host);
    if (c.stream == &gif) handed.push_back(&gif);
    EXPECT_EQ(gotten, handed) << "bitmap " << c.bitmap << " stream " << c.stream;
  }
  doc->GetBitmap = nullptr;
  doc->GottenBitmap = nullptr;
  doc->GetImage = nullptr;
  doc->GottenImage = nullptr;
}

// A host delivers a bitmap under the name the page used: it reaches the pictures (and the background) that wait
// for the name as written, and is filed under that name, so each object gives its use back when it goes. A
// bitmap under the name in other letters is another file's and reaches none of them.
TEST_F(ImageDocTest, ABitmapDeliveredLateReachesPicturesNamedInSmallLetters) {
  doc->GetImage = [](ThtDocument*, const std::u16string&, const std::vector<uint8_t>*& stream) {
    stream = PendingStream();
  };
  Parse(u"<body background=\"later.gif\"><img src=\"late.gif\"><img src=\" late.gif\"></body>");
  doc->GetBackgroundImage();
  doc->GetImage = nullptr;
  ASSERT_EQ(doc->MissingImages.size(), 3u);
  bool reformat = false;
  doc->InsertImage(u"LATE.GIF", std::make_unique<ThtPixmap>(3, 3, Rgb(3, 3, 3)), -1, itrNone, reformat);
  EXPECT_FALSE(reformat);
  EXPECT_EQ(doc->MissingImages.size(), 3u);
  doc->InsertImage(u"late.gif", std::make_unique<ThtPixmap>(7, 4, Rgb(1, 1, 1)), -1, itrNone, reformat);
  EXPECT_TRUE(reformat);
  for (TImageObj* image : Images()) {
    ASSERT_NE(image->Image(), PlaceholderImage());
    EXPECT_EQ(image->Image()->Width(), 7);
  }
  doc->InsertImage(u"later.gif", std::make_unique<ThtPixmap>(5, 5, Rgb(2, 2, 2)), -1, itrNone, reformat);
  EXPECT_TRUE(doc->MissingImages.empty());
  ASSERT_NE(doc->BackgroundImage, nullptr);
  EXPECT_EQ(doc->BackgroundImage->Width(), 5);
  ThtImageCache* cache = doc->Images();
  doc->Clear();
  for (int i = 0; i < cache->Count(); ++i) EXPECT_LE(cache->Object(i)->UsageCount, 0) << i;
}

TEST_F(ImageDocTest, DataNamesFilesAndResources) {
  // "%0A" in the Base64 text reads as a line break, which the decoder skips.
  std::u16string data = DataName(StillGif(6, 6));
  data.insert(40, u"%0A");
  data.insert(30, u"%0A");
  Parse(u"<img src=\"" + data + u"\">");
  EXPECT_EQ(First()->Image()->Width(), 6);
  // Too early a marker, or none: no picture.
  doc->Clear();
  Parse(u"<img src=\"data:image;base64,AAAA\">");
  EXPECT_EQ(First()->Image(), ErrorImage());
  // A file.
  tidewell::test::TempDir dir;
  const std::vector<uint8_t> gif = StillGif(9, 4);
  const auto path = dir.Write("pic.gif", std::string(gif.begin(), gif.end()));
  doc->Clear();
  Parse(u"<img src=\"" + std::u16string(path.u16string()) + u"\">");
  EXPECT_EQ(First()->Image()->Width(), 9);
  // A program resource.
  static const std::vector<uint8_t> res = StillGif(11, 3);
  const tidewell::test::ScopedResource registered("testpic", "GIF", res);
  doc->Clear();
  Parse(u"<img src=\"res:///testpic.gif\">");
  ASSERT_NE(First()->Image(), ErrorImage());
  EXPECT_EQ(First()->Image()->Width(), 11);
}

TEST_F(ImageDocTest, UsageIsGivenBackWhenTheObjectGoes) {
  ThtImageCache cache;
  doc->ImageCache = &cache;
  const std::u16string src = DataName(StillGif(2, 2));
  Parse(u"<img src=\"" + src + u"\"><img src=\"" + src + u"\">");
  ASSERT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.Object(0)->UsageCount, 2);
  doc->Clear();
  EXPECT_EQ(cache.Object(0)->UsageCount, 0);
  doc.reset();
}

// File names differ by letter case here, and so does the Base64 text of a data: URL: names that differ only in
// case are two pictures, each found in the cache under its own name and each given back when its object goes.
TEST_F(ImageDocTest, NamesThatDifferOnlyInCaseAreTwoPictures) {
  ThtImageCache cache;
  doc->ImageCache = &cache;
  tidewell::test::TempDir dir;
  const std::vector<uint8_t> small = StillGif(4, 4), big = StillGif(8, 8);
  const auto lower = dir.Write("pic.gif", std::string(small.begin(), small.end()));
  const auto upper = dir.Write("PIC.gif", std::string(big.begin(), big.end()));
  // Two GIFs whose Base64 differs in one letter's case (one colour of the table): red-ish and another colour.
  const std::u16string d1 = u"data:image/gif;base64,R0lGODdhAgACAIEAAMgQKAAAAAAAAAAAACwAAAAAAgACAAAIBgABCAQQEAA7";
  const std::u16string d2 = u"data:image/gif;base64,R0lGODdhAgACAIEAAmgQKAAAAAAAAAAAACwAAAAAAgACAAAIBgABCAQQEAA7";
  Parse(u"<img src=\"" + lower.u16string() + u"\"><img src=\"" + upper.u16string() + u"\"><img src=\"" + d1 +
        u"\"><img src=\"" + d2 + u"\"><img src=\"" + upper.u16string() + u"\">");
  std::vector<TImageObj*> v = Images();
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0]->Image()->Width(), 4);
  EXPECT_EQ(v[1]->Image()->Width(), 8) << "PIC.gif shows pic.gif's picture";
  EXPECT_EQ(v[4]->Image()->Width(), 8);
  for (int i = 2; i <= 3; ++i) {
    ASSERT_NE(v[static_cast<size_t>(i)]->Image(), ErrorImage()) << i;
    ASSERT_TRUE(v[static_cast<size_t>(i)]->Image()->Bitmap()) << i;
  }
  EXPECT_NE(v[2]->Image(), v[3]->Image()) << "the second data: picture is the first one from the cache";
  EXPECT_NE(v[2]->Image()->Bitmap()->Pixel(0, 0), v[3]->Image()->Bitmap()->Pixel(0, 0));
  EXPECT_EQ(cache.Count(), 4);
  doc->Clear();
  for (int i = 0; i < cache.Count(); ++i) EXPECT_EQ(cache.Object(i)->UsageCount, 0) << i;
  doc.reset();
}

TEST_F(ImageDocTest, AnimationTimerRunsOnlyWithAnimatedPictures) {
  FakeTimer* timer = nullptr;
  doc->CreateTimer = [&]() -> std::unique_ptr<ThtDocumentTimer> {
    auto t = std::make_unique<FakeTimer>();
    timer = t.get();
    return t;
  };
  std::vector<CanvasRect> invalidated;
  doc->InvalidatePanel = [&](const CanvasRect* r) {
    if (r) invalidated.push_back(*r);
  };
  Parse(u"<p>still <img src=\"" + DataName(StillGif(2, 2)) + u"\">");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Ms, 50);
  EXPECT_FALSE(timer->On);
  uint32_t now = 0;
  SetImageClock([&] { return now; });
  doc->Clear();
  timer = nullptr;
  const std::u16string ani = DataName(AnimatedGif(2));
  Parse(u"<img src=\"" + ani + u"\"><img src=\"" + ani + u"\">");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->On);
  ASSERT_EQ(doc->AniList.size(), 2u);
  // The second user plays a copy of the cached animation.
  std::vector<TImageObj*> images = Images();
  EXPECT_NE(images[0]->Image(), images[1]->Image());
  // A tick advances only pictures drawn since the layout.
  for (ThtImage* i : doc->AniList) static_cast<ThtGifImage*>(i)->Gif().ShowIt = true;
  now += 100;
  doc->CheckGIFList();
  EXPECT_EQ(timer->Ms, 40);
  EXPECT_EQ(static_cast<ThtGifImage*>(images[0]->Image())->Gif().CurrentFrame(), 2);
  EXPECT_EQ(invalidated.size(), 2u);
  SetImageClock({});
}

// The cache outlives pages: a relative name belongs to the page that wrote it. Two pages in two folders both
// naming "logo.gif" show their own folder's picture (also when a host is asked first), and every use is given
// back under the name it was taken with, even once the expansion has moved on to the next page's folder.
TEST_F(ImageDocTest, TheSameNameInTwoFoldersIsTwoPictures) {
  ThtImageCache cache;
  doc->ImageCache = &cache;
  tidewell::test::TempDir dir;
  const std::vector<uint8_t> small = StillGif(4, 4), big = StillGif(8, 8);
  dir.Write("a/logo.gif", std::string(small.begin(), small.end()));
  dir.Write("b/logo.gif", std::string(big.begin(), big.end()));
  std::u16string folder;
  doc->ExpandFilename = [&](const std::u16string& name) { return name[0] == u'/' ? name : folder + name; };
  // A host that has none of these pictures itself (as the viewer's): the names reach the cache as written.
  doc->GetImage = [](ThtDocument*, const std::u16string&, const std::vector<uint8_t>*&) {};
  const std::u16string page = u"<body background=\"logo.gif\"><img src=\"logo.gif\"></body>";
  const struct {
    const char* sub;
    int width;
  } visits[] = {{"a", 4}, {"b", 8}, {"a", 4}};
  for (const auto& visit : visits) {
    folder = (dir / visit.sub).u16string() + u"/";
    Parse(page);
    doc->GetBackgroundImage();
    ASSERT_NE(First(), nullptr);
    ASSERT_NE(First()->Image(), ErrorImage()) << visit.sub;
    EXPECT_EQ(First()->Image()->Width(), visit.width) << visit.sub;
    ASSERT_NE(doc->BackgroundImage, nullptr) << visit.sub;
    EXPECT_EQ(doc->BackgroundImage->Width(), visit.width) << visit.sub;
    folder = u"/elsewhere/";  // the viewer has moved on before the old page goes
    doc->Clear();
  }
  EXPECT_EQ(cache.Count(), 2);
  for (int i = 0; i < cache.Count(); ++i) EXPECT_EQ(cache.Object(i)->UsageCount, 0) << i;
  doc.reset();
}

// A picture named by a file URL is the local file, in each usual form of the URL.
TEST_F(ImageDocTest, FileUrlsNameLocalFiles) {
  tidewell::test::TempDir dir;
  const std::vector<uint8_t> gif = StillGif(9, 4);
  const std::u16string path = dir.Write("my pic.gif", std::string(gif.begin(), gif.end())).u16string();
  std::u16string escaped = path;
  escaped.replace(escaped.find(u' '), 1, u"%20");
  for (const std::u16string& src : {u"file://" + path, u"FILE://" + escaped, u"file://localhost" + path,
                                    u"File://LocalHost" + escaped, u"file:" + path}) {
    doc->Clear();
    Parse(u"<img src=\"" + src + u"\">");
    ASSERT_NE(First(), nullptr);
    ASSERT_NE(First()->Image(), ErrorImage()) << css::ToUtf8(src);
    EXPECT_EQ(First()->Image()->Width(), 9) << css::ToUtf8(src);
  }
}

TEST_F(ImageDocTest, BodyBackgroundImage) {
  const std::u16string src = DataName(StillGif(3, 3));
  Parse(u"<body background=\"" + src + u"\"><p>x</p></body>");
  doc->GetBackgroundImage();
  ASSERT_NE(doc->BackgroundImage, nullptr);
  EXPECT_EQ(doc->BackgroundImage->Width(), 3);
  // Pending: the document itself waits, and is served by the delivery.
  doc->Clear();
  doc->GetImage = [](ThtDocument*, const std::u16string&, const std::vector<uint8_t>*& stream) {
    stream = PendingStream();
  };
  Parse(u"<body style=\"background-image: url(later.gif)\"><p>x</p></body>");
  doc->GetBackgroundImage();
  EXPECT_EQ(doc->BackgroundImage, nullptr);
  ASSERT_EQ(doc->MissingImages.size(), 1u);
  EXPECT_EQ(doc->MissingImages[0].Image, nullptr);
  doc->GetImage = nullptr;
  const std::vector<uint8_t> later = StillGif(4, 4);
  bool reformat = false;
  doc->InsertImage(u"later.gif", &later, reformat);
  ASSERT_NE(doc->BackgroundImage, nullptr);
  EXPECT_EQ(doc->BackgroundImage->Width(), 4);
  // The host names it anew: it is asked for, and delivers, the picture under its own name.
  doc->Clear();
  std::vector<std::u16string> asked;
  doc->GetImage = [&](ThtDocument*, const std::u16string& name, const std::vector<uint8_t>*& stream) {
    asked.push_back(name);
    stream = PendingStream();
  };
  doc->OnExpandName = [](ThtDocument*, const std::u16string& name, std::u16string& result) {
    result = u"http://host/" + name;
  };
  Parse(u"<body style='background-image: url(later.gif)'><p>x</p></body>");
  doc->GetBackgroundImage();
  ASSERT_EQ(asked, std::vector<std::u16string>{u"http://host/later.gif"});
  const std::vector<uint8_t> renamed = StillGif(5, 5);
  doc->InsertImage(u"http://host/later.gif", &renamed, reformat);
  EXPECT_TRUE(doc->MissingImages.empty());
  ASSERT_NE(doc->BackgroundImage, nullptr);
  EXPECT_EQ(doc->BackgroundImage->Width(), 5);
}

namespace image_document_test {

// A still GIF of w x h whose one frame covers the screen: w x h x 4 bytes once decoded, from a few dozen bytes
// (a code stream of one pixel; the rest of the frame keeps colour 0).
std::vector<uint8_t> DenseGif(int w, int h) {
  GifBuilder b(w, h, 4);
  b.Descriptor(0, 0, w, h, false);
  b.Data(2, PackCodes({{4, 3}, {1, 3}, {5, 3}}));
  b.Trailer();
  return b.data;
}

int64_t DenseBytes(int w, int h) {
  return int64_t{w} * h * 4;
}

}  // namespace image_document_test

// A small page can name many large pictures, each within the cap on one picture: what one document holds is
// capped too (250 MB). Pictures of 64 MB: three fit; the fourth, on the page or delivered late, shows as a
// failed picture; a picture named again costs nothing more. Pictures from the viewer's cache count as well.
TEST_F(ImageDocTest, PicturesPastTheDocumentsCapShowAsFailedOnes) {
  using image_document_test::DenseBytes;
  using image_document_test::DenseGif;
  ThtImageCache cache;
  doc->ImageCache = &cache;
  std::vector<std::u16string> names;
  for (int i = 0; i < 5; ++i) names.push_back(DataName(DenseGif(4000 + i, 4000)));
  auto img = [](const std::u16string& name) { return u"<img src=\"" + name + u"\">"; };
  Parse(img(names[0]) + img(names[1]) + img(names[2]) + img(names[3]) + img(names[0]));
  std::vector<TImageObj*> images = Images();
  ASSERT_EQ(images.size(), 5u);
  for (int i : {0, 1, 2, 4}) {
    ASSERT_NE(images[static_cast<size_t>(i)]->Image(), ErrorImage()) << i;
    EXPECT_EQ(images[static_cast<size_t>(i)]->Image()->Width(), 4000 + i % 4);
  }
  EXPECT_EQ(images[3]->Image(), ErrorImage());
  const int64_t three = DenseBytes(4000, 4000) + DenseBytes(4001, 4000) + DenseBytes(4002, 4000);
  EXPECT_EQ(doc->ImageBytesHeld(), three);
  EXPECT_EQ(cache.IndexOf(names[3]), -1);  // refused before it was kept
  // Delivered late, past the cap: the failed picture.
  doc->Clear();
  doc->GetImage = [](ThtDocument*, const std::u16string&, const std::vector<uint8_t>*& stream) {
    stream = PendingStream();
  };
  Parse(img(names[0]) + img(names[1]) + img(names[2]) + u"<img src=\"late.gif\">");
  images = Images();
  ASSERT_EQ(images.size(), 4u);
  EXPECT_EQ(images[3]->Image(), PlaceholderImage());
  EXPECT_EQ(doc->ImageBytesHeld(), three);  // the three came from the cache
  const std::vector<uint8_t> late = DenseGif(4004, 4000);
  bool reformat = false;
  doc->InsertImage(u"late.gif", &late, reformat);
  EXPECT_EQ(images[3]->Image(), ErrorImage());
  EXPECT_EQ(doc->ImageBytesHeld(), three);
  // The next page starts from nothing held: the fourth picture first, then the cached ones until the cap.
  doc->Clear();
  doc->GetImage = nullptr;
  EXPECT_EQ(doc->ImageBytesHeld(), 0);
  Parse(img(names[3]) + img(names[0]) + img(names[1]) + img(names[2]));
  images = Images();
  ASSERT_EQ(images.size(), 4u);
  EXPECT_EQ(images[0]->Image()->Width(), 4003);
  EXPECT_NE(images[2]->Image(), ErrorImage());
  EXPECT_EQ(images[3]->Image(), ErrorImage());
  // The refused cached picture is not counted as used.
  EXPECT_EQ(cache.Object(cache.IndexOf(names[2]))->UsageCount, 0);
  doc->Clear();
  doc.reset();
}

// A picture past the document's cap is refused from its header, before it is decoded. After three 64 MB pictures
// a 7,000 x 7,000 GIF (196 MB once decoded, a few dozen bytes of file) stops at its frame's descriptor: the
// decoder's last answer is error 25, not the success of a decode refused afterwards. It shows as a failed
// picture (each time the page names it), while it loads on a page of its own.
TEST_F(ImageDocTest, APicturePastTheCapIsRefusedFromItsHeader) {
  using image_document_test::DenseBytes;
  using image_document_test::DenseGif;
  auto img = [](const std::vector<uint8_t>& bytes) { return u"<img src=\"" + DataName(bytes) + u"\">"; };
  const std::vector<uint8_t> big = DenseGif(7000, 7000);
  Parse(img(DenseGif(4000, 4000)) + img(DenseGif(4001, 4000)) + img(DenseGif(4002, 4000)) + img(big) + img(big));
  std::vector<TImageObj*> images = Images();
  ASSERT_EQ(images.size(), 5u);
  EXPECT_EQ(GifLastErrorCode(), 25);
  EXPECT_EQ(images[3]->Image(), ErrorImage());
  EXPECT_EQ(images[4]->Image(), ErrorImage());
  EXPECT_EQ(doc->ImageBytesHeld(), DenseBytes(4000, 4000) + DenseBytes(4001, 4000) + DenseBytes(4002, 4000));
  doc->Clear();
  Parse(img(big));
  images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(GifLastErrorCode(), 0);
  ASSERT_NE(images[0]->Image(), ErrorImage());
  EXPECT_EQ(images[0]->Image()->Width(), 7000);
  EXPECT_EQ(doc->ImageBytesHeld(), DenseBytes(7000, 7000));
  doc->Clear();
  doc.reset();
}

// The fuzzer's page of GIFs whose 65,300-pixel-wide frames overhang 20 x 2,011 screens, here with a code stream
// of one pixel so that they load: each picture holds its screen only.
TEST_F(ImageDocTest, FramesWiderThanTheirScreensCostTheScreensOnly) {
  GifBuilder b(20, 2011, 4);
  b.Descriptor(0, 0, 65300, 65535, false);
  b.Data(2, PackCodes({{4, 3}, {1, 3}, {5, 3}}));
  b.Trailer();
  std::u16string page;
  std::u16string pad;
  for (int i = 0; i < 20; ++i, pad += u"=") page += u"<img src=\"" + DataName(b.data) + pad + u"\">";
  Parse(page);
  std::vector<TImageObj*> images = Images();
  ASSERT_EQ(images.size(), 20u);
  for (TImageObj* i : images) {
    ASSERT_NE(i->Image(), ErrorImage());
    EXPECT_EQ(i->Image()->Width(), 20);
    EXPECT_EQ(i->GetClientHeight(), 2011);
  }
  EXPECT_EQ(doc->ImageBytesHeld(), 20 * int64_t{20} * 2011 * 4);
}

// Five GIFs of 7,000 x 7,000 screens around a 1 x 1 frame (a 420-byte page): each shows at its size, and the
// document holds a few bytes for them.
TEST_F(ImageDocTest, ScreensAroundTinyFramesCostTheFramesOnly) {
  std::u16string page;
  std::u16string pad = u"=";
  for (int i = 0; i < 5; ++i, pad += u"=")
    page += u"<img src=\"data:image/gif;base64,R0lGODlhWBtYG4AAAAAAAP///ywAAAAAAQABAAACAkQBADs" + pad + u"\">";
  Parse(page);
  std::vector<TImageObj*> images = Images();
  ASSERT_EQ(images.size(), 5u);
  for (TImageObj* i : images) {
    ASSERT_NE(i->Image(), ErrorImage());
    EXPECT_EQ(i->Image()->Width(), 7000);
    EXPECT_EQ(i->GetClientHeight(), 7000);
  }
  EXPECT_EQ(doc->Images()->Count(), 5);
  EXPECT_LE(doc->ImageBytesHeld(), 5 * 5);
}

// A canvas that keeps the focus rectangles and the colours it is asked to draw with, and may be a
// black-and-white device.
class RecordingCanvas : public NullCanvas {
 public:
  void DrawFocusRect(const CanvasRect& r) override { Focus.push_back(r); }
  void SetBrush(tidewell::TColor c, CanvasBrushStyle) override { Brushes.push_back(c & 0xFFFFFF); }
  void SetPen(tidewell::TColor c, int, CanvasPenStyle, tidewell::CanvasPenCap) override {
    Brushes.push_back(c & 0xFFFFFF);
  }
  bool Monochrome() const override { return Mono; }
  std::vector<CanvasRect> Focus;
  std::vector<uint32_t> Brushes;
  bool Mono = false;
};

void DrawDoc(ThtDocument& d, ICanvas& canvas, int width = 600, int height = 400) {
  d.Draw(&canvas, {0, 0, width, height}, 100000, 0, 0, 0, 0);
}

// A picture positioned absolute takes its offsets from the padding box of the positioned block around it and
// stays there on the page as the view scrolls; one positioned fixed takes them from the view and stays in view.
TEST_F(ImageDocTest, PositionedPicturesTakeTheirOffsetsFromTheirBoxOrTheView) {
  const std::u16string src = DataName(StillGif(4, 4));
  Parse(
      u"<body style=\"margin:0\"><div style=\"height:120px\"></div><div style=\"position:relative;"
      u"margin-left:30px;padding:4px;border:3px solid black;height:60px\"><img style=\"position:absolute;"
      u"left:10px;top:5px\" width=12 height=12 src=\"" +
      src +
      u"\"></div><img style=\"position:fixed;"
      u"left:50px;top:40px\" width=9 height=9 src=\"" +
      src + u"\"></body>");
  std::vector<TImageObj*> images = Images();
  ASSERT_EQ(images.size(), 2u);
  for (int yOff : {0, 100}) {
    SCOPED_TRACE(yOff);
    doc->YOff = yOff;
    NullCanvas canvas;
    DrawDoc(*doc, canvas);
    EXPECT_EQ(images[0]->DrawRect, (ThtRect{30 + 3 + 10, 120 + 3 + 5, 55, 140}));
    EXPECT_EQ(images[1]->DrawRect, (ThtRect{50, 40 + yOff, 59, 49 + yOff}));
  }
}

// An image input shows the focus frame around its picture while it holds the keyboard focus.
TEST_F(ImageDocTest, AnImageInputWithTheFocusIsFramed) {
  auto buffer = TBuffer::CreateFromText(
      u"<form><input type=image width=20 height=10 src=\"" + DataName(StillGif(4, 4)) + u"\"></form>", 1200, u"");
  THtmlParser parser(*buffer);
  TDocumentFormBuilder builder(*doc);
  parser.FormBuilder = &builder;
  parser.ParseHtml(*doc);
  Layout(600);
  ASSERT_NE(doc->Forms, nullptr);
  ASSERT_EQ(doc->Forms->ImageControls.size(), 1u);
  TFormControlObj* input = doc->Forms->ImageControls[0].get();
  TImageObj* img = First();
  ASSERT_NE(img, nullptr);
  RecordingCanvas idle;
  DrawDoc(*doc, idle);
  EXPECT_TRUE(idle.Focus.empty());
  input->Active = true;
  RecordingCanvas focused;
  DrawDoc(*doc, focused);
  ASSERT_EQ(focused.Focus.size(), 1u);
  const ThtRect& r = img->DrawRect;
  EXPECT_EQ(focused.Focus[0].Right - focused.Focus[0].Left, r.Right - r.Left);
  EXPECT_EQ(focused.Focus[0].Bottom - focused.Focus[0].Top, r.Bottom - r.Top);
  EXPECT_EQ(focused.Focus[0].Left, r.Left);
  input->Active = false;
}

// A print copy tells where it printed the picture of a link: its page, the link and the picture's box.
TEST_F(ImageDocTest, APrintCopyReportsThePictureOfALink) {
  Parse(u"<a href=\"go.htm\" target=\"t\"><img width=20 height=10 src=\"" + DataName(StillGif(4, 4)) + u"\"></a>");
  std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
  struct Drawn {
    int page;
    std::u16string url, target;
    ThtRect rect;
  };
  std::vector<Drawn> drawn;
  copy->LinkPage = 3;
  copy->LinkDrawnEvent = [&](int page, const std::u16string& url, const std::u16string& target, const ThtRect& r) {
    drawn.push_back({page, url, target, r});
  };
  int sw = 0, curs = 0;
  copy->DoLogic(nullptr, 0, 600, 0, 0, sw, curs);
  NullCanvas canvas;
  DrawDoc(*copy, canvas);
  const int w = First()->GetClientWidth(), h = First()->GetClientHeight();
  const auto picture = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) {
    return d.rect.Right - d.rect.Left == w && d.rect.Bottom - d.rect.Top == h;
  });
  ASSERT_NE(picture, drawn.end()) << drawn.size();
  EXPECT_EQ(picture->page, 3);
  EXPECT_EQ(picture->url, u"go.htm");
  EXPECT_EQ(picture->target, u"t");
}

// A print copy asks the cache by name for the pictures of its boxes' backgrounds and list markers, as its
// own layout needs them, and shares the source's inline pictures. Once it is gone the cache holds exactly
// the source's uses, and when the source lets go too, every picture may be freed.
TEST_F(ImageDocTest, APrintCopyGivesBackThePicturesItTook) {
  ThtImageCache cache;
  doc->ImageCache = &cache;
  doc->PrintBackground = doc->PrintTableBackground = true;
  const std::u16string back = DataName(StillGif(3, 3)), marker = DataName(StillGif(5, 5)),
                       shown = DataName(StillGif(4, 4));
  Parse(u"<div style=\"height:20px;background-image:url('" + back + u"')\">x</div><ul style=\"list-style-image:url('" +
        marker + u"')\"><li>one</li><li>two</li></ul><img src=\"" + shown + u"\">");
  const std::u16string names[3] = {back, marker, shown};
  int uses[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_GE(cache.IndexOf(names[i]), 0) << i;
    uses[i] = cache.Object(cache.IndexOf(names[i]))->UsageCount;
    EXPECT_GT(uses[i], 0) << i;
  }
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
    copy->Printing = true;
    int sw = 0, curs = 0;
    copy->DoLogic(nullptr, 0, 600, 0, 0, sw, curs);
    NullCanvas canvas;
    DrawDoc(*copy, canvas);
    copy.reset();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.Object(cache.IndexOf(names[i]))->UsageCount, uses[i]) << i;
  }
  doc->Clear();
  cache.PurgeCache();
  EXPECT_EQ(cache.Count(), 0);
  doc.reset();
}

// The sunken frame of a missing picture on paper: silver and grey, black on a black-and-white printer told
// to print black.
TEST_F(ImageDocTest, TheFrameOfAMissingPictureOnABlackAndWhitePrinterIsBlack) {
  Parse(u"<img src=\"/no/such/file.png\">");
  doc->Printing = true;
  RecordingCanvas colour;
  DrawDoc(*doc, colour);
  EXPECT_NE(std::find(colour.Brushes.begin(), colour.Brushes.end(), 0xC0C0C0u), colour.Brushes.end());
  RecordingCanvas mono;
  mono.Mono = true;
  DrawDoc(*doc, mono);
  EXPECT_EQ(std::find(mono.Brushes.begin(), mono.Brushes.end(), 0xC0C0C0u), mono.Brushes.end());
  EXPECT_NE(std::find(mono.Brushes.begin(), mono.Brushes.end(), 0u), mono.Brushes.end());
  doc->Printing = false;
}

// On screen the sunken frame's right and bottom edges are silver on a white page, the button-highlight colour on
// others.
TEST_F(ImageDocTest, TheFrameOfAMissingPictureOnAWhitePageIsSilver) {
  Parse(u"<img src=\"/no/such/file.png\">");
  doc->SetBackground(0xFFFFFF);
  RecordingCanvas white;
  DrawDoc(*doc, white);
  EXPECT_NE(std::find(white.Brushes.begin(), white.Brushes.end(), 0xC0C0C0u), white.Brushes.end());
  doc->SetBackground(0xE0E0E0);
  RecordingCanvas grey;
  DrawDoc(*doc, grey);
  EXPECT_EQ(std::find(grey.Brushes.begin(), grey.Brushes.end(), 0xC0C0C0u), grey.Brushes.end());
}

// A print copy made and dropped leaves the page's own lists as they were: the picture's name, the awaited
// picture and the running animation; the awaited picture still arrives in the page.
TEST_F(ImageDocTest, APrintCopyLeavesThePagesListsAlone) {
  doc->GetImage = [](ThtDocument*, const std::u16string& name, const std::vector<uint8_t>*& stream) {
    if (name == u"late.gif") stream = PendingStream();
  };
  Parse(u"<img name=pic src=\"late.gif\"><img src=\"" + DataName(AnimatedGif(3)) + u"\">");
  auto images = Images();
  ASSERT_EQ(images.size(), 2u);
  ASSERT_EQ(doc->MissingImages.size(), 1u);
  ASSERT_EQ(doc->AniList.size(), 1u);
  {
    std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
    copy->Printing = true;
    int sw = 0, curs = 0;
    copy->DoLogic(nullptr, 0, 600, 0, 0, sw, curs);
    NullCanvas canvas;
    DrawDoc(*copy, canvas);
  }
  EXPECT_EQ(doc->IDNameList->Find(u"pic"), images[0]);
  EXPECT_EQ(doc->MissingImages.size(), 1u);
  EXPECT_EQ(doc->AniList.size(), 1u);
  doc->GetImage = [](ThtDocument*, const std::u16string&, const std::vector<uint8_t>*&) {};
  const std::vector<uint8_t> late = StillGif(7, 3);
  bool reformat = false;
  doc->InsertImage(u"late.gif", &late, reformat);
  EXPECT_EQ(images[0]->Image()->Width(), 7);
}

// Pictures switched off show the placeholder in their place; switched on again, each shows its picture, also
// one that the page was first laid out without. Switched off once its size is known, a picture keeps its box
// (the page does not move) and only what is drawn in it changes.
TEST_F(ImageDocTest, PicturesSwitchedOffAndOnAgainComeBack) {
  const std::u16string src = DataName(StillGif(30, 20));
  doc->ShowImages = false;
  Parse(u"<img src=\"" + src + u"\">");
  TImageObj* img = First();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->GetClientWidth(), 24);  // the placeholder's box
  doc->ShowImages = true;
  Layout(600);
  ASSERT_NE(img->Image(), nullptr);
  EXPECT_EQ(img->Image()->Width(), 30);
  EXPECT_EQ(img->GetClientWidth(), 30);
  doc->ShowImages = false;
  Layout(600);
  EXPECT_EQ(img->GetClientWidth(), 30);
  doc->ShowImages = true;
  Layout(600);
  EXPECT_EQ(img->Image()->Width(), 30);
  EXPECT_EQ(img->GetClientWidth(), 30);
}

}  // namespace
}  // namespace tidewell::htmlview::test
