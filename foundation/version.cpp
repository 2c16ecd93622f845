/*
 * Parses, prints and compares four-part version numbers, and supplies the descriptive texts of the
 * running program. Version text is read part by part through one strict parser, and the first part
 * it rejects ends the reading. The descriptive texts are constants compiled into the program,
 * handed out as a block only when the asked path is the running executable. They are copied into
 * fields by key, and the file version among them is then cut into its own parts.
 */
#include "foundation/version.h"

#include "foundation/number_text.h"
#include "version_info.h"

#include <system_error>

namespace tidewell {

namespace {

// A decimal integer part of a version text: blanks before it, an optional sign, digits only (no hex forms). A blank
// after the digits makes it no number.
bool TryVersionPart(std::string_view text, int32_t& out) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  // The scan runs before the conversion, so "2x" or a lone sign already fails here. out is written
  // only on full success, which keeps a rejected part at the 0 its caller set.
  if (digits == 0 || i != text.size()) return false;
  int v = 0;
  if (!TryStrToInt(text, v)) return false;
  out = v;
  return true;
}

}  // namespace

// Rebuilds the text from the parts at each call, even on a const object, and returns a reference
// to the member that the next call rewrites.
const std::string& TVersion::GetAsString() const {
  if (IsNull()) {
    FAsString.clear();
  } else {
    FAsString = FormatInt(Major) + "." + FormatInt(Minor) + "." + FormatInt(Release) + "." + FormatInt(Build);
  }
  return FAsString;
}

void TVersion::SetAsString(std::string_view val) {
  Major = Minor = Release = Build = 0;
  FAsString.clear();
  int32_t* parts[4] = {&Major, &Minor, &Release, &Build};
  std::string_view rest = val;
  for (int i = 0; i < 4; ++i) {
    // The build takes everything after the third '.', so a fourth '.' makes it not a number.
    size_t dot = i < 3 ? rest.find('.') : std::string_view::npos;
    // With no dot the length is npos and the part is all that is left: "2.1" gives "2", then "1",
    // and the loop ends.
    std::string_view part = rest.substr(0, dot);
    if (!TryVersionPart(part, *parts[i])) break;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  GetAsString();
}

bool TVersion::IsOlder(const TVersion& ver) const {
  if (Major != ver.Major) return Major < ver.Major;
  if (Minor != ver.Minor) return Minor < ver.Minor;
  if (Release != ver.Release) return Release < ver.Release;
  return Build < ver.Build;
}

bool TVersion::IsSame(const TVersion& ver) const {
  return Major == ver.Major && Minor == ver.Minor && Release == ver.Release && Build == ver.Build;
}

bool TVersion::IsNull() const {
  return Major == 0 && Minor == 0 && Release == 0 && Build == 0;
}

void TVersion::Reset() {
  Major = Minor = Release = Build = 0;
}

const std::string* TVersionBlock::Find(std::string_view key) const {
  for (const auto& [k, v] : Strings) {
    if (k == key) return &v;
  }
  return nullptr;
}

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

std::optional<TVersionBlock> ReadVersionBlock(const std::filesystem::path& file) {
  std::error_code ec;
  // Compares file identity, not spelling, so a link to the executable matches too. An error, such
  // as a path that does not exist, counts as no match.
  if (file.empty() || !std::filesystem::equivalent(file, "/proc/self/exe", ec) || ec) return std::nullopt;
  TVersionBlock block;
  block.Strings = {
      {"CompanyName", TW_COMPANY_NAME},       {"FileDescription", TW_FILE_DESCRIPTION},
      {"FileVersion", TW_VERSION_STRING},     {"InternalName", TW_INTERNAL_NAME},
      {"LegalCopyright", TW_LEGAL_COPYRIGHT}, {"OriginalFilename", TW_ORIGINAL_FILENAME},
      {"ProductName", TW_PRODUCT_NAME},       {"ProductVersion", TW_VERSION_STRING},
  };
  return block;
}

TCEVersionInfo::TCEVersionInfo() {
  GetInfo(ExecutablePath());
}

void TCEVersionInfo::GetInfo(const std::filesystem::path& FName) {
  auto block = ReadVersionBlock(FName);
  GetInfo(block ? &*block : nullptr);
}

void TCEVersionInfo::GetInfo(const TVersionBlock* block) {
  struct Key {
    const char* name;
    std::string TCEVersionInfo::*field;
  };
  static constexpr Key kKeys[] = {
      {"CompanyName", &TCEVersionInfo::FCompanyName},           {"FileDescription", &TCEVersionInfo::FFileDescription},
      {"FileVersion", &TCEVersionInfo::FFileVersion},           {"InternalName", &TCEVersionInfo::FInternalname},
      {"LegalCopyright", &TCEVersionInfo::FLegalCopyright},     {"LegalTradeMarks", &TCEVersionInfo::FLegalTradeMarks},
      {"OriginalFilename", &TCEVersionInfo::FOriginalFilename}, {"ProductName", &TCEVersionInfo::FProductName},
      {"ProductVersion", &TCEVersionInfo::FProductVersion},     {"Comments", &TCEVersionInfo::FComments},
  };
  if (!block) {
    for (const auto& k : kKeys) this->*k.field = InfoNotAvailable;
    FMajorVersion = FMinorVersion = FRelease = FBuild = InfoNotAvailable;
    return;
  }
  for (const auto& k : kKeys) {
    const std::string* v = block->Find(k.name);
    // A key the block lacks gives an empty text, as LegalTradeMarks and Comments do with the block
    // built above; a missing block gives InfoNotAvailable instead.
    this->*k.field = v ? *v : std::string();
  }
  SplitFileVersion();
}

void TCEVersionInfo::SplitFileVersion() {
  char sep = FFileVersion.find('.') != std::string::npos   ? '.'
             : FFileVersion.find(',') != std::string::npos ? ','
                                                           : '\0';
  if (sep == '\0') {
    FMajorVersion = FMinorVersion = FRelease = FBuild = InfoNotAvailable;
    return;
  }
  // Cut at the first three separators; with fewer, the parts between stay empty and the last part is the
  // build ("1.2" gives major 1 and build 2).
  std::string* parts[3] = {&FMajorVersion, &FMinorVersion, &FRelease};
  // The object can be filled again, and a short version skips these two, so old parts must go. The
  // major part needs no clearing: a separator was found, so the first cut sets it.
  FMinorVersion.clear();
  FRelease.clear();
  std::string_view rest = FFileVersion;
  for (int i = 0; i < 3; ++i) {
    size_t p = rest.find(sep);
    if (p == std::string_view::npos) break;
    *parts[i] = std::string(rest.substr(0, p));
    rest.remove_prefix(p + 1);
  }
  // Further separators stay in the build: "1.2.3.4.5" leaves "4.5".
  FBuild = std::string(rest);
}

}  // namespace tidewell
