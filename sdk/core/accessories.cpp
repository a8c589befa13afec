#include "sdk/core/accessories.h"

namespace orvex {

const char* LensName(uint16_t) { return nullptr; }

bool ConnectGuider() { return false; }
void DisconnectGuider() {}
int SendGuidePulse(unsigned, unsigned) { return 0; }
bool IsGuidePulseRunning() { return false; }

}  // namespace orvex
