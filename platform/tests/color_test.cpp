/*
 * Pins the bit layout of a colour and the way system colours become plain ones: red in the low
 * byte, a system colour as 0xFF000000 plus a table index, and special values that belong to
 * neither kind.
 */
#include "platform/color.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(Color, RedSitsInTheLowByte) {
  EXPECT_EQ(MakeColor(0x11, 0x22, 0x33), 0x00332211);
  EXPECT_EQ(GetRValue(0x00332211), 0x11);
  EXPECT_EQ(GetGValue(0x00332211), 0x22);
  EXPECT_EQ(GetBValue(0x00332211), 0x33);
}

TEST(Color, SpecialValuesAreNotSystemColours) {
  EXPECT_EQ(clNone, 0x1FFFFFFF);
  EXPECT_EQ(clDefault, 0x20000000);
  EXPECT_EQ(clNullColor, -1);
  EXPECT_FALSE(IsSystemColor(clNone));
  EXPECT_FALSE(IsSystemColor(clDefault));
  // A value that is no system colour comes back unchanged, clNone included, so the result need not
  // be an RGB value.
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorToRGB(MakeColor(1, 2, 3)), MakeColor(1, 2, 3));
}

TEST(Color, SystemColoursResolveThroughTheOneLightScheme) {
  struct Case {
    TColor system;
    TColor rgb;
  };
  const Case cases[] = {
      {clWindow, MakeColor(255, 255, 255)},   {clWindowText, MakeColor(0, 0, 0)},
      {clBtnFace, MakeColor(240, 240, 240)},  {clHighlight, MakeColor(0, 120, 215)},
      {clBtnShadow, MakeColor(160, 160, 160)}, {clInfoBk, MakeColor(255, 255, 225)},
      {clGrayText, MakeColor(109, 109, 109)}, {clActiveCaption, MakeColor(153, 180, 209)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(IsSystemColor(c.system));
    EXPECT_EQ(ColorToRGB(c.system), c.rgb) << std::hex << c.system;
  }
  // Compared as unsigned to show the whole bit pattern: index 1 gives 0xFF000001, and index 24
  // (0x18) gives 0xFF000018.
  EXPECT_EQ(static_cast<std::uint32_t>(clBackground), 0xFF000001u);
  EXPECT_EQ(static_cast<std::uint32_t>(clInfoBk), 0xFF000018u);
  // Every index of the table resolves to a plain colour; past its end gives black.
  for (int i = 0; i < kSystemColorCount; ++i) EXPECT_FALSE(IsSystemColor(ColorToRGB(SystemColor(i))));
  EXPECT_EQ(ColorToRGB(SystemColor(200)), 0);
}

}  // namespace
}  // namespace tidewell
