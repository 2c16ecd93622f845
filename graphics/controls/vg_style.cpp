/*
 * Picks a style that suits the desktop and works out the colours that go with it. DetectThemeStyle
 * reads the per-user registry first and asks the installed version query only when no Office key
 * settles the answer. The tone functions fill a TColorTones from defaults, from one accent colour
 * or from the active visual style. The version and visual style queries are process-wide, each
 * group behind its own mutex, and must be installed before the functions that use them; until then
 * those act as if nothing were known.
 */
#include "graphics/controls/vg_style.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

#include "platform/registry.h"

namespace tidewell {

namespace {

// Guards both version queries, so that a reader gets the two that were set together.
std::mutex gVersionLock;
TVgVersionQuery gVersionQuery, gTrueVersionQuery;

// A registry text as an integer; text that is no number counts 0.
int TextToInt(const std::string& text) {
  int v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  while (b != e && *b == ' ') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  // The whole text must be a number: " 4" gives 4, while "4 " or a value too large for int gives
  // 0.
  if (ec != std::errc() || p != e) return 0;
  return v;
}

// A missing value gives nullopt, which callers can tell apart from a stored 0.
std::optional<int> ReadNumber(const char* key, const char* name) {
  const auto text = RegistryReadString(TRegistryRoot::CurrentUser, key, name);
  if (!text) return std::nullopt;
  return TextToInt(*text);
}

bool KeyExists(const char* key) {
  return RegistryKeyExists(TRegistryRoot::CurrentUser, key);
}

}  // namespace

// The component itself is the form if it implements IVgForm; otherwise a control is asked for its
// parent form. The first enabled styler in component order whose style is not tsCustom wins, so a
// disabled or custom one does not hide a later one.
TVgStyle FindFormStylerStyle(TComponent* AComponent, TVgStyle ADefault) {
  if (AComponent == nullptr) return ADefault;
  TComponent* form = nullptr;
  if (dynamic_cast<IVgForm*>(AComponent) != nullptr)
    form = AComponent;
  else if (auto* control = dynamic_cast<IVgControl*>(AComponent))
    form = control->GetParentForm();
  if (form == nullptr) return ADefault;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    auto* styler = dynamic_cast<IVgFormStyler*>(form->Components(i));
    if (styler != nullptr && styler->StylerEnabled() && styler->StylerStyle() != tsCustom) return styler->StylerStyle();
  }
  return ADefault;
}

void SetWindowsVersionQueries(TVgVersionQuery AVersion, TVgVersionQuery ATrueVersion) {
  std::lock_guard lock(gVersionLock);
  gVersionQuery = std::move(AVersion);
  gTrueVersionQuery = std::move(ATrueVersion);
}

// Tries the Office keys from newest to oldest. An existing 16.0 or 15.0 key ends the search, a
// missing "UI Theme" counting as 0; a 14.0 or 12.0 key without "Theme" lets it go on. Unlisted
// numbers give white for 16.0 but tsCustom for the others.
TVgStyle DetectThemeStyle() {
  static constexpr const char* k16 = "Software\\Microsoft\\Office\\16.0\\Common";
  static constexpr const char* k15 = "Software\\Microsoft\\Office\\15.0\\Common";
  static constexpr const char* k14 = "Software\\Microsoft\\Office\\14.0\\Common";
  static constexpr const char* k12 = "Software\\Microsoft\\Office\\12.0\\Common";
  if (KeyExists(k16)) {
    switch (ReadNumber(k16, "UI Theme").value_or(0)) {
      case 3:
        return tsOffice2019Gray;
      case 4:
        return tsOffice2019Black;
      default:
        return tsOffice2019White;
    }
  }
  if (KeyExists(k15)) {
    switch (ReadNumber(k15, "UI Theme").value_or(0)) {
      case 0:
        return tsOffice2013White;
      case 1:
        return tsOffice2013LightGray;
      case 2:
        return tsOffice2013Gray;
      default:
        return tsCustom;
    }
  }
  if (KeyExists(k14)) {
    if (const auto v = ReadNumber(k14, "Theme")) {
      switch (*v) {
        case 1:
          return tsOffice2010Blue;
        case 2:
          return tsOffice2010Silver;
        case 3:
          return tsOffice2010Black;
        default:
          return tsCustom;
      }
    }
  }
  if (KeyExists(k12)) {
    if (const auto v = ReadNumber(k12, "Theme")) {
      switch (*v) {
        case 1:
          return tsOffice2007Luna;
        case 2:
          return tsOffice2007Silver;
        case 3:
          return tsOffice2007Obsidian;
        default:
          return tsCustom;
      }
    }
  }
  TVgVersionQuery query, trueQuery;
  {
    // The queries are copied under the lock and called after it is released, so a query may take
    // its time or install new ones without a deadlock.
    std::lock_guard lock(gVersionLock);
    query = gVersionQuery;
    trueQuery = gTrueVersionQuery;
  }
  std::optional<std::pair<int, int>> version = query ? query() : std::nullopt;
  // Windows reports 6.2 to programs that do not declare support for later versions, so that answer
  // is checked with the second query. If it has none, 6.2 stands and gives tsWindows8.
  if (version && *version == std::pair{6, 2} && trueQuery)
    if (auto v = trueQuery()) version = v;
  if (!version) return tsWindows7;
  const auto [major, minor] = *version;
  if (major == 6 && (minor == 2 || minor == 3)) return tsWindows8;
  if ((major == 6 && minor == 4) || major >= 10) {
    const auto light =
        ReadNumber("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", "AppsUseLightTheme");
    // Only a stored 0 selects the black style; a missing value counts as light.
    return light && *light == 0 ? tsOffice2019Black : tsWindows10;
  }
  return tsWindows7;
}

// System colours are stored as their constants, not resolved, so code that needs the channels has
// to go through ColorToRGB, as DarkenColor does.
void InitDefaultTones(TColorTones& ATones) {
  ATones.Background = {clWindow, clHighlight, clWindowText};
  ATones.Foreground = {0xC0C0C0, 0xC0C0C0, 0x000000};
  ATones.Selected = {clHighlight, clHighlight, clHighlightText};
  ATones.Hover = {0x808080, 0x808080, 0xFFFFFF};
  ATones.Disabled = {clWindow, 0xC0C0C0, 0xC0C0C0};
}

// ALight changes only the Background tone; Selected and Hover are built from the accent colour in
// both modes, Hover 20 percent darker, so a channel of 200 becomes 160.
void InitMetroTones(bool ALight, TColor AColor, TColorTones& ATones) {
  ATones.Background = ALight ? TColorTone{0xFFFFFF, AColor, 0x000000} : TColorTone{0x000000, AColor, 0xFFFFFF};
  ATones.Foreground = {0xC0C0C0, 0xC0C0C0, 0x000000};
  ATones.Selected = {AColor, AColor, 0xFFFFFF};
  const TColor h = DarkenColor(AColor, 20);
  ATones.Hover = {h, h, 0xFFFFFF};
  ATones.Disabled = {0xC0C0C0, 0x808080, 0x808080};
}

namespace {
std::mutex gVisualStyleLock;
TVgVisualStyleQuery gVisualStyleQuery;

// The query runs while the lock is held, so it must not call back into SetVisualStyleQuery or the
// functions that read the style: the mutex is not recursive.
std::optional<TVgVisualStyle> ActiveVisualStyle() {
  std::lock_guard lock(gVisualStyleLock);
  if (!gVisualStyleQuery) return std::nullopt;
  return gVisualStyleQuery();
}

// A colour the style defines (and that is a colour at all) replaces the tone's; else the fallback does.
void TakeColor(const std::optional<TColor>& AColor, const std::optional<TColor>& AFallback, TColor& ATarget) {
  // With neither colour usable the target keeps what it had, so callers must fill the tones
  // beforehand.
  if (AColor && *AColor != clNone)
    ATarget = *AColor;
  else if (AFallback && *AFallback != clNone)
    ATarget = *AFallback;
}

void TakeElement(const TVgStyleElementColors& AElement, TColorTone& ATone,
                 const std::optional<TColor>& AFaceFallback = std::nullopt,
                 const std::optional<TColor>& ATextFallback = std::nullopt) {
  TakeColor(AElement.Fill, AFaceFallback, ATone.BrushColor);
  TakeColor(AElement.Border, AFaceFallback, ATone.BorderColor);
  TakeColor(AElement.Text, ATextFallback, ATone.TextColor);
}
}  // namespace

void SetVisualStyleQuery(TVgVisualStyleQuery AQuery) {
  std::lock_guard lock(gVisualStyleLock);
  gVisualStyleQuery = std::move(AQuery);
}

// Overwrites only what the style defines, on top of tones already filled in. The background brush
// is the exception: it becomes clNone first, even when no style is active or a plain Windows one
// is.
void GetStyleServicesTones(TColorTones& ATones) {
  ATones.Background.BrushColor = clNone;
  const std::optional<TVgVisualStyle> style = ActiveVisualStyle();
  if (!style || style->Name == "Windows" || style->Name == "Windows10") return;
  TakeElement(style->Foreground, ATones.Foreground);
  TakeElement(style->Background, ATones.Background);
  // Text in the colour of its own background would be unreadable: it takes the opposite colour (of the RGB
  // value; a background that is no colour has no opposite).
  TColorTone& back = ATones.Background;
  // Black on black, for example, becomes 0xFFFFFF on 0x000000.
  if (back.TextColor == back.BrushColor && back.BrushColor != clNone)
    back.TextColor = ColorToRGB(back.BrushColor) ^ 0xFFFFFF;
  TakeElement(style->Selected, ATones.Selected, style->ButtonPressed, style->ButtonTextPressed);
  // The empty element makes Hover and Disabled depend on the button colours alone.
  TakeElement({}, ATones.Hover, style->ButtonHot, style->ButtonTextHot);
  TakeElement({}, ATones.Disabled, style->ButtonDisabled, style->ButtonTextDisabled);
}

// "Windows10" counts as custom here, although GetStyleServicesTones takes no colours from it.
bool UsesCustomVisualStyle() {
  const std::optional<TVgVisualStyle> style = ActiveVisualStyle();
  return style && style->Name != "Windows";
}

// Scales each channel by the remaining percentage: 192 darkened by 20 is 153.6 and becomes 154.
// The clamp keeps odd percentages in range: above 100 gives black, and a negative one lightens up
// to 255.
TColor DarkenColor(TColor AColor, int APercent) {
  const TColor rgb = ColorToRGB(AColor);
  auto ch = [&](int v) {
    const double d = std::nearbyint(v * (100.0 - APercent) / 100.0);
    return static_cast<std::uint8_t>(std::clamp(d, 0.0, 255.0));
  };
  return MakeColor(ch(GetRValue(rgb)), ch(GetGValue(rgb)), ch(GetBValue(rgb)));
}

std::string GetDefaultFontName() {
  return "Segoe UI";
}

// Built once on the first call; the returned reference stays valid until the program ends.
const std::vector<std::string>& VgStyleNames() {
  static const std::vector<std::string> names = {
      "tsOffice2003Blue",  "tsOffice2003Silver",   "tsOffice2003Olive",     "tsOffice2003Classic",
      "tsOffice2007Luna",  "tsOffice2007Obsidian", "tsWindowsXP",           "tsWhidbey",
      "tsCustom",          "tsOffice2007Silver",   "tsWindowsVista",        "tsWindows7",
      "tsTerminal",        "tsOffice2010Blue",     "tsOffice2010Silver",    "tsOffice2010Black",
      "tsWindows8",        "tsOffice2013White",    "tsOffice2013LightGray", "tsOffice2013Gray",
      "tsWindows10",       "tsOffice2016White",    "tsOffice2016Gray",      "tsOffice2016Black",
      "tsOffice2019White", "tsOffice2019Gray",     "tsOffice2019Black"};
  return names;
}

std::string VersionText(std::uint32_t AVersionNr) {
  return std::to_string(AVersionNr >> 24) + "." + std::to_string((AVersionNr >> 16) & 0xFF) + "." +
         std::to_string((AVersionNr >> 8) & 0xFF) + "." + std::to_string(AVersionNr & 0xFF);
}

// Names the dark styles, so everything else counts as light, tsCustom included; a new dark style
// has to be added here.
bool IsLightStyle(TVgStyle AStyle) {
  return AStyle != tsOffice2016Black && AStyle != tsOffice2019Gray && AStyle != tsOffice2019Black;
}

}  // namespace tidewell
