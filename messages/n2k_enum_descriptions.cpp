#include "messages/n2k_enum_descriptions.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tidewell {

TN2kEnumDescriptionsMap& N2kEnumDescriptionsByName() {
  // Built on first use, never destroyed: enumerations live to the end of the process and may be looked up
  // by code that runs while other static objects are being torn down.
  static auto* registry = new TN2kEnumDescriptionsMap();
  return *registry;
}

TN2kEnumDescriptions::TN2kEnumDescriptions(std::string_view AEnumName) : FEnumName(AEnumName) {
  if (!FEnumName.empty()) N2kEnumDescriptionsByName().try_emplace(FEnumName, this);
}

TN2kEnumDescriptions::~TN2kEnumDescriptions() {
  if (FEnumName.empty()) return;
  auto& registry = N2kEnumDescriptionsByName();
  auto it = registry.find(FEnumName);
  if (it != registry.end() && it->second == this) registry.erase(it);
}

void TN2kEnumDescriptions::Indexed(uint64_t AEnumValue, const std::string& ADescription) {
  if (AEnumValue >= SmallKeys) return;
  if (FSmall.size() <= AEnumValue) FSmall.resize(AEnumValue + 1, nullptr);
  FSmall[AEnumValue] = &ADescription;
}

void TN2kEnumDescriptions::Add(uint64_t AEnumValue, std::string ADescription) {
  const auto [it, added] = Descriptions.try_emplace(AEnumValue, std::move(ADescription));
  if (!added) throw EN2kEnumDuplicate();
  Indexed(AEnumValue, it->second);
}

bool TN2kEnumDescriptions::AddIfMissing(uint64_t AEnumValue, std::string ADescription) {
  const auto [it, added] = Descriptions.try_emplace(AEnumValue, std::move(ADescription));
  if (added) Indexed(AEnumValue, it->second);
  return added;
}

void TN2kEnumDescriptions::AddRange(uint64_t AEnumStart, uint64_t AEnumEnd, const std::string& ADescription) {
  if (AEnumEnd < AEnumStart) return;
  // Stop on the last value itself so that a range ending at the top of the unsigned range cannot wrap.
  for (uint64_t v = AEnumStart;; ++v) {
    Add(v, ADescription);
    if (v == AEnumEnd) break;
  }
}

std::string_view TN2kEnumDescriptions::DescriptionView(uint64_t AEnumKey) const {
  // A node of the map keeps its place when the map grows, so the view stays valid.
  if (AEnumKey < SmallKeys) {
    const std::string* text = AEnumKey < FSmall.size() ? FSmall[AEnumKey] : nullptr;
    return text ? std::string_view(*text) : N2kEnumUnknownText;
  }
  auto it = Descriptions.find(AEnumKey);
  return it != Descriptions.end() ? std::string_view(it->second) : N2kEnumUnknownText;
}

bool TN2kEnumDescriptions::HasKey(uint64_t AEnumKey) const {
  if (AEnumKey < SmallKeys) return AEnumKey < FSmall.size() && FSmall[AEnumKey];
  return Descriptions.count(AEnumKey) != 0;
}

size_t TN2kEnumDescriptions::Count() const {
  return Descriptions.size();
}

namespace {

// Not through the virtual SortedKeys: a derived class that guards the map calls GetAsStrings under its
// lock already.
std::vector<uint64_t> SortedKeysOf(const std::unordered_map<uint64_t, std::string>& descriptions) {
  std::vector<uint64_t> keys;
  keys.reserve(descriptions.size());
  for (const auto& [key, text] : descriptions) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace

std::vector<uint64_t> TN2kEnumDescriptions::SortedKeys() const {
  return SortedKeysOf(Descriptions);
}

std::vector<uint64_t> TN2kEnumDescriptions::GetAsStrings(std::vector<std::string>* Strings, bool AddKey) const {
  if (Strings == nullptr) return {};
  std::vector<uint64_t> keys = SortedKeysOf(Descriptions);
  Strings->reserve(Strings->size() + keys.size());
  for (uint64_t key : keys) {
    const std::string& text = Descriptions.at(key);
    if (AddKey) {
      char prefix[32];
      std::snprintf(prefix, sizeof prefix, "%5lld, ", static_cast<long long>(key));
      Strings->push_back(prefix + text);
    } else {
      Strings->push_back(text);
    }
  }
  return keys;
}

}  // namespace tidewell
