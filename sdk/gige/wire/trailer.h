#pragma once

#include "include/orvex/orvex.h"
#include "sdk/gige/wire/discovery_record.h"

namespace orvex::gige {

/// The values of `TrailerField::id`.
enum TrailerId : uint16_t {
  kTrailerSequence,
  kTrailerTimestamp,
  kTrailerExpoTime,
  kTrailerExpoGain,
  kTrailerValueD,
  kTrailerValueA,
  kTrailerLuminance,
  kTrailerFocusValue,
  kTrailerMeanY,
  kTrailerPeakY,
  kTrailerCounterB,
  kTrailerCounterA,
  kTrailerCounterC,
  kTrailerGps,
};

/// The bytes of a plain number; 0 for the GPS block and for unknown ids.
size_t TrailerWidth(uint16_t id);

/// Decodes the values at the end of `frame`, which is samples and trailer. One that lies outside of it is skipped.
void read_trailer(FrameInfoExt& info, const DiscoveryRecord& camera, ByteSpan frame);

}  // namespace orvex::gige
