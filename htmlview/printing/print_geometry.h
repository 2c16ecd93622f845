#pragma once

// Where a printed page's body lies, in device pixels and in the logical units the document is laid out in.
// The printer canvas maps L logical units to an inch of the printer on each axis (L = the viewer's pixels per
// inch times the print scale), so one logical unit is one screen pixel of the viewer at scale 1.0.

#include <string_view>

#include "htmlview/printing/ht_printer.h"

namespace tidewell::htmlview {

// How a print run ends: count only, into a page printer's pictures, one spooled document ended (or aborted)
// here, or pages added to a document the caller keeps open. Auto picks preview for a page printer.
enum ThtPrintPreviewMode { ppAuto, ppNoOutput, ppPreview, ppSinglePrint, ppMultiPrint };

// Margins from the paper's edges, centimetres.
struct ThtPrintMargins {
  double Left = 2.0, Right = 2.0, Top = 2.0, Bottom = 2.0;
};

struct ThtPrintGeometry {
  int L = 0;                       // logical units per printer inch
  float ScaleX = 1.0f, ScaleY = 1.0f;  // 100 / the printer's resolution on the other axis
  // Device pixels (from the printable area's corner).
  int RU = 0, BU = 0;  // unprintable strips at the right and bottom
  int LeftDev = 0, RightDev = 0, WDev = 0, TopDev = 0, BottomDev = 0, HDev = 0;
  // Logical units.
  int Left = 0, W = 0, PageW = 0, Top = 0, H = 0, PageH = 0;
};

ThtPrintGeometry ComputePrintGeometry(const TPrinterCaps& caps, int viewerPixelsPerInch, double printScale,
                                      const ThtPrintMargins& margins);

// The top margin moved by `deltaCm` from where the run started (a header event changed it): the body's top and
// height, in both units, from their values at the start.
void MoveTopMargin(ThtPrintGeometry& g, const ThtPrintGeometry& start, double deltaCm, int pixelsPerInchY);

// The document's width over the printable width; above 1 it is rounded up to whole logical units of an inch.
double PrintWidthRatio(int scrollWidth, int w, int L);

// Sheets side by side for a document `scrollWidth` wide: ceil(scrollWidth / w), at most maxHPages, at least 1.
int HorizontalSheets(int scrollWidth, int w, int maxHPages);

// Checks the mode against the printer's kind and resolves ppAuto; raises EIllegalArgument for a count or
// preview asked of a printer that keeps no pages.
ThtPrintPreviewMode ResolvePrintMode(ThtPrintPreviewMode mode, bool pagePrinter, std::string_view className);

}  // namespace tidewell::htmlview
