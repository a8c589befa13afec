#pragma once

#include "sdk/base/options.h"

namespace orvex {

/// Gives every network camera opened from now on the most patience that the library allows, for a busy computer.
/// The command channel's time-out is an option of each open camera and of the options file, not a library-wide one
/// that `Orvex_put_Option` takes without a camera, so it is set where those both read it from.
inline void AllowTheMostTimeForAnswers() {
  SetLiveOption<uint16_t>(&SdkOptions::gvcpTimeout, 150);
  SetLiveOption<uint16_t>(&SdkOptions::gvcpRetry, 16);
}

}  // namespace orvex
