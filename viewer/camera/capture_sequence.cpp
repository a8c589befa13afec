/*
 * Works out, checks and stores sequences of exposure, gain and delay steps. EffectiveStep resolves
 * inherited values, and SequencerOptions turns them into option pairs. Saving goes through
 * SerializeSequences into the settings store; loading goes back through ParseSequenceSteps, which
 * checks tag and digest before a Cursor walks the body. Writer and parser share one layout, so a
 * change to the field order must be made in both.
 */
#include "viewer/camera/capture_sequence.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <array>

#include "viewer/base/settings_store.h"
#include "viewer/base/utf16le.h"

namespace skylarq::camera {
namespace {

/// {C38CB8B0-C447-4AF7-8154-689C4EFD0F61} as it lies in memory.
constexpr std::array<uint8_t, 16> kKind{0xB0, 0xB8, 0x8C, 0xC3, 0x47, 0xC4, 0xF7, 0x4A,
                                        0x81, 0x54, 0x68, 0x9C, 0x4E, 0xFD, 0x0F, 0x61};
constexpr qsizetype kDigestOffset = 16;
constexpr qsizetype kDigestSize = 16;
constexpr qsizetype kBodyOffset = kDigestOffset + kDigestSize;
const QString kSavedKey = QStringLiteral("Sequencer/save");

// Fixes the byte order to little-endian whatever the host uses, to match Cursor::U32.
void AppendU32(QByteArray& bytes, uint32_t value) {
  std::array<char, sizeof(uint32_t)> field{};
  qToLittleEndian(value, field.data());
  bytes.append(field.data(), field.size());
}

/// Reads forward through a block and stops for good at the first field that would pass its end.
class Cursor {
 public:
  // Only a reference to the bytes is kept, so the block must outlive the cursor.
  explicit Cursor(const QByteArray& bytes, qsizetype at) : bytes_(bytes), at_(at) {}

  bool U32(uint32_t& value) {
    // Comparing with the bytes left, rather than adding to at_, cannot overflow; a failed read
    // moves nothing.
    if (bytes_.size() - at_ < qsizetype{sizeof(uint32_t)}) return false;
    value = qFromLittleEndian<uint32_t>(bytes_.constData() + at_);
    at_ += sizeof(uint32_t);
    return true;
  }
  bool Text(uint32_t units, QString& text) {
    // The length counts UTF-16 units of two bytes, so 10 bytes left admit at most 5 units.
    // Dividing the remainder avoids doubling an unchecked 32-bit count.
    if (units > static_cast<uint64_t>(bytes_.size() - at_) / 2) return false;
    QString read(static_cast<qsizetype>(units), Qt::Uninitialized);
    for (uint32_t index = 0; index < units; ++index) {
      read[index] = QChar(qFromLittleEndian<uint16_t>(bytes_.constData() + at_ + 2 * qsizetype{index}));
    }
    at_ += 2 * qsizetype{units};
    // Assigned only after a complete read, so a refused length leaves the caller's string as it
    // was.
    text = std::move(read);
    return true;
  }

 private:
  const QByteArray& bytes_;
  qsizetype at_;
};

// Hashes only what follows the tag and the digest, so the placeholder in the digest field has no
// effect. The block must hold at least kBodyOffset bytes, which both callers ensure.
QByteArray Digest(const QByteArray& block) {
  return QCryptographicHash::hash(QByteArrayView(block).sliced(kBodyOffset), QCryptographicHash::Md5);
}

}  // namespace

SequenceStep EffectiveStep(const std::vector<SequenceStep>& steps, size_t index) {
  SequenceStep effective{};
  for (size_t at = 0; at <= index && at < steps.size(); ++at) {
    if (steps[at].exposureUs) effective.exposureUs = steps[at].exposureUs;
    if (steps[at].gain) effective.gain = steps[at].gain;
  }
  // The delay is not inherited: zero here means no wait. With exposures 100, 0, 300, index 1
  // yields exposure 100 but its own delay.
  if (index < steps.size()) effective.delayMs = steps[index].delayMs;
  return effective;
}

std::vector<std::pair<unsigned, unsigned>> SequencerOptions(const std::vector<SequenceStep>& steps, bool gain) {
  constexpr unsigned kCount = 52, kExposure = 0x01000000, kGain = 0x02000000;
  std::vector<std::pair<unsigned, unsigned>> options{{kCount, static_cast<unsigned>(steps.size())}};
  for (size_t index = 1; index < steps.size(); ++index) {
    const SequenceStep step = EffectiveStep(steps, index);
    // The high byte selects the value and the low bits carry the step. Exposures 100, 0, 300
    // without gain give (52, 3), (0x01000001, 100), (0x01000002, 300); inherited values are
    // written out, so no zero stands for "as before".
    options.emplace_back(kExposure | static_cast<unsigned>(index), step.exposureUs);
    if (gain) options.emplace_back(kGain | static_cast<unsigned>(index), step.gain);
  }
  return options;
}

std::optional<SequenceRefusal> CheckSequence(SequenceMode mode, const std::vector<SequenceStep>& steps,
                                             const SequenceLimits& limits) {
  using Field = SequenceRefusal::Field;
  // The length limit applies even when the mode is Off; past this point the mode matters only for
  // an empty list.
  if (steps.size() > kMaxSequenceSteps) return SequenceRefusal{0, Field::Count, "ids_outofrange"};
  if (steps.empty()) {
    if (mode == SequenceMode::Off) return std::nullopt;
    return SequenceRefusal{0, Field::Count, "ids_inputv"};
  }
  const bool gain = limits.maxGain != 0;
  // Starts at 1 because the values of step 0 are not checked, so a sequence of one step passes.
  for (size_t index = 1; index < steps.size(); ++index) {
    const SequenceStep& step = steps[index];
    if (step.exposureUs != 0 && (step.exposureUs < limits.minExposureUs || step.exposureUs > limits.maxExposureUs)) {
      return SequenceRefusal{index, Field::Exposure, "ids_outofrange"};
    }
    // Later steps may leave a zero and inherit, but step 1 has only the unchecked step 0 before
    // it.
    if (index == 1 && step.exposureUs == 0) return SequenceRefusal{index, Field::Exposure, "ids_exptimeempty"};
    if (!gain) continue;
    if (step.gain != 0 && (step.gain < limits.minGain || step.gain > limits.maxGain)) {
      return SequenceRefusal{index, Field::Gain, "ids_outofrange"};
    }
    if (index == 1 && step.gain == 0) return SequenceRefusal{index, Field::Gain, "ids_inputv"};
  }
  return std::nullopt;
}

QByteArray SerializeSequences(const std::vector<CaptureSequence>& sequences) {
  QByteArray block(reinterpret_cast<const char*>(kKind.data()), kKind.size());
  block.append(kDigestSize, '\0');  // filled once the body is complete
  AppendU32(block, static_cast<uint32_t>(sequences.size()));
  for (const CaptureSequence& sequence : sequences) {
    // The count is in UTF-16 units, not bytes, as Cursor::Text expects.
    AppendU32(block, static_cast<uint32_t>(sequence.name.size()));
    block.append(Utf16LeBytes(sequence.name));
    AppendU32(block, static_cast<uint32_t>(sequence.steps.size()));
    for (const SequenceStep& step : sequence.steps) {
      AppendU32(block, step.exposureUs);
      AppendU32(block, step.gain);
      AppendU32(block, step.delayMs);
    }
  }
  // The replacement is as long as the placeholder, so the body stays at kBodyOffset.
  block.replace(kDigestOffset, kDigestSize, Digest(block));
  return block;
}

std::vector<CaptureSequence> ParseSequenceSteps(const QByteArray& block) {
  // The smallest block is 36 bytes: 16 of tag, 16 of digest and 4 of count. This check must come
  // first, since Digest slices at kBodyOffset and the count is read below without testing the
  // result.
  if (block.size() <= kBodyOffset + qsizetype{sizeof(uint32_t)} - 1) return {};
  if (!block.startsWith(QByteArrayView(reinterpret_cast<const char*>(kKind.data()), kKind.size()))) return {};
  if (block.mid(kDigestOffset, kDigestSize) != Digest(block)) return {};
  Cursor cursor(block, kBodyOffset);
  uint32_t count = 0;
  cursor.U32(count);
  // Each sequence takes at least its two counts; a count beyond that is a lie that must not size the list.
  const auto room =
      static_cast<uint64_t>(block.size() - kBodyOffset - qsizetype{sizeof(uint32_t)}) / (2 * sizeof(uint32_t));
  // A body with 20 bytes after the count has room for 2 sequences, so a count of 1000 creates 2
  // entries.
  std::vector<CaptureSequence> sequences(std::min<uint64_t>(count, room));
  for (CaptureSequence& sequence : sequences) {
    uint32_t units = 0, steps = 0;
    if (!cursor.U32(units) || !cursor.Text(units, sequence.name) || !cursor.U32(steps)) break;
    bool whole = true;
    // The step count is not used to reserve memory; an excessive one merely ends the loop at the
    // first incomplete step, which is dropped.
    for (uint32_t index = 0; index < steps && whole; ++index) {
      SequenceStep step;
      whole = cursor.U32(step.exposureUs) && cursor.U32(step.gain) && cursor.U32(step.delayMs);
      if (whole) sequence.steps.push_back(step);
    }
    if (!whole) break;
  }
  return sequences;
}

std::vector<CaptureSequence> LoadSavedSequences() {
  const QVariant stored = SettingsStore::Current().Value(kSavedKey);
  if (!stored.isValid()) return {};
  return ParseSequenceSteps(stored.toByteArray());
}

void StoreSavedSequences(const std::vector<CaptureSequence>& sequences) {
  SettingsStore::Current().SetValue(kSavedKey, SerializeSequences(sequences));
}

std::vector<SequenceStep> LoadCurrentSequence(const QString& model) {
  const QVariant stored = SettingsStore::Current().Value(QStringLiteral("Sequencer/") + model);
  if (!stored.isValid()) return {};
  const QByteArray block = stored.toByteArray();
  // Also catches the empty array that StoreCurrentSequence writes for no steps.
  if (block.size() <= kBodyOffset) return {};
  std::vector<CaptureSequence> read = ParseSequenceSteps(block);
  // A current sequence is stored as a list of exactly one, so any other number is treated as
  // nothing stored.
  if (read.size() != 1) return {};
  return std::move(read.front().steps);
}

void StoreCurrentSequence(const QString& model, const std::vector<SequenceStep>& steps) {
  SettingsStore::Current().SetValue(QStringLiteral("Sequencer/") + model,
                                    steps.empty() ? QByteArray() : SerializeSequences({{{}, steps}}));
}

}  // namespace skylarq::camera
