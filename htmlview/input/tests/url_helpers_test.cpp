// URL and path helpers: the tables of cases, and CombineUrl against node's WHATWG URL on http bases.

#include "htmlview/input/url_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "htmlview/tests/htmlview_fixture.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"

namespace tidewell::htmlview {
namespace {

using test::Utf8;

struct Pair {
  const char16_t* a;
  const char16_t* b;
  const char16_t* expected;
};

TEST(UrlHelpers, CombineUrl) {
  const Pair cases[] = {
      {u"http://h/a/", u"../../x", u"http://h/x"},
      {u"http://h/a/b/", u"../c.htm", u"http://h/a/c.htm"},
      {u"http://h/a/b/", u"./x.htm", u"http://h/a/b/x.htm"},
      {u"http://h/a/b/", u"/x.htm", u"http://h/x.htm"},
      {u"http://h/a/b", u"x.htm", u"http://h/a/b/x.htm"},
      {u"http://h/a/", u"//other/y.png", u"http://other/y.png"},
      {u"https://h/a/", u"//other/y.png", u"https://other/y.png"},
      // A protocol-relative reference keeps the base's scheme; from a local file it names a web server.
      {u"file:///srv/docs/", u"//other/y.png", u"http://other/y.png"},
      {u"ftp://h/a/", u"//other/y.png", u"ftp://other/y.png"},
      // A bare host: a rooted reference replaces only the path.
      {u"http://host", u"/x.htm", u"http://host/x.htm"},
      {u"http://host", u"x.htm", u"http://host/x.htm"},
      {u" http://h/a/ ", u" b.htm ", u"http://h/a/b.htm"},
      // Local files are POSIX paths.
      {u"/srv/docs/", u"a.htm", u"/srv/docs/a.htm"},
      {u"/srv/docs/sub/", u"../a.htm", u"/srv/docs/a.htm"},
      {u"/srv/docs/", u"/etc/x.css", u"/etc/x.css"},
      {u"", u"a.htm", u"/a.htm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(CombineUrl(c.a, c.b)), Utf8(c.expected)) << Utf8(c.a) << " + " << Utf8(c.b);
  }
}

TEST(UrlHelpers, UrlBaseAndExtension) {
  EXPECT_EQ(UrlBase(u"http://h/dir/page.htm?q=a/b"), u"http://h/dir/");
  EXPECT_EQ(UrlBase(u"page.htm"), u"page.htm/");
  EXPECT_EQ(UrlBase(u""), u"/");
  EXPECT_EQ(UrlBase(u"http://host"), u"http://host/");
  EXPECT_EQ(UrlBase(u"http://host?x"), u"http://host/");
  EXPECT_EQ(UrlBase(u"/srv/docs/a.htm"), u"/srv/docs/");
  const struct {
    const char16_t* url;
    const char16_t* ext;
  } exts[] = {
      {u"page.htm#sec.2", u"htm"},
      {u"archive.tar.gz", u"gz"},
      {u"file.toolong", u""},
      {u"page.abcde", u"abcde"},  // five characters after the stop: the longest found
      {u"page.abcdef", u""},
      {u"image.jpeg?x=1", u"jpeg"},
      {u"noext", u""},
      {u"a.b/c", u"b/c"},
  };
  for (const auto& e : exts) EXPECT_EQ(Utf8(UrlExtension(e.url)), Utf8(e.ext)) << Utf8(e.url);
}

TEST(UrlHelpers, SchemesAndParts) {
  EXPECT_FALSE(HasScheme(u"C:\\dir\\a.htm"));
  EXPECT_TRUE(HasScheme(u"mailto:a@b"));
  EXPECT_TRUE(HasScheme(u"res:page.htm"));
  EXPECT_FALSE(HasScheme(u"page.htm"));
  int pos = 1;
  EXPECT_TRUE(ScanScheme(u"http://x", pos));
  EXPECT_EQ(pos, 5);
  std::u16string scheme, rest;
  SplitScheme(u"http://x/y", scheme, rest);
  EXPECT_EQ(scheme, u"http");
  EXPECT_EQ(rest, u"//x/y");
  SplitScheme(u"x/y", scheme, rest);
  EXPECT_EQ(scheme, u"");
  EXPECT_EQ(rest, u"x/y");
  EXPECT_TRUE(IsAbsoluteDosPath(u"C:\\x"));
  EXPECT_TRUE(IsAbsoluteDosPath(u"\\\\server\\share"));
  EXPECT_FALSE(IsAbsoluteDosPath(u"\\x"));

  std::u16string protocol, user, password, host, port, path;
  ParseUrl(u"ftp://me:secret@host.example:21/dir/f.txt", protocol, user, password, host, port, path);
  EXPECT_EQ(protocol, u"ftp");
  EXPECT_EQ(user, u"me");
  EXPECT_EQ(password, u"secret");
  EXPECT_EQ(host, u"host.example");
  EXPECT_EQ(port, u"21");
  EXPECT_EQ(path, u"/dir/f.txt");
  EXPECT_EQ(UrlProtocol(u"HTTP://h/x?a://b"), u"http");
  EXPECT_EQ(UrlProtocol(u"/x/y"), u"http");
  EXPECT_EQ(UrlProtocol(u"mailto:a@b"), u"mailto");
  EXPECT_EQ(UrlProtocol(u"file:///srv/a.htm"), u"file");
  EXPECT_EQ(UrlProtocol(u"page.htm"), u"");

  std::u16string url = u"a.htm?x=1#f", right;
  SplitQuery(url, right);
  EXPECT_EQ(url, u"a.htm");
  EXPECT_EQ(right, u"?x=1#f");
  std::u16string left;
  SplitFragment(u"a.htm#top", left, right);
  EXPECT_EQ(left, u"a.htm");
  EXPECT_EQ(right, u"#top");
  EXPECT_EQ(PosOccurrence(u"/", u"a/b/c", -1), 4);
  EXPECT_EQ(PosOccurrence(u"x", u"a/b/c", -1), 0);
}

// The parts of a URL in each of its forms: with "://", rooted, "http:" without slashes, mailto and data, any
// other scheme, none; user, password and port only where an at sign or colon says so.
TEST(UrlHelpers, ParseUrlForms) {
  const struct {
    const char16_t* url;
    std::array<const char16_t*, 6> parts;  // protocol, user, password, host, port, path
  } cases[] = {
      {u"http://host/a/b.htm", {u"http", u"", u"", u"host", u"", u"/a/b.htm"}},
      {u"http://host:8080", {u"http", u"", u"", u"host", u"8080", u""}},
      {u"http://me@host/x", {u"http", u"me", u"", u"host", u"", u"/x"}},
      {u"http://a:b@c:d@host:1/x", {u"http", u"a", u"b@c:d", u"host", u"1", u"/x"}},
      {u"http://me:pw@host/x", {u"http", u"me", u"pw", u"host", u"", u"/x"}},
      {u"/dir/page.htm", {u"http", u"", u"", u"", u"", u"/dir/page.htm"}},
      {u"//server/share/x", {u"http", u"", u"", u"server", u"", u"/share/x"}},
      {u"HTTP:/dir/x", {u"http", u"", u"", u"", u"", u"/dir/x"}},
      {u"http:x/y", {u"http", u"", u"", u"x", u"", u"/y"}},
      {u"MailTo:someone@example.org", {u"mailto", u"someone", u"", u"example.org", u"", u""}},
      {u"data:image/gif;base64,R0lG", {u"data", u"", u"", u"image", u"", u"/gif;base64,R0lG"}},
      {u"news:comp.lang", {u"news", u"", u"", u"comp.lang", u"", u""}},
      {u"C:/x.htm", {u"", u"", u"", u"", u"", u""}},
      {u"page.htm", {u"", u"", u"", u"", u"", u""}},
      {u"", {u"", u"", u"", u"", u"", u""}},
  };
  for (const auto& c : cases) {
    std::array<std::u16string, 6> got{u"junk", u"junk", u"junk", u"junk", u"junk", u"junk"};
    ParseUrl(c.url, got[0], got[1], got[2], got[3], got[4], got[5]);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Utf8(got[i]), Utf8(c.parts[i])) << Utf8(c.url) << " part " << i;
  }
  // Scheme characters and a scan that starts later in the text.
  for (char16_t ch : std::u16string(u"+-.09azAZ")) EXPECT_TRUE(IsSchemeChar(ch)) << char(ch);
  for (char16_t ch : std::u16string(u":/_ %@\u00E9")) EXPECT_FALSE(IsSchemeChar(ch)) << int(ch);
  int pos = 4;
  EXPECT_TRUE(ScanScheme(u"xx svn+ssh:h", pos));
  EXPECT_EQ(pos, 11);
  pos = 1;
  EXPECT_FALSE(ScanScheme(u"a:b", pos)) << "one letter before the colon is a drive";
  EXPECT_EQ(pos, 1);
  EXPECT_TRUE(HasScheme(u"ab:c"));
  EXPECT_FALSE(HasScheme(u"ab"));
  // The cut at a character, and the fragment split in place.
  std::u16string s = u"a/b#c#d", right;
  SplitAtChar(s, u'#', right);
  EXPECT_EQ(s, u"a/b");
  EXPECT_EQ(right, u"#c#d");
  SplitAtChar(s, u'?', right);
  EXPECT_EQ(s, u"a/b");
  EXPECT_EQ(right, u"");
  s = u"p.htm?q#f";
  SplitFragment(s, right);
  EXPECT_EQ(s, u"p.htm?q");
  EXPECT_EQ(right, u"#f");
  EXPECT_FALSE(IsAbsoluteDosPath(u"C"));
  EXPECT_TRUE(IsAbsoluteDosPath(u"d:"));
  EXPECT_EQ(ServerUrlToDosPath(u"//unc/share/a.htm", u"D:\\www"), u"\\\\unc\\share\\a.htm");
  EXPECT_EQ(ServerUrlToDosPath(u"docs/a.htm", u"D:\\www"), u"docs\\a.htm");
  EXPECT_EQ(ServerUrlToDosPath(u" /a.htm ", u"R:"), u"R:\\a.htm");
}

TEST(UrlHelpers, DosPaths) {
  EXPECT_EQ(DosPathToUrl(u"C:\\dir\\a.htm"), u"C|/dir/a.htm");
  EXPECT_EQ(DosPathToUrl(u"http://h/a"), u"http://h/a");
  EXPECT_EQ(UrlToDosPath(u"file:///C|/dir/a%20b.htm"), u"C:\\dir\\a b.htm");
  EXPECT_EQ(UrlToDosPath(u"file:/C|/x.htm"), UrlToDosPath(u"file:///C|/x.htm"));
  EXPECT_EQ(UrlToDosPath(u"plain.htm"), u"plain.htm");
  EXPECT_EQ(ServerUrlToDosPath(u"/docs/a.htm", u"D:\\www"), u"D:\\www\\docs\\a.htm");
  EXPECT_EQ(ServerUrlToDosPath(u"C:/docs/a.htm", u"D:\\www"), u"C:\\docs\\a.htm");
  EXPECT_EQ(ServerUrlToDosPath(u"/docs/a.htm", u""), u"\\docs\\a.htm");
  EXPECT_EQ(CombineDosPath(u"C:\\a\\", u"\\b"), u"C:\\a\\b");
  EXPECT_EQ(CombineDosPath(u"C:\\a", u"\\b"), u"C:\\a\\b");
  EXPECT_EQ(CombineDosPath(u"C:\\a", u"b"), u"C:\\a\\b");
}

TEST(UrlHelpers, DecodeUrl) {
  const Pair cases[] = {
      {u"a%20b", nullptr, u"a b"},
      {u"%41%42", nullptr, u"AB"},
      {u"%C3%A9", nullptr, u"\u00E9"},
      {u"%E2%82%AC", nullptr, u"\u20AC"},
      {u"%C3", nullptr, u"%C3"},
      {u"x%C3", nullptr, u"x%C3"},
      {u"%E9", nullptr, u"%E9"},
      {u"%zz", nullptr, u"%zz"},
      {u"100%", nullptr, u"100%"},
      {u"%F0%9F%98%80!", nullptr, u"\uFFFD!"},
      {u"%F0%9F!", nullptr, u"%F0%9F!"},
      {u"%C3%A9%C3", nullptr, u"\u00E9%C3"},
      // A sequence that breaks off keeps the escapes it read; decoding goes on after them.
      {u"%C3%41", nullptr, u"%C3%41"},
      {u"%E2%41%42", nullptr, u"%E2%41B"},
      {u"no escapes", nullptr, u"no escapes"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(DecodeUrl(c.a)), Utf8(c.expected)) << Utf8(c.a);
  std::u16string ext;
  EXPECT_EQ(SplitResourceName(u"res:///page.htm", ext), u"page");
  EXPECT_EQ(ext, u"htm");
  EXPECT_EQ(SplitResourceName(u"RES:logo%20big.png", ext), u"logo big");
  EXPECT_EQ(ext, u"png");
  EXPECT_EQ(SplitResourceName(u"plain", ext), u"plain");
  EXPECT_EQ(ext, u"");
}

// Where our rules and the WHATWG URL parser agree (http bases, ordinary references), node must give the same.
TEST(UrlHelpers, CombineUrlAgreesWithNodesUrlParser) {
  if (!tidewell::test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"http://h/a/", u"../../x"},       {u"http://h/a/b/", u"../c.htm"},    {u"http://h/a/b/", u"./x.htm"},
      {u"http://h/a/b/", u"/x.htm"},      {u"http://h/a/", u"//other/y.png"}, {u"http://h/a/b/c/", u"../../d/e.css"},
      {u"https://h:8080/a/", u"b/c.htm"}, {u"http://h/", u"a/./b/../c.htm"},  {u"http://h/a/", u"x.htm?q=1#f"},
  };
  std::string script = "const r=[];";
  for (const auto& [base, ref] : cases) {
    script += "r.push(new URL('" + Utf8(ref) + "','" + Utf8(base) + "').href);";
  }
  script += "console.log(r.join('\\n'));";
  const std::string cmd = tidewell::test::NodeCommand() + " -e \"" + script + "\"";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ASSERT_EQ(pclose(p), 0) << out;
  size_t start = 0;
  for (const auto& [base, ref] : cases) {
    const size_t end = out.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(Utf8(CombineUrl(base, ref)), out.substr(start, end - start)) << Utf8(base) << " + " << Utf8(ref);
    start = end + 1;
  }
}

}  // namespace
}  // namespace tidewell::htmlview
