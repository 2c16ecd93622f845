#pragma once

// What the viewer control and its callers share without Qt: the control's exceptions, options and modes, the
// file-type table that maps an extension to a document kind, and the process-wide graphics state the drawing
// code reads (there are no palette screens here, so it is fixed at true colour).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/input/url_helpers.h"

namespace tidewell::htmlview {

// The base of the control's exceptions; all carry only a message.
class EhtException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EhtLoadError : public EhtException {
 public:
  using EhtException::EhtException;
};
class EExcessiveSizeError : public EhtException {
 public:
  using EhtException::EhtException;
};
class EIllegalArgument : public EhtException {
 public:
  using EhtException::EhtException;
};

// A pending reload from text; a pending mode is only ever raised until it is carried out.
enum ThtRetextMode { rtmNone, rtmRetext, rtmNewText };

enum TDocViewerOption : unsigned {
  htOverLinksActive,
  htNoLinkUnderline,
  htPrintTableBackground,
  htPrintBackground,
  htPrintMonochromeBlack,
  htShowDummyCaret,
  htShowVScroll,
  htNoWheelMouse,
  htNoLinkHilite,
  htNoFocusRect,
  htAllowHotSpotDblClick,
};
using TDocViewerOptions = uint16_t;
inline constexpr TDocViewerOptions OptionBit(TDocViewerOption o) { return static_cast<TDocViewerOptions>(1u << o); }
inline constexpr bool HasOption(TDocViewerOptions set, TDocViewerOption o) { return (set & OptionBit(o)) != 0; }

enum THTMLBorderStyle { htFocused, htNone, htSingle };
enum THtQuirksMode { qmDetect, qmStandards, qmQuirks };
enum ThtScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum ThtProgressStage { psStarting, psRunning, psEnding };

// ASCII letters upper-cased (anchor names are kept that way).
std::u16string UpperAscii(std::u16string_view s);

// Cursor ids of the viewer's properties.
inline constexpr int16_t crDefault = 0, crArrow = -2, crIBeam = -4, crHourGlass = -11, crHandPoint = -21;
// The three scrolling cursors.
inline constexpr int crUpDownCursor = 10103, crUpOnlyCursor = 10104, crDownOnlyCursor = 10105;

// The self-posted messages of the control (the first user message number 1024 plus 100 to 103).
inline constexpr unsigned WM_FORM_SUBMIT = 1124, WM_RETEXT = 1125, WM_MOUSE_SCROLL = 1126, WM_URL_ACTION = 1127;

struct TFileTypeRec {
  std::u16string FileExt;
  ThtDocType FileType;
};

// Builds the file-type table (sorted by extension) once; a second call does nothing.
void InitFileTypeList();
// The table built by InitFileTypeList (empty before).
const std::vector<TFileTypeRec>& FileTypeList();
// The kind of a file by its extension, looked up lower-cased; OtherType when unknown or no table.
ThtDocType GetFileType(std::u16string_view name);

// The process-wide graphics state. ScreenColorBits is the screen's depth rounded up to 4, 8 or 24; on
// screens of 8 bits or fewer decoded pictures are reduced to a fixed palette. Colours stay RGB whatever the
// screen (our drawing surfaces are true colour), so there are no palette-relative colours.
struct ThtGraphicsState {
  uint8_t ScreenColorBits = 24;
  uint32_t PaletteRelativeFlag = 0;
  bool Win9xPlatform = false;
  bool Win95Platform = false;
};
const ThtGraphicsState& GraphicsState();
// 4 for a depth of 4 bits per pixel or fewer, 8 for 5 to 8, else 24.
uint8_t ScreenColorBitsFor(int bitsPerPixel);
// Sets the state for a screen of this depth (called by the viewer's init function with the screen's).
void InitGraphicsState(int screenBitsPerPixel = 24);

}  // namespace tidewell::htmlview
