/*
 * Checksums a whole buffer with Boost, afresh each call; empty gives 0.
 */
#include "common/crc.h"

#include <boost/crc.hpp>

namespace orvex {

uint32_t Crc32(std::span<const uint8_t> bytes) {
  boost::crc_32_type crc;
  crc.process_bytes(bytes.data(), bytes.size());
  return crc.checksum();
}

}  // namespace orvex
