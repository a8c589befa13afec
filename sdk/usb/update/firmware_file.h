#pragma once

// The firmware file: an MD5 digest, then a scrambled body that holds a text manifest and, from byte 1024 on, the
// images it names.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_io.h"

namespace orvex {

struct FwImage {
  uint32_t offset = 0;  ///< From the start of the payload area.
  uint32_t length = 0;  ///< 0: the file has no such image.
};

struct FwPackage {
  /// Where the payload area begins in the body.
  static constexpr uint32_t kPayloadStart = 1024;

  Bytes body;  ///< Descrambled.
  std::vector<std::string> models;
  uint32_t hwMinMajor = 0, hwMinMinor = 0, hwMaxMajor = 0, hwMaxMinor = 0;
  std::array<uint32_t, 4> fwVersion{};
  FwImage firmware;
  uint32_t fpgaVersionMajor = 0, fpgaVersionMinor = 0;
  FwImage fpga;
  bool mpfSpi = false;  ///< The FPGA image is programming data for the FPGA's own engine, not a flash image.
  bool gige = false;    ///< The controller image goes through the named value "enum".
  bool iic = false;     ///< The controller image goes through the controller's firmware requests.
  bool spi = false;     ///< The FPGA flash is written without read-back and then reloaded.
  FwImage sensor;

  /// An image's bytes. The manifest's bounds check keeps it inside the body.
  ByteSpan Image(const FwImage& image) const {
    return ByteSpan(body).subspan(kPayloadStart + image.offset, image.length);
  }
};

/// True when the file was read whole, its digest matched and its manifest was accepted. `package` is cleared first.
bool ReadFwFile(const std::filesystem::path& path, FwPackage& package);

bool ParseFwManifest(FwPackage& package, ByteSpan body);
/// "a.b.c.d", or "a.b.c" with d = 0.
bool ParseFwVersion(const std::string& text, std::array<uint32_t, 4>& version);
/// Signed decimal texts stored as u32; the empty text is 0.
bool ParseOffsetLength(std::string_view offsetText, std::string_view lengthText, FwImage& image);

/// A whole file for `body`, which is scrambled and given its digest. For tools and tests.
Bytes MakeFwFile(Bytes body);

}  // namespace orvex
