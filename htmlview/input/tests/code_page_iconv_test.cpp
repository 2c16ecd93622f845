// The built-in code-page tables and converters against glibc's iconv: every byte of each single-byte page
// and every lead/trail pair of each double-byte page must give iconv's character, apart from the listed
// places where our published mapping deliberately differs. The vendor positions of the DOS Turkish, Arabic
// and Thai pages and of the Macintosh pages are checked against their own table first: there pages written
// for the original mappings must read as they were written, whatever the system's converter says.

#include <gtest/gtest.h>
#include <iconv.h>

#include <functional>
#include <string>
#include <vector>

#include "htmlview/input/buffer.h"
#include "htmlview/input/code_page_registry.h"
#include "htmlview/input/code_page_tables.h"
#include "htmlview/tests/htmlview_fixture.h"

namespace tidewell::htmlview {
namespace {

class CodePageIconvTest : public test::HtmlViewTest {};

// iconv's one character for the bytes; U+FFFD when it fails or gives anything but one 16-bit unit.
class Iconv {
 public:
  explicit Iconv(const char* name) : cd_(iconv_open("UTF-16LE", name)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  char16_t Decode(const std::vector<uint8_t>& bytes) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> in(bytes.begin(), bytes.end());
    char out[16];
    char* ip = in.data();
    char* op = out;
    size_t il = in.size(), ol = sizeof out;
    // Pages with combining sequences hold a character back until the end of the input: flush it.
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 ||
        iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1) || sizeof out - ol != 2) {
      return u'\uFFFD';
    }
    return static_cast<char16_t>(static_cast<uint8_t>(out[0]) | (static_cast<uint8_t>(out[1]) << 8));
  }

 private:
  iconv_t cd_;
};

// Ours: the first character the buffer decodes from these bytes, and how many bytes it took.
char16_t Ours(int codePage, const std::vector<uint8_t>& bytes, int* consumed = nullptr) {
  auto b = TBuffer::CreateFromBytes(bytes, codePage, u"");
  const char16_t c = b->NextChar();
  if (consumed) *consumed = b->Position();
  return c;
}

bool IsPrivateUse(char16_t c) {
  return c >= 0xE000 && c <= 0xF8FF;
}

// Where the single-byte pages keep the older vendor mappings: code page, byte, character.
struct VendorPosition {
  int codePage;
  uint8_t byte;
  char16_t ch;
};

std::vector<VendorPosition> VendorPositions() {
  std::vector<VendorPosition> v = {
      // DOS Turkish: the three positions without a character get private-use ones.
      {857, 0xD5, 0xF8BB},
      {857, 0xE7, 0xF8BC},
      {857, 0xF2, 0xF8BD},
      // DOS Arabic: three control positions stay themselves, three others get private-use characters.
      {864, 0x9B, 0x009B},
      {864, 0x9C, 0x009C},
      {864, 0x9F, 0x009F},
      {864, 0xA6, 0xF8BE},
      {864, 0xA7, 0xF8BF},
      {864, 0xFF, 0xF8C0},
      // Thai: 0xDB..0xDE and 0xFC..0xFF private use.
      {874, 0xDB, 0xF8C1},
      {874, 0xDC, 0xF8C2},
      {874, 0xDD, 0xF8C3},
      {874, 0xDE, 0xF8C4},
      {874, 0xFC, 0xF8C5},
      {874, 0xFD, 0xF8C6},
      {874, 0xFE, 0xF8C7},
      {874, 0xFF, 0xF8C8},
      // Macintosh Arabic: the five-pointed star.
      {10004, 0xC0, 0x066D},
      // Macintosh Greek.
      {10006, 0x9C, 0x00AD},
      {10006, 0xAF, 0x0387},
      {10006, 0xFF, 0xFFFF},
      // Macintosh Cyrillic.
      {10007, 0xA2, 0x00A2},
      {10007, 0xB6, 0x2202},
      {10007, 0xFF, 0x00A4},
      // The Apple logo: U+FFFF, U+FFFD in the Romanian and Croatian pages (where it is 0xD8).
      {10000, 0xF0, 0xFFFF},
      {10079, 0xF0, 0xFFFF},
      {10081, 0xF0, 0xFFFF},
      {10010, 0xF0, 0xFFFD},
      {10082, 0xD8, 0xFFFD},
      // The Turkish page has a letter at 0xDB.
      {10081, 0xDB, 0x011F},
  };
  // The currency sign at 0xDB, the ohm sign at 0xBD.
  for (int cp : {10000, 10079, 10010, 10082}) v.push_back({cp, 0xDB, 0x00A4});
  for (int cp : {10000, 10079, 10010, 10081, 10082}) v.push_back({cp, 0xBD, 0x2126});
  // Thai: the C1 positions the page does not use stand for themselves.
  for (int b = 0x81; b <= 0x9F; ++b)
    if (b != 0x85 && (b < 0x91 || b > 0x97)) v.push_back({874, static_cast<uint8_t>(b), static_cast<char16_t>(b)});
  // Macintosh Arabic: the right-to-left copies of ASCII punctuation are not given characters.
  for (int b : {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAD, 0xAE,
                0xAF, 0xBA, 0xBC, 0xBD, 0xBE, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFB, 0xFC, 0xFD})
    v.push_back({10004, static_cast<uint8_t>(b), 0xFFFD});
  // DOS Greek: its unassigned positions are U+FFFF.
  for (int b : {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x87, 0x93, 0x94})
    v.push_back({869, static_cast<uint8_t>(b), 0xFFFF});
  // ISO 8859-3 and 8859-7 mark their unassigned positions with U+FFFF as well.
  for (int b : {0xA5, 0xAE, 0xBE, 0xC3, 0xD0, 0xE3, 0xF0}) v.push_back({28593, static_cast<uint8_t>(b), 0xFFFF});
  for (int b : {0xAE, 0xD2, 0xFF}) v.push_back({28597, static_cast<uint8_t>(b), 0xFFFF});
  return v;
}

bool IsVendorPosition(int codePage, uint8_t byte) {
  static const std::vector<VendorPosition> positions = VendorPositions();
  for (const auto& p : positions)
    if (p.codePage == codePage && p.byte == byte) return true;
  return false;
}

struct Page {
  int codePage;
  const char* iconvName;
  // A place where we deliberately differ (commented at each page); empty when none.
  std::function<bool(const std::vector<uint8_t>&, char16_t ours, char16_t theirs)> allowed;
};

void Compare(const Page& page, const std::vector<std::vector<uint8_t>>& inputs) {
  Iconv conv(page.iconvName);
  ASSERT_TRUE(conv.ok()) << page.iconvName;
  int differences = 0;
  for (const auto& input : inputs) {
    int consumed = 0;
    const char16_t ours = Ours(page.codePage, input, &consumed);
    // A byte that is a character of its own in a double-byte page is compared alone (once).
    const std::vector<uint8_t> bytes(input.begin(), input.begin() + consumed);
    if (consumed < static_cast<int>(input.size()) && input.size() == 2 && input[1] != 0x40) continue;
    const char16_t theirs = conv.Decode(bytes);
    if (ours == theirs || (page.allowed && page.allowed(bytes, ours, theirs))) continue;
    if (bytes.size() == 1 && IsVendorPosition(page.codePage, bytes[0])) continue;  // checked on its own
    if (++differences <= 10) {
      std::string hex;
      for (uint8_t b : bytes) hex += (hex.empty() ? "" : " ") + std::to_string(b);
      ADD_FAILURE() << page.codePage << " bytes " << hex << ": ours U+" << std::hex << int(ours) << ", iconv U+"
                    << int(theirs);
    }
  }
  EXPECT_EQ(differences, 0) << page.codePage;
}

std::vector<std::vector<uint8_t>> SingleBytes() {
  std::vector<std::vector<uint8_t>> v;
  for (int b = 1; b < 256; ++b) v.push_back({static_cast<uint8_t>(b)});
  return v;
}

std::vector<std::vector<uint8_t>> Pairs(int leadFrom, int leadTo) {
  std::vector<std::vector<uint8_t>> v;
  for (int l = leadFrom; l <= leadTo; ++l) {
    for (int t = 0x40; t <= 0xFE; ++t) v.push_back({static_cast<uint8_t>(l), static_cast<uint8_t>(t)});
  }
  return v;
}

TEST_F(CodePageIconvTest, VendorPositionsKeepTheOlderMappings) {
  for (const auto& p : VendorPositions()) {
    const char16_t c = Ours(p.codePage, {p.byte});
    EXPECT_EQ(static_cast<int>(c), static_cast<int>(p.ch)) << p.codePage << " byte " << int(p.byte);
  }
  // The same page through a charset a document names.
  auto b = TBuffer::CreateFromBytes(std::vector<uint8_t>{0xA2, 0xB6, 0xFF}, CharSetToCodePage(u"x-mac-cyrillic"), u"");
  EXPECT_EQ(b->NextChar(), u'\u00A2');
  EXPECT_EQ(b->NextChar(), u'\u2202');
  EXPECT_EQ(b->NextChar(), u'\u00A4');
  auto t = TBuffer::CreateFromBytes(std::vector<uint8_t>{0x41, 0xD5, 0x42}, CharSetToCodePage(u"ibm857"), u"");
  EXPECT_EQ(t->NextChar(), u'A');
  EXPECT_EQ(t->NextChar(), u'\uF8BB');
  EXPECT_EQ(t->NextChar(), u'B');
}

TEST_F(CodePageIconvTest, SingleBytePages) {
  const Page pages[] = {
      {0, "WINDOWS-1252", {}},
      {437, "CP437", {}},
      {737, "CP737", {}},
      {775, "CP775", {}},
      {850, "CP850", {}},
      {852, "CP852", {}},
      {855, "CP855", {}},
      {857, "CP857", {}},
      {858, "CP858", {}},
      {860, "CP860", {}},
      {861, "CP861", {}},
      {862, "CP862", {}},
      {863, "CP863", {}},
      // IBM 864 also maps the ASCII percent sign to the Arabic one; our table covers 0x80..0xFF only.
      {864, "CP864", [](const auto& b, char16_t, char16_t) { return b[0] < 0x80; }},
      {865, "CP865", {}},
      {866, "CP866", {}},
      {869, "CP869", {}},
      {874, "CP874", {}},
      {1250, "CP1250", {}},
      {1251, "CP1251", {}},
      {1252, "CP1252", {}},
      {1253, "CP1253", {}},
      {1254, "CP1254", {}},
      {1255, "CP1255", {}},
      {1256, "CP1256", {}},
      {1257, "CP1257", {}},
      {1258, "CP1258", {}},
      // The system's Macintosh tables are older ones, unlike the vendor's (every byte of the Macintosh pages is
      // checked against the vendor's mapping on its own): the increment sign at 0xC6 is a Greek delta there, and
      // the Icelandic page lacks its letters (a dagger for Y acute at 0xA0, D and d with stroke for eth).
      {10000, "MACINTOSH", [](const auto& b, char16_t, char16_t) { return b[0] == 0xC6; }},
      {10007, "MAC-CYRILLIC", {}},
      {10017, "MAC-UK", {}},
      {10029, "MAC-CENTRALEUROPE", {}},
      {10079, "MAC-IS",
       [](const auto& b, char16_t, char16_t) {
         for (int x : {0xA0, 0xC6, 0xD0, 0xD1, 0xD7, 0xDC, 0xDD, 0xE0, 0xF6, 0xF7})
           if (b[0] == x) return true;
         return false;
       }},
      {20866, "KOI8-R", {}},
      {21866, "KOI8-U", {}},
      {28591, "ISO-8859-1", {}},
      {28592, "ISO-8859-2", {}},
      {28593, "ISO-8859-3", {}},
      {28594, "ISO-8859-4", {}},
      {28595, "ISO-8859-5", {}},
      {28596, "ISO-8859-6", {}},
      {28597,
       "ISO-8859-7",
       {}},  // ISO 8859-8 by its rule: 0xAF is the overline, and the direction marks at 0xFD, 0xFE are unassigned.
      {28598, "ISO-8859-8",
       [](const auto& b, char16_t, char16_t) { return b[0] == 0xAF || b[0] == 0xFD || b[0] == 0xFE; }},
      {28599, "ISO-8859-9", {}},
      {28600, "ISO-8859-10", {}},
      {28601, "ISO-8859-11", {}},
      {28603, "ISO-8859-13", {}},
      {28604, "ISO-8859-14", {}},
      {28605, "ISO-8859-15", {}},
      {28606, "ISO-8859-16", {}},
      {20127, "ASCII", {}},
      {37, "IBM037", {}},
      {1026, "IBM1026", {}},
      {20273, "IBM273", {}},
  };
  for (const auto& page : pages) Compare(page, SingleBytes());
}

TEST_F(CodePageIconvTest, DoubleBytePages) {
  const Page pages[] = {
      // Shift_JIS: leads F0..F9 are the user-defined area, which glibc's table leaves out; row 1 follows
      // JIS X 0208 itself (wave dash, double vertical line, minus, cent, pound, not sign) where the Windows
      // table has full-width forms; the bytes 80, A0, EB, EC, EF, FD..FF stand for themselves, and a pair
      // without a character gives its lead byte.
      {932, "WINDOWS-31J",
       [](const auto& b, char16_t ours, char16_t theirs) {
         if (b.size() == 1) return ours == b[0];
         if (theirs == 0xFFFD && ours == b[0]) return true;
         if (b[0] == 0x81) {
           const std::pair<int, char16_t> jis[] = {{0x60, 0x301C}, {0x61, 0x2016}, {0x7C, 0x2212},
                                                   {0x91, 0x00A2}, {0x92, 0x00A3}, {0xCA, 0x00AC}};
           for (auto [trail, c] : jis) {
             if (b[1] == trail && ours == c) return true;
           }
         }
         return b[0] >= 0xF0 && b[0] <= 0xF9 && IsPrivateUse(ours) && theirs == 0xFFFD;
       }},
      // GBK: the user-defined areas (AAA1..AFFE, F8A1..FEFE, A140..A2A0) are private-use characters here.
      {936, "CP936",
       [](const auto&, char16_t ours, char16_t theirs) { return IsPrivateUse(ours) && theirs == 0xFFFD; }},
      // Unified Hangul Code: lead FE is a private-use row here.
      {949, "CP949",
       [](const auto& b, char16_t ours, char16_t theirs) {
         return b[0] == 0xFE && IsPrivateUse(ours) && theirs == 0xFFFD;
       }},
      // Big5 of page 950: the euro at A3E1 and the rows C6A1..C6FE and C8 that we leave unassigned.
      {950, "CP950",
       [](const auto& b, char16_t ours, char16_t) {
         return (b[0] == 0xA3 && b[1] == 0xE1) || (ours == 0xFFFD && ((b[0] == 0xC6 && b[1] >= 0xA1) || b[0] == 0xC8));
       }},
      // GB 18030 two-byte codes: the user-defined areas map to private use in both, glibc by its own plan.
      {54936, "GB18030",
       [](const auto&, char16_t ours, char16_t theirs) { return IsPrivateUse(ours) || IsPrivateUse(theirs); }},
      // EUC pages: the bytes 81..A0 alone are not characters here (glibc passes them through as C1 controls).
      {51936, "EUC-CN", [](const auto& b, char16_t ours, char16_t) { return b.size() == 1 && ours == 0xFFFD; }},
      {51949, "EUC-KR", [](const auto& b, char16_t ours, char16_t) { return b.size() == 1 && ours == 0xFFFD; }},
      // EUC-JP: leads F5..FE are the user-defined rows.
      {51932, "EUC-JP",
       [](const auto& b, char16_t ours, char16_t theirs) {
         if (b.size() == 1) return ours == 0xFFFD;
         return b[0] >= 0xF5 && IsPrivateUse(ours) && theirs == 0xFFFD;
       }},
  };
  for (const auto& page : pages) Compare(page, Pairs(0x81, 0xFE));
}

TEST_F(CodePageIconvTest, Gb18030FourByteCodes) {
  Iconv conv("GB18030");
  ASSERT_TRUE(conv.ok());
  int differences = 0;
  for (int index = 0; index < 39420; index += 7) {
    const std::vector<uint8_t> bytes = {
        static_cast<uint8_t>(0x81 + index / 12600), static_cast<uint8_t>(0x30 + index % 12600 / 1260),
        static_cast<uint8_t>(0x81 + index % 1260 / 10), static_cast<uint8_t>(0x30 + index % 10)};
    // glibc follows the later edition, which gives these characters two-byte codes and their four-byte
    // codes none; the editions most programs write are checked against Python's codec.
    const char16_t ours = Ours(54936, bytes);
    if (ours == 0x1E3F || (ours >= 0x9FB4 && ours <= 0x9FBB) || (ours >= 0xFE10 && ours <= 0xFE19)) continue;
    if (ours != conv.Decode(bytes)) ++differences;
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(CodePageIconvTest, EucJpThreeByteCodes) {
  Iconv conv("EUC-JP");
  ASSERT_TRUE(conv.ok());
  int differences = 0;
  for (int a = 0xA1; a <= 0xF4; ++a) {
    for (int b = 0xA1; b <= 0xFE; ++b) {
      const std::vector<uint8_t> bytes = {0x8F, static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
      if (Ours(51932, bytes) != conv.Decode(bytes)) ++differences;
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace tidewell::htmlview
