// Copies of a document (print copies, drawing into a foreign canvas): every kind of node copies itself, the copy
// lays out exactly as its source, and laying out or destroying the copy leaves the source alone.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "htmlview/document/special_blocks.h"
#include "htmlview/document/tests/table_test_support.h"

namespace tidewell::htmlview {
namespace {

class DocumentCopyTest : public test::TableTest {};

const char16_t kPage[] =
    u"<h2>Title</h2><p>text <b>bold</b> and more text that wraps</p>"
    u"<ul><li>one<li>two<ol start=3><li>three</ol></ul><hr width=50%>"
    u"<fieldset><legend>Legend</legend>inside</fieldset>"
    u"<pre>line 1\r\nline 2</pre>"
    u"<div style='float:left;width:50px;border:2px solid red'>float</div><div style='position:relative;left:5px'>rel</div>"
    u"<table border=1 id=t><caption>Cap</caption><thead><tr><th>h1<th>h2</thead>"
    u"<tr><td bgcolor=red>a<td rowspan=2>b<tr><td colspan=1><table><tr><td>n1<td>n2</table></table>"
    u"<p style='margin-top:10%'>after</p>";

TEST_F(DocumentCopyTest, ACopyLaysOutAsItsSourceAndLeavesItAlone) {
  Parse(kPage);
  const int sourceHeight = Layout(400);
  const std::string source = DumpLayout(*doc);
  ASSERT_NE(source.find("fieldset"), std::string::npos);
  ASSERT_NE(source.find("table"), std::string::npos);

  std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
  EXPECT_TRUE(copy->IsCopyDoc);
  int sw = 0, curs = 0;
  const int height = copy->DoLogic(nullptr, 0, 400, 0, 0, sw, curs);
  EXPECT_EQ(DumpLayout(*copy), source);
  EXPECT_EQ(height, sourceHeight);
  EXPECT_EQ(curs, doc->Len);

  // Narrower: the copy changes, the source keeps its layout.
  sw = curs = 0;
  copy->DoLogic(nullptr, 0, 200, 0, 0, sw, curs);
  EXPECT_NE(DumpLayout(*copy), source);
  EXPECT_EQ(DumpLayout(*doc), source);

  // The copy shares properties and attributes with the source and frees none of them.
  auto* srcBody = dynamic_cast<TBlock*>((*doc)[0]);
  auto* copyBody = dynamic_cast<TBlock*>((*copy)[0]);
  ASSERT_TRUE(srcBody && copyBody);
  EXPECT_EQ(copyBody->Properties(), srcBody->Properties());
  EXPECT_NE(dynamic_cast<TBodyBlock*>(copyBody), nullptr);
  copy.reset();
  Layout(400);
  EXPECT_EQ(DumpLayout(*doc), source);
}

TEST_F(DocumentCopyTest, KindsAndLinksBetweenNodesSurviveTheCopy) {
  Parse(kPage);
  Layout(400);
  std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
  // Rules keep their line, tables their owner block, caption blocks their two parts.
  std::vector<TTableBlock*> tables;
  Collect(*copy, tables);
  ASSERT_EQ(tables.size(), 2u);
  for (TTableBlock* tb : tables) {
    ASSERT_NE(tb->Table, nullptr);
    EXPECT_EQ(tb->Table->FOwnerTableBlock, tb);
    EXPECT_EQ(tb->Table->FDocument, copy.get());
    EXPECT_NE(tb->Table->TablePartRec, nullptr);  // only copies print in parts
  }
  EXPECT_EQ(Tables()[0]->Table->TablePartRec, nullptr);
  std::function<void(const TCellBasic&)> walk = [&](const TCellBasic& cell) {
    for (TSectionBase* s : cell) {
      EXPECT_EQ(s->FDocument, copy.get());
      if (auto* hr = dynamic_cast<THRBlock*>(s)) {
        ASSERT_NE(hr->MyHRule, nullptr);
        EXPECT_EQ(hr->MyHRule, (*hr->MyCell)[0]);
      }
      if (auto* tc = dynamic_cast<TTableAndCaptionBlock*>(s)) {
        ASSERT_TRUE(tc->TableBlock && tc->CaptionBlock());
        EXPECT_NE(static_cast<TBlock*>(tc->TableBlock), tc->CaptionBlock());
        EXPECT_TRUE(tc->TableBlock->HasCaption);
      }
      if (auto* f = dynamic_cast<TFieldsetBlock*>(s)) {
        EXPECT_EQ(f->FLegend->Count(), 1);
      }
      if (auto* b = dynamic_cast<TBlock*>(s)) {
        EXPECT_EQ(b->MyCell->FDocument, copy.get());
        walk(*b->MyCell);
      }
    }
  };
  walk(*copy);
}

TEST_F(DocumentCopyTest, CellBackgroundsAreCopiedOnlyWhenTableBackgroundsPrint) {
  Parse(u"<table bgcolor=blue><tr><td bgcolor=red>a<td>b</table>");
  Layout(300);
  for (bool print : {false, true}) {
    doc->PrintTableBackground = print;
    std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
    std::vector<TTableBlock*> tables;
    Collect(*copy, tables);
    ASSERT_EQ(tables.size(), 1u);
    const THtmlTable& t = *tables[0]->Table;
    EXPECT_EQ(t.FBkGnd, print);
    EXPECT_EQ(t.Rows[0]->Items[0]->Cell()->BkGnd, print);
    if (print) {
      EXPECT_EQ(t.Rows[0]->Items[0]->Cell()->BkColor, 0x0000FFu);
    }
  }
}

// A cell class of its own: it adds a label, copies itself as its own class and hands the label over where the
// copy takes the cell's fields.
class TLabelledCell : public TCellObj {
 public:
  TLabelledCell(TBlockBase* ownerBlock, const TCellObj& source) : TCellObj(ownerBlock, source) {}
  std::unique_ptr<TCellObjBase> Clone(TBlockBase* ownerBlock) const override {
    auto copy = std::make_unique<TLabelledCell>(ownerBlock, *this);
    AssignTo(*copy);
    return copy;
  }
  void AssignTo(TCellObjBase& destin) const override {
    ++Assigned;
    TCellObj::AssignTo(destin);
    if (auto* d = dynamic_cast<TLabelledCell*>(&destin)) d->Label = Label;
  }
  std::string Label;
  mutable int Assigned = 0;
};

TEST_F(DocumentCopyTest, ACellClassOfItsOwnIsCopiedThroughItsOwnSteps) {
  Parse(u"<table border=1 cellpadding=3><tr><td style='width:60px;padding-left:7px'>a<td rowspan=2>b"
        u"<tr><td colspan=1 style='height:40px'>c</table>");
  // The source's first cell is replaced by one of the class of its own, made from it by the same steps.
  std::unique_ptr<TCellObjBase>& slot = Tables()[0]->Table->Rows[0]->Items[0];
  TCellObj* plain = slot->AsCellObj();
  ASSERT_NE(plain, nullptr);
  auto labelled = std::make_unique<TLabelledCell>(plain->FCell->FOwnerBlock, *plain);
  plain->AssignTo(*labelled);
  labelled->Label = "first";
  TLabelledCell* source = labelled.get();
  slot = std::move(labelled);
  Layout(300);
  const std::string layout = DumpLayout(*doc);
  ASSERT_GT(source->FWd, 0);

  std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
  EXPECT_EQ(source->Assigned, 1);
  std::vector<TTableBlock*> tables;
  Collect(*copy, tables);
  ASSERT_EQ(tables.size(), 1u);
  auto* copied = dynamic_cast<TLabelledCell*>(tables[0]->Table->Rows[0]->Items[0].get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->Label, "first");
  // The fields the plain cell hands over came along: spans, paddings, width and height settings, placeholders.
  EXPECT_EQ(copied->FHzSpace, source->FHzSpace);
  EXPECT_EQ(copied->FPad[0], 7);
  EXPECT_EQ(copied->FWd, source->FWd);
  EXPECT_EQ(tables[0]->Table->Rows[1]->Items[1]->FColSpan, 0);
  int sw = 0, curs = 0;
  copy->DoLogic(nullptr, 0, 300, 0, 0, sw, curs);
  EXPECT_EQ(DumpLayout(*copy), layout);
}

}  // namespace
}  // namespace tidewell::htmlview
