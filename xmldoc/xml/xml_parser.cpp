#include "xmldoc/xml/xml_parser.h"

#include <string>
#include <utility>
#include <vector>

#include "xmldoc/strings/byte_strings.h"
#include "xmldoc/strings/streams.h"
#include "xmldoc/strings/string_list.h"
#include "xmldoc/strings/xml_entities.h"
#include "xmldoc/xml/xml_document.h"

namespace tidewell::xd_detail {

namespace {

constexpr size_t kChunk = 8192;
constexpr size_t npos = std::string::npos;

[[noreturn]] void ParseError() {
  throw EXdXMLDocError("Xml Parse error");
}

inline bool IsBlank(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}
inline bool IsQuote(char c) {
  return c == '"' || c == '\'';
}
// Whether a "<" followed by `next` opens markup: an element, an end tag, a comment or declaration, an instruction.
inline bool StartsMarkup(int next) {
  return next == '/' || next == '!' || next == '?' || next == '_' || next == ':' || next >= 0x80 ||
         (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z');
}

// Splits a tag's attribute text into fields at white space outside quotes. A quote after "=" opens a value that
// ends at the same quote where white space, "/", ">" or the end follows (as the tag's end is found), so that
// quote may also stand inside it: b='it's' c='d' are two fields. Any other quote opens a stretch that the next
// same quote closes; an unclosed one runs to the end.
std::vector<std::string> SplitAttributeFields(std::string_view text) {
  std::vector<std::string> fields;
  std::string field;
  char last = 0;  // the last byte that is not white space
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsBlank(c)) {
      if (!field.empty()) fields.push_back(std::move(field));
      field.clear();
      continue;
    }
    if (IsQuote(c)) {
      const bool value = last == '=';
      size_t j = i + 1;
      while (j < text.size() && !(text[j] == c && (!value || j + 1 == text.size() || IsBlank(text[j + 1]) ||
                                                   text[j + 1] == '/' || text[j + 1] == '>')))
        ++j;
      const size_t end = j < text.size() ? j + 1 : text.size();
      field.append(text.substr(i, end - i));
      last = text[end - 1];
      i = end - 1;
      continue;
    }
    field += c;
    last = c;
  }
  if (!field.empty()) fields.push_back(std::move(field));
  return fields;
}

bool AllWhite(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > 32) return false;
  return true;
}

int CodePageOrUtf8(std::string_view encoding) {
  const int cp = CodePageOf(encoding);
  return cp == 0 ? kCodePageUtf8 : cp;
}

// Joins attribute fragments split at white space around "=": `a = "1"`, `a= "1"` and `a ="1"` all give
// `a="1"`.
void MergeAttributeFragments(std::vector<std::string>& f) {
  // Built into a new list: erasing merged fragments in place would move the rest of the list each time.
  std::vector<std::string> out;
  out.reserve(f.size());
  for (size_t i = 0; i < f.size();) {
    std::string cur = std::move(f[i]);
    const size_t eq = cur.find('=');
    if (eq == npos && i + 2 < f.size() && f[i + 1] == "=") {
      cur += "=";
      cur += f[i + 2];
      i += 3;
    } else if (eq != npos && eq + 1 == cur.size() && i + 1 < f.size()) {
      cur += f[i + 1];
      i += 2;
    } else if (eq == npos && i + 1 < f.size() && !f[i + 1].empty() && f[i + 1][0] == '=') {
      cur += f[i + 1];
      i += 2;
    } else {
      ++i;
    }
    out.push_back(std::move(cur));
  }
  f.swap(out);
}

class Parser {
 public:
  Parser(TXdXMLDocument* doc, TXdStream& stream, TXdXMLNode* container, bool onlyChildNodes,
         std::string_view presetEncoding)
      : doc_(doc),
        stream_(stream),
        container_(container),
        current_(container),
        renameContainer_(container != nullptr && container->NodeType() == ntElement && !onlyChildNodes),
        codePage_(CodePageOrUtf8(presetEncoding)) {
    if (doc_ != nullptr) {
      const TXdXMLParseOptions po = doc_->ParseOptions();
      preserveWhiteSpace_ = po.Contains(poPreserveWhiteSpace) && !doc_->Options().Contains(doNodeAutoIndent);
      decodeReferences_ = !po.Contains(poIgnoreXMLReferences);
      separator_ = doc_->PathSeparator();
    }
  }

  void Run() {
    if (doc_ != nullptr && doc_->OnParseStartDocument) doc_->OnParseStartDocument(*doc_);
    // A stream may hand out fewer bytes than asked: the mark is looked for once three bytes are there (or the
    // data has ended).
    Ensure(3);
    if (HasUtf8Bom(buf_.data(), buf_.size())) pos_ = 3;
    bool atStart = true;
    while (Ensure(9) > 0) {
      const char* p = buf_.data() + pos_;
      const size_t avail = buf_.size() - pos_;
      if (p[0] != '<')
        Text();
      else if (avail >= 2 && p[1] == '?')
        ProcessingInstruction(atStart);
      else if (avail >= 4 && std::string_view(p, 4) == "<!--")
        Comment();
      else if (avail >= 9 && std::string_view(p, 9) == "<![CDATA[")
        CData();
      else if (avail >= 9 && std::string_view(p, 9) == "<!DOCTYPE")
        DocType();
      else
        Tag();
      atStart = false;
    }
    if (!stack_.empty() || renameContainer_) ParseError();
    if (doc_ != nullptr && doc_->OnParseEndDocument) doc_->OnParseEndDocument(*doc_);
  }

 private:
  // ---- buffer ------------------------------------------------------------------------------------------
  // Reads more of the stream. With nothing consumed yet the buffer grows by a chunk; otherwise the
  // unconsumed tail moves to the front and the freed room is filled. Offsets relative to pos_ stay valid.
  bool Refill() {
    if (eof_) return false;
    size_t at = buf_.size();
    size_t want = kChunk;
    if (!buf_.empty() && pos_ > 0) {
      want = pos_;
      buf_.erase(0, pos_);
      pos_ = 0;
      at = buf_.size();
    }
    buf_.resize(at + want);
    const int64_t got = stream_.Read(buf_.data() + at, static_cast<int64_t>(want));
    buf_.resize(at + static_cast<size_t>(got > 0 ? got : 0));
    if (got <= 0) eof_ = true;
    return got > 0;
  }

  // Makes up to n bytes from pos_ available (fewer only at the end of the data); returns how many are.
  size_t Ensure(size_t n) {
    while (buf_.size() - pos_ < n && Refill()) {
    }
    return buf_.size() - pos_;
  }

  // The byte at offset `rel` from pos_, reading on as needed; -1 past the end of the data.
  int ByteAt(size_t rel) {
    if (Ensure(rel + 1) <= rel) return -1;
    return static_cast<unsigned char>(buf_[pos_ + rel]);
  }

  // Offset (from pos_) of the first `text` at or after offset `from`; npos when the data ends without one.
  size_t ScanFor(std::string_view text, size_t from) {
    for (;;) {
      if (pos_ + from <= buf_.size()) {
        const size_t f = buf_.find(text.data(), pos_ + from, text.size());
        if (f != npos) return f - pos_;
        const size_t avail = buf_.size() - pos_;
        const size_t resume = avail >= text.size() - 1 ? avail - (text.size() - 1) : 0;
        if (resume > from) from = resume;
      }
      if (!Refill()) return npos;
    }
  }

  // Offset of the ">" that ends a tag starting at pos_: a ">" inside a quoted attribute value does not. A value
  // opens with a quote after "=" and ends at the same quote where white space, "/", ">" or the end follows, so
  // that quote may also stand inside it (<a b='it's'/>).
  // A value still open where markup starts ("<" before a name, "/", "!" or "?") lacks its closing quote: the tag
  // then ends at its first ">", as a tag without values does, and the unclosed value fails, rather than taking in
  // the elements after it.
  size_t ScanTagEnd() {
    char quote = 0;
    int last = 0;  // the last byte outside a value that is not white space
    size_t firstEnd = npos;  // the first ">" of the tag, in a value or not
    for (size_t rel = 1;; ++rel) {
      const int c = ByteAt(rel);
      if (c < 0) return npos;
      if (c == '>' && firstEnd == npos) firstEnd = rel;
      if (quote != 0) {
        if (c == '<' && StartsMarkup(ByteAt(rel + 1))) {
          if (firstEnd != npos) return firstEnd;
          quote = 0;
        } else if (c == quote) {
          const int next = ByteAt(rel + 1);
          if (next < 0 || IsBlank(static_cast<char>(next)) || next == '/' || next == '>') {
            quote = 0;
            last = c;
          }
        }
      } else if (IsQuote(static_cast<char>(c)) && last == '=') {
        quote = static_cast<char>(c);
      } else if (c == '>') {
        return rel;
      } else if (!IsBlank(static_cast<char>(c))) {
        last = c;
      }
    }
  }

  bool StartsAt(size_t rel, std::string_view s) {
    if (Ensure(rel + s.size()) < rel + s.size()) return false;
    return std::string_view(buf_).substr(pos_ + rel, s.size()) == s;
  }

  // Offset of the ">" that ends a document type declaration: quoted strings, and the internal subset in
  // brackets with its declarations, comments and processing instructions, may hold ">".
  size_t ScanDocTypeEnd() {
    char quote = 0;
    bool inSubset = false;
    for (size_t rel = 9;; ++rel) {
      const int c = ByteAt(rel);
      if (c < 0) return npos;
      if (quote != 0) {
        if (c == quote) quote = 0;
        continue;
      }
      if (IsQuote(static_cast<char>(c))) {
        quote = static_cast<char>(c);
      } else if (inSubset) {
        if (c == ']') {
          inSubset = false;
        } else if (c == '<' && StartsAt(rel, "<!--")) {
          const size_t e = ScanFor("-->", rel + 4);
          if (e == npos) return npos;
          rel = e + 2;
        } else if (c == '<' && StartsAt(rel, "<?")) {
          const size_t e = ScanFor("?>", rel + 2);
          if (e == npos) return npos;
          rel = e + 1;
        }
      } else if (c == '[') {
        inSubset = true;
      } else if (c == '>') {
        return rel;
      }
    }
  }

  std::string Slice(size_t from, size_t to) const { return buf_.substr(pos_ + from, to - from); }

  // ---- callbacks and tree ------------------------------------------------------------------------------
  bool Building() const { return container_ != nullptr; }

  // The path of the open elements: their names joined by the separator. Kept as one string that grows and
  // shrinks with the element stack, so handing it to a callback costs no copy even in deep documents.
  void PushPath(std::string_view name) {
    pathLengths_.push_back(path_.size());
    if (!path_.empty()) path_ += separator_;
    path_ += name;
  }
  void PopPath() {
    path_.resize(pathLengths_.back());
    pathLengths_.pop_back();
  }

  // Checks every construct that adds a node makes first.
  void CheckCanAdd() const {
    if (current_ == nullptr || renameContainer_) ParseError();
  }

  void Decode(std::string& s) const {
    if (decodeReferences_) XmlDecode(s, codePage_);
  }

  // ---- constructs --------------------------------------------------------------------------------------
  void Text() {
    size_t e = ScanFor("<", 0);
    if (e == npos) e = buf_.size() - pos_;
    std::string text = Slice(0, e);
    if (!preserveWhiteSpace_ && AllWhite(text)) {
      pos_ += e;
      return;
    }
    Decode(text);
    if (Building()) {
      if (current_ == nullptr) ParseError();
      if (current_->NodeType() == ntDocument) {
        if (!AllWhite(text)) ParseError();
      } else {
        if (renameContainer_) ParseError();
        current_->ChildNodes()->Add(std::make_unique<TXdXmlTextNode>(text));
      }
    }
    if (doc_ != nullptr && doc_->OnParseText) doc_->OnParseText(*doc_, path_, text);
    pos_ += e;
  }

  void ProcessingInstruction(bool atStart) {
    const size_t e = ScanFor("?>", 2);
    if (e == npos) ParseError();
    size_t sep = 2;
    while (sep < e && !IsBlank(buf_[pos_ + sep])) ++sep;
    const std::string target = Slice(2, sep);
    const std::string data = sep < e ? Slice(sep + 1, e) : std::string();
    if (Building()) {
      CheckCanAdd();
      current_->ChildNodes()->Add(std::make_unique<TXdXmlProcessingInstrNode>(target, data));
    }
    // An instruction at the very start of the data that names an encoding sets it for what follows; an XML
    // declaration that names none declares UTF-8, whatever the document was set to before.
    if (atStart && (!Building() || container_->NodeType() == ntDocument)) {
      const std::string encoding = PseudoAttribute("encoding", data, "");
      if (!encoding.empty() || target == "xml") codePage_ = CodePageOrUtf8(encoding);
    }
    if (doc_ != nullptr && doc_->OnParseProcessingInstruction) {
      PushPath(target);
      doc_->OnParseProcessingInstruction(*doc_, path_, target, data);
      PopPath();
    }
    pos_ += e + 2;
  }

  void Comment() {
    const size_t e = ScanFor("-->", 4);
    if (e == npos) ParseError();
    const std::string text = Slice(4, e);
    if (Building()) {
      CheckCanAdd();
      current_->ChildNodes()->Add(std::make_unique<TXdXmlCommentNode>(text));
    }
    if (doc_ != nullptr && doc_->OnParseComment) doc_->OnParseComment(*doc_, path_, text);
    pos_ += e + 3;
  }

  void CData() {
    const size_t e = ScanFor("]]>", 9);
    if (e == npos) ParseError();
    const std::string text = Slice(9, e);
    if (Building()) {
      CheckCanAdd();
      current_->ChildNodes()->Add(std::make_unique<TXdXmlCDataNode>(text));
    }
    if (doc_ != nullptr && doc_->OnParseCData) doc_->OnParseCData(*doc_, path_, text);
    pos_ += e + 3;
  }

  void DocType() {
    const size_t e = ScanDocTypeEnd();
    if (e == npos) ParseError();
    pos_ += e + 1;
  }

  void Tag() {
    const size_t e = ScanTagEnd();
    if (e == npos) ParseError();
    if (buf_[pos_ + 1] == '/')
      EndTag(e);
    else
      StartTag(e);
  }

  void EndTag(size_t e) {
    const std::string name = TrimRightBytes(Slice(2, e));
    if (stack_.empty() || stack_.back().first != name) ParseError();
    if (Building()) {
      if (stack_.back().second != current_) ParseError();
      current_ = current_ == container_ ? nullptr : current_->ParentNode();
    }
    if (doc_ != nullptr && doc_->OnParseEndElement) doc_->OnParseEndElement(*doc_, path_, name);
    stack_.pop_back();
    PopPath();
    pos_ += e + 1;
  }

  void StartTag(size_t e) {
    std::string content = Slice(1, e);
    const bool empty = !content.empty() && content.back() == '/';
    if (empty) content.pop_back();
    size_t sep = 0;
    while (sep < content.size() && !IsBlank(content[sep])) ++sep;
    const std::string name = content.substr(0, sep);
    if (name.empty()) ParseError();
    const std::string_view attrText = sep < content.size() ? std::string_view(content).substr(sep + 1) : "";

    TXdXMLNode* element = nullptr;
    if (Building()) {
      if (current_ == nullptr) ParseError();
      if (renameContainer_) {
        container_->SetNodeName(name);
        renameContainer_ = false;
        element = container_;
        if (empty) current_ = nullptr;
      } else {
        auto node = std::make_unique<TXdXmlElementNode>(name);
        element = node.get();
        current_->ChildNodes()->Add(std::move(node));
      }
    }

    attrs_.Clear();
    if (!attrText.empty()) ParseAttributes(attrText, element);

    PushPath(name);
    if (doc_ != nullptr && doc_->OnParseStartElement) doc_->OnParseStartElement(*doc_, path_, name, attrs_);
    if (empty) {
      if (doc_ != nullptr && doc_->OnParseEndElement) doc_->OnParseEndElement(*doc_, path_, name);
      PopPath();
    } else {
      stack_.emplace_back(name, element);
      if (Building()) current_ = element;
    }
    pos_ += e + 1;
  }

  void ParseAttributes(std::string_view attrText, TXdXMLNode* element) {
    std::vector<std::string> fields = SplitAttributeFields(attrText);
    MergeAttributeFragments(fields);
    for (const std::string& field : fields) {
      const size_t eq = field.find('=');
      if (eq == npos) ParseError();
      const std::string_view quoted = std::string_view(field).substr(eq + 1);
      // A value starts and ends with the same quote; whatever stands between, that quote too, is the value
      // (a forgiving reader takes <a b='it's'/> as it was meant).
      if (quoted.size() < 2 || !IsQuote(quoted[0]) || quoted.back() != quoted[0]) ParseError();
      const std::string attrName = field.substr(0, eq);
      std::string value(quoted.substr(1, quoted.size() - 2));
      Decode(value);
      attrs_.Add(attrName + "=" + value);
      if (element != nullptr) element->SetAttribute(attrName, value);
    }
  }

  TXdXMLDocument* doc_;
  TXdStream& stream_;
  TXdXMLNode* container_;
  TXdXMLNode* current_;
  bool renameContainer_;
  int codePage_;
  bool preserveWhiteSpace_ = false;
  bool decodeReferences_ = true;
  char separator_ = '.';

  std::string buf_;
  size_t pos_ = 0;
  bool eof_ = false;

  std::vector<std::pair<std::string, TXdXMLNode*>> stack_;  // open elements
  std::string path_;                                        // their names joined by the separator
  std::vector<size_t> pathLengths_;
  TXdStringList attrs_;
};

}  // namespace

void ParseStream(TXdXMLDocument* document, TXdStream& stream, TXdXMLNode* container, bool containOnlyChildNodes,
                 std::string_view presetEncoding) {
  Parser parser(document, stream, container, containOnlyChildNodes, presetEncoding);
  parser.Run();
}

}  // namespace tidewell::xd_detail
