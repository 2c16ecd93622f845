/*
 * Holds the process-wide lookup for message definitions and runs the slot that owns the result.
 * Find and CopyFrom first empty the slot, then fill it in its own bytes or from the heap. FInPlace
 * records which, so that Reset ends the definition the matching way.
 */
#include "messages/n2k_msg_definition.h"

#include <atomic>

namespace tidewell {

namespace {

std::atomic<TN2kDefinitionFinder> InstalledFinder{nullptr};
std::atomic<TN2kDefinitionPlacer> InstalledPlacer{nullptr};

}  // namespace

void SetN2kDefinitionFinder(TN2kDefinitionFinder Finder) {
  // Find asks a placer first, so one left installed would hide the new finder.
  InstalledPlacer.store(nullptr, std::memory_order_release);
  InstalledFinder.store(Finder, std::memory_order_release);
}

void SetN2kDefinitionPlacer(TN2kDefinitionPlacer Placer) {
  InstalledFinder.store(nullptr, std::memory_order_release);
  InstalledPlacer.store(Placer, std::memory_order_release);
}

void TN2kDefinitionSlot::Reset() noexcept {
  IN2kMsgDefinition* d = FDefinition;
  if (!d) return;
  FDefinition = nullptr;
  if (FInPlace)
    d->~IN2kMsgDefinition();
  else
    delete d;
  FInPlace = false;
}

void TN2kDefinitionSlot::Find(const TN2kDefinitionRequest& Request) {
  Reset();
  if (const TN2kDefinitionPlacer placer = InstalledPlacer.load(std::memory_order_acquire)) {
    FDefinition = placer(Request, FPlace, sizeof FPlace);
    FInPlace = FDefinition != nullptr;
    return;
  }
  if (const TN2kDefinitionFinder finder = InstalledFinder.load(std::memory_order_acquire))
    FDefinition = finder(Request).release();
}

void TN2kDefinitionSlot::CopyFrom(const IN2kMsgDefinition& Source, const std::vector<uint8_t>& Body) {
  // Source must not be this slot's own definition, as Reset destroys it before the copy is made.
  Reset();
  if (IN2kMsgDefinition* d = Source.CopyInto(Body, FPlace, sizeof FPlace)) {
    FDefinition = d;
    FInPlace = true;
    return;
  }
  FDefinition = Source.CopyFor(Body).release();
}

}  // namespace tidewell
