/*
 * Decodes one video stream with FFmpeg and turns its pictures into 24-bit images. Packets go in
 * through Send(), Receive() makes a decoded picture the current one, and Image() converts it to
 * BGR in a scratch frame and copies that into a pooled image. Callers fetch pictures until none is
 * left before they send the next packet.
 */
#include "viewer/libs/kavrel/picture_decoder.h"

#include <cstring>

namespace skylarq::kavrel {
namespace {

constexpr int kPixelBytes = 3;
constexpr int kRowAlignment = 64;
// The converter takes these factors in 16.16 fixed point, so 65536 stands for 1.0.
constexpr int kUnity = 1 << 16;  // of the converter's contrast and saturation

void CopyRow(const uint8_t* from, uint8_t* to, int width, bool mirrored) {
  if (!mirrored) {
    std::memcpy(to, from, static_cast<size_t>(width) * kPixelBytes);
    return;
  }
  // The three bytes of a pixel move together, which keeps their order. With a width of 4, target
  // pixel 0 comes from source pixel 3.
  for (int x = 0; x < width; ++x) std::memcpy(to + x * kPixelBytes, from + (width - 1 - x) * kPixelBytes, kPixelBytes);
}

}  // namespace

std::unique_ptr<PictureDecoder> PictureDecoder::Create(const AVCodecParameters& parameters, Latency latency) {
  av_log_set_level(AV_LOG_FATAL);  // or every damaged packet would be reported on the terminal
  const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
  if (!codec) return nullptr;
  auto decoder = std::make_unique<PictureDecoder>();
  decoder->codec_.reset(avcodec_alloc_context3(codec));
  AVCodecContext* context = decoder->codec_.get();
  // The frames were allocated by the member initialisers, which cannot report a failure
  // themselves.
  if (!context || !decoder->picture_ || !decoder->received_ || !decoder->converted_) return nullptr;
  if (avcodec_parameters_to_context(context, &parameters) < 0) return nullptr;

  context->thread_count = 0;  // as many as there are processors
  // Threads then share the slices of one picture; working on several pictures at once would delay
  // the output. This has to be set before the codec is opened.
  if (latency == Latency::Lowest) context->thread_type = FF_THREAD_SLICE;
  return avcodec_open2(context, codec, nullptr) >= 0 ? std::move(decoder) : nullptr;
}

void PictureDecoder::Send(const AVPacket* packet) { avcodec_send_packet(codec_.get(), packet); }

int PictureDecoder::Receive() {
  const int result = avcodec_receive_frame(codec_.get(), received_.get());
  // Swapped on success only, so the current picture survives a call that finds none.
  if (result >= 0) std::swap(picture_, received_);
  return result;
}

void PictureDecoder::Flush() { avcodec_flush_buffers(codec_.get()); }

bool PictureDecoder::ConvertToBgr() {
  const int width = picture_->width;
  const int height = picture_->height;
  if (width <= 0 || height <= 0) return false;
  const bool resized = converted_->width != width || converted_->height != height;
  if (resized || !converted_->data[0]) {
    // Releasing the frame also resets its fields, so format and size are set afterwards.
    av_frame_unref(converted_.get());
    converted_->format = AV_PIX_FMT_BGR24;
    converted_->width = width;
    converted_->height = height;
    if (av_frame_get_buffer(converted_.get(), kRowAlignment) < 0) return false;
  }

  // The cached call reuses the old context or frees it, so ownership is released to it first.
  scaler_.reset(sws_getCachedContext(scaler_.release(), width, height, static_cast<AVPixelFormat>(picture_->format),
                                     width, height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!scaler_) return false;
  const int* matrix = sws_getCoefficients(picture_->colorspace);
  // Limited-range video is stretched to the full range.
  sws_setColorspaceDetails(scaler_.get(), matrix, picture_->color_range == AVCOL_RANGE_JPEG, matrix, 1, 0, kUnity,
                           kUnity);
  return sws_scale(scaler_.get(), picture_->data, picture_->linesize, 0, height, converted_->data,
                   converted_->linesize) > 0;
}

SharedImage PictureDecoder::Image(Qt::Orientations flip) {
  if (!ConvertToBgr()) return nullptr;
  const std::shared_ptr<ImageDib> image = pool_.Take({converted_->width, converted_->height}, {24});
  if (!image) return nullptr;
  for (int y = 0; y < image->Height(); ++y) {
    const uint8_t* row = converted_->data[0] + static_cast<ptrdiff_t>(y) * converted_->linesize[0];
    CopyRow(row, image->Row(flip & Qt::Vertical ? image->Height() - 1 - y : y), image->Width(), flip & Qt::Horizontal);
  }
  return image;
}

}  // namespace skylarq::kavrel
