#pragma once

#include "viewer/formats/fits_file.h"

namespace skylarq {

/// Looks over the tiles of a compressed image before the library gets them, because its decoders trust their input:
/// a GZIP stream that ends early keeps one busy for ever, and another takes a tile's size from the tile.
FileStatus CheckCompressedTiles(FitsFile& file, int64_t fileSize);

}  // namespace skylarq
