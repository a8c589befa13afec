#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace skylarq::camera {

/// One step of a sequence of triggered frames. A zero exposure or gain keeps the one of the step before.
struct SequenceStep {
  uint32_t exposureUs = 0;
  uint32_t gain = 0;
  uint32_t delayMs = 0;  ///< waited before the step's trigger

  bool operator==(const SequenceStep&) const = default;
};

/// Steps under a name; the current sequence of a camera has none.
struct CaptureSequence {
  QString name;
  std::vector<SequenceStep> steps;

  bool operator==(const CaptureSequence&) const = default;
};

/// Off, stepped by the viewer before each software trigger, or stepped by the camera itself.
enum class SequenceMode { Off = 0, Planned = 1, Hardware = 2 };

inline constexpr size_t kMaxSequenceSteps = 255;
inline constexpr size_t kMaxSavedSequences = 32;
inline constexpr int kMaxSequenceNameLength = 255;

/// The exposure and gain that step `index` runs with: its own, or those of the nearest earlier step that has one
/// (0 when none has).
SequenceStep EffectiveStep(const std::vector<SequenceStep>& steps, size_t index);

/// What programs the camera's own sequencer with `steps`: their number, then the exposure and, with `gain`, the
/// gain of every step after the first; the first is the camera's ordinary exposure and gain.
std::vector<std::pair<unsigned, unsigned>> SequencerOptions(const std::vector<SequenceStep>& steps, bool gain);

/// Why a sequence is refused: the step and what is wrong with it.
struct SequenceRefusal {
  size_t step = 0;
  enum class Field { Count, Exposure, Gain } field = Field::Count;
  const char* key = "";  ///< text key of the message

  bool operator==(const SequenceRefusal&) const = default;
};
/// The ranges that a sequence's values must lie in; a zero gain range means that the camera has no gain.
struct SequenceLimits {
  uint32_t minExposureUs = 0;
  uint32_t maxExposureUs = 0;
  uint32_t minGain = 0;
  uint32_t maxGain = 0;
};
/// A sequence that runs needs steps, and its second step needs an exposure and, where there is gain, a gain; every
/// value given lies in its range. The first step stands for what the camera does now.
std::optional<SequenceRefusal> CheckSequence(SequenceMode mode, const std::vector<SequenceStep>& steps,
                                             const SequenceLimits& limits);

/// A list of sequences as the profile keeps it: a kind tag, a digest of the rest, the count and the sequences.
QByteArray SerializeSequences(const std::vector<CaptureSequence>& sequences);
/// The sequences of a block; none when its tag or digest is wrong. A block cut short keeps what came before the cut
/// and leaves the later sequences empty.
std::vector<CaptureSequence> ParseSequenceSteps(const QByteArray& block);

/// The sequences that the user keeps under names.
std::vector<CaptureSequence> LoadSavedSequences();
void StoreSavedSequences(const std::vector<CaptureSequence>& sequences);
/// The steps that a camera model used last; none when nothing readable was stored.
std::vector<SequenceStep> LoadCurrentSequence(const QString& model);
void StoreCurrentSequence(const QString& model, const std::vector<SequenceStep>& steps);

}  // namespace skylarq::camera
