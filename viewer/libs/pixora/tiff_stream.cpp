/*
 * Gives libtiff callbacks that work on memory instead of a file. A stream for reading serves the
 * caller's bytes, and one for writing grows `output_`; Read, Write and Seek share `position_`.
 * libtiff keeps the address of the stream as its client handle, so the object must not move while
 * the handle is open.
 */
#include "viewer/libs/pixora/tiff_stream.h"

namespace skylarq::pixora {
namespace {

// No single allocation by libtiff may exceed 4 GiB, so an absurd size in a damaged file ends in an
// error.
constexpr tmsize_t kMaxAllocation = tmsize_t{1} << 32;

TiffStream& Self(thandle_t stream) { return *static_cast<TiffStream*>(stream); }

}  // namespace

TiffStream::TiffStream(orvex::ByteSpan file) : input_(file) { Open("r"); }

TiffStream::TiffStream(orvex::ByteSpan start, size_t expectedSize) {
  output_.reserve(expectedSize);
  Open("wl");
  // libtiff has written the same header, and puts everything else at the end of the file.
  output_.assign(start.begin(), start.end());
}

void TiffStream::Open(const char* mode) {
  const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
  // The handle stays null, which is how callers learn of the failure.
  if (!options) return;
  // Returning 1 tells libtiff that the message is dealt with, so its global handler stays silent.
  const auto ignore = [](TIFF*, void*, const char*, const char*, va_list) { return 1; };
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore, nullptr);

  const auto close = [](thandle_t) { return 0; };
  const auto size = [](thandle_t stream) -> toff_t { return Self(stream).Contents().size(); };
  // Mapping lets libtiff read straight from the input without copying. There is nothing to release
  // afterwards, hence the empty `unmap`.
  const auto map = [](thandle_t stream, void** base, toff_t* length) {
    *base = const_cast<uint8_t*>(Self(stream).input_.data());
    *length = Self(stream).input_.size();
    return 1;
  };
  const auto unmap = [](thandle_t, void*, toff_t) {};
  tiff_.reset(TIFFClientOpenExt("TIFF", mode, this, Read, Write, Seek, close, size, map, unmap, options.get()));
}

orvex::Bytes TiffStream::Finish() {
  // Closing can still flush data through Write, so it has to happen before `output_` is moved
  // away.
  tiff_.reset();
  return std::move(output_);
}

tmsize_t TiffStream::Read(thandle_t stream, void* out, tmsize_t count) {
  orvex::ByteReader reader(Self(stream).Contents());
  reader.Seek(Self(stream).position_);
  // Near the end fewer bytes are given than were asked for, and the returned count says so.
  const orvex::ByteSpan bytes = reader.Take(std::min(static_cast<size_t>(count), reader.Remaining()));
  std::ranges::copy(bytes, static_cast<uint8_t*>(out));
  Self(stream).position_ += bytes.size();
  return std::ssize(bytes);
}

tmsize_t TiffStream::Write(thandle_t stream, void* bytes, tmsize_t count) {
  TiffStream& self = Self(stream);
  const uint64_t start = std::exchange(self.position_, self.position_ + static_cast<uint64_t>(count));
  // Only a write past the end enlarges the output. When libtiff goes back to fill in an offset, it
  // overwrites bytes in place.
  if (self.position_ > self.output_.size()) self.output_.resize(self.position_);
  std::copy_n(static_cast<const uint8_t*>(bytes), count, self.output_.data() + start);
  return count;
}

toff_t TiffStream::Seek(thandle_t stream, toff_t offset, int origin) {
  TiffStream& self = Self(stream);
  // The offset is unsigned, so a step backwards arrives as a huge number, and the wrapping
  // addition still gives the right position.
  if (origin == SEEK_CUR) offset += self.position_;
  if (origin == SEEK_END) offset += self.Contents().size();
  return self.position_ = offset;
}

int TiffStream::KeepError(TIFF*, void* stream, const char* /*module*/, const char* format, va_list arguments) {
  // Later errors are often mere consequences of the first, so they are dropped.
  if (Self(stream).message_.isEmpty()) Self(stream).message_ = QString::vasprintf(format, arguments);
  return 1;
}

}  // namespace skylarq::pixora
