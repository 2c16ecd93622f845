// The table branch of the parser: row groups, rows, cells, captions and column specifications. A table keeps
// its bookkeeping on the call stack of its own element, so nested tables each have theirs; cell and caption
// content is read by the body loop with the table stop set, so any table symbol ends a cell.

#include <algorithm>
#include <exception>
#include <string>
#include <unordered_set>
#include <vector>

#include "htmlview/document/table.h"
#include "htmlview/parser/html_parser.h"

namespace tidewell::htmlview {

namespace {

TSymbolSet TableStopSet() {
  TSymbolSet r;
  for (TElemSymb s : {TableEndSy, ColGroupSy, ColSy, CaptionSy, CaptionEndSy, THeadSy, TBodySy, TFootSy, THeadEndSy,
                      TBodyEndSy, TFootEndSy, TRSy, TREndSy, THSy, TDSy, THEndSy, TDEndSy})
    r.set(s);
  return r;
}

std::u16string Lowered(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

ThtAlignmentStyle ReadVAlign(const TAttributeList& attrs, ThtAlignmentStyle def) {
  const TAttribute* a = nullptr;
  if (!attrs.Find(VAlignSy, a)) return def;
  const std::u16string v = Lowered(a->Name);
  if (v == u"top" || v == u"baseline") return aTop;
  if (v == u"middle") return aMiddle;
  if (v == u"bottom") return aBottom;
  return def;
}

// Column occupancy of a table with column specifications: the slots of the row being read, "o" free, "x"
// taken. A cell takes the free slots from its column on (its column span shrinks to the free run it finds), in
// its own row and in every row its row span reaches. Only the row being read is held: the cells spanning into
// the rows below take their slots there as each of those rows is reached, in the order the cells came, so a
// row span of 65,534 over 10,000 specified columns costs nothing for rows that never come.
class TCellManager {
 public:
  explicit TCellManager(THtmlTable* table) : Table(table) {}
  int FindColNum(int row) {
    Seek(row);
    const size_t p = Row.find('o');
    return p == std::string::npos ? -1 : static_cast<int>(p);
  }
  void AddCell(int row, TCellObj& cell) {
    Seek(row);
    const size_t col = Row.find('o');
    if (col == std::string::npos) return;
    TSpan span{&cell, col, cell.FColSpan, row + cell.FRowSpan - 1};
    Take(span);
    if (span.LastRow > row) Spans.push_back(span);
  }
  // A row left out of the table (display none): its cells go, the slots they keep below stay taken. Their
  // spans are the last ones noted.
  void Forget(const TCellList& row) {
    std::unordered_set<const TCellObjBase*> cells;
    for (const auto& e : row.Items) cells.insert(e.get());
    for (auto s = Spans.rbegin(); s != Spans.rend() && cells.count(s->Cell); ++s) s->Cell = nullptr;
  }

 private:
  struct TSpan {
    TCellObj* Cell;  // none once its row was left out
    size_t Col;
    int ColSpan;
    int LastRow;
  };
  // Rows are read top to bottom (a row may be asked for again, never an earlier one).
  void Seek(int row) {
    if (row == RowIndex) return;
    RowIndex = row;
    Row.assign(Table->FColSpecs.size(), 'o');
    std::erase_if(Spans, [row](const TSpan& s) { return s.LastRow < row; });
    for (TSpan& s : Spans) Take(s);
  }
  void Take(TSpan& s) {
    int marked = 0;
    for (size_t c = s.Col; c < Row.size() && marked < s.ColSpan && Row[c] == 'o'; ++c, ++marked) Row[c] = 'x';
    if (marked < s.ColSpan) s.ColSpan = std::max(1, marked);
    if (s.Cell) s.Cell->FColSpan = s.ColSpan;
  }
  THtmlTable* Table;
  int RowIndex = -1;
  std::string Row;
  std::vector<TSpan> Spans;
};

}  // namespace

struct THtmlParser::TTableState {
  TCellBasic* OuterCell = nullptr;
  bool SavedNoBreak = false;
  int SavedListLevel = 0;
  TTableBlock* Block = nullptr;  // owned by Holder until added
  std::unique_ptr<TTableBlock> BlockHolder;
  std::unique_ptr<TTableAndCaptionBlock> Combined;
  std::unique_ptr<TBlock> CaptionHolder;
  TBlock* Caption = nullptr;
  bool CaptionOnTop = true;
  // The foot's rows go after all others wherever the foot is written, so they have an occupancy of their own:
  // a row span in a foot written before the body reaches the foot's next rows, not the body's.
  std::unique_ptr<TCellManager> Manager, FootManager;
  bool ColumnsAllowed = true;
  std::vector<std::unique_ptr<TCellList>> FooterRows;
  std::unique_ptr<TCellList> Row;
  TRowType RowType = TBody;
  ThtDisplayStyle RowDisplay = pdUnassigned;
  ThtAlignmentStyle RowVAlign = aMiddle;
  int RowStackLevel = 0;
  int GroupStackLevel = 9999999;
  std::unique_ptr<TCellObj> Cell;
  // Inline elements left open by content outside any cell (a bold tag before the first row), bottom first:
  // that content goes in front of the table and they go on after it, but the table's parts start from the
  // table's own style, so they stay off the stack until the table ends.
  std::vector<std::unique_ptr<TProperties>> Outside;
  THtmlTable* Table() const { return Block->Table; }
  // The occupancy of the rows being read and the number of the open row in it.
  TCellManager* Occupancy() const { return RowType == TFoot ? FootManager.get() : Manager.get(); }
  int RowNumber() const { return static_cast<int>(RowType == TFoot ? FooterRows.size() : Table()->Rows.size()); }
};

namespace {

void PopDownTo(THtmlPropStack& stack, int level) {
  while (stack.Count() - 1 > level && stack.Count() >= 2) stack.PopProp();
}

}  // namespace

void THtmlParser::DoTable() {
  if (TableLevel >= kMaxTableNesting) {
    Next();  // the table tag is ignored; its content joins the enclosing cell
    return;
  }
  ++TableLevel;
  struct LevelGuard {
    int& level;
    ~LevelGuard() { --level; }
  } levelGuard{TableLevel};

  TTableState t;
  EndLink();
  CloseSection();
  t.SavedNoBreak = NoBreak();
  t.SavedListLevel = ListLevel;
  t.OuterCell = SectionList;
  SectionList = nullptr;
  ThtJustify inherited = NoJustify;
  {
    const TPropValue& ta = Top().Props[TextAlign];
    if (VarIsStr(ta) && VarStr(ta) == u"center")
      inherited = Centered;
    else if (VarIsStr(ta) && VarStr(ta) == u"right")
      inherited = Right;
  }
  PushElement(TableSy);
  THtmlPropStack& stack = *FDoc->FPropStack;
  t.BlockHolder = std::make_unique<TTableBlock>(t.OuterCell, &FTok->Attributes, &Top(), TableLevel);
  t.Block = t.BlockHolder.get();
  if (t.Block->Justify != Centered && t.Block->FFloating != aLeft && t.Block->FFloating != aRight)
    t.Block->Justify = inherited;
  t.Combined = std::make_unique<TTableAndCaptionBlock>(t.OuterCell, &FTok->Attributes, &Top(), t.Block);
  const TSymbolSet stop = TableStopSet();

  Next();
  // A page that breaks off with an error inside the table (a comment still open at its end) keeps the table
  // as far as it was read, as the rest of the document keeps what was built; the error goes on once the table
  // is in place, so that no section is left in a cell of a table that would be gone.
  std::exception_ptr failed;
  try {
    while (true) {
      const TElemSymb s = Sy();
      if (s == EofSy || s == TableEndSy || s == CaptionEndSy) break;
      if (s == ColGroupSy || s == ColSy) {
        DoColSpecs(t);
        if (!t.Manager && !t.Table()->FColSpecs.empty()) {
          t.Manager = std::make_unique<TCellManager>(t.Table());
          t.FootManager = std::make_unique<TCellManager>(t.Table());
        }
      } else if (s == CaptionSy) {
        DoCaption(t);
      } else if (s == THeadSy || s == TBodySy || s == TFootSy || s == THeadEndSy || s == TBodyEndSy ||
                 s == TFootEndSy) {
        DoRowGroup(t);
      } else if (s == TRSy) {
        DoRowStart(t);
      } else if (s == TREndSy) {
        FinishRow(t);
        Next();
      } else if (s == THSy || s == TDSy) {
        DoCell(t);
      } else if (s == THEndSy || s == TDEndSy) {
        FinishCell(t);
        Next();
      } else if ((s == StringSy && FTok->LCToken.Count() == 1 && FTok->LCToken.S() == u" ") || s == CommandSy) {
        Next();
      } else {
        // Content outside any cell is shown in front of the table.
        TCellBasic* saved = SectionList;
        SectionList = t.OuterCell;
        const int level = stack.Count() - 1;
        DoBody(stop);
        CloseSection();
        SectionList = saved;
        for (int i = level + 1; i < stack.Count();) {
          t.Outside.push_back(stack.Take(i));
          // A bordered one frames the text in front of the table and goes on after it, but not round the
          // cells, the caption or the rows, which it does not hold.
          if (const TProperties& p = *t.Outside.back(); p.HasBorderStyle()) {
            t.Block->BreakInline(p.ID);
            t.Combined->BreakInline(p.ID);
          }
        }
      }
    }
  } catch (...) {
    failed = std::current_exception();
    // The open section belongs to the list it was started in (a cell, the caption or the cell in front).
    if (SectionList)
      CloseSection();
    else
      Section.reset();
  }
  EndLink();
  FinishCell(t);
  FinishRow(t);
  if (t.GroupStackLevel < stack.Count()) PopDownTo(stack, t.GroupStackLevel);
  for (auto& r : t.FooterRows) t.Table()->Rows.push_back(std::move(r));
  t.FooterRows.clear();
  SectionList = t.OuterCell;
  if (t.Caption) {
    t.Combined->TopCaption = t.CaptionOnTop;
    t.Combined->SetCaptionBlock(t.Caption);
    std::unique_ptr<TSectionBase> cap = std::move(t.CaptionHolder);
    std::unique_ptr<TSectionBase> tab = std::move(t.BlockHolder);
    TCellBasic* inner = t.Combined->MyCell.get();
    tab->FOwnerCell = inner;
    tab->FOwnerBlock = t.Combined.get();
    if (t.CaptionOnTop) {
      inner->Add(cap, FTok->TagIndex);
      inner->Add(tab, FTok->TagIndex);
    } else {
      inner->Add(tab, FTok->TagIndex);
      inner->Add(cap, FTok->TagIndex);
    }
    std::unique_ptr<TSectionBase> combined = std::move(t.Combined);
    SectionList->Add(combined, FTok->TagIndex);
  } else {
    t.Combined->CancelUsage();
    t.Combined.reset();
    std::unique_ptr<TSectionBase> tab = std::move(t.BlockHolder);
    SectionList->Add(tab, FTok->TagIndex);
  }
  PopElement(TableSy);
  // The elements left open outside the cells take their style from what encloses the table.
  for (auto& p : t.Outside) {
    stack.Add(std::move(p));
    const int i = stack.Count() - 1;
    if (FDoc->Styles) stack[i].Update(stack[i - 1], *FDoc->Styles, i);
  }
  SetNoBreak(t.SavedNoBreak);
  ListLevel = t.SavedListLevel;
  if (failed) std::rethrow_exception(failed);
  Next();
}

void THtmlParser::DoColSpecs(TTableState& t) {
  struct Group {
    TSpecWidth Width;
    ThtAlignmentStyle VAlign = aNone;
    std::u16string Align;
    int Span = 1;
  };
  auto read = [&](Group& g) {
    const TAttributeList& attrs = FTok->Attributes;
    for (int i = 0; i < attrs.Count(); ++i) {
      const TAttribute& a = attrs[i];
      const std::u16string v = Lowered(a.Name);
      switch (a.Which) {
        case AlignSy:
          // The words for the middle become the one text alignment knows, as a cell's own ALIGN does.
          if (v == u"middle" || v == u"center" || v == u"absmiddle")
            g.Align = u"center";
          else if (v == u"left" || v == u"right" || v == u"justify")
            g.Align = v;
          break;
        case SpanAttrSy:
          g.Span = a.Value > 0 ? a.Value : 1;
          break;
        case VAlignSy:
          if (v == u"top")
            g.VAlign = aTop;
          else if (v == u"middle" || v == u"center" || v == u"absmiddle")
            g.VAlign = aMiddle;
          else if (v == u"baseline")
            g.VAlign = aBaseline;
          else if (v == u"bottom")
            g.VAlign = aBottom;
          break;
        case WidthSy:
          if (a.Name.find(u'%') != std::u16string::npos)
            g.Width = {std::clamp(a.Value, 0, 100) * 10, wtPercent};
          else if (a.Name.find(u'*') != std::u16string::npos)
            g.Width = {a.Value, wtRelative};
          else
            g.Width = {a.Value, wtAbsolute};
          break;
        default:
          break;
      }
    }
  };
  Group group;
  bool isGroup = false, hadCol = false;
  if (Sy() == ColGroupSy) {
    isGroup = true;
    if (t.ColumnsAllowed) read(group);
    FTok->SkipWhiteSpace();
    Next();
  }
  while (Sy() == ColSy) {
    hadCol = true;
    if (t.ColumnsAllowed) {
      Group col = group;
      col.Span = 1;
      read(col);
      t.Table()->DoColumns(col.Span, col.Width, col.VAlign, col.Align);
    }
    FTok->SkipWhiteSpace();
    Next();
  }
  if (isGroup && !hadCol && t.ColumnsAllowed) t.Table()->DoColumns(group.Span, group.Width, group.VAlign, group.Align);
  if (Sy() == ColGroupEndSy) Next();
}

void THtmlParser::DoCaption(TTableState& t) {
  EndLink();
  SetNoBreak(false);
  FinishCell(t);
  THtmlPropStack& stack = *FDoc->FPropStack;
  // What a cell left open ends with the cell; the open row stays.
  if (t.Row) PopDownTo(stack, t.RowStackLevel + 1);
  const int level = stack.Count() - 1;
  PushElement(CaptionSy);
  // The caption's side: a caption-side its own style gives, else its ALIGN attribute, else one it inherits.
  const TPropValue& side = Top().Props[piCaptionSide];
  const bool sideGiven = VarIsStr(side) && (VarStr(side) == u"top" || VarStr(side) == u"bottom");
  const TAttribute* a = nullptr;
  if (sideGiven && Top().Originals[piCaptionSide])
    t.CaptionOnTop = VarStr(side) == u"top";
  else if (FTok->Attributes.Find(AlignSy, a))
    t.CaptionOnTop = Lowered(a->Name) != u"bottom";
  else if (sideGiven)
    t.CaptionOnTop = VarStr(side) == u"top";
  if (!t.Caption) {
    t.CaptionHolder = std::make_unique<TBlock>(t.OuterCell, &FTok->Attributes, &Top());
    // The caption stands in the table's block, as it will once the table is put together (and as a copy of it
    // does): what it holds finds the table above it, so a hidden table hides its links and controls too.
    t.CaptionHolder->FOwnerBlock = t.Combined.get();
    t.Caption = t.CaptionHolder.get();
  }
  SectionList = t.Caption->MyCell.get();
  Next();
  DoBody(TableStopSet());
  CloseSection();
  // Inline elements left open in the caption end with it, as they do at a cell's end: the text after the
  // table does not take their style. Each goes by its own symbol, so an open inline border is closed too.
  while (stack.Count() - 1 > level && Top().PropSym != CaptionSy) PopElement(static_cast<TElemSymb>(Top().PropSym));
  PopElement(CaptionSy);
  Section.reset();
  SectionList = nullptr;
  if (Sy() == CaptionEndSy) Next();
}

void THtmlParser::DoRowGroup(TTableState& t) {
  THtmlPropStack& stack = *FDoc->FPropStack;
  const TElemSymb s = Sy();
  FinishRow(t);
  if (t.GroupStackLevel < stack.Count()) PopDownTo(stack, t.GroupStackLevel);
  t.GroupStackLevel = stack.Count() - 1;
  if (s == THeadSy) {
    if (!t.Table()->Rows.empty()) {
      t.RowType = TBody;  // a head after rows is read as a body group
    } else {
      t.RowType = THead;
      PushElement(THeadSy);
    }
  } else if (s == TBodySy) {
    t.RowType = TBody;
    PushElement(TBodySy);
  } else if (s == TFootSy) {
    t.RowType = TFoot;
    PushElement(TFootSy);
  } else {
    t.RowType = TBody;
  }
  Next();
}

// Rows of a table mostly have as many cells as the row before: room for them at once spares growing the list
// cell by cell.
void THtmlParser::ReserveLikeLastRow(TTableState& t) {
  const auto& rows = t.Table()->Rows;
  if (!rows.empty()) t.Row->Items.reserve(rows.back()->Items.size());
}

void THtmlParser::DoRowStart(TTableState& t) {
  FinishRow(t);
  t.RowStackLevel = FDoc->FPropStack->Count() - 1;
  PushElement(TRSy);
  t.RowDisplay = Top().Display();
  ApplyAlign();
  t.Row = std::make_unique<TCellList>(&FTok->Attributes, &Top());
  ReserveLikeLastRow(t);
  t.RowVAlign = ReadVAlign(FTok->Attributes, aMiddle);
  Next();
}

void THtmlParser::DoCell(TTableState& t) {
  THtmlPropStack& stack = *FDoc->FPropStack;
  const TElemSymb s = Sy();
  t.ColumnsAllowed = false;
  EndLink();
  ListLevel = 0;
  if (t.Row) {
    FinishCell(t);
    PopDownTo(stack, t.RowStackLevel + 1);
  } else {
    t.RowVAlign = aMiddle;
    t.RowStackLevel = stack.Count() - 1;
    FDoc->FPropStack->PushNewProp(TRSy, nullptr, nullptr, u"");
    t.Row = std::make_unique<TCellList>(nullptr, &Top());
    ReserveLikeLastRow(t);
    t.RowDisplay = Top().Display();
  }
  PushElement(s);
  TProperties& p = Top();
  ThtAlignmentStyle vAlign = ReadVAlign(FTok->Attributes, t.RowVAlign);
  THtmlTable* table = t.Table();
  if (TCellManager* manager = t.Occupancy()) {
    const int col = manager->FindColNum(t.RowNumber());
    if (col >= 0 && col < static_cast<int>(table->FColSpecs.size())) {
      const TColSpec& colSpec = *table->FColSpecs[static_cast<size_t>(col)];
      if (!colSpec.FAlign.empty()) p.Assign(TPropValue(colSpec.FAlign), TextAlign);
      if (colSpec.FVAlign != aNone) vAlign = colSpec.FVAlign;
    }
  }
  ApplyAlign();
  {
    const TPropValue& ta = p.Props[TextAlign];
    if (VarIsStr(ta) && VarStr(ta) == u"none") {
      p.Props[TextAlign] = TPropValue(std::u16string(s == THSy ? u"center" : u"left"));
    }
  }
  // The table's rules become default border styles of the cell.
  static constexpr int kH[2] = {BorderTopStyle, BorderBottomStyle};
  static constexpr int kV[2] = {BorderLeftStyle, BorderRightStyle};
  if (table->Rules == trRows || table->Rules == trCols) {
    const bool rows = table->Rules == trRows;
    for (int i : kH) p.SetPropertyDefault(i, TPropValue(int64_t{rows ? bssSolid : bssNone}));
    for (int i : kV) p.SetPropertyDefault(i, TPropValue(int64_t{rows ? bssNone : bssSolid}));
  } else if (table->Rules == trAll) {
    for (int i = BorderTopStyle; i <= BorderLeftStyle; ++i) {
      ThtBorderStyle bs = bssNone;
      const bool given = t.Block->FProperties && t.Block->FProperties->GetBorderStyle(i, bs);
      if (!given)
        bs = bssInset;
      else if (bs == bssInset)
        bs = bssOutset;
      else if (bs == bssOutset)
        bs = bssInset;
      p.SetPropertyDefault(i, TPropValue(int64_t{bs}));
    }
  }
  for (int i = BorderTopWidth; i <= BorderLeftWidth; ++i)
    p.SetPropertyDefault(i, TPropValue(int64_t{table->BorderWidth > 0 ? 1 : 3}));
  for (int i = BorderTopColor; i <= BorderLeftColor; ++i)
    p.SetPropertyDefault(i, TPropValue(int64_t{table->BorderColor}));

  t.Cell = std::make_unique<TCellObj>(t.Block, vAlign, &FTok->Attributes, &p);
  SectionList = t.Cell->FCell;
  const TAttribute* a = nullptr;
  if (t.Cell->FSpecWd.VType == wtAbsolute)
    SetNoBreak(false);
  else
    SetNoBreak(FTok->Attributes.Find(NoWrapSy, a) ||
               (VarIsStr(p.Props[piWhiteSpace]) && VarStr(p.Props[piWhiteSpace]) == u"nowrap"));
  NewSection(true, true);
  FTok->SkipWhiteSpace();
  Next();
  DoBody(TableStopSet());
}

void THtmlParser::FinishCell(TTableState& t) {
  if (t.Row) {
    CloseSection();
    Section.reset();
    if (t.Cell && SectionList == t.Cell->FCell) {
      CheckLastBottomMargin(*t.Cell->FCell);
      TCellObj* cell = t.Cell.get();
      t.Row->Add(std::move(t.Cell));
      if (TCellManager* manager = t.Occupancy()) manager->AddCell(t.RowNumber(), *cell);
    }
  }
  t.Cell.reset();
  SectionList = nullptr;
}

void THtmlParser::FinishRow(TTableState& t) {
  EndLink();
  if (!t.Row) return;
  FinishCell(t);
  if (t.RowDisplay == pdNone) {
    if (TCellManager* manager = t.Occupancy()) manager->Forget(*t.Row);
    t.Row.reset();
  } else {
    t.Row->RowType = t.RowType;
    if (t.RowType == TFoot)
      t.FooterRows.push_back(std::move(t.Row));
    else
      t.Table()->Rows.push_back(std::move(t.Row));
  }
  PopDownTo(*FDoc->FPropStack, t.RowStackLevel);
}

}  // namespace tidewell::htmlview
