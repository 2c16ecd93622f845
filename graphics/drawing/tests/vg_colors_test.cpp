// The colour-name list as the graphics init function builds it, and the lighten helper.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "graphics/drawing/vg_colors.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_errors.h"

namespace tidewell {
namespace {

TColor Find(const std::string& AName) {
  for (const auto& e : GetGraphicsColors()) {
    std::string a = e.Name, b = AName;
    for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (a == b) return e.Object->Color();
  }
  return -2;
}

TEST(VgGraphicsColors, BuiltByInitSortedWithDuplicates) {
  EXPECT_TRUE(GetGraphicsColors().empty());
  InitGraphicsLibrary();
  const auto& list = GetGraphicsColors();
  ASSERT_EQ(list.size(), 160u);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; }));
  std::map<std::string, int> counts;
  for (const auto& e : list) ++counts[e.Name];
  EXPECT_EQ(counts.size(), 147u);
  EXPECT_EQ(counts["gray"], 2);
  EXPECT_EQ(counts["grey"], 1);
  EXPECT_EQ(counts["orange"], 2);
  EXPECT_EQ(counts["cyan"], 1);

  EXPECT_EQ(Find("Gray"), 0x808080);
  EXPECT_EQ(Find("grey"), 0x808080);
  EXPECT_EQ(Find("aqua"), Find("cyan"));
  EXPECT_EQ(Find("aliceblue"), 0xFFF8F0);  // #F0F8FF, red in the low byte
  EXPECT_EQ(Find("red"), 0x0000FF);
  EXPECT_EQ(Find("yellowgreen"), 0x32CD9A);
  FinalizeGraphicsLibrary();
  EXPECT_TRUE(GetGraphicsColors().empty());
}

TEST(VgGraphicsColors, LighterMovesEachChannelTowardsWhite) {
  EXPECT_EQ(Lighter(0x000000, 40), 0x666666);  // 255 * 40 / 100 = 102
  EXPECT_EQ(Lighter(0xFFFFFF, 85), 0xFFFFFF);
  EXPECT_EQ(Lighter(0x0000FF, 75), static_cast<TColor>(0xBFBFFF));
  EXPECT_EQ(Lighter(0x204080, 0), 0x204080);
  EXPECT_EQ(Lighter(0x204080, 300), 0xFFFFFF);  // saturates, never spills into the next channel
  // A system colour is resolved first and gives a direct colour.
  const TColor sys = Lighter(clWindowText, 40);
  EXPECT_FALSE(IsSystemColor(sys));
  EXPECT_EQ(sys, Lighter(ColorToRGB(clWindowText), 40));
}

}  // namespace
}  // namespace tidewell

namespace tidewell {
namespace {

TEST(VgGraphicsColorText, HtmlCodesAndNames) {
  EXPECT_EQ(ColorToHTML(0x0000FF), "#FF0000");
  EXPECT_EQ(ColorToHTML(0x563412), "#123456");
  EXPECT_EQ(ColorToHTML(clWindowText), ColorToHTML(ColorToRGB(clWindowText)));
  struct Case {
    const char* text;
    TColor color;
  };
  for (const Case c : {Case{"#F00", 0x0000FF}, Case{"", -1}, Case{"#123456", 0x563412}, Case{"x0a0B0c", 0x0C0B0A},
                       Case{"#abc", 0xCCBBAA},
                       // A last group cut short by the end of the text is the digit that is there.
                       Case{"#12345", 0x053412}, Case{"#1234567", 0x563412}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HTMLToColor(c.text), c.color);
  }
  // A bad digit, or a group with no digit at all.
  for (const char* bad : {"#GG0000", "#1234", "#1", "#12", "#12 456", "#1234G"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(HTMLToColor(bad), EVgConvertError);
  }

  InitGraphicsLibrary();
  for (const char* red : {"clRed", "Red", "gcRed", "RED"}) EXPECT_EQ(TextToColor(red), 0x0000FF) << red;
  EXPECT_EQ(TextToColor("clAqua"), TextToColor("aqua"));
  EXPECT_EQ(TextToColor("aqua"), 0xFFFF00);
  EXPECT_EQ(TextToColor("noSuchColour"), 0);
  // "cl" comes off first, then "cla" from what is left, then "gc": each once, in that order.
  const struct {
    const char* name;
    TColor color;
  } prefixed[] = {
      {"clclaRed", 0x0000FF}, {"CLCLABlue", 0xFF0000}, {"clclagcRed", 0x0000FF},
      {"claRed", 0},          {"clagcRed", 0},         {"gcclRed", 0},
  };
  for (const auto& c : prefixed) EXPECT_EQ(TextToColor(c.name), c.color) << c.name;
  FinalizeGraphicsLibrary();
}

}  // namespace
}  // namespace tidewell
