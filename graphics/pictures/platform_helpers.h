#pragma once

// The platform-bound toolbox of the graphics library that needs no windowing system: DPI scale (answered by
// the window layer once it is up), font sizing, resource streams, pictures to and from hexadecimal and
// Base64 text, image downloads, component cloning, debug output, folders, and the clipboard format numbers.
// Dialogs, message boxes, the shell, the screen, fonts and JPEG conversion are in ui/platform_helpers_ui.h.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "graphics/json/vg_classes.h"
#include "graphics/json/vg_json_family.h"

namespace tidewell {

class TPicture;
class TVgBitmap;

// --- DPI and fonts ---

// The screen scale for drawing without a window: the main form's monitor DPI over ADefaultDPI, as answered by
// the provider the window layer installs; 1 without a provider or a main form.
using TDPIScaleProvider = std::function<float(int ADefaultDPI)>;
void SetDPIScaleProvider(TDPIScaleProvider AProvider);
float GetDPIScale(std::nullptr_t AOwner, int ADefaultDPI);
bool IsHighDPIScale(std::nullptr_t AOwner, int ADefaultDPI);
// ASize: pixels at 96 per inch; the font's height becomes -MulDiv(round(ASize / 96 * 72), round(96 * scale), 72).
void SetFontSize(TFont& AFont, int ASize, float AScaleFactor);

// --- folders, resources, log ---

std::filesystem::path GetTempPath();
// The running program's folder, with a trailing separator.
std::string GetAppPath();
// The module handle of the program (the handle the dynamic loader gives the running executable).
void* GetHInstance();
// A read-only stream over the compiled-in resource of that name in the module AInstance (the program's own when
// it is omitted or nil); nil when there is none. The program is the one module that carries resources.
std::unique_ptr<std::istream> GetResourceStream(std::string_view AResourceName);
std::unique_ptr<std::istream> GetResourceStream(std::string_view AResourceName, const void* AInstance);
// Debug output (standard error).
void Log(std::string_view AMessage);

// --- pictures as text ---

// The picture saved to a new memory stream; the image type of its bytes.
std::string GetImageType(const TPicture& ABitmap, bool AResetPosition = true);
// Empty for no graphic or an empty one.
std::string SaveBitmapToHexStr(const TPicture& ABitmap);
std::string SaveBitmapToBase64(const TPicture& ABitmap, bool AURL = false);
// A data URI's header (up to ";base64,") is dropped; the picture loads itself from the decoded bytes.
void LoadBitmapFromBase64(std::string_view ABase64, TPicture& ABitmap, bool AURL = false);
// Bytes that are Base64 text (";base64,") or that no picture class recognises leave the picture unchanged.
void LoadBitmapFromHexStr(std::string_view AHexStr, TPicture& ABitmap);
std::unique_ptr<TVgBitmap> CreateBitmapFromHexStr(std::string_view AHexStr);
std::unique_ptr<TVgBitmap> CreateBitmapFromBase64(std::string_view ABase64, bool AURL = false);

// --- download ---

inline constexpr int64_t kDownloadImageMaxBytes = int64_t{32} << 20;
inline constexpr int kDownloadImageTimeoutMs = 10000;
// Fetches the address over HTTPS (or HTTP) bypassing any cache; the body in a new memory stream positioned at
// its end, whatever the reply's status (an error reply that is a picture is a picture to show). A response
// whose Content-Type does not contain "image" (any case) gives an empty stream. A failed request, a body above
// AMaxBytes or a server silent for ATimeoutMs raise EVgException "Cannot open URL <url>".
std::unique_ptr<std::stringstream> DownloadImage(const std::string& AURL, int64_t AMaxBytes = kDownloadImageMaxBytes,
                                                 int ATimeoutMs = kDownloadImageTimeoutMs);

// --- components ---

// A new component without owner, streamed out of AComponent (its Name empty meanwhile) and read back through
// the persistence. The caller owns it.
std::unique_ptr<TComponent> Clone(TComponent& AComponent);

// --- JSON persistence of one object: graphics/json/vg_json_family.h ---

// --- clipboard formats ---

// The number of a named clipboard format (the same name gives the same number; numbers from 0xC000 up), and
// the MIME type its data travels under on this platform.
uint16_t RegisterClipboardFormat(std::string_view AName);
std::string ClipboardFormatMimeType(std::string_view AName);
// The formats the toolbox registers at start-up ("RichEditorText", "TVgClipBoard.StreamFormat", "Rich Text
// Format", "HTML Format"), and the bitmap format, 2. Zero before start-up and for a console program.
struct TVgClipboardFormats {
  uint16_t RichEditorText = 0;
  uint16_t StreamFormat = 0;
  uint16_t RichTextFormat = 0;
  uint16_t HTMLFormat = 0;
  uint16_t Bitmap = 0;
};
const TVgClipboardFormats& VgClipboardFormats();
void RegisterVgClipboardFormats(bool AConsoleProgram = false);
void ClearClipboardFormats();

}  // namespace tidewell
