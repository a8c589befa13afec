#pragma once

#include "viewer/base/settings.h"
#include "viewer/formats/metadata_fields.h"
#include "viewer/libs/pixora/options.h"

namespace skylarq {

enum class FitsCompression { None, Gzip, Rice, HCompress };

struct FitsOptions {
  FitsCompression compression = FitsCompression::None;
  ZeroPadding padding = ZeroPadding::Low;
  bool writeKeywords = true;
};

enum class ContainerCompression { None, Lossless, Jpeg };

struct ContainerOptions {
  ContainerCompression compression = ContainerCompression::Lossless;
  int quality = 100;  ///< of the JPEG form
};

/// Everything that the user can choose about a save. Take it once, when the save is asked for.
struct SaveOptions {
  /// The user's defaults.
  static SaveOptions Load();

  JpegOptions jpeg{};
  PngOptions png{};
  TiffCompression tiff = TiffCompression::None;
  FitsOptions fits{};
  ContainerOptions container{};
  RawImportSettings raw{};
  /// A colour image from a monochrome camera is stored as grey, as long as it is grey.
  bool greyFromMonochrome = true;
  MetadataFieldStore fields{};
};

struct SerOptions {
  static SerOptions Load();

  ByteOrder byteOrder = ByteOrder::Big;
  ZeroPadding padding = ZeroPadding::Low;
};

namespace settings {
inline const Setting<int> kJpegQuality{"pixora/JpegQuality", JpegOptions().quality, 1, 100};
inline const Setting<bool> kJpegProgressive{"pixora/JpegProgressive", false};
inline const Setting<int> kPngLevel{"pixora/PngLevel", PngOptions().level, 0, 9};
inline const Setting<TiffCompression> kTiffCompression{"pixora/TiffCompression", TiffCompression::None,
                                                       TiffCompression::None, TiffCompression::Deflate};
inline const Setting<ContainerCompression> kContainerCompression{
    "Settings/VkfCompress", ContainerCompression::Lossless, ContainerCompression::None, ContainerCompression::Jpeg};
inline const Setting<int> kContainerQuality{"Settings/VkfCompressRatio", 100, 0, 100};
inline const Setting<ZeroPadding> kFitsPadding{"Settings/FitsStretch", ZeroPadding::Low, ZeroPadding::High,
                                               ZeroPadding::Low};
inline const Setting<ZeroPadding> kRawPadding{"Settings/RawStretch", ZeroPadding::Low, ZeroPadding::High,
                                              ZeroPadding::Low};
inline const Setting<ByteOrder> kRawByteOrder{"Settings/RawByteOrder", ByteOrder::Little, ByteOrder::Little,
                                              ByteOrder::Big};
inline const Setting<QByteArray> kRawHeader{"Settings/traw"};  // see raw_presets.h
inline const Setting<ZeroPadding> kSerPadding{"kavrel/SerStretch", ZeroPadding::Low, ZeroPadding::High,
                                              ZeroPadding::Low};
inline const Setting<ByteOrder> kSerByteOrder{"kavrel/SerByteOrder", ByteOrder::Big, ByteOrder::Little, ByteOrder::Big};
inline const Setting<bool> kCaptureMono{"Settings/CaptureMono", true};
/// Whether to warn before a save drops the calibration and the measurements.
inline const Setting<bool> kRemindSaveNotQsf{"Settings/RemindSaveNotQsf", true};
}  // namespace settings

}  // namespace skylarq
