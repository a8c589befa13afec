#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <iterator>

#include "common/byte_io.h"

namespace skylarq {

/// The bytes of a Qt byte array as a span, valid while the array is.
inline orvex::ByteSpan SpanOf(QByteArrayView bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size())};
}

/// A Qt byte array that holds a copy of the bytes.
inline QByteArray ToByteArray(orvex::ByteSpan bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

}  // namespace skylarq
