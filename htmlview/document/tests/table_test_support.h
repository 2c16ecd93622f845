#pragma once

// Tables for tests: pages parsed into the fake-font document, the tables found in the tree, the grid of cell
// texts row by row, and a content box with injected minimum and maximum widths.

#include <algorithm>
#include <string>
#include <vector>

#include "htmlview/document/table.h"
#include "htmlview/document/tests/doc_builder.h"
#include "htmlview/parser/html_parser.h"

namespace tidewell::htmlview::test {

// A section that answers fixed minimum and maximum widths and lays out to a fixed height.
class TFixedBox : public TSectionBase {
 public:
  TFixedBox(TCellBasic* parent, int min, int max, int height)
      : TSectionBase(parent, nullptr, nullptr), Min(min), Max(max), Height(height) {}
  void MinMaxWidth(ICanvas*, int& min, int& max, int, int) override {
    min = Min;
    max = Max;
  }
  int DrawLogic1(ICanvas*, int x, int y, int, int, int aWidth, int aHeight, int, TIndentManager*, int& maxWidth,
                 int&) override {
    AvailableHeights.push_back(aHeight);
    if (FillAvailable) Height = std::max(Height, aHeight);
    YDraw = DrawTop = ContentTop = y;
    ContentBot = DrawBot = y + Height;
    SectionHeight = DrawHeight = Height;
    DrawRect = {x, y, x + aWidth, y + Height};
    LaidOutWidth = aWidth;
    maxWidth = Min;
    ++Layouts;
    return Height;
  }
  int Min, Max, Height;
  // Grows to the available height it is laid out with (as content of a percentage height does).
  bool FillAvailable = false;
  std::vector<int> AvailableHeights;  // of every layout, in order
  int LaidOutWidth = -1;
  int Layouts = 0;
};

class TableTest : public DocTest {
 protected:
  void Parse(std::u16string_view html) {
    buffer = TBuffer::CreateFromText(html, 1252, u"test.htm");
    THtmlParser parser(*buffer);
    parser.ParseHtml(*doc);
  }
  static void Collect(const TCellBasic& cell, std::vector<TTableBlock*>& out) {
    for (TSectionBase* s : cell) {
      if (auto* tb = dynamic_cast<TTableBlock*>(s)) {
        out.push_back(tb);
        for (auto& row : tb->Table->Rows)
          for (auto& e : row->Items)
            if (e->Cell()) Collect(*e->Cell(), out);
      } else if (auto* b = dynamic_cast<TBlock*>(s)) {
        Collect(*b->MyCell, out);
      }
    }
  }
  std::vector<TTableBlock*> Tables() {
    std::vector<TTableBlock*> out;
    Collect(*doc, out);
    return out;
  }
  THtmlTable& Table(size_t i = 0) {
    auto t = Tables();
    if (i >= t.size()) throw std::runtime_error("no such table");
    return *t[i]->Table;
  }
  static std::string CellText(const TCellBasic& cell) {
    std::string out;
    for (TSectionBase* s : cell) {
      if (auto* t = dynamic_cast<TSection*>(s)) {
        std::u16string text = t->BuffS;
        while (!text.empty() && (text.back() == u' ' || text.back() == 0xA0)) text.pop_back();
        if (!out.empty() && !text.empty()) out += " ";
        out += Utf8(text);
      } else if (dynamic_cast<TTableBlock*>(s)) {
        out += out.empty() ? "[table]" : " [table]";
      } else if (auto* b = dynamic_cast<TBlock*>(s)) {
        const std::string inner = CellText(*b->MyCell);
        if (!out.empty() && !inner.empty()) out += " ";
        out += inner;
      }
    }
    return out;
  }
  // Rows separated by newlines, real cells by "|"; placeholders are left out.
  static std::string Grid(const THtmlTable& t) {
    std::string out;
    for (auto& row : t.Rows) {
      std::string line;
      bool first = true;
      for (auto& e : row->Items) {
        if (!e->Cell()) continue;
        if (!first) line += "|";
        first = false;
        line += CellText(*e->Cell());
      }
      out += line + "\n";
    }
    return out;
  }
  std::unique_ptr<TBuffer> buffer;
};

}  // namespace tidewell::htmlview::test
