#pragma once

// The CSS parser: reads style sheets (a style element's content, or a linked style sheet) into the document's
// style list, and style attributes into one element's properties. It reads UTF-16 characters from an input
// buffer with one character of look-ahead, accepts a practical subset of CSS (type, class, id and pseudo-class
// selectors, descendant and child combinators, groups, "important", the common shorthands, @media and
// @import) and skips what it does not understand. It raises no error: a comment never closed ends the sheet.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/css/css_keywords.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_tokenizer.h"  // EParseError

namespace tidewell::htmlview {

class TProperties;
class TStyleList;

// Decides whether a media query applies: sets matches to true when it does (the caller starts from false).
using ThtMediaQueryEvent = std::function<void(void* sender, const ThtMediaQuery& query, bool& matches)>;

class THtmlStyleParser {
 public:
  explicit THtmlStyleParser(bool useQuirksMode) : FUseQuirksMode(useQuirksMode) {}
  virtual ~THtmlStyleParser() = default;

  std::u16string LinkPath;

 protected:
  virtual void AddProperty(const std::u16string& name, const std::u16string& value, bool isImportant) = 0;
  // Declarations up to a terminator (class 1) or a stop (class 2).
  void ReadDeclarations(std::u16string_view terminators, std::u16string_view stops, bool endIsTerminator);
  // inQuote: the character is read inside a quoted string, where "/*" opens no comment.
  void NextStyleChar(bool keepLineEnds = false, bool inQuote = false);
  void SkipStyleWhiteSpace(bool keepLineEnds = false);
  bool ReadCssIdentifier(std::u16string& id);
  // LCh is the "<" of the style element's end tag ("</style", any case): only it ends the sheet, a "<" elsewhere
  // is an ordinary character.
  bool AtStyleEndTag();
  // Inside a style element, the buffer stands just after a "<" that opens its end tag ("/style", any case).
  bool StyleEndTagFollows();
  // The character after LCh with the comments that follow it straight away passed over; the buffer stays where
  // it is. 0 at the end of the input, or at the style element's end tag inside a comment (it ends the sheet;
  // any other "</" is comment text, as the reader takes it).
  // passed: whether a comment followed LCh.
  char16_t PeekPastComments(bool& passed);
  // Whether the name after the current "." or "#" starts with a digit, or with "-" and a digit.
  bool NameStartsWithDigit();
  bool ReadQuotedString(std::u16string& s);
  void SkipQuotedString();
  void ResetCharState();
  void ProcessDeclaration(std::u16string name, std::u16string value, bool isImportant);
  std::u16string ResolveCssUrl(const std::u16string& v) const;

  TBuffer* Doc = nullptr;
  char16_t LCh = 0;
  int FCharPos = 0;           // byte position of LCh in the buffer
  bool FReadComment = false;  // LCh is the space a comment was read as
  bool FUseQuirksMode;
  // Reading the content of a style element: its end tag ("</style") ends the sheet even inside an unclosed
  // quotation or bracket.
  bool FInStyleElement = false;

 private:
  void TrackUrl(char16_t c, bool inQuote);
  // Where the reader stands in an unquoted url(...), in which "/*" opens no comment.
  enum TUrlState { kNoUrl, kUrlOpened, kUrlAddress };
  TUrlState FUrlState = kNoUrl;
  int FUrlWord = 0;  // letters of the word "url" just read (1..3); -1 inside another word

  void ExpandShorthand(int index, const std::u16string& name, bool important, const std::u16string& l,
                       const std::u16string& v);
  void ExpandFourSides(int index, bool important, const std::u16string& l);
  void ExpandBorder(int index, bool important, const std::u16string& l);
  void ExpandBackground(bool important, const std::u16string& l);
  void ExpandFont(bool important, const std::u16string& v);
  void ExpandListStyle(bool important, const std::u16string& l);
  void ExpandBorderSpacing(bool important, const std::u16string& l);
};

class THtmlStyleTagParser : public THtmlStyleParser {
 public:
  explicit THtmlStyleTagParser(bool useQuirksMode) : THtmlStyleParser(useQuirksMode) {}
  // Reads a sheet from the buffer's position. On return c is the character where reading stopped ("<" of a
  // style element's end tag, with the buffer set back so that the "<" is read again; or 0 at the end). When
  // the media attribute does not match, nothing is read and c is left as it was.
  void DoStyle(TStyleList& styles, char16_t& c, TBuffer& doc, std::u16string_view path, std::u16string_view media,
               bool fromLink);
  ThtMediaQueryEvent OnMatchMediaQuery;
  std::vector<std::u16string> Selectors;

 protected:
  void AddProperty(const std::u16string& name, const std::u16string& value, bool isImportant) override;

 private:
  void ReadSelectors();
  void ReadRuleBody();
  void ProcessAtRule();
  void SkipBlock(int depth);
  void SkipAtRule();
  bool MediaQueriesMatch(const ThtMediaQueries& queries);
  TStyleList* Styles = nullptr;
  bool FInBlock = false;  // the selectors read are a rule's inside an @media block
  int FBlockDepth = 0;    // @media blocks being read, one inside the other
};

class THtmlStyleAttrParser : public THtmlStyleParser {
 public:
  explicit THtmlStyleAttrParser(bool useQuirksMode) : THtmlStyleParser(useQuirksMode) {}
  void ParseProperties(TBuffer& doc, TProperties& propty);

 protected:
  void AddProperty(const std::u16string& name, const std::u16string& value, bool isImportant) override;

 private:
  TProperties* Propty = nullptr;
};

void ParseStyleAttribute(std::u16string_view text, TProperties& props);
void ParseStyleAttributeBuffer(TBuffer& doc, TProperties& props);

// Canonical order of one compound selector: element, classes (alphabetical), id, pseudo-class.
std::u16string NormalizeCompoundSelector(std::u16string_view s);
// A media query list ("screen and (min-width: 600px), print"); a query that cannot be read matches no medium,
// and the queries after it are still read.
ThtMediaQueries ParseMediaQueryList(std::u16string_view text);
// Whether one of the queries applies: each is decided by `match` (with `sender`) when it is set, else by its
// media type alone (screen and all apply, "not" inverts).
bool MediaQueriesMatch(const ThtMediaQueries& queries, const ThtMediaQueryEvent& match, void* sender);

}  // namespace tidewell::htmlview
