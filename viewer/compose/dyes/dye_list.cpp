#include "viewer/compose/dyes/dye_list.h"

#include <QFile>
#include <QStringConverter>
#include <algorithm>
#include <cctype>

#include "viewer/base/paths.h"
#include "viewer/calibration/digest_file.h"

namespace skylarq {
namespace {

// The header line is read with its line end into 500 bytes that end in a NUL, as the list has always been read.
constexpr int kMostHeaderBytes = 498;
// Far more than any list of dyes takes: a larger file is refused unread.
constexpr qint64 kMostFileBytes = qint64{1} << 20;
constexpr int kDyeNumbers = 5;
constexpr const char* kExtension = ".dye";
constexpr const char* kTerminator = "-1\t-1\t-1\t-1\t-1";

QString DecodeName(QByteArrayView bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes);
}

/// Five whole numbers, each after any white space, then the name after any more: tabs part them as the list is
/// written, but a line edited by hand may use spaces. Nothing when the line is not one.
std::optional<std::pair<std::array<int, kDyeNumbers>, QByteArrayView>> SplitLine(QByteArrayView line) {
  qsizetype at = 0;
  const auto skipSpace = [&] {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
  };
  std::array<int, kDyeNumbers> numbers{};
  for (int& number : numbers) {
    skipSpace();
    const qsizetype begin = at;
    if (at < line.size() && (line[at] == '-' || line[at] == '+')) ++at;
    const qsizetype digits = at;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
    if (at == digits) return std::nullopt;
    bool ok = false;
    number = line.sliced(begin, at - begin).toInt(&ok);
    if (!ok) return std::nullopt;
  }
  skipSpace();
  return std::pair{numbers, line.sliced(at)};
}

bool InRange(int wavelength) { return wavelength >= kLeastWavelength && wavelength <= kMostWavelength; }

LoadedDyeList LoadFrom(const QString& path, DyeSource source) {
  const std::optional<QByteArray> bytes = path.isEmpty() ? std::nullopt : ReadWholeFile(path, kMostFileBytes);
  if (!bytes) return {};
  return {ParseDyeList(*bytes), source, path};
}

}  // namespace

bool IsValidDyeName(const QString& name) {
  const qsizetype bytes = name.toUtf8().size();
  return bytes >= 1 && bytes <= kMostDyeNameBytes && !name.contains('\n') && !name.contains('\r');
}

DyeList ParseDyeList(QByteArrayView bytes) {
  DyeList list;
  std::vector<QByteArrayView> lines;
  for (qsizetype start = 0; start <= bytes.size();) {
    const qsizetype end = bytes.indexOf('\n', start);
    const qsizetype stop = end < 0 ? bytes.size() : end;
    lines.push_back(bytes.sliced(start, stop - start));
    start = stop + 1;
  }
  for (size_t index = 0; index < lines.size(); ++index) {
    QByteArrayView line = lines[index];
    if (line.endsWith('\r')) line.chop(1);
    if (index == 0) {
      list.header = line.first(std::min<qsizetype>(line.size(), kMostHeaderBytes)).toByteArray();
      continue;
    }
    if (line.trimmed().isEmpty()) continue;
    const auto split = SplitLine(line);
    if (split && split->first == std::array<int, kDyeNumbers>{-1, -1, -1, -1, -1}) break;
    const int lineNumber = static_cast<int>(index) + 1;
    if (!split) {
      list.damagedLines.push_back(lineNumber);
      continue;
    }
    const auto& [numbers, nameBytes] = *split;
    const bool colourMissing = std::any_of(numbers.begin() + 2, numbers.end(), [](int n) { return n == -1; });
    // The name is judged as it will be written: a Latin-1 name grows in UTF-8, and one that no longer fits would be
    // left out of the next save. As a damaged line it is set aside instead.
    const QString name = DecodeName(nameBytes);
    if (colourMissing || numbers[0] == -1 || numbers[1] == -1 || !IsValidDyeName(name)) {
      list.damagedLines.push_back(lineNumber);
      continue;
    }
    const DyeEntry dye{.excitation = numbers[1],
                       .emission = numbers[0],
                       .colour = MakeDyeColour(numbers[2], numbers[3], numbers[4]),
                       .name = name};
    if (!InRange(dye.excitation) || !InRange(dye.emission)) {
      list.damagedLines.push_back(lineNumber);
      list.outOfRange.push_back(dye);
      continue;
    }
    list.dyes.push_back(dye);
  }
  return list;
}

QByteArray SerializeDyeList(const DyeList& list) {
  std::vector<const DyeEntry*> sorted;
  for (const DyeEntry& dye : list.dyes) {
    if (IsValidDyeName(dye.name)) sorted.push_back(&dye);
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const DyeEntry* a, const DyeEntry* b) {
    return QString::compare(a->name, b->name, Qt::CaseInsensitive) < 0;
  });
  QByteArray bytes = list.header + "\r\n";
  for (const DyeEntry* dye : sorted) {
    bytes += QByteArray::number(dye->emission) + '\t' + QByteArray::number(dye->excitation) + '\t' +
             QByteArray::number(DyeRed(dye->colour)) + '\t' + QByteArray::number(DyeGreen(dye->colour)) + '\t' +
             QByteArray::number(DyeBlue(dye->colour)) + '\t' + dye->name.toUtf8() + "\r\n";
  }
  return bytes + kTerminator;
}

LoadedDyeList LoadShippedDyeList() { return LoadFrom(FindExeSiblingFile(kExtension), DyeSource::Shipped); }

LoadedDyeList LoadDyeList() {
  LoadedDyeList user = LoadFrom(SettingsFilePath(kExtension), DyeSource::User);
  return user.source == DyeSource::User ? user : LoadShippedDyeList();
}

bool SaveDyeList(LoadedDyeList& loaded, const DyeList& list) {
  const QString path = SettingsFilePath(kExtension);
  if (path.isEmpty()) return false;
  if (loaded.source == DyeSource::User && !loaded.list.damagedLines.empty() && loaded.path == path) {
    if (SetAsideDamagedFile(path).isEmpty()) return false;
    loaded.list.damagedLines.clear();
  }
  return WriteFileAtomically(path, SerializeDyeList(list));
}

bool DyeListExists() { return SettingsFileExists(kExtension) || QFile::exists(FindExeSiblingFile(kExtension)); }

std::map<DyeColour, QString> LoadDyeNames() {
  std::map<DyeColour, QString> names;
  for (const DyeEntry& dye : LoadDyeList().list.dyes) names.emplace(dye.colour, dye.name);
  return names;
}

}  // namespace skylarq
