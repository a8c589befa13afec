#pragma once

#include <cmath>
#include <optional>

#include "sim/camera/profile.h"

// The small rules that families put their `decode` together from.

namespace orvex::sim {

/// A sensor behind the ports keeps its standby switch in the first register of the first one.
inline bool IsOutOfStandby(const Registers& registers) { return registers.Port(kRegFirstSensorPort, 0) == 0; }

inline Encoding ByteOrWord(const Registers& registers) {
  return registers[kRegDeepSamples] != 0 ? Encoding::Word : Encoding::Byte;
}

inline double GainOfTenthsDb(uint32_t tenths) { return std::pow(10, tenths / 200.0); }

inline double TicksToUs(uint64_t ticks, double ticksPerUs) { return static_cast<double>(ticks) / ticksPerUs; }

/// The period that the board's frame timer is set to.
inline double LoopPeriodUs(const Registers& registers, double ticksPerUs) {
  return TicksToUs(registers.Join({kRegPeriodHigh, kRegPeriodLow}), ticksPerUs);
}

struct SequencerStep {
  uint32_t exposureTicks = 0;
  uint16_t gainWord = 0;
};

/// The sequencer's step for this frame; none while it is off.
inline std::optional<uint16_t> StepIndexOf(const Registers& registers, uint32_t frame) {
  if (registers[kRegSequencerOn] == 0) return std::nullopt;
  return static_cast<uint16_t>(frame % (registers[kRegSequencerLastStep] + 1U));
}

/// What that step holds, on a board that keeps it at the usual addresses.
inline std::optional<SequencerStep> StepOf(const Registers& registers, uint32_t frame) {
  const auto step = StepIndexOf(registers, frame);
  if (!step) return std::nullopt;
  return SequencerStep{static_cast<uint32_t>(registers.JoinStep(*step, {kRegStepExposureHigh, kRegStepExposureLow})),
                       registers.Step(*step, kRegStepGain)};
}

}  // namespace orvex::sim
