#include "htmlview/control/html_clipboard.h"

#include <algorithm>
#include <cstdio>

#include "htmlview/css/css_text.h"

namespace tidewell::htmlview {
namespace {

char16_t LowerClipChar(char16_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c - 'A' + 'a') : c;
}

// 0-based index of `sub` in `s` from `from` on, ignoring ASCII case; npos when absent.
size_t FindNoCase(std::u16string_view s, std::u16string_view sub, size_t from = 0) {
  if (sub.empty() || s.size() < sub.size()) return std::u16string_view::npos;
  for (size_t i = from; i + sub.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < sub.size() && LowerClipChar(s[i + k]) == LowerClipChar(sub[k])) ++k;
    if (k == sub.size()) return i;
  }
  return std::u16string_view::npos;
}

// Walking back from the end but never to A or before it: white space and whole tags are skipped.
void TrimTrailingMarkup(std::u16string& t, int a) {
  int i = static_cast<int>(t.size());  // 1-based index of the character looked at
  while (i > a) {
    const char16_t c = t[static_cast<size_t>(i - 1)];
    if (c <= 0x20) {
      --i;
    } else if (c == '>') {
      while (i > a && t[static_cast<size_t>(i - 1)] != '<') --i;
      --i;  // the '<' itself
    } else {
      break;
    }
  }
  if (i <= a) {
    // Everything after the first selected character was markup: that character stays when it is text.
    const bool keep = a >= 1 && a <= static_cast<int>(t.size()) && t[static_cast<size_t>(a - 1)] > 0x20 &&
                      t[static_cast<size_t>(a - 1)] != '>';
    t.resize(static_cast<size_t>(std::clamp(keep ? a : a - 1, 0, static_cast<int>(t.size()))));
  } else
    t.resize(static_cast<size_t>(i));
}

void RemoveTagsStartingWith(std::u16string& t, std::u16string_view start) {
  size_t p = 0;
  while ((p = FindNoCase(t, start, p)) != std::u16string::npos) {
    const size_t close = t.find(u'>', p);
    t.erase(p, close == std::u16string::npos ? std::u16string::npos : close - p + 1);
  }
}

void DisablePageBreaks(std::u16string& t) {
  size_t p = 0;
  while ((p = FindNoCase(t, u"page-break-", p)) != std::u16string::npos) t.erase(p, 1);
}

// A font name as the body of a CSS string: quotes and backslashes escaped, and '<' written as an escape so
// that no name can close the style element.
std::u16string CssStringBody(std::u16string_view name) {
  std::u16string out;
  for (char16_t c : name) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '<') {
      out += u"\\3c ";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void InsertDefaultStyle(std::u16string& t, int defFontSize, std::u16string_view defFontName) {
  std::u16string s = u"<style> body {font-size: " + css::Widen(std::to_string(defFontSize)) + u"pt; font-family: \"" +
                     CssStringBody(defFontName) + u"\"; }</style>";
  // In front of the document's own head (a reader takes the style into that head: the head start tag that
  // follows opens no second one), else, as a head of its own, in front of <html>, else at the start.
  size_t at = FindNoCase(t, u"<head>");
  if (at == std::u16string::npos) {
    s = u"<head>" + s + u"</head>";
    at = FindNoCase(t, u"<html>");
  }
  if (at == std::u16string::npos) at = 0;
  t.insert(at, s);
}

std::string TenDigits(size_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.10zu", v);
  return buf;
}

void InsertAfterLabel(std::string& s, std::string_view label, const std::string& value) {
  const size_t p = s.find(label);
  if (p != std::string::npos) s.insert(p + label.size(), value);
}

}  // namespace

void FragmentIndices(int srcA, int srcB, int bomLength, int codePage, int textLength, int& a, int& b) {
  a = srcA - bomLength;
  b = srcB >= 0 ? srcB - bomLength : srcB;
  if (codePage == 1200 || codePage == 1201) {
    a /= 2;
    if (b > 0) b /= 2;
  }
  a = std::max(a, 0) + 1;
  b = b >= 0 ? b + 1 : textLength + 1;
}

std::u16string MakeHtmlFragment(std::u16string t, int a, int b, int defFontSize, std::u16string_view defFontName) {
  t.resize(static_cast<size_t>(std::clamp(b - 1, 0, static_cast<int>(t.size()))));
  TrimTrailingMarkup(t, a);
  t.insert(static_cast<size_t>(std::clamp(a - 1, 0, static_cast<int>(t.size()))), kStartFragment);
  RemoveTagsStartingWith(t, u"<meta");
  RemoveTagsStartingWith(t, u"<!doctype");
  DisablePageBreaks(t);
  InsertDefaultStyle(t, defFontSize, defFontName);
  return u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n" + t + kEndFragment;
}

std::string BuildHtmlClipboardData(std::u16string_view html, std::u16string_view currentFile) {
  std::string url;
  if (currentFile.empty())
    url = "unsaved:///TDocViewer.htm";
  else if (currentFile.find(u"://") != std::u16string_view::npos)
    url = css::ToUtf8(currentFile);
  else
    url = "file://" + css::ToUtf8(currentFile);
  std::string header = "Version:1.0\r\nStartHTML:\r\nEndHTML:\r\nStartFragment:\r\nEndFragment:\r\nSourceURL:\r\n";
  InsertAfterLabel(header, "SourceURL:", url);
  const std::string body = css::ToUtf8(html);
  const size_t h = header.size() + 40;  // four ten-digit numbers
  const size_t startMark = body.find("<!--StartFragment-->");
  const size_t endMark = body.rfind("<!--EndFragment-->");
  InsertAfterLabel(header, "StartHTML:", TenDigits(h));
  InsertAfterLabel(header, "EndHTML:", TenDigits(h + body.size()));
  InsertAfterLabel(header, "StartFragment:", TenDigits(h + (startMark == std::string::npos ? 0 : startMark + 20)));
  InsertAfterLabel(header, "EndFragment:", TenDigits(h + (endMark == std::string::npos ? body.size() : endMark)));
  return header + body;
}

}  // namespace tidewell::htmlview
