#pragma once

namespace orvex::sim {

/// The adapter that simulated cameras are behind.
inline constexpr char kAdapterName[] = "orvex0";

/// Runs this program again in user, network and mount namespaces of its own, and returns only there, once the adapter
/// is up. Nothing that is sent from then on can reach a real network. Throws on failure.
void EnterPrivateNetwork(char** arguments);

}  // namespace orvex::sim
