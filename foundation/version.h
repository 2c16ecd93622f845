#pragma once

// Four-part version numbers, and the version information of a program file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidewell {

// A version number major.minor.release.build, compared part by part as numbers (1.2.3.4 < 1.10.0.0).
struct TVersion {
  mutable std::string FAsString;  // the last printed form
  int32_t Major = 0;
  int32_t Minor = 0;
  int32_t Release = 0;
  int32_t Build = 0;

  TVersion() = default;
  explicit TVersion(std::string_view text) { SetAsString(text); }

  // "1.2.3.4"; empty when all four parts are 0. Also kept in FAsString.
  const std::string& GetAsString() const;
  // Reads the parts from the start of the text: each part up to the next '.' must be a decimal integer
  // (leading blanks allowed); the first part that is not stops the reading and leaves the rest 0.
  // "2.1" gives 2.1.0.0, "x.1" gives 0.0.0.0.
  void SetAsString(std::string_view val);

  bool IsOlder(const TVersion& ver) const;
  bool IsOlder(std::string_view ver) const { return IsOlder(TVersion(ver)); }
  bool IsSame(const TVersion& ver) const;
  bool IsNull() const;
  // The parts become 0; FAsString keeps what it held.
  void Reset();
};

// The strings of a program file's version block, in the order they were written.
struct TVersionBlock {
  std::vector<std::pair<std::string, std::string>> Strings;
  // nullptr when the block holds no such key.
  const std::string* Find(std::string_view key) const;
};

// The running program's file.
std::filesystem::path ExecutablePath();

// The version block of a program file: the running program carries the one the build generated; other files
// (the platform's program files hold no version block) have none.
std::optional<TVersionBlock> ReadVersionBlock(const std::filesystem::path& file);

// The version information of a program file as texts, for the about boxes and the main window's caption.
class TCEVersionInfo {
 public:
  static constexpr const char* InfoNotAvailable = "<info not available>";

  // Reads the running program's information.
  TCEVersionInfo();

  // Reads the version block of the named file; without one every text is "<info not available>".
  void GetInfo(const std::filesystem::path& FName);
  // The same from a block already read (nullptr: none).
  void GetInfo(const TVersionBlock* block);

  const std::string& CompanyName() const { return FCompanyName; }
  const std::string& FileDescription() const { return FFileDescription; }
  const std::string& FileVersion() const { return FFileVersion; }
  const std::string& Internalname() const { return FInternalname; }
  const std::string& LegalCopyright() const { return FLegalCopyright; }
  const std::string& LegalTradeMarks() const { return FLegalTradeMarks; }
  const std::string& OriginalFilename() const { return FOriginalFilename; }
  const std::string& ProductName() const { return FProductName; }
  const std::string& ProductVersion() const { return FProductVersion; }
  const std::string& Comments() const { return FComments; }
  const std::string& MajorVersion() const { return FMajorVersion; }
  const std::string& MinorVersion() const { return FMinorVersion; }
  const std::string& Release() const { return FRelease; }
  const std::string& Build() const { return FBuild; }

 private:
  void SplitFileVersion();

  std::string FCompanyName;
  std::string FFileDescription;
  std::string FFileVersion;
  std::string FInternalname;
  std::string FLegalCopyright;
  std::string FLegalTradeMarks;
  std::string FOriginalFilename;
  std::string FProductName;
  std::string FProductVersion;
  std::string FComments;
  std::string FMajorVersion;
  std::string FMinorVersion;
  std::string FRelease;
  std::string FBuild;
};

}  // namespace tidewell
