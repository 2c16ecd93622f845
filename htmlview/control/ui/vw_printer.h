#pragma once

// The printers of the viewer's printing, over Qt: TMetaFilePrinter keeps every page as a QPicture recorded in
// the printer's device pixels (preview, page counting, pictures for a host); TvwPrinter sends pages through a
// QPrinter (a CUPS printer, or a PDF file when the QPrinter is set up for one).
//
// "The system printer" is QPrinterInfo::defaultPrinter() unless a host (or a test) installs a source of its
// own with SetSystemPrinterSource. A spooler printer on the system printer never paints that QPrinter itself:
// it prints through a device of its own made like it (same printer or file, paper and resolution), so that
// several jobs can run at once; on a system printer that prints to a file, a job begun while another writes
// that file writes beside it ("name-2.pdf", the first free number). A printer's geometry comes from QPrinter's
// device metrics: device pixels from the printable area's corner, as the page's painter sees them.
//
// A cancelled document must never reach its printer. A job to a file is drawn straight into a hidden file beside
// the output, in the same folder, and renamed over the output's name when the document ends; a cancel removes
// it, so an existing output stays as it was. A job to a print queue (no file name) is recorded page by page and
// handed to the printer only when the document ends: a queue sends whatever its painter was given once that
// painter ends and cannot take a job back.

#include <QPicture>
#include <QPainter>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "htmlview/printing/ht_printer.h"
#include "platform/ui/painter_canvas.h"

class QPrinter;

namespace tidewell::htmlview {

// Where the system printer comes from; an empty function brings back the default.
using TSystemPrinterSource = std::function<QPrinter*()>;
void SetSystemPrinterSource(TSystemPrinterSource source);
// The system printer, or none when the system knows no printer.
QPrinter* SystemPrinter();
// What a QPrinter says about its paper (its layout's page size at its resolution).
TPrinterCaps PrinterCapsOf(QPrinter& printer);
// A new QPrinter on the same printer (or file) as `model`, with its paper, resolution and print settings.
std::unique_ptr<QPrinter> PrinterLike(const QPrinter& model);

// The painter behind a printer's canvas, where the mapping and the device clip are set. A save that is to last
// across a page turn is made through the canvas (ICanvas::Save): a print queue's pages are painted one by one,
// and the painter's own saves cannot be read back to be made again on the next page.
QPainter* CanvasPainter(ICanvas* canvas);

class TMetaFilePage : public ThtPrintPage {
 public:
  QPicture Picture;
};

class TMetaFilePrinter : public ThtPagePrinter {
 public:
  TMetaFilePrinter();
  const char* ClassName() const override { return "TMetaFilePrinter"; }
  // Page i (from 0), or none.
  const QPicture* GetMetaFile(int i) const;

 protected:
  std::optional<TPrinterCaps> MeasurePrinter() override;
  std::pair<std::unique_ptr<ThtPrintPage>, std::unique_ptr<ICanvas>> CreatePage() override;
};

enum TvwPrinterState { psNoHandle, psHandleIC, psHandleDC };

// The canvas of a spooler printer: every drawing operation checks first that a document is open.
class TPrinterCanvas : public QPainterCanvas {
 public:
  TPrinterCanvas(class TvwPrinter* printer, QPainter* painter) : QPainterCanvas(painter), vwPrinter(printer) {}
  void TextOut(int x, int y, const std::string& utf8) override;
  void FillRect(const CanvasRect& r) override;
  void FrameRect(const CanvasRect& r) override;
  void Rectangle(const CanvasRect& r) override;
  void Ellipse(const CanvasRect& r) override;
  void LineTo(int x, int y) override;
  int ExtTextOut(int x, int y, const CanvasRect* clip, std::u16string_view text, const int* advances) override;
  void DrawFocusRect(const CanvasRect& r) override;
  void Polygon(const CanvasPoint* points, int count) override;
  void PolyPolygon(const CanvasPoint* points, const int* counts, int figures, bool winding) override;
  void Polyline(const CanvasPoint* points, int count, bool closed) override;
  void DrawBitmap(const CanvasRect& dest, const CanvasBitmap& bitmap, const CanvasRect& src) override;

  TvwPrinter* vwPrinter;

 private:
  void Changing();
};

class TvwPrinter : public ThtPrinter {
 public:
  // On the system printer (through a device of its own, made like it for each document).
  TvwPrinter();
  // On a given printer (the caller's; it must outlive this object).
  explicit TvwPrinter(QPrinter* printer);
  ~TvwPrinter() override;
  const char* ClassName() const override { return "TvwPrinter"; }

  ICanvas* Canvas() override;
  int PageNumber() const override { return FPageNumber; }
  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  // The printer the open document is drawn on (a document to a file: the job on its hidden file), else the one
  // pages go to (its own device on the system printer when none was given, kept from the last document); raises
  // "Printer not available". The open document's key in PrinterMap is the TvwPrinter itself.
  QPrinter* Handle();
  TvwPrinterState State() const { return FState; }

  // Called between pages: processes the application's pending events (so a cancel can reach Abort), then
  // answers whether the job of `key` (its TvwPrinter) goes on: only while that printer prints and has not been
  // aborted.
  static bool AbortProc(const void* key);

 protected:
  std::optional<TPrinterCaps> MeasurePrinter() override;

 private:
  void SetState(TvwPrinterState value);
  // The given printer, or a new device of its own made like the system printer; none without a printer.
  QPrinter* MakeDevice();
  // Ends the recording of the current page (when one is being recorded) and starts the next one, with the
  // painter's state carried over as a printer's page turn keeps it.
  void StartPage();
  // Opens the hidden file of a job to a file and the painter on it; raises "Printer selected is not valid".
  void OpenFileJob();
  // Puts the finished hidden file in the output's place (or its content into the output); raises "Printer
  // selected is not valid".
  static void FinishFileJob(const QString& temp, const QString& target, bool copyIn, unsigned mode);
  // Sends the recorded pages to the device as one job.
  void Deliver(std::vector<std::unique_ptr<QPicture>> pages);

  QPrinter* FGiven = nullptr;
  std::unique_ptr<QPrinter> FOwn;  // the device of its own on the system printer
  QPrinter* FDevice = nullptr;     // the printer of the open (or last) document
  QString FFileInUse;              // the file the open document writes, when it prints to one
  std::unique_ptr<QPrinter> FFileJob;             // a job to a file: a device made like FDevice on FTempFile
  QString FTempFile;                              // the hidden file the job to a file is drawn into
  QString FTarget;                                // the file the job to a file replaces (a link's target)
  bool FCopyIn = false;                           // the hidden file is elsewhere: copied into FTarget at the end
  unsigned FMode = 0;                             // the permission bits the printed file gets
  std::vector<std::unique_ptr<QPicture>> FPages;  // a job to a queue: its pages, in device pixels
  QPainter FPainter;                              // draws the current page
  std::unique_ptr<TPrinterCanvas> FCanvas;
  int FPageNumber = 0;
  TvwPrinterState FState = psNoHandle;
};

}  // namespace tidewell::htmlview
