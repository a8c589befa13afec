#include "sdk/base/blob_text.h"

#include <boost/algorithm/hex.hpp>
#include <iterator>

namespace orvex {

std::string BytesToHex(ByteSpan bytes) {
  std::string text(1, kBlobMark);
  boost::algorithm::hex_lower(bytes.begin(), bytes.end(), std::back_inserter(text));
  return text;
}

std::optional<Bytes> HexToBytes(std::string_view text) {
  if (text.starts_with(kBlobMark)) text.remove_prefix(1);
  try {
    Bytes bytes;
    boost::algorithm::unhex(text.begin(), text.end(), std::back_inserter(bytes));
    return bytes;
  } catch (const boost::algorithm::hex_decode_error&) {
    return std::nullopt;
  }
}

}  // namespace orvex
