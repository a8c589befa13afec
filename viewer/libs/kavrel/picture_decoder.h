#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <memory>

#include "viewer/libs/kavrel/image_pool.h"

namespace skylarq::kavrel {

/// Turns the packets of one video stream into 24-bit images.
class PictureDecoder {
 public:
  enum class Latency { Lowest, Any };

  /// Null when FFmpeg has no such decoder. `Latency::Any` lets it work on several pictures at once.
  static std::unique_ptr<PictureDecoder> Create(const AVCodecParameters& parameters, Latency latency);

  /// Null says that there are no more. A damaged packet costs its picture and nothing else.
  void Send(const AVPacket* packet);
  /// Makes the next picture the current one. AVERROR(EAGAIN) asks for a packet, and AVERROR_EOF follows the last.
  int Receive();
  void Flush();

  /// Of the current picture, in the stream's time base.
  int64_t Timestamp() const { return picture_->best_effort_timestamp; }
  /// The current picture, mirrored along the given axes; null when it cannot be converted.
  SharedImage Image(Qt::Orientations flip = {});

 private:
  struct FreeCodec {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
  };
  struct FreePicture {
    void operator()(AVFrame* picture) const { av_frame_free(&picture); }
  };
  struct FreeScaler {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
  };
  using Picture = std::unique_ptr<AVFrame, FreePicture>;

  bool ConvertToBgr();

  std::unique_ptr<AVCodecContext, FreeCodec> codec_;
  Picture picture_{av_frame_alloc()};
  Picture received_{av_frame_alloc()};
  /// The converter writes whole vectors, so it needs wider rows than an image has.
  Picture converted_{av_frame_alloc()};
  std::unique_ptr<SwsContext, FreeScaler> scaler_;
  ImagePool pool_;
};

struct FreePacket {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, FreePacket>;

}  // namespace skylarq::kavrel
