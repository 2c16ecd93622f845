#include "htmlview/printing/ht_printer.h"

#include <algorithm>

namespace tidewell::htmlview {

void ThtPrinter::CheckPrinting(bool value) const {
  if (FPrinting != value) throw EPrinter(value ? SNotPrinting : SPrinting);
}

void ThtPrinter::GetPrinterCaps() {
  const std::optional<TPrinterCaps> caps = MeasurePrinter();
  if (!caps) throw EPrinter(SPrinterNotAvailable);
  FCaps = *caps;
}

// ---------------------------------------------------------------------------------------------------------

ThtPagePrinter::~ThtPagePrinter() { FreePages(); }

void ThtPagePrinter::SetUnits(TUnits value) {
  FUnits = value;
  FConvFac = value == unCentimeters ? 2.54 : 1.0;
}

ThtPrintPage* ThtPagePrinter::GetPage(int i) const {
  if (i < 0 || i >= PageNumber()) return nullptr;
  return FPages[static_cast<size_t>(i)].get();
}

void ThtPagePrinter::FreePages() {
  // The canvas first: it may still be recording into the newest page.
  FCurCanvas.reset();
  FPages.clear();
}

void ThtPagePrinter::BeginDoc() {
  FPrinting = true;
  FreePages();
  try {
    GetPrinterCaps();
  } catch (...) {
    FPrinting = false;
    throw;
  }
  NewPage();
}

void ThtPagePrinter::NewPage() {
  auto [page, canvas] = CreatePage();
  // The whole sheet white, then nothing filled until the drawing asks for it.
  canvas->SetPen(clWhite);
  canvas->SetBrush(clWhite);
  canvas->Rectangle({0, 0, PaperWidth(), PaperHeight()});
  canvas->SetBrush(clWhite, CanvasBrushStyle::Clear);
  if (!FCurCanvas) {
    // Arial 10 points at the preview's pixels per inch (a canvas font's size counts points of 96 pixels per
    // inch): the text a host writes on a preview page keeps its size on paper of that resolution.
    CanvasFont font;
    font.Name = "Arial";
    font.Size = 10.0 * FPreviewPixelsPerInch / 96.0;
    canvas->SetFont(font);
  } else {
    canvas->SetFont(FCurCanvas->Font());
  }
  // Freeing the previous canvas ends that page's recording.
  FCurCanvas = std::move(canvas);
  FPages.push_back(std::move(page));
  FUsedPage = false;
  if (OnPageEvent) {
    bool stop = false;
    OnPageEvent(this, PageNumber(), stop);
  }
}

ICanvas* ThtPagePrinter::Canvas() {
  FUsedPage = true;
  return FCurCanvas.get();
}

void ThtPagePrinter::EndDoc() {
  FPrinting = false;
  FCurCanvas.reset();
  if (!FUsedPage && !FPages.empty()) FPages.pop_back();
}

void ThtPagePrinter::Abort() {
  FPrinting = false;
  FreePages();
}

// ---------------------------------------------------------------------------------------------------------

ThtPrinter* TPrinterMap::Put(const void* key, ThtPrinter* value) {
  for (auto& item : FItems)
    if (item.first == key) return std::exchange(item.second, value);
  FItems.emplace_back(key, value);
  return nullptr;
}

ThtPrinter* TPrinterMap::Get(const void* key) const {
  for (const auto& item : FItems)
    if (item.first == key) return item.second;
  return nullptr;
}

ThtPrinter* TPrinterMap::Remove(const void* key) {
  const auto it = std::find_if(FItems.begin(), FItems.end(), [key](const auto& item) { return item.first == key; });
  if (it == FItems.end()) return nullptr;
  ThtPrinter* value = it->second;
  FItems.erase(it);
  return value;
}

TPrinterMap& PrinterMap() {
  static TPrinterMap map;
  return map;
}

}  // namespace tidewell::htmlview
