#pragma once

// Block ciphers with the usual chaining modes: a small class family with AES (OpenSSL does the rounds).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace tidewell {

class EDCP_cipher : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EDCP_blockcipher : public EDCP_cipher {
 public:
  using EDCP_cipher::EDCP_cipher;
};

// A message digest a cipher can be keyed from (InitStr).
class TDCP_hash {
 public:
  virtual ~TDCP_hash() = default;
  virtual int GetHashSize() const = 0;  // bits
  virtual void Init() = 0;
  virtual void UpdateStr(std::string_view bytes) = 0;
  virtual std::vector<uint8_t> Final() = 0;
  // Wipes whatever the digest still holds.
  virtual void Burn() = 0;
};

// Makes a fresh digest object.
using TDCP_hashclass = std::function<std::unique_ptr<TDCP_hash>()>;

// SHA-256.
class TDCP_sha256 : public TDCP_hash {
 public:
  TDCP_sha256();
  ~TDCP_sha256() override;
  int GetHashSize() const override { return 256; }
  void Init() override;
  void UpdateStr(std::string_view bytes) override;
  std::vector<uint8_t> Final() override;
  void Burn() override;

  static std::unique_ptr<TDCP_hash> Create() { return std::make_unique<TDCP_sha256>(); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class TDCP_cipher {
 public:
  TDCP_cipher() = default;
  virtual ~TDCP_cipher();
  TDCP_cipher(const TDCP_cipher&) = delete;
  TDCP_cipher& operator=(const TDCP_cipher&) = delete;

  virtual int GetId() const { return -1; }
  virtual std::string GetAlgorithm() const { return std::string(); }
  virtual int GetMaxKeySize() const { return -1; }
  virtual bool SelfTest() { return false; }

  // Keys the cipher with the first Size bits of Key (Size above 0, a multiple of 4, at most GetMaxKeySize,
  // and within Key; else EDCP_cipher "Invalid key size"). InitVector: one block, or empty for none.
  virtual void Init(std::span<const uint8_t> Key, int Size, std::span<const uint8_t> InitVector = {});
  // Wipes the key material; the cipher is no longer initialised.
  virtual void Burn();
  virtual void Reset() {}
  virtual void Encrypt(const void* Indata, void* Outdata, size_t Size) = 0;
  virtual void Decrypt(const void* Indata, void* Outdata, size_t Size) = 0;
  // The text's bytes encrypted with Encrypt, as Base64; DecryptString reverses it.
  virtual std::string EncryptString(std::string_view Str);
  virtual std::string DecryptString(std::string_view Str);
  // The same over the text's UTF-16LE bytes.
  virtual std::u16string EncryptString(std::u16string_view Str);
  virtual std::u16string DecryptString(std::u16string_view Str);

  // Keys the cipher with the digest of the key text, using min(GetMaxKeySize, digest size) bits and no IV.
  void InitStr(std::string_view Key, const TDCP_hashclass& HashType);
  void InitStr(std::u16string_view Key, const TDCP_hashclass& HashType);

  // Processes Size bytes from InStream into OutStream and returns the count.
  size_t EncryptStream(std::istream& InStream, std::ostream& OutStream, size_t Size);
  size_t DecryptStream(std::istream& InStream, std::ostream& OutStream, size_t Size);
  // In place, the first min(Size, 16384, buffer size) bytes; returns that count.
  size_t PartialEncryptStream(std::vector<uint8_t>& AStream, size_t Size);
  size_t PartialDecryptStream(std::vector<uint8_t>& AStream, size_t Size);

  int Id() const { return GetId(); }
  std::string Algorithm() const { return GetAlgorithm(); }
  int MaxKeySize() const { return GetMaxKeySize(); }
  bool Initialized() const { return fInitialized; }

 protected:
  void CheckInitialized() const;

  bool fInitialized = false;

 private:
  size_t ProcessStream(std::istream& in, std::ostream& out, size_t size, bool encrypt);
};

enum TDCP_ciphermode { cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR };

class TDCP_blockcipher : public TDCP_cipher {
 public:
  TDCP_blockcipher() = default;

  // The chosen mode.
  void Encrypt(const void* Indata, void* Outdata, size_t Size) override;
  void Decrypt(const void* Indata, void* Outdata, size_t Size) override;
  // Always 8-bit CFB, whatever the chosen mode.
  std::string EncryptString(std::string_view Str) override;
  std::string DecryptString(std::string_view Str) override;
  std::u16string EncryptString(std::u16string_view Str) override;
  std::u16string DecryptString(std::u16string_view Str) override;

  virtual int GetBlockSize() const { return -1; }  // bits
  virtual void SetIV(std::span<const uint8_t> Value) { (void)Value; }
  // The current chaining value.
  virtual std::vector<uint8_t> GetIV() const { return {}; }
  // One block; In and Out may be the same.
  virtual void EncryptECB(const void* InData, void* OutData) { (void)InData, (void)OutData; }
  virtual void DecryptECB(const void* InData, void* OutData) { (void)InData, (void)OutData; }
  virtual void EncryptCBC(const void*, void*, size_t) {}
  virtual void DecryptCBC(const void*, void*, size_t) {}
  virtual void EncryptCFB8bit(const void*, void*, size_t) {}
  virtual void DecryptCFB8bit(const void*, void*, size_t) {}
  virtual void EncryptCFBblock(const void*, void*, size_t) {}
  virtual void DecryptCFBblock(const void*, void*, size_t) {}
  virtual void EncryptOFB(const void*, void*, size_t) {}
  virtual void DecryptOFB(const void*, void*, size_t) {}
  virtual void EncryptCTR(const void*, void*, size_t) {}
  virtual void DecryptCTR(const void*, void*, size_t) {}

  TDCP_ciphermode CipherMode() const { return fCipherMode; }
  void SetCipherMode(TDCP_ciphermode mode) { fCipherMode = mode; }
  int BlockSize() const { return GetBlockSize(); }

 protected:
  virtual void ScheduleKey(std::span<const uint8_t> Key, int Size) { (void)Key, (void)Size; }

  TDCP_ciphermode fCipherMode = cmCBC;
};

// Chaining modes over a 128-bit block. Sizes need not be multiples of 16: a CBC tail of k bytes is
// XORed with the first k bytes of E(CV) (CV := E(CV)), in both directions.
class TDCP_blockcipher128 : public TDCP_blockcipher {
 public:
  static constexpr size_t kBlock = 16;

  void Init(std::span<const uint8_t> Key, int Size, std::span<const uint8_t> InitVector = {}) override;
  void Burn() override;
  void Reset() override;
  int GetBlockSize() const override { return 128; }
  void SetIV(std::span<const uint8_t> Value) override;
  std::vector<uint8_t> GetIV() const override;
  void EncryptCBC(const void* Indata, void* Outdata, size_t Size) override;
  void DecryptCBC(const void* Indata, void* Outdata, size_t Size) override;
  void EncryptCFB8bit(const void* Indata, void* Outdata, size_t Size) override;
  void DecryptCFB8bit(const void* Indata, void* Outdata, size_t Size) override;
  void EncryptCFBblock(const void* Indata, void* Outdata, size_t Size) override;
  void DecryptCFBblock(const void* Indata, void* Outdata, size_t Size) override;
  void EncryptOFB(const void* Indata, void* Outdata, size_t Size) override;
  void DecryptOFB(const void* Indata, void* Outdata, size_t Size) override;
  void EncryptCTR(const void* Indata, void* Outdata, size_t Size) override;
  void DecryptCTR(const void* Indata, void* Outdata, size_t Size) override;

 protected:
  uint8_t IV[kBlock] = {};
  uint8_t CV[kBlock] = {};

 private:
  void CFB8(const uint8_t* in, uint8_t* out, size_t size, bool encrypt);
  void CFBBlock(const uint8_t* in, uint8_t* out, size_t size, bool encrypt);
  void IncCounter();
};

// AES (FIPS-197). Key sizes up to 135 bits run AES-128, up to 199 bits AES-192, else AES-256, with the key
// zero-padded to that size.
class TDCP_rijndael : public TDCP_blockcipher128 {
 public:
  TDCP_rijndael() = default;
  ~TDCP_rijndael() override;

  int GetId() const override { return 9; }
  std::string GetAlgorithm() const override { return "Rijndael"; }
  int GetMaxKeySize() const override { return 256; }
  // Known-answer tests of FIPS-197 for 128, 192 and 256-bit keys, both directions.
  bool SelfTest() override;
  void Burn() override;
  void EncryptECB(const void* InData, void* OutData) override;
  void DecryptECB(const void* InData, void* OutData) override;

  int NumRounds() const { return numrounds; }

 protected:
  void ScheduleKey(std::span<const uint8_t> Key, int Size) override;

 private:
  void FreeContexts();

  int numrounds = 0;
  EVP_CIPHER_CTX* encCtx_ = nullptr;
  EVP_CIPHER_CTX* decCtx_ = nullptr;
};

}  // namespace tidewell
