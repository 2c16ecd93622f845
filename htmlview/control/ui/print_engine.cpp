#include "htmlview/control/ui/print_engine.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/control/ui/vw_printer.h"
#include "htmlview/document/block.h"
#include "htmlview/document/special_blocks.h"
#include "htmlview/document/table.h"
#include "htmlview/document/text_measure.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::htmlview {

namespace {

// Runs `f` when the scope ends, however it ends.
template <typename F>
struct TScopeExit {
  F f;
  ~TScopeExit() { f(); }
};
template <typename F>
TScopeExit(F) -> TScopeExit<F>;

// The anisotropic mapping: L logical units to the printer's inch on each axis.
void SetMapping(QPainter* p, int L, const TPrinterCaps& caps) {
  p->setWindow(0, 0, L, L);
  p->setViewport(0, 0, caps.PixelsPerInchX, caps.PixelsPerInchY);
}

// Selects a clip rectangle given in device pixels, whatever the mapping and origin.
void SelectDeviceClip(QPainter* p, const QRect& r) {
  const QTransform world = p->worldTransform();
  const QRect window = p->window(), viewport = p->viewport();
  const bool view = p->viewTransformEnabled();
  p->resetTransform();
  p->setClipRect(r);
  p->setWindow(window);
  p->setViewport(viewport);
  p->setViewTransformEnabled(view);
  p->setWorldTransform(world);
}

QRect DeviceRect(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

// Whether a section puts anything on paper: text, pictures and controls, rules, tables, list markers, or a
// block's own border or background (a block that is neither shows only what it holds; line and page breaks
// show nothing).
bool DrawsSomething(const TSectionBase& s) {
  if (dynamic_cast<const TLineBreak*>(&s) || dynamic_cast<const TPage*>(&s)) return false;
  if (const auto* t = dynamic_cast<const TSection*>(&s))
    return t->Len > 0 || t->Images.Count() > 0 || t->FormControls.Count() > 0;
  const auto* b = dynamic_cast<const TBlock*>(&s);
  if (!b) return true;
  if (b->GetDisplayInner() == pdNone) return false;
  if (b->HasBorderStyle || b->Background || static_cast<TColor>(b->MargArray[BackgroundColor]) != NoColor) return true;
  if (const auto* li = dynamic_cast<const TBlockLI*>(b); li && (li->FListStyleType != lbBlank || li->Image))
    return true;
  if (!b->MyCell) return false;
  for (const TSectionBase* child : *b->MyCell)
    if (DrawsSomething(*child)) return true;
  return false;
}

bool Pending(const ThtDocument& copy) {
  const TTablePartRec* rec = copy.TablePartRec;
  return rec && (rec->TablePart == DoBody1 || rec->TablePart == DoBody2 || rec->TablePart == DoFoot);
}

}  // namespace

// What one print run holds: the printer, its canvas and geometry, where the sheet is.
struct TViewerPrinting::TRun {
  ThtPrinter* Prn = nullptr;
  ThtPrintPreviewMode Mode = ppNoOutput;
  ThtDocument* Copy = nullptr;
  ICanvas* Canvas = nullptr;
  QPainter* Painter = nullptr;
  TPrinterCaps Caps;
  ThtPrintGeometry G;
  int XOrg = 0;
  int Token = 0;  // the canvas state saved for the sheet
  int Total = 0;
  // The page being produced. The run's own: a count or preview a host starts from one of this run's events
  // runs with page numbers of its own. The viewer's FPage follows it.
  int Page = 0;
  bool Stop = false;
  std::unique_ptr<TDocViewer> Header, Footer;

  QRect BodyClip() const {
    return DeviceRect(G.LeftDev, std::max(0, G.TopDev), std::min(Caps.PageWidth, G.LeftDev + G.WDev + 2),
                      std::min(Caps.PageHeight, G.TopDev + G.HDev));
  }
  // Logical y to device y.
  int DevY(int y) const { return MulDiv(y, Caps.PixelsPerInchY, G.L); }
  ThtRect PageArea() const { return {G.Left + XOrg, G.Top, G.Left + XOrg + G.W, G.Top + G.H}; }
  // Brings back pen, font and brush as the sheet began, keeping the sheet's origin.
  void RestoreCanvasState() {
    Canvas->Restore(Token);
    Token = Canvas->Save();
    Canvas->SetWindowOrg(XOrg, 0);
  }
};

TViewerPrinting::TViewerPrinting(TDocViewer& viewer) : FViewer(viewer) {}

TViewerPrinting::~TViewerPrinting() {
  try {
    ClosePrint();
  } catch (...) {
  }
}

bool TViewerPrinting::NothingToPrint() const {
  // While a load runs the tree is half built. A document is empty when nothing in it draws: a page of only a
  // rule, coloured boxes or an empty bordered table has no text but still prints.
  const ThtDocument& d = FViewer.Document();
  if (FViewer.ViewerState() & vsProcessing) return true;
  if (d.Len > 0) return false;
  for (const TSectionBase* s : d)
    if (DrawsSomething(*s)) return false;
  return true;
}

std::unique_ptr<ThtDocument> TViewerPrinting::PrintCopy() const {
  // The copy takes the print flags the viewer's options gave the document; what it copies of table and block
  // backgrounds is decided by them while it is made.
  auto copy = FViewer.Document().CreateCopy();
  copy->TablePartRec = nullptr;
  copy->PrintingTable = nullptr;
  return copy;
}

// ---------------------------------------------------------------------------------------------------------
// The host's operations

void TViewerPrinting::Print(int fromPage, int toPage, ThtPrinter* prn) {
  if (OnPrinting) {
    bool stop = false;
    OnPrinting(this, stop);
    if (stop) return;
  }
  if (prn) {
    Print(prn, fromPage, toPage, ppMultiPrint);
  } else if (vwP) {
    Print(vwP.get(), fromPage, toPage, ppMultiPrint);
  } else {
    TvwPrinter printer;
    try {
      Print(&printer, fromPage, toPage, ppSinglePrint);
    } catch (...) {
      // A job that failed half way is cancelled, not ended.
      if (printer.Printing()) printer.Abort();
      throw;
    }
  }
  if (OnPrinted) OnPrinted(this);
}

int TViewerPrinting::PrintPreview(ThtPrinter* prn, bool noOutput, int fromPage, int toPage) {
  return Print(prn, fromPage, toPage, noOutput ? ppNoOutput : ppPreview);
}

int TViewerPrinting::NumPrinterPages(double& widthRatio) {
  TMetaFilePrinter printer;
  // The count runs without the host's page events, which are back afterwards.
  TPageEvent saved = std::move(OnPageEvent);
  OnPageEvent = nullptr;
  TScopeExit restore{[&] { OnPageEvent = std::move(saved); }};
  PrintPreview(&printer, true, 1, INT_MAX);
  widthRatio = FWidthRatio;
  return printer.LastAvailablePage();
}

int TViewerPrinting::NumPrinterPages() {
  double ratio = 0;
  return NumPrinterPages(ratio);
}

void TViewerPrinting::NumPrinterPages(TMetaFilePrinter& mfPrinter, int& width, int& height) {
  TPageEvent saved = std::move(OnPageEvent);
  OnPageEvent = nullptr;
  TScopeExit restore{[&] { OnPageEvent = std::move(saved); }};
  PrintPreview(&mfPrinter, false, 1, INT_MAX);
  width = FPrintedSize.x();
  height = FPrintedSize.y();
}

void TViewerPrinting::OpenPrint() {
  // One spooled job for every document printed until ClosePrint: pages kept in memory would be thrown away
  // with the printer, and nothing would reach paper.
  if (!vwP) vwP = std::make_unique<TvwPrinter>();
}

void TViewerPrinting::Release(std::unique_ptr<ThtPrinter>& printer) {
  // A close or a cancel from one of a run's events (a host's cancel button, a page event) ends the job at
  // once, and the run stops at the page; but the run still holds the printer until it returns.
  if (FRuns > 0) FReleased.push_back(std::move(printer));
  printer.reset();
}

void TViewerPrinting::ClosePrint() {
  if (!vwP) return;
  std::unique_ptr<ThtPrinter> printer = std::move(vwP);
  TScopeExit release{[&] { Release(printer); }};
  if (printer->Printing()) printer->EndDoc();
}

void TViewerPrinting::AbortPrint() {
  if (!vwP) return;
  std::unique_ptr<ThtPrinter> printer = std::move(vwP);
  TScopeExit release{[&] { Release(printer); }};
  if (printer->Printing()) printer->Abort();
}

// ---------------------------------------------------------------------------------------------------------
// The engine

void TViewerPrinting::DrawTableParts(ThtDocument& copy, ICanvas* canvas, ThtRect area, int x, int offSheetX,
                                     const std::function<void(const ThtRect&)>& clip,
                                     const std::function<void(int)>& clear) {
  const int clipWidth = area.Right - area.Left;
  do {
    TTablePartRec* rec = copy.TablePartRec;
    switch (rec ? rec->TablePart : Normal) {
      case Normal:
        copy.Draw(canvas, area, clipWidth, x, 0, 0, 0);
        clear(copy.PageBottom - copy.YOff);
        break;
      case DoHead: {
        // The head rows at the page's top.
        copy.SetYOffset(rec->PartStart - area.Top);
        ThtRect r = area;
        r.Bottom = r.Top + rec->PartHeight;
        clip(r);
        copy.Draw(canvas, r, clipWidth, x, 0, 0, 0);
        break;
      }
      case DoBody1:
      case DoBody3: {
        // The body below the head: a dry pass off the sheet finds the cut, then the body is drawn to it.
        ThtRect r = area;
        r.Top = copy.PageBottom - copy.YOff - 1;
        copy.SetYOffset(rec->PartStart - r.Top);
        copy.Draw(canvas, r, clipWidth, offSheetX, 0, 0, 0);
        rec->TablePart = DoBody2;
        r.Bottom = copy.PageBottom - copy.YOff + 1;
        // The part starts one unit above the body break, on the last unit of the rows printed before: that unit
        // stays what stands above the part (the head rows' bottom, or the top margin).
        clip({r.Left, r.Top + 1, r.Right, r.Bottom});
        copy.Draw(canvas, r, clipWidth, x, 0, 0, 0);
        if (rec->TablePart != Normal) clear(copy.PageBottom - copy.YOff);
        break;
      }
      case DoFoot: {
        // The foot rows under the body; the page still ends where the body did.
        const int pageBottom = copy.PageBottom;
        ThtRect r = area;
        r.Top = copy.PageBottom - copy.YOff;
        r.Bottom = r.Top + rec->PartHeight;
        clip(r);
        copy.SetYOffset(rec->PartStart - r.Top);
        copy.Draw(canvas, r, clipWidth, x, 0, 0, 0);
        copy.PageBottom = pageBottom;
        break;
      }
      case DoBody2:
        break;
    }
  } while (Pending(copy));
}

void TViewerPrinting::ClearMargins(TRun& run, int cut) {
  if (run.Mode == ppNoOutput) return;
  const ThtPrintGeometry& g = run.G;
  ICanvas* c = run.Canvas;
  const int left = g.Left + run.XOrg;
  // Filled with the brush alone: exactly the units from the cut down, nothing above it.
  c->SetBrush(clWhite);
  c->FillRect({left, 0, left + g.W + 1, g.Top - 2});
  c->FillRect({left, cut, left + g.W + 1, g.Top + g.H + 1});
  if (HasOption(FViewer.HtOptions(), htPrintBackground) && cut - g.Top < g.H) {
    // The page's background again, from exactly where the white begins: clipped in the same units as the white
    // (not at a device row of its own), so no band of white or of the next page is left at the cut.
    SelectDeviceClip(run.Painter, DeviceRect(g.LeftDev, g.TopDev, g.LeftDev + g.WDev, g.TopDev + g.HDev));
    c->IntersectClipRect({left, cut, left + g.W + 1, g.Top + g.H + 1});
    FViewer.DrawPageBackground(*c, left, g.Top, g.W, g.H, FViewer.Document().BackGround);
  }
  run.RestoreCanvasState();
}

int TViewerPrinting::Print(ThtPrinter* prn, int fromPage, int toPage, ThtPrintPreviewMode mode) {
  if (!prn) throw EIllegalArgument("No printer to print or preview to.");
  mode = ResolvePrintMode(mode, dynamic_cast<TMetaFilePrinter*>(prn) != nullptr, prn->ClassName());
  ++FRuns;
  TScopeExit runEnds{[&] {
    if (--FRuns == 0) FReleased.clear();
  }};
  TRun run;
  run.Prn = prn;
  run.Mode = mode;
  auto setPage = [&](int page) { FPage = run.Page = page; };
  setPage(0);
  if (OnPageEvent) OnPageEvent(this, 0, run.Stop);
  if (NothingToPrint()) return 0;

  // The header events may move the top margin; it is back when the run ends, however it ends.
  const double marginTop = FViewer.PrintMarginTop();
  std::unique_ptr<ThtDocument> copy = PrintCopy();
  TScopeExit cleanup{[&] {
    run.Header.reset();
    run.Footer.reset();
    // A run that failed half way leaves the canvas as it found it (while the printer still has one), and
    // ends the document of a preview or a count as a finished run does: the page printer starts afresh next
    // time. A print's job is the caller's to cancel.
    try {
      if (run.Token > 0 && prn->Printing()) run.Canvas->Restore(run.Token);
      if ((mode == ppNoOutput || mode == ppPreview) && prn->Printing()) prn->EndDoc();
    } catch (...) {
    }
    FViewer.SetPrintMarginTop(marginTop);
  }};
  run.Copy = copy.get();
  copy->SetYOffset(0);
  setPage(1);
  copy->Printing = true;
  copy->NoOutput = mode == ppNoOutput;
  copy->SetBackground(clWhite);

  if (!FViewer.DocumentTitle().empty()) prn->SetTitle(FViewer.DocumentTitle());
  // A job that is already open turns to a new sheet only once there is something to put on it: a run that
  // fails on its margins or is stopped by its first page events adds no blank sheet to the caller's job.
  bool turnPage = prn->Printing();
  if (!turnPage) prn->BeginDoc();

  // Geometry.
  run.Caps = prn->Caps();
  const ThtPrintMargins margins{FViewer.PrintMarginLeft(), FViewer.PrintMarginRight(), marginTop,
                                FViewer.PrintMarginBottom()};
  run.G = ComputePrintGeometry(run.Caps, copy->FPixelsPerInch, FViewer.PrintScale(), margins);
  const ThtPrintGeometry start = run.G;
  ThtPrintGeometry& g = run.G;
  if (g.L <= 0 || g.W <= 0 || g.H <= 0) throw EIllegalArgument("The print margins leave no room on the page.");
  copy->ScaleX = g.ScaleX;
  copy->ScaleY = g.ScaleY;
  auto takeCanvas = [&] {
    run.Canvas = prn->Canvas();
    run.Painter = CanvasPainter(run.Canvas);
    if (!run.Painter) throw EPrinter(SPrinterNotValid);
    SetMapping(run.Painter, g.L, run.Caps);
  };
  takeCanvas();
  copy->SetYOffset(0);
  copy->FPageArea = run.PageArea();

  // Layout for the page width.
  int scrollWidth = 0, curs = 0;
  run.Total = copy->DoLogic(run.Canvas, 0, g.W, g.H, 0, scrollWidth, curs);
  if (mode == ppNoOutput || mode == ppPreview) {
    FPrintedSize = QPoint(scrollWidth, run.Total);
    FWidthRatio = PrintWidthRatio(scrollWidth, g.W, g.L);
  }

  QRect bodyClip = run.BodyClip();
  const QRect pageClip(0, 0, run.Caps.PageWidth, run.Caps.PageHeight);
  QCoreApplication::processEvents();
  if (OnPageEvent) OnPageEvent(this, 1, run.Stop);
  if (!prn->Printing()) run.Stop = true;
  if (OnPrintHTMLHeader) run.Header = CreateHeaderFooterViewer();
  if (OnPrintHTMLFooter) run.Footer = CreateHeaderFooterViewer();

  const int hPages = HorizontalSheets(scrollWidth, g.W, FViewer.PrintMaxHPages());
  int pageBottom = 0;
  double lastMargin = marginTop;
  bool anyShown = false;
  while (run.Page <= toPage && !run.Stop) {
    copy->SetYOffset(pageBottom - g.Top);
    run.XOrg = 0;
    copy->FPageArea = run.PageArea();
    for (int h = 0; h < hPages; ++h) {
      run.XOrg = h * g.W;
      // Every sheet is a page of its own number; one outside the range is drawn off the sheet, so that the
      // page cut is still found, and takes no paper.
      const bool shown = fromPage <= run.Page && run.Page <= toPage;
      anyShown = anyShown || shown;
      // An open job turns to a new sheet only for the first sheet in the range: a range past the end adds none.
      if (turnPage && shown) {
        turnPage = false;
        prn->NewPage();
        // The job was cancelled while the printer turned the page.
        if (!prn->Printing()) {
          run.Stop = true;
          break;
        }
      }
      // Until then the canvas is still on the job's last sheet, which the white below this page's cut must
      // not reach.
      const bool onEarlierSheet = turnPage;
      takeCanvas();
      run.Token = run.Canvas->Save();
      run.Canvas->SetWindowOrg(run.XOrg, 0);
      SelectDeviceClip(run.Painter, bodyClip);
      int x = g.Left;
      if (!shown) {
        // Laid out and drawn off the sheet, so the page cut is still found.
        x = g.Left + 3 * g.W;
      } else if (HasOption(FViewer.HtOptions(), htPrintBackground)) {
        FViewer.DrawPageBackground(*run.Canvas, g.Left + run.XOrg, g.Top, g.W, g.H, FViewer.Document().BackGround);
      }
      const int columns[2] = {g.LeftDev, g.LeftDev + g.WDev + 2};
      DrawTableParts(
          *copy, run.Canvas, run.PageArea(), x, x + 3 * g.W,
          [&](const ThtRect& r) {
            SelectDeviceClip(run.Painter, DeviceRect(columns[0], run.DevY(r.Top), columns[1], run.DevY(r.Bottom)));
          },
          [&](int cut) {
            if (onEarlierSheet)
              run.RestoreCanvasState();
            else
              ClearMargins(run, cut);
          });
      // The boxes fixed to the page, whole wherever the page was cut.
      if (shown) {
        SelectDeviceClip(run.Painter, bodyClip);
        copy->DrawViewBoxes(run.Canvas, run.PageArea(), x);
        run.RestoreCanvasState();
      }
      run.Painter->setClipping(false);

      // Headers and footers, only for pages that land on paper.
      if (shown) {
        run.RestoreCanvasState();
        run.Canvas->SetTextAlign(CanvasTextAlign::Top);
        SelectDeviceClip(run.Painter, pageClip);
        // A host that cancelled or closed the job from one of these events ends the run there: the printer
        // has stopped, and nothing more can be drawn on the page.
        const auto goesOn = [&] {
          if (!prn->Printing()) run.Stop = true;
          return prn->Printing();
        };
        if (OnPrintHeader) {
          run.Canvas->SetWindowOrg(run.XOrg, 0);
          OnPrintHeader(this, run.Canvas, run.Page, g.PageW, g.Top, run.Stop);
        }
        if (OnPrintFooter && goesOn()) {
          run.Canvas->SetWindowOrg(run.XOrg, -(g.Top + g.H));
          OnPrintFooter(this, run.Canvas, run.Page, g.PageW, g.PageH - g.Top - g.H, run.Stop);
        }
        if (goesOn()) PrintHtmlHeaderFooter(run, false);
        if (goesOn()) PrintHtmlHeaderFooter(run, true);
        if (goesOn()) run.Painter->setClipping(false);
      }
      // The sheet's saved state is dropped also when the printer stopped, so the canvas starts clean next time.
      run.Canvas->Restore(run.Token);
      run.Token = 0;
      if (!prn->Printing()) {
        run.Stop = true;
        break;
      }

      if (h < hPages - 1) {
        if (shown && run.Page < toPage) prn->NewPage();
        setPage(run.Page + 1);
        // The job was cancelled while the printer turned the page (it runs the application's events).
        if (!prn->Printing()) {
          run.Stop = true;
          break;
        }
      }
    }
    // A header event moved the top margin: the body moves with it from the next page on. Not between the
    // sheets of one page: they show the same rows side by side, cut where the page's first sheet was.
    if (FViewer.PrintMarginTop() != lastMargin) {
      lastMargin = FViewer.PrintMarginTop();
      MoveTopMargin(g, start, lastMargin - marginTop, run.Caps.PixelsPerInchY);
      copy->FPageArea = run.PageArea();
      bodyClip = run.BodyClip();
    }
    const int previous = pageBottom;
    pageBottom = copy->PageBottom;
    QCoreApplication::processEvents();
    if (OnPageEvent) OnPageEvent(this, run.Page, run.Stop);
    // A host that cancelled the job meanwhile (from an event or the page event) ends the run.
    if (!prn->Printing()) run.Stop = true;
    if (pageBottom >= run.Total - FViewer.MarginHeight() || pageBottom <= previous) run.Stop = true;
    if (!run.Stop && fromPage <= run.Page && run.Page < toPage) prn->NewPage();
    setPage(run.Page + 1);
    if (!prn->Printing()) run.Stop = true;
  }

  run.Header.reset();
  run.Footer.reset();
  if (prn->Printing()) {
    switch (mode) {
      case ppNoOutput:
      case ppPreview:
        prn->EndDoc();
        break;
      case ppSinglePrint:
        // Nothing fell within the range: the job is cancelled.
        if (!anyShown)
          prn->Abort();
        else
          prn->EndDoc();
        break;
      default:
        break;
    }
  }
  FPage = run.Page;
  return run.Page - 1;
}

// ---------------------------------------------------------------------------------------------------------
// HTML headers and footers

std::unique_ptr<TDocViewer> TViewerPrinting::CreateHeaderFooterViewer() const {
  auto v = std::make_unique<TDocViewer>();
  v->setAttribute(Qt::WA_DontShowOnScreen);
  v->SetDefBackground(FViewer.DefBackground());
  v->SetDefFontName(FViewer.DefFontName());
  v->SetDefFontSize(FViewer.DefFontSize());
  v->SetDefFontColor(FViewer.DefFontColor());
  v->SetCodePage(FViewer.CodePage());
  v->SetMarginHeight(0);
  v->SetQuirksMode(FViewer.UseQuirksMode() ? qmQuirks : qmStandards);
  v->SetStyleElements(FViewer.StyleElements());
  v->SetHtOptions(static_cast<TDocViewerOptions>(v->HtOptions() | OptionBit(htPrintBackground) |
                                                 OptionBit(htPrintTableBackground)));
  return v;
}

void TViewerPrinting::PrintHtmlHeaderFooter(TRun& run, bool isFooter) {
  const ThtmlPagePrinted& event = isFooter ? OnPrintHTMLFooter : OnPrintHTMLHeader;
  TDocViewer* hf = isFooter ? run.Footer.get() : run.Header.get();
  if (!event || !hf) return;
  // A failing band is left out; the page goes on.
  try {
    const ThtPrintGeometry& g = run.G;
    int xl = g.Left, xr = g.Left + g.W;
    event(this, hf, run.Page, run.Copy->PageBottom > run.Total, xl, xr, run.Stop);
    if (xr <= xl || hf->Document().Count() == 0) return;
    auto copy = hf->Document().CreateCopy();
    copy->Printing = true;
    copy->NoOutput = run.Mode == ppNoOutput;
    copy->PrintBackground = copy->PrintTableBackground = true;
    copy->ScaleX = run.Copy->ScaleX;
    copy->ScaleY = run.Copy->ScaleY;
    int sw = 0, curs = 0;
    const int e = copy->DoLogic(run.Canvas, 0, xr - xl, 300, 0, sw, curs);
    int visible = 0, offset = 0;
    if (!isFooter) {
      run.Canvas->SetWindowOrg(0, 0);
      visible = g.Top;
      offset = e - g.Top;  // the band's bottom meets the body
    } else {
      run.Canvas->SetWindowOrg(0, -(g.Top + g.H));
      visible = std::min(g.PageH - g.Top - g.H, e);
      offset = 0;
    }
    if (run.Mode != ppNoOutput) hf->DrawPageBackground(*run.Canvas, xl, -offset, xr - xl, e, copy->BackGround);
    copy->SetYOffset(offset);
    copy->Draw(run.Canvas, ThtRect{xl, 0, xr, visible}, xr - xl, xl, 0, 0, 0);
  } catch (const std::exception& e) {
    qWarning("TViewerPrinting: %s band left out: %s", isFooter ? "footer" : "header", e.what());
  }
}

// ---------------------------------------------------------------------------------------------------------
// Pictures

namespace {

void CheckPictureHeight(int height) {
  if (height > 4000) throw EExcessiveSizeError("Vertical Height exceeds 4000");
}

}  // namespace

std::unique_ptr<QImage> TViewerPrinting::MakeBitmap(int yTop, int formatWidth, int width, int height) {
  if (NothingToPrint()) return nullptr;
  CheckPictureHeight(height);
  auto image = std::make_unique<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB888);
  image->fill(Qt::white);
  {
    QPainterCanvas canvas(image.get());
    FViewer.Draw(canvas, yTop, formatWidth, width, height);
  }
  return image;
}

std::unique_ptr<QPicture> TViewerPrinting::MakeMetaFile(int yTop, int formatWidth, int width, int height) {
  if (NothingToPrint()) return nullptr;
  CheckPictureHeight(height);
  auto picture = std::make_unique<QPicture>();
  {
    // The canvas is finished (its painter ended) before the picture is handed out.
    QPainterCanvas canvas(picture.get());
    FViewer.Draw(canvas, yTop, formatWidth, width, height);
  }
  picture->setBoundingRect(QRect(0, 0, width, height));
  return picture;
}

std::vector<std::unique_ptr<QPicture>> TViewerPrinting::MakePagedMetaFiles(int width, int height) {
  std::vector<std::unique_ptr<QPicture>> pages;
  if (NothingToPrint()) return pages;
  std::unique_ptr<ThtDocument> copy = PrintCopy();
  copy->NoOutput = false;
  copy->Printing = true;
  copy->LinkPage = 0;
  if (OnLinkDrawn)
    copy->LinkDrawnEvent = [this](int page, const std::u16string& url, const std::u16string& target,
                                  const ThtRect& r) { OnLinkDrawn(this, page, url, target, r); };
  const TColor background = static_cast<TColor>(ThemedColorToRGB(copy->BackGround));
  int pageBottom = 0, total = 0;
  bool first = true;
  for (;;) {
    auto picture = std::make_unique<QPicture>();
    {
      QPainterCanvas canvas(picture.get());
      auto fill = [&](int y1, int y2) {
        canvas.SetBrush(background);
        canvas.FillRect({0, y1, width + 1, y2});
      };
      if (first) {
        int sw = 0, curs = 0;
        total = copy->DoLogic(&canvas, 0, width, height, 0, sw, curs);
        first = false;
      }
      copy->SetYOffset(pageBottom);
      fill(0, height);
      DrawTableParts(
          *copy, &canvas, ThtRect{0, 0, width, height}, 0, 3 * width,
          [&](const ThtRect& r) { SelectDeviceClip(canvas.Painter(), DeviceRect(0, r.Top, width + 1, r.Bottom)); },
          [&](int cut) {
            canvas.Painter()->setClipping(false);
            fill(cut, height + 1);
          });
      canvas.Painter()->setClipping(false);
      copy->DrawViewBoxes(&canvas, ThtRect{0, 0, width, height}, 0);
    }
    picture->setBoundingRect(QRect(0, 0, width, height));
    pages.push_back(std::move(picture));
    const int previous = pageBottom;
    pageBottom = copy->PageBottom;
    ++copy->LinkPage;
    QCoreApplication::processEvents();
    if (pageBottom >= total || pageBottom <= previous) break;
  }
  return pages;
}

}  // namespace tidewell::htmlview
