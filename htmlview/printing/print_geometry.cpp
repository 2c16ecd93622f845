/*
 * Places a printed page's body on the sheet: centimetre margins become device pixels counted from
 * the printable corner, and those are then scaled to logical units through L. ComputePrintGeometry
 * fills the whole structure, and MoveTopMargin later shifts its vertical part from a kept copy of
 * the first result. The remaining functions work from their arguments alone.
 */
#include "htmlview/printing/print_geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tidewell::htmlview {

namespace {

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }
// Halves to the even neighbour.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }
// Multiplies as double before dividing, so large device sizes keep their precision: 472 x 96 / 600
// = 75.52 gives 75. A resolution of zero gives 0 instead of a division by zero.
int Logical(int dev, int L, int ppi) { return ppi > 0 ? Trunc(static_cast<double>(dev) * L / ppi) : 0; }

}  // namespace

ThtPrintGeometry ComputePrintGeometry(const TPrinterCaps& c, int viewerPixelsPerInch, double printScale,
                                      const ThtPrintMargins& m) {
  ThtPrintGeometry g;
  g.L = RoundEven(viewerPixelsPerInch * printScale);
  // Each from the other axis's resolution, as the document copy expects them.
  g.ScaleX = c.PixelsPerInchY > 0 ? 100.0f / static_cast<float>(c.PixelsPerInchY) : 1.0f;
  g.ScaleY = c.PixelsPerInchX > 0 ? 100.0f / static_cast<float>(c.PixelsPerInchX) : 1.0f;
  g.RU = std::max(0, c.PaperWidth - c.PageWidth - c.OffsetX);
  g.BU = std::max(0, c.PaperHeight - c.PageHeight - c.OffsetY);
  // Margins count from the paper's edge but device pixels from the printable corner, so the offset
  // comes off: 472 - 100 = 372. A margin narrower than the offset gives a negative value.
  g.LeftDev = Trunc(m.Left / 2.54 * c.PixelsPerInchX) - c.OffsetX;
  g.RightDev = Trunc(m.Right / 2.54 * c.PixelsPerInchX) - g.RU;
  g.WDev = c.PageWidth - g.LeftDev - g.RightDev;
  g.TopDev = Trunc(m.Top / 2.54 * c.PixelsPerInchY) - c.OffsetY;
  g.BottomDev = Trunc(m.Bottom / 2.54 * c.PixelsPerInchY) - g.BU;
  g.HDev = c.PageHeight - g.TopDev - g.BottomDev;
  g.Left = Logical(g.LeftDev, g.L, c.PixelsPerInchX);
  g.W = Logical(g.WDev, g.L, c.PixelsPerInchX);
  g.PageW = Logical(c.PageWidth, g.L, c.PixelsPerInchX);
  g.Top = Logical(g.TopDev, g.L, c.PixelsPerInchY);
  g.H = Logical(g.HDev, g.L, c.PixelsPerInchY);
  g.PageH = Logical(c.PageHeight, g.L, c.PixelsPerInchY);
  return g;
}

void MoveTopMargin(ThtPrintGeometry& g, const ThtPrintGeometry& start, double deltaCm, int pixelsPerInchY) {
  // Both shifts apply to `start`, never to `g`, so repeated calls do not add up.
  const int dLog = Trunc(deltaCm / 2.54 * start.L);
  const int dDev = Trunc(deltaCm / 2.54 * pixelsPerInchY);
  g.Top = start.Top + dLog;
  g.H = start.H - dLog;
  g.TopDev = start.TopDev + dDev;
  g.HDev = start.HDev - dDev;
}

double PrintWidthRatio(int scrollWidth, int w, int L) {
  if (w <= 0) return 0.0;
  double ratio = static_cast<double>(scrollWidth) / w;
  if (ratio > 1.0 && L > 0) ratio = static_cast<double>(RoundEven(ratio * L + 0.5)) / L;
  return ratio;
}

int HorizontalSheets(int scrollWidth, int w, int maxHPages) {
  if (w <= 0) return 1;
  // Integer ceiling: (1289 + 643) / 644 = 3. The outer max keeps one sheet even when maxHPages is
  // 0.
  const int n = (scrollWidth + w - 1) / w;
  return std::max(1, std::min(n, maxHPages));
}

ThtPrintPreviewMode ResolvePrintMode(ThtPrintPreviewMode mode, bool pagePrinter, std::string_view className) {
  const std::string name(className);
  if (mode == ppNoOutput && !pagePrinter)
    throw EIllegalArgument(
        "Getting the total number of pages to print requires a printer based on TMetaFilePrinter but not a " + name);
  if (mode == ppPreview && !pagePrinter)
    throw EIllegalArgument("Previewing a print requires a printer based on TMetaFilePrinter but not a " + name);
  if (mode == ppAuto) return pagePrinter ? ppPreview : ppMultiPrint;
  return mode;
}

}  // namespace tidewell::htmlview
