// The glass button's colour helpers and its settings.

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/controls/gdip_button.h"

namespace tidewell {
namespace {

// Channels are limited one by one, so one reaching its limit does not alter the others. Red 200
// plus 100 gives 300, cut to 255, while green and blue rise from 0 to 100.
TEST(ButtonColors, BrightenClampsEachChannel) {
  EXPECT_EQ(BrightenColor(0x0000C8, 100), MakeColor(255, 100, 100));
  EXPECT_EQ(BrightenColor(0x0000C8, -40), MakeColor(160, 0, 0));
  EXPECT_EQ(BrightenColor(0x102030, -255), 0);
  EXPECT_EQ(BrightenColor(0x102030, 0), 0x102030);
  EXPECT_EQ(BrightenColor(clWindow, -10), MakeColor(245, 245, 245));  // system colours resolved first
}

TEST(ButtonColors, HsvConversions) {
  const THSV red = RGBToHSV(0x0000C8);
  EXPECT_DOUBLE_EQ(red.H, 0);
  EXPECT_DOUBLE_EQ(red.S, 1);
  EXPECT_DOUBLE_EQ(red.V, 200 / 255.0);
  THSV darker = red;
  darker.V *= 0.7;
  // Scaling only V keeps hue and saturation: 200 * 0.7 = 140, the step Draw takes for a pressed
  // button without a down colour.
  EXPECT_EQ(GetRValue(HSVToRGB(darker)), 140);
  // Round trips of a few colours.
  for (TColor c : {0x123456, 0xFF8000, 0x00FF7F, 0x7F00FF, 0x010203, 0xFFFFFE})
    EXPECT_EQ(HSVToRGB(RGBToHSV(c)), c) << c;
  // A grey has no hue; with one it is an error.
  const THSV grey = RGBToHSV(0x808080);
  // NaN stands for the missing hue; HSVToRGB accepts it together with S = 0, so greys survive the
  // round trip.
  EXPECT_TRUE(std::isnan(grey.H));
  EXPECT_EQ(HSVToRGB(grey), 0x808080);
  try {
    HSVToRGB(THSV{10, 0, 0.5});
    ADD_FAILURE() << "no error";
  } catch (const EColorError& e) {
    EXPECT_STREQ(e.what(), "HSVtoRGB: S = 0 and H has a value");
  }
  // A hue of 360 is 0.
  EXPECT_EQ(HSVToRGB(THSV{360, 1, 1}), HSVToRGB(THSV{0, 1, 1}));
  EXPECT_EQ(HSVToRGB(THSV{120, 1, 1}), 0x00FF00);
}

TEST(ButtonSettings, ChangesAssignAndNotification) {
  TGDIPButton b;
  EXPECT_EQ(b.Spacing(), 3);
  EXPECT_EQ(b.Rounding(), 8);
  EXPECT_EQ(b.GlowPercentage(), 100);
  EXPECT_EQ(b.PictureAlignment(), taRightJustify);
  int changes = 0, fontChanges = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  b.OnFontChange = [&](TObject*) { ++fontChanges; };
  // Setting the value already held is silent.
  b.SetSpacing(3);
  EXPECT_EQ(changes, 0);
  b.SetSpacing(4);
  EXPECT_EQ(changes, 1);
  b.Font().SetHeight(-20);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(fontChanges, 1);
  b.BeginUpdate();
  b.SetRounding(2);
  // EndUpdate does not report the change made inside the block: the count stays at 2.
  b.EndUpdate();
  EXPECT_EQ(changes, 2);

  TGDIPButton c;
  c.SetGlowPercentage(40);
  c.SetLayout(blPictureTop);
  c.SetRounding(20);  // not copied
  // Spacing is copied too, so b's 4 becomes c's default 3, while b keeps its own rounding of 2.
  b.Assign(c);
  EXPECT_EQ(b.GlowPercentage(), 40);
  EXPECT_EQ(b.Layout(), blPictureTop);
  EXPECT_EQ(b.Rounding(), 2);
  EXPECT_EQ(b.Spacing(), 3);

  EXPECT_TRUE(b.IsFontStored());
  b.OnIsFontStored = [](TObject*, bool& stored) { stored = false; };
  EXPECT_FALSE(b.IsFontStored());

  TComponent owner, container, other;
  // The pointer is cleared only when this very component is removed and the last argument is not
  // true.
  b.SetPictureContainer(&container);
  b.DoNotification(&owner, &other, opRemove);
  EXPECT_EQ(b.PictureContainer(), &container);
  b.DoNotification(&owner, &container, opRemove, true);  // the owner is going: nothing
  EXPECT_EQ(b.PictureContainer(), &container);
  b.DoNotification(&owner, &container, opInsert);
  EXPECT_EQ(b.PictureContainer(), &container);
  b.DoNotification(&owner, &container, opRemove);
  EXPECT_EQ(b.PictureContainer(), nullptr);
}

}  // namespace
}  // namespace tidewell
