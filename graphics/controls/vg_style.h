#pragma once

// The shared colour vocabulary of the smooth controls: the 27 predefined styles, the tone records, the
// interfaces through which a styler reaches a control, and the routines around them (theme detection, the
// default and Metro tone sets, darkening, the default interface font).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/json/vg_classes.h"
#include "platform/color.h"

namespace tidewell {

enum TVgStyle : std::uint8_t {
  tsOffice2003Blue,
  tsOffice2003Silver,
  tsOffice2003Olive,
  tsOffice2003Classic,
  tsOffice2007Luna,
  tsOffice2007Obsidian,
  tsWindowsXP,
  tsWhidbey,
  tsCustom,
  tsOffice2007Silver,
  tsWindowsVista,
  tsWindows7,
  tsTerminal,
  tsOffice2010Blue,
  tsOffice2010Silver,
  tsOffice2010Black,
  tsWindows8,
  tsOffice2013White,
  tsOffice2013LightGray,
  tsOffice2013Gray,
  tsWindows10,
  tsOffice2016White,
  tsOffice2016Gray,
  tsOffice2016Black,
  tsOffice2019White,
  tsOffice2019Gray,
  tsOffice2019Black
};

// The members of TVgStyle, by ordinal (the controls' UIStyle property streams the ordinal).
const std::vector<std::string>& VgStyleNames();

enum TMetroStyle : std::uint8_t { msLight, msDark };

struct TColorTone {
  TColor BrushColor = clNone;
  TColor BorderColor = clNone;
  TColor TextColor = clNone;
  bool operator==(const TColorTone&) const = default;
};

struct TColorTones {
  TColorTone Background, Foreground, Selected, Hover, Disabled;
  bool operator==(const TColorTones&) const = default;
};

// Implemented by a control that can take a whole predefined style. Asking a control for it (dynamic_cast)
// never frees the control: the control owns itself.
class IVgStyle {
 public:
  virtual ~IVgStyle() = default;
  virtual void SetComponentStyle(TVgStyle AStyle) = 0;
};

// Implemented by a control that can take a free set of tones.
class IVgTones {
 public:
  virtual ~IVgTones() = default;
  virtual void SetColorTones(const TColorTones& ATones) = 0;
};

// The extended style interface: a style with the application's colour. No control implements it; stylers
// ask for it first.
class IVgStyleEx {
 public:
  virtual ~IVgStyleEx() = default;
  virtual void SetComponentStyleAndAppColor(TVgStyle AStyle, TColor AAppColor) = 0;
};

// What FindFormStylerStyle needs to know of components: a form, a control with its parent form, and the
// form styler (implemented by the styler component).
class IVgForm {
 public:
  virtual ~IVgForm() = default;
};
class IVgControl {
 public:
  virtual ~IVgControl() = default;
  // The form the control sits on, or nullptr.
  virtual TComponent* GetParentForm() const = 0;
};
class IVgFormStyler {
 public:
  virtual ~IVgFormStyler() = default;
  virtual bool StylerEnabled() const = 0;
  virtual TVgStyle StylerStyle() const = 0;
};

// The style the form's first enabled styler with a style other than tsCustom dictates; ADefault without one,
// or when AComponent is neither a form nor a control on a form.
TVgStyle FindFormStylerStyle(TComponent* AComponent, TVgStyle ADefault);

// The style that matches the user's Office or Windows theme, read from the current user's registry keys.
TVgStyle DetectThemeStyle();

// The Windows version as (major, minor); nothing when the query fails or there is none (as on Linux). The
// second query stands for the kernel's true-version call, asked when the first reports 6.2. Both are
// injectable for tests; both answer nothing by default.
using TVgVersionQuery = std::function<std::optional<std::pair<int, int>>()>;
void SetWindowsVersionQueries(TVgVersionQuery AVersion, TVgVersionQuery ATrueVersion);

void InitDefaultTones(TColorTones& ATones);
void InitMetroTones(bool ALight, TColor AColor, TColorTones& ATones);
// The platform's active visual style as far as it defines colours: its name, the fill, border and text colours
// of the three elements the tones come from (foreground, background, selected), and its colours for a pressed,
// a hot and a disabled button face and their text. A colour the style does not define stays empty.
struct TVgStyleElementColors {
  std::optional<TColor> Fill, Border, Text;
};
struct TVgVisualStyle {
  std::string Name;
  TVgStyleElementColors Foreground, Background, Selected;
  std::optional<TColor> ButtonPressed, ButtonHot, ButtonDisabled;
  std::optional<TColor> ButtonTextPressed, ButtonTextHot, ButtonTextDisabled;
};
// Answers the active visual style, or nothing when there is no visual-style service. The widget layer
// installs one that reads the application's style and palette; none is installed by default.
using TVgVisualStyleQuery = std::function<std::optional<TVgVisualStyle>()>;
void SetVisualStyleQuery(TVgVisualStyleQuery AQuery);

// The background's brush colour becomes clNone; then, with a visual style other than "Windows" and
// "Windows10", the tones take the colours the style defines, and keep their own for the rest.
void GetStyleServicesTones(TColorTones& ATones);
// True when there is a visual style and its name is not "Windows".
bool UsesCustomVisualStyle();
// Each of red, green and blue times (100 - APercent) / 100, rounded half to even and capped at 255.
TColor DarkenColor(TColor AColor, int APercent);
// "Segoe UI" (resolved through the font-alias table when drawn).
std::string GetDefaultFontName();
bool IsLightStyle(TVgStyle AStyle);
// A control's version number (major, minor, release and build, one byte each from the high one) as the text its
// Version property shows: 0x01070106 is "1.7.1.6".
std::string VersionText(std::uint32_t AVersionNr);

}  // namespace tidewell
