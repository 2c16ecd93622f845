#pragma once

// The lower half of the HTML parser: pulls UTF-16 characters out of the document's input buffer, folds line
// ends, skips comments, declarations and server blocks, and turns the stream into symbols (a tag with its
// attributes, a run of text with the source position of every character, or the end of input). It also
// decodes character references, decides quirks or standards mode from the DOCTYPE, and switches the code
// page when the markup declares a charset.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "htmlview/css/css_keywords.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/vocabulary.h"
#include "htmlview/text/token_obj.h"

namespace tidewell::htmlview {

// An unterminated comment or declaration.
class EParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the tokenizer takes from the property stack and the document: the current source position, the code
// page in force, and the id list.
class IHtmlParserContext {
 public:
  virtual ~IHtmlParserContext() = default;
  virtual int SIndex() const = 0;
  virtual void SetSIndex(int value) = 0;
  // The code page at the top of the property stack.
  virtual int CodePage() const = 0;
  virtual void SetCodePage(int value) = 0;
  // Registers an element id at a source position (the document's id list).
  virtual void AddIdName(const std::u16string& id, int sourceIndex) = 0;
  // Progress is reported only while the stack has a document.
  virtual bool HasDocument() const { return false; }
  virtual int ProgressStart() const { return 75; }
};

// A context without document: position and code page only (the DOCTYPE test uses one of its own).
class TSimpleParserContext : public IHtmlParserContext {
 public:
  explicit TSimpleParserContext(int codePage = 0) : FCodePage(codePage) {}
  int SIndex() const override { return FSIndex; }
  void SetSIndex(int value) override { FSIndex = value; }
  int CodePage() const override { return FCodePage; }
  void SetCodePage(int value) override { FCodePage = value; }
  void AddIdName(const std::u16string& id, int sourceIndex) override { Ids.push_back({id, sourceIndex}); }
  std::vector<std::pair<std::u16string, int>> Ids;

 private:
  int FSIndex = 0;
  int FCodePage;
};

enum TLastChar { lcOther, lcCR, lcLF };
// The white-space styles are those of the CSS keywords (one enumeration for the tokenizer and the styles).
using TWhiteSpaceStyle = ThtWhiteSpaceStyle;

// The include handler: given the command and the parameters ("name=value"), may hand back a buffer whose
// text is read in place of the directive.
using TIncludeType = std::function<void(const std::u16string& command, const std::vector<std::u16string>& params,
                                        std::unique_ptr<TBuffer>& included)>;

class THtmlTokenizer {
 public:
  // Include directives nest at most this deep; deeper ones are ignored.
  static constexpr int kMaxIncludeDepth = 16;

  // The buffer and the context belong to the caller and must outlive the tokenizer.
  THtmlTokenizer(TBuffer& doc, IHtmlParserContext& context);

  // Reading.
  void GetCh();
  void Next();
  void SkipWhiteSpace();
  // lineFeed (when given): whether the reference was one of a line feed.
  std::u16string GetEntity(int codePage, bool* lineFeed = nullptr);
  void GetText(TTokenObj& token);
  void GetPreText(TTokenObj& token);
  void GetTextByWhiteSpace(TTokenObj& token, TWhiteSpaceStyle ws);
  // The charset's code page for the top properties and, unless its code page is fixed, the buffer; false
  // (nothing changes) for an unknown charset.
  bool SwitchCodePage(std::u16string_view charset);
  // The same for the buffer alone (an XML declaration's encoding).
  bool SwitchBufferCodePage(std::u16string_view charset);
  // True for quirks mode: no DOCTYPE, or one that asks for it. Never throws; the position is kept.
  bool ShouldUseQuirksMode();
  // For an XHTML document: an XML declaration's encoding switches the buffer. Never throws; the position is
  // kept.
  void PreScanXhtmlEncoding();
  std::u16string GetTitle();
  // Entity decoding over a finished string, with the same rules.
  static std::u16string DecodeEntities(std::u16string_view s, int codePage);

  // State read by document building.
  char16_t LCh = 0;
  TLastChar LastChar = lcOther;
  int CharCount = 0;
  TElemSymb Sy = OtherChar;
  bool IsXhtmlEndSy = false;
  TTokenObj LCToken;
  // The characters of LCToken (1-based) that stand for white space holding a line end, once per line end (a
  // blank line lists its character twice): text that keeps its line ends (white-space pre-line) breaks its
  // lines there.
  std::vector<int> LineEnds;
  // The runs of white space of LCToken other than one plain space, for text that keeps its spaces and line
  // ends (white-space pre-wrap): the character (1-based) that stands for the run, and the run as written
  // (line ends as '\n').
  std::vector<std::pair<int, std::u16string>> WhiteRuns;
  TAttributeList Attributes;
  int TagIndex = 0;
  bool InComment = false;
  bool InScript = false;
  bool LinkSearch = false;
  bool IsXHTML = false;
  int TitleStart = 0;
  int TitleEnd = 0;
  std::function<void(int)> OnProgress;  // the viewer's progress report
  TIncludeType IncludeEvent;

  // Where the reader stands: its current character with what went before it and the position after it. A
  // state restored puts the reader back there (false, and nothing changes, when an included text was entered
  // or left meanwhile).
  struct TReaderState {
    char16_t Ch = 0;
    TLastChar Last = lcOther;
    int Position = 0;
    int SIndex = 0;
    const TBuffer* Buffer = nullptr;
    size_t Depth = 0;
  };
  TReaderState SaveState() const;
  bool RestoreState(const TReaderState& state);

  TBuffer& Doc() const { return *FDoc; }
  int IncludeDepth() const { return static_cast<int>(FDocStack.size()); }

 private:
  void ReadCh();
  char16_t RawRead();
  char16_t PeekCh();
  void PopIncluded();
  void SkipComment();
  void DoInclude();
  void GetTag();
  bool GetAttribute();
  bool GetIdentifier(std::u16string& id);
  std::u16string GetDocTypeWord();
  bool DocTypeSaysStandards();
  bool QuirksLoop();
  void PreScanLoop();
  // Reads an XML declaration's pseudo-attributes up to "encoding", whose value switches the buffer: true then.
  bool XmlDeclarationEncoding();
  void CollectText(TTokenObj& token, bool pre);

  TBuffer* FDoc;
  IHtmlParserContext* FContext;
  std::vector<TBuffer*> FDocStack;                  // suspended buffers
  std::vector<std::unique_ptr<TBuffer>> FIncluded;  // the included buffers, innermost last
  TCharCollection FCollection;
  bool FIncludeClosed = false;
};

// The character for a numeric or named reference value: 9, 10, 13 give a space, other controls "?", values
// 127..159 the character of that byte in the code page, values beyond 16 bits U+FFFD.
char16_t CharForReference(uint32_t value, int codePage, bool numeric);

}  // namespace tidewell::htmlview
