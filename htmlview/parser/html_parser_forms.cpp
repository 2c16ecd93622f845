// Forms, form controls, object tags and frame sets in the parser. The controls themselves belong to the form
// layer: the parser hands each over through IHtmlFormBuilder and reads the content of text areas and selects
// with readers of their own.

#include <algorithm>

#include "htmlview/document/block.h"
#include "htmlview/parser/html_parser.h"

namespace tidewell::htmlview {

namespace {

std::u16string TrimFormText(std::u16string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] <= u' ') ++a;
  while (b > a && s[b - 1] <= u' ') --b;
  return std::u16string(s.substr(a, b - a));
}

std::u16string LowerFormText(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

bool IsTableStop(TElemSymb s) {
  return s == TableEndSy || (s >= ColGroupSy && s <= TDEndSy && s != ColGroupEndSy);
}

// Symbols only a document body has: a frame-set document ends at them.
bool IsBodyOnly(TElemSymb s) {
  return s == HRSy || s == ImageSy || s == BodySy || s == PSy || (s >= H1Sy && s <= H6Sy) || s == AddressSy ||
         s == BlockQuoteSy || s == PreSy || s == OLSy || (s >= ULSy && s <= DLSy) || s == TableSy || s == FormSy;
}

}  // namespace

void THtmlParser::DoForm(const TSymbolSet& stop) {
  while (Sy() == FormSy) {
    CloseSection();
    PushElement(FormSy);
    TCellBasic* owner = SectionList;
    TBlock* b = AddBlock(std::make_unique<TBlock>(SectionList, &FTok->Attributes, &Top()));
    SectionList = b->MyCell.get();
    if (FormBuilder) FormBuilder->BeginForm(FTok->Attributes);
    Next();
    TSymbolSet st = stop;
    st.set(FormSy);
    st.set(FormEndSy);
    DoBody(st);
    CloseSection();
    PopElement(FormSy);
    FinishBlock(b);
    SectionList = owner;
    if (Sy() == FormEndSy) {
      if (FormBuilder) FormBuilder->EndForm();
      Next();
    }
  }
}

void THtmlParser::DoFormControl() {
  DoFormControlContent();
  Next();
}

void THtmlParser::DoFormControlContent() {
  const TElemSymb s = Sy();
  if (!Section) NewSection(false, false);
  PushElement(s);
  if (FormBuilder) FormBuilder->AddFormControl(s, FTok->Attributes, Top(), *Section, FTok->TagIndex);
  if (s == TextAreaSy)
    DoTextAreaContent();
  else if (s == SelectSy)
    DoSelectContent();
  PopElement(s);
}

// Raw content up to "</textarea": a line end adds the line with CR LF (so a line end right after the start tag
// gives an empty first line), references are decoded, other text is taken as it stands.
void THtmlParser::DoTextAreaContent() {
  std::u16string line;
  const int cp = CodePage();
  auto add = [&](const std::u16string& text) {
    if (FormBuilder) FormBuilder->AddTextAreaText(text);
  };
  // The tokenizer already holds the character after the start tag.
  while (FTok->LCh != 0) {
    const char16_t c = FTok->LCh;
    if (c == u'\r' || c == u'\n') {
      add(line + u"\r\n");
      line.clear();
      FTok->GetCh();
    } else if (c == u'&') {
      line += FTok->GetEntity(cp);
    } else if (c == u'<') {
      std::u16string piece(1, c);
      FTok->GetCh();
      while (FTok->LCh != 0 && FTok->LCh != u'\t' && FTok->LCh != u'\r' && FTok->LCh != u' ' &&
             FTok->LCh != u'>' && FTok->LCh != u'<' && FTok->LCh != u'\n') {
        piece.push_back(FTok->LCh);
        FTok->GetCh();
      }
      if (LowerFormText(piece) == u"</textarea") break;
      line += piece;
    } else {
      line.push_back(c);
      FTok->GetCh();
    }
  }
  while (FTok->LCh != 0 && FTok->LCh != u'>') FTok->GetCh();
  if (FTok->LCh == u'>') FTok->GetCh();
  if (!line.empty()) add(line);
  if (FormBuilder) FormBuilder->ResetToValue();
  // The symbol after the end tag is read by the caller's Next.
}

void THtmlParser::DoSelectContent() {
  const bool savedNoBreak = NoBreak();
  SetNoBreak(false);
  const int cp = CodePage();
  bool pending = false, selected = false;
  std::u16string text;
  std::vector<std::u16string> attrs;
  auto flush = [&]() {
    if (pending && FormBuilder) FormBuilder->AddOption(TrimFormText(text), selected, attrs, cp);
    pending = false;
    text.clear();
    attrs.clear();
  };
  Next();
  while (Sy() != EofSy && Sy() != PSy && Sy() != InputSy && Sy() != SelectEndSy && !IsTableStop(Sy())) {
    if (Sy() == StringSy) {
      if (pending) text += FTok->LCToken.S();
    } else if (Sy() == OptionSy || Sy() == OptionEndSy) {
      flush();
      if (Sy() == OptionSy) {
        pending = true;
        const TAttribute* a = nullptr;
        selected = FTok->Attributes.Find(SelectedSy, a);
        attrs = FTok->Attributes.CreateStringList();
      }
    }
    Next();
  }
  flush();
  if (FormBuilder) FormBuilder->ResetToValue();
  SetNoBreak(savedNoBreak);
}

void THtmlParser::DoObject(THtmlTokenizer::TReaderState* resume) {
  if (!FormBuilder || !FormBuilder->HandlesObjectTags()) {
    // Passed over: its content is read as any other and its PARAM tags are ignored.
    if (resume) *resume = FTok->SaveState();
    Next();
    return;
  }
  if (!Section) NewSection(false, false);
  PushElement(ObjectSy);
  const int tagIndex = FTok->TagIndex;
  TAttributeList attrs = FTok->Attributes;
  std::vector<std::vector<std::u16string>> params;
  for (;;) {
    if (resume) *resume = FTok->SaveState();
    FTok->SkipWhiteSpace();
    FTok->Next();
    if (Sy() != ParamSy) break;
    params.push_back(FTok->Attributes.CreateStringList());
  }
  const bool wantPanel = FormBuilder->ObjectTag(attrs, params, Top(), *Section, tagIndex);
  PopElement(ObjectSy);
  if (wantPanel) {
    // The fallback content is not shown; the end tag stays current for the caller.
    while (Sy() != ObjectEndSy && Sy() != EofSy) {
      if (resume) *resume = FTok->SaveState();
      FTok->Next();
    }
  }
}

void THtmlParser::DoEmbeddedControl() {
  AddInlineObject();  // without a form layer nothing: the element's content flows as text
  Next();
}

void THtmlParser::ReadFrameSet(IFrameSetBuilder& frames, void* frameSet, const std::u16string& fName, int depth) {
  frames.DoAttributes(frameSet, FTok->Attributes);
  Next();
  while (Sy() != FrameSetEndSy && Sy() != EofSy) {
    if (Sy() == FrameSetSy && depth < kMaxOpenLevels) {
      ReadFrameSet(frames, frames.CreateSubFrameSet(frameSet), fName, depth + 1);
      Next();
    } else if (Sy() == FrameSy) {
      frames.AddFrame(frameSet, FTok->Attributes, fName);
      Next();
    } else if (Sy() == NoFramesSy) {
      while (Sy() != NoFramesEndSy && Sy() != EofSy) Next();
      Next();
    } else if (Sy() == ScriptSy) {
      DoScript();
    } else {
      Next();
    }
  }
  frames.SetTitleAndBase(frameSet, Title(), FBase, FBaseTarget);
}

// Reading a frame-set document or asking whether the buffer is one: no document, a tokenizer of its own from
// the start of the buffer, the head's state reset.
void THtmlParser::BeginFrameRead() {
  FDoc = nullptr;
  SetNoBreak(false);
  ListLevel = 0;
  FBase.clear();
  FBaseTarget.clear();
  FFallback.SetSIndex(0);
  FTok = std::make_unique<THtmlTokenizer>(FBuffer, *this);
}

void THtmlParser::ParseFrame(IFrameSetBuilder& frames, void* frameSet, const std::u16string& fName,
                             TMetaType metaEvent) {
  if (metaEvent) MetaEvent = std::move(metaEvent);
  BeginFrameRead();
  try {
    FTok->GetCh();
    Next();
    while (Sy() != EofSy && !IsBodyOnly(Sy())) {
      switch (Sy()) {
        case FrameSetSy:
          ReadFrameSet(frames, frameSet, fName, 0);
          Next();
          break;
        case NoFramesSy:
          while (Sy() != NoFramesEndSy && Sy() != EofSy) Next();
          Next();
          break;
        // The head of a frame-set document: its title, base and base target go to the frame set; meta
        // elements, background sounds and scripts reach the frame viewer's handlers.
        case TitleElemSy:
        case BaseSy:
        case MetaSy:
        case BgSoundSy:
        case ScriptSy:
          DoHeadElement();
          break;
        default:
          Next();
          break;
      }
    }
  } catch (const std::exception&) {
    // An ordinary failure ends the parse quietly.
  }
}

bool THtmlParser::IsFrame() {
  const int saved = FBuffer.Position();
  bool result = false;
  try {
    BeginFrameRead();
    FTok->GetCh();
    Next();
    while (Sy() != EofSy && Sy() != XmlSy && !IsBodyOnly(Sy())) {
      if (Sy() == FrameSetSy) {
        result = true;
        break;
      }
      if (Sy() == ScriptSy && !FTok->IsXhtmlEndSy) {
        // A script's text is not markup: a "<frameset" written in it makes no frame set.
        ReadRawContent(u"</script", 6, nullptr);
      }
      Next();
    }
  } catch (const std::exception&) {
    result = false;
  }
  FBuffer.SetPosition(saved);
  return result;
}

}  // namespace tidewell::htmlview
