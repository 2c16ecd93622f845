/*
 * Writes a laid-out cell as indented text by walking its sections depth first. Each nested cell,
 * be it a legend, a block's content or a table cell, goes through the same recursive walk with a
 * longer indent, and every level appends to one shared string. The figures are mostly those the
 * layout left in the sections, so the layout must have run first; table cell positions and line
 * widths are worked out here.
 */
#include "htmlview/document/layout_dump.h"

#include "htmlview/document/block.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/special_blocks.h"
#include "htmlview/document/table.h"

namespace tidewell::htmlview {

namespace {

// Works on single UTF-16 units, so a character outside ASCII gives one '?', or two when it is a
// surrogate pair.
std::string Narrow(std::u16string_view s) {
  std::string r;
  for (char16_t c : s) r.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return r;
}

// The first match wins: a class must be tested before any base of it, or its objects are reported
// under the base's name.
const char* KindOf(const TSectionBase* s) {
  if (dynamic_cast<const TListBlock*>(s)) return "list";
  if (dynamic_cast<const TFieldsetBlock*>(s)) return "fieldset";
  if (dynamic_cast<const THtmlTable*>(s)) return "table";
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
    // There is no `continue` here, so a fieldset goes on to the block case and its content follows
    // the legend.
    if (const auto* f = dynamic_cast<const TFieldsetBlock*>(s); f && f->FLegend->Count() > 0) {
      out += indent + "  legend\n";
      Dump(*f->FLegend, indent + "    ", out);
    }
    if (const auto* b = dynamic_cast<const TBlock*>(s)) {
      Dump(*b->MyCell, indent + "  ", out);
      continue;
    }
    if (const auto* t = dynamic_cast<const THtmlTable*>(s)) {
      // Rows with their heights, real cells with their boxes (spacing excluded) and content.
      int y = t->YDraw;
      for (size_t r = 0; r < t->Rows.size(); ++r) {
        const TCellList& row = *t->Rows[r];
        out += indent + "  row " + std::to_string(r) + " y=" + std::to_string(y) + " h=" + std::to_string(row.RowHeight) +
               "\n";
        int x = t->DrawX;
        for (int i = 0; i < row.Count(); ++i) {
          // An entry that fails this test prints nothing, yet its column still moves x on below,
          // which keeps the later cells in place.
          if (const auto* c = dynamic_cast<const TCellObj*>(row[i]); c && c->FColSpan > 0 && c->FRowSpan > 0) {
            out += indent + "    cell " + std::to_string(i) + (c->FCell->Extra().HtmlId.empty() ? "" : " #" + Narrow(c->FCell->Extra().HtmlId)) + " x=" + std::to_string(x + t->FCellSpacingHorz) +
                   " y=" + std::to_string(y + t->FCellSpacingVert) + " w=" + std::to_string(c->FWd - t->FCellSpacingHorz) +
                   " h=" + std::to_string(c->FHt - t->FCellSpacingVert) + "\n";
            Dump(*c->FCell, indent + "      ", out);
          }
          // With DrawX 10, widths 50 and 30 and a spacing of 2, the cells stand at x=12 and x=62.
          // Columns beyond Widths add nothing.
          if (i < static_cast<int>(t->Widths.size())) x += t->Widths[static_cast<size_t>(i)];
        }
        y += row.RowHeight;
      }
      continue;
    }
    const auto* t = dynamic_cast<const TSection*>(s);
    if (!t) continue;
    for (const ThtLineRec& l : t->Lines) {
      const int width = l.Ln > 0 ? t->FindTextSize(l.Start, l.Ln, true).cx : 0;
      const int height = l.LineHt + l.SpaceBefore + l.SpaceAfter;
      // SpaceBefore 2, LineHt 16 and Descent 4 give a baseline of 14; a line without characters
      // reports 0.
      const int baseline = l.Ln > 0 ? l.SpaceBefore + l.LineHt - l.Descent : 0;
      out += indent + "  line " + std::to_string(l.Start) + "+" + std::to_string(l.Ln) + " x=" + std::to_string(l.LineIndent) +
             " w=" + std::to_string(width) + " h=" + std::to_string(height) + " base=" + std::to_string(baseline) +
             "\n";
    }
  }
}

}  // namespace

// A cell without sections gives an empty string.
std::string DumpLayout(const TCellBasic& cell) {
  std::string out;
  Dump(cell, "", out);
  return out;
}

}  // namespace tidewell::htmlview
