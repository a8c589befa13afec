#pragma once

#include <QTemporaryDir>

#include "common/file_io.h"
#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/support/fuzz_entry.h"
#include "viewer/base/paths.h"
#include "viewer/formats/image_file.h"

// Image readers ask for what a header names, and must be told when that is too much.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=256"; }

namespace skylarq {

inline QString FuzzPath(const QString& name) {
  static const QTemporaryDir folder;
  return folder.filePath(name);
}

inline orvex::Bytes ReadSeed(const QString& path) {
  orvex::Bytes bytes;
  Require(!orvex::ReadWholeFile(ToStdPath(path), bytes));
  return bytes;
}

/// A sound file with every kind of metadata.
inline orvex::Bytes MakeSeed(const QString& name, ImageFormat format, const SaveOptions& options = {}) {
  const ImageInfo info{.exposureNumerator = 1, .exposureDenominator = 4, .latitude = -5, .model = "M", .comment = "é"};
  Require(bool(SaveImageFile(FuzzPath(name), NoiseImage(9, 8, format), {info, 1e6, "4X", "block"}, options)));
  return ReadSeed(FuzzPath(name));
}

/// The input, read as edits to one of the seeds, in a file; returns its path.
inline QString WriteEdited(const std::vector<orvex::Bytes>& seeds, orvex::ByteReader& input) {
  const orvex::Bytes bytes = EditedSeed(seeds, input);
  QString path = FuzzPath("input");
  const orvex::File file = orvex::OpenFile(ToStdPath(path), "wb");
  Require(file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size());
  return path;
}

inline void LoadEdited(const std::vector<orvex::Bytes>& seeds, orvex::ByteReader& input) {
  const LoadedImage loaded = LoadImageFile(WriteEdited(seeds, input));
  Require(bool(loaded.status) == bool(loaded.image));
}

}  // namespace skylarq
