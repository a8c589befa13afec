/*
 * Puts a picture through Motion JPEG and back, so that the caller gets pixels with the losses of
 * real compression. Pass does one whole round trip per call and opens the codecs itself, at first
 * use and again when the picture's size changes. Codecs, frames and scalers stay open between
 * calls, so calls on one object must not overlap.
 */
#include "viewer/libs/quintel/video_link.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace quintel {
namespace {

constexpr int kQuality = 3;  ///< of the JPEG quantiser, 2 best .. 31 worst
constexpr int kFramesPerSecond = 15;

}  // namespace

VideoLink::VideoLink() : packet_(av_packet_alloc()) {}

VideoLink::~VideoLink() {
  Close();
  av_packet_free(&packet_);
}

// FFmpeg's free functions clear the pointers they are given, but sws_freeContext does not, so
// those two are cleared by hand. The zeroed size makes the next Pass open everything again.
void VideoLink::Close() {
  avcodec_free_context(&encoder_);
  avcodec_free_context(&decoder_);
  av_frame_free(&sent_);
  av_frame_free(&decoded_);
  sws_freeContext(toYuv_);
  sws_freeContext(toBgr_);
  toYuv_ = toBgr_ = nullptr;
  width_ = height_ = 0;
}

// The size is stored last: after a failure halfway it is still 0 x 0, so the next picture starts
// over instead of using half an encoder.
bool VideoLink::Open(int width, int height) {
  Close();
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  if (!encoder || !decoder || !packet_) return false;
  encoder_ = avcodec_alloc_context3(encoder);
  decoder_ = avcodec_alloc_context3(decoder);
  sent_ = av_frame_alloc();
  decoded_ = av_frame_alloc();
  if (!encoder_ || !decoder_ || !sent_ || !decoded_) return false;
  encoder_->width = width;
  encoder_->height = height;
  encoder_->pix_fmt = AV_PIX_FMT_YUVJ420P;
  encoder_->time_base = {1, kFramesPerSecond};
  encoder_->flags |= AV_CODEC_FLAG_QSCALE;
  // The encoder takes its quantiser in lambda units: 3 becomes 3 * 118 = 354.
  encoder_->global_quality = FF_QP2LAMBDA * kQuality;
  if (avcodec_open2(encoder_, encoder, nullptr) < 0 || avcodec_open2(decoder_, decoder, nullptr) < 0) return false;
  sent_->format = AV_PIX_FMT_YUVJ420P;
  sent_->width = width;
  sent_->height = height;
  if (av_frame_get_buffer(sent_, 0) < 0) return false;
  toYuv_ = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUVJ420P, SWS_BILINEAR, nullptr,
                          nullptr, nullptr);
  if (!toYuv_) return false;
  width_ = width;
  height_ = height;
  return true;
}

bool VideoLink::Pass(const uint8_t* bgr, int width, int height, std::vector<uint8_t>& received) {
  if ((width != width_ || height != height_) && !Open(width, height)) return false;
  // The encoder may still hold the buffer of the previous picture; then the frame gets a new one.
  if (av_frame_make_writable(sent_) < 0) return false;
  const uint8_t* source[] = {bgr};
  const int sourceStride[] = {width * 3};
  sws_scale(toYuv_, source, sourceStride, 0, height, sent_->data, sent_->linesize);
  sent_->quality = encoder_->global_quality;

  if (avcodec_send_frame(encoder_, sent_) < 0 || avcodec_receive_packet(encoder_, packet_) < 0) return false;
  const int sent = avcodec_send_packet(decoder_, packet_);
  // Released before the result is looked at, so that a failed decode does not keep the packet's
  // data.
  av_packet_unref(packet_);
  if (sent < 0 || avcodec_receive_frame(decoder_, decoded_) < 0) return false;

  // The decoder chooses its own pixel format, so this scaler can only be made once a picture has
  // been decoded. It is reused while nothing about it changes.
  toBgr_ = sws_getCachedContext(toBgr_, decoded_->width, decoded_->height, static_cast<AVPixelFormat>(decoded_->format),
                                width, height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!toBgr_) return false;
  received.resize(static_cast<size_t>(width) * height * 3);
  uint8_t* target[] = {received.data()};
  const int targetStride[] = {width * 3};
  sws_scale(toBgr_, decoded_->data, decoded_->linesize, 0, decoded_->height, target, targetStride);
  av_frame_unref(decoded_);
  return true;
}

}  // namespace quintel
