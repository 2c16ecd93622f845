/*
 * Turns the characters of a buffer into HTML tokens: Next looks at the character waiting in LCh
 * and produces a tag with its attributes, a piece of text or the end symbol. Characters arrive
 * through GetCh, which drops comments, declarations and "<% %>" blocks, and beneath it ReadCh,
 * which folds line ends and returns from included buffers to the one that included them. LCh is
 * one character ahead of what has been used, so a routine starts on it and leaves the first
 * character it does not take; it has to be filled before the first Next. The DOCTYPE test and the
 * encoding pre-scan read ahead in the same buffer under a temporary context, then put the position
 * and LCh back.
 */
#include "htmlview/parser/html_tokenizer.h"

#include <charconv>
#include <cmath>

#include "htmlview/css/css_units.h"
#include "htmlview/input/code_page_registry.h"

namespace tidewell::htmlview {

namespace {

constexpr char16_t CR = 13;
constexpr char16_t LF = 10;
constexpr char16_t TAB = 9;
constexpr char16_t FF = 12;

bool IsLetter(char16_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char16_t c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
char16_t Upper(char16_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<char16_t>(c - 'a' + 'A') : c;
}
// CR, LF and TAB are all needed although ReadCh folds them, because RawRead delivers them as they
// stand in the source.
bool IsWhite(char16_t c) {
  return c == TAB || c == LF || c == FF || c == CR || c == ' ';
}

std::u16string UpperText(std::u16string s) {
  for (auto& c : s) c = Upper(c);
  return s;
}

bool StartsWith(std::u16string_view s, std::u16string_view p) {
  return s.substr(0, p.size()) == p;
}
// The size test has to come first: with a shorter s the subtraction would wrap and substr would
// throw.
bool EndsWith(std::u16string_view s, std::u16string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// One character reference at the reader's "&". The reader offers Cur() (the current character, 0 at the
// end) and Advance() (move to the next).
// lineFeed (when given) tells whether the reference was one of a line feed (which reads as a space).
template <typename Reader>
std::u16string DecodeReference(Reader& r, int codePage, bool* lineFeed = nullptr) {
  if (lineFeed) *lineFeed = false;
  // Everything consumed is also kept in raw, so that text which turns out to be no reference comes
  // back as it was written.
  std::u16string raw = u"&";
  r.Advance();
  if (r.Cur() == '#') {
    raw.push_back('#');
    r.Advance();
    bool hex = false;
    if (r.Cur() == 'x' || r.Cur() == 'X') {
      raw.push_back(r.Cur());
      hex = true;
      r.Advance();
    }
    uint32_t value = 0;
    int digits = 0;
    bool overflow = false;
    for (;;) {
      const char16_t c = r.Cur();
      int d;
      if (IsDigit(c))
        d = c - '0';
      else if (hex && IsHexDigit(c))
        d = (Upper(c) - 'A') + 10;
      else
        break;
      // The sum is made in 64 bits to notice when it leaves 32. For "&#4294967296;" the last digit
      // gives 429496729 * 10 + 6, one more than fits, so overflow is set and stays set, and the
      // result is U+FFFD whatever the truncated value is.
      const uint64_t next = static_cast<uint64_t>(value) * (hex ? 16 : 10) + static_cast<uint64_t>(d);
      if (next > 0xFFFFFFFFu) overflow = true;
      value = static_cast<uint32_t>(next);
      ++digits;
      raw.push_back(c);
      r.Advance();
    }
    // "&#" or "&#x" without a digit is plain text; the character that stopped the loop has not
    // been consumed.
    if (digits == 0) return raw;
    if (r.Cur() == ';') r.Advance();
    if (lineFeed) *lineFeed = !overflow && value == 10;
    return std::u16string(1, overflow ? u'\uFFFD' : CharForReference(value, codePage, true));
  }
  std::u16string name;
  // At most 11 characters are taken as a name; what follows stays in the reader and is read as
  // ordinary text.
  while (name.size() < 11 && (IsLetter(r.Cur()) || IsDigit(r.Cur()))) {
    name.push_back(r.Cur());
    r.Advance();
  }
  raw += name;
  if (const TEntity* e = FindEntity(name)) {
    if (r.Cur() == ';') {
      r.Advance();
      if (lineFeed) *lineFeed = e->Value == 10;
      return std::u16string(1, CharForReference(static_cast<uint32_t>(e->Value), codePage, false));
    }
    // Without the closing semicolon a name counts only for values up to 255; one with a higher
    // value is shown as written.
    if (e->Value <= 255) return std::u16string(1, CharForReference(static_cast<uint32_t>(e->Value), codePage, false));
    return raw;
  }
  // The name may have run into the text behind it, so ever shorter beginnings are tried, longest
  // first and down to two characters. If the table has "copy" as 169, "&copy2004" fails as a whole
  // and at "copy200", "copy20" and "copy2", then gives that character followed by "2004". The size
  // test keeps an empty name from wrapping around.
  for (size_t n = name.size() > 0 ? name.size() - 1 : 0; n >= 2; --n) {
    const TEntity* e = FindEntity(std::u16string_view(name).substr(0, n));
    if (e && e->Value <= 255) {
      return CharForReference(static_cast<uint32_t>(e->Value), codePage, false) + name.substr(n);
    }
  }
  return raw;
}

// Holds a view, so the text must outlive the reader. Advancing past the end does no harm, as Cur
// then answers 0.
struct TStringReader {
  std::u16string_view s;
  size_t i = 0;
  char16_t Cur() const { return i < s.size() ? s[i] : 0; }
  void Advance() { ++i; }
};

struct TTokenizerReader {
  THtmlTokenizer& t;
  char16_t Cur() const { return t.LCh; }
  void Advance() { t.GetCh(); }
};

// The leading number of an attribute value ("100px" gives 100); false when the text does not start with one.
bool LeadingNumber(std::u16string_view s, double& value) {
  // from_chars takes no leading plus, hence the skip before the copy; it works on char, so copying
  // stops at the first character outside ASCII. A number too large for a double counts as none.
  std::string ascii;
  size_t i = 0;
  if (i < s.size() && s[i] == '+') ++i;
  for (; i < s.size() && s[i] < 0x80; ++i) ascii.push_back(static_cast<char>(s[i]));
  const char* first = ascii.data();
  const char* last = ascii.data() + ascii.size();
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  return ec == std::errc() && end != first;
}

}  // namespace

// Gives one UTF-16 unit for a reference. Zero and the other control values below 32 become "?", so
// a reference never yields the 0 that stands for the end of the input.
char16_t CharForReference(uint32_t value, int codePage, bool numeric) {
  if (value == 9 || value == 10 || value == 13) return u' ';
  if (value < 32) return u'?';
  if (value > 0xFFFF) return u'\uFFFD';  // no surrogate pairs: one unit per character
  if (numeric && value >= 127 && value <= 159) {
    // The byte of that value in the code page in force (windows-1252 gives 150 an en dash).
    if (codePage != 1200 && codePage != 1201 && CodePageRegistryReady()) {
      // The converter is given the first byte only. If it makes nothing of it, the value itself is
      // used as the character.
      const uint8_t byte[2] = {static_cast<uint8_t>(value), 0};
      TBuffConverterClass cls = ConverterClassOf(codePage);
      auto conv = cls(byte, byte + 1, codePage, codePage);
      const char16_t c = conv->NextChar();
      if (c != 0 && c != u'\uFFFD') return c;
    }
    return static_cast<char16_t>(value);
  }
  return static_cast<char16_t>(value);
}

// Keeps pointers to both arguments and owns neither, so they must outlive the tokenizer.
THtmlTokenizer::THtmlTokenizer(TBuffer& doc, IHtmlParserContext& context) : FDoc(&doc), FContext(&context) {}

// The buffer and the include depth go with the position, as a position means something only in the
// buffer it was taken from.
THtmlTokenizer::TReaderState THtmlTokenizer::SaveState() const {
  return {LCh, LastChar, FDoc->Position(), FContext->SIndex(), FDoc, FDocStack.size()};
}

bool THtmlTokenizer::RestoreState(const TReaderState& state) {
  // Once an included buffer has been entered or left since the state was saved, nothing is changed
  // and the caller is told so.
  if (state.Buffer != FDoc || state.Depth != FDocStack.size()) return false;
  FDoc->SetPosition(state.Position);
  LCh = state.Ch;
  LastChar = state.Last;
  FContext->SetSIndex(state.SIndex);
  return true;
}

// Reads without folding line ends, skipping comments, leaving included buffers or moving the
// context's index. The DOCTYPE test and the pre-scan need this to see a "<!" that GetCh would
// swallow.
char16_t THtmlTokenizer::RawRead() {
  LCh = FDoc->NextChar();
  return LCh;
}

// FIncluded and FDocStack grow and shrink together, and the stack must not be empty here. The
// first line destroys the buffer FDoc points to, so FDoc has to be replaced at once.
void THtmlTokenizer::PopIncluded() {
  FIncluded.pop_back();
  FDoc = FDocStack.back();
  FDocStack.pop_back();
}

void THtmlTokenizer::ReadCh() {
  for (;;) {
    for (;;) {
      // The index is taken before the read and so is the position of LCh itself. It stands still
      // inside included buffers: their text carries the index last set in the outermost one.
      if (FDocStack.empty()) FContext->SetSIndex(FDoc->Position());
      LCh = FDoc->NextChar();
      // A 0 ends the input only in the outermost buffer; in an included one it means going on
      // where the including buffer stopped.
      if (LCh != 0 || FDocStack.empty()) break;
      PopIncluded();
    }
    if (!LinkSearch && FContext->HasDocument()) {
      ++CharCount;
      if ((LCh == 0 || CharCount % 4096 == 0) && OnProgress && FDoc->Size() > 0) {
        // The product is formed in long long before dividing, so large positions do not overflow.
        // With a ProgressStart of 80, position 500 of 1000 reports 40.
        OnProgress(
            static_cast<int>(static_cast<long long>(FDoc->Position()) * FContext->ProgressStart() / FDoc->Size()));
      }
    }
    if ((LCh == LF && LastChar == lcCR) || (LCh == CR && LastChar == lcLF)) {
      // Forgetting the pair here keeps blank lines: in CR LF CR LF the first LF is dropped, the
      // second CR then counts as a new line end, and two line ends come out.
      LastChar = lcOther;  // the second half of a CR LF or LF CR pair
      continue;
    }
    break;
  }
  if (LCh == TAB) {
    LCh = ' ';
  } else if (LCh == LF) {
    // A line end reaches the callers as CR whichever way it was written, which is why they test
    // for CR.
    LCh = CR;
    LastChar = lcLF;
  } else if (LCh == CR) {
    LastChar = lcCR;
  } else {
    LastChar = lcOther;
  }
  // The loops that skip comments and declarations do not test for 0; this exception is what ends
  // them when the input runs out.
  if (LCh == 0 && InComment) throw EParseError("Open Comment at End of HTML File");
}

// Peeking also leaves included buffers that are used up, so FDoc may be a different one
// afterwards. The character is returned without folding.
char16_t THtmlTokenizer::PeekCh() {
  for (;;) {
    const char16_t c = FDoc->PeekChar();
    if (c != 0 || FDocStack.empty()) return c;
    PopIncluded();
  }
}

void THtmlTokenizer::GetCh() {
  for (;;) {
    ReadCh();
    // In a script "<" is ordinary text, so nothing that looks like a comment is dropped there.
    if (LCh != '<' || InScript) return;
    const char16_t next = PeekCh();
    if (next == '!') {
      ReadCh();
      InComment = true;
      ReadCh();
      // After "<!" two dashes open a comment, and a "#" right behind them makes it an include
      // directive if a handler is set. Any other declaration is skipped up to its ">". Each way
      // ends on ">", and the outer loop then reads the character after it.
      if (LCh == '-' && PeekCh() == '-') {
        ReadCh();
        ReadCh();
        if (LCh == '#' && IncludeEvent) {
          DoInclude();
        } else {
          SkipComment();
        }
      } else {
        while (LCh != '>') ReadCh();
        InComment = false;
      }
    } else if (next == '%') {
      ReadCh();
      // Reading comes before testing so that the opening "%" cannot serve as the closing one, as
      // it would in "<%>".
      do {
        ReadCh();
      } while (LCh != 0 && !(LCh == '%' && PeekCh() == '>'));
      if (LCh != 0) ReadCh();
    } else {
      return;
    }
  }
}

// Starts on the first character after the opening dashes and ends with LCh on the closing ">". Two
// or more dashes, then spaces or line ends, then an optional "!" may precede that ">", so "-- >"
// and "--!>" close a comment too. If something else follows the dashes, the search goes on from
// there.
void THtmlTokenizer::SkipComment() {
  for (;;) {
    while (!(LCh == '-' && PeekCh() == '-')) ReadCh();
    ReadCh();
    while (LCh == '-') ReadCh();
    while (LCh == ' ' || LCh == CR) ReadCh();
    if (LCh == '!') ReadCh();
    if (LCh == '>') {
      InComment = false;
      return;
    }
  }
}

// Dashes are part of an identifier, so one written right before "-->" takes the two dashes with
// it; DoInclude cuts them off again.
bool THtmlTokenizer::GetIdentifier(std::u16string& id) {
  id.clear();
  if (!IsLetter(LCh) && LCh != '_') return false;
  while (IsLetter(LCh) || IsDigit(LCh) || LCh == '_' || LCh == '-') {
    id.push_back(LCh);
    GetCh();
  }
  return true;
}

void THtmlTokenizer::SkipWhiteSpace() {
  while (IsWhite(LCh)) GetCh();
}

void THtmlTokenizer::DoInclude() {
  // GetCh can meet a directive while LCToken is being filled, so the token is set aside until the
  // handler has run.
  TTokenObj saved = std::move(LCToken);
  LCToken = TTokenObj();
  GetCh();  // the "#"
  std::u16string command;
  GetIdentifier(command);
  bool closed = false;
  // For "<!--#date-->" the command is read as "date--" with LCh on ">", which leaves "date" and no
  // parameters.
  if (LCh == '>' && EndsWith(command, u"--")) {
    // The identifier ran into the closing dashes: the comment has ended with it.
    command.resize(command.size() - 2);
    closed = true;
  }
  std::vector<std::u16string> params;
  while (!closed) {
    SkipWhiteSpace();
    std::u16string name;
    if (!GetIdentifier(name)) break;
    if (LCh == '>' && EndsWith(name, u"--")) {
      name.resize(name.size() - 2);
      closed = true;
    }
    std::u16string value;
    if (!closed) {
      SkipWhiteSpace();
      if (LCh == '=') {
        GetCh();
        SkipWhiteSpace();
        if (LCh == '"' || LCh == '\'') {
          const char16_t quote = LCh;
          GetCh();
          while (LCh != quote && LCh != 0) {
            if (LCh == '&') {
              value += GetEntity(FContext->CodePage());
            } else {
              value.push_back(LCh == CR ? u' ' : LCh);
              GetCh();
            }
          }
          if (LCh == quote) GetCh();
        } else {
          // A dash ends an unquoted value, so that the closing dashes are left for SkipComment to
          // find.
          while (LCh != 0 && LCh != ' ' && LCh != CR && LCh != '-' && LCh != '>') {
            value.push_back(LCh);
            GetCh();
          }
        }
      }
    }
    // A parameter without a value is passed on as its name followed by "=".
    params.push_back(name + u"=" + value);
  }
  if (closed) {
    InComment = false;
  } else {
    SkipComment();
  }
  std::unique_ptr<TBuffer> included;
  IncludeEvent(command, params, included);
  LCToken = std::move(saved);
  // A handler whose buffers include themselves would never end: directives beyond the limit are ignored.
  if (included && static_cast<int>(FDocStack.size()) < kMaxIncludeDepth) {
    // The including buffer keeps its position just behind the directive, and PopIncluded resumes
    // there. FDoc stays valid when the owner moves into FIncluded, since the buffer itself does
    // not move.
    FDocStack.push_back(FDoc);
    FDoc = included.get();
    FIncluded.push_back(std::move(included));
  }
}

void THtmlTokenizer::Next() {
  LCToken.Clear();
  LineEnds.clear();
  WhiteRuns.clear();
  IsXhtmlEndSy = false;
  if (LCh == 0) {
    Sy = EofSy;
  } else if (LCh <= 8) {
    Sy = StringSy;
    // CollectText stops at these control characters, so one left in LCh would never be consumed.
    // This call gives an empty string token, and the next reads the "?" as text.
    LCh = '?';
  } else if (LCh == '<') {
    GetTag();
  } else {
    Sy = StringSy;
    GetText(LCToken);
  }
}

void THtmlTokenizer::GetTag() {
  // Taken before reading on, so it is the source position of the "<".
  TagIndex = FContext->SIndex();
  GetCh();
  bool endTag = false;
  if (LCh == '/') {
    endTag = true;
    GetCh();
  } else if (!(LCh == '!' || LCh == '?' || IsLetter(LCh))) {
    // A "<" that opens no tag is text by itself: "a < b" gives "a ", then "<", then " b".
    Sy = StringSy;
    LCToken.AddUnicodeChar('<', TagIndex);
    return;
  }
  // Names not in the reserved word table stay CommandSy, with their attributes still read.
  Sy = CommandSy;
  std::u16string word;
  if (LCh == '!' || LCh == '?') {
    word.push_back(LCh);
    GetCh();
  }
  while (IsLetter(LCh) || IsDigit(LCh) || LCh == '_' || (LCh == '/' && word.empty())) {
    word.push_back(Upper(LCh));
    GetCh();
  }
  if (const TResWord* row = FindReservedWord(word)) Sy = endTag ? row->EndSym : row->Symbol;
  SkipWhiteSpace();
  Attributes.Clear();
  while (GetAttribute()) {
  }
  while (LCh != '>' && LCh != 0) {
    if (LCh == '/') IsXhtmlEndSy = true;
    GetCh();
  }
  // After a STYLE or SCRIPT start tag LCh stays on ">", because GetCh could already skip a comment
  // that opens the content.
  if (LCh == '>' && Sy != StyleSy && Sy != ScriptSy) GetCh();
}

// Reads one attribute and adds it to Attributes; false means that no name starts here, which ends
// the loop in GetTag.
bool THtmlTokenizer::GetAttribute() {
  SkipWhiteSpace();
  std::u16string name;
  while (LCh == '$' || LCh == '-' || IsDigit(LCh) || LCh == ':' || IsLetter(LCh)) {
    name.push_back(Upper(LCh));
    GetCh();
  }
  if (name.empty()) return false;
  const TSymbolRec* rec = FindAttributeName(name);
  const TAttrSymb which = rec ? rec->Value : OtherAttribute;
  // BORDER without a value, or with one that is not a number, counts as 1; "none" is turned into 0
  // further down.
  int32_t intValue = which == BorderSy ? 1 : 0;
  const int codePage = FContext->CodePage();
  SkipWhiteSpace();
  std::u16string value;
  if (LCh == '=') {
    GetCh();
    SkipWhiteSpace();
    if (LCh == '"' || LCh == '\'') {
      const char16_t quote = LCh;
      GetCh();
      while (LCh != quote && LCh != 0) {
        if (LCh == '&') {
          value += GetEntity(codePage);
        } else {
          if (LCh == CR) {
            // Line ends survive in ALT and TITLE texts; in other quoted values they become spaces.
            if (which == AltSy || which == TitleSy)
              value += u"\r\n";
            else
              value.push_back(' ');
          } else {
            value.push_back(LCh);
          }
          GetCh();
        }
      }
      if (LCh == quote) GetCh();
    } else {
      while (LCh != 0 && LCh != ' ' && LCh != CR && LCh != TAB && LCh != '>') {
        if (LCh == '&') {
          value += GetEntity(codePage);
        } else {
          value.push_back(LCh);
          GetCh();
        }
      }
      SkipWhiteSpace();
    }
  }
  // The value as a number: a trailing "%" or "*" is dropped ("*" alone is 1), then the leading number.
  std::u16string text = value;
  while (!text.empty() && text.front() <= ' ') text.erase(0, 1);
  while (!text.empty() && text.back() <= ' ') text.pop_back();
  bool startsLikeNumber = false;
  if (!text.empty() && (text.back() == '%' || text.back() == '*')) {
    // "50%" gives 50 and "2*" gives 2. The sign is cut from the working copy only, so whoever
    // needs the unit finds it in the stored value.
    if (text == u"*") intValue = 1;
    text.pop_back();
  }
  if (!text.empty() && (text[0] == '+' || text[0] == '-' || text[0] == '.' || IsDigit(text[0]))) {
    startsLikeNumber = true;
    double number;
    // "+nan" passes the test of the first character and is read as a number, but clamping cannot
    // bring it into range, so it is refused here. An infinity is clamped to the limit.
    if (LeadingNumber(text, number) && !std::isnan(number)) {
      // List numbers use the whole range of int; every other number is a length, a count or a size, and
      // is kept to what the layout can add up without overflowing (as CSS lengths are).
      const double limit = which == StartSy || which == ValueSy ? 2147483647.0 : double{kMaxLengthPx};
      number = std::clamp(number, -limit, limit);
      intValue = static_cast<int32_t>(std::nearbyint(number));
    }
  }
  if (which == BorderSy && !startsLikeNumber && UpperText(text) == u"NONE") intValue = 0;
  if (which == IDSy && !value.empty() && !LinkSearch) FContext->AddIdName(value, FContext->SIndex());
  Attributes.Add(std::make_unique<TAttribute>(which, intValue, name, value, codePage));
  return true;
}

// LCh must be on the "&"; afterwards it is the first character that is not part of the reference.
std::u16string THtmlTokenizer::GetEntity(int codePage, bool* lineFeed) {
  TTokenizerReader r{*this};
  return DecodeReference(r, codePage, lineFeed);
}

std::u16string THtmlTokenizer::DecodeEntities(std::u16string_view s, int codePage) {
  std::u16string out;
  TStringReader r{s};
  while (r.i < s.size()) {
    if (s[r.i] == '&') {
      out += DecodeReference(r, codePage);
    } else {
      out.push_back(s[r.i]);
      r.Advance();
    }
  }
  return out;
}

// Collects text up to a tag, a control character or the end; with pre set, a line end also stops
// it and is left in LCh for the caller.
void THtmlTokenizer::CollectText(TTokenObj& token, bool pre) {
  FCollection.Clear();
  const int codePage = FContext->CodePage();
  for (;;) {
    const char16_t c = LCh;
    if (c == '<' || c <= 8 || (pre && c == CR)) break;
    // Kept before reading on, because GetCh moves the index.
    const int index = FContext->SIndex();
    // Every line end of a run of white space is kept (a blank line is two), for text whose white space keeps
    // them; the run itself is one space.
    auto noteLineEnd = [&] {
      // The offset is taken after the run's space was added and so points just behind it. "ab",
      // two line ends and "cd" give the text "ab cd", the line ends 3 and 3, and a run at 3
      // holding both.
      if (&token == &LCToken && !LinkSearch) LineEnds.push_back(token.Count() + FCollection.Size());
    };
    const bool keep = &token == &LCToken && !LinkSearch;
    if (!pre && (c == TAB || c == LF || c == CR || c == ' ')) {
      FCollection.Add(u' ', index);
      std::u16string run;
      for (;;) {
        if (LCh == LF || LCh == CR) noteLineEnd();
        run.push_back(LCh == LF || LCh == CR ? u'\n' : u' ');
        GetCh();
        if (!IsWhite(LCh)) break;
      }
      // A single space is not noted, being what the collapsed text already holds.
      if (keep && run != u" ") WhiteRuns.emplace_back(token.Count() + FCollection.Size(), std::move(run));
    } else if (c == '&') {
      bool lineFeed = false;
      const std::u16string text = GetEntity(codePage, &lineFeed);
      // A line feed written as a reference is white space with a line end, as one in the source is.
      if (!pre && lineFeed) {
        FCollection.Add(u' ', index);
        noteLineEnd();
        if (keep) WhiteRuns.emplace_back(token.Count() + FCollection.Size(), u"\n");
      } else {
        FCollection.Add(text, index);
      }
    } else {
      FCollection.Add(c, index);
      GetCh();
    }
  }
  // A link search reads past the text in the same way but does not keep it.
  if (!LinkSearch) token.AddString(FCollection);
}

void THtmlTokenizer::GetText(TTokenObj& token) {
  CollectText(token, false);
}
void THtmlTokenizer::GetPreText(TTokenObj& token) {
  CollectText(token, true);
}

void THtmlTokenizer::GetTextByWhiteSpace(TTokenObj& token, TWhiteSpaceStyle ws) {
  if (ws == wsPre)
    GetPreText(token);
  else
    GetText(token);
}

// Changes the page for the context as well as for the buffer; an unknown charset changes neither.
bool THtmlTokenizer::SwitchCodePage(std::u16string_view charset) {
  const int cp = CharSetToCodePage(charset);
  if (cp == -1) return false;
  FContext->SetCodePage(cp);
  SwitchBufferCodePage(charset);
  return true;
}

bool THtmlTokenizer::SwitchBufferCodePage(std::u16string_view charset) {
  const int cp = CharSetToCodePage(charset);
  if (cp == -1) return false;
  // A buffer with a fixed code page ignores the request, which still counts as success because the
  // charset is known.
  if (FDoc->State() & bsFixedCodePage) return true;
  const int before = FDoc->CodePage();
  FDoc->SetCodePages(cp, FDoc->Converter() ? FDoc->InitialCodePage() : cp);
  // The character after the tag was read in the old code page: text written right after the tag is in the
  // new one, so it is read again from its position. (Line ends went through the folding and are left.)
  if (FDoc->CodePage() != before && FDocStack.empty() && LCh != 0 && LastChar == lcOther) {
    FDoc->SetPosition(FContext->SIndex());
    ReadCh();
  }
  return true;
}

// The title is cut from the source between two positions, so its references are still undecoded
// and are resolved here.
std::u16string THtmlTokenizer::GetTitle() {
  if (TitleStart >= TitleEnd) return {};
  return DecodeEntities(FDoc->GetString(TitleStart, TitleEnd), FDoc->CodePage());
}

// ---- DOCTYPE test and XHTML pre-scan

std::u16string THtmlTokenizer::GetDocTypeWord() {
  // Slashes and dashes belong to a word, so "-//W3C//DTD" is read as one; a colon does not, so an
  // address stops after its scheme.
  std::u16string word;
  while (LCh == '-' || LCh == '.' || LCh == '/' || LCh == '_' || IsDigit(LCh) || IsLetter(LCh)) {
    word.push_back(LCh);
    RawRead();
  }
  return word;
}

// Starts behind the word DOCTYPE. For HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" the words read are
// HTML, PUBLIC, -//W3C//DTD, HTML and 4.01//EN, and the last begins with "4.", so the answer is
// true; with "3.2" it is false.
bool THtmlTokenizer::DocTypeSaysStandards() {
  SkipWhiteSpace();
  if (UpperText(GetDocTypeWord()) != u"HTML") return false;
  // "<!DOCTYPE html>" is the standards DOCTYPE of today's pages.
  if (LCh == '>') return true;
  RawRead();
  if (LCh == '>') return true;
  const std::u16string kind = UpperText(GetDocTypeWord());
  if (kind != u"PUBLIC" && kind != u"SYSTEM") return false;
  SkipWhiteSpace();
  if (LCh == '"') {
    RawRead();
    SkipWhiteSpace();
  }
  std::u16string word = GetDocTypeWord();
  const std::u16string upper = UpperText(word);
  if (upper == u"ABOUT") return true;
  if (upper == u"HTTP") {
    std::u16string rest;
    while (LCh != '"' && LCh != 0) {
      rest.push_back(LCh);
      RawRead();
    }
    for (const char16_t* dtd : {u"html40/strict.dtd", u"xhtml1-strict.dtd", u"xhtml-basic11.dtd",
                                u"xhtml1-transitional.dtd", u"xhtml1-frameset.dtd", u"xhtml11.dtd"}) {
      if (EndsWith(rest, dtd)) return true;
    }
    return false;
  }
  if (upper != u"-//W3C//DTD") return false;
  SkipWhiteSpace();
  const std::u16string language = UpperText(GetDocTypeWord());
  if (language == u"HTML") {
    SkipWhiteSpace();
    return StartsWith(GetDocTypeWord(), u"4.");
  }
  if (language == u"XHTML") {
    SkipWhiteSpace();
    std::u16string version = GetDocTypeWord();
    // XHTML Basic has one more word before its version, so "XHTML Basic 1.1" is judged by "1.1".
    if (UpperText(version) == u"BASIC") {
      SkipWhiteSpace();
      version = GetDocTypeWord();
    }
    return StartsWith(version, u"1.");
  }
  return false;
}

// True means quirks mode. Tags other than html, head and body are passed over; reaching one of
// those three or the end without a standards DOCTYPE decides for quirks.
bool THtmlTokenizer::QuirksLoop() {
  LCh = ' ';
  for (;;) {
    while (LCh != '<' && LCh != 0) RawRead();
    if (LCh == 0) return true;
    RawRead();
    if (LCh == 0) return true;
    if (LCh == '!') {
      RawRead();
      std::u16string id;
      GetIdentifier(id);
      if (UpperText(id) != u"DOCTYPE") {
        InComment = true;
        while (LCh != '>' && LCh != 0) RawRead();
        InComment = false;
        if (LCh == 0) return true;
      } else if (DocTypeSaysStandards()) {
        return false;
      }
    }
    std::u16string id;
    GetIdentifier(id);
    SkipWhiteSpace();
    const std::u16string upper = UpperText(id);
    if (upper == u"HTML" || upper == u"HEAD" || upper == u"BODY") return true;
  }
}

bool THtmlTokenizer::ShouldUseQuirksMode() {
  // The reader needs a position of its own for the duration; whatever happens, the caller's context and the
  // buffer's position are restored, and an unterminated comment simply means quirks mode.
  TSimpleParserContext temporary(FContext->CodePage());
  IHtmlParserContext* saved = FContext;
  FContext = &temporary;
  const int position = FDoc->Position();
  const char16_t current = LCh;
  bool quirks = true;
  try {
    quirks = QuirksLoop();
  } catch (const EParseError&) {
    quirks = true;
  }
  // An exception thrown in the middle of a comment leaves the flag set, and the real parse would
  // then fail at the end of the input.
  InComment = false;
  LastChar = lcOther;
  FDoc->SetPosition(position);
  LCh = current;
  FContext = saved;
  return quirks;
}

// Like the DOCTYPE test, the scan reads on over comments, other declarations, processing instructions and
// elements until the page's own html, head or body tag (or a DOCTYPE): an XML declaration met before then
// gives the encoding.
void THtmlTokenizer::PreScanLoop() {
  LCh = ' ';
  for (;;) {
    while (LCh != '<' && LCh != 0) RawRead();
    if (LCh == 0) return;
    RawRead();
    if (LCh == '!') {
      RawRead();
      std::u16string id;
      GetIdentifier(id);
      if (UpperText(id) == u"DOCTYPE") return;
      InComment = true;
      while (LCh != '>' && LCh != 0) RawRead();
      InComment = false;
      continue;
    }
    if (LCh == '?') {
      RawRead();
      std::u16string id;
      GetIdentifier(id);
      if (UpperText(id) != u"XML") continue;
      // A declaration that names no encoding does not end the scan.
      if (XmlDeclarationEncoding()) return;
      continue;
    }
    std::u16string id;
    GetIdentifier(id);
    const std::u16string upper = UpperText(id);
    if (upper == u"HTML" || upper == u"HEAD" || upper == u"BODY") return;
  }
}

// Reads name="value" pairs up to the encoding. A version before it is read and passed over; a
// missing "=" or a value not in double quotes gives up with false.
bool THtmlTokenizer::XmlDeclarationEncoding() {
  for (;;) {
    SkipWhiteSpace();
    if (LCh == '?') RawRead();
    if (LCh == '>' || LCh == 0) return false;
    std::u16string name;
    if (!GetIdentifier(name)) return false;
    SkipWhiteSpace();
    if (LCh != '=') return false;
    GetCh();
    SkipWhiteSpace();
    if (LCh != '"') return false;
    RawRead();
    std::u16string value;
    while (LCh != '"' && LCh != 0) {
      value.push_back(LCh);
      RawRead();
    }
    if (LCh == '"') RawRead();
    if (UpperText(name) == u"ENCODING") {
      // Only the buffer's code page is switched, and that outlasts the scan. An unknown charset
      // changes nothing but still ends the search.
      SwitchBufferCodePage(value);
      return true;
    }
  }
}

// Meant to run before parsing: afterwards the buffer is back at its old position, so the text is
// read again in the encoding found. A comment still open at the end merely ends the scan.
void THtmlTokenizer::PreScanXhtmlEncoding() {
  TSimpleParserContext temporary(FContext->CodePage());
  IHtmlParserContext* saved = FContext;
  FContext = &temporary;
  const int position = FDoc->Position();
  const char16_t current = LCh;
  try {
    PreScanLoop();
  } catch (const EParseError&) {
  }
  InComment = false;
  LastChar = lcOther;
  FDoc->SetPosition(position);
  LCh = current;
  FContext = saved;
}

}  // namespace tidewell::htmlview
