#pragma once

#include <minizip/zip.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "common/byte_io.h"
#include "tests/support/temp_dir.h"

namespace orvex::grabber {

/// A zip archive of the given files, in order.
inline Bytes Zip(std::initializer_list<std::pair<const char*, std::string>> files) {
  const TempDir folder;
  const auto path = folder / "archive.zip";
  zipFile archive = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, content] : files) {
    zipOpenNewFileInZip64(archive, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                          0);
    zipWriteInFileInZip(archive, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(archive);
  }
  zipClose(archive, nullptr);
  std::ifstream in(path, std::ios::binary);
  // The stream closes before the folder goes, or Windows keeps the file.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace orvex::grabber
