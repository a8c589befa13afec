/*
 * Gathers the stored settings into plain values, so that a later change of a setting does not
 * reach a save already under way.
 */
#include "viewer/formats/save_options.h"

#include "viewer/formats/raw_presets.h"

namespace skylarq {

SaveOptions SaveOptions::Load() {
  using namespace settings;
  // FITS compression and `writeKeywords` have no setting here and keep their defaults, None and
  // true. A stored RAW header that fails its checks gives way to `kDefaultRawHeader`.
  return {
      .jpeg = {kJpegQuality.Get(), kJpegProgressive.Get()},
      .png = {kPngLevel.Get()},
      .tiff = kTiffCompression.Get(),
      .fits = {.padding = kFitsPadding.Get()},
      .container = {kContainerCompression.Get(), kContainerQuality.Get()},
      .raw = {kRawPadding.Get(), kRawByteOrder.Get(), LoadRawPresets(kRawHeader.Get()).value_or(kDefaultRawHeader)},
      .greyFromMonochrome = kCaptureMono.Get(),
      .fields = MetadataFieldStore::Load(),
  };
}

SerOptions SerOptions::Load() { return {settings::kSerByteOrder.Get(), settings::kSerPadding.Get()}; }

}  // namespace skylarq
