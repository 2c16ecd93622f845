/*
 * Maps upper-cased name-and-type keys to byte spans in one process-wide table; registering,
 * finding and removing build the key alike and hold the same mutex.
 */
#include "platform/resources.h"

#include <map>
#include <mutex>
#include <string>

namespace tidewell {

namespace {

std::string KeyOf(std::string_view name, std::string_view type = {}) {
  std::string key(type);
  // The separator keeps type "PNG" with name "A" apart from the untyped name "PNGA"; an empty type
  // leaves the name alone as key.
  if (!type.empty()) key.push_back('\x1F');
  key.append(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

struct Registry {
  std::mutex lock;
  std::map<std::string, std::span<const uint8_t>, std::less<>> blobs;
};

Registry& Resources() {
  // Built on the first call, so registrations made during static initialisation find it ready.
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterResource(std::string_view name, std::span<const uint8_t> bytes) {
  RegisterResource(name, {}, bytes);
}

void RegisterResource(std::string_view name, std::string_view type, std::span<const uint8_t> bytes) {
  auto& r = Resources();
  std::lock_guard guard(r.lock);
  r.blobs[KeyOf(name, type)] = bytes;
}

std::optional<std::span<const uint8_t>> FindResource(std::string_view name) {
  return FindResource(name, {});
}

std::optional<std::span<const uint8_t>> FindResource(std::string_view name, std::string_view type) {
  auto& r = Resources();
  std::lock_guard guard(r.lock);
  auto it = r.blobs.find(KeyOf(name, type));
  if (it == r.blobs.end()) return std::nullopt;
  // Copies the span, not its bytes, so the result outlasts the lock and a later erase.
  return it->second;
}

void UnregisterResource(std::string_view name, std::string_view type) {
  auto& r = Resources();
  std::lock_guard guard(r.lock);
  r.blobs.erase(KeyOf(name, type));
}

}  // namespace tidewell
