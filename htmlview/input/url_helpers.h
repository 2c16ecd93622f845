#pragma once

// String routines that turn the references written in a document (links, image sources, style sheets, CSS
// url values, frame sources, "res:" references) into absolute URLs or file names: schemes, "?" queries and
// "#" fragments, "file:" URLs, DOS paths with drive letters and UNC paths, and percent-escapes that carry
// UTF-8. None of them keeps state or raises an error. Local files on this system are POSIX paths: a
// relative reference against a local page ("/srv/docs/") resolves to an absolute POSIX path; the DOS
// helpers remain the string rules they are.

#include <string>
#include <string_view>

namespace tidewell::htmlview {

// The kinds of document and linked file.
enum ThtDocType { HTMLType, TextType, ImgType, XHtmlType, OtherType, AudioType, VideoType, PdfType };

std::u16string UrlBase(std::u16string_view url);
std::u16string CombineUrl(std::u16string_view base, std::u16string_view path);
std::u16string CombineDosPath(std::u16string_view dir, std::u16string_view path);
bool IsSchemeChar(char16_t c);
// From the 1-based position `pos`: true when a scheme of at least two characters ends at a colon; `pos` is
// then the colon's 1-based position.
bool ScanScheme(std::u16string_view s, int& pos);
bool HasScheme(std::u16string_view s);
void SplitScheme(std::u16string_view url, std::u16string& scheme, std::u16string& rest);
bool IsAbsoluteDosPath(std::u16string_view s);
void ParseUrl(std::u16string_view url, std::u16string& protocol, std::u16string& user, std::u16string& password,
              std::u16string& host, std::u16string& port, std::u16string& path);
std::u16string UrlProtocol(std::u16string_view url);
std::u16string UrlExtension(std::u16string_view url);
void SplitAtChar(std::u16string& s, char16_t ch, std::u16string& right);
void SplitQuery(std::u16string& url, std::u16string& query);
void SplitFragment(std::u16string& url, std::u16string& fragment);
void SplitFragment(std::u16string_view url, std::u16string& left, std::u16string& fragment);
std::u16string DosPathToUrl(std::u16string_view path);
std::u16string UrlToDosPath(std::u16string_view url);
std::u16string ServerUrlToDosPath(std::u16string_view url, std::u16string_view root);
std::u16string DecodeUrl(std::u16string_view s);
std::u16string SplitResourceName(std::u16string_view url, std::u16string& ext);
// The 1-based position of the last occurrence of `sub` in `s` (count -1 only); 0 when there is none.
int PosOccurrence(std::u16string_view sub, std::u16string_view s, int count);

}  // namespace tidewell::htmlview
