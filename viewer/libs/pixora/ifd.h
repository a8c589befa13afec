#pragma once

#include <QString>
#include <map>

#include "common/byte_io.h"

/// Image file directories: the tagged lists that TIFF and EXIF are made of.
namespace skylarq::pixora {

struct Rational {
  uint32_t numerator = 0;
  uint32_t denominator = 0;
};

/// Builds one little-endian directory.
class IfdWriter {
 public:
  /// An empty text is left out.
  void AddText(uint16_t tag, const QByteArray& text);
  void AddBytes(uint16_t tag, orvex::ByteSpan bytes);
  void AddOpaque(uint16_t tag, orvex::ByteSpan bytes);
  void AddLong(uint16_t tag, uint32_t value);
  void AddRationals(uint16_t tag, std::span<const Rational> values);

  bool IsEmpty() const { return entries_.empty(); }
  /// `out` starts at the file's header, because that is where offsets count from. Returns the directory's offset.
  uint32_t AppendTo(orvex::ByteWriter& out) const;

 private:
  struct Entry {
    uint16_t type = 0;
    size_t count = 0;
    orvex::Bytes value;
  };

  std::map<uint16_t, Entry> entries_;
};

/// One directory of untrusted bytes, which must outlive it. What is missing or malformed reads as empty.
class IfdReader {
 public:
  /// The first directory after the header that `tiff` starts with.
  explicit IfdReader(orvex::ByteSpan tiff);

  IfdReader SubDirectory(uint16_t tag) const;
  bool IsBigEndian() const { return bigEndian_; }

  orvex::ByteSpan Bytes(uint16_t tag) const;
  QString Text(uint16_t tag) const;
  std::vector<Rational> Rationals(uint16_t tag) const;

 private:
  template <typename T>
  T Read(orvex::ByteReader& reader) const {
    return bigEndian_ ? reader.Be<T>() : reader.Le<T>();
  }
  void Parse(uint32_t offset);

  orvex::ByteSpan tiff_;
  bool bigEndian_ = false;
  std::map<uint16_t, orvex::ByteSpan> values_;
};

/// Text of unknown origin: UTF-8 where it is that, otherwise Latin-1. It ends at the first NUL.
QString DecodeText(orvex::ByteSpan bytes);

}  // namespace skylarq::pixora
