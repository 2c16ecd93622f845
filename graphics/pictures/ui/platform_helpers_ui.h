#pragma once

// The toolbox routines that need the window system: file dialogs and message boxes, the shell, folders, the
// mouse, the DPI scale of a form, installed fonts, JPEG conversion and number characters; and the start-up
// of the picture classes over Qt.

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "graphics/pictures/modal_result.h"
#include "graphics/json/vg_classes.h"
#include "graphics/pictures/vg_rect.h"

class QObject;
class QWidget;

namespace tidewell {

class TPicture;

// Called with the file name and the dialog's result.
using ROziVeravFileCallBackEvent = std::function<void(const std::string& AFileName, bool AResult)>;

// A save dialog (overwrite prompt on) in the folder of AFileName, else the documents folder; on OK AFileName is
// the chosen name, given the extension of the name passed in when it has none. AFilter: "Text|*.txt|All|*.*".
bool SaveFile(std::string& AFileName, const std::string& AFilter, const ROziVeravFileCallBackEvent& ACallBack = {});
// An open dialog (the file must exist) in ADefaultFolder, else the documents folder.
bool SelectFile(std::string& AFileName, const std::string& ADefaultFolder, const std::string& AFilter,
                const ROziVeravFileCallBackEvent& ACallBack = {});

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose
};
using TMsgDlgButtons = uint16_t;  // bit mask of 1 << TMsgDlgBtn
int Message(const std::string& AMessage);
int Message(const std::string& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons, int AHelpContext = 0);

// Asks the desktop to open the file; the control is not needed here.
bool OpenFile(const std::string& AFile, QObject* AControlReference = nullptr);
bool OpenURL(const std::string& AURL);
// The user's documents folder; raises EVgException when the platform has none.
std::string GetDocumentsPath();
TPointF GetMousePos();

// The main form GetDPIScale(nullptr, ...) measures against (none until the program sets it).
void SetMainForm(QWidget* AForm);
QWidget* MainForm();
// The form's switch "scale with the DPI": the window's dynamic property "Scaled", which the controls' own DPI
// scale reads as well. Off unless set: Qt already maps a window's logical pixels to its screen, so a form
// scales its drawing itself only when asked to.
inline constexpr const char* kFormScaledProperty = "Scaled";
bool FormScaled(const QWidget* AForm);
void SetFormScaled(QWidget* AForm, bool AValue);
// The form of AOwner (a control's window, any other component's owner form; the main form for nil): when that
// form is set to scale with the DPI, its screen's DPI over ADefaultDPI (over the form's own when ADefaultDPI is
// 0); otherwise, and without a form, 1.
float GetDPIScale(QObject* AOwner, int ADefaultDPI);
bool IsHighDPIScale(QObject* AOwner, int ADefaultDPI);
// The outermost window holding the control.
QWidget* GetParentForm(QWidget* AControl);
// The nearest window up the owner (QObject parent) chain, the component itself not included; nil when none.
QWidget* GetOwnerForm(QObject* AComponent);

// The pixels per inch a control was last scaled to (its dynamic property "PixelsPerInch"; 96 before any).
int ControlPixelsPerInch(const QWidget* AControl);
// Lets the control rescale itself, and the controls inside it, from the pixels per inch it was last scaled to
// to ADPI: positions, sizes (a window keeps its place) and fonts set in pixels. Nothing for nil, for ADPI <= 0
// or when it is already at ADPI.
void ScaleForDPI(QWidget* AControl, int ADPI);
// For every control inside AForm, children before parents, windows excepted: font height := MulDiv(height,
// 96, the control's pixels per inch); then the form rescales itself to its screen's DPI; then, unless its class
// is TVgCustomPopupForm, its width and height are multiplied by GetDPIScale(AForm, 96) and rounded.
void ScaleForCurrentDPI(QWidget* AForm);

// Adds the installed font families, each once by its family name, then sorts the whole list (the names it
// held before included).
void GetFonts(TStrings& FontList);
// A JPEG of the picture in a new stream (the caller's): a JPEG's own bytes, any other recognised raster
// format drawn over ABackgroundColor (white for clNone or -1) and stored at quality round(AQuality * 100),
// kept within 1 to 100; nil for bytes no format recognises.
std::unique_ptr<std::stringstream> ConvertBitmapToJPEGStream(const TPicture& ABitmap, uint32_t ABackgroundColor,
                                                             float AQuality);
// Characters of the Unicode number categories (decimal digits, letter numbers, other numbers).
bool IsNumberChar(char32_t AChar);

// The picture classes over Qt (raster formats, GDI+ pictures, HTML pictures) and the DPI answer for drawing
// without a window. After InitGraphicsLibrary; nests like it.
void InitGraphicsUiLibrary();
void FinalizeGraphicsUiLibrary();

}  // namespace tidewell
