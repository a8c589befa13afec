/*
 * Keeps the table of named magnifications, reads and writes its file, and works out a resolution
 * from a measured length. Used entries stand together at the front, and the first empty name ends
 * them; Count, IndexOf and the editing methods all rely on that. The selection is an index into
 * the same table, so whatever moves entries must move it too. Files carry no version:
 * ReadMagnificationFile tells the layouts apart by their exact size, and changes the caller's
 * table only once everything has been read.
 */
#include "viewer/calibration/magnification.h"

#include <QRegularExpression>
#include <QtEndian>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "viewer/calibration/units.h"

namespace skylarq {

namespace {

struct Layout {
  qsizetype fileSize;
  int records;
  int nameBytes;
  enum class Resolution { Double, Int32 } resolution;
  bool hasUnit;
  bool ansiName;
  bool zeroFirst;   ///< the table is emptied before the records are copied
  bool allRecords;  ///< every record is copied, not only the leading named ones
};

constexpr int kRecordSize = 104;

// Each size is the records plus 4 bytes of current index and 16 of digest: 1024 * 104 + 20 =
// 106516 for the first, and 20 * 36 + 20 = 740 for the last.
constexpr std::array<Layout, 4> kLayouts{{
    {106'516, 1024, 64, Layout::Resolution::Double, true, false, true, true},
    {73'748, 1024, 64, Layout::Resolution::Double, false, false, true, true},
    {69'652, 1024, 64, Layout::Resolution::Int32, false, false, false, false},
    {740, 20, 32, Layout::Resolution::Int32, false, true, false, false},
}};

int ResolutionSize(const Layout& layout) {
  return static_cast<int>(layout.resolution == Layout::Resolution::Double ? sizeof(double) : sizeof(int32_t));
}

// For the first layout this is 64 + 8 + 32 = 104 bytes.
int RecordSize(const Layout& layout) {
  return layout.nameBytes + ResolutionSize(layout) + (layout.hasUnit ? 2 * kMagnificationUnitUnits : 0);
}

QString ReadAnsiName(QByteArrayView field) {
  const qsizetype end = field.indexOf('\0');
  // Bounded by the field: a name without its terminator keeps all but the last byte.
  return QString::fromLocal8Bit(field.first(end >= 0 ? end : field.size() - 1));
}

}  // namespace

// Stops at the first empty name, so an entry behind a gap does not count.
int MagnificationTable::Count() const {
  int count = 0;
  while (count < kMagnificationCount && !entries[count].name.isEmpty()) ++count;
  return count;
}

// Tests the name as well as the range, because the index may point at a free entry, as after the
// last magnification is removed.
const MagnificationEntry* MagnificationTable::Current() const {
  return current >= 0 && current < kMagnificationCount && !entries[current].name.isEmpty() ? &entries[current]
                                                                                           : nullptr;
}

void MagnificationTable::SetCurrent(int index) {
  current = index >= 0 && index < kMagnificationCount && !entries[index].name.isEmpty() ? index : -1;
}

int MagnificationTable::IndexOf(const QString& name) const {
  for (int i = 0; i < kMagnificationCount && !entries[i].name.isEmpty(); ++i) {
    if (entries[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

// Puts the entry in the first free place and selects it. A full table is left unchanged.
bool MagnificationTable::Add(const MagnificationEntry& entry) {
  const int index = Count();
  if (index == kMagnificationCount) return false;
  entries[index] = entry;
  entries[index].name = entry.name.left(kMaxMagnificationName);
  // One unit less than the field, leaving room for the terminator that WriteFixedUtf16 puts behind
  // it.
  entries[index].unit = entry.unit.left(kMagnificationUnitUnits - 1);
  current = index;
  return true;
}

void MagnificationTable::Remove(int index) {
  const int count = Count();
  if (index < 0 || index >= count) return;
  if (index == count - 1) {
    // The last one keeps its resolution, as a free entry did before.
    entries[index].name.clear();
    entries[index].unit.clear();
  } else {
    // Shifts the whole array down, free entries included, so that no gap opens before the end of
    // the used ones.
    for (int i = index; i + 1 < kMagnificationCount; ++i) entries[i] = entries[i + 1];
    entries[kMagnificationCount - 1].name.clear();
    entries[kMagnificationCount - 1].unit.clear();
  }
  // The magnification in use stays the same one when an entry before it goes.
  if (index < current) --current;
  // When the selected entry itself went, the index now names the one that moved into its place, or
  // is brought back to the new last one.
  ClampCurrent();
}

void MagnificationTable::Swap(int first, int second) {
  const int count = Count();
  if (first < 0 || first >= count || second < 0 || second >= count) return;
  std::swap(entries[first], entries[second]);
  // The selection follows its magnification to the new place.
  if (current == first) {
    current = second;
  } else if (current == second) {
    current = first;
  }
}

void MagnificationTable::ClampCurrent() {
  const int count = Count();
  // An empty table leaves the index as it is; Current then finds no name there.
  if (count == 0) return;
  if (current < 0) current = -1;
  if (current >= count) current = count - 1;
}

QByteArray WriteMagnificationFile(const MagnificationTable& table, int current) {
  DigestWriter file;
  // Free entries are written too, since the reader knows the layout by the size of the file.
  for (const MagnificationEntry& entry : table.entries) {
    file.Put(WriteFixedUtf16(entry.name, kMagnificationNameUnits));
    file.PutDouble(entry.resolution);
    file.Put(WriteFixedUtf16(entry.unit, kMagnificationUnitUnits));
  }
  file.PutInt32(current);
  return file.Finish();
}

DigestFileStatus ReadMagnificationFile(QByteArrayView bytes, MagnificationTable& table) {
  static_assert(kRecordSize == 2 * kMagnificationNameUnits + sizeof(double) + 2 * kMagnificationUnitUnits);
  for (const Layout& layout : kLayouts) {
    if (bytes.size() != layout.fileSize) continue;
    const int recordSize = RecordSize(layout);
    DigestReader file(bytes);
    const auto records = file.Take(qsizetype{layout.records} * recordSize);
    const auto index = file.TakeInt32();
    // The digest covers the records and the index, both hashed by their reads above. A mismatch
    // moves on to the next layout and in the end reports damage.
    if (!records || !index || !file.TakeDigest() || !file.AtEnd()) continue;

    // Works on a copy, so a layout that does not empty the table first keeps the caller's entries
    // beyond those it fills.
    MagnificationTable result = table;
    if (layout.zeroFirst) result.entries = {};
    for (int i = 0; i < layout.records; ++i) {
      const QByteArrayView record = records->sliced(qsizetype{i} * recordSize, recordSize);
      const QByteArrayView nameField = record.first(layout.nameBytes);
      const QString name = layout.ansiName ? ReadAnsiName(nameField) : ReadFixedUtf16(nameField);
      // The layouts without allRecords end at their first empty name; the others copy free records
      // as well, with their resolutions.
      if (name.isEmpty() && !layout.allRecords) break;
      const char* value = record.data() + layout.nameBytes;
      MagnificationEntry entry{.name = name};
      entry.resolution = layout.resolution == Layout::Resolution::Double
                             ? std::bit_cast<double>(qFromLittleEndian<uint64_t>(value))
                             : qFromLittleEndian<int32_t>(value);
      if (layout.hasUnit) {
        entry.unit =
            ReadFixedUtf16(record.sliced(layout.nameBytes + ResolutionSize(layout), 2 * kMagnificationUnitUnits));
      }
      result.entries[i] = std::move(entry);
    }
    result.current = *index;
    // Brings a stored index into range: 7 with three names becomes 2, and any negative one becomes
    // -1.
    result.ClampCurrent();
    table = std::move(result);
    return DigestFileStatus::Loaded;
  }
  return DigestFileStatus::Damaged;
}

// Gives plain numbers one spelling, so that 10 and 10x both become 10X. Other names are only
// trimmed: 4.5x keeps its small x, as the pattern takes digits and a sign alone.
QString NormalizeMagnificationName(const QString& typed) {
  QString text = typed.trimmed();
  if (text.isEmpty()) return text;
  if (ParseWholeNumber(text)) return text + u'X';
  if (text.size() >= 2 && text.back() == u'x') {
    static const QRegularExpression kWholeNumber(QStringLiteral("^[+-]?\\d+$"));
    const QString number = text.chopped(1);
    if (kWholeNumber.match(number).hasMatch()) return number + u'X';
  }
  return text;
}

// Divides the pixels by the length and multiplies by the unit's ratio: 500 pixels over a length of
// 100 at a ratio of 1000000 give 5000000. On failure the result carries a text key instead.
CalibrationResult ComputeCalibration(double pixels, const QString& lengthText, double unitRatio) {
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  constexpr double kFloatMin = std::numeric_limits<float>::min();
  const std::optional<double> length = ParseWholeNumber(lengthText);
  if (!length) return {};
  if (*length < 0) return {.error = "ids_calibratedlgtoosmall"};
  // A length of zero would make the resolution infinite, hence the other message than for a
  // negative one.
  if (*length == 0) return {.error = "ids_calibratedlgtoobig"};
  const double pixelsPerUnit = pixels / *length;
  // Turns away zero, infinite, subnormal and undefined quotients, so measuring 0 pixels ends here.
  if (!std::isnormal(pixelsPerUnit) || pixelsPerUnit < 0) return {.error = "ids_calibratedlgtoobig"};
  const double resolution = pixelsPerUnit * unitRatio;
  // The result is a double but must lie strictly inside the range of normal positive floats.
  if (resolution >= kFloatMax) return {.error = "ids_calibratedlgtoobig"};
  if (resolution <= kFloatMin) return {.error = "ids_calibratedlgtoosmall"};
  return {.resolution = resolution};
}

}  // namespace skylarq
