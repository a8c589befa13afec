/*
 * Turns the header layout of RAW files into a byte string for the settings and back. The layout
 * becomes indented JSON with its MD5 digest in front. Loading checks the digest first, then the
 * shape of the JSON, then the size of each item, and gives nothing as soon as one test fails.
 */
#include "viewer/formats/raw_presets.h"

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

namespace skylarq {
namespace {

struct Kind {
  std::string_view name;
  int smallestSize;
};

// In the order of RawItemKind.
constexpr Kind kKinds[] = {{"Width", 2},    {"Height", 2},   {"Bayer", 4},
                           {"Bitdepth", 1}, {"ExpoTime", 4}, {"ExpoGain", 2}};
constexpr qsizetype kDigestSize = 16;
constexpr int kIndent = 4;

QByteArray Digest(const QByteArray& text) { return QCryptographicHash::hash(text, QCryptographicHash::Md5); }

RawItemKind KindOfName(std::string_view name) {
  const auto found = std::ranges::find(kKinds, name, &Kind::name);
  // An unknown name becomes Width and does not by itself fail the load.
  return found == std::end(kKinds) ? RawItemKind::Width : static_cast<RawItemKind>(found - kKinds);
}

}  // namespace

bool IsAllowedRawItemSize(RawItemKind kind, int size) {
  if (size == 0) return true;
  // A Bayer item may take 4 bytes but not 2, a Height 2 or 4 but not 1, and 3 suits no kind.
  return (size == 1 || size == 2 || size == 4) && size >= kKinds[static_cast<size_t>(kind)].smallestSize;
}

QByteArray BuildRawPresets(const RawHeader& header) {
  nlohmann::json items = nlohmann::json::array();
  for (const auto& [kind, size] : header) items.push_back({{"b", size}, {"e", kKinds[static_cast<size_t>(kind)].name}});
  const QByteArray text = QByteArray::fromStdString(items.dump(kIndent));
  return Digest(text) + text;
}

std::optional<RawHeader> LoadRawPresets(const QByteArray& stored) {
  const QByteArray text = stored.mid(kDigestSize);
  // The digest covers the text as stored, spacing included. Input shorter than 16 bytes cannot
  // match.
  if (stored.left(kDigestSize) != Digest(text)) return std::nullopt;
  try {
    const nlohmann::json items = nlohmann::json::parse(text.toStdString());
    RawHeader header;
    if (!items.is_array() || items.size() != header.size()) return std::nullopt;
    for (size_t i = 0; i < header.size(); ++i) {
      const RawItemKind kind = KindOfName(items[i].at("e").get<std::string>());
      const int size = items[i].at("b").get<int>();
      // This test has to come before the cast to `uint8_t`, which would turn 260 into an allowed
      // 4.
      if (!IsAllowedRawItemSize(kind, size)) return std::nullopt;
      header[i] = {kind, static_cast<uint8_t>(size)};
    }
    return header;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace skylarq
