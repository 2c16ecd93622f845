#include "htmlview/document/layout_dump.h"

#include "htmlview/document/block.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/special_blocks.h"

namespace tidewell::htmlview {

namespace {

std::string Narrow(std::u16string_view s) {
  std::string r;
  for (char16_t c : s) r.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return r;
}

const char* KindOf(const TSectionBase* s) {
  if (dynamic_cast<const TListBlock*>(s)) return "list";
  if (dynamic_cast<const TFieldsetBlock*>(s)) return "fieldset";
  if (dynamic_cast<const TBlock*>(s)) return "block";
  if (dynamic_cast<const TPreFormated*>(s)) return "pre";
  if (dynamic_cast<const TSection*>(s)) return "text";
  if (dynamic_cast<const TLineBreak*>(s)) return "br";
  if (dynamic_cast<const TPage*>(s)) return "page";
  if (dynamic_cast<const TFloatingObj*>(s)) return "object";
  return "section";
}

void Dump(const TCellBasic& cell, const std::string& indent, std::string& out) {
  for (const TSectionBase* s : cell) {
    const ThtRect& r = s->DrawRect;
    out += indent + std::string(KindOf(s)) + " " + Narrow(s->TagClass) + " curs=" + std::to_string(s->StartCurs) +
           " len=" + std::to_string(s->Len) + " y=" + std::to_string(s->YDraw) +
           " top=" + std::to_string(s->ContentTop) + " bot=" + std::to_string(s->ContentBot) + " rect=(" +
           std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom) + ")\n";
    if (const auto* f = dynamic_cast<const TFieldsetBlock*>(s); f && f->FLegend->Count() > 0) {
      out += indent + "  legend\n";
      Dump(*f->FLegend, indent + "    ", out);
    }
    if (const auto* b = dynamic_cast<const TBlock*>(s)) {
      Dump(*b->MyCell, indent + "  ", out);
      continue;
    }
    const auto* t = dynamic_cast<const TSection*>(s);
    if (!t) continue;
    for (const ThtLineRec& l : t->Lines) {
      const int width = l.Ln > 0 ? t->FindTextSize(l.Start, l.Ln, true).cx : 0;
      const int height = l.LineHt + l.SpaceBefore + l.SpaceAfter;
      const int baseline = l.Ln > 0 ? l.SpaceBefore + l.LineHt - l.Descent : 0;
      out += indent + "  line " + std::to_string(l.Start) + "+" + std::to_string(l.Ln) + " x=" + std::to_string(l.LineIndent) +
             " w=" + std::to_string(width) + " h=" + std::to_string(height) + " base=" + std::to_string(baseline) +
             "\n";
    }
  }
}

}  // namespace

std::string DumpLayout(const TCellBasic& cell) {
  std::string out;
  Dump(cell, "", out);
  return out;
}

}  // namespace tidewell::htmlview
