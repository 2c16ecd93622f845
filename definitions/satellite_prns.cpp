/*
 * Guards a table of satellite names with one reader/writer lock. The two adding methods take the
 * lock exclusively and the reading methods share it, so readers do not hold each other up. Each
 * override then calls the base class by its qualified name; a plain virtual call would come back
 * to the override and lock FLock a second time.
 */
#include "definitions/satellite_prns.h"

#include <mutex>
#include <utility>

#include "definitions/n2k_enum_tables.h"

namespace tidewell {

void TN2kSatellitePRNDescriptions::Add(uint64_t AEnumValue, std::string ADescription) {
  std::unique_lock lock(FLock);
  TN2kEnumDescriptions::Add(AEnumValue, std::move(ADescription));
}

bool TN2kSatellitePRNDescriptions::AddIfMissing(uint64_t AEnumValue, std::string ADescription) {
  std::unique_lock lock(FLock);
  return TN2kEnumDescriptions::AddIfMissing(AEnumValue, std::move(ADescription));
}

std::string_view TN2kSatellitePRNDescriptions::DescriptionView(uint64_t AEnumKey) const {
  std::shared_lock lock(FLock);
  return TN2kEnumDescriptions::DescriptionView(AEnumKey);
}

bool TN2kSatellitePRNDescriptions::HasKey(uint64_t AEnumKey) const {
  std::shared_lock lock(FLock);
  return TN2kEnumDescriptions::HasKey(AEnumKey);
}

size_t TN2kSatellitePRNDescriptions::Count() const {
  std::shared_lock lock(FLock);
  return TN2kEnumDescriptions::Count();
}

std::vector<uint64_t> TN2kSatellitePRNDescriptions::SortedKeys() const {
  std::shared_lock lock(FLock);
  return TN2kEnumDescriptions::SortedKeys();
}

std::vector<uint64_t> TN2kSatellitePRNDescriptions::GetAsStrings(std::vector<std::string>* Strings, bool AddKey) const {
  std::shared_lock lock(FLock);
  return TN2kEnumDescriptions::GetAsStrings(Strings, AddKey);
}

TN2kEnumDescriptions* NewN2kSatellitePRNDescriptions() {
  return new TN2kSatellitePRNDescriptions();
}

bool AddN2kSatellitePRN(uint32_t PRN, const std::string& Name) {
  if (N2kSatellitePRNs == nullptr) return false;
  // The lookup and the insert happen under one exclusive lock, so two threads cannot both add the
  // same PRN. PRN 257 is masked to 1 and adds nothing if 1 has a name.
  return N2kSatellitePRNs->AddIfMissing(PRN & 0xFF, Name);
}

}  // namespace tidewell
