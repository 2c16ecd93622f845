#include "graphics/svg/svg_entities.h"

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/json/vg_errors.h"
#include "platform/utf8.h"

namespace tidewell {

namespace {

using TEntities = std::map<std::string, std::string, std::less<>>;

constexpr size_t npos = std::string_view::npos;

// Entities inside entities deeper than this are refused: each level is a level of the reader's stack.
constexpr size_t kMaxEntityDepth = 64;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsNameChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == ':' || c == '-' || c == '.' || u >= 0x80;
}

bool IsPredefined(std::string_view AName) {
  return AName == "amp" || AName == "lt" || AName == "gt" || AName == "quot" || AName == "apos";
}

// Just past ATerminator at or after AFrom; npos when it does not come.
size_t After(std::string_view s, size_t AFrom, std::string_view ATerminator) {
  const size_t at = s.find(ATerminator, AFrom);
  return at == npos ? npos : at + ATerminator.size();
}

// Where the XML reader stands as it goes through a document's text: in text, in a tag, inside a quoted value (an
// attribute's, or a literal of the DTD: an entity's value, a file's name), in the DTD (declarations inside it
// nest, each ended by its ">") or in a section of the DTD it ignores. A comment, CDATA section or processing
// instruction begins only in text (in the DTD: a comment or processing instruction between or inside its
// declarations): written inside a value, "<?" or "<!--" is part of the value and hides nothing after it.
// The literals of an external identifier (after SYSTEM its file's name, after PUBLIC its public name and file's
// name) in the DTD's head, an entity's or a notation's declaration are names: no reference is read in them.
class TMarkupPlace {
 public:
  // Just past a comment, CDATA section or processing instruction at s[i] (the end of s when it does not end),
  // which holds no references; 0 when none begins there.
  size_t PastUnread(std::string_view s, size_t i) const {
    if (FMode != kText && FMode != kDoctype) return 0;
    size_t end = 0;
    if (s.compare(i, 4, "<!--") == 0)
      end = After(s, i + 4, "-->");
    else if (FMode == kText && s.compare(i, 9, "<![CDATA[") == 0)
      end = After(s, i + 9, "]]>");
    else if (s.compare(i, 2, "<?") == 0)
      end = After(s, i + 2, "?>");
    return end == npos ? s.size() : end;
  }

  // Goes past what begins at s[i]: one character, or a mark of a section the DTD ignores. Just past it.
  size_t Step(std::string_view s, size_t i) {
    const char c = s[i];
    switch (FMode) {
      case kText:
        if (s.compare(i, 9, "<!DOCTYPE") == 0) {
          FMode = kDoctype, FDepth = 0, FDeclaration = {};
          return i + 2;
        }
        if (c == '<') FMode = kTag;
        break;
      case kTag:
      case kDoctype:
        if (c == '"' || c == '\'') {
          FName = FMode == kDoctype && FDeclaration.NameLiterals > 0;
          if (FName) --FDeclaration.NameLiterals;
          FAround = FMode, FMode = kValue, FQuote = c;
        } else if (FMode == kDoctype && s.compare(i, 3, "<![") == 0) {
          FMode = kIgnored, FIgnoredDepth = 0, FDeclaration = {};
          return i + 3;
        } else if (FMode == kDoctype && s.compare(i, 2, "<!") == 0) {
          ++FDepth, FDeclaration = {};
          return i + 2;
        } else if (FMode == kDoctype && IsNameChar(c)) {
          return Word(s, i);
        } else if (c == '>') {
          FDeclaration = {};
          if (FMode == kDoctype && FDepth > 0)
            --FDepth;
          else
            FMode = kText;
        }
        break;
      case kValue:
        if (c == FQuote) FMode = FAround;
        break;
      case kIgnored:
        if (s.compare(i, 3, "<![") == 0) {
          ++FIgnoredDepth;
          return i + 3;
        }
        if (s.compare(i, 3, "]]>") == 0) {
          if (FIgnoredDepth == 0)
            FMode = kDoctype;
          else
            --FIgnoredDepth;
          return i + 3;
        }
        break;
    }
    return i + 1;
  }

  bool InText() const { return FMode == kText; }
  // Inside a literal that names something (a file), where no reference is read.
  bool InName() const { return FMode == kValue && FName; }
  // The quote of the value it stands in; 0 outside values.
  char Quote() const { return FMode == kValue ? FQuote : 0; }

 private:
  // Past a word of a declaration in the DTD at s[i]: its keyword, a name, or the SYSTEM or PUBLIC that begins an
  // external identifier where that keyword has one, after the declared name.
  size_t Word(std::string_view s, size_t i) {
    size_t end = i;
    while (end < s.size() && IsNameChar(s[end])) ++end;
    const std::string_view word = s.substr(i, end - i);
    ++FDeclaration.Words;
    FDeclaration.NameLiterals = 0;
    if (FDeclaration.Words == 1)
      FDeclaration.NamesExternal = word == "DOCTYPE" || word == "ENTITY" || word == "NOTATION";
    else if (FDeclaration.Words == 3 && FDeclaration.NamesExternal)
      FDeclaration.NameLiterals = word == "SYSTEM" ? 1 : word == "PUBLIC" ? 2 : 0;
    return end;
  }

  enum TMode { kText, kTag, kValue, kDoctype, kIgnored };
  // The declaration of the DTD being read: its words so far ("%" of a parameter entity is none), whether its
  // keyword is one that may name another file, and how many of the literals to come are names.
  struct TDeclaration {
    size_t Words = 0;
    bool NamesExternal = false;
    size_t NameLiterals = 0;
  } FDeclaration;
  bool FName = false;  // the value it stands in is a name
  TMode FMode = kText, FAround = kText;  // FAround: where a value stands
  char FQuote = 0;
  size_t FDepth = 0;         // declarations open inside the DTD
  size_t FIgnoredDepth = 0;  // ignored sections open inside the outermost one
};

// Just past the ">" that ends a markup declaration, from a place inside it; a ">" in a quoted literal does not
// end it. npos when it does not end.
size_t PastDeclaration(std::string_view s, size_t i) {
  while (i < s.size()) {
    const char c = s[i];
    if (c == '>') return i + 1;
    if (c == '"' || c == '\'') {
      const size_t close = s.find(c, i + 1);
      if (close == npos) return npos;
      i = close + 1;
    } else {
      ++i;
    }
  }
  return npos;
}

// At a "&#" at s[i]: just past the character reference there (digits and ";"), with ACharacter false when it
// refers to no character a document may hold; npos when no reference is written there.
size_t CharacterReference(std::string_view s, size_t i, uint32_t& ACode, bool& ACharacter) {
  const bool hex = i + 2 < s.size() && s[i + 2] == 'x';
  size_t j = i + (hex ? 3 : 2);
  uint32_t code = 0;
  bool fits = true;
  const size_t digits = j;
  for (; j < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[j])) != 0
                              : std::isdigit(static_cast<unsigned char>(s[j])) != 0);
       ++j) {
    const unsigned char d = static_cast<unsigned char>(s[j]);
    // Once past the last character the count stops, so that a long number does not wrap round to one.
    if (fits)
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(std::isdigit(d) ? d - '0' : std::tolower(d) - 'a' + 10);
    fits = fits && code <= 0x10FFFF;
  }
  if (j == digits || j >= s.size() || s[j] != ';') return npos;
  // The characters a document may hold: tab, line feed, carriage return and the rest from space on, surrogates
  // and the two non-characters at U+FFFE excepted.
  ACode = code;
  ACharacter = fits && (code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                        (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000);
  return j + 1;
}

// A literal's value as its declaration makes it: character references become their characters (so "&#60;" is
// markup where the entity is used, "&#38;" begins a reference there); references to entities stay as written,
// to be read where the entity is used. A reference to no character ends the load: the reader would cut the
// text at a NUL or write bytes that are not UTF-8.
std::string DeclaredValue(std::string_view AName, bool AParameter, std::string_view ALiteral) {
  std::string value;
  value.reserve(ALiteral.size());
  for (size_t i = 0; i < ALiteral.size();) {
    if (ALiteral.compare(i, 2, "&#") == 0) {
      uint32_t code = 0;
      bool character = false;
      const size_t end = CharacterReference(ALiteral, i, code, character);
      if (end != npos && !character)
        throw EVgException(std::string("SVG document: the ") + (AParameter ? "parameter entity \"%" : "entity \"") +
                           std::string(AName) + "\" holds \"" + std::string(ALiteral.substr(i, end - i)) +
                           "\", a reference to no character");
      if (end != npos) {
        AppendUtf8(value, static_cast<char32_t>(code));
        i = end;
        continue;
      }
    }
    value += ALiteral[i++];
  }
  return value;
}

// The entities declared in a DTD's own text: general ones (for the document) and parameter ones (declarations
// for the DTD itself). A name declared to be kept in another file is held too, as the first declaration of its
// name counts whether it is read or not.
struct TDeclared {
  TEntities General, Parameter;
  std::set<std::string, std::less<>> ExternalGeneral, ExternalParameter;
  bool OutsideRead = false;  // declarations of another file came before: a name may be declared there
};

class TDeclarationReader {
 public:
  explicit TDeclarationReader(TDeclared& ADeclared) : FDeclared(ADeclared) {}

  // Reads declarations from s[i]: up to the "]" that closes the internal subset (where it stops) when AInSubset,
  // else (a parameter entity's text) to the end. npos when they cannot be read.
  size_t Declarations(std::string_view s, size_t i, bool AInSubset) {
    for (;;) {
      while (i < s.size() && IsSpace(s[i])) ++i;
      if (i >= s.size()) return AInSubset ? npos : i;
      if (s[i] == ']') return AInSubset ? i : npos;
      if (s.compare(i, 4, "<!--") == 0) {
        i = After(s, i + 4, "-->");
      } else if (s.compare(i, 2, "<?") == 0) {
        i = After(s, i + 2, "?>");
      } else if (s.compare(i, 8, "<!ENTITY") == 0 && i + 8 < s.size() && IsSpace(s[i + 8])) {
        i = Entity(s, i + 8);
      } else if (s.compare(i, 2, "<!") == 0) {
        i = PastDeclaration(s, i + 2);
      } else if (s[i] == '%') {
        i = ParameterReference(s, i);
      } else {
        return npos;
      }
      if (i == npos) return npos;
    }
  }

 private:
  // From just past "<!ENTITY": an entity with its value in the document itself is recorded, one kept in another
  // file only by name (it is never fetched). The first declaration of a name counts.
  size_t Entity(std::string_view s, size_t i) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    const bool parameter = i + 1 < s.size() && s[i] == '%' && IsSpace(s[i + 1]);
    if (parameter)
      for (++i; i < s.size() && IsSpace(s[i]);) ++i;
    const size_t from = i;
    while (i < s.size() && IsNameChar(s[i])) ++i;
    const std::string_view name = s.substr(from, i - from);
    while (i < s.size() && IsSpace(s[i])) ++i;
    TEntities& values = parameter ? FDeclared.Parameter : FDeclared.General;
    auto& external = parameter ? FDeclared.ExternalParameter : FDeclared.ExternalGeneral;
    const bool known = (!parameter && IsPredefined(name)) || values.contains(name) || external.contains(name);
    if (!name.empty() && i < s.size() && (s[i] == '"' || s[i] == '\'')) {
      const size_t close = s.find(s[i], i + 1);
      if (close == npos) return npos;
      if (!known) values.emplace(std::string(name), DeclaredValue(name, parameter, s.substr(i + 1, close - i - 1)));
      i = close + 1;
    } else if (!name.empty() && !known && (s.compare(i, 6, "SYSTEM") == 0 || s.compare(i, 6, "PUBLIC") == 0)) {
      external.emplace(name);
    }
    return PastDeclaration(s, i);
  }

  // At the "%" of a reference to a parameter entity between declarations: the declarations of its text are read
  // in its place. One kept in another file is passed over (it is never fetched), and the declarations after it
  // still count. One not declared before it ends the load: the declarations it was to give would be missing and
  // others would stand in their place. Just past the reference.
  size_t ParameterReference(std::string_view s, size_t i) {
    size_t j = i + 1;
    while (j < s.size() && IsNameChar(s[j])) ++j;
    if (j == i + 1 || j >= s.size() || s[j] != ';') return npos;
    const std::string_view referred = s.substr(i + 1, j - i - 1);
    const auto entity = FDeclared.Parameter.find(referred);
    if (entity == FDeclared.Parameter.end() && FDeclared.ExternalParameter.contains(referred)) {
      FDeclared.OutsideRead = true;
      return j + 1;
    }
    if (entity == FDeclared.Parameter.end()) {
      // Where declarations of another file came before (never read here), it may be declared there.
      if (FDeclared.OutsideRead) return j + 1;
      throw EVgException("SVG document: the parameter entity \"%" + std::string(referred) +
                         "\" is referred to where it is not declared");
    }
    const std::string& name = entity->first;
    for (const std::string* open : FOpen)
      if (*open == name) throw EVgException("SVG document: the parameter entity \"%" + name + "\" refers to itself");
    if (FOpen.size() >= kMaxEntityDepth)
      throw EVgException("SVG document: the parameter entity \"%" + name + "\" lies more than " +
                         std::to_string(kMaxEntityDepth) + " entities deep");
    FWork += entity->second.size() + 1;
    if (FWork > kMaxEntityText)
      throw EVgException("SVG document: its parameter entities give too large a text (more than " +
                         std::to_string(kMaxEntityText >> 20) + " MB)");
    FOpen.push_back(&name);
    const size_t read = Declarations(entity->second, 0, false);
    FOpen.pop_back();
    return read == npos ? npos : j + 1;
  }

  TDeclared& FDeclared;
  std::vector<const std::string*> FOpen;  // the parameter entities being read, outermost first
  size_t FWork = 0;
};

// The entities declared in the document's internal DTD subset, and where the document goes on after its DTD.
// False when there is no internal subset or it cannot be read.
bool ReadDeclarations(std::string_view s, TDeclared& ADeclared, size_t& ABodyFrom) {
  size_t i = s.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // What may come before the DTD: the XML declaration, comments and processing instructions.
  for (;;) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (s.compare(i, 2, "<?") == 0)
      i = After(s, i + 2, "?>");
    else if (s.compare(i, 4, "<!--") == 0)
      i = After(s, i + 4, "-->");
    else
      break;
    if (i == npos) return false;
  }
  if (s.compare(i, 9, "<!DOCTYPE") != 0) return false;
  // The root's name and the external identifier, up to the internal subset.
  for (i += 9; i < s.size() && s[i] != '['; ++i) {
    if (s[i] == '>') return false;
    if (s[i] == '"' || s[i] == '\'') {
      // An external subset, read (were it read) before the internal one.
      ADeclared.OutsideRead = true;
      i = s.find(s[i], i + 1);
      if (i == npos) return false;
    }
  }
  if (i >= s.size()) return false;
  i = TDeclarationReader(ADeclared).Declarations(s, i + 1, true);
  if (i == npos) return false;
  for (++i; i < s.size() && IsSpace(s[i]);) ++i;
  if (i >= s.size() || s[i] != '>') return false;
  ABodyFrom = i + 1;
  return true;
}

// Copies text to the output with the references of declared entities replaced by their values, each value
// read in turn as the text around the reference is: as markup and text in content, as the rest of the value
// in an attribute (where its quotes and "<" are escaped, so that they stay part of the value).
class TReplacer {
 public:
  TReplacer(const TEntities& AEntities, TSvgEntityText& AResult) : FEntities(AEntities), FResult(AResult) {}

  // ASourceFrom: where AText starts in the document, for the document's own text.
  void Content(std::string_view AText, size_t ASourceFrom = 0) {
    TMarkupPlace place;
    std::string& out = FResult.Text;
    for (size_t i = 0; i < AText.size();) {
      if (const size_t end = place.PastUnread(AText, i); end != 0) {
        out.append(AText.substr(i, end - i));
        i = end;
        continue;
      }
      const size_t next = place.Step(AText, i);
      if (AText[i] == '&' && (place.InText() || place.Quote() != 0)) {
        i = Reference(AText, i, place.Quote(), ASourceFrom);
        continue;
      }
      out.append(AText.substr(i, next - i));
      i = next;
    }
  }

 private:
  // The rest of an attribute value quoted with AQuote.
  void Attribute(std::string_view AText, char AQuote) {
    std::string& out = FResult.Text;
    for (size_t i = 0; i < AText.size();) {
      const char c = AText[i];
      if (c == '&') {
        i = Reference(AText, i, AQuote, 0);
        continue;
      }
      if (c == AQuote)
        out += AQuote == '"' ? "&quot;" : "&apos;";
      else if (c == '<')
        out += "&lt;";
      else
        out += c;
      ++i;
    }
  }

  // At the "&" at AText[i]: the value of a declared entity, or the "&" as it is. Just past what was read.
  size_t Reference(std::string_view AText, size_t i, char AQuote, size_t ASourceFrom) {
    size_t j = i + 1;
    while (j < AText.size() && IsNameChar(AText[j])) ++j;
    const auto entity = j > i + 1 && j < AText.size() && AText[j] == ';'
                            ? FEntities.find(AText.substr(i + 1, j - i - 1))
                            : FEntities.end();
    if (entity == FEntities.end()) {
      FResult.Text += '&';
      return i + 1;
    }
    const std::string& name = entity->first;
    for (const std::string* open : FOpen)
      if (*open == name) throw EVgException("SVG document: the entity \"" + name + "\" refers to itself");
    if (FOpen.size() >= kMaxEntityDepth)
      throw EVgException("SVG document: the entity \"" + name + "\" lies more than " + std::to_string(kMaxEntityDepth) +
                         " entities deep");
    // Counted also where an entity gives no text: a thousand million empty ones take as long.
    FWork += entity->second.size() + 1;
    if (FWork > kMaxEntityText)
      throw EVgException("SVG document: its entities give too large a text (more than " +
                         std::to_string(kMaxEntityText >> 20) + " MB)");
    const bool own = FOpen.empty();
    const size_t from = FResult.Text.size();
    FOpen.push_back(&name);
    if (AQuote != 0)
      Attribute(entity->second, AQuote);
    else
      Content(entity->second);
    FOpen.pop_back();
    if (own) FResult.Replaced.push_back({from, FResult.Text.size(), ASourceFrom + i, ASourceFrom + j + 1});
    return j + 1;
  }

  const TEntities& FEntities;
  TSvgEntityText& FResult;
  std::vector<const std::string*> FOpen;  // the entities being replaced, outermost first
  size_t FWork = 0;
};

}  // namespace

size_t SvgReferenceToNoCharacter(std::string_view AText, size_t& AEnd) {
  TMarkupPlace place;
  for (size_t i = 0; i < AText.size();) {
    if (const size_t end = place.PastUnread(AText, i); end != 0) {
      i = end;
      continue;
    }
    if (!place.InName() && AText.compare(i, 2, "&#") == 0) {
      uint32_t code = 0;
      bool character = true;
      const size_t end = CharacterReference(AText, i, code, character);
      if (end != npos && !character) {
        AEnd = end;
        return i;
      }
    }
    i = place.Step(AText, i);
  }
  return npos;
}

size_t TSvgEntityText::SourceOffset(size_t AOffset) const {
  size_t shiftedTo = 0, sourceTo = 0;
  for (const TReplaced& r : Replaced) {
    if (AOffset < r.TextFrom) break;
    if (AOffset < r.TextTo) return r.SourceFrom;
    shiftedTo = r.TextTo, sourceTo = r.SourceTo;
  }
  return AOffset - shiftedTo + sourceTo;
}

bool SvgReplaceDeclaredEntities(std::string_view ADocument, TSvgEntityText& AResult) {
  TDeclared declared;
  size_t bodyFrom = 0;
  if (!ReadDeclarations(ADocument, declared, bodyFrom) || declared.General.empty()) return false;
  const TEntities& entities = declared.General;
  TSvgEntityText result;
  result.Text.reserve(ADocument.size());
  result.Text.append(ADocument.substr(0, bodyFrom));
  TReplacer(entities, result).Content(ADocument.substr(bodyFrom), bodyFrom);
  AResult = std::move(result);
  return true;
}

}  // namespace tidewell
