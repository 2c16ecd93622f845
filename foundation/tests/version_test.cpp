/*
 * Checks TVersion, which parses dotted text into four numbers, prints and compares them, and
 * TCEVersionInfo, which gives version fields as text. The latter takes its data from the running
 * program, from a file or from a block handed to it. Tables drive the parsing, comparing and
 * splitting tests, and each check streams its input so that a failure names the case.
 */
#include "foundation/version.h"

#include "foundation/number_text.h"
#include "version_info.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(Version, ParsesDottedTextPartByPart) {
  struct Case {
    const char* text;
    int major, minor, release, build;
    const char* printed;
  };
  for (auto c : {
           Case{"2.1", 2, 1, 0, 0, "2.1.0.0"},
           Case{"3.0.2.15", 3, 0, 2, 15, "3.0.2.15"},
           Case{" 3.0.2.15", 3, 0, 2, 15, "3.0.2.15"},
           Case{"7", 7, 0, 0, 0, "7.0.0.0"},
           Case{"v1.2", 0, 0, 0, 0, ""},
           Case{"", 0, 0, 0, 0, ""},
           Case{"   ", 0, 0, 0, 0, ""},
           Case{"1.x.3.4", 1, 0, 0, 0, "1.0.0.0"},    // a bad part stops the reading
           Case{"1.2.3.4.5", 1, 2, 3, 0, "1.2.3.0"},  // text after a fourth '.' spoils the build
           Case{"1.2.$10", 1, 2, 0, 0, "1.2.0.0"},    // decimal only
           Case{"1.2.3.99999999999", 1, 2, 3, 0, "1.2.3.0"},
           Case{"-1.2", -1, 2, 0, 0, "-1.2.0.0"},
           // Blanks may come before a part, not after it.
           Case{"1.2.3.4 ", 1, 2, 3, 0, "1.2.3.0"},
           Case{"3 .0.2.15", 0, 0, 0, 0, ""},
           Case{"3. 1", 3, 1, 0, 0, "3.1.0.0"},
       }) {
    TVersion v(c.text);
    EXPECT_EQ(v.Major, c.major) << c.text;
    EXPECT_EQ(v.Minor, c.minor) << c.text;
    EXPECT_EQ(v.Release, c.release) << c.text;
    EXPECT_EQ(v.Build, c.build) << c.text;
    // The field is checked before GetAsString is called, because that call rewrites it; this order
    // shows that the constructor filled it.
    EXPECT_EQ(v.FAsString, c.printed) << c.text;
    EXPECT_EQ(v.GetAsString(), c.printed) << c.text;
  }
}

TEST(Version, ComparesPartsAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    bool older;
  };
  for (auto c : {Case{"1.2.3.4", "1.10.0.0", true}, Case{"1.2.3.4", "1.2.3.4", false}, Case{"1.2.3.4", "1.2.3.5", true},
                 Case{"1.2.3.5", "1.2.3.4", false}, Case{"2.0", "1.99.99.99", false}, Case{"", "0.0.0.1", true},
                 Case{"-1", "", true}}) {
    EXPECT_EQ(TVersion(c.a).IsOlder(TVersion(c.b)), c.older) << c.a << " < " << c.b;
    EXPECT_EQ(TVersion(c.a).IsOlder(c.b), c.older) << c.a << " < " << c.b << " (text)";
  }
  EXPECT_TRUE(TVersion("1.2.3.4").IsSame(TVersion("1.2.3.4")));
  // The shorter text gets build 0, which differs from 4.
  EXPECT_FALSE(TVersion("1.2.3.4").IsSame(TVersion("1.2.3")));
}

TEST(Version, ResetKeepsTheLastPrintedText) {
  TVersion v("4.5.6.7");
  EXPECT_FALSE(v.IsNull());
  v.Reset();
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.FAsString, "4.5.6.7");
  EXPECT_EQ(v.GetAsString(), "");
  EXPECT_EQ(v.FAsString, "");
}

TEST(VersionInfo, TheRunningProgramCarriesTheBuildsVersion) {
  TCEVersionInfo info;
  EXPECT_EQ(info.ProductName(), TW_PRODUCT_NAME);
  EXPECT_EQ(info.CompanyName(), "Morrow");
  EXPECT_EQ(info.FileVersion(), TW_VERSION_STRING);
  EXPECT_EQ(info.ProductVersion(), TW_VERSION_STRING);
  EXPECT_EQ(info.MajorVersion(), FormatInt(TW_VERSION_MAJOR));
  EXPECT_EQ(info.MinorVersion(), FormatInt(TW_VERSION_MINOR));
  EXPECT_EQ(info.Release(), FormatInt(TW_VERSION_PATCH));
  EXPECT_EQ(info.Build(), FormatInt(TW_VERSION_BUILD));
  EXPECT_EQ(info.Comments(), "");  // not in the block
  EXPECT_TRUE(TVersion(info.FileVersion()).IsSame(TVersion(TW_VERSION_STRING)));
}

TEST(VersionInfo, AFileWithoutVersionBlockGivesInfoNotAvailable) {
  TCEVersionInfo info;
  // The constructor has already loaded the running program's data, so the checks below also show
  // that GetInfo replaces old values when it finds no block.
  info.GetInfo(std::filesystem::path("/bin/sh"));
  for (const std::string* s : {&info.CompanyName(), &info.FileVersion(), &info.ProductName(), &info.Comments(),
                               &info.MajorVersion(), &info.Build()}) {
    EXPECT_EQ(*s, "<info not available>");
  }
  info.GetInfo(std::filesystem::path("/no/such/file"));
  EXPECT_EQ(info.LegalCopyright(), "<info not available>");
}

// Pieces are cut from the front for major, minor and release, and what is left after the last cut
// goes to the build. So "1.2" gives major 1 and build 2 with the middle empty, and "1.2.3.4.5"
// gives build "4.5". Blanks after a comma stay in the piece. Without a separator all four fields
// say that there is no info.
TEST(VersionInfo, FileVersionIsSplitAtItsSeparators) {
  struct Case {
    const char* fileVersion;
    const char* major;
    const char* minor;
    const char* release;
    const char* build;
  };
  const char* na = "<info not available>";
  for (auto c : {Case{"3.0.2.15", "3", "0", "2", "15"}, Case{"1.2", "1", "", "", "2"}, Case{"1.2.3", "1", "2", "", "3"},
                 Case{"1, 2, 3, 4", "1", " 2", " 3", " 4"}, Case{"1.2.3.4.5", "1", "2", "3", "4.5"},
                 Case{"", na, na, na, na}, Case{"beta", na, na, na, na}}) {
    TVersionBlock block;
    block.Strings = {{"FileVersion", c.fileVersion}};
    TCEVersionInfo info;
    info.GetInfo(&block);
    EXPECT_EQ(info.MajorVersion(), c.major) << c.fileVersion;
    EXPECT_EQ(info.MinorVersion(), c.minor) << c.fileVersion;
    EXPECT_EQ(info.Release(), c.release) << c.fileVersion;
    EXPECT_EQ(info.Build(), c.build) << c.fileVersion;
    // A block that lacks an entry gives an empty string; the "not available" text for this field
    // is kept for a missing block.
    EXPECT_EQ(info.CompanyName(), "") << c.fileVersion;
  }
}

}  // namespace
}  // namespace tidewell
