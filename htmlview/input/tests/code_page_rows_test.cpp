// The code-page registry row by row and the charset names a document may declare: every code page with its
// converter class and font character set, and every name with its code page, as the viewer's pages expect
// them (a page that names a code page is read with that page's converter and shown in fonts of its script).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/input/code_page_registry.h"
#include "htmlview/tests/htmlview_fixture.h"

namespace tidewell::htmlview {
namespace code_page_rows_test {

using Ranges = std::vector<std::pair<int, int>>;

// Both ends of a pair belong to the range, so {1140, 1149} gives ten pages and {437, 437} gives
// one. A pair whose first number is larger than its second gives nothing, and an empty list gives
// an empty vector. Order and duplicates are kept: a page written twice comes out twice, and the
// callers rely on that to notice it.
std::vector<int> Expand(const Ranges& ranges) {
  std::vector<int> v;
  // The counter is a signed int because the tables also hold the page -1; {-1, -1} gives that
  // single value.
  for (const auto& [from, to] : ranges)
    for (int cp = from; cp <= to; ++cp) v.push_back(cp);
  return v;
}

// Adds nothing to the shared fixture. The derived name gives these tests a suite of their own in
// gtest's reports and filters.
class CodePageRowsTest : public test::HtmlViewTest {};

// Checks the registry in both directions. Each listed page must be found with the expected
// converter kind, and the number of distinct pages must equal the registry's own count, so a row
// added to the registry without an entry here fails the test as surely as a row that is removed. A
// new code page therefore needs an entry in this table and in the character set table of the next
// test.
TEST_F(CodePageRowsTest, EveryCodePageHasItsConverterClass) {
  // One entry per converter kind. The grouping follows the kind stored in the registry row and not
  // the width of the encoding: 12000 stands under BuffConvSingleByte, while 1200 and 28591 share
  // BuffConverter.
  const struct {
    TConverterKind kind;
    // Number of pages after the ranges are expanded, not the number of pairs. The first entry has
    // 65 pairs, five of them wider than one page; those five add 30 more pages, which makes 95.
    // Change it together with the ranges.
    int rows;
    Ranges codePages;
  } classes[] = {
      {TConverterKind::BuffConvSingleByte,
       95,
       {{-1, -1},       {0, 0},         {1, 1},         {2, 2},         {37, 37},       {500, 500},     {709, 709},
        {710, 710},     {720, 720},     {858, 858},     {870, 870},     {875, 875},     {922, 922},     {1026, 1026},
        {1047, 1047},   {1140, 1149},   {1361, 1361},   {10001, 10001}, {10002, 10002}, {10003, 10003}, {10008, 10008},
        {12000, 12000}, {12001, 12001}, {20000, 20005}, {20105, 20108}, {20127, 20127}, {20261, 20261}, {20269, 20269},
        {20273, 20273}, {20277, 20277}, {20278, 20278}, {20280, 20280}, {20284, 20284}, {20285, 20285}, {20290, 20290},
        {20297, 20297}, {20420, 20420}, {20423, 20423}, {20424, 20424}, {20833, 20833}, {20838, 20838}, {20871, 20871},
        {20880, 20880}, {20905, 20905}, {20924, 20924}, {20932, 20932}, {20936, 20936}, {20949, 20949}, {21025, 21025},
        {21027, 21027}, {21866, 21866}, {28595, 28599}, {28601, 28601}, {28605, 28605}, {38598, 38598}, {50229, 50229},
        {50930, 50930}, {50931, 50931}, {50933, 50933}, {50935, 50935}, {50936, 50936}, {50937, 50937}, {50939, 50939},
        {52936, 52936}, {57002, 57011}}},
      {TConverterKind::BuffConvHighMap,
       39,
       {{437, 437},     {708, 708},     {737, 737},     {775, 775},     {850, 850},     {852, 852},
        {855, 855},     {857, 857},     {860, 866},     {869, 869},     {874, 874},     {1250, 1258},
        {10000, 10000}, {10004, 10007}, {10010, 10010}, {10017, 10017}, {10021, 10021}, {10029, 10029},
        {10079, 10079}, {10081, 10081}, {10082, 10082}, {20866, 20866}}},
      {TConverterKind::BuffConverter, 3, {{1200, 1200}, {1201, 1201}, {28591, 28591}}},
      {TConverterKind::BuffConvIsoMap,
       7,
       {{28592, 28592},
        {28593, 28593},
        {28594, 28594},
        {28600, 28600},
        {28603, 28603},
        {28604, 28604},
        {28606, 28606}}},
      {TConverterKind::BuffConvSingleByteMap, 1, {{29001, 29001}}},
      {TConverterKind::BuffConvShiftJis932, 2, {{932, 932}, {943, 943}}},
      {TConverterKind::BuffConvIBM936, 1, {{936, 936}}},
      {TConverterKind::BuffConvHangeul949, 1, {{949, 949}}},
      {TConverterKind::BuffConvBig5CP950, 2, {{950, 950}, {51950, 51950}}},
      {TConverterKind::BuffConvISO2022JP, 3, {{50220, 50220}, {50221, 50221}, {50222, 50222}}},
      {TConverterKind::BuffConvISO2022KR, 1, {{50225, 50225}}},
      {TConverterKind::BuffConvISO2022CN, 1, {{50227, 50227}}},
      {TConverterKind::BuffConvEUC_JP, 1, {{51932, 51932}}},
      {TConverterKind::BuffConvDoubleByte, 2, {{51936, 51936}, {51949, 51949}}},
      {TConverterKind::BuffConvGB18030, 1, {{54936, 54936}}},
      {TConverterKind::BuffConvUTF7, 1, {{65000, 65000}}},
      {TConverterKind::BuffConvUTF8, 1, {{65001, 65001}}},
  };
  // Collects the pages of all the classes, so it has to live outside the loop: a page repeated
  // under another class is noticed, and the final size covers the whole table.
  std::set<int> seen;
  for (const auto& c : classes) {
    const std::vector<int> pages = Expand(c.codePages);
    // Guards the table itself. A mistyped end of a range changes the number of pages and shows up
    // here under the number of the kind, before the lookups report single pages. The cast keeps
    // the comparison between signed values.
    EXPECT_EQ(static_cast<int>(pages.size()), c.rows) << static_cast<int>(c.kind);
    for (int cp : pages) {
      // The lookup is by code page number, so the order of the table does not have to follow the
      // order of the registry.
      const TBuffConvInfo* row = FindBuffConvInfo(cp);
      // A fatal check, because the next line reads through the pointer. A missing page ends the
      // whole test here, and the pages after it are not examined in that run; the other checks in
      // the loop only record a failure and go on.
      ASSERT_NE(row, nullptr) << cp;
      EXPECT_EQ(row->Converter, c.kind) << cp;
      // The second member of the result is false when the page was already in the set. A page
      // repeated within one class would pass the converter check both times, so the repetition has
      // to be caught here.
      EXPECT_TRUE(seen.insert(cp).second) << cp;
    }
  }
  // The row counts above add up to 162 (95 + 39 + 3 + 7 and 18 for the remaining classes), so this
  // holds only while kBuffConvInfoCount is 162. It runs after the loops because the set is
  // complete only then.
  EXPECT_EQ(static_cast<int>(seen.size()), kBuffConvInfoCount);
}

// Takes the same pages as the converter test, grouped by the character set in their rows. The two
// groupings are independent: 28592 and 28595 have different converter kinds and also different
// sets, 238 and 204, while 932 and 51932 share set 128 but not a converter. Both the stored field
// and the function that reads it are checked.
TEST_F(CodePageRowsTest, EveryCodePageHasItsFontCharacterSet) {
  const struct {
    // The value as the registry row stores it, which may be -1. What CodePageToCharSet returns for
    // such a row is worked out in the loop and is not listed here.
    int charSet;
    Ranges codePages;
  } sets[] = {
      {-1, {{-1, -1}, {21027, 21027}, {57002, 57011}}},
      {0, {{37, 37},       {437, 437},     {500, 500},     {850, 850},     {858, 858},     {860, 860},
           {861, 861},     {863, 863},     {865, 865},     {1047, 1047},   {1140, 1149},   {1252, 1252},
           {10000, 10000}, {10079, 10079}, {20105, 20108}, {20127, 20127}, {20261, 20261}, {20269, 20269},
           {20273, 20273}, {20277, 20277}, {20278, 20278}, {20280, 20280}, {20284, 20284}, {20285, 20285},
           {20297, 20297}, {20871, 20871}, {20924, 20924}, {28591, 28591}, {28593, 28593}, {28594, 28594},
           {28600, 28600}, {28604, 28604}, {28605, 28605}, {28606, 28606}, {29001, 29001}, {50931, 50931}}},
      {1, {{0, 0}, {1200, 1200}, {1201, 1201}, {12000, 12000}, {12001, 12001}, {65000, 65000}, {65001, 65001}}},
      {77, {{2, 2}}},
      {128,
       {{932, 932},
        {943, 943},
        {10001, 10001},
        {20290, 20290},
        {20932, 20932},
        {50220, 50220},
        {50221, 50221},
        {50222, 50222},
        {50930, 50930},
        {50939, 50939},
        {51932, 51932}}},
      {129,
       {{949, 949}, {10003, 10003}, {20833, 20833}, {20949, 20949}, {50225, 50225}, {50933, 50933}, {51949, 51949}}},
      {130, {{1361, 1361}}},
      {134,
       {{936, 936},
        {10008, 10008},
        {20936, 20936},
        {50227, 50227},
        {50935, 50935},
        {50936, 50936},
        {51936, 51936},
        {52936, 52936},
        {54936, 54936}}},
      {136, {{950, 950}, {10002, 10002}, {20000, 20005}, {50229, 50229}, {50937, 50937}, {51950, 51950}}},
      {161, {{737, 737}, {869, 869}, {875, 875}, {1253, 1253}, {10006, 10006}, {20423, 20423}, {28597, 28597}}},
      {162, {{857, 857}, {1026, 1026}, {1254, 1254}, {10081, 10081}, {20905, 20905}, {28599, 28599}}},
      {163, {{1258, 1258}}},
      {177, {{862, 862}, {1255, 1255}, {10005, 10005}, {20424, 20424}, {28598, 28598}, {38598, 38598}}},
      {178,
       {{708, 708},
        {709, 709},
        {710, 710},
        {720, 720},
        {864, 864},
        {1256, 1256},
        {10004, 10004},
        {20420, 20420},
        {28596, 28596}}},
      {186, {{775, 775}, {922, 922}, {1257, 1257}, {28603, 28603}}},
      {204,
       {{855, 855},
        {866, 866},
        {1251, 1251},
        {10007, 10007},
        {10017, 10017},
        {20866, 20866},
        {20880, 20880},
        {21025, 21025},
        {21866, 21866},
        {28595, 28595}}},
      {222, {{874, 874}, {10021, 10021}, {20838, 20838}, {28601, 28601}}},
      {238, {{852, 852}, {870, 870}, {1250, 1250}, {10010, 10010}, {10029, 10029}, {10082, 10082}, {28592, 28592}}},
      {255, {{1, 1}}},
  };
  // Starts empty for this test. The sets are checked for completeness on their own and do not lean
  // on the converter table having passed.
  std::set<int> seen;
  for (const auto& s : sets) {
    for (int cp : Expand(s.codePages)) {
      const TBuffConvInfo* row = FindBuffConvInfo(cp);
      // Stops the test before the row is read; the number in the message names the page that has
      // no row.
      ASSERT_NE(row, nullptr) << cp;
      // Compares the raw field, so -1 has to be in the row itself. For 21027 the row must hold -1
      // while the call below must give 1; for 1200 both are 1. Checking only the call could not
      // tell these two cases apart.
      EXPECT_EQ(row->CharSet, s.charSet) << cp;
      // -1 is read as the default set.
      EXPECT_EQ(CodePageToCharSet(cp), s.charSet == -1 ? 1 : s.charSet) << cp;
      // Fails when a page is listed under two character sets or twice under one, which the size
      // check at the end could not show, since a set stores the page once.
      EXPECT_TRUE(seen.insert(cp).second) << cp;
    }
  }
  // The lists expand to 162 distinct pages, the same total as in the converter test. A page added
  // to only one of the two tables makes the totals disagree, and one of the tests fails.
  EXPECT_EQ(static_cast<int>(seen.size()), kBuffConvInfoCount);
}

// Looks up each name as listed and in capitals, then walks the registry's name rows to see that
// none is absent from the list. Pages without a name, such as 37 or 50221, have no entry, so the
// number of entries is not compared with the number of code pages.
TEST_F(CodePageRowsTest, CharsetNamesGiveTheirCodePages) {
  const struct {
    // The page the name must give, even where the name carries another number: "x-cp20936" gives
    // 51936, although 20936 is a registered page too.
    int codePage;
    // Written exactly as in the registry, in lower case. A bare number counts as a name only where
    // it is listed: "708" is, "437" is not, and a registry row for "437" would fail the last loop.
    std::vector<const char*> names;
  } aliases[] = {
      {0, {"default"}},
      {1, {"oem"}},
      {437, {"cp437", "cspc8codepage437"}},
      {708, {"708", "asmo-708"}},
      {737, {"737", "ibm737"}},
      {775, {"775", "ibm775", "cp775", "cspc775baltic"}},
      {850, {"850", "ibm850", "cp850", "cspc850multilingual"}},
      {852, {"852", "ibm852", "cp852", "cspcp852"}},
      {855, {"855", "ibm855", "cp855", "csibm855"}},
      {857, {"857", "ibm857", "cp857", "csibm857"}},
      {858, {"858", "ibm00858", "cp858", "ccsid00858", "cp00858", "pc-multilingual-850+euro"}},
      {860, {"860", "ibm860", "cp860", "csibm860"}},
      {861, {"861", "ibm861", "cp861", "csibm861", "cp-is"}},
      {862, {"862", "ibm862", "cp862", "cspc862latinhebrew"}},
      {863, {"863", "ibm863", "cp863", "csibm863"}},
      {864, {"864", "ibm864", "cp864", "csibm864"}},
      {865, {"865", "ibm865", "cp865", "csibm865"}},
      {866, {"866", "ibm866", "cp866", "csibm866"}},
      {869, {"869", "ibm869", "cp869", "cp-gr", "csibm869"}},
      {874, {"874", "windows-874", "dos-874", "cp874", "thai", "tis-620", "tis620"}},
      {922, {"922", "cp922"}},
      {932,
       {"932", "ms_kanji", "csshiftjis", "cswindows31j", "shift-jis", "shift_jis", "shiftjis", "x-ms-cp932", "ms932",
        "cp932", "x-sjis"}},
      {936, {"936", "gbk", "cp936", "ms936", "windows-936", "chinese"}},
      {943, {"943", "cp943"}},
      {949,
       {"949", "cp949", "unc", "ks_c_5601-1987", "iso-ir-149", "ks_c_5601-1989", "ksc_5601", "ksc5601", "ks_c_5601",
        "korean", "csksc56011987", "5601", "hangeul"}},
      {950,
       {"950", "cp950", "big5", "big-5", "csbig5", "cn-big5", "x-x-big5", "ms950", "big5-hkscs", "big-five",
        "bigfive"}},
      {1200, {"utf-16le", "utf16le", "unicode", "utf-16"}},
      {1201, {"utf-16be", "utf16be", "unicodefffe"}},
      {1250, {"1250", "x-cp1250", "cp-1250", "cp1250", "ms-ee", "windows-1250", "easteurope"}},
      {1251,
       {"1251", "x-cp1251", "cp-1251", "cp1251", "ms-cyr", "ms-cyrl", "win-1251", "win1251", "windows-1251",
        "russian"}},
      {1252, {"1252", "windows-1252", "cp1252", "cp-1252", "x-ansi", "ms-ansi", "ansi"}},
      {1253, {"1253", "windows-1253", "cp-1253", "cp1253", "ms-greek"}},
      {1254, {"1254", "windows-1254", "cp-1254", "cp1254", "ms-turk", "turkish"}},
      {1255, {"1255", "windows-1255", "cp-1255", "cp1255", "ms-hebr"}},
      {1256, {"1256", "windows-1256", "cp1256", "cp-1256", "ms-arab"}},
      {1257, {"1257", "windows-1257", "cp-1257", "cp1257", "winbaltrim"}},
      {1258, {"1258", "windows-1258", "cp-1258", "cp1258", "vietnamese"}},
      {1361, {"johab", "cp1361"}},
      {10000, {"macintosh", "csmacintosh", "mac", "macroman"}},
      {10004, {"x-mac-arabic"}},
      {10005, {"x-mac-hebrew"}},
      {10006, {"x-mac-greek"}},
      {10007, {"x-mac-cyrillic", "maccyrillic"}},
      {10010, {"x-mac-romanian"}},
      {10017, {"x-mac-ukrainian"}},
      {10021, {"x-mac-thai"}},
      {10029, {"x-mac-ce", "cmac", "macce", "maccentraleurope"}},
      {10079, {"x-mac-icelandic"}},
      {10081, {"x-mac-turkish"}},
      {10082, {"x-mac-croatian"}},
      {20127,
       {"us-ascii", "ansi_x3.4-1968", "iso-ir-6", "ansi_x3.4-1986", "iso_646.irv:1991", "ascii", "iso646-us", "us",
        "ibm367", "cp367", "csascii", "iso-ir-6us"}},
      {20866, {"koi8-r", "cskoi8r", "koi", "koi8", "koi8r"}},
      {21866, {"koi8-u", "cskoi8u", "koi8u", "koi8-ru"}},
      {28591,
       {"iso-8859-1", "cp819", "ibm819", "latin1", "latin-1", "iso_8859-1:1987", "iso-ir-100", "iso_8859-1", "l1",
        "csisolatin1", "iso8859-1", "iso 8859-1"}},
      {28592,
       {"iso-8859-2", "iso_8859-2:1987", "iso-ir-101", "iso_8859-2", "latin2", "latin-2", "l2", "csisolatin2",
        "iso8859-2", "iso 8859-2"}},
      {28593,
       {"iso-8859-3", "iso_8859-3:1988", "iso-ir-109", "iso_8859-3", "latin3", "latin-3", "l3", "csisolatin3",
        "iso 8859-3", "iso8859-3"}},
      {28594,
       {"iso-8859-4", "iso_8859-4:1988", "iso-ir-110", "iso_8859-4", "latin4", "latin-4", "l4", "csisolatin4",
        "iso 8859-4", "iso8859-4"}},
      {28595,
       {"iso-8859-5", "iso_8859-5:1988", "iso-ir-144", "iso_8859-5", "cyrillic", "csisolatincyrillic", "iso 8859-5",
        "iso8859-5"}},
      {28596,
       {"iso-8859-6", "iso_8859-6:1987", "arabic", "csisolatinarabic", "ecma-114", "iso_8859-6", "iso-ir-127",
        "iso 8859-6", "iso8859-6"}},
      {28597,
       {"iso-8859-7", "iso_8859-7:1987", "iso-ir-126", "iso_8859-7", "elot_928", "ecma-118", "greek", "greek8",
        "csisolatingreek", "iso 8859-7", "iso8859-7"}},
      {28598,
       {"iso-8859-8", "iso_8859-8:1988", "iso-ir-138", "iso_8859-8", "hebrew", "csisolatinhebrew", "visual",
        "iso 8859-8", "iso8859-8"}},
      {28599,
       {"iso-8859-9", "iso_8859-9:1989", "iso-ir-148", "iso_8859-9", "latin5", "latin-5", "l5", "csisolatin5",
        "iso 8859-9", "iso8859-9"}},
      {28600,
       {"iso-8859-10", "iso-ir-157", "l6", "iso_8859-10:1992", "csisolatin6", "iso 8859-10", "iso8859-10",
        "iso_8859-10", "latin6", "latin-6"}},
      {28601, {"iso-8859-11", "iso 8859-11", "iso8859-11", "iso_8859-11", "iso_8859-11:1992", "tactis"}},
      {28603, {"iso-8859-13", "iso 8859-13", "iso-ir-179", "iso8859-13", "iso_8859-13", "l7", "latin7", "latin-7"}},
      {28604,
       {"iso-8859-14", "iso 8859-14", "iso-ir-199", "iso8859-14", "iso_8859-14", "iso_8859-14:1998", "l8", "latin8",
        "latin-8", "iso-celtic"}},
      {28605,
       {"iso-8859-15", "iso_8859-15", "latin-9", "latin9", "l9", "iso 8859-15", "iso-ir-203", "iso8859-15",
        "iso_8859-15:1998", "latin-0", "latin0"}},
      {28606, {"iso-8859-16", "iso 8859-16", "iso-ir-226", "iso8859-16", "iso_8859-16", "iso_8859-16:2000", "latin10"}},
      {50220, {"iso-2022-jp", "iso 2022-jp", "csiso2022jp"}},
      {50222, {"iso-2022-jp-1", "_iso-2022-jp$sio"}},
      {50225, {"iso-2022-kr", "csiso2022kr"}},
      {50227, {"iso-2022-cn", "csiso2022cn", "x-cp50227"}},
      {51932, {"euc-jp", "eucjp", "cseucjp", "euc_jp", "cseucpkdfmtjapanese", "x-euc", "x-euc-jp"}},
      {51936,
       {"cn-gb", "euc-cn", "euc_cn", "euccn", "csgb2312", "gb2312", "gb_2312-80", "x-cp20936", "csiso58gb231280",
        "iso-ir-58"}},
      {51949, {"euc-kr", "euc_kr", "cseuckr", "euckr"}},
      {54936, {"gb18030", "gb-18030"}},
      {65000, {"utf-7", "csunicode11utf7", "unicode-1-1-utf-7", "x-unicode-2-0-utf-7"}},
      {65001, {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode-2-0-utf-8", "x-unicode-2-0-utf-8"}},
  };
  // Gathers the names of all the pages for the closing loop, which asks whether each registry name
  // is among them. That comparison is exact, so a difference in case or a space in place of a
  // hyphen counts as another name.
  std::set<std::string> listed;
  for (const auto& a : aliases) {
    for (const char* name : a.names) {
      // Stores the spelling from the table before the capitals are made; the upper-case form never
      // enters the set.
      listed.insert(name);
      // A name put under two code pages by mistake fails for at least one of them, because the
      // lookup gives a single page for a name.
      EXPECT_EQ(CharSetToCodePage(std::string_view(name)), a.codePage) << name;
      // As a document may write it.
      std::string upper(name);
      // Changes the copy in place, and only the letters a to z, so the result does not depend on
      // the locale. Digits and punctuation stay: "_iso-2022-jp$sio" becomes "_ISO-2022-JP$SIO",
      // and "708" is simply looked up a second time unchanged.
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      // The lookup has to ignore the case of ASCII letters: "GB18030" must give 54936 just as
      // "gb18030" does.
      EXPECT_EQ(CharSetToCodePage(std::string_view(upper)), a.codePage) << upper;
    }
  }
  // And the registry knows no name beyond these.
  for (const TBuffCodePageName& row : kBuffCodePageNameRows) EXPECT_TRUE(listed.count(row.Name)) << row.Name;
}

}  // namespace code_page_rows_test
}  // namespace tidewell::htmlview
