#pragma once

// Tests that check our output with an independent peer (a Python module, node and the npm peers, gpsd, ...)
// skip with a message on a developer's machine without the peer. On CI (CI=true) the set-up installs every
// peer, so a missing one is a failure: CI must never pass without the checks it claims.

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace tidewell::test {

inline bool PeersRequired() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace tidewell::test

// Use as a statement in a test body or a fixture's SetUp: TW_PEER_MISSING() << "gpsd is not installed";
// It returns from the function: a skip on a developer's machine, a fatal failure with CI=true.
#define TW_PEER_MISSING()                                                                                   \
  return ::testing::internal::AssertHelper(::tidewell::test::PeersRequired()                               \
                                               ? ::testing::TestPartResult::kFatalFailure                  \
                                               : ::testing::TestPartResult::kSkip,                         \
                                           __FILE__, __LINE__, "independent peer missing") = ::testing::Message()
