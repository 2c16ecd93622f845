/*
 * Encrypts and decrypts buffers, streams and text with AES in five chaining modes, and hashes key
 * text with SHA-256. Init checks the size, schedules the key and sets IV and CV; Encrypt or
 * Decrypt then picks the loop for the chosen mode, which works through single-block calls into two
 * OpenSSL contexts. CV carries the chain from one call to the next, so calls on one object form
 * one stream until Reset, SetIV or Init starts it anew. Init has to come first, and again after
 * Burn, or CheckInitialized throws. Because calls change CV, threads must not share an object
 * without a lock.
 */
#include "foundation/cipher.h"

#include "foundation/base64.h"
#include "foundation/text_encoding.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <istream>
#include <ostream>

namespace tidewell {

namespace {

// 8 MiB, a multiple of the 16-byte block. ProcessStream relies on that: a chunk ending inside a
// block would send the middle of a stream through the modes' short-tail code and give other bytes
// than a single pass.
constexpr size_t kStreamChunk = 8388608;
constexpr size_t kPartialMax = 16384;

// out may be the same buffer as a or b, since byte i is read before it is written; the in-place
// calls depend on this.
void XorInto(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = a[i] ^ b[i];
}

std::u16string WideFromAscii(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

// Units above 0xFF become '?' instead of being cut to their low byte, which would let U+0141 pass
// for 'A' (0x41) in the Base64 decoder.
std::string AsciiFromWide(std::u16string_view text) {
  std::string out(text.size(), '\0');
  std::transform(text.begin(), text.end(), out.begin(),
                 [](char16_t c) { return c > 0xFF ? '?' : static_cast<char>(c); });
  return out;
}

}  // namespace

// ---- digest ----

struct TDCP_sha256::Impl {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Impl() { EVP_MD_CTX_free(ctx); }
};

TDCP_sha256::TDCP_sha256() : impl_(std::make_unique<Impl>()) {
  // EVP_MD_CTX_new reports failure as null. The throw still destroys impl_, whose free call
  // accepts null.
  if (!impl_->ctx) throw EDCP_cipher("Unable to allocate sufficient memory for hash digest");
}

TDCP_sha256::~TDCP_sha256() = default;

void TDCP_sha256::Init() {
  if (EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr) != 1) throw EDCP_cipher("Digest failed");
}

void TDCP_sha256::UpdateStr(std::string_view bytes) {
  if (EVP_DigestUpdate(impl_->ctx, bytes.data(), bytes.size()) != 1) throw EDCP_cipher("Digest failed");
}

// Starts with room for OpenSSL's largest digest and cuts it to the length reported, 32 bytes for
// SHA-256. The context is spent afterwards and needs Init before more UpdateStr calls.
std::vector<uint8_t> TDCP_sha256::Final() {
  std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned len = 0;
  if (EVP_DigestFinal_ex(impl_->ctx, out.data(), &len) != 1) throw EDCP_cipher("Digest failed");
  out.resize(len);
  return out;
}

void TDCP_sha256::Burn() {
  EVP_MD_CTX_reset(impl_->ctx);
}

// ---- cipher base ----

TDCP_cipher::~TDCP_cipher() = default;

// Burns an old key first, through the virtual Burn, so a refused size leaves a previously keyed
// cipher without a key. The byte count is rounded up: 128 bits need 16 bytes of Key, 132 need 17.
// fInitialized is set before a derived class schedules its key, because the single-block calls in
// that class's Init check it.
void TDCP_cipher::Init(std::span<const uint8_t> Key, int Size, std::span<const uint8_t> InitVector) {
  (void)InitVector;
  if (fInitialized) Burn();
  if (Size <= 0 || (Size & 3) != 0 || Size > GetMaxKeySize() || static_cast<size_t>(Size + 7) / 8 > Key.size()) {
    throw EDCP_cipher("Invalid key size");
  }
  fInitialized = true;
}

void TDCP_cipher::Burn() {
  fInitialized = false;
}

void TDCP_cipher::CheckInitialized() const {
  if (!fInitialized) throw EDCP_blockcipher("Cipher not initialized");
}

std::string TDCP_cipher::EncryptString(std::string_view Str) {
  std::string buf(Str);
  Encrypt(buf.data(), buf.data(), buf.size());
  return EncodeBase64Ansi(buf);
}

std::string TDCP_cipher::DecryptString(std::string_view Str) {
  std::string buf = DecodeBase64Ansi(Str);
  Decrypt(buf.data(), buf.data(), buf.size());
  return buf;
}

std::u16string TDCP_cipher::EncryptString(std::u16string_view Str) {
  // The temporary byte string lives until the end of the full expression, so the view into it
  // stays valid for the whole call.
  return WideFromAscii(EncryptString(std::string_view(Utf16ToLEBytes(Str))));
}

std::u16string TDCP_cipher::DecryptString(std::u16string_view Str) {
  return Utf16FromLEBytes(DecryptString(std::string_view(AsciiFromWide(Str))));
}

void TDCP_cipher::InitStr(std::string_view Key, const TDCP_hashclass& HashType) {
  std::vector<uint8_t> digest;
  int bits = 0;
  // Every failure in this block, a null digest object included, leaves as the one EDCP_cipher
  // message below.
  try {
    auto hash = HashType();
    if (!hash) throw EDCP_cipher("no digest");
    hash->Init();
    hash->UpdateStr(Key);
    digest = hash->Final();
    hash->Burn();
    bits = std::min(GetMaxKeySize(), hash->GetHashSize());
  } catch (...) {
    throw EDCP_cipher("Unable to allocate sufficient memory for hash digest");
  }
  // The digest is the key itself, and Init can throw, so it is wiped on that path as well as on
  // the normal one.
  try {
    Init(digest, bits);
  } catch (...) {
    OPENSSL_cleanse(digest.data(), digest.size());
    throw;
  }
  OPENSSL_cleanse(digest.data(), digest.size());
}

void TDCP_cipher::InitStr(std::u16string_view Key, const TDCP_hashclass& HashType) {
  InitStr(std::string_view(Utf16ToLEBytes(Key)), HashType);
}

size_t TDCP_cipher::ProcessStream(std::istream& in, std::ostream& out, size_t size, bool encrypt) {
  if (size == 0) return 0;
  std::vector<uint8_t> buf(std::min(size, kStreamChunk));
  size_t done = 0;
  while (done < size) {
    size_t n = std::min(buf.size(), size - done);
    in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(n));
    // A short read throws after earlier chunks have gone to out and CV has moved on, so the caller
    // has to discard the output. A Size of 20000000 is read as 8388608, 8388608 and 3222784 bytes.
    if (static_cast<size_t>(in.gcount()) != n) throw EDCP_cipher("Stream read error");
    if (encrypt) {
      Encrypt(buf.data(), buf.data(), n);
    } else {
      Decrypt(buf.data(), buf.data(), n);
    }
    out.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(n));
    if (!out) throw EDCP_cipher("Stream write error");
    done += n;
  }
  return done;
}

size_t TDCP_cipher::EncryptStream(std::istream& InStream, std::ostream& OutStream, size_t Size) {
  return ProcessStream(InStream, OutStream, Size, true);
}

size_t TDCP_cipher::DecryptStream(std::istream& InStream, std::ostream& OutStream, size_t Size) {
  return ProcessStream(InStream, OutStream, Size, false);
}

size_t TDCP_cipher::PartialEncryptStream(std::vector<uint8_t>& AStream, size_t Size) {
  // A Size beyond the vector is cut to its length. The pass starts from the current CV, so
  // decrypting gives the data back only from the CV that encryption started with.
  size_t n = std::min({Size, kPartialMax, AStream.size()});
  Encrypt(AStream.data(), AStream.data(), n);
  return n;
}

size_t TDCP_cipher::PartialDecryptStream(std::vector<uint8_t>& AStream, size_t Size) {
  size_t n = std::min({Size, kPartialMax, AStream.size()});
  Decrypt(AStream.data(), AStream.data(), n);
  return n;
}

// ---- block cipher ----

void TDCP_blockcipher::Encrypt(const void* Indata, void* Outdata, size_t Size) {
  // The mode is read on each call while CV is common to the modes, so a switch in mid-stream goes
  // on from the chain value the last mode left.
  switch (fCipherMode) {
    case cmCBC:
      EncryptCBC(Indata, Outdata, Size);
      break;
    case cmCFB8bit:
      EncryptCFB8bit(Indata, Outdata, Size);
      break;
    case cmCFBblock:
      EncryptCFBblock(Indata, Outdata, Size);
      break;
    case cmOFB:
      EncryptOFB(Indata, Outdata, Size);
      break;
    case cmCTR:
      EncryptCTR(Indata, Outdata, Size);
      break;
  }
}

void TDCP_blockcipher::Decrypt(const void* Indata, void* Outdata, size_t Size) {
  switch (fCipherMode) {
    case cmCBC:
      DecryptCBC(Indata, Outdata, Size);
      break;
    case cmCFB8bit:
      DecryptCFB8bit(Indata, Outdata, Size);
      break;
    case cmCFBblock:
      DecryptCFBblock(Indata, Outdata, Size);
      break;
    case cmOFB:
      DecryptOFB(Indata, Outdata, Size);
      break;
    case cmCTR:
      DecryptCTR(Indata, Outdata, Size);
      break;
  }
}

std::string TDCP_blockcipher::EncryptString(std::string_view Str) {
  std::string buf(Str);
  // CV is not reset here, so DecryptString returns the text only when it starts from the same CV;
  // a Reset before each of the two calls ensures that.
  EncryptCFB8bit(buf.data(), buf.data(), buf.size());
  return EncodeBase64Ansi(buf);
}

std::string TDCP_blockcipher::DecryptString(std::string_view Str) {
  std::string buf = DecodeBase64Ansi(Str);
  DecryptCFB8bit(buf.data(), buf.data(), buf.size());
  return buf;
}

// Overridden together with the byte overload, because a class that declares one overload hides the
// inherited ones of the same name.
std::u16string TDCP_blockcipher::EncryptString(std::u16string_view Str) {
  return WideFromAscii(EncryptString(std::string_view(Utf16ToLEBytes(Str))));
}

std::u16string TDCP_blockcipher::DecryptString(std::u16string_view Str) {
  return Utf16FromLEBytes(DecryptString(std::string_view(AsciiFromWide(Str))));
}

// ---- 128-bit block modes ----

void TDCP_blockcipher128::Init(std::span<const uint8_t> Key, int Size, std::span<const uint8_t> InitVector) {
  // Checked before anything changes, so an IV of the wrong length leaves an earlier key in use.
  if (!InitVector.empty() && InitVector.size() != kBlock) throw EDCP_blockcipher("Invalid initialization vector");
  TDCP_blockcipher::Init(Key, Size, InitVector);
  ScheduleKey(Key, Size);
  if (!InitVector.empty()) {
    std::memcpy(IV, InitVector.data(), kBlock);
  } else {
    // Without an IV the chain starts from the encryption of a zero block. That needs the scheduled
    // key, so ScheduleKey has to run before this.
    std::memset(IV, 0, kBlock);
    EncryptECB(IV, IV);
  }
  Reset();
}

void TDCP_blockcipher128::Burn() {
  std::memset(IV, 0xFF, kBlock);
  std::memset(CV, 0xFF, kBlock);
  TDCP_blockcipher::Burn();
}

void TDCP_blockcipher128::Reset() {
  CheckInitialized();
  std::memcpy(CV, IV, kBlock);
}

// Replaces the start value as well as the current chain, so a later Reset returns to Value.
void TDCP_blockcipher128::SetIV(std::span<const uint8_t> Value) {
  CheckInitialized();
  if (Value.size() != kBlock) throw EDCP_blockcipher("Invalid initialization vector");
  std::memcpy(IV, Value.data(), kBlock);
  Reset();
}

std::vector<uint8_t> TDCP_blockcipher128::GetIV() const {
  CheckInitialized();
  // This is CV, not IV: after two CBC blocks it is the second ciphertext block. Given to SetIV on
  // another object with the same key, it continues the chain there.
  return std::vector<uint8_t>(CV, CV + kBlock);
}

void TDCP_blockcipher128::EncryptCBC(const void* Indata, void* Outdata, size_t Size) {
  CheckInitialized();
  auto* in = static_cast<const uint8_t*>(Indata);
  auto* out = static_cast<uint8_t*>(Outdata);
  size_t full = Size / kBlock * kBlock;
  for (size_t i = 0; i < full; i += kBlock) {
    XorInto(out + i, in + i, CV, kBlock);
    EncryptECB(out + i, out + i);
    std::memcpy(CV, out + i, kBlock);
  }
  // 20 bytes are one full block and a 4-byte tail, so the output is as long as the input. CV then
  // holds keystream instead of ciphertext, so a stream cut after such a tail decrypts only when it
  // is cut at the same place.
  if (size_t k = Size - full) {
    EncryptECB(CV, CV);
    XorInto(out + full, in + full, CV, k);
  }
}

void TDCP_blockcipher128::DecryptCBC(const void* Indata, void* Outdata, size_t Size) {
  CheckInitialized();
  auto* in = static_cast<const uint8_t*>(Indata);
  auto* out = static_cast<uint8_t*>(Outdata);
  size_t full = Size / kBlock * kBlock;
  uint8_t cipherBlock[kBlock];
  for (size_t i = 0; i < full; i += kBlock) {
    std::memcpy(cipherBlock, in + i, kBlock);  // in and out may be the same buffer
    DecryptECB(cipherBlock, out + i);
    XorInto(out + i, out + i, CV, kBlock);
    std::memcpy(CV, cipherBlock, kBlock);
  }
  if (size_t k = Size - full) {
    // The tail was XORed with keystream, so undoing it takes EncryptECB here too, not DecryptECB.
    EncryptECB(CV, CV);
    XorInto(out + full, in + full, CV, k);
  }
}

// Each byte costs one block encryption, of which only the first keystream byte is used. CV then
// shifts left by one and takes the ciphertext byte at its end. No step depends on a block
// boundary, so a stream may be split between calls at any byte.
void TDCP_blockcipher128::CFB8(const uint8_t* in, uint8_t* out, size_t size, bool encrypt) {
  CheckInitialized();
  uint8_t keystream[kBlock];
  for (size_t i = 0; i < size; ++i) {
    EncryptECB(CV, keystream);
    // The ciphertext byte is fetched before out[i] is written, because decrypting in place
    // overwrites it there.
    uint8_t c = encrypt ? static_cast<uint8_t>(in[i] ^ keystream[0]) : in[i];
    out[i] = static_cast<uint8_t>(in[i] ^ keystream[0]);
    std::memmove(CV, CV + 1, kBlock - 1);
    CV[kBlock - 1] = c;
  }
}

void TDCP_blockcipher128::EncryptCFB8bit(const void* Indata, void* Outdata, size_t Size) {
  CFB8(static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata), Size, true);
}

void TDCP_blockcipher128::DecryptCFB8bit(const void* Indata, void* Outdata, size_t Size) {
  CFB8(static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata), Size, false);
}

void TDCP_blockcipher128::CFBBlock(const uint8_t* in, uint8_t* out, size_t size, bool encrypt) {
  CheckInitialized();
  size_t full = size / kBlock * kBlock;
  uint8_t cipherBlock[kBlock];
  for (size_t i = 0; i < full; i += kBlock) {
    EncryptECB(CV, CV);
    if (encrypt) {
      XorInto(out + i, in + i, CV, kBlock);
      std::memcpy(CV, out + i, kBlock);
    } else {
      // Saved first: in-place decryption overwrites the ciphertext that the next block's chain
      // needs.
      std::memcpy(cipherBlock, in + i, kBlock);
      XorInto(out + i, in + i, CV, kBlock);
      std::memcpy(CV, cipherBlock, kBlock);
    }
  }
  // The tail's keystream has its own buffer and CV keeps the value of the last full block. Only a
  // call whose size is a multiple of 16 can therefore be followed by another one in the same
  // stream.
  if (size_t k = size - full) {
    uint8_t keystream[kBlock];
    EncryptECB(CV, keystream);
    XorInto(out + full, in + full, keystream, k);
  }
}

void TDCP_blockcipher128::EncryptCFBblock(const void* Indata, void* Outdata, size_t Size) {
  CFBBlock(static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata), Size, true);
}

void TDCP_blockcipher128::DecryptCFBblock(const void* Indata, void* Outdata, size_t Size) {
  CFBBlock(static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata), Size, false);
}

void TDCP_blockcipher128::EncryptOFB(const void* Indata, void* Outdata, size_t Size) {
  CheckInitialized();
  auto* in = static_cast<const uint8_t*>(Indata);
  auto* out = static_cast<uint8_t*>(Outdata);
  size_t full = Size / kBlock * kBlock;
  for (size_t i = 0; i < full; i += kBlock) {
    // CV is encrypted again and again and is itself the keystream. The data does not feed back
    // into it, so DecryptOFB can run the same loop.
    EncryptECB(CV, CV);
    XorInto(out + i, in + i, CV, kBlock);
  }
  if (size_t k = Size - full) {
    uint8_t keystream[kBlock];
    EncryptECB(CV, keystream);
    XorInto(out + full, in + full, keystream, k);
  }
}

void TDCP_blockcipher128::DecryptOFB(const void* Indata, void* Outdata, size_t Size) {
  EncryptOFB(Indata, Outdata, Size);
}

// Treats CV as one big-endian number: an end of 00 FF becomes 01 00, since a byte that wraps to 0
// carries into the one before it. Sixteen FF bytes wrap to all zeros.
void TDCP_blockcipher128::IncCounter() {
  for (int i = kBlock - 1; i >= 0; --i) {
    if (++CV[i] != 0) break;
  }
}

void TDCP_blockcipher128::EncryptCTR(const void* Indata, void* Outdata, size_t Size) {
  CheckInitialized();
  auto* in = static_cast<const uint8_t*>(Indata);
  auto* out = static_cast<uint8_t*>(Outdata);
  uint8_t keystream[kBlock];
  // A short last block uses up a whole counter value: 20 bytes advance CV by 2 and drop 12
  // keystream bytes. Calls of 20 and then 12 bytes thus differ from one call of 32.
  for (size_t i = 0; i < Size; i += kBlock) {
    EncryptECB(CV, keystream);
    IncCounter();
    XorInto(out + i, in + i, keystream, std::min(kBlock, Size - i));
  }
}

void TDCP_blockcipher128::DecryptCTR(const void* Indata, void* Outdata, size_t Size) {
  EncryptCTR(Indata, Outdata, Size);
}

// ---- AES ----

TDCP_rijndael::~TDCP_rijndael() {
  // Has to happen in this destructor: once the base destructors run, a virtual Burn no longer
  // reaches this class.
  if (fInitialized) Burn();
  FreeContexts();
}

void TDCP_rijndael::FreeContexts() {
  // Freeing a context cleanses its key schedule.
  EVP_CIPHER_CTX_free(encCtx_);
  EVP_CIPHER_CTX_free(decCtx_);
  // With both pointers null, Burn, ScheduleKey and the destructor can call this one after another
  // without freeing twice.
  encCtx_ = decCtx_ = nullptr;
}

void TDCP_rijndael::Burn() {
  FreeContexts();
  numrounds = 0;
  TDCP_blockcipher128::Burn();
}

// Init has checked Size against Key, so the copy stays inside it. A 160-bit key copies 20 bytes,
// is followed by zeros and runs AES-192 with 12 rounds.
void TDCP_rijndael::ScheduleKey(std::span<const uint8_t> Key, int Size) {
  std::array<uint8_t, 32> key{};
  std::memcpy(key.data(), Key.data(), std::min(key.size(), static_cast<size_t>(Size / 8)));
  const EVP_CIPHER* cipher;
  if (Size <= 135) {
    cipher = EVP_aes_128_ecb();
    numrounds = 10;
  } else if (Size <= 199) {
    cipher = EVP_aes_192_ecb();
    numrounds = 12;
  } else {
    cipher = EVP_aes_256_ecb();
    numrounds = 14;
  }
  FreeContexts();
  encCtx_ = EVP_CIPHER_CTX_new();
  decCtx_ = EVP_CIPHER_CTX_new();
  // Padding is off because each call handles exactly one block; with it on, OpenSSL holds back the
  // last block when decrypting and DecryptECB would not deliver it.
  bool ok = encCtx_ && decCtx_ && EVP_EncryptInit_ex(encCtx_, cipher, nullptr, key.data(), nullptr) == 1 &&
            EVP_DecryptInit_ex(decCtx_, cipher, nullptr, key.data(), nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(encCtx_, 0) == 1 && EVP_CIPHER_CTX_set_padding(decCtx_, 0) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) {
    // Init has already set fInitialized. Burn clears it, so a cipher without usable contexts
    // refuses further calls.
    Burn();
    throw EDCP_cipher("Unable to set up the key");
  }
}

void TDCP_rijndael::EncryptECB(const void* InData, void* OutData) {
  CheckInitialized();
  int len = 0;
  EVP_EncryptUpdate(encCtx_, static_cast<unsigned char*>(OutData), &len, static_cast<const unsigned char*>(InData),
                    static_cast<int>(kBlock));
}

void TDCP_rijndael::DecryptECB(const void* InData, void* OutData) {
  CheckInitialized();
  int len = 0;
  EVP_DecryptUpdate(decCtx_, static_cast<unsigned char*>(OutData), &len, static_cast<const unsigned char*>(InData),
                    static_cast<int>(kBlock));
}

bool TDCP_rijndael::SelfTest() {
  // FIPS-197 appendix C: key 00 01 02 ..., plain text 00 11 22 ... ff.
  static constexpr uint8_t kPlain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                         0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  static constexpr uint8_t kCipher[3][16] = {
      {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a},
      {0xdd, 0xa9, 0x7c, 0xa4, 0x86, 0x4c, 0xdf, 0xe0, 0x6e, 0xaf, 0x70, 0xa0, 0xec, 0x0d, 0x71, 0x91},
      {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89},
  };
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i);
  // A separate object, so the test leaves the key and chain of the object it is called on
  // untouched.
  TDCP_rijndael aes;
  bool ok = true;
  for (int k = 0; k < 3; ++k) {
    uint8_t block[16];
    // k = 0, 1, 2 gives 128, 192 and 256 bits, which use the first 16, 24 and 32 bytes of key and
    // match the rows of kCipher.
    aes.Init(key, 128 + 64 * k);
    aes.EncryptECB(kPlain, block);
    ok = ok && std::memcmp(block, kCipher[k], 16) == 0;
    aes.DecryptECB(block, block);
    ok = ok && std::memcmp(block, kPlain, 16) == 0;
    aes.Burn();
  }
  return ok;
}

}  // namespace tidewell
