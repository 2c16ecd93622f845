/*
 * Keeps one set of creator and loader tables for the process, filled through the Register
 * functions and read through accessors that return references to the live containers. Keyed
 * registrations go through AddUnique, which refuses an empty function or a taken key; filter
 * creators have no key and are appended in call order. Nothing here locks, so registration must be
 * finished before other threads read.
 */
#include "messages/message_registry.h"

#include <stdexcept>

namespace tidewell {

namespace {

// Built on first use: registrations come from the start-up code of several modules.
struct TRegistries {
  std::map<std::string, TMessageCreator> creators;
  std::map<std::string, TMessageCreator> textCreators;
  std::map<std::string, TMessageLoader> loaders;
  std::vector<TMessageFilterCreator> filterCreators;
  std::vector<TMessageFilterJSONCreator> filterJsonCreators;
};

TRegistries& Registries() {
  static TRegistries registries;
  return registries;
}

// The function is tested before the map is touched, and emplace leaves an existing entry as it is,
// so after either exception the earlier registration still stands.
template <typename Map, typename Value>
void AddUnique(Map& map, const std::string& key, Value value, const char* what) {
  if (!value) throw std::invalid_argument(std::string(what) + " \"" + key + "\" has no function");
  if (!map.emplace(key, std::move(value)).second)
    throw std::invalid_argument(std::string(what) + " \"" + key + "\" is already registered");
}

}  // namespace

const std::map<std::string, TMessageCreator>& MessageCreators() {
  return Registries().creators;
}
const std::map<std::string, TMessageCreator>& TextMessageCreators() {
  return Registries().textCreators;
}
const std::map<std::string, TMessageLoader>& MessageLoaders() {
  return Registries().loaders;
}
// A later registration can reallocate the vector, so iterators and element references taken from
// it must not be held across one.
const std::vector<TMessageFilterCreator>& MessageFilterCreators() {
  return Registries().filterCreators;
}
const std::vector<TMessageFilterJSONCreator>& MessageFilterJSONCreators() {
  return Registries().filterJsonCreators;
}

void RegisterMessageCreator(const std::string& tag, TMessageCreator creator) {
  AddUnique(Registries().creators, tag, std::move(creator), "Message creator");
}

void RegisterTextMessageCreator(const std::string& shortType, TMessageCreator creator) {
  AddUnique(Registries().textCreators, shortType, std::move(creator), "Text message creator");
}

void RegisterMessageLoader(const std::string& extension, TMessageLoader loader) {
  AddUnique(Registries().loaders, extension, std::move(loader), "Message loader");
}

// With no key to compare, registering the same creator twice leaves two entries.
void RegisterMessageFilterCreator(TMessageFilterCreator creator) {
  if (!creator) throw std::invalid_argument("Filter creator has no function");
  Registries().filterCreators.push_back(std::move(creator));
}

void RegisterMessageFilterJSONCreator(TMessageFilterJSONCreator creator) {
  if (!creator) throw std::invalid_argument("JSON filter creator has no function");
  Registries().filterJsonCreators.push_back(std::move(creator));
}

}  // namespace tidewell
