#include "messages/nmea0183_msg_header.h"

#include <atomic>

namespace tidewell {

namespace {

// Written while the program starts, read by every receive thread.
std::atomic<TNMEA0183HeaderFinder>& HeaderFinder() {
  static std::atomic<TNMEA0183HeaderFinder> finder{nullptr};
  return finder;
}

}  // namespace

void SetNMEA0183HeaderFinder(TNMEA0183HeaderFinder Finder) {
  HeaderFinder().store(Finder);
}

const INMEA0183MsgHeader* LookupNMEA0183Header(std::string_view AMsg) {
  const TNMEA0183HeaderFinder finder = HeaderFinder().load();
  return finder ? finder(AMsg) : nullptr;
}

}  // namespace tidewell
