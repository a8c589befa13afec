#pragma once

#include <QByteArray>
#include <optional>

#include "viewer/libs/pixora/options.h"

namespace skylarq {

/// Whether an item of this kind can take `size` bytes. Zero, which leaves it out, suits every kind.
bool IsAllowedRawItemSize(RawItemKind kind, int size);

/// The stored form of the header of RAW files: an MD5 digest, then the JSON text that it is the digest of.
QByteArray BuildRawPresets(const RawHeader& header);
/// Nothing for a damaged or foreign value.
std::optional<RawHeader> LoadRawPresets(const QByteArray& stored);

}  // namespace skylarq
