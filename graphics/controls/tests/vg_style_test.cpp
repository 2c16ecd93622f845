// The style vocabulary: theme detection from a temporary registry, tones, darkening, the form's styler.

#include <gtest/gtest.h>

#include "graphics/controls/vg_style.h"
#include "platform/registry.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// Runs DetectThemeStyle on keys written under a temporary XDG_CONFIG_HOME, with the Windows
// version supplied by the test, so neither the user's settings nor the real system decides the
// result.
class ThemeDetection : public ::testing::Test {
 protected:
  // The installed queries outlive the fixture object; left in place, a version set by one test
  // would decide the result of a later one.
  ~ThemeDetection() override { SetWindowsVersionQueries(nullptr, nullptr); }
  void Put(const std::string& key, const std::string& name, const std::string& value) {
    std::string error;
    // A failing ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(RegistryWriteString(TRegistryRoot::CurrentUser, key, name, value, error)) << error;
  }
  void CreateKey(const std::string& key) {
    std::string error;
    ASSERT_TRUE(RegistryCreateKey(TRegistryRoot::CurrentUser, key, error)) << error;
  }
  static void Windows(int major, int minor) {
    // The numbers are captured by copy because the query runs after this function has returned.
    SetWindowsVersionQueries([=] { return std::optional<std::pair<int, int>>({major, minor}); }, nullptr);
  }

  // Members are built in this order and destroyed in reverse: the directory must exist before
  // config_ takes its path, and it outlives config_.
  test::TempDir dir_;
  test::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.Path().string()};
  const std::string k16 = "Software\\Microsoft\\Office\\16.0\\Common";
  const std::string k15 = "Software\\Microsoft\\Office\\15.0\\Common";
  const std::string k14 = "Software\\Microsoft\\Office\\14.0\\Common";
  const std::string k12 = "Software\\Microsoft\\Office\\12.0\\Common";
  const std::string personalize = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
};

TEST_F(ThemeDetection, NoKeysAndNoVersionIsWindows7) {
  EXPECT_EQ(DetectThemeStyle(), tsWindows7);
}

TEST_F(ThemeDetection, Office2016WinsOverOffice2013) {
  Put(k15, "UI Theme", "1");
  Put(k16, "UI Theme", "4");
  EXPECT_EQ(DetectThemeStyle(), tsOffice2019Black);
  Put(k16, "UI Theme", "3");
  EXPECT_EQ(DetectThemeStyle(), tsOffice2019Gray);
  Put(k16, "UI Theme", "dark");  // no number: 0
  EXPECT_EQ(DetectThemeStyle(), tsOffice2019White);
}

// For 16.0 the key alone is decisive, a missing value counting as 0. The 14.0 key differs: without
// a value it is passed over.
TEST_F(ThemeDetection, Office2016KeyWithoutValueIsWhite) {
  CreateKey(k16);
  EXPECT_EQ(DetectThemeStyle(), tsOffice2019White);
}

// A number without a style of its own, such as 7, gives tsCustom, while text that is no number
// counts as 0.
TEST_F(ThemeDetection, Office2013Values) {
  const std::pair<const char*, TVgStyle> cases[] = {{"0", tsOffice2013White},
                                                    {"1", tsOffice2013LightGray},
                                                    {"2", tsOffice2013Gray},
                                                    {"7", tsCustom},
                                                    {"x", tsOffice2013White}};
  for (const auto& [value, style] : cases) {
    Put(k15, "UI Theme", value);
    EXPECT_EQ(DetectThemeStyle(), style) << value;
  }
}

// Each step adds a source that outranks the earlier ones: the Windows version, then 12.0, then
// 14.0. An unknown number still ends the search: 9 under 14.0 gives tsCustom although 12.0 holds a
// usable 3.
TEST_F(ThemeDetection, Office2010And2007ThemesAndMissingValuesGoOn) {
  CreateKey(k14);  // no value: goes on
  Windows(10, 0);
  EXPECT_EQ(DetectThemeStyle(), tsWindows10);
  Put(k12, "Theme", "3");
  EXPECT_EQ(DetectThemeStyle(), tsOffice2007Obsidian);
  Put(k14, "Theme", "2");
  EXPECT_EQ(DetectThemeStyle(), tsOffice2010Silver);
  Put(k14, "Theme", "9");
  EXPECT_EQ(DetectThemeStyle(), tsCustom);
}

TEST_F(ThemeDetection, WindowsVersions) {
  Windows(6, 1);
  EXPECT_EQ(DetectThemeStyle(), tsWindows7);
  Windows(6, 3);
  EXPECT_EQ(DetectThemeStyle(), tsWindows8);
  Windows(10, 0);
  EXPECT_EQ(DetectThemeStyle(), tsWindows10);  // light theme value absent
  // On version 10 a 0 here selects the black style; 1 and a missing value both leave tsWindows10.
  Put(personalize, "AppsUseLightTheme", "0");
  EXPECT_EQ(DetectThemeStyle(), tsOffice2019Black);
  Put(personalize, "AppsUseLightTheme", "1");
  EXPECT_EQ(DetectThemeStyle(), tsWindows10);
  // 6.2 is what the version call reports to programs of later systems: the true version decides.
  SetWindowsVersionQueries(
      [] {
        return std::optional<std::pair<int, int>>({6, 2});
      },
      [] {
        return std::optional<std::pair<int, int>>({10, 0});
      });
  EXPECT_EQ(DetectThemeStyle(), tsWindows10);
  SetWindowsVersionQueries([] { return std::optional<std::pair<int, int>>({6, 2}); }, nullptr);
  EXPECT_EQ(DetectThemeStyle(), tsWindows8);
}

// Each channel is multiplied by (100 - percent) / 100: 255 * 0.8 = 204, which is 0xCC. A negative
// percentage brightens, 128 * 2 = 256, hence the cap.
TEST(StyleHelpers, DarkenColor) {
  EXPECT_EQ(DarkenColor(0xFFFFFF, 20), 0xCCCCCC);
  EXPECT_EQ(DarkenColor(0x123456, 0), 0x123456);
  EXPECT_EQ(DarkenColor(clWindow, 0), ColorToRGB(clWindow));  // system colours resolved
  EXPECT_EQ(DarkenColor(0x000005, 50), 0x000002);             // 2.5 rounds half to even
  EXPECT_EQ(DarkenColor(0x000007, 50), 0x000004);             // 3.5 rounds to 4
  EXPECT_EQ(DarkenColor(0xFFFFFF, 100), 0x000000);
  EXPECT_EQ(DarkenColor(0x808080, -100), 0xFFFFFF);  // capped at 255
}

TEST(StyleHelpers, LightStylesAndTones) {
  EXPECT_TRUE(IsLightStyle(tsOffice2016Gray));
  EXPECT_FALSE(IsLightStyle(tsOffice2016Black));
  EXPECT_FALSE(IsLightStyle(tsOffice2019Gray));
  EXPECT_FALSE(IsLightStyle(tsOffice2019Black));
  // Pins the numeric values, so inserting or reordering styles in the enum fails here.
  EXPECT_EQ(static_cast<int>(tsOffice2019Black), 26);
  EXPECT_EQ(static_cast<int>(tsCustom), 8);

  TColorTones t;
  InitDefaultTones(t);
  // A tone lists brush, border and text in that order.
  EXPECT_EQ(t.Background, (TColorTone{clWindow, clHighlight, clWindowText}));
  EXPECT_EQ(t.Hover, (TColorTone{0x808080, 0x808080, 0xFFFFFF}));
  EXPECT_EQ(t.Disabled, (TColorTone{clWindow, 0xC0C0C0, 0xC0C0C0}));
  InitMetroTones(false, 0xFFFFFF, t);
  EXPECT_EQ(t.Background, (TColorTone{0x000000, 0xFFFFFF, 0xFFFFFF}));
  EXPECT_EQ(t.Selected, (TColorTone{0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
  // The hover brush and border equal the given colour darkened by 20 percent, as in the
  // DarkenColor test.
  EXPECT_EQ(t.Hover, (TColorTone{0xCCCCCC, 0xCCCCCC, 0xFFFFFF}));
  InitMetroTones(true, 0x123456, t);
  EXPECT_EQ(t.Background, (TColorTone{0xFFFFFF, 0x123456, 0x000000}));

  EXPECT_EQ(GetDefaultFontName(), "Segoe UI");
}

class StyleServices : public ::testing::Test {
 protected:
  ~StyleServices() override { SetVisualStyleQuery(nullptr); }
  static void Use(const TVgVisualStyle& style) {
    // The style is copied into the query, so later edits of the caller's object count only after
    // another call of Use.
    SetVisualStyleQuery([style] { return std::optional<TVgVisualStyle>(style); });
  }
  // Known starting tones: what a style does not define must come through from here unchanged.
  static TColorTones Start() {
    TColorTones t;
    InitMetroTones(true, 0x123456, t);
    return t;
  }
};

// Without a visual style, and under the plain "Windows" styles, only the background's brush goes.
TEST_F(StyleServices, NoStyleOrAPlainOneClearsOnlyTheBackgroundBrush) {
  // These colours differ from the starting tones, so taking over any of them under a plain name
  // would break the comparison.
  TVgVisualStyle full;
  full.Foreground = {0x010101, 0x020202, 0x030303};
  full.Background = {0x040404, 0x050505, 0x060606};
  full.ButtonHot = 0x070707;
  struct Case {
    const char* name;  // nullptr: no visual-style service
    // The two answers are independent: "Windows10" counts as a custom style, yet its tones are
    // passed over like those of "Windows".
    bool custom;
  } cases[] = {{nullptr, false}, {"Windows", false}, {"Windows10", true}};
  for (const Case& c : cases) {
    if (c.name == nullptr) {
      SetVisualStyleQuery(nullptr);
    } else {
      full.Name = c.name;
      Use(full);
    }
    TColorTones t = Start(), before = Start();
    GetStyleServicesTones(t);
    before.Background.BrushColor = clNone;
    EXPECT_EQ(t, before) << (c.name ? c.name : "none");
    EXPECT_EQ(UsesCustomVisualStyle(), c.custom) << (c.name ? c.name : "none");
  }
}

TEST_F(StyleServices, TheFourStepsTakeWhatTheStyleDefines) {
  TVgVisualStyle s;
  s.Name = "Fusion";
  s.Foreground = {0x111111, std::nullopt, 0x131313};       // no border: the tone keeps its own
  s.Background = {0x212121, clNone, 0x232323};             // clNone counts as not defined
  s.Selected = {0x313131, std::nullopt, std::nullopt};     // the rest from the pressed button
  s.ButtonPressed = 0x414141;
  s.ButtonTextPressed = 0x424242;
  s.ButtonHot = 0x515151;                                   // no hot text: the hover keeps its own
  s.ButtonDisabled = 0x616161;
  s.ButtonTextDisabled = 0x626262;
  Use(s);
  EXPECT_TRUE(UsesCustomVisualStyle());
  TColorTones t = Start();
  const TColorTones before = Start();
  GetStyleServicesTones(t);
  EXPECT_EQ(t.Foreground, (TColorTone{0x111111, before.Foreground.BorderColor, 0x131313}));
  EXPECT_EQ(t.Background, (TColorTone{0x212121, before.Background.BorderColor, 0x232323}));
  // The style gives only the brush here; the pressed button fills the gaps, its face becoming the
  // border and its text colour the text.
  EXPECT_EQ(t.Selected, (TColorTone{0x313131, 0x414141, 0x424242}));
  EXPECT_EQ(t.Hover, (TColorTone{0x515151, 0x515151, before.Hover.TextColor}));
  EXPECT_EQ(t.Disabled, (TColorTone{0x616161, 0x616161, 0x626262}));
}

// Background text the colour of the background turns into the opposite colour, computed on the RGB value of
// a system colour; a background that is no colour keeps its text.
TEST_F(StyleServices, BackgroundTextEqualToItsBrushIsInverted) {
  // Inversion flips every colour bit: 0x0000FF ^ 0xFFFFFF = 0xFFFF00. In the second case the brush
  // stays clWindow itself and only the text is resolved. In the last, brush and text are equal
  // too, but clNone is not inverted.
  struct Case {
    std::optional<TColor> fill, text;
    TColor brush, expectText;
  } cases[] = {
      {0x0000FF, 0x0000FF, 0x0000FF, 0xFFFF00},
      {clWindow, clWindow, clWindow, ColorToRGB(clWindow) ^ 0xFFFFFF},
      {std::nullopt, clNone, clNone, clNone},
  };
  for (const Case& c : cases) {
    TVgVisualStyle s;
    s.Name = "Fusion";
    s.Background = {c.fill, std::nullopt, c.text};
    Use(s);
    TColorTones t = Start();
    t.Background.TextColor = clNone;
    GetStyleServicesTones(t);
    EXPECT_EQ(t.Background.BrushColor, c.brush);
    EXPECT_EQ(t.Background.TextColor, c.expectText) << std::hex << c.brush;
  }
}

// A form, a control on it and stylers, as fakes of the components that implement the interfaces.
struct FakeForm : TComponent, IVgForm {};
// The form is reached through GetParentForm, not through ownership, so the control needs no owner.
struct FakeControl : TComponent, IVgControl {
  TComponent* Form = nullptr;
  TComponent* GetParentForm() const override { return Form; }
};
struct FakeStyler : TComponent, IVgFormStyler {
  FakeStyler(TComponent* owner, bool enabled, TVgStyle style) : TComponent(owner), Enabled(enabled), Style(style) {}
  bool Enabled;
  TVgStyle Style;
  bool StylerEnabled() const override { return Enabled; }
  TVgStyle StylerStyle() const override { return Style; }
};

// A control leads to its form, whose stylers are then tried in order. A disabled one and one set
// to tsCustom are passed over, so tsOffice2013Gray, the first usable one, wins over tsWindows10. A
// plain component, a control without a form and null give the fallback passed in.
TEST(StyleHelpers, FindFormStylerStyle) {
  FakeForm form;
  FakeControl control;
  control.Form = &form;
  TComponent plain;
  EXPECT_EQ(FindFormStylerStyle(&form, tsOffice2019White), tsOffice2019White);
  new FakeStyler(&form, false, tsWindows8);  // owned by the form
  new FakeStyler(&form, true, tsCustom);
  EXPECT_EQ(FindFormStylerStyle(&control, tsOffice2019White), tsOffice2019White);
  new FakeStyler(&form, true, tsOffice2013Gray);
  new FakeStyler(&form, true, tsWindows10);
  EXPECT_EQ(FindFormStylerStyle(&form, tsOffice2019White), tsOffice2013Gray);
  EXPECT_EQ(FindFormStylerStyle(&control, tsOffice2019White), tsOffice2013Gray);
  EXPECT_EQ(FindFormStylerStyle(&plain, tsWindows7), tsWindows7);
  control.Form = nullptr;
  EXPECT_EQ(FindFormStylerStyle(&control, tsWindows7), tsWindows7);
  EXPECT_EQ(FindFormStylerStyle(nullptr, tsWindows7), tsWindows7);
}

}  // namespace
}  // namespace tidewell
