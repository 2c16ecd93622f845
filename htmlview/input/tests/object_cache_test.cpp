// The object cache's aging, and resource documents found through the one resource registry.

#include "htmlview/input/object_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "htmlview/input/url_conn.h"
#include "platform/resources.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace {

// Counts the live objects so that a test sees exactly when one is freed.
struct Counted : ThtCachable {
  explicit Counted(int& live) : live(live) { ++live; }
  ~Counted() override { --live; }
  int& live;
};

TEST(ObjectCache, UnusedObjectGoesAfterMaxCacheLoadsAndUsedOneNever) {
  int live = 0;
  ThtCache cache;
  EXPECT_EQ(cache.MaxCache(), 100);
  cache.SetCacheCount(3);
  cache.AddObject(u"Unused.png", std::make_unique<Counted>(live));
  cache.AddObject(u"used.png", std::make_unique<Counted>(live));
  cache.DecUsage(u"UNUSED.PNG");  // its one user lets go
  EXPECT_EQ(live, 2);
  for (int load = 1; load <= 3; ++load) {
    cache.BumpAndCheck();
    EXPECT_EQ(cache.IndexOf(u"unused.png") >= 0, true) << load;
  }
  cache.BumpAndCheck();  // the fourth load after its last look-up
  EXPECT_EQ(cache.IndexOf(u"unused.png"), -1);
  EXPECT_EQ(live, 1);
  for (int load = 0; load < 50; ++load) cache.BumpAndCheck();
  EXPECT_GE(cache.IndexOf(u"USED.png"), 0);
  cache.IncUsage(u"missing");  // nothing happens
  cache.DecUsage(u"used.png");
  cache.BumpAndCheck();
  EXPECT_EQ(live, 0);
}

TEST(ObjectCache, SetCacheCountZeroAndPurge) {
  int live = 0;
  ThtCache cache;
  cache.AddObject(u"a", std::make_unique<Counted>(live));
  cache.AddObject(u"b", std::make_unique<Counted>(live));
  cache.AddObject(u"c", std::make_unique<Counted>(live));
  cache.DecUsage(u"a");
  cache.DecUsage(u"b");
  cache.BumpAndCheck();
  cache.Object(cache.IndexOf(u"b"))->AccessCount = 0;  // looked up again since the load
  cache.SetCacheCount(0);
  EXPECT_EQ(cache.IndexOf(u"a"), -1);
  EXPECT_GE(cache.IndexOf(u"b"), 0);
  EXPECT_EQ(cache.MaxCache(), 0);
  cache.BumpAndCheck();
  EXPECT_EQ(cache.IndexOf(u"b"), -1);
  EXPECT_EQ(live, 1);
  cache.PurgeCache();
  EXPECT_EQ(live, 1);  // "c" is in use
  cache.Clear();
  EXPECT_EQ(live, 0);
}

TEST(ObjectCache, SecondObjectUnderAKeyIsNotKept) {
  int live = 0;
  ThtCache cache;
  const int first = cache.AddObject(u"k", std::make_unique<Counted>(live));
  EXPECT_EQ(cache.AddObject(u"K", std::make_unique<Counted>(live)), first);
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(live, 1);
}

TEST(ResourceDocuments, DocTypeFromExtension) {
  EXPECT_EQ(DocTypeFromExtension(u"HTM"), HTMLType);
  EXPECT_EQ(DocTypeFromExtension(u"css"), HTMLType);
  EXPECT_EQ(DocTypeFromExtension(u"xhtml"), XHtmlType);
  EXPECT_EQ(DocTypeFromExtension(u"Png"), ImgType);
  EXPECT_EQ(DocTypeFromExtension(u"ini"), TextType);
  EXPECT_EQ(DocTypeFromExtension(u"ht"), OtherType);
  EXPECT_EQ(DocTypeFromExtension(u""), OtherType);
}

const uint8_t kPage[] = {'<', 'p', '>', 'h', 'i'};
const uint8_t kShort[] = {'<', 'b', '>'};
const uint8_t kLogo[] = {0x89, 'P', 'N', 'G'};

TEST(ResourceDocuments, FoundByNameAndType) {
  RegisterResource("page.htm", "HTML", kPage);
  RegisterResource("short", "HTML", kShort);
  RegisterResource("logo.png", "PNG", kLogo);
  RegisterResource("untyped.htm", kPage);

  auto page = ThtResourceConnection::CreateResourceStream(u"page.htm", HTMLType);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->size(), sizeof kPage);
  auto shortened = ThtResourceConnection::CreateResourceStream(u"short.htm", HTMLType);
  ASSERT_TRUE(shortened);
  EXPECT_EQ(shortened->data(), kShort);
  auto logo = ThtResourceConnection::CreateResourceStream(u"logo.png", ImgType);
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->data(), kLogo);
  EXPECT_FALSE(ThtResourceConnection::CreateResourceStream(u"logo.png", HTMLType));
  EXPECT_FALSE(ThtResourceConnection::CreateResourceStream(u"missing.htm", HTMLType));
  EXPECT_FALSE(ThtResourceConnection::CreateResourceStream(u"page.htm", OtherType));
  EXPECT_FALSE(ThtResourceConnection::CreateResourceStream(u"untyped.htm", HTMLType));

  ThtResourceConnection connection;
  auto doc = connection.CreateUrlDoc(false, u"res:///page.htm?x=1", u"", u"", u"");
  connection.LoadDoc(*doc);
  EXPECT_EQ(connection.Doc(), nullptr);
  EXPECT_EQ(doc->DocType(), HTMLType);
  EXPECT_EQ(doc->StreamSize(), 5);
  auto missing = connection.CreateUrlDoc(false, u"res://nothing.htm", u"", u"", u"");
  connection.LoadDoc(*missing);
  EXPECT_FALSE(missing->HasStream());
}

TEST(ResourceDocuments, UrlDocSavesOnlyWhenLoaded) {
  tidewell::test::TempDir dir;
  const auto file = dir / "saved.htm";
  ThtUrlDoc doc;
  doc.SetUrl(u"res:page.htm");
  doc.SetNewUrl(u"");
  EXPECT_EQ(doc.NewUrl(), u"res:page.htm");
  doc.Stream().assign({'a', 'b'});
  doc.SaveToFile(file.string());
  EXPECT_FALSE(std::filesystem::exists(file));
  doc.SetStatus(ucsLoaded);
  doc.SaveToFile(file.string());
  EXPECT_EQ(std::filesystem::file_size(file), 2u);
  EXPECT_THROW(doc.SaveToFile((dir / "no" / "such" / "dir.htm").string()), std::runtime_error);
}

}  // namespace
}  // namespace tidewell::htmlview
