#pragma once

// The printer the viewer's printing draws on: page geometry measured from a printer, a canvas, a page number
// and the four document operations. Two families build on it (in the control's Qt part): page printers that
// keep every page as a recorded picture (preview, page counting, pictures for a host) and the spooler printer
// that sends pages to a real printer or a PDF file.
//
// What is here has no Qt: the geometry, the state rules and their errors, the page list of a page printer
// (with its rule that a last page begun but never drawn on is dropped) and the map that tells printers
// printing at the same time apart.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/control/viewer_types.h"
#include "platform/canvas.h"

namespace tidewell::htmlview {

class EPrinter : public EhtException {
 public:
  using EhtException::EhtException;
};

inline constexpr const char* SPrinterNotAvailable = "Printer not available";
inline constexpr const char* SPrinterNotValid = "Printer selected is not valid";
inline constexpr const char* SNotPrinting = "Printer is not currently printing";
inline constexpr const char* SPrinting = "Printing in progress";

// What a printer says about its paper, in device pixels.
struct TPrinterCaps {
  int PixelsPerInchX = 0, PixelsPerInchY = 0;
  int PaperWidth = 0, PaperHeight = 0;  // the whole sheet
  int PageWidth = 0, PageHeight = 0;    // the printable area
  int OffsetX = 0, OffsetY = 0;         // the printable area's corner from the sheet's corner
  bool operator==(const TPrinterCaps&) const = default;
};

class ThtPrinter {
 public:
  virtual ~ThtPrinter() = default;
  ThtPrinter(const ThtPrinter&) = delete;
  ThtPrinter& operator=(const ThtPrinter&) = delete;

  int OffsetX() const { return FCaps.OffsetX; }
  int OffsetY() const { return FCaps.OffsetY; }
  int PaperWidth() const { return FCaps.PaperWidth; }
  int PaperHeight() const { return FCaps.PaperHeight; }
  int PageWidth() const { return FCaps.PageWidth; }
  int PageHeight() const { return FCaps.PageHeight; }
  int PixelsPerInchX() const { return FCaps.PixelsPerInchX; }
  int PixelsPerInchY() const { return FCaps.PixelsPerInchY; }
  const TPrinterCaps& Caps() const { return FCaps; }
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  const std::u16string& Title() const { return FTitle; }
  void SetTitle(std::u16string_view value) { FTitle = value; }

  // The canvas of the current page (device pixels until the caller sets a mapping).
  virtual ICanvas* Canvas() = 0;
  virtual int PageNumber() const = 0;
  virtual void BeginDoc() = 0;
  virtual void NewPage() = 0;
  virtual void EndDoc() = 0;
  virtual void Abort() = 0;
  // The class's name, for messages that tell the caller which kind of printer it handed in.
  virtual const char* ClassName() const = 0;

  // Takes the other printer's resolution, paper and page sizes and offsets.
  void Assign(const ThtPrinter& source) { FCaps = source.FCaps; }
  // Raises EPrinter when Printing differs from `value`: "Printer is not currently printing" when a document
  // should be open, "Printing in progress" when none should be.
  void CheckPrinting(bool value) const;

 protected:
  ThtPrinter() = default;
  // The printer this object measures; none when the system knows no printer.
  virtual std::optional<TPrinterCaps> MeasurePrinter() = 0;
  // Fills the geometry from MeasurePrinter; EPrinter "Printer not available" without a printer.
  void GetPrinterCaps();

  TPrinterCaps FCaps;
  bool FPrinting = false;
  bool FAborted = false;
  std::u16string FTitle;
};

// One page of a page printer (a recorded picture in the Qt part).
class ThtPrintPage {
 public:
  virtual ~ThtPrintPage() = default;
};

enum TUnits { unInches, unCentimeters };
using TPageEvent = std::function<void(void* sender, int numPage, bool& stopPrinting)>;

// A printer that keeps its pages in memory. The newest page's canvas records until the next page begins or
// the document ends; a page whose canvas was never asked for after its NewPage is dropped by EndDoc.
class ThtPagePrinter : public ThtPrinter {
 public:
  explicit ThtPagePrinter(int previewPixelsPerInch = 96) : FPreviewPixelsPerInch(previewPixelsPerInch) {}
  ~ThtPagePrinter() override;

  int PreviewPixelsPerInch() const { return FPreviewPixelsPerInch; }
  void SetPreviewPixelsPerInch(int value) { FPreviewPixelsPerInch = value; }
  TUnits Units() const { return FUnits; }
  void SetUnits(TUnits value);
  double ConvFac() const { return FConvFac; }
  int LastAvailablePage() const { return PageNumber(); }
  ThtPrintPage* GetPage(int i) const;
  void FreePages();

  ICanvas* Canvas() override;
  int PageNumber() const override { return static_cast<int>(FPages.size()); }
  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;

  TPageEvent OnPageEvent;

 protected:
  // A new page and the canvas that records into it.
  virtual std::pair<std::unique_ptr<ThtPrintPage>, std::unique_ptr<ICanvas>> CreatePage() = 0;

 private:
  int FPreviewPixelsPerInch;
  std::vector<std::unique_ptr<ThtPrintPage>> FPages;
  std::unique_ptr<ICanvas> FCurCanvas;
  TUnits FUnits = unInches;
  double FConvFac = 1.0;
  bool FUsedPage = false;
};

// Key -> printer, searched linearly (a handful of printers at most). The process-wide one maps the device of
// every open spooler document to its printer, so the abort check can tell two jobs apart.
class TPrinterMap {
 public:
  // Replaces the value of an existing key and returns the old one, or adds the pair and returns none.
  ThtPrinter* Put(const void* key, ThtPrinter* value);
  ThtPrinter* Get(const void* key) const;
  // Takes the pair out and returns its value, or none when absent.
  ThtPrinter* Remove(const void* key);
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  std::vector<std::pair<const void*, ThtPrinter*>> FItems;
};
TPrinterMap& PrinterMap();

}  // namespace tidewell::htmlview
