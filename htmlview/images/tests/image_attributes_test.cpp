// The img element's attributes as the parser hands them over, the numbers of an area's COORDS and the shapes
// of a map (a polygon hit-tested, areas with too few numbers dropped), and a picture replaced by the host.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "htmlview/document/block.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/tests/doc_builder.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/images/tests/gif_builder.h"
#include "htmlview/images/tests/image_objects.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"

namespace tidewell::htmlview::test {
namespace {
namespace image_attributes_test {

std::vector<uint8_t> Gif(int w, int h, int frames) {
  GifBuilder b(w, h, 4);
  for (int i = 0; i < frames; ++i)
    b.Frame(0, 0, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, static_cast<uint8_t>(i % 4)));
  b.Trailer();
  return b.data;
}

}  // namespace image_attributes_test

class ImageAttributesTest : public DocTest {
 protected:
  static void SetUpTestSuite() {
    DocTest::SetUpTestSuite();
    LoadBuiltInImages();
  }
  TImageObj* ParseOne(const std::u16string& html) {
    doc->Clear();
    auto buffer = TBuffer::CreateFromText(html, 1200, u"");
    THtmlParser parser(*buffer);
    parser.ParseHtml(*doc);
    Layout(600);
    std::vector<TImageObj*> out;
    CollectImageObjects(*doc, out);
    return out.empty() ? nullptr : out[0];
  }
};

TEST_F(ImageAttributesTest, AttributesOfTheImgElement) {
  struct Case {
    std::u16string html;
    std::function<void(const TImageObj&)> check;
  };
  const Case cases[] = {
      {u"<img align=top>", [](const TImageObj& i) { EXPECT_EQ(i.VertAlign, aTop); }},
      {u"<img align=middle>", [](const TImageObj& i) { EXPECT_EQ(i.VertAlign, aMiddle); }},
      {u"<img align=\" absmiddle \">", [](const TImageObj& i) { EXPECT_EQ(i.VertAlign, aMiddle); }},
      {u"<img align=left>",
       [](const TImageObj& i) {
         EXPECT_EQ(i.VertAlign, aNone);
         EXPECT_EQ(i.FFloating, aLeft);
       }},
      {u"<img align=RIGHT>",
       [](const TImageObj& i) {
         EXPECT_EQ(i.VertAlign, aNone);
         EXPECT_EQ(i.FFloating, aRight);
       }},
      {u"<img align=texttop>",
       [](const TImageObj& i) {
         EXPECT_EQ(i.VertAlign, aBottom);
         EXPECT_EQ(i.FFloating, aNone);
       }},
      {u"<img vspace=7 hspace=3>",
       [](const TImageObj& i) {
         EXPECT_EQ((std::array<int, 4>{i.VSpaceT, i.VSpaceB, i.HSpaceL, i.HSpaceR}), (std::array<int, 4>{7, 7, 3, 3}));
       }},
      {u"<img vspace=90>", [](const TImageObj& i) { EXPECT_EQ(i.VSpaceT, 40); }},
      {u"<img border=15>",
       [](const TImageObj& i) {
         EXPECT_EQ(i.BorderWidth, 10);
         EXPECT_FALSE(i.NoBorder);
       }},
      {u"<img border=-3>",
       [](const TImageObj& i) {
         EXPECT_EQ(i.BorderWidth, 0);
         EXPECT_TRUE(i.NoBorder);
       }},
      {u"<img>",
       [](const TImageObj& i) {
         EXPECT_TRUE(i.NoBorder);
         EXPECT_EQ(i.Transparent, itrNone);
         EXPECT_FALSE(i.IsMap);
         EXPECT_FALSE(i.UseMap);
         EXPECT_FALSE(i.FHoverImage);
       }},
      // The style draws its border: the attribute's goes.
      {u"<img border=4 style=\"border: 2px solid red\">",
       [](const TImageObj& i) {
         EXPECT_TRUE(i.NoBorder);
         EXPECT_EQ(i.BorderWidth, 0);
       }},
      {u"<img transp>", [](const TImageObj& i) { EXPECT_EQ(i.Transparent, itrLLCorner); }},
      {u"<img ismap>", [](const TImageObj& i) { EXPECT_TRUE(i.IsMap); }},
      {u"<img active>", [](const TImageObj& i) { EXPECT_TRUE(i.FHoverImage); }},
      {u"<img alt=\"Two\r\nlines\n\r\n\">",
       [](const TImageObj& i) {
         EXPECT_EQ(i.Alt(), u"Two\r\nlines") << "only the line ends at the end go";
         EXPECT_EQ(i.Title, i.Alt());
       }},
      {u"<img title=\"Shown\" alt=\"Said\">",
       [](const TImageObj& i) {
         EXPECT_EQ(i.Alt(), u"Said");
         EXPECT_EQ(i.Title, u"Shown") << "TITLE wins over ALT, in any order";
       }},
      {u"<img src=\"  a b.gif \">",
       [](const TImageObj& i) { EXPECT_NE(i.Source().find(u"a b.gif"), std::u16string::npos); }},
      {u"<img usemap=\" #Nav \">",
       [](const TImageObj& i) {
         EXPECT_TRUE(i.UseMap);
         EXPECT_EQ(i.MapName, u"NAV");
       }},
      {u"<img usemap=plain>", [](const TImageObj& i) { EXPECT_EQ(i.MapName, u"PLAIN"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.html.begin(), c.html.end()));
    TImageObj* img = ParseOne(c.html);
    ASSERT_NE(img, nullptr);
    c.check(*img);
  }
  // NAME puts the picture in the document's list of names, and it leaves with the picture.
  TImageObj* named = ParseOne(u"<img name=\"pic1\">");
  EXPECT_EQ(doc->IDNameList->Find(u"pic1"), named);
  doc->Clear();
  EXPECT_EQ(doc->IDNameList->Find(u"pic1"), nullptr);
  // Inside a link a picture keeps the border it has and gets none of its own otherwise (nor where the style
  // draws one).
  EXPECT_EQ(ParseOne(u"<a href=\"x.htm\"><img style=\"border: 2px solid\"></a>")->BorderWidth, 0);
  EXPECT_EQ(ParseOne(u"<a href=\"x.htm\"><img></a>")->BorderWidth, 0);
  EXPECT_EQ(ParseOne(u"<a href=\"x.htm\"><img border=3></a>")->BorderWidth, 3);
  EXPECT_EQ(ParseOne(u"<a href=\"x.htm\"><img border=0></a>")->BorderWidth, 0);
}

TEST(ImageMapCoords, NumbersOfACoordsValue) {
  std::u16string many;
  for (int i = 0; i < 400; ++i) many += std::u16string(i ? u"," : u"") + u"7";
  const std::pair<std::u16string, std::vector<int>> cases[] = {
      {u"1, 2 ,3,4", {1, 2, 3, 4}}, {u" 10 20\t30 ", {10, 0}},  // a tab is no separator: "20\t30" is one token, not a
                                                                // number
      {u"5,x,7", {5, 0, 7}},        {u"1,,2 , ,3", {1, 2, 3}}, {u"-4,+6", {-4, 6}}, {u"", {}}, {u"  ", {}},
  };
  for (const auto& [value, numbers] : cases)
    EXPECT_EQ(ParseCoords(value), numbers) << std::string(value.begin(), value.end());
  EXPECT_EQ(ParseCoords(many).size(), 301u);
}

TEST_F(ImageAttributesTest, MapShapesAndAreasWithTooFewNumbers) {
  ParseOne(
      u"<map name=m>"
      u"<area shape=RECT coords=\"1,2,3\" href=a.htm>"                 // too few: dropped
      u"<area shape=CIRCLE coords=\"10,10\" href=b.htm>"               // too few: dropped
      u"<area shape=polygon coords=\"0,0,10,0\" href=c.htm>"           // too few: dropped
      u"<area shape=Polygon coords=\"0,0,40,0,0,40,7\" href=tri.htm>"  // an odd number: the last is not used
      u"<area shape=oval coords=\"0,0,100,100\" href=rest.htm>"        // an unknown shape stays a rectangle
      u"</map>");
  ASSERT_EQ(doc->MapList.size(), 1u);
  const TMapItem& map = *doc->MapList[0];
  ASSERT_EQ(map.AreaCount(), 2);
  EXPECT_EQ(map.Area(0).Shape, TMapArea::shPoly);
  EXPECT_EQ(map.Area(1).Shape, TMapArea::shRect);
  EXPECT_EQ(map.Area(1).Bounds(), (ThtRect{0, 0, 101, 101}));
  const struct {
    int x, y;
    const char16_t* url;
  } hits[] = {
      {5, 5, u"tri.htm"}, {30, 5, u"tri.htm"}, {30, 30, u"rest.htm"}, {100, 100, u"rest.htm"}, {101, 5, nullptr}};
  for (const auto& h : hits) {
    std::u16string title;
    TUrlTarget url;
    EXPECT_EQ(map.GetURL(h.x, h.y, title, url), h.url != nullptr) << h.x << "," << h.y;
    EXPECT_EQ(url.URL, h.url ? h.url : u"") << h.x << "," << h.y;
  }
}

// Rectangles whose corners are written in the other order cover the same pixels as written in order; the hits
// hits of the first two areas are those Chromium gives for the same map on a 100 x 100 image.
TEST_F(ImageAttributesTest, RectangleCornersInEitherOrder) {
  ParseOne(
      u"<map name=m>"
      u"<area shape=rect coords=\"10,10,20,20\" href=rect.htm>"
      u"<area shape=rect coords=\"50,50,40,40\" href=rev.htm>"
      u"<area shape=rect coords=\"70,10,60,20\" href=revx.htm>"
      u"<area shape=rect coords=\"60,80,70,70\" href=revy.htm>"
      u"</map>");
  ASSERT_EQ(doc->MapList.size(), 1u);
  const TMapItem& map = *doc->MapList[0];
  ASSERT_EQ(map.AreaCount(), 4);
  EXPECT_EQ(map.Area(1).Bounds(), (ThtRect{40, 40, 51, 51}));
  const struct {
    int x, y;
    const char16_t* url;
  } hits[] = {
      {10, 10, u"rect.htm"}, {20, 20, u"rect.htm"}, {21, 20, nullptr},     {40, 40, u"rev.htm"},  {45, 45, u"rev.htm"},
      {50, 50, u"rev.htm"},  {51, 50, nullptr},     {39, 45, nullptr},     {60, 10, u"revx.htm"}, {70, 20, u"revx.htm"},
      {71, 15, nullptr},     {60, 70, u"revy.htm"}, {70, 80, u"revy.htm"}, {65, 81, nullptr},
  };
  for (const auto& h : hits) {
    std::u16string title;
    TUrlTarget url;
    EXPECT_EQ(map.GetURL(h.x, h.y, title, url), h.url != nullptr) << h.x << "," << h.y;
    EXPECT_EQ(url.URL, h.url ? h.url : u"") << h.x << "," << h.y;
  }
}

// The host replaces a picture that was awaited: the object shows the new one, waits no longer, and the page is
// repainted; data that is no picture changes nothing; an animation plays until it is replaced again.
TEST_F(ImageAttributesTest, APictureReplacedByTheHost) {
  doc->GetImage = [](ThtDocument*, const std::u16string&, const std::vector<uint8_t>*& stream) {
    stream = PendingStream();
  };
  int repaints = 0;
  doc->InvalidatePanel = [&](const CanvasRect*) { ++repaints; };
  TImageObj* img = ParseOne(u"<img src=\"late.gif\">");
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->Image(), PlaceholderImage());
  ASSERT_TRUE(img->Missing);
  ASSERT_EQ(doc->MissingImages.size(), 1u);

  img->ReplaceImage(image_attributes_test::Gif(8, 6, 1));
  ASSERT_NE(img->Image(), PlaceholderImage());
  EXPECT_EQ(img->Image()->Width(), 8);
  EXPECT_TRUE(img->Swapped);
  EXPECT_FALSE(img->Missing);
  EXPECT_TRUE(doc->MissingImages.empty());
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(img->OrigImage, nullptr) << "the replaced picture is the object's own, not the cache's";
  EXPECT_NE(img->Graphic(), nullptr);

  ThtImage* before = img->Image();
  const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6};
  img->ReplaceImage(junk);
  EXPECT_EQ(img->Image(), before);
  EXPECT_EQ(repaints, 1);

  img->ReplaceImage(image_attributes_test::Gif(2, 2, 3));
  ASSERT_TRUE(img->Image()->IsAnimated());
  EXPECT_TRUE(img->Image()->Animate());
  ASSERT_EQ(doc->AniList.size(), 1u);
  EXPECT_EQ(doc->AniList[0], img->Image());
  img->ReplaceImage(image_attributes_test::Gif(5, 5, 1));
  EXPECT_TRUE(doc->AniList.empty()) << "the animation replaced leaves the list";
  EXPECT_EQ(img->Image()->Width(), 5);
  // The error picture is no graphic to the host.
  EXPECT_EQ(ParseOne(u"<img>")->Graphic(), nullptr);
}

}  // namespace
}  // namespace tidewell::htmlview::test
