/*
 * Forwards painting and hit tests to the document and keeps no state of its own; only the link
 * lookup adds work, shifting y and repacking the hit.
 */
#include "htmlview/control/document_painter.h"

namespace tidewell::htmlview {
namespace {

class TDocumentPainter : public IDocumentPainter {
 public:
  void Draw(ThtDocument& doc, ICanvas& canvas, const ThtRect& clip, int x) override {
    doc.Draw(&canvas, clip, 100000, x, 0, 0, 0);
  }
  int FindCursor(ThtDocument& doc, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) override {
    return doc.FindCursor(nullptr, x, y, xr, yr, caretHt, inText);
  }
  TPointInfo GetURL(ThtDocument& doc, int x, int y) override {
    ThtUrlHit hit;
    TPointInfo info;
    // This y is a surface coordinate, so YOff is added here; FindCursor's y already includes it.
    info.Result = doc.GetURL(nullptr, x, y + doc.YOff, hit);
    info.Url = hit.UrlTarg.URL;
    info.Target = hit.UrlTarg.Target;
    info.Title = hit.Title;
    // Moved only after URL and Target are copied, as moving may empty them.
    info.Link = std::move(hit.UrlTarg);
    info.FormControl = hit.FormControl;
    return info;
  }
};

}  // namespace

std::unique_ptr<IDocumentPainter> MakeDocumentPainter() {
  return std::make_unique<TDocumentPainter>();
}

}  // namespace tidewell::htmlview
