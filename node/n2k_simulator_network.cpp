/*
 * Shares one process-wide pointer between threads through an atomic, without a mutex.
 */
#include "node/n2k_simulator_network.h"

#include <atomic>

namespace tidewell {

namespace {
std::atomic<IN2kSimulatorNetwork*> gNetwork{nullptr};
}

// The replaced object is not deleted here.
void SetN2kSimulatorNetwork(IN2kSimulatorNetwork* Network) { gNetwork.store(Network); }

IN2kSimulatorNetwork* N2kSimulatorNetwork() { return gNetwork.load(); }

}  // namespace tidewell
