#pragma once

#include <QByteArray>
#include <QString>

namespace skylarq {

/// The text's UTF-16 code units, each low byte first, on any host: the form in which the files of names and the
/// digests of paths keep a text.
inline QByteArray Utf16LeBytes(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size() * 2);
  for (const QChar unit : text) {
    bytes.append(static_cast<char>(unit.unicode() & 0xFF));
    bytes.append(static_cast<char>(unit.unicode() >> 8));
  }
  return bytes;
}

}  // namespace skylarq
