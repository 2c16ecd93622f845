#pragma once

// The upper half of the HTML parser: turns the tokenizer's symbols into the document tree. There is no element
// stack: each construct loops over symbols until its own end tag or a symbol of the stop set its caller handed
// down, and whatever ends one construct is seen by the enclosing one, so implicit ends and mis-nested markup
// resolve themselves. Each element's properties are pushed on the document's property stack while it is open,
// so every node is created with the properties in force.
//
// Deep nesting is bounded: beyond kMaxOpenLevels open constructs further start tags are ignored and their
// content joins the enclosing element, so hostile input cannot exhaust the call stack.

#include <bitset>
#include <functional>
#include <memory>

#include "htmlview/css/css_parser.h"
#include "htmlview/document/block.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/parser/form_builder.h"
#include "htmlview/parser/html_tokenizer.h"

namespace tidewell::htmlview {

using TSymbolSet = std::bitset<200>;

// The host's hooks for the head elements. meta: http-equiv, name, content (a meta with only a charset gives
// "content-type" and the charset); link: rel, rev, href (raised for every link element, after a style sheet
// it names was read); bgsound: src, loop count (1 when not given), terminate.
using TMetaType =
    std::function<void(const std::u16string& httpEq, const std::u16string& name, const std::u16string& content)>;
using TLinkType = std::function<void(const std::u16string& rel, const std::u16string& rev, const std::u16string& href)>;
using TSoundType = std::function<void(const std::u16string& src, int loop, bool terminate)>;

class THtmlParser : public IHtmlParserContext {
 public:
  static constexpr int kMaxOpenLevels = 200;

  explicit THtmlParser(TBuffer& doc);
  ~THtmlParser() override;

  // Builds `document` from the buffer. An ordinary exception inside the build ends it quietly with what was
  // built so far.
  void ParseHtml(ThtDocument& document);
  // The same with the host's hooks (each may be empty).
  void ParseHtml(ThtDocument& document, TIncludeType includeEvent, TSoundType soundEvent, TMetaType metaEvent,
                 TLinkType linkEvent, ThtMediaQueryEvent matchMediaQuery);
  // True for quirks mode (no DOCTYPE, or one that asks for it), from the buffer's start; the reading position
  // is kept, so the same buffer is parsed afterwards.
  bool ShouldUseQuirksMode();

  // The viewer's margins, taken by the body element (clamped to 0..200 when set by attributes).
  int MarginWidth = 0;
  int MarginHeight = 0;
  int BaseFontSize = 3;
  int ListLevel = 0;
  int TableLevel = 0;
  // The document is XHTML: set by the host before ParseHtml for a document it knows to be XHTML (its XML
  // declaration's encoding then holds from the first character), and by an XML declaration met in the text.
  bool IsXHTML = false;
  // Text is not to wrap (inside nobr); the document's no-break state, which the text sections read, follows
  // it both ways.
  bool NoBreak() const { return FNoBreak; }
  void SetNoBreak(bool value);
  // Receives forms, form controls and object tags (html_parser_forms.cpp); none: their content is read and
  // nothing is created.
  IHtmlFormBuilder* FormBuilder = nullptr;

  // Frame sets of the buffer, for a frame viewer: the frame set tags are handed to `frames` into `frameSet`.
  // The head's meta elements go to `metaEvent` (when given, it replaces MetaEvent).
  void ParseFrame(IFrameSetBuilder& frames, void* frameSet, const std::u16string& fName, TMetaType metaEvent = nullptr);
  // True when the buffer is a frame-set document (a frameset tag before any body content).
  bool IsFrame();

  // The host's hooks for the head elements, each called only when set.
  TMetaType MetaEvent;
  TLinkType LinkEvent;
  TSoundType SoundEvent;
  // script: name, content type (type, else language), src, the script's text.
  std::function<void(const std::u16string& name, const std::u16string& contentType, const std::u16string& src,
                     const std::u16string& script)>
      ScriptEvent;
  // A linked style sheet: the host may rewrite the URL, answers a buffer over the sheet (or none) and the path
  // that relative URLs inside it are taken against; StreamRequested is told afterwards in every case.
  std::function<std::unique_ptr<TBuffer>(std::u16string& url, std::u16string& path)> StreamRequest;
  std::function<void(const std::u16string& url)> StreamRequested;
  // An include comment ("<!--#command name=value ...-->"): the host may answer a buffer to read in its place.
  TIncludeType IncludeEvent;
  // Decides the media queries of style sheets (media attributes of style and link elements, @media rules);
  // none: a query applies by its media type alone.
  ThtMediaQueryEvent MatchMediaQuery;

  // What the head gave: the title text and the base element's href and target.
  std::u16string Title() const { return FTok ? FTok->GetTitle() : std::u16string(); }
  const std::u16string& Base() const { return FBase; }
  const std::u16string& BaseTarget() const { return FBaseTarget; }
  // Taken from the document when a build starts.
  bool UseQuirksMode() const { return FUseQuirksMode; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  // The document's property stack while a build runs; none otherwise.
  THtmlPropStack* PropStack() const { return FDoc ? FDoc->FPropStack.get() : nullptr; }

  // Plain-text mode: the whole buffer as preformatted text, "<" as a character, a section per line.
  void ParseText(ThtDocument& document);

 // IHtmlParserContext
  int SIndex() const override;
  void SetSIndex(int value) override;
  int CodePage() const override;
  void SetCodePage(int value) override;
  void AddIdName(const std::u16string& id, int sourceIndex) override;
  bool HasDocument() const override { return true; }
  // Reading reports its progress up to the document's starting figure for the layout (75 in a viewer).
  int ProgressStart() const override;

 private:
  TElemSymb Sy() const { return FTok->Sy; }
  // The next symbol; while FResume is set, where the reader stood before it is kept there.
  void Next() {
    if (FResume) *FResume = FTok->SaveState();
    FTok->Next();
  }
  void PushElement(TElemSymb sym, std::u16string_view pseudo = u"");
  void PopElement(TElemSymb sym);
  TProperties& Top() const { return FDoc->FPropStack->Last(); }
  void CloseSection();
  void NewSection(bool firstItem, bool withAttributes);
  void ApplyAlign();
  void ApplyPendingHtml();
  TBlock* AddBlock(std::unique_ptr<TBlock> b);
  void FinishBlock(TBlock* b);

  void DoBody(const TSymbolSet& stop);
  void DoInline();
  void DoParagraph(const TSymbolSet& stop);
  void DoBreak();
  void DoBlock(const TSymbolSet& stop);
  void DoCenter(const TSymbolSet& stop);
  void DoLegend(const TSymbolSet& stop);
  void DoHeading();
  void DoList(TElemSymb sym, const TSymbolSet& stop);
  void DoListContent(TElemSymb sym, const TSymbolSet& stop);
  void DoListItem(TElemSymb listType, TElemSymb itemSym, const TSymbolSet& stop, bool plain, char16_t indexType,
                  int number);
  // `preformatted`: read by the preformatted reader, whose font sizes come from the preformatted table.
  void DoFont(bool preformatted);
  void DoAnchor();
  void EndLink();
  void DoBodyTag();
  void GiveHoverColor(TColor color);
  void DoPre();
  // The current text token into the open section.
  void AddText();
  void DoHR();
  // An img element (an inline picture) and a map with its areas.
  void DoImage();
  // A picture, panel, frame, bar or meter at the end of the open section; the symbol stays current.
  void AddInlineObject();
  // The map with its areas; `readOn`: the symbol after the map's end tag is read (preformatted text reads on
  // character by character from the end tag instead).
  void DoMap(bool readOn = true);
  // Title, base, meta, link, style, script and bgsound; false for any other symbol. `readOn` as for DoMap: the
  // symbol after a style or script element is read.
  bool DoHeadElement(bool readOn = true);
  void DoStyleElement(TBuffer& buffer, std::u16string_view path, std::u16string_view media, bool fromLink);
  void DoScript(bool readOn = true);
  void ReadRawContent(std::u16string_view endTag, int endTagRest, std::u16string* text);

  // Tables (html_parser_tables.cpp).
  void DoTable();
  struct TTableState;
  void DoColSpecs(TTableState& t);
  void DoCaption(TTableState& t);
  void DoRowGroup(TTableState& t);
  void DoRowStart(TTableState& t);
  void ReserveLikeLastRow(TTableState& t);
  void DoCell(TTableState& t);
  void FinishCell(TTableState& t);
  void FinishRow(TTableState& t);

  // Forms, form controls and objects (html_parser_forms.cpp).
  void DoForm(const TSymbolSet& stop);
  void DoFormControl();
  // The control and its content, leaving the symbol (or, for a text area or input, the character) after it
  // current: preformatted text reads on character by character from there.
  void DoFormControlContent();
  void DoTextAreaContent();
  void DoSelectContent();
  // An object tag with its parameters. With `resume`, it keeps there where the reader stood before the first
  // symbol it did not take (before the white space ahead of it), for preformatted text to read on from.
  void DoObject(THtmlTokenizer::TReaderState* resume = nullptr);
  // A panel, iframe, progress or meter element.
  void DoEmbeddedControl();
  void ReadFrameSet(IFrameSetBuilder& frames, void* frameSet, const std::u16string& fName, int depth);
  void BeginFrameRead();

  TBuffer& FBuffer;
  TSimpleParserContext FFallback;
  std::unique_ptr<THtmlTokenizer> FTok;
  ThtDocument* FDoc = nullptr;
  TCellBasic* SectionList = nullptr;
  std::unique_ptr<TSection> Section;
  TBlock* BodyBlock = nullptr;
  TUrlTarget CurrentURLTarget;
  bool InHref = false;
  std::unique_ptr<TAttributeList> PendingHtml;
  int FDepth = 0;
  bool FBodySeen = false;
  bool FNoBreak = false;
  std::u16string FBase, FBaseTarget;
  bool FUseQuirksMode = false;
  int FPixelsPerInch = 96;
  THtmlTokenizer::TReaderState* FResume = nullptr;
};

}  // namespace tidewell::htmlview
