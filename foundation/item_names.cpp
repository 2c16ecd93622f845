/*
 * Rewrites and shortens names by text rules, keeping no state between calls. ApplySaveNameRule
 * splits a rule into pattern and replacement, passes the replacement through ToPcreReplacement and
 * lets PCRE2 substitute it; a failure at any step returns the name as it came. The other functions
 * only compare and cut prefixes and tails, and what DefaultGenName derives from a class name has
 * the form that StripGenName takes as its genName.
 */
#include "foundation/item_names.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <optional>

#include "platform/ascii_case.h"

namespace tidewell {

namespace {

// pcre2_substitute writes groups as "$1"; a literal '$' must be doubled.
std::string ToPcreReplacement(std::string_view replacement) {
  std::string out;
  for (size_t i = 0; i < replacement.size(); ++i) {
    char c = replacement[i];
    // The braces end the group number, so a digit after it stays text: "\12" becomes "${1}2",
    // group 1 followed by "2", where "$12" would mean group 12. A backslash before anything but 1
    // to 9 is copied as it is.
    if (c == '\\' && i + 1 < replacement.size() && replacement[i + 1] >= '1' && replacement[i + 1] <= '9') {
      out += "${";
      out += replacement[++i];
      out += '}';
    } else if (c == '$') {
      out += "$$";
    } else {
      out += c;
    }
  }
  return out;
}

struct CodeDeleter {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

}  // namespace

std::string ApplySaveNameRule(std::string_view rule, std::string_view name) {
  const std::string unchanged(name);
  size_t open = rule.find('<');
  size_t close = rule.find('>');
  // The first '>' ends the pattern, so a pattern cannot contain one; text before the first '<' is
  // ignored.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return unchanged;
  std::string pattern(rule.substr(open + 1, close - open - 1));
  std::string_view rest = rule.substr(close + 1);
  if (rest.empty() || rest[0] != '<') return unchanged;
  size_t end = rest.find('>', 1);
  if (end == std::string_view::npos) return unchanged;
  std::string_view replacement = rest.substr(1, end - 1);
  if (replacement.empty()) return unchanged;
  if (pattern.empty()) pattern = "(.*)";

  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  std::unique_ptr<pcre2_code, CodeDeleter> code(pcre2_compile(
      reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &errorCode, &errorOffset, nullptr));
  if (!code) return unchanged;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!match) return unchanged;
  const std::string subst = ToPcreReplacement(replacement);
  std::string out(name.size() * 2 + subst.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE outLength = out.size();
    // Without PCRE2_NOTEMPTY, "(.*)" would match once more, with nothing, at the end of the name:
    // "<><X\1>" turns "Edit" into "XEdit", not "XEditX".
    int rc = pcre2_substitute(code.get(), reinterpret_cast<PCRE2_SPTR>(name.data()), name.size(), 0,
                              PCRE2_SUBSTITUTE_GLOBAL | PCRE2_NOTEMPTY | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, match.get(),
                              nullptr, reinterpret_cast<PCRE2_SPTR>(subst.data()), subst.size(),
                              reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLength);
    if (rc == PCRE2_ERROR_NOMEMORY) {
      // PCRE2_SUBSTITUTE_OVERFLOW_LENGTH makes the failed call report the size it needs, so one
      // retry is enough.
      out.assign(outLength + 1, '\0');
      continue;
    }
    // No match is not an error: rc is 0 and out receives the name as it is. Negative results
    // include a name that is not valid UTF-8 and a reference to a group the pattern lacks.
    if (rc < 0) return unchanged;
    out.resize(outLength);
    return out;
  }
  return unchanged;
}

std::string StripGenName(std::string_view name, std::string_view genName) {
  if (genName.empty()) return std::string(name);
  size_t p = name.find(genName);
  if (p == std::string_view::npos) return std::string(name);
  std::string_view rest = name.substr(p + genName.size());
  // The unsigned cast keeps UTF-8 bytes of 128 and above from counting as negative and so as below
  // 64.
  if (rest.empty() || static_cast<unsigned char>(rest[0]) < 64) return std::string(name);
  return std::string(rest);
}

std::string DefaultGenName(std::string_view className) {
  size_t ns = className.rfind("::");
  if (ns != std::string_view::npos) className.remove_prefix(ns + 2);
  if (!className.empty()) className.remove_prefix(1);
  return std::string(className.substr(0, 30));
}

std::string SyncCaptionWithName(std::string_view oldName, std::string_view newName, std::string_view caption,
                                std::string_view classPrefix) {
  // An empty optional means "no such prefix", which differs from an empty string, the result when
  // the text is exactly the prefix.
  auto withoutPrefix = [](std::string_view text, std::string_view prefix) -> std::optional<std::string> {
    if (!prefix.empty() && StartsWithTextAscii(text, prefix)) return std::string(text.substr(prefix.size()));
    return std::nullopt;
  };
  if (oldName.empty() && caption.empty()) return withoutPrefix(newName, classPrefix).value_or("");
  // The size test comes first because the subtraction would wrap for a longer caption. Old
  // "chkSave" with caption "Save" leaves the prefix "chk", so new "chkLoad" gives "Load".
  if (oldName.size() >= caption.size() && SameTextAscii(oldName.substr(oldName.size() - caption.size()), caption)) {
    std::string_view prefix = oldName.substr(0, oldName.size() - caption.size());
    if (StartsWithTextAscii(newName, prefix)) return std::string(newName.substr(prefix.size()));
  }
  return withoutPrefix(caption, classPrefix).value_or(std::string(caption));
}

}  // namespace tidewell
