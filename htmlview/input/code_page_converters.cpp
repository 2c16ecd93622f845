/*
 * Decodes the bytes of many code pages into single UTF-16 units, one NextChar call at a time. A
 * NextChar takes raw units from ReadCodeUnit and turns them into a character by arithmetic, by a
 * table from cptables or, for pages without one, by iconv through PlatformByteToWideChar.
 * Multi-byte decoders remember the position after the lead so that a broken pair can give its
 * trail back. UTF-7 and the ISO-2022 classes also hold state between calls, which CopyFrom must
 * carry, while the table classes choose their table again from FCodePage.
 */
#include "htmlview/input/code_page_converters.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "htmlview/input/code_page_tables.h"

namespace tidewell::htmlview {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

using namespace cptables;

const uint16_t* FindSingleByteTable(const TSingleByteTable* tables, int count, int codePage) {
  for (int i = 0; i < count; ++i) {
    if (tables[i].CodePage == codePage) return tables[i].Map;
  }
  return nullptr;
}

char16_t FromTable(uint16_t value) {
  return static_cast<char16_t>(value);
}

// A cell of a 94 x 94 grid from two units of 0x21..0x7E (or 0xA1..0xFE after subtracting 0x80).
char16_t Grid94(const uint16_t* grid, unsigned first, unsigned second) {
  if (first < 0x21 || first > 0x7E || second < 0x21 || second > 0x7E) return kReplacement;
  // Rows of 94 cells follow one another: units 0x30 and 0x21 give cell 15 * 94 + 0 = 1410.
  return FromTable(grid[(first - 0x21) * 94 + (second - 0x21)]);
}

// Binary search in a table of (key, value) pairs ascending by key; 0 when absent.
uint16_t FindPair(const uint16_t* pairs, int count, unsigned key) {
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const unsigned k = pairs[2 * mid];
    if (k == key) return pairs[2 * mid + 1];
    if (k < key)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return 0;
}

// Trails 40..7E and 80..FE (or a subrange) as an index without the gap at 7F.
unsigned GbkTrailIndex(unsigned trail) {
  return trail - 0x40 - (trail > 0x7F ? 1 : 0);
}

// A pair without a character whose trail is an ASCII byte gives `result` for the lead alone and leaves the
// trail to be read again: the byte is markup or text of its own ("\x81<b>" keeps its tag).
char16_t LeadAlone(const uint8_t*& pos, const uint8_t* afterLead, char16_t trail, char16_t result) {
  if (trail != 0 && trail < 0x80) pos = afterLead;
  return result;
}

// ---- platform conversion

std::vector<std::string> IconvNames(int codePage) {
  static const std::map<int, const char*> kNames = {
      {20127, "ASCII"},        {708, "ASMO-708"},  // the Arabic letters where ISO 8859-6 has them
      {20866, "KOI8-R"},       {21866, "KOI8-U"},      {10000, "MACINTOSH"},
      {10007, "MAC-CYRILLIC"}, {10017, "MAC-UK"},      {10029, "MAC-CENTRALEUROPE"},
      {10079, "MAC-IS"},       {932, "WINDOWS-31J"},   {943, "IBM943"},
      {1361, "JOHAB"},         {20932, "EUC-JP"},      {20936, "GB2312"},
      {20949, "EUC-KR"},       {51932, "EUC-JP"},      {51936, "EUC-CN"},
      {51949, "EUC-KR"},       {51950, "BIG5"},        {54936, "GB18030"},
      {20261, "T.61-8BIT"},    {20269, "ISO_6937"},    {20106, "ISO646-DE"},
      {20107, "ISO646-SE"},    {20108, "ISO646-NO"},   {20105, "ISO646-US"},
      {21025, "CP1025"},       {50930, "IBM930"},      {50933, "IBM933"},
      {50935, "IBM935"},       {50937, "IBM937"},      {50939, "IBM939"},
      {28591, "ISO-8859-1"},   {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
      {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},
      {28597, "ISO-8859-7"},   {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},
      {28600, "ISO-8859-10"},  {28601, "ISO-8859-11"}, {28603, "ISO-8859-13"},
      {28604, "ISO-8859-14"},  {28605, "ISO-8859-15"}, {28606, "ISO-8859-16"},
      {38598, "ISO-8859-8"},   {0, "WINDOWS-1252"},    {1, "CP437"},
      {2, "MACINTOSH"},        {65001, "UTF-8"},       {65000, "UTF-7"},
  };
  std::vector<std::string> names;
  if (auto it = kNames.find(codePage); it != kNames.end()) names.emplace_back(it->second);
  if (codePage > 20000 && codePage < 21000) {
    // The EBCDIC pages 20273 ... 20905 are IBM's 273 ... 905.
    names.push_back("IBM" + std::to_string(codePage - 20000));
  }
  char padded[16];
  std::snprintf(padded, sizeof padded, "%03d", codePage);
  names.push_back(std::string("CP") + padded);
  names.push_back(std::string("IBM") + padded);
  return names;
}

// One iconv descriptor per code page, kept until the program ends. The lock covers the map and the
// conversion too, since a descriptor carries conversion state and cannot serve two threads at
// once.
struct TIconvCache {
  std::mutex lock;
  std::map<int, iconv_t> descriptors;  // (iconv_t)-1 when no name worked
  ~TIconvCache() {
    for (auto& [cp, cd] : descriptors) {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  }
};

TIconvCache& IconvCache() {
  static TIconvCache cache;
  return cache;
}

// The IBM EBCDIC pages of the registry: their letters and digits are not where ASCII has them.
bool IsEbcdicPage(int codePage) {
  static constexpr int kPages[] = {37,    500,   870,   875,   1026,  1047,  20273, 20277, 20278, 20280, 20284,
                                   20285, 20290, 20297, 20420, 20423, 20424, 20833, 20838, 20871, 20880, 20905,
                                   20924, 21025, 21027, 50930, 50931, 50933, 50935, 50936, 50937, 50939};
  if (codePage >= 1140 && codePage <= 1149) return true;
  return std::find(std::begin(kPages), std::end(kPages), codePage) != std::end(kPages);
}

// ---- single-byte rule decoders

char16_t DecodeLatin1(int, uint8_t b) {
  return b;
}

// Cyrillic lies at a fixed distance: 0xB0 + 0x360 = 0x410. The soft hyphen AD, the numero sign F0
// and the section sign FD break the pattern and are taken out first.
char16_t Decode8859_5(int, uint8_t b) {
  if (b <= 0xA0 || b == 0xAD) return b;
  if (b == 0xF0) return u'\u2116';
  if (b == 0xFD) return u'\u00A7';
  return static_cast<char16_t>(b + 0x360);
}

// Arabic letters and marks lie at a fixed distance, 0xC1 + 0x560 = 0x621.
char16_t Decode8859_6(int, uint8_t b) {
  if (b <= 0xA0 || b == 0xA4 || b == 0xAD) return b;
  if (b == 0xAC || b == 0xBB || b == 0xBF || (b >= 0xC1 && b <= 0xDA) || (b >= 0xE0 && b <= 0xF2)) {
    return static_cast<char16_t>(b + 0x560);
  }
  return kReplacement;
}

char16_t Decode8859_7(int, uint8_t b) {
  return DecodeIso8859_7(b);
}

// Hebrew letters are shifted, 0xE0 + 0x4F0 = 0x5D0, a few signs are replaced, and what passes all
// the tests keeps its Latin-1 value.
char16_t Decode8859_8(int, uint8_t b) {
  if (b == 0xA1 || (b >= 0xBF && b <= 0xDE) || b >= 0xFB) return kReplacement;
  if (b == 0xAA) return u'\u00D7';
  if (b == 0xAF) return u'\u203E';
  if (b == 0xBA) return u'\u00F7';
  if (b == 0xDF) return u'\u2017';
  if (b >= 0xE0 && b <= 0xFA) return static_cast<char16_t>(b + 0x4F0);
  return b;
}

char16_t Decode8859_9(int, uint8_t b) {
  switch (b) {
    case 0xD0:
      return u'\u011E';
    case 0xDD:
      return u'\u0130';
    case 0xDE:
      return u'\u015E';
    case 0xF0:
      return u'\u011F';
    case 0xFD:
      return u'\u0131';
    case 0xFE:
      return u'\u015F';
    default:
      return b;
  }
}

// Thai lies at a fixed distance, 0xA1 + 0xD60 = 0xE01, with gaps at DB to DE and FC to FF.
char16_t Decode8859_11(int, uint8_t b) {
  if (b <= 0xA0) return b;
  if ((b >= 0xA1 && b <= 0xDA) || (b >= 0xDF && b <= 0xFB)) return static_cast<char16_t>(b + 0xD60);
  return kReplacement;
}

char16_t Decode8859_15(int, uint8_t b) {
  switch (b) {
    case 0xA4:
      return u'\u20AC';
    case 0xA6:
      return u'\u0160';
    case 0xA8:
      return u'\u0161';
    case 0xB4:
      return u'\u017D';
    case 0xB8:
      return u'\u017E';
    case 0xBC:
      return u'\u0152';
    case 0xBD:
      return u'\u0153';
    case 0xBE:
      return u'\u0178';
    default:
      return b;
  }
}

// A map holds just the upper half of a page, indexed from 0x80; a page without a map goes to
// iconv.
char16_t HighTable(int codePage, uint8_t b) {
  if (b < 0x80) return b;
  const uint16_t* map = FindSingleByteTable(kHighMapTables, kHighMapTableCount, codePage);
  return map ? FromTable(map[b - 0x80]) : PlatformByteToWideChar(codePage, b);
}

// The system's default pages: ANSI is windows-1252 here, OEM 437, Macintosh Roman.
char16_t DecodeAnsi(int, uint8_t b) {
  return HighTable(1252, b);
}
char16_t DecodeOem(int, uint8_t b) {
  return HighTable(437, b);
}
char16_t DecodeMac(int, uint8_t b) {
  return HighTable(10000, b);
}

char16_t Decode858(int, uint8_t b) {
  if (b == 0xD5) return u'\u20AC';
  return HighTable(850, b);
}

char16_t DecodePlatform(int codePage, uint8_t b) {
  return PlatformByteToWideChar(codePage, b);
}

}  // namespace

// Shared by page 28597 and the ISO 8859-7 state of the ISO-2022-JP decoder. Bytes equal to Latin-1
// pass first, the switch takes the odd ones, and the rest shift into Greek: 0xC1 + 0x2D0 = 0x391.
char16_t DecodeIso8859_7(uint8_t b) {
  if (b <= 0xA0 || (b >= 0xA6 && b <= 0xA9) || (b >= 0xAB && b <= 0xAD) || (b >= 0xB0 && b <= 0xB3) || b == 0xB7 ||
      b == 0xBB || b == 0xBD) {
    return b;
  }
  switch (b) {
    case 0xA1:
      return u'\u2018';
    case 0xA2:
      return u'\u2019';
    case 0xA3:
      return u'\u00A3';
    case 0xA4:
      return u'\u20AC';
    case 0xA5:
      return u'\u20AF';
    case 0xAF:
      return u'\u2015';
    case 0xAE:
    case 0xD2:
    case 0xFF:
      return u'\uFFFF';  // unassigned, marked as in the other ISO tables
    default:
      return static_cast<char16_t>(b + 0x2D0);
  }
}

// Converts one byte on its own, so the lead byte of a multi-byte page comes out as U+FFFD. The
// descriptor is opened at the first use of a page, and the guard stays held to the end because the
// descriptor is still in use after the lookup.
char16_t PlatformByteToWideChar(int codePage, uint8_t byte) {
  auto& cache = IconvCache();
  std::lock_guard guard(cache.lock);
  auto it = cache.descriptors.find(codePage);
  if (it == cache.descriptors.end()) {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    for (const auto& name : IconvNames(codePage)) {
      // The name fixes the byte order, so iconv writes no byte-order mark and the two output bytes
      // can be joined low byte first below.
      cd = iconv_open("UTF-16LE", name.c_str());
      if (cd != reinterpret_cast<iconv_t>(-1)) break;
    }
    // A failure is stored too, so the names are not tried again for the next byte.
    it = cache.descriptors.emplace(codePage, cd).first;
  }
  iconv_t cd = it->second;
  // Without a converter the bytes below 0x80 are read as ASCII, which every page but the EBCDIC ones shares
  // (a document's markup stays readable); in an EBCDIC page no byte can be read.
  if (cd == reinterpret_cast<iconv_t>(-1)) return byte < 0x80 && !IsEbcdicPage(codePage) ? byte : kReplacement;
  // Puts the descriptor back in its initial shift state, so that an earlier byte, perhaps a shift
  // code, cannot affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* inp = in;
  char* outp = out;
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  // Accepts exactly one unit, 2 of the 8 bytes available. A surrogate pair, or a letter followed
  // by a combining mark, would write 4 and is refused.
  if (r == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 2) return kReplacement;
  return static_cast<char16_t>(static_cast<uint8_t>(out[0]) | (static_cast<uint8_t>(out[1]) << 8));
}

// ---- UTF-7

void TBuffConvUTF7::CopyFrom(const TBuffConverter& source) {
  TBuffConverter::CopyFrom(source);
  if (auto* same = dynamic_cast<const TBuffConvUTF7*>(&source)) {
    FInRun = same->FInRun;
    FBits = same->FBits;
    FBitCount = same->FBitCount;
  } else {
    FInRun = false;
    FBits = 0;
    FBitCount = 0;
  }
}

namespace {
int Base64Digit(char16_t u) {
  if (u >= 'A' && u <= 'Z') return u - 'A';
  if (u >= 'a' && u <= 'z') return u - 'a' + 26;
  if (u >= '0' && u <= '9') return u - '0' + 52;
  if (u == '+') return 62;
  if (u == '/') return 63;
  return -1;
}
}  // namespace

// Handles one unit outside a run. A plus sign is the special case: "+-" is a plus sign itself, and
// a plus before anything else hands over to InRun with an empty bit store.
char16_t TBuffConvUTF7::Direct(char16_t u) {
  if (u == 0) return 0;
  if (u == '+') {
    const uint8_t* afterPlus = FPos;
    const char16_t next = ReadCodeUnit();
    if (next == '-') return '+';
    if (next == 0) return 0;  // the run would start at the end of the text
    FPos = afterPlus;  // the run starts at the unit after the plus sign
    FInRun = true;
    FBits = 0;
    FBitCount = 0;
    return InRun();
  }
  // UTF-7 leaves the backslash and the tilde out of the characters that may stand for themselves.
  if (u == '\t' || u == '\n' || u == '\r' || (u >= 0x20 && u <= 0x7E && u != '\\' && u != '~')) return u;
  return kReplacement;
}

// Collects 6 bits per digit until a 16-bit unit is full. In "+AGE-" the digits 0, 6 and 4 make 388
// in 18 bits; 388 >> 2 is 0x61, the letter a, and two zero bits stay. The next call meets the
// minus sign, finds nothing pending and goes on with the text after the run.
char16_t TBuffConvUTF7::InRun() {
  bool usedDigits = false;
  bool highSurrogate = false;
  for (;;) {
    const uint8_t* before = FPos;
    const char16_t u = ReadCodeUnit();
    if (u == 0) return 0;
    const int d = Base64Digit(u);
    if (d < 0) {
      // Padding bits at the end of a run must be zero; a set bit belongs to a character that was
      // cut off. A digit read in this call without completing a unit, or a high surrogate left
      // alone, also counts as broken.
      const bool pending = (FBits & ((1u << FBitCount) - 1)) != 0;
      // Cleared before Direct is called, since Direct may start a new run.
      FInRun = false;
      FBits = 0;
      FBitCount = 0;
      if (pending || usedDigits || highSurrogate) {
        // A minus sign closes the run and is gone with it; any other unit that ended the run is a character
        // of the text and is read again, outside the run.
        if (u != '-') FPos = before;
        return kReplacement;
      }
      return Direct(u == '-' ? ReadCodeUnit() : u);
    }
    usedDigits = true;
    FBits = (FBits << 6) | static_cast<uint32_t>(d);
    FBitCount += 6;
    if (FBitCount >= 16) {
      FBitCount -= 16;
      const char16_t value = static_cast<char16_t>(FBits >> FBitCount);
      FBits &= (1u << FBitCount) - 1;
      if (highSurrogate) return kReplacement;  // a pair would be a character outside 16 bits
      if (value >= 0xD800 && value <= 0xDBFF) {
        // Held back until the second unit of the pair arrives, so that the pair gives one U+FFFD
        // and not two.
        highSurrogate = true;
        continue;
      }
      return value;
    }
  }
}

char16_t TBuffConvUTF7::NextChar() {
  if (FInRun) return InRun();
  return Direct(ReadCodeUnit());
}

// ---- UTF-8

// U+FFFF, a noncharacter no document holds, marks what is not UTF-8: a stray continuation or an 0xFE/0xFF
// byte, a broken sequence, a character beyond 16 bits, an overlong form or an encoded surrogate. An overlong
// form (C0 80 would be 0, the end of the text) or a surrogate would smuggle in what the text cannot hold.
char16_t TBuffConvUTF8::NextChar() {
  constexpr char16_t kNotUtf8 = u'\uFFFF';
  const char16_t b = ReadCodeUnit();
  // A 16-bit initial page can deliver units above 0xFF. These are characters already and pass, as
  // does the U+FFFD that ReadCodeUnit gives for a zero.
  if (b < 0x80 || b > 0xFF) return b;
  if (b <= 0xBF || b >= 0xFE) return kNotUtf8;
  int count;
  uint32_t value;
  // The smallest value that needs a sequence of this length: C1 81 gives 0x41, below 0x80, and is
  // refused as overlong.
  uint32_t minimum;
  if (b <= 0xDF) {
    count = 1;
    value = b & 0x1F;
    minimum = 0x80;
  } else if (b <= 0xEF) {
    count = 2;
    value = b & 0x0F;
    minimum = 0x800;
  } else if (b <= 0xF7) {
    count = 3;
    value = b & 0x07;
    minimum = 0x10000;
  } else if (b <= 0xFB) {
    // Sequences of 5 and 6 bytes cannot give a single unit, yet they are measured so that one is
    // consumed whole and gives one mark.
    count = 4;
    value = b & 0x03;
    minimum = 0x200000;
  } else {
    count = 5;
    value = b & 0x01;
    minimum = 0x4000000;
  }
  const uint8_t* afterLead = FPos;
  for (int i = 0; i < count; ++i) {
    const char16_t c = ReadCodeUnit();
    // Tests for 80 to BF; the wide mask also refuses the end of the text and units above 0xFF.
    if ((c & 0xFFC0) != 0x80) {
      // A broken sequence: the units after the lead are read again as characters of their own. One cut
      // short by the end of the text (or a zero byte) ends the text there.
      FPos = afterLead;
      return c == 0 ? 0 : kNotUtf8;
    }
    // E2 82 AC goes from 0x02 to 0x82 and then to 0x82 << 6 | 0x2C = 0x20AC.
    value = (value << 6) | (c & 0x3F);
  }
  if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0xFFFF) return kNotUtf8;
  return static_cast<char16_t>(value);
}

// ---- single-byte tables

char16_t TBuffConvSingleByteMap::NextChar() {
  const char16_t u = ReadCodeUnit();
  if (u == 0 || u > 0xFF || u < 0x80) return u;
  return PlatformByteToWideChar(FCodePage, static_cast<uint8_t>(u));
}

TBuffConvHighMap::TBuffConvHighMap(const uint8_t* curr, const uint8_t* end, int codePage, int initialCodePage)
    : TBuffConverter(curr, end, codePage, initialCodePage) {
  SelectTable();
}

void TBuffConvHighMap::CopyFrom(const TBuffConverter& source) {
  TBuffConverter::CopyFrom(source);
  // Must follow the base copy, because the table is looked up by the FCodePage it has just set.
  SelectTable();
}

void TBuffConvHighMap::SelectTable() {
  FMap = FindSingleByteTable(kHighMapTables, kHighMapTableCount, FCodePage);
}

char16_t TBuffConvHighMap::NextChar() {
  const char16_t u = ReadCodeUnit();
  if (u < 0x80 || u > 0xFF) return u;
  return FMap ? FromTable(FMap[u - 0x80]) : PlatformByteToWideChar(FCodePage, static_cast<uint8_t>(u));
}

TBuffConvIsoMap::TBuffConvIsoMap(const uint8_t* curr, const uint8_t* end, int codePage, int initialCodePage)
    : TBuffConverter(curr, end, codePage, initialCodePage) {
  SelectTable();
}

void TBuffConvIsoMap::CopyFrom(const TBuffConverter& source) {
  TBuffConverter::CopyFrom(source);
  SelectTable();
}

void TBuffConvIsoMap::SelectTable() {
  FMap = FindSingleByteTable(kIsoMapTables, kIsoMapTableCount, FCodePage);
}

char16_t TBuffConvIsoMap::NextChar() {
  const char16_t u = ReadCodeUnit();
  // The tables begin at A0: the bytes 80 to 9F are control codes in the ISO pages and pass
  // unchanged.
  if (u < 0xA0 || u > 0xFF) return u;
  return FMap ? FromTable(FMap[u - 0xA0]) : PlatformByteToWideChar(FCodePage, static_cast<uint8_t>(u));
}

TBuffConvSingleByte::TBuffConvSingleByte(const uint8_t* curr, const uint8_t* end, int codePage, int initialCodePage)
    : TBuffBaseConverter(curr, end, codePage, initialCodePage) {
  SelectDecoder();
}

void TBuffConvSingleByte::CopyFrom(const TBuffConverter& source) {
  TBuffConverter::CopyFrom(source);
  SelectDecoder();
}

// A page not listed goes to iconv, so FDecoder is set whatever FCodePage holds and NextChar calls
// it without a test.
void TBuffConvSingleByte::SelectDecoder() {
  switch (FCodePage) {
    case 0:
      FDecoder = &DecodeAnsi;
      break;
    case 1:
      FDecoder = &DecodeOem;
      break;
    case 2:
      FDecoder = &DecodeMac;
      break;
    case 28591:
      FDecoder = &DecodeLatin1;
      break;
    case 28595:
      FDecoder = &Decode8859_5;
      break;
    case 28596:
      FDecoder = &Decode8859_6;
      break;
    case 28597:
      FDecoder = &Decode8859_7;
      break;
    case 28598:
      FDecoder = &Decode8859_8;
      break;
    case 28599:
      FDecoder = &Decode8859_9;
      break;
    case 28601:
      FDecoder = &Decode8859_11;
      break;
    case 28605:
      FDecoder = &Decode8859_15;
      break;
    case 858:
      FDecoder = &Decode858;
      break;
    default:
      FDecoder = &DecodePlatform;
      break;
  }
}

char16_t TBuffConvSingleByte::NextChar() {
  const char16_t u = ReadCodeUnit();
  // U+FFFD stands for a zero unit inside the text and has to skip the decoder: cut down to a byte
  // it would be read as FD.
  if (u == 0 || u == kReplacement) return u;
  return FDecoder(FCodePage, static_cast<uint8_t>(u & 0xFF));
}

// ---- double-byte converters

TBuffConvDoubleByte::TBuffConvDoubleByte(const uint8_t* curr, const uint8_t* end, int codePage, int initialCodePage)
    : TBuffBaseConverter(curr, end, codePage, initialCodePage) {
  SelectTable();
}

void TBuffConvDoubleByte::CopyFrom(const TBuffConverter& source) {
  TBuffConverter::CopyFrom(source);
  SelectTable();
}

// Both grids have the same 94 x 94 shape, so one NextChar serves them. Page 51949 takes the Korean
// one, any other page the GB 2312 one.
void TBuffConvDoubleByte::SelectTable() {
  FTable = FCodePage == 51949 ? kKsX1001 : kGb2312;
}

char16_t TBuffConvDoubleByte::NextChar() {
  const char16_t lead = ReadCodeUnit();
  if (lead <= 0x80 || lead > 0xFF) return lead;
  // No trail is read after a byte that cannot lead, so the next byte keeps its own meaning.
  if (lead <= 0xA0 || lead == 0xFF) return kReplacement;
  const uint8_t* afterLead = FPos;
  const char16_t trail = ReadCodeUnit();
  if (trail < 0xA1 || trail > 0xFE) return LeadAlone(FPos, afterLead, trail, kReplacement);
  return Grid94(FTable, lead - 0x80, trail - 0x80);
}

namespace {

// Splits the pairs by lead and trail: leads 81 to A0 have 190 cells each in kGbk3, trails from A1
// up share the GB 2312 grid, and the lower trails of leads from A8 up have 96 cells each in
// kGbk45. U+FFFD tells the callers that the pair has no character and that an ASCII trail is to be
// given back.
char16_t DecodeGbkPair(unsigned lead, unsigned trail) {
  const bool trailOk = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE);
  if (!trailOk) return kReplacement;
  if (lead >= 0x81 && lead <= 0xA0) return FromTable(kGbk3[(lead - 0x81) * 190 + GbkTrailIndex(trail)]);
  if (lead < 0xA1 || lead > 0xFE) return kReplacement;
  if (trail >= 0xA1) {
    // Looked up before the shared grid, so an entry here wins over the GB 2312 cell.
    if (uint16_t v = FindPair(kGbkUpper, kGbkUpperCount, lead << 8 | trail)) return v;
    const char16_t c = FromTable(kGb2312[(lead - 0xA1) * 94 + (trail - 0xA1)]);
    if (c != kReplacement) return c;
    // User-defined cells in the private use area, numbered without a gap: AA A1 is U+E000, AF FE
    // is U+E233, and F8 A1 on the next line goes on at U+E234.
    if (lead >= 0xAA && lead <= 0xAF) return static_cast<char16_t>(0xE000 + 94 * (lead - 0xAA) + (trail - 0xA1));
    if (lead >= 0xF8) return static_cast<char16_t>(0xE234 + 94 * (lead - 0xF8) + (trail - 0xA1));
    return kReplacement;
  }
  if (lead >= 0xA8) return FromTable(kGbk45[(lead - 0xA8) * 96 + GbkTrailIndex(trail)]);
  if (lead <= 0xA2) return static_cast<char16_t>(0xE4C6 + 96 * (lead - 0xA1) + GbkTrailIndex(trail));
  return kReplacement;
}

}  // namespace

char16_t TBuffConvIBM936::NextChar() {
  const char16_t lead = ReadCodeUnit();
  if (lead < 0x80 || lead > 0xFF) return lead;
  if (lead == 0x80) return u'\u20AC';
  const uint8_t* afterLead = FPos;
  const char16_t trail = ReadCodeUnit();
  if (trail == 0) return kReplacement;
  const char16_t c = DecodeGbkPair(lead, trail);
  return c == kReplacement ? LeadAlone(FPos, afterLead, trail, c) : c;
}

// Four-byte codes read as the edition most programs write: U+1E3F, U+9FB4..U+9FBB and U+FE10..U+FE19 have
// four-byte codes there. The later edition's two-byte codes for them (A8BC, FE59 ..., A6D9 ...) read as the same
// characters, so text written after either edition reads back.
char16_t TBuffConvGB18030::NextChar() {
  const char16_t lead = ReadCodeUnit();
  if (lead < 0x80 || lead > 0xFF) return lead;
  if (lead == 0x80 || lead == 0xFF) return kReplacement;
  const uint8_t* afterLead = FPos;
  const char16_t second = ReadCodeUnit();
  if (second == 0) return kReplacement;
  // A digit as second byte marks a four-byte code, since two-byte trails start at 0x40.
  if (second >= 0x30 && second <= 0x39) {
    // A broken four-byte code gives U+FFFD for the lead alone: the digit after it is read again.
    const char16_t third = ReadCodeUnit();
    if (third < 0x81 || third > 0xFE) return LeadAlone(FPos, afterLead, second, kReplacement);
    const char16_t fourth = ReadCodeUnit();
    if (fourth < 0x30 || fourth > 0x39) return LeadAlone(FPos, afterLead, second, kReplacement);
    // Counts the codes in order, with 10 fourth bytes, 126 third and 10 second: 81 30 84 36 is 3 *
    // 10 + 6 = 36, and 84 31 A4 39 is 37800 + 1260 + 350 + 9 = 39419, the highest index accepted.
    const long index = (lead - 0x81) * 12600L + (second - 0x30) * 1260L + (third - 0x81) * 10L + (fourth - 0x30);
    // Four-byte codes beyond the Basic Multilingual Plane have no single unit.
    if (index >= 39420) return kReplacement;
    int lo = 0, hi = kGb18030RangeCount - 1;
    while (lo < hi) {  // the last range whose first index is not above `index`
      // Rounded up, or lo = 3 and hi = 4 would give mid = 3 again and the loop would not end.
      // Entry 0 is never compared, so the table has to begin at index 0.
      const int mid = (lo + hi + 1) / 2;
      if (kGb18030Ranges[2 * mid] <= index)
        lo = mid;
      else
        hi = mid - 1;
    }
    const uint16_t first = kGb18030Ranges[2 * lo + 1];
    // A range that starts with U+FFFD holds no characters, so no offset may be added to it.
    if (first == 0xFFFD) return kReplacement;
    return static_cast<char16_t>(first + (index - kGb18030Ranges[2 * lo]));
  }
  if (uint16_t v = FindPair(kGb18030TwoByte, kGb18030TwoByteCount, lead << 8 | second)) return v;
  const char16_t c = DecodeGbkPair(lead, second);
  return c == kReplacement ? LeadAlone(FPos, afterLead, second, c) : c;
}

namespace {

// Numbers the 178 trails of an extended lead without their gaps: A to Z are 0 to 25, a to z 26 to
// 51, and 81 to FE 52 to 177. The lead must be 0x81 or more, which NextChar ensures, or the index
// would fall outside the table.
char16_t DecodeUhcPair(unsigned lead, unsigned trail) {
  int index = -1;
  if (trail >= 0x41 && trail <= 0x5A)
    index = trail - 0x41;
  else if (trail >= 0x61 && trail <= 0x7A)
    index = 26 + (trail - 0x61);
  else if (trail >= 0x81 && trail <= 0xFE)
    index = 52 + (trail - 0x81);
  if (lead <= 0xA0) {
    return index < 0 ? kReplacement : FromTable(kUhcExt[(lead - 0x81) * 178 + index]);
  }
  if (trail >= 0xA1 && trail <= 0xFE) {
    if (lead == 0xFE) return static_cast<char16_t>(0xE000 + (trail - 0xA1));
    if (lead == 0xA2 && trail == 0xE8) return kReplacement;
    return Grid94(kKsX1001, lead - 0x80, trail - 0x80);
  }
  // Leads A1 to C6 have just the trails below A1 in this table, 26 + 26 + 32 = 84 of them, stored
  // after the 32 * 178 = 5696 cells of leads 81 to A0.
  if (lead <= 0xC6 && index >= 0 && index < 84) return FromTable(kUhcExt[32 * 178 + (lead - 0xA1) * 84 + index]);
  return kReplacement;
}

// Packs 63 low and 94 high trails into 157 cells per lead: A4 40 is cell 3 * 157 = 471. The lead
// is not checked here, so callers must not pass one below A1.
char16_t DecodeBig5Pair(unsigned lead, unsigned trail) {
  int index;
  if (trail >= 0x40 && trail <= 0x7E)
    index = trail - 0x40;
  else if (trail >= 0xA1 && trail <= 0xFE)
    index = 63 + (trail - 0xA1);
  else
    return kReplacement;
  if (lead == 0xA3 && trail == 0xE1) return u'\u20AC';
  if ((lead == 0xC6 && trail >= 0xA1) || lead == 0xC8) return kReplacement;
  return FromTable(kBig5[(lead - 0xA1) * 157 + index]);
}

}  // namespace

char16_t TBuffConvHangeul949::NextChar() {
  const char16_t lead = ReadCodeUnit();
  if (lead < 0x80 || lead > 0xFF) return lead;
  if (lead == 0x80 || lead == 0xFF) return kReplacement;
  const uint8_t* afterLead = FPos;
  const char16_t trail = ReadCodeUnit();
  if (trail == 0) return kReplacement;
  const char16_t c = DecodeUhcPair(lead, trail);
  return c == kReplacement ? LeadAlone(FPos, afterLead, trail, c) : c;
}

char16_t TBuffConvBig5CP950::NextChar() {
  const char16_t lead = ReadCodeUnit();
  if (lead < 0x80 || lead > 0xFF) return lead;
  if (lead <= 0xA0 || lead >= 0xFA) return kReplacement;
  const uint8_t* afterLead = FPos;
  const char16_t trail = ReadCodeUnit();
  const char16_t c = DecodeBig5Pair(lead, trail);
  return c == kReplacement ? LeadAlone(FPos, afterLead, trail, c) : c;
}

namespace {

// The character of a Shift_JIS pair; the lead byte's value when the pair has none.
char16_t DecodeShiftJisPair(char16_t lead, char16_t trail) {
  if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC))) return lead;
  // The tables mark an empty cell with U+FFFD. It is turned into the lead so that NextChar has one
  // sign of failure to compare with.
  const auto orLead = [lead](uint16_t c) { return c == 0xFFFD ? lead : static_cast<char16_t>(c); };
  const unsigned cellIndex = GbkTrailIndex(trail);  // 0..187
  // User-defined cells, 188 per lead: F0 40 is U+E000, and F9 FC lies 9 * 188 + 187 = 1879
  // further, at U+E757.
  if (lead >= 0xF0 && lead <= 0xF9) return static_cast<char16_t>(0xE000 + (lead - 0xF0) * 188 + cellIndex);
  int extRow = -1;
  switch (lead) {
    case 0x87:
      extRow = 0;
      break;
    case 0xED:
      extRow = 1;
      break;
    case 0xEE:
      extRow = 2;
      break;
    case 0xFA:
      extRow = 3;
      break;
    case 0xFB:
      extRow = 4;
      break;
    case 0xFC:
      extRow = 5;
      break;
    default:
      break;
  }
  if (extRow >= 0) return orLead(kCp932Ext[extRow * 188 + cellIndex]);
  // Shift_JIS to a JIS X 0208 row and cell.
  const unsigned s1 = lead >= 0xE0 ? lead - 0x40 : lead;
  // A lead covers two rows of 94: 82 A0 starts at row 3, moves to row 4 because the trail is 9F or
  // more, and has cell 2. Trail 9E is the last one of the odd row, with index 93 and cell 94.
  unsigned row = (s1 - 0x81) * 2 + 1;
  unsigned cell;
  if (trail >= 0x9F) {
    row += 1;
    cell = trail - 0x9E;
  } else {
    cell = cellIndex + 1;
  }
  if (row < 1 || row > 94 || cell < 1 || cell > 94) return lead;
  return orLead(kJisX0208[(row - 1) * 94 + (cell - 1)]);
}

}  // namespace

char16_t TBuffConvShiftJis932::NextChar() {
  const char16_t lead = ReadCodeUnit();
  if (lead < 0x80 || lead > 0xFF) return lead;
  if (lead == 0x80 || lead == 0xA0 || lead == 0xEB || lead == 0xEC || lead == 0xEF || lead >= 0xFD) return lead;
  // Half-width katakana take a single byte, so they are settled before a trail is read: A1 becomes
  // U+FF61.
  if (lead >= 0xA1 && lead <= 0xDF) return static_cast<char16_t>(lead + 0xFEC0);
  // A trail that is none, or a pair without a character, gives the lead byte's value; a trail byte that is not
  // part of the character is read again unless it is above ASCII.
  const uint8_t* afterLead = FPos;
  const char16_t trail = ReadCodeUnit();
  const char16_t c = DecodeShiftJisPair(lead, trail);
  return c == lead ? LeadAlone(FPos, afterLead, trail, c) : c;
}

char16_t TBuffConvEUC_JP::NextChar() {
  const char16_t lead = ReadCodeUnit();
  if (lead < 0x80 || lead > 0xFF) return lead;
  const uint8_t* afterLead = FPos;
  if (lead == 0x8E) {
    const char16_t second = ReadCodeUnit();
    // Half-width katakana in two bytes: 8E B1 is 0xB1 + 0xFEC0 = U+FF71.
    if (second >= 0xA1 && second <= 0xDF) return static_cast<char16_t>(second + 0xFEC0);
    return LeadAlone(FPos, afterLead, second, kReplacement);
  }
  if (lead == 0x8F) {
    const char16_t first = ReadCodeUnit();
    if (first == 0) return kReplacement;
    if (first < 0x80) return LeadAlone(FPos, afterLead, first, kReplacement);
    // From here on a broken code gives back just its last byte; the 8F and the byte after it stay
    // consumed.
    const uint8_t* afterFirst = FPos;
    const char16_t second = ReadCodeUnit();
    if (second < 0xA1 || second > 0xFE) return LeadAlone(FPos, afterFirst, second, kReplacement);
    if (first >= 0xA1 && first <= 0xF4) return Grid94(kJisX0212, first - 0x80, second - 0x80);
    // These user-defined cells follow the 10 * 94 = 940 of the two-byte leads F5 to FE, which end
    // at U+E3AB.
    if (first >= 0xF5 && first <= 0xFE) return static_cast<char16_t>(0xE3AC + (first - 0xF5) * 94 + (second - 0xA1));
    return kReplacement;
  }
  if (lead < 0xA1 || lead == 0xFF) return kReplacement;
  const char16_t trail = ReadCodeUnit();
  if (trail < 0xA1 || trail > 0xFE) return LeadAlone(FPos, afterLead, trail, kReplacement);
  if (lead <= 0xF4) return Grid94(kJisX0208, lead - 0x80, trail - 0x80);
  return static_cast<char16_t>(0xE000 + (lead - 0xF5) * 94 + (trail - 0xA1));
}

// ---- ISO-2022

namespace {

// Reads the units of an escape sequence after ESC and compares them with `pattern`; restores the position
// when they differ.
template <typename Reader>
bool MatchEscape(Reader& read, const uint8_t*& pos, std::initializer_list<char16_t> pattern) {
  const uint8_t* start = pos;
  for (char16_t p : pattern) {
    if (read() != p) {
      pos = start;
      return false;
    }
  }
  return true;
}

// A two-unit character of a 94 x 94 set; 0 at the end of the text. Units below 0x21 are not part of a
// character and come back as they are (a line end inside a two-byte run stays a line end).
template <typename Reader>
char16_t TwoUnit(Reader& read, char16_t first, const uint16_t* grid) {
  if (first < 0x21) return first;
  const char16_t second = read();
  if (second == 0) return 0;
  // Tested after the second unit is read, so a pair in an unknown set uses up both units and the
  // next pair stays aligned.
  if (!grid) return kReplacement;
  return Grid94(grid, first, second);
}

}  // namespace

void TBuffConvISO2022JP::CopyFrom(const TBuffConverter& source) {
  TBuffConverter::CopyFrom(source);
  auto* same = dynamic_cast<const TBuffConvISO2022JP*>(&source);
  // Without the state, a copy made inside a two-byte run would read the units of its characters as
  // ASCII.
  JPState = same ? same->JPState : JPS_ASCII;
}

// A known escape sequence changes JPState and goes round the loop, so the caller gets the
// character after it and does not see the switch. The state lasts across calls until the next such
// sequence. An ESC that matches no pattern is returned as it stands, and what follows it is read
// as text.
char16_t TBuffConvISO2022JP::NextChar() {
  auto read = [this] { return ReadCodeUnit(); };
  for (;;) {
    const char16_t u = ReadCodeUnit();
    if (u == 0) return 0;
    if (u == 0x1B) {
      if (MatchEscape(read, FPos, {'(', 'B'})) {
        JPState = JPS_ASCII;
        continue;
      }
      if (MatchEscape(read, FPos, {'(', 'J'})) {
        JPState = JPS_JISX0201ROMAN;
        continue;
      }
      if (MatchEscape(read, FPos, {'$', '@'}) || MatchEscape(read, FPos, {'$', 'B'})) {
        JPState = JPS_JISX0208;
        continue;
      }
      if (MatchEscape(read, FPos, {'$', 'A'})) {
        JPState = JPS_GB2312;
        continue;
      }
      if (MatchEscape(read, FPos, {'$', '(', 'C'})) {
        JPState = JPS_KSC5601;
        continue;
      }
      if (MatchEscape(read, FPos, {'$', '(', 'D'})) {
        JPState = JPS_JISX0212;
        continue;
      }
      if (MatchEscape(read, FPos, {'.', 'A'})) {
        JPState = JPS_8859_1;
        continue;
      }
      if (MatchEscape(read, FPos, {'.', 'F'})) {
        JPState = JPS_8859_7;
        continue;
      }
      return u;
    }
    switch (JPState) {
      case JPS_ASCII:
        return u < 0x80 ? u : kReplacement;
      case JPS_JISX0201ROMAN:
        if (u == 0x5C) return u'\u00A5';
        if (u == 0x7E) return u'\u203E';
        if (u < 0x80) return u;
        if (u >= 0xA1 && u <= 0xDF) return static_cast<char16_t>(u + 0xFEC0);
        return kReplacement;
      case JPS_JISX0208:
        return TwoUnit(read, u, kJisX0208);
      case JPS_JISX0212:
        return TwoUnit(read, u, kJisX0212);
      case JPS_GB2312:
        return TwoUnit(read, u, kGb2312);
      case JPS_KSC5601:
        return TwoUnit(read, u, kKsX1001);
      case JPS_8859_1:
        return u;
      case JPS_8859_7:
        return u > 0xFF ? u : DecodeIso8859_7(static_cast<uint8_t>(u));
    }
    return kReplacement;
  }
}

void TBuffConvISO2022KR::CopyFrom(const TBuffConverter& source) {
  TBuffConverter::CopyFrom(source);
  auto* same = dynamic_cast<const TBuffConvISO2022KR*>(&source);
  KRState1 = same ? same->KRState1 : KRSTATE_ASCII;
  KRState2 = same ? same->KRState2 : KRSTATE2_NONE;
}

// KRState2 tells whether a set has been designated, KRState1 whether the text is shifted to it. A
// designation alone changes no character; 0E switches to two-unit characters and 0F back.
char16_t TBuffConvISO2022KR::NextChar() {
  auto read = [this] { return ReadCodeUnit(); };
  for (;;) {
    const char16_t u = ReadCodeUnit();
    if (u == 0) return 0;
    if (u == 0x1B) {
      if (MatchEscape(read, FPos, {'$', ')', 'C'})) {
        KRState2 = STATE2_DESIGNATED_KSC5601;
        continue;
      }
      return u;
    }
    if (u == 0x0E) {
      // A shift without a designation has no set to go to, so 0E is handed out as a character.
      if (KRState2 != STATE2_DESIGNATED_KSC5601) return u;
      KRState1 = KRSTATE_TWOBYTE;
      continue;
    }
    if (u == 0x0F) {
      KRState1 = KRSTATE_ASCII;
      continue;
    }
    if (KRState1 == KRSTATE_TWOBYTE) {
      return TwoUnit(read, u, KRState2 == STATE2_DESIGNATED_KSC5601 ? kKsX1001 : nullptr);
    }
    if (u >= 0x80) return kReplacement;
    if (u == '\r' || u == '\n') KRState2 = KRSTATE2_NONE;
    return u;
  }
}

void TBuffConvISO2022CN::CopyFrom(const TBuffConverter& source) {
  TBuffConverter::CopyFrom(source);
  auto* same = dynamic_cast<const TBuffConvISO2022CN*>(&source);
  CNState1 = same ? same->CNState1 : CNSTATE_ASCII;
  CNState2 = same ? same->CNState2 : CNSTATE2_NONE;
  CNState3 = same ? same->CNState3 : CNSTATE3_NONE;
}

// The set used after 0E and the one used by ESC N are designated separately, so both can be in
// force at once. Designations and shifts go round the loop without giving a result.
char16_t TBuffConvISO2022CN::NextChar() {
  auto read = [this] { return ReadCodeUnit(); };
  for (;;) {
    const char16_t u = ReadCodeUnit();
    if (u == 0) return 0;
    if (u == 0x1B) {
      if (MatchEscape(read, FPos, {'$', ')', 'A'})) {
        CNState2 = STATE2_DESIGNATED_GB2312;
        continue;
      }
      if (MatchEscape(read, FPos, {'$', ')', 'G'})) {
        CNState2 = STATE2_DESIGNATED_CNS11643_1;
        continue;
      }
      if (MatchEscape(read, FPos, {'$', '*', 'H'})) {
        CNState3 = STATE3_DESIGNATED_CNS11643_2;
        continue;
      }
      // ESC N takes a single character from plane 2 and leaves CNState1 as it was. Without that
      // designation the ESC is returned and the N is read as text.
      if (CNState3 == STATE3_DESIGNATED_CNS11643_2 && MatchEscape(read, FPos, {'N'})) {
        return TwoUnit(read, ReadCodeUnit(), kCns11643p2);
      }
      return u;
    }
    if (u == 0x0E) {
      if (CNState2 == CNSTATE2_NONE) return u;
      CNState1 = CNSTATE_TWOBYTE;
      continue;
    }
    if (u == 0x0F) {
      CNState1 = CNSTATE_ASCII;
      continue;
    }
    if (CNState1 == CNSTATE_TWOBYTE) {
      // Chosen for each character, so a new designation inside a run takes effect at once.
      const uint16_t* grid = CNState2 == STATE2_DESIGNATED_GB2312       ? kGb2312
                             : CNState2 == STATE2_DESIGNATED_CNS11643_1 ? kCns11643p1
                                                                        : nullptr;
      return TwoUnit(read, u, grid);
    }
    if (u >= 0x80) return kReplacement;
    if (u == '\r' || u == '\n') {
      // Designations last for one line: a line end read outside a two-byte run drops both, and the
      // next line has to name its set before 0E.
      CNState2 = CNSTATE2_NONE;
      CNState3 = CNSTATE3_NONE;
    }
    return u;
  }
}

}  // namespace tidewell::htmlview
