#pragma once

// Builds documents the way the parser will: elements pushed on the document's property stack (with a style
// attribute), text sections fed tokens with source positions, sections added to the document cell.

#include <memory>
#include <string>

#include "htmlview/css/css_parser.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/layout_dump.h"
#include "htmlview/tests/fake_font_provider.h"
#include "htmlview/tests/htmlview_fixture.h"

namespace tidewell::htmlview::test {

// A document with the fake fonts: the default face is 15 pt, that is 20 px: characters 10 px wide, ascent 16,
// descent 4, line height 20.
class DocTest : public HtmlViewTest {
 protected:
  void SetUp() override {
    ResetTextMeasureCache();
    doc = std::make_unique<ThtDocument>();
    doc->SetFonts(u"Arial", u"Courier New", 15, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 0, 0);
  }
  void TearDown() override {
    doc.reset();
    ResetTextMeasureCache();
  }

  // Pushes an element with a style attribute on the document's property stack.
  TProperties& Push(TElemSymb sym, std::u16string_view style = u"") {
    std::unique_ptr<TProperties> styleProps;
    if (!style.empty()) {
      styleProps = std::make_unique<TProperties>(false, 96);
      ParseStyleAttribute(style, *styleProps);
    }
    doc->FPropStack->PushNewProp(sym, styleProps.get(), nullptr, u"");
    return doc->FPropStack->Last();
  }

  // A text section of the top element; its characters get source positions from `source` on.
  std::unique_ptr<TSection> NewSection(const TUrlTarget* url = nullptr) {
    return std::make_unique<TSection>(doc.get(), nullptr, &doc->FPropStack->Last(), url, true);
  }
  void Text(TSection& s, std::u16string_view text, int source = 0) {
    TTokenObj t;
    for (size_t i = 0; i < text.size(); ++i) t.AddUnicodeChar(text[i], source + static_cast<int>(i));
    s.AddTokenObj(t);
  }
  // Adds a section with this text and style to the document; returns it (null when it was dropped).
  TSection* Paragraph(std::u16string_view text, std::u16string_view style = u"") {
    Push(PSy, style);
    auto s = NewSection();
    Text(*s, text, NextSource);
    NextSource += static_cast<int>(text.size()) + 10;
    doc->FPropStack->PopAProp(PSy);
    return AddSection(std::move(s));
  }
  TSection* AddSection(std::unique_ptr<TSection> s) {
    std::unique_ptr<TSectionBase> item = std::move(s);
    return static_cast<TSection*>(doc->Add(item, 0));
  }
  int Layout(int width) {
    int sw = 0, curs = 0;
    return doc->DoLogic(nullptr, 0, width, 0, 0, sw, curs);
  }

  ScopedFakeFonts fonts;
  std::unique_ptr<ThtDocument> doc;
  int NextSource = 0;
};

}  // namespace tidewell::htmlview::test
