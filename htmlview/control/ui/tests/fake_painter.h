#pragma once

// A stand-in for the document's drawing in the viewer tests: each laid-out line of a text section is painted
// as a band whose colour stands for the line's text, and hit tests find the line and character under a
// point from the layout's own line records and text widths. So pixel probes can tell which lines are on
// screen, and mouse selection works, before the document draws itself.

#include <QColor>
#include <functional>
#include <stdexcept>
#include <string>

#include "htmlview/control/document_painter.h"
#include "htmlview/document/block.h"
#include "htmlview/document/html_section.h"

namespace tidewell::htmlview::test {

class FakePainter : public IDocumentPainter {
 public:
  struct Line {
    const TSection* Section;
    const ThtLineRec* Rec;
    int Top, Height;
  };

  // Every laid-out line of the document in document order.
  static void ForEachLine(const TCellBasic& cell, const std::function<void(const Line&)>& f) {
    for (TSectionBase* s : cell) {
      if (auto* b = dynamic_cast<TBlock*>(s)) {
        if (b->MyCell) ForEachLine(*b->MyCell, f);
      } else if (auto* t = dynamic_cast<TSection*>(s)) {
        int top = t->YDraw;
        for (const ThtLineRec& l : t->Lines) {
          const int h = l.LineHt + l.SpaceBefore + l.SpaceAfter;
          if (l.Ln > 0) f({t, &l, top, h});
          top += h;
        }
      }
    }
  }
  static std::u16string LineText(const Line& l) {
    return l.Section->BuffS.substr(static_cast<size_t>(l.Rec->Start), static_cast<size_t>(l.Rec->Ln));
  }
  // The colour a line's text is painted in (never the background's).
  static TColor LineColor(const std::u16string& text) {
    uint32_t h = 2166136261u;
    for (char16_t c : text) h = (h ^ c) * 16777619u;
    return MakeColor(static_cast<uint8_t>(h & 0x7F), static_cast<uint8_t>((h >> 8) & 0x7F),
                     static_cast<uint8_t>(((h >> 16) & 0x7F) | 0x80));
  }
  static int CharX(const Line& l, int k) {
    return l.Section->DrawRect.Left + l.Rec->LineIndent + l.Section->FindTextSize(l.Rec->Start, k, false).cx;
  }

  void Draw(ThtDocument& doc, ICanvas& canvas, const ThtRect& clip, int x) override {
    ++Draws;
    LastDrawn = &doc;
    if (ThrowOnDraw) throw std::runtime_error("Out of Resources");
    ForEachLine(doc, [&](const Line& l) {
      const int y = l.Top - doc.YOff;
      if (y + l.Height <= clip.Top || y >= clip.Bottom) return;
      canvas.SetBrush(LineColor(LineText(l)));
      canvas.FillRect(CanvasRect{x + CharX(l, 0), y, x + CharX(l, l.Rec->Ln), y + l.Height});
    });
  }

  int FindCursor(ThtDocument& doc, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) override {
    inText = false;
    int result = -1;
    ForEachLine(doc, [&](const Line& l) {
      if (result >= 0 || y < l.Top || y >= l.Top + l.Height) return;
      int k = 0;
      while (k < l.Rec->Ln && CharX(l, k + 1) <= x) ++k;
      // The nearer edge of the character under the point.
      if (k < l.Rec->Ln && x - CharX(l, k) > CharX(l, k + 1) - x) ++k;
      inText = x >= CharX(l, 0) && x < CharX(l, l.Rec->Ln);
      result = l.Section->StartCurs + l.Rec->Start + std::min(k, l.Rec->Ln);
      xr = CharX(l, k);
      yr = l.Top;
      caretHt = l.Height;
    });
    return result;
  }

  TPointInfo GetURL(ThtDocument&, int, int) override { return {}; }

  int Draws = 0;
  ThtDocument* LastDrawn = nullptr;
  bool ThrowOnDraw = false;
};

}  // namespace tidewell::htmlview::test
