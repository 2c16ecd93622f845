/*
 * Tests the TDCP_rijndael block cipher against fixed AES answers and, where a mode or a digest is
 * involved, against the openssl command line tool, which has to be installed for those tests to
 * pass. Test data goes from hex text or a seeded generator into a cipher object, and the output is
 * compared as bytes or as capital hex digits. The cipher object carries state: Init sets the key
 * and the chaining value, encrypting in a chained mode moves that value on, and Reset or SetIV has
 * to come before the same data is decrypted.
 */
#include "foundation/cipher.h"

#include "foundation/base64.h"
#include "foundation/tests/shell.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using test::Quoted;
using test::RunTool;
using test::TempDir;
using test::HexDigits;

// The condition i + 1 < size copes with an empty string and drops a lone last digit: "ABC" gives
// one byte, 0xAB. A pair that does not begin with a hex digit makes std::stoi throw.
std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// std::mt19937 yields the same numbers for a seed on any platform, so a failure can be repeated.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

std::string Str(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

// The openssl command line's result for the same data, key and IV.
std::string OpensslEncrypt(const TempDir& dir, const std::string& cipher, const std::string& keyHex,
                           const std::string& ivHex, const std::string& plain) {
  auto in = dir.Write("plain.bin", plain);
  // -nopad keeps the output as long as the input, so for ECB and CBC the plain text has to be
  // whole 16-byte blocks. ECB takes no IV, and the option is then left out.
  std::string cmd = "openssl enc -" + cipher + " -e -nopad -K " + keyHex + (ivHex.empty() ? "" : " -iv " + ivHex) +
                    " -in " + Quoted(in.string());
  return RunTool(cmd);
}

const std::string kKey128 = "000102030405060708090A0B0C0D0E0F";
const std::string kKey256 = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

TEST(Rijndael, KnownAnswersOfTheStandardForEachKeySize) {
  struct Case {
    int bits;
    const char* cipher;
  };
  // One 32-byte key serves the three sizes: the bit count tells Init how many leading bytes count.
  const std::vector<uint8_t> key = FromHex(kKey256);
  const std::vector<uint8_t> plain = FromHex("00112233445566778899AABBCCDDEEFF");
  for (auto c : {Case{128, "69C4E0D86A7B0430D8CDB78070B4C55A"}, Case{192, "DDA97CA4864CDFE06EAF70A0EC0D7191"},
                 Case{256, "8EA2B7CA516745BFEAFC49904B496089"}}) {
    TDCP_rijndael aes;
    aes.Init(key, c.bits);
    uint8_t block[16];
    aes.EncryptECB(plain.data(), block);
    EXPECT_EQ(HexDigits(std::string(block, block + 16)), c.cipher) << c.bits;
    aes.DecryptECB(block, block);  // in place
    EXPECT_EQ(std::vector<uint8_t>(block, block + 16), plain) << c.bits;
  }
  // A new object without a key: the self-test and these queries have to work before Init. Sizes
  // are in bits.
  TDCP_rijndael aes;
  EXPECT_TRUE(aes.SelfTest());
  EXPECT_EQ(aes.Id(), 9);
  EXPECT_EQ(aes.Algorithm(), "Rijndael");
  EXPECT_EQ(aes.MaxKeySize(), 256);
  EXPECT_EQ(aes.BlockSize(), 128);
}

TEST(Rijndael, OddKeySizesArePaddedToTheNextAesSize) {
  // 160 bits run AES-192 with the last 32 key bits zero.
  std::vector<uint8_t> key = FromHex(kKey256);
  std::vector<uint8_t> padded(key.begin(), key.begin() + 20);
  padded.resize(24, 0);
  TDCP_rijndael a, b;
  // The key handed over has 32 bytes; bytes 20 to 23 must not be used, or the two IVs would
  // differ.
  a.Init(key, 160);
  b.Init(padded, 192);
  // AES runs 10, 12 or 14 rounds for 128, 192 or 256 key bits, so 12 shows that 160 was rounded up
  // to 192.
  EXPECT_EQ(a.NumRounds(), 12);
  EXPECT_EQ(a.GetIV(), b.GetIV());  // the IV without one given is E(0), so equal keys give equal IVs
}

TEST(Rijndael, RefusesBadKeySizesAndUseBeforeInit) {
  std::vector<uint8_t> key(32, 1);
  TDCP_rijndael aes;
  // 0 and -8 are not positive, 6 and 130 are not whole bytes, 264 is above the 256-bit maximum.
  for (int bits : {0, -8, 6, 130, 264}) {
    try {
      aes.Init(key, bits);
      ADD_FAILURE() << bits;
    } catch (const EDCP_cipher& e) {
      EXPECT_STREQ(e.what(), "Invalid key size") << bits;
    }
  }
  std::vector<uint8_t> shortKey(8, 1);
  EXPECT_THROW(aes.Init(shortKey, 128), EDCP_cipher);  // a key shorter than it claims

  // The refused Init calls above must leave the object without a key.
  uint8_t buf[16] = {};
  try {
    aes.Encrypt(buf, buf, 16);
    ADD_FAILURE();
  } catch (const EDCP_blockcipher& e) {
    EXPECT_STREQ(e.what(), "Cipher not initialized");
  }
  EXPECT_THROW(aes.EncryptECB(buf, buf), EDCP_blockcipher);
  aes.Init(key, 128);
  aes.Burn();
  EXPECT_FALSE(aes.Initialized());
  EXPECT_THROW(aes.Decrypt(buf, buf, 16), EDCP_blockcipher);
}

TEST(Rijndael, WithoutAnIvTheIvIsTheEncryptedZeroBlock) {
  std::vector<uint8_t> key = FromHex(kKey128);
  TDCP_rijndael aes;
  aes.Init(key, 128);
  TempDir dir;
  std::string zero(16, '\0');
  EXPECT_EQ(Str(aes.GetIV()), OpensslEncrypt(dir, "aes-128-ecb", kKey128, "", zero));
}

TEST(Rijndael, ModesAgreeWithTheOpensslCommandLine) {
  struct Case {
    TDCP_ciphermode mode;
    const char* opensslCipher;
    std::string key;
    const char* iv;
    size_t size;
  };
  const char* iv = "F0E1D2C3B4A5968778695A4B3C2D1E0F";
  // The first block uses this value, the second all FF, the third all zeros, so of the 70 bytes
  // those from offset 32 on come from the wrapped counter.
  const char* ivTop = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE";  // the counter wraps past the top
  // CBC sizes are multiples of 16 because the tool runs without padding. No size is below 32, as
  // the first call takes 32 bytes; the 192-bit case then makes an empty second call.
  std::vector<Case> cases = {
      {cmCBC, "aes-128-cbc", kKey128, iv, 96},
      {cmCBC, "aes-256-cbc", kKey256, iv, 64},
      {cmCBC, "aes-192-cbc", kKey256.substr(0, 48), iv, 32},
      {cmCFB8bit, "aes-128-cfb8", kKey128, iv, 37},
      {cmCFBblock, "aes-128-cfb", kKey128, iv, 53},
      {cmOFB, "aes-256-ofb", kKey256, iv, 61},
      {cmCTR, "aes-128-ctr", kKey128, iv, 70},
      {cmCTR, "aes-128-ctr", kKey128, ivTop, 70},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opensslCipher + std::string(" ") + c.iv);
    std::string plain = RandomBytes(c.size, static_cast<unsigned>(c.size));
    std::string expected = OpensslEncrypt(dir, c.opensslCipher, c.key, c.iv, plain);
    std::vector<uint8_t> key = FromHex(c.key);
    TDCP_rijndael aes;
    aes.SetCipherMode(c.mode);
    aes.Init(key, static_cast<int>(key.size() * 8), FromHex(c.iv));
    std::string out(plain.size(), '\0');
    // In two calls, the first a whole number of blocks: the chaining value carries over.
    aes.Encrypt(plain.data(), out.data(), 32);
    aes.Encrypt(plain.data() + 32, out.data() + 32, plain.size() - 32);
    EXPECT_EQ(HexDigits(out), HexDigits(expected));
    aes.Reset();
    aes.Decrypt(out.data(), out.data(), out.size());  // in place
    EXPECT_EQ(out, plain);
  }
}

TEST(Rijndael, CbcTailIsTheNextEncryptedChainingValue) {
  // 20 bytes: one standard CBC block, then 4 bytes XORed with E(C1).
  std::vector<uint8_t> key = FromHex(kKey128), iv = FromHex("000102030405060708090A0B0C0D0E0F");
  std::string plain = "Twenty bytes of data";
  ASSERT_EQ(plain.size(), 20u);
  TDCP_rijndael aes;
  aes.Init(key, 128, iv);
  std::string enc(20, '\0');
  aes.EncryptCBC(plain.data(), enc.data(), 20);

  TempDir dir;
  std::string c1 = OpensslEncrypt(dir, "aes-128-cbc", kKey128, HexDigits(Str(iv)), plain.substr(0, 16));
  EXPECT_EQ(enc.substr(0, 16), c1);
  // ECB over C1 alone is the bare block cipher, E(C1); the tail uses the first 4 of its 16 bytes.
  std::string keystream = OpensslEncrypt(dir, "aes-128-ecb", kKey128, "", c1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(enc[16 + i], static_cast<char>(plain[16 + i] ^ keystream[i])) << i;

  aes.SetIV(iv);
  std::string dec(20, '\0');
  aes.DecryptCBC(enc.data(), dec.data(), 20);
  EXPECT_EQ(dec, plain);

  // A tail shorter than a block on its own (no full block) uses E(IV).
  aes.SetIV(iv);
  std::string shortEnc(5, '\0');
  aes.EncryptCBC("short", shortEnc.data(), 5);
  aes.SetIV(iv);
  std::string shortDec(5, '\0');
  aes.DecryptCBC(shortEnc.data(), shortDec.data(), 5);
  EXPECT_EQ(shortDec, "short");
}

TEST(Rijndael, GetIvIsTheCurrentChainingValue) {
  std::vector<uint8_t> key = FromHex(kKey128), iv = FromHex("00112233445566778899AABBCCDDEEFF");
  TDCP_rijndael aes;
  aes.Init(key, 128, iv);
  EXPECT_EQ(aes.GetIV(), iv);
  std::string block(16, 'x'), out(16, '\0');
  // In CBC the cipher text of a block is the chaining value for the next, so GetIV has to equal
  // the output afterwards.
  aes.EncryptCBC(block.data(), out.data(), 16);
  EXPECT_EQ(Str(aes.GetIV()), out);
  aes.Reset();
  EXPECT_EQ(aes.GetIV(), iv);
}

TEST(Rijndael, StringsUseEightBitCfbWhateverTheMode) {
  std::vector<uint8_t> key = FromHex(kKey128), iv = FromHex("0F0E0D0C0B0A09080706050403020100");
  TDCP_rijndael aes;
  // CTR gives other bytes than 8-bit CFB, so string methods that followed the mode would fail the
  // comparison below.
  aes.SetCipherMode(cmCTR);
  aes.Init(key, 128, iv);
  std::string text = "Tidewell at sea";
  std::string enc = aes.EncryptString(text);
  TempDir dir;
  EXPECT_EQ(enc, EncodeBase64Ansi(OpensslEncrypt(dir, "aes-128-cfb8", kKey128, HexDigits(Str(iv)), text)));
  aes.Reset();
  EXPECT_EQ(aes.DecryptString(enc), text);

  aes.Reset();
  std::u16string wide = u"K\u00f6ln \u20ac";
  std::u16string wideEnc = aes.EncryptString(wide);
  aes.Reset();
  EXPECT_EQ(aes.DecryptString(wideEnc), wide);
}

TEST(Rijndael, InitStrKeysWithTheDigestOfTheText) {
  TempDir dir;
  auto file = dir.Write("key.txt", "pass phrase");
  std::string digestLine = RunTool("openssl dgst -sha256 -r " + Quoted(file.string()));
  std::string digestHex = digestLine.substr(0, 64);
  for (char& c : digestHex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  TDCP_rijndael a, b;
  a.InitStr(std::string_view("pass phrase"), TDCP_sha256::Create);
  b.Init(FromHex(digestHex), 256);
  EXPECT_EQ(a.GetIV(), b.GetIV());
  std::string plain(32, 'p'), ea(32, '\0'), eb(32, '\0');
  a.Encrypt(plain.data(), ea.data(), 32);
  b.Encrypt(plain.data(), eb.data(), 32);
  EXPECT_EQ(ea, eb);

  // Fails the way an exhausted heap would; InitStr has to turn std::bad_alloc into EDCP_cipher.
  TDCP_hashclass failing = []() -> std::unique_ptr<TDCP_hash> { throw std::bad_alloc(); };
  try {
    a.InitStr(std::string_view("x"), failing);
    ADD_FAILURE();
  } catch (const EDCP_cipher& e) {
    EXPECT_STREQ(e.what(), "Unable to allocate sufficient memory for hash digest");
  }
}

TEST(Rijndael, StreamsAndPartialBuffers) {
  std::vector<uint8_t> key = FromHex(kKey128);
  TDCP_rijndael aes;
  aes.Init(key, 128);
  std::string plain = RandomBytes(1000, 7);
  std::istringstream in(plain);
  std::ostringstream enc;
  EXPECT_EQ(aes.EncryptStream(in, enc, plain.size()), plain.size());
  aes.Reset();
  std::istringstream encIn(enc.str());
  std::ostringstream dec;
  EXPECT_EQ(aes.DecryptStream(encIn, dec, plain.size()), plain.size());
  EXPECT_EQ(dec.str(), plain);
  std::istringstream empty;
  EXPECT_EQ(aes.EncryptStream(empty, dec, 0), 0u);
  // Three bytes are there and ten are asked for: a source that ends early is an error, not a short
  // count.
  std::istringstream shortIn("abc");
  EXPECT_THROW(aes.EncryptStream(shortIn, dec, 10), EDCP_cipher);

  // One call handles at most 16384 bytes: the buffer holds 20000, 50000 are requested, and the
  // byte at index 16384 must stay 0x55.
  std::vector<uint8_t> buf(20000, 0x55);
  aes.Reset();
  EXPECT_EQ(aes.PartialEncryptStream(buf, 50000), 16384u);
  EXPECT_NE(buf[16383], 0x55);
  EXPECT_EQ(buf[16384], 0x55);
  aes.Reset();
  EXPECT_EQ(aes.PartialDecryptStream(buf, 50000), 16384u);
  EXPECT_EQ(buf, std::vector<uint8_t>(20000, 0x55));
  std::vector<uint8_t> small(10, 1);
  EXPECT_EQ(aes.PartialEncryptStream(small, 100), 10u);  // never past the buffer
}

}  // namespace
}  // namespace tidewell
