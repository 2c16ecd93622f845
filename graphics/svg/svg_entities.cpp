#include "graphics/svg/svg_entities.h"

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/json/vg_errors.h"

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

// From just past "<!ENTITY": a general entity with its value in the document itself is recorded (the first
// declaration of a name counts); parameter entities and entities kept in other files are passed over.
size_t ReadEntity(std::string_view s, size_t i, TEntities& AEntities) {
  while (i < s.size() && IsSpace(s[i])) ++i;
  if (i < s.size() && s[i] != '%') {
    const size_t from = i;
    while (i < s.size() && IsNameChar(s[i])) ++i;
    const std::string_view name = s.substr(from, i - from);
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (!name.empty() && i < s.size() && (s[i] == '"' || s[i] == '\'')) {
      const size_t close = s.find(s[i], i + 1);
      if (close == npos) return npos;
      if (!IsPredefined(name)) AEntities.emplace(std::string(name), std::string(s.substr(i + 1, close - i - 1)));
      i = close + 1;
    }
  }
  return PastDeclaration(s, i);
}

// The entities declared in the document's internal DTD subset, and where the document goes on after its DTD.
// False when there is no internal subset or it cannot be read.
bool ReadDeclarations(std::string_view s, TEntities& AEntities, size_t& ABodyFrom) {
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
      i = s.find(s[i], i + 1);
      if (i == npos) return false;
    }
  }
  if (i >= s.size()) return false;
  ++i;
  for (;;) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i >= s.size()) return false;
    if (s[i] == ']') {
      for (++i; i < s.size() && IsSpace(s[i]);) ++i;
      if (i >= s.size() || s[i] != '>') return false;
      ABodyFrom = i + 1;
      return true;
    }
    if (s.compare(i, 4, "<!--") == 0) {
      i = After(s, i + 4, "-->");
    } else if (s.compare(i, 2, "<?") == 0) {
      i = After(s, i + 2, "?>");
    } else if (s.compare(i, 8, "<!ENTITY") == 0 && i + 8 < s.size() && IsSpace(s[i + 8])) {
      i = ReadEntity(s, i + 8, AEntities);
    } else if (s.compare(i, 2, "<!") == 0) {
      i = PastDeclaration(s, i + 2);
    } else if (s[i] == '%') {
      // A parameter entity's declarations are not read.
      i = s.find(';', i);
      if (i != npos) ++i;
    } else {
      return false;
    }
    if (i == npos) return false;
  }
}

// Copies text to the output with the references of declared entities replaced by their values, each value
// read in turn as the text around the reference is: as markup and text in content, as the rest of the value
// in an attribute (where its quotes and "<" are escaped, so that they stay part of the value).
class TReplacer {
 public:
  TReplacer(const TEntities& AEntities, TSvgEntityText& AResult) : FEntities(AEntities), FResult(AResult) {}

  // ASourceFrom: where AText starts in the document, for the document's own text.
  void Content(std::string_view AText, size_t ASourceFrom = 0) {
    enum { kText, kTag, kValue } mode = kText;
    char quote = 0;
    std::string& out = FResult.Text;
    for (size_t i = 0; i < AText.size();) {
      const char c = AText[i];
      if (mode == kText) {
        size_t end = 0;
        if (AText.compare(i, 4, "<!--") == 0)
          end = After(AText, i + 4, "-->");
        else if (AText.compare(i, 9, "<![CDATA[") == 0)
          end = After(AText, i + 9, "]]>");
        else if (AText.compare(i, 2, "<?") == 0)
          end = After(AText, i + 2, "?>");
        if (end != 0) {
          // Comments, CDATA and processing instructions hold no references.
          end = end == npos ? AText.size() : end;
          out.append(AText.substr(i, end - i));
          i = end;
          continue;
        }
        if (c == '<') mode = kTag;
      } else if (mode == kTag) {
        if (c == '"' || c == '\'') mode = kValue, quote = c;
        if (c == '>') mode = kText;
      } else if (c == quote) {
        mode = kTag;
      }
      if (c == '&' && mode != kTag) {
        i = Reference(AText, i, mode == kValue ? quote : 0, ASourceFrom);
        continue;
      }
      out += c;
      ++i;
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
  TEntities entities;
  size_t bodyFrom = 0;
  if (!ReadDeclarations(ADocument, entities, bodyFrom) || entities.empty()) return false;
  TSvgEntityText result;
  result.Text.reserve(ADocument.size());
  result.Text.append(ADocument.substr(0, bodyFrom));
  TReplacer(entities, result).Content(ADocument.substr(bodyFrom), bodyFrom);
  AResult = std::move(result);
  return true;
}

}  // namespace tidewell
