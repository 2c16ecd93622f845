// Link names expanded into POSIX paths and URLs, and the history list, without a window.

#include <gtest/gtest.h>

#include <string>

#include "htmlview/control/expand_filename.h"
#include "htmlview/control/viewer_history.h"

namespace tidewell::htmlview {
namespace {

// Rows steer ExpandHtmlFilename through its branches by page scheme, name scheme, server root and
// base. For "../img/x.png" on "/srv/docs/a.htm", the folder "/srv/docs/" is put in front, then
// Normal lets ".." drop "docs", which gives "/srv/img/x.png".
TEST(ExpandFilenameTest, NamesOfLocalAndNetworkPages) {
  struct Case {
    const char* what;
    std::u16string name, current, root, base, want;
  };
  const Case cases[] = {
      {"relative to the page's folder", u"b.htm", u"/srv/docs/a.htm", u"", u"", u"/srv/docs/b.htm"},
      {"dot-dot steps resolved", u"../img/x.png", u"/srv/docs/a.htm", u"", u"", u"/srv/img/x.png"},
      {"dot-dot never above the root", u"../../../x.htm", u"/a/b.htm", u"", u"", u"/x.htm"},
      {"absolute path as it is", u"/etc/x.htm", u"/srv/docs/a.htm", u"", u"", u"/etc/x.htm"},
      {"file URL becomes a path", u"file:///srv/other/c.htm", u"/srv/docs/a.htm", u"", u"", u"/srv/other/c.htm"},
      {"escapes decoded", u"my%20page.htm", u"/srv/docs/a.htm", u"", u"", u"/srv/docs/my page.htm"},
      {"backslashes are separators", u"sub\\d.htm", u"/srv/docs/a.htm", u"", u"", u"/srv/docs/sub/d.htm"},
      {"current page given as a file URL", u"e.htm", u"file:///srv/docs/a.htm", u"", u"", u"/srv/docs/e.htm"},
      {"file URL naming this machine", u"file://localhost/srv/other/c.htm", u"/srv/docs/a.htm", u"", u"",
       u"/srv/other/c.htm"},
      {"scheme and host in capitals", u"FILE://LOCALHOST/srv/other/c.htm", u"/srv/docs/a.htm", u"", u"",
       u"/srv/other/c.htm"},
      {"file scheme in capitals", u"FILE:///srv/other/c.htm", u"/srv/docs/a.htm", u"", u"", u"/srv/other/c.htm"},
      {"current page as a capital file URL", u"e.htm", u"FILE:///srv/docs/a.htm", u"", u"", u"/srv/docs/e.htm"},
      {"current page on this machine by name", u"e.htm", u"file://localhost/srv/docs/a.htm", u"", u"",
       u"/srv/docs/e.htm"},
      {"a folder named like the host", u"e.htm", u"/localhost/a.htm", u"", u"", u"/localhost/e.htm"},
      {"base naming this machine", u"k.htm", u"/srv/docs/a.htm", u"", u"file://localhost/base/", u"/base/k.htm"},
      {"rooted name under the server root", u"/pages/f.htm", u"/srv/docs/a.htm", u"/var/www", u"",
       u"/var/www/pages/f.htm"},
      {"rooted backslash name under the root", u"\\pages\\g.htm", u"/srv/docs/a.htm", u"/var/www", u"",
       u"/var/www/pages/g.htm"},
      {"a file URL is not put under the root", u"file:///etc/h.htm", u"/srv/docs/a.htm", u"/var/www", u"",
       u"/etc/h.htm"},
      {"base DosPath leaves relative names relative", u"i.htm", u"/srv/docs/a.htm", u"", u"DosPath", u"i.htm"},
      {"base folder", u"j.htm", u"/srv/docs/a.htm", u"", u"/base/dir/", u"/base/dir/j.htm"},
      {"base file", u"k.htm", u"/srv/docs/a.htm", u"", u"file:///base/page.htm", u"/base/k.htm"},
      {"blank base is no base", u"k.htm", u"/srv/docs/a.htm", u"", u" ", u"/srv/docs/k.htm"},
      {"bare file scheme as base is no base", u"k.htm", u"/srv/docs/a.htm", u"", u"file://", u"/srv/docs/k.htm"},
      {"blank base, page from a string", u"k.htm", u"", u"", u"  ", u"k.htm"},
      {"other schemes as they are", u"https://example.org/x", u"/srv/docs/a.htm", u"", u"", u"https://example.org/x"},
      {"page of a network site: combined", u"pics/p.png", u"http://host/dir/page.htm", u"", u"",
       u"http://host/dir/pics/p.png"},
      {"network page, scheme-relative name", u"//cdn/x.css", u"https://host/dir/page.htm", u"", u"",
       u"https://cdn/x.css"},
      {"a page from a string: relative stays relative", u"l.htm", u"", u"", u"", u"l.htm"},
  };
  for (const Case& c : cases) {
    // The initializer is positional and all three members are strings, so a swapped order would
    // still compile: current file, server root, base.
    TExpandContext ctx{c.current, c.root, c.base};
    // The empty second argument makes the function fall back to the context's current file.
    EXPECT_EQ(ExpandHtmlFilename(c.name, u"", ctx), c.want) << c.what;
  }
  // An explicit current file beats the context's.
  EXPECT_EQ(ExpandHtmlFilename(u"m.htm", u"/other/z.htm", TExpandContext{u"/srv/a.htm", u"", u""}), u"/other/m.htm");
}

TEST(HistoryTest, NewestFirstFindFirstOfUrlAndRangeErrors) {
  ThvHistory h;
  // An empty history answers index 0 with null, while a filled one throws for an index past its
  // end, as checked below.
  EXPECT_EQ(h.GetItem(0), nullptr);
  // Each insertion at index 0 pushes the earlier items up by one, so the URL listed last here ends
  // up first. The doubled "/b.htm" gives the search below a run of equal neighbours.
  for (const char16_t* url : {u"/c.htm", u"/b.htm", u"/b.htm", u"/a.htm"}) {
    auto item = std::make_unique<ThvHistoryItem>();
    item->Url = url;
    h.Insert(0, std::move(item));
  }
  // Newest first: a, b, b, c.
  EXPECT_EQ(h.GetItem(0)->Url, u"/a.htm");
  // Index 2 holds "/b.htm" too, but the lower index 1 of the pair is expected.
  EXPECT_EQ(h.FindFirstOfUrl(u"/b.htm", 2), 1);
  // No item matches the capital letter, so the index passed in comes back unchanged.
  EXPECT_EQ(h.FindFirstOfUrl(u"/B.htm", 2), 2);  // case-sensitive
  EXPECT_EQ(h.FindFirstOfUrl(u"/c.htm", 3), 3);
  // Four items occupy indices 0 to 3, so 4 is the first one out of range.
  EXPECT_THROW(h.GetItem(4), std::out_of_range);
  h.Delete(0);
  EXPECT_EQ(h.Count(), 3);
  // Moving the index to the last of the three remaining items, away from 0, lets the final check
  // show that Clear resets it.
  h.SetIndex(2);
  h.Clear();
  EXPECT_EQ(h.Count(), 0);
  EXPECT_EQ(h.Index(), 0);
}

}  // namespace
}  // namespace tidewell::htmlview
