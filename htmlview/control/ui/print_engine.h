#pragma once

// Printing and print preview of a TDocViewer: its document on paper (a spooler printer, a PDF file) or in
// pictures (a page printer's QPicture pages, one picture, a bitmap). Every run works on a copy of the
// document laid out for the page width, so the document on screen is never disturbed; the copy is drawn page
// by page, each page cut where the document's page-break rules say (no line, keep-together row or block cut,
// breaks before and after honoured), tables with repeated head and foot rows drawn in several passes.
//
// The printer canvas maps L logical units to an inch of the printer (L = the viewer's pixels per inch x
// PrintScale) with the painter's window and viewport, so the page is laid out as the screen would show it;
// clip regions are set in device pixels.

#include <QPoint>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "htmlview/printing/print_geometry.h"

class QImage;
class QPainter;
class QPicture;
class QRect;

namespace tidewell::htmlview {

class TDocViewer;
class ThtDocument;
class TMetaFilePrinter;
struct ThtRect;

class TViewerPrinting {
 public:
  using TPrintingEvent = std::function<void(TViewerPrinting* sender, bool& stopPrinting)>;
  using TPrintedEvent = std::function<void(TViewerPrinting* sender)>;
  // Canvas header or footer: the canvas's origin is the band's corner, W the page width, H the band's height
  // (logical units).
  using TPagePrinted =
      std::function<void(TViewerPrinting* sender, ICanvas* canvas, int numPage, int w, int h, bool& stopPrinting)>;
  // HTML header or footer: the host loads the band's page into hfViewer and may narrow xl..xr.
  using ThtmlPagePrinted = std::function<void(TViewerPrinting* sender, TDocViewer* hfViewer, int numPage,
                                              bool lastPage, int& xl, int& xr, bool& stopPrinting)>;
  using TPageEvent = std::function<void(TViewerPrinting* sender, int numPage, bool& stopPrinting)>;
  // A link drawn into a paged picture: its page (from 0), its URL and target, and its rectangle on the page.
  using TLinkDrawnEvent = std::function<void(TViewerPrinting* sender, int page, const std::u16string& url,
                                             const std::u16string& target, const ThtRect& r)>;

  explicit TViewerPrinting(TDocViewer& viewer);
  virtual ~TViewerPrinting();
  TViewerPrinting(const TViewerPrinting&) = delete;
  TViewerPrinting& operator=(const TViewerPrinting&) = delete;

  // To `prn` (pages added to its open job), to the job of OpenPrint, or as one job to the system printer.
  void Print(int fromPage = 1, int toPage = INT_MAX, ThtPrinter* prn = nullptr);
  // The engine: returns the number of the last page produced.
  int Print(ThtPrinter* prn, int fromPage, int toPage, ThtPrintPreviewMode mode);
  // A host may put its own preview in place; the page counts go through it too.
  virtual int PrintPreview(ThtPrinter* prn, bool noOutput, int fromPage = 1, int toPage = INT_MAX);
  int NumPrinterPages();
  int NumPrinterPages(double& widthRatio);
  // Renders every page into `mfPrinter`; width and height of the laid-out document.
  void NumPrinterPages(TMetaFilePrinter& mfPrinter, int& width, int& height);
  // Several documents in one job to the system printer: OpenPrint opens it for the Print calls that follow,
  // ClosePrint sends it, AbortPrint cancels it.
  void OpenPrint();
  void ClosePrint();
  void AbortPrint();
  ThtPrinter* OpenPrinter() const { return vwP.get(); }

  // Pictures without a printer (none while loading or for an empty document); the caller owns them.
  std::unique_ptr<QImage> MakeBitmap(int yTop, int formatWidth, int width, int height);
  std::unique_ptr<QPicture> MakeMetaFile(int yTop, int formatWidth, int width, int height);
  std::vector<std::unique_ptr<QPicture>> MakePagedMetaFiles(int width, int height);

  QPoint PrintedSize() const { return FPrintedSize; }
  double WidthRatio() const { return FWidthRatio; }
  int Page() const { return FPage; }

  TPrintingEvent OnPrinting;
  TPrintedEvent OnPrinted;
  TPagePrinted OnPrintHeader;
  TPagePrinted OnPrintFooter;
  ThtmlPagePrinted OnPrintHTMLHeader;
  ThtmlPagePrinted OnPrintHTMLFooter;
  TPageEvent OnPageEvent;
  TLinkDrawnEvent OnLinkDrawn;

 private:
  struct TRun;
  void ClearMargins(TRun& run, int cut);
  void PrintHtmlHeaderFooter(TRun& run, bool isFooter);
  std::unique_ptr<TDocViewer> CreateHeaderFooterViewer() const;
  bool NothingToPrint() const;
  std::unique_ptr<ThtDocument> PrintCopy() const;
  void DrawTableParts(ThtDocument& copy, ICanvas* canvas, ThtRect rect, int x, int offSheetX,
                      const std::function<void(const ThtRect&)>& clip, const std::function<void(int)>& clear);

  // Lets go of the printer of OpenPrint, at once or, while a run may still be drawing on it, when the runs end.
  void Release(std::unique_ptr<ThtPrinter>& printer);

  TDocViewer& FViewer;
  QPoint FPrintedSize;
  int FPage = 0;
  double FWidthRatio = 0.0;
  std::unique_ptr<ThtPrinter> vwP;
  // Print runs in progress (a run's events may start another).
  int FRuns = 0;
  std::vector<std::unique_ptr<ThtPrinter>> FReleased;  // printers closed or aborted during a run
};

}  // namespace tidewell::htmlview
