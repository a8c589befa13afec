/*
 * Turns a nosepiece definition into file bytes and back, and builds and reads the serial messages
 * of two vendor protocols. The file is a fixed mark followed by JSON; loading checks both and
 * hands over a definition only when the whole of it decodes. A vendor key selects a protocol, and
 * that protocol decides the bytes of a query or a move and how replies are parsed. Positions count
 * from 0 in the program and from 1 on the wire, so the conversion is made once in each direction.
 * Reply parsing keeps unfinished input between calls, so bytes must be fed in the order they
 * arrive.
 */
#include "viewer/camera/nosepiece.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cstring>
#include <nlohmann/json.hpp>

#include "viewer/base/paths.h"
#include "viewer/calibration/digest_file.h"

namespace skylarq::camera {
namespace {

using Json = nlohmann::json;

/// The mark that opens the file: a GUID in its binary form.
constexpr std::array<uint8_t, 16> kFileMark{0x87, 0x8E, 0x9E, 0x5D, 0x3F, 0x90, 0xD4, 0x41,
                                            0xB8, 0xB8, 0x4F, 0xD6, 0xC2, 0x07, 0x58, 0xC1};
constexpr int kIndent = 4;
constexpr int kHexDigits = 16;

// ProtocolOf matches the first field exactly, so a changed key turns definitions that hold the old
// one into protocol None.
constexpr NosepieceVendor kVendors[] = {
    {"generic", NosepieceProtocol::Binary, "Generic", "通用", "通用"},
    {"yongxin", NosepieceProtocol::Text, "Yongxin", "永新", "永新"},
};

/// The eight bytes of the double in memory order, as two lowercase digits each.
std::string EncodeResolution(double resolution) {
  // The bytes are copied without swapping, so a big-endian build would write files that other
  // machines misread. On little-endian, 1.0 becomes "000000000000f03f".
  static_assert(std::endian::native == std::endian::little, "the file keeps doubles as little-endian bytes");
  std::array<uint8_t, sizeof(double)> bytes{};
  std::memcpy(bytes.data(), &resolution, sizeof resolution);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toHex().toStdString();
}

/// Only a text of exactly sixteen digits is a resolution; any other length is none. A character that is no digit
/// damages the file.
std::optional<double> DecodeResolution(const std::string& text) {
  if (text.size() != kHexDigits) return 0.0;
  // This check must come before fromHex, which skips characters that are no digits: the result
  // would then be shorter than eight bytes and the memcpy below would read past it.
  if (!std::ranges::all_of(text, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
    return std::nullopt;
  }
  const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(text));
  double resolution = 0;
  std::memcpy(&resolution, bytes.constData(), sizeof resolution);
  return resolution;
}

QString Text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

constexpr uint8_t kBinaryHead[] = {0x5A, 0xA5, 0x06};
constexpr uint8_t kBinaryQuery = 0x84;
constexpr uint8_t kBinaryMove = 0x83;
constexpr uint8_t kBinaryAddress[] = {0x10, 0x03, 0x01, 0x00};
/// The reply to a query and to a move: "OK" and the objective from 1.
constexpr char kBinaryReply[] = {'\x5A', '\xA5', '\x03', '\x82', 'O', 'K'};
constexpr int kBinaryChecksumFrom = 2;

// The checksum is the low eight bits of the sum of the bytes from kBinaryChecksumFrom on, which
// leaves out the first two. A query with argument 0 adds 06+84+10+03+01+00+00, giving 9E as the
// last byte.
QByteArray BinaryFrame(uint8_t command, uint8_t argument) {
  QByteArray frame;
  for (const uint8_t byte : kBinaryHead) frame.append(static_cast<char>(byte));
  frame.append(static_cast<char>(command));
  for (const uint8_t byte : kBinaryAddress) frame.append(static_cast<char>(byte));
  frame.append(static_cast<char>(argument));
  uint8_t sum = 0;
  for (int i = kBinaryChecksumFrom; i < frame.size(); ++i) sum = static_cast<uint8_t>(sum + frame[i]);
  frame.append(static_cast<char>(sum));
  return frame;
}

}  // namespace

std::span<const NosepieceVendor> NosepieceVendors() { return kVendors; }

// A language name that QLocale does not recognise falls back to the C locale and so gets the plain
// name. Among Chinese locales the script decides, so "zh_TW" gets the traditional form.
QString NosepieceVendorName(const NosepieceVendor& vendor, const QString& language) {
  const QLocale locale(language);
  if (locale.language() != QLocale::Chinese) return QString::fromUtf8(vendor.name);
  return QString::fromUtf8(locale.script() == QLocale::TraditionalHanScript ? vendor.traditional : vendor.simplified);
}

NosepieceProtocol ProtocolOf(const std::string& vendor) {
  const auto found = std::ranges::find(kVendors, vendor, [](const NosepieceVendor& row) { return row.key; });
  return found == std::end(kVendors) ? NosepieceProtocol::None : found->protocol;
}

// The number is the place in the whole list, not a count of unnamed entries: if only the third
// name is empty, it becomes "#3".
void NameUnnamedPositions(NosepieceDefinition& definition) {
  for (size_t i = 0; i < definition.positions.size(); ++i) {
    if (definition.positions[i].name.isEmpty()) definition.positions[i].name = QStringLiteral("#%1").arg(i + 1);
  }
}

QByteArray EncodeNosepieceFile(const NosepieceDefinition& definition) {
  Json positions = Json::array();
  for (const NosepiecePosition& position : definition.positions) {
    positions.push_back({{"xy", EncodeResolution(position.resolution)},
                         {"name", position.name.toStdString()},
                         {"unit", position.unit.toStdString()}});
  }
  const Json root{{"com", definition.port.toStdString()},
                  {"vendor", definition.vendor},
                  {"electric", definition.electric},
                  {"vec", positions}};
  QByteArray file(reinterpret_cast<const char*>(kFileMark.data()), kFileMark.size());
  file.append(QByteArray::fromStdString(root.dump(kIndent)));
  return file;
}

std::optional<NosepieceDefinition> DecodeNosepieceFile(const QByteArray& file) {
  // A file that holds the mark and nothing after it is refused here too.
  if (file.size() <= static_cast<qsizetype>(kFileMark.size()) ||
      std::memcmp(file.constData(), kFileMark.data(), kFileMark.size()) != 0) {
    return std::nullopt;
  }
  try {
    const Json root = Json::parse(file.begin() + kFileMark.size(), file.end());
    NosepieceDefinition definition;
    definition.port = Text(root.at("com"));
    definition.vendor = root.at("vendor").get<std::string>();
    const auto electric = root.find("electric");
    // A missing or non-boolean value counts as true; only an explicit false turns it off.
    definition.electric = electric == root.end() || !electric->is_boolean() || electric->get<bool>();
    if (!root.at("vec").is_array()) return std::nullopt;
    for (const Json& item : root.at("vec")) {
      const std::optional<double> resolution = DecodeResolution(item.at("xy").get<std::string>());
      if (!resolution) return std::nullopt;
      NosepiecePosition position{*resolution, Text(item.at("name")), Text(item.at("unit"))};
      // Entries past the limit are dropped, but they are decoded first, so a damaged one still
      // fails the whole file.
      if (definition.positions.size() < kMaxNosepiecePositions) definition.positions.push_back(std::move(position));
    }
    NameUnnamedPositions(definition);
    return definition;
  } catch (const Json::exception&) {
    // A syntax error, a missing key and a value of the wrong type all throw from this family, so
    // each counts as a damaged file.
    return std::nullopt;
  }
}

// The caller's definition is replaced only on Loaded; every other outcome leaves it as it was.
NosepieceLoad LoadNosepieceFile(const QString& path, NosepieceDefinition& definition) {
  if (!QFile::exists(path)) return {};
  // A folder in the file's place stays, with what it holds.
  if (QFileInfo(path).isDir()) return {NosepieceLoad::Outcome::Folder};
  const std::optional<QByteArray> bytes = ReadWholeFile(path);
  std::optional<NosepieceDefinition> read = bytes ? DecodeNosepieceFile(*bytes) : std::nullopt;
  // A file that cannot be read is treated like one that does not decode. An empty name from
  // SetAsideDamagedFile gives Damaged instead of SetAside.
  if (!read) {
    const QString aside = SetAsideDamagedFile(path);
    return {aside.isEmpty() ? NosepieceLoad::Outcome::Damaged : NosepieceLoad::Outcome::SetAside, aside};
  }
  definition = std::move(*read);
  return {NosepieceLoad::Outcome::Loaded};
}

bool SaveNosepieceFile(const QString& path, const NosepieceDefinition& definition) {
  return WriteFileAtomically(path, EncodeNosepieceFile(definition));
}

// Any negative value becomes -1, while an index past the end goes back to the first position, not
// the last: with a count of 4, a stored 5 gives 0.
int ClampNosepieceIndex(int stored, int count) {
  if (stored < 0) return -1;
  return stored < count ? stored : 0;
}

QByteArray NosepieceQuery(NosepieceProtocol protocol) {
  switch (protocol) {
    case NosepieceProtocol::Binary: return BinaryFrame(kBinaryQuery, 0);
    case NosepieceProtocol::Text: return QByteArrayLiteral("WJTN\r");
    case NosepieceProtocol::None: break;
  }
  return {};
}

// An index out of range or protocol None gives an empty array, so there is nothing to send. Index
// 2 in the text protocol gives "WJTN 3\r".
QByteArray NosepieceMove(NosepieceProtocol protocol, int index) {
  if (index < 0 || index >= kMaxNosepiecePositions) return {};
  switch (protocol) {
    case NosepieceProtocol::Binary: return BinaryFrame(kBinaryMove, static_cast<uint8_t>(index + 1));
    case NosepieceProtocol::Text: return QByteArrayLiteral("WJTN ") + QByteArray::number(index + 1) + '\r';
    case NosepieceProtocol::None: break;
  }
  return {};
}

// One call may complete several replies or none; positions are returned in order of arrival.
NosepieceReplies::Found NosepieceReplies::Feed(const QByteArray& bytes) {
  pending_.append(bytes);
  Found found;
  if (protocol_ == NosepieceProtocol::Binary) {
    const QByteArray header(kBinaryReply, sizeof kBinaryReply);
    for (;;) {
      const qsizetype at = pending_.indexOf(header);
      // The objective byte comes right after the header. If it has not arrived yet, the header
      // stays in pending_ for the next call.
      if (at < 0 || at + header.size() >= pending_.size()) break;
      found.positions.push_back(static_cast<uint8_t>(pending_[at + header.size()]) - 1);
      // Junk before the header goes along with the reply. Bytes after the objective stay until the
      // next header is found or the limit cuts them.
      pending_.remove(0, at + header.size() + 1);
    }
  } else if (protocol_ == NosepieceProtocol::Text) {
    for (qsizetype end; (end = pending_.indexOf('\r')) >= 0;) {
      // Only the first character of a line counts, so "3\r" gives position 2. An empty line, or
      // one that lost its start, yields '\0' and matches nothing.
      const char first = end > 0 && !lineCut_ ? pending_[0] : '\0';
      if (first >= '1' && first <= '9') found.positions.push_back(first - '1');
      if (first == 'R') found.askAgain = true;
      lineCut_ = false;
      pending_.remove(0, end + 1);
    }
  }
  // Junk without a reply would grow without end; a reply that is still coming is never longer than this.
  if (pending_.size() > kMaxPending) {
    pending_.remove(0, pending_.size() - kMaxPending);
    // What is left of a line cut at its start is no reply, whatever it begins with.
    lineCut_ = protocol_ == NosepieceProtocol::Text;
  }
  return found;
}

}  // namespace skylarq::camera
