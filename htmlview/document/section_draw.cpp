// Painting a text section's lines, and the questions that need painted lines: the position under a point and
// the point of a position.

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "htmlview/css/css_text.h"
#include "htmlview/css/css_units.h"
#include "htmlview/document/block.h"
#include "htmlview/document/border_draw.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/forms/forms.h"
#include "htmlview/images/image_obj.h"
#include "platform/utf8.h"

namespace tidewell::htmlview {

namespace {

bool IsMarkChar(char16_t c) {
  return c == FormControlMark || c == ObjectMark || c == BreakMark;
}

bool InFixedBlock(const TSectionBase& s) {
  for (TBlockBase* b = s.FOwnerBlock; b; b = b->FOwnerBlock)
    if (b->FPositioning == posFixed) return true;
  return false;
}

bool InAbsoluteBlock(const TSectionBase& s) {
  for (TBlockBase* b = s.FOwnerBlock; b; b = b->FOwnerBlock)
    if (b->FPositioning == posAbsolute) return true;
  return false;
}

tidewell::TColor CanvasColor(TColor c) {
  return static_cast<tidewell::TColor>(c & 0xFFFFFF);
}

}  // namespace

int TSection::LineAdvances(const ThtLineRec& line, int start, int n, std::vector<int>& out) const {
  // Sized by assign from an unsigned count: resize of a clamped int makes GCC see a negative size.
  out.assign(n > 0 ? static_cast<unsigned>(n) : 0u, 0);
  int total = 0;
  // Spaces before `start` on this line, for the running distribution of the extra pixels.
  int k = 0;
  const bool justify = line.Spaces > 0 && line.Extra != 0;
  if (justify)
    for (int i = line.Start; i < start; ++i) {
      const char16_t c = BuffS[static_cast<size_t>(i)];
      if (c == u' ' || c == 0xA0) ++k;
    }
  for (int i = 0; i < n; ++i) {
    const int p = start + i;
    const char16_t c = BuffS[static_cast<size_t>(p)];
    int a = 0;
    if (!IsMarkChar(c)) a = UnitAdvance(*Fonts.GetFontObjAt(p)->TheFont, BuffS, static_cast<size_t>(p));
    if (justify && (c == u' ' || c == 0xA0) && k < line.Spaces) {
      // The k-th space gets its share of the extra pixels; the shares add up to Extra over the line.
      ++k;
      a += static_cast<int>(std::floor(static_cast<double>(k) * line.Extra / line.Spaces + 0.000001)) -
           static_cast<int>(std::floor(static_cast<double>(k - 1) * line.Extra / line.Spaces + 0.000001));
    }
    out[static_cast<size_t>(i)] = a;
    total = SatAdd(total, a);
  }
  return total;
}

int TSection::LineOffset(const ThtLineRec& line, int pos, std::vector<int>& adv) const {
  int w = LineAdvances(line, line.Start, pos - line.Start, adv);
  for (int p = line.Start; p < pos; ++p)
    if (IsMarkChar(BuffS[static_cast<size_t>(p)]))
      if (TFloatingObj* o = ObjectAt(p); o && o->IsInFlow()) w = SatAdd(w, o->TotalWidth());
  return w;
}

int TSection::Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int, int) {
  const int result = YDraw + SectionHeight;
  ThtDocument* doc = FDocument;
  if (Len == 0 || Lines.empty() || !doc) return result;
  // A section in a box positioned fixed is painted in the view's (or the printed page's) coordinates, on
  // every page, and cuts none.
  const bool inView = InFixedBlock(*this);
  const int yOff = inView ? 0 : doc->YOff;
  if (YDraw - yOff + DrawHeight + 40 < aRect.Top || YDraw - yOff - 40 >= aRect.Bottom) return result;
  const int token = canvas->Save();
  canvas->SetTextAlign(tidewell::CanvasTextAlign::Baseline);
  int y = YDraw;
  const int pageHeight = aRect.Bottom - aRect.Top;
  for (ThtLineRec& line : Lines) {
    const int lineH = line.SpaceBefore + line.LineHt + line.SpaceAfter;
    const int top = y;  // lines past the layout's extent were placed at its end
    if (!doc->Printing || inView) {
      if (y - yOff + line.LineImgHt + 40 < aRect.Top || y - yOff - 40 >= aRect.Bottom) {
        y = ExtentAdd(y, lineH);
        continue;
      }
    } else {
      if (y + line.LineImgHt <= aRect.Top + yOff) {
        y = ExtentAdd(y, lineH);
        continue;
      }
      if (y + line.LineImgHt > doc->PageBottom && line.LineImgHt < pageHeight && !doc->PageShortened &&
          !InAbsoluteBlock(*this)) {
        // The line starts the next page.
        doc->PageBottom = std::min(doc->PageBottom, y);
        y = ExtentAdd(y, lineH);
        continue;
      }
    }
    y += line.LineHt + line.SpaceBefore;
    if (line.FirstDraw) {
      BuildLineBorders(line, x, y, yOff);
      line.FirstX = x;
      line.FirstDraw = false;
    }
    line.Drawn = true;
    // Every box's background goes under the text; the frames go over it. Borders take no room of their own in
    // the line: their sides stand in the cells of the characters beside them, and a cell painted with its
    // text's background (a span's, or a selection's highlight) would cover a frame drawn before it, the frame of
    // a box inside a box with a background among them.
    if (!doc->NoOutput)
      for (ThtBorderRec& b : line.BorderList)
        DrawInlineBorder(b, doc, canvas, x - line.FirstX, yOff, aRect.Top, aRect.Bottom, InlineBoxParts::Background);
    DrawLineText(canvas, line, x, y, yOff, aRect, iMgr);
    if (!doc->NoOutput)
      for (ThtBorderRec& b : line.BorderList)
        DrawInlineBorder(b, doc, canvas, x - line.FirstX, yOff, aRect.Top, aRect.Bottom, InlineBoxParts::Border);
    // The section's drawn area takes in the inline border boxes (their borders included) of the line.
    for (const ThtBorderRec& b : line.BorderList) {
      const ThtMarginArray& m = b.MargArray;
      const int dx = x - line.FirstX;
      DrawRect.Left = std::min(DrawRect.Left, b.BRect.Left + dx - (b.OpenStart ? 0 : m[BorderLeftWidth]));
      DrawRect.Top = std::min(DrawRect.Top, b.BRect.Top - m[BorderTopWidth]);
      DrawRect.Right = std::max(DrawRect.Right, b.BRect.Right + dx + (b.OpenEnd ? 0 : m[BorderRightWidth]));
      DrawRect.Bottom = std::max(DrawRect.Bottom, b.BRect.Bottom + m[BorderBottomWidth]);
    }
    y = ExtentAdd(top, lineH);
    if (!inView) doc->FirstPageItem = false;
  }
  DrawFloats(canvas, x, yOff, aRect);
  canvas->Restore(token);
  return result;
}

void TSection::DrawFloats(ICanvas* canvas, int x, int yOff, const ThtRect& aRect) {
  ThtDocument* doc = FDocument;
  const bool inView = InFixedBlock(*this);
  // A float is painted by its own box, not with its line: it may stand below that line (no room beside it, or
  // below earlier floats), in view when the line is not. Marks the lines do not hold have no place.
  const int laidOut = Lines.back().Start + Lines.back().Ln;
  const int dx = x - FLayoutX;
  const auto boxOf = [dx](const TFloatingObj& o) {
    return ThtRect{SatAdd(o.FIndent, dx), o.FloatTop, SatAdd(SatAdd(o.FIndent, dx), o.GetClientWidth()),
                   SatAdd(o.FloatTop, o.GetClientHeight())};
  };
  for (TFloatingObjList* list : {&Images, &FormControls})
    for (int i = 0; i < list->Count(); ++i) {
      TFloatingObj* o = (*list)[i];
      if ((o->FFloating != aLeft && o->FFloating != aRight) || o->StartCurs < 0 || o->StartCurs >= laidOut) continue;
      const ThtRect box = boxOf(*o);
      const int top = box.Top - yOff;
      if (top - o->VSpaceT >= aRect.Bottom || box.Bottom + o->VSpaceB - yOff <= aRect.Top) continue;
      // A printed page ends at its cut: what stands below it is on the next page.
      if (doc->Printing && !inView && box.Top - o->VSpaceT >= doc->PageBottom) continue;
      TFontObj* fo = Fonts.GetFontObjAt(o->StartCurs);
      if (doc->NoOutput) {
        o->DrawInline(canvas, box.Left, top, top + o->GetClientHeight(), fo);
        continue;
      }
      doc->FPrinted = true;  // something was painted on this page
      DrawObjectFrame(canvas, o->StartCurs, yOff, aRect, true, boxOf);
      if (dynamic_cast<TImageObj*>(o))
        doc->DrawList.AddImage(o, canvas, box.Left, top, top + o->GetClientHeight(), fo);
      else
        o->DrawInline(canvas, box.Left, top, top + o->GetClientHeight(), fo);
    }
}

void TSection::DrawLineText(ICanvas* canvas, ThtLineRec& line, int x0, int y, int yOff, const ThtRect& aRect,
                            TIndentManager* iMgr) {
  ThtDocument* doc = FDocument;
  // Positions are held at the layout's extent: a row of thousands of widest cells, pictures or spaced letters
  // reaches beyond int, and what is drawn at x adds its own width to it.
  int x = ExtentAdd(x0, line.LineIndent);
  line.DrawY = y - line.LineHt;
  line.DrawXX = x;
  if (DrawRect.Left == kNotLaidOut) DrawRect = {x, line.DrawY, x, line.DrawY};
  DrawRect.Left = std::min(DrawRect.Left, x);
  DrawRect.Top = std::min(DrawRect.Top, line.DrawY);
  DrawRect.Right = std::max(DrawRect.Right, SatAdd(x, line.DrawWidth));
  DrawRect.Bottom = std::max(DrawRect.Bottom, line.DrawY + line.LineHt);

  const int s1 = doc->SelB - StartCurs, s2 = doc->SelE - StartCurs;
  const bool selecting = !IsCopy() && s2 >= s1 && (s1 != s2 || doc->ShowDummyCaret);
  const bool clipText = (WhiteSpaceStyle == wsNoWrap || WhiteSpaceStyle == wsPre || WhiteSpaceStyle == wsPreLine) &&
                        !(FOwnerBlock && FOwnerBlock->HideOverflow());
  const int end = line.Start + line.Ln;
  std::vector<int> adv;
  std::u16string text;
  int p = line.Start;
  const TFontObj* lastRun = nullptr;
  int lastBaseline = 0;
  while (p < end) {
    const char16_t c = BuffS[static_cast<size_t>(p)];
    TFontObj* fo = Fonts.GetFontObjAt(p);
    if (IsMarkChar(c)) {
      TFloatingObj* o = ObjectAt(p);
      // Floats are painted by DrawFloats, where they stand.
      if (o && (o->FFloating == aLeft || o->FFloating == aRight)) {
        ++p;
        continue;
      }
      if (o && !doc->NoOutput) doc->FPrinted = true;  // something was painted on this page
      if (o && o->IsInFlow()) {
        o->DrawInline(canvas, x + o->HSpaceL, line.DrawY - yOff, y - line.Descent - yOff, fo);
        x = ExtentAdd(x, o->TotalWidth());
      } else if (o) {
        // Positioned absolute or fixed: the object places itself, and its frame goes where it stands.
        o->DrawInline(canvas, x + o->HSpaceL, line.DrawY - yOff, y - line.Descent - yOff, fo);
        if (!doc->NoOutput)
          DrawObjectFrame(canvas, p, yOff, aRect, false, [doc, yOff](const TFloatingObj& placed) {
            // Where the object painted itself, in document coordinates (a print copy's pictures keep the
            // canvas's).
            const int canvasTop = dynamic_cast<const TImageObj*>(&placed) && placed.IsCopy()
                                      ? placed.DrawYY
                                      : placed.DrawYY - doc->YOff;
            const int t = canvasTop + yOff;
            return ThtRect{placed.DrawXX, t, SatAdd(placed.DrawXX, placed.GetClientWidth()),
                           SatAdd(t, placed.GetClientHeight())};
          });
      }
      ++p;
      continue;
    }
    int k = std::min(TextAvail(p), end - p);
    if (k <= 0) k = 1;
    // Cut the run where the selection state changes.
    bool selected = false;
    if (selecting) {
      if (p >= s1 && p < s2) {
        selected = true;
        k = std::min(k, s2 - p);
      } else if (p < s1) {
        k = std::min(k, s1 - p);
      }
    }
    const ThtFont& font = *fo->TheFont;
    const int total = LineAdvances(line, p, k, adv);
    int drawN = k;
    if (p + k == end) {
      const char16_t last = BuffS[static_cast<size_t>(p + k - 1)];
      if (last == u' ' || last == BreakMark) --drawN;
    }
    TColor fg = doc->ThemedColorToRGB(font.Color, htseFont);
    TColor bg = doc->ThemedColorToRGB(font.bgColor, htseFont);
    bool opaque = bg != NoColor;
    if (selected) {
      const TColor textColor = fg;
      fg = bg != NoColor ? bg : (fg ^ 0xFFFFFF);
      bg = textColor;
      opaque = true;
    }
    // On paper: a black-and-white printer shows every colour but white as black (PrintMonoBlack), and
    // without table backgrounds text too light for white paper turns grey.
    if (doc->Printing && doc->PrintMonoBlack && canvas->Monochrome() && (fg & 0xFFFFFF) != 0xFFFFFF) fg = 0;
    if (doc->Printing && !doc->PrintTableBackground && (fg & 0xE0E0) == 0xE0E0) fg = 0xA0A0A0;
    int baseline = y - line.Descent - yOff;
    if (fo->SScript == aSub)
      baseline += fo->Descent / 2 + 1;
    else if (fo->SScript == aSuper)
      baseline -= fo->FontHeight / 3;
    const bool drawn = !doc->NoOutput && !fo->NotVisible && font.Height != 0 && font.Color != NoColor && drawN > 0;
    if (drawn) {
      font.AssignToCanvas(*canvas, fg);
      // Every run states its own reference: an inline picture or form control drawn before it on the line
      // leaves the canvas aligned to the top of its text cell.
      canvas->SetTextAlign(tidewell::CanvasTextAlign::Baseline);
      canvas->SetBkMode(opaque);
      if (opaque) canvas->SetBkColor(CanvasColor(bg));
      text.assign(BuffS, static_cast<size_t>(p), static_cast<size_t>(drawN));
      if (drawN == k && p + k == end && line.Shy) {
        text.push_back(u'-');
        adv.push_back(CharAdvance(font, u'-'));
      }
      if (clipText && iMgr) {
        const tidewell::CanvasRect clip{iMgr->LfEdge, y - line.LineHt - line.SpaceBefore - yOff,
                                        x0 + iMgr->ClipWidth, y - yOff + 1};
        canvas->ExtTextOut(x, baseline, &clip, text, adv.data());
      } else {
        canvas->ExtTextOut(x, baseline, nullptr, text, adv.data());
      }
    }
    if (doc->ShowDummyCaret && !selected && p == s1 && !doc->NoOutput) DrawDummyCaret(canvas, *fo, x, baseline);
    // The run's font cell, one pixel wider than its text.
    const ThtRect cell{x, baseline + fo->Descent - fo->FontHeight, SatAdd(SatAdd(x, total), 1), baseline + fo->Descent};
    // The keyboard-focused link: the platform's focus rectangle around each of its runs (drawn with a white
    // brush and black text, so that its dots invert what lies below).
    if (fo->Active && !IsCopy() && !doc->NoOutput && (!doc->ShowFocusRect || doc->ShowFocusRect())) {
      canvas->SetBrush(clWhite);
      canvas->SetBkColor(clWhite);
      canvas->DrawFocusRect({cell.Left, cell.Top, cell.Right, cell.Bottom});
    }
    if (doc->LinkDrawnEvent && IsCopy() && drawn && !fo->Url().URL.empty())
      doc->LinkDrawnEvent(doc->LinkPage, fo->Url().URL, fo->Url().Target, cell);
    x = ExtentAdd(x, SatAdd(total, fo->Overhang));
    p += k;
    lastRun = fo;
    lastBaseline = baseline;
  }
  // With the selection's start at the end of the document, the caret stands after the last run of its text.
  if (doc->ShowDummyCaret && lastRun && !doc->NoOutput && &line == &Lines.back() && s1 == Len && doc->SelB == doc->Len)
    DrawDummyCaret(canvas, *lastRun, x, lastBaseline);
}

void TSection::DrawDummyCaret(ICanvas* canvas, const TFontObj& run, int x, int baseline) const {
  canvas->SetBrush(CanvasColor(FDocument->ThemedColorToRGB(run.TheFont->Color, htseFont)));
  canvas->FillRect({x, baseline + run.Descent - run.FontHeight, x + 1, baseline + run.Descent});
}

void TSection::BuildLineBorders(ThtLineRec& line, int x, int y, int yOff) {
  line.BorderList.clear();
  ThtDocument* doc = FDocument;
  if (!doc || !doc->InlineList || doc->InlineList->empty() || line.Ln <= 0) return;
  TInlineList& inlines = *doc->InlineList;
  if (inlines.NeedsConverting) inlines.Convert(*doc);
  const int lineStart = StartCurs + line.Start, lineEnd = lineStart + line.Ln;
  const int baseline = y - line.Descent;
  std::vector<int> adv;
  inlines.ForEachOverlapping(lineStart, lineEnd, [&](const ThtInlineRec& r) {
    const int start = r.StartB, end = r.EndB;
    if (start < 0) return;
    // The box is drawn in the text that holds the element, not in blocks (paragraphs, tables) opened inside
    // it: those break it, and it goes on after them.
    for (const TBlockBase* o = FOwnerBlock; o; o = o->FOwnerBlock)
      if (auto* block = dynamic_cast<const TBlock*>(o); block && block->BreaksInline(r.IDB)) return;
    // A floating (or positioned) object's own border does not go round a place in the line: the object stands
    // elsewhere, and its record is left out (a float's frame is drawn where it floats, with the float).
    if (r.ObjectB && start >= StartCurs && start < StartCurs + Len &&
        IsMarkChar(BuffS[static_cast<size_t>(start - StartCurs)]))
      if (TFloatingObj* o = ObjectAt(start - StartCurs); o && !o->IsInFlow()) return;
    ThtBorderRec b;
    b.MargArray = r.MargArray;
    b.OpenStart = start < lineStart;
    b.OpenEnd = end > lineEnd;
    b.BStart = std::max(start, lineStart) - StartCurs;
    b.BEnd = std::min(end, lineEnd) - StartCurs;
    // Trailing spaces at the line end take no box.
    int bEnd = b.BEnd;
    while (bEnd > b.BStart && (BuffS[static_cast<size_t>(bEnd - 1)] == u' ' || BuffS[static_cast<size_t>(bEnd - 1)] == BreakMark))
      --bEnd;
    const auto xOf = [&](int pos) { return x + line.LineIndent + LineOffset(line, pos, adv); };
    int left = xOf(b.BStart);
    if (IsMarkChar(BuffS[static_cast<size_t>(b.BStart)]))
      if (TFloatingObj* o = ObjectAt(b.BStart); o && o->IsInFlow()) left += o->HSpaceL;
    int right = std::max(left, xOf(bEnd));
    // An object at the end: the border hugs the object, not the spaces after it.
    if (bEnd > b.BStart && IsMarkChar(BuffS[static_cast<size_t>(bEnd - 1)]))
      if (TFloatingObj* o = ObjectAt(bEnd - 1); o && o->IsInFlow())
        right = std::max(left, xOf(bEnd - 1) + o->HSpaceL + o->GetClientWidth());
    // Top and bottom: the font cells of the text the box covers (as drawn, sub- and superscripts moved) and
    // the boxes of the pictures and controls in it (a bordered picture's border hugs the picture).
    int top = INT_MAX, bottom = INT_MIN;
    const auto cover = [&](const TFontObj& fo) {
      int shift = 0;
      if (fo.SScript == aSub)
        shift = fo.Descent / 2 + 1;
      else if (fo.SScript == aSuper)
        shift = -fo.FontHeight / 3;
      top = std::min(top, baseline + shift + fo.Descent - fo.FontHeight + 1);
      bottom = std::max(bottom, baseline + shift + fo.Descent);
    };
    const int last = std::max(bEnd, b.BStart + 1) - 1;
    const TFontObj* lastRun = nullptr;
    for (int p = b.BStart; p <= last; ++p) {
      if (!IsMarkChar(BuffS[static_cast<size_t>(p)])) {
        if (const TFontObj* run = Fonts.GetFontObjAt(p); run && run != lastRun) cover(*(lastRun = run));
        continue;
      }
      TFloatingObj* o = ObjectAt(p);
      if (!o || !o->IsInFlow()) continue;
      const int objTop =
          PlacedObjectTop(*o, xOf(p) + o->HSpaceL, y - line.LineHt - yOff, baseline - yOff, Fonts.GetFontObjAt(p)) +
          yOff;
      top = std::min(top, objTop);
      bottom = std::max(bottom, objTop + o->GetClientHeight());
    }
    if (top > bottom) cover(*Fonts.GetFontObjAt(b.BStart));  // nothing drawn in it: its first run's cell
    b.BRect = {left, top, right, bottom};
    b.Measured = true;
    line.BorderList.push_back(b);
  });
}

void TSection::DrawObjectFrame(ICanvas* canvas, int pos, int yOff, const ThtRect& aRect, bool later,
                               const std::function<ThtRect(const TFloatingObj&)>& boxOf) {
  ThtDocument* doc = FDocument;
  if (!doc->InlineList || doc->InlineList->empty()) return;
  TInlineList& inlines = *doc->InlineList;
  if (inlines.NeedsConverting) inlines.Convert(*doc);
  const int at = StartCurs + pos;
  inlines.ForEachOverlapping(at, at + 1, [&](const ThtInlineRec& r) {
    // Drawn once, with the first object the frame holds: it goes round all of them (a file input's two parts).
    if (!r.ObjectB || r.StartB != at) return;
    ThtRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int p = pos; p < std::min(r.EndB - StartCurs, Len); ++p) {
      if (!IsMarkChar(BuffS[static_cast<size_t>(p)])) break;
      const TFloatingObj* o = ObjectAt(p);
      if (!o || o->IsInFlow()) break;
      const ThtRect b = boxOf(*o);
      box.Left = std::min(box.Left, b.Left);
      box.Top = std::min(box.Top, b.Top);
      box.Right = std::max(box.Right, b.Right);
      box.Bottom = std::max(box.Bottom, b.Bottom);
    }
    if (box.Left > box.Right) return;
    ThtBorderRec b;
    b.MargArray = r.MargArray;
    b.BRect = box;
    b.Measured = true;
    if (!later) {
      DrawInlineBorder(b, doc, canvas, 0, yOff, aRect.Top, aRect.Bottom);
      return;
    }
    // After the rest of the page, as the float's picture is: the background of a block below the float's line
    // would cover it otherwise. A frame's background goes under the picture added after it.
    doc->DrawList.AddPaint(canvas, [b, doc, canvas, yOff, clipTop = aRect.Top, clipBottom = aRect.Bottom]() mutable {
      DrawInlineBorder(b, doc, canvas, 0, yOff, clipTop, clipBottom);
    });
  });
}

int TSection::PlacedObjectTop(TFloatingObj& o, int x, int lineTop, int baseline, TFontObj* fo) {
  // The object places itself in its line as it does when painted; nothing is painted meanwhile.
  ThtDocument* doc = FDocument;
  const bool noOutput = doc->NoOutput;
  doc->NoOutput = true;
  o.DrawInline(nullptr, x, lineTop, baseline, fo);
  doc->NoOutput = noOutput;
  // Pictures of a print copy keep their place in canvas coordinates, everything else in document ones.
  if (dynamic_cast<const TImageObj*>(&o) && o.IsCopy()) return o.DrawYY;
  return o.DrawYY - doc->YOff;
}

int TSection::FindCountThatFits(const ThtLineRec& line, int width, int start, int max) const {
  int used = 0, n = 0;
  std::vector<int> adv;
  const int count = std::min(max, line.Start + line.Ln - start);
  LineAdvances(line, start, count, adv);
  for (int i = 0; i < count; ++i) {
    const int p = start + i;
    int a = adv[static_cast<size_t>(i)];
    if (IsMarkChar(BuffS[static_cast<size_t>(p)]))
      if (TFloatingObj* o = ObjectAt(p); o && o->IsInFlow()) a = o->TotalWidth();
    if (used + a > width) break;
    used += a;
    ++n;
  }
  return n;
}

int TSection::FindCursor(ICanvas*, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) const {
  inText = false;
  if (Len == 0 || Lines.empty() || y < ContentTop) return -1;
  int top = ContentTop;
  int before = 0;
  for (const ThtLineRec& line : Lines) {
    const int h = line.LineHt + line.SpaceBefore + line.SpaceAfter;
    if (top + h > y) {
      if (!line.Drawn || x > line.DrawXX + line.DrawWidth || x < line.DrawXX - 10) return -1;
      caretHt = line.LineHt;
      yr = top + line.SpaceBefore;
      inText = true;
      if (x < line.DrawXX) {
        inText = false;
        xr = line.DrawXX;
        return StartCurs + line.Start;
      }
      int n = FindCountThatFits(line, x - line.DrawXX, line.Start, line.Ln);
      std::vector<int> adv;
      xr = line.DrawXX + LineOffset(line, line.Start + n, adv);
      if (n < line.Ln) {
        LineAdvances(line, line.Start + n, 1, adv);
        int w = adv[0];
        if (IsMarkChar(BuffS[static_cast<size_t>(line.Start + n)]))
          if (TFloatingObj* o = ObjectAt(line.Start + n); o && o->IsInFlow()) w = o->TotalWidth();
        if (x > xr + w / 2) {
          xr += w;
          // Past the whole of a character made of two units: the cursor never stands between them.
          n += StartsSurrogatePair(BuffS, static_cast<size_t>(line.Start + n)) ? 2 : 1;
        }
      }
      if (n >= line.Ln) inText = false;
      (void)before;
      return StartCurs + line.Start + n;
    }
    top += h;
    before += line.Ln;
  }
  return -1;
}

bool TSection::CursorToXY(ICanvas*, int cursor, int& x, int& y) const {
  if (Len == 0 || cursor < StartCurs || cursor > StartCurs + Len) return false;
  const int c = cursor - StartCurs;
  int top = ContentTop == kNotLaidOut ? YDraw : ContentTop;
  for (const ThtLineRec& l : Lines) {
    if (c >= l.Start && c < l.Start + l.Ln) {
      const int left = l.Drawn ? l.DrawXX : DrawRect.Left + l.LineIndent;
      std::vector<int> adv;
      x = left + LineOffset(l, c, adv);
      y = top;
      return true;
    }
    top += l.LineHt + l.SpaceBefore + l.SpaceAfter;
  }
  return false;
}

unsigned TSection::GetURL(ICanvas*, int x, int y, ThtUrlHit& hit) {
  hit = ThtUrlHit{};
  ThtDocument* doc = FDocument;
  int ix = 0, iy = 0, posn = 0;
  bool isMap = false, useMap = false;
  TMapItem* map = nullptr;
  TImageObj* image = nullptr;
  // A picture keeps its place in the document at its paint, as the point asked about is given.
  if (PtInImage(Images, x, y, ix, iy, posn, isMap, useMap, map, image)) {
    hit.Title = !image->Title.empty() ? image->Title : image->Alt();
    if (!hit.Title.empty()) hit.Result |= guTitle;
    if (doc) doc->ActiveImage = image;
    // The picture of an image input is that control: it takes the point as a click there would.
    if (TImageFormControlObj* input = doc && doc->Forms ? doc->Forms->ImageControlOf(image) : nullptr) {
      hit.FormControl = input;
      hit.Result |= guControl;
      input->XTmp = ix;
      input->YTmp = iy;
    }
    if (useMap && map) {
      std::u16string areaTitle;
      if (map->GetURL(ix, iy, areaTitle, hit.UrlTarg)) {
        hit.Result |= guUrl;
        if (!areaTitle.empty()) {
          hit.Title = areaTitle;
          hit.Result |= guTitle;
        }
      }
    } else if (TFontObj* run = Fonts.GetFontObjAt(posn); run && !run->Url().URL.empty()) {
      hit.UrlTarg = run->Url();
      if (isMap) hit.UrlTarg.URL = image->MapUrl(run->Url().URL, ix, iy);
      hit.Result |= guUrl;
      if (doc) doc->ActiveLink = run;
    }
    return hit.Result;
  }
  if (Len == 0 || Lines.empty()) return 0;
  // The text of a painted line (not the room above or below it that pictures or the line height make).
  for (const ThtLineRec& line : Lines) {
    if (line.Drawn && line.Ln > 0 && line.DrawY < y && y <= line.DrawY + line.LineHt) {
      if (x < line.DrawXX) return 0;
      const int n = FindCountThatFits(line, x - line.DrawXX, line.Start, line.Ln);
      if (n >= line.Ln) return 0;
      const int p = line.Start + n;
      if (BuffS[static_cast<size_t>(p)] == ObjectMark) return 0;
      TFontObj* run = Fonts.GetFontObjAt(p);
      // Hidden words in a visible link are the link's room; elsewhere no one sees them to point at.
      if (!run || (run->NotVisible && (run->Url().URL.empty() || run->Url().NotVisible))) return 0;
      if (!run->Url().URL.empty()) {
        hit.UrlTarg = run->Url();
        hit.Result |= guUrl;
        if (doc) doc->ActiveLink = run;
      }
      if (!run->Title().empty()) {
        hit.Title = run->Title();
        hit.Result |= guTitle;
      }
      return hit.Result;
    }
  }
  return 0;
}

}  // namespace tidewell::htmlview
