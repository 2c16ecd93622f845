#include "htmlview/control/expand_filename.h"

#include <vector>

#include "htmlview/css/css_text.h"
#include "htmlview/input/url_helpers.h"

namespace tidewell::htmlview {
namespace {

// An absolute path with "." and ".." steps and doubled slashes removed (".." never climbs above the root).
std::u16string Normal(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find(u'/', i);
    if (j == std::u16string_view::npos) j = path.size();
    const std::u16string_view part = path.substr(i, j - i);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::u16string r;
  for (auto p : parts) {
    r += u'/';
    r += p;
  }
  if (r.empty() || (!path.empty() && path.back() == '/')) r += u'/';
  return r;
}

std::u16string DirectoryOf(std::u16string_view path) {
  const size_t k = path.rfind(u'/');
  if (k == std::u16string_view::npos) return {};
  return std::u16string(path.substr(0, k + 1));
}

}  // namespace

std::u16string FileUrlToPath(std::u16string_view url) {
  std::u16string s = DecodeUrl(url);
  std::u16string scheme, rest;
  SplitScheme(s, scheme, rest);
  if (css::SameText(scheme, u"file")) {
    s = rest;
    // file:///a/b, file://localhost/a/b (this machine by name) and file:/a/b all name /a/b; another host is
    // not supported: file://a/b is taken as the path /a/b.
    if (s.rfind(u"//", 0) == 0) {
      s.erase(0, 2);
      const size_t slash = s.find(u'/');
      if (css::SameText(std::u16string_view(s).substr(0, slash), u"localhost")) s.erase(0, slash);
    }
    if (s.rfind(u"//", 0) == 0) s.erase(0, 1);
    if (!s.empty() && s[0] != '/') s.insert(s.begin(), u'/');
  }
  for (auto& c : s)
    if (c == '\\') c = '/';
  return css::Trim(s);
}

std::u16string ExpandHtmlFilename(std::u16string_view filename, std::u16string_view currentFilename,
                                  const TExpandContext& context) {
  const std::u16string c(currentFilename.empty() ? std::u16string_view(context.CurrentFile) : currentFilename);
  std::u16string cScheme, cRest;
  SplitScheme(c, cScheme, cRest);
  // Schemes compare without letter case: FILE:/// is a local file as file:/// is.
  if (!cScheme.empty() && !css::SameText(cScheme, u"file")) {
    std::u16string r(filename);
    if (r.find(u'\\') != std::u16string::npos) r = DosPathToUrl(r);
    if (!HasScheme(r)) {
      if (r.rfind(u"//", 0) == 0)
        r = cScheme + u":" + r;
      else
        r = CombineUrl(UrlBase(c), r);
    }
    return r;
  }
  std::u16string fScheme, fRest;
  SplitScheme(filename, fScheme, fRest);
  if (!fScheme.empty() && !css::SameText(fScheme, u"file")) return std::u16string(filename);

  const bool fileUrl = !fScheme.empty();
  std::u16string r = FileUrlToPath(filename);
  // A rooted name of a local page ("/x", "\x", not "//x") resolves under the server root.
  if (!fileUrl && !context.ServerRoot.empty() && !r.empty() && r[0] == '/' && !(r.size() > 1 && r[1] == '/')) {
    std::u16string root = FileUrlToPath(context.ServerRoot);
    while (!root.empty() && root.back() == '/') root.pop_back();
    r = root + r;
  }
  if (r.empty()) return r;
  if (r[0] == '/') return Normal(r);
  if (css::SameText(context.Base, u"DosPath")) return r;
  // A base that comes to nothing (blank, or "file://" alone) is no base: the page's own folder counts.
  std::u16string base = FileUrlToPath(context.Base);
  if (base.empty()) {
    const std::u16string dir = DirectoryOf(FileUrlToPath(c));
    // A page without a folder (loaded from a string or stream): the name stays relative.
    if (dir.empty() || dir[0] != '/') return dir + r;
    return Normal(dir + r);
  }
  if (base.back() != '/') base = DirectoryOf(base).empty() ? base + u"/" : DirectoryOf(base);
  return base[0] == '/' ? Normal(base + r) : base + r;
}

}  // namespace tidewell::htmlview
