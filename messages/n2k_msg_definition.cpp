#include "messages/n2k_msg_definition.h"

#include <atomic>

namespace tidewell {

namespace {

std::atomic<TN2kDefinitionFinder> InstalledFinder{nullptr};

}  // namespace

void SetN2kDefinitionFinder(TN2kDefinitionFinder Finder) {
  InstalledFinder.store(Finder, std::memory_order_release);
}

std::unique_ptr<IN2kMsgDefinition> FindN2kMsgDefinition(const TN2kDefinitionRequest& Request) {
  const TN2kDefinitionFinder finder = InstalledFinder.load(std::memory_order_acquire);
  return finder ? finder(Request) : nullptr;
}

}  // namespace tidewell
