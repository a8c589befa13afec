#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace quintel {

/// The way a network camera's pictures come: compressed on the camera, sent, and decoded here. The simulated
/// camera sends Motion JPEG, so its pictures take the same road through FFmpeg as those of a real one would.
class VideoLink {
 public:
  VideoLink();
  ~VideoLink();
  VideoLink(const VideoLink&) = delete;
  VideoLink& operator=(const VideoLink&) = delete;

  /// Encodes blue-green-red rows, decodes them again into `received` with the same layout. False when FFmpeg could
  /// not, in which case `received` is left as it was.
  bool Pass(const uint8_t* bgr, int width, int height, std::vector<uint8_t>& received);

 private:
  bool Open(int width, int height);
  void Close();

  int width_ = 0;
  int height_ = 0;
  AVCodecContext* encoder_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVFrame* sent_ = nullptr;
  AVFrame* decoded_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* toYuv_ = nullptr;
  SwsContext* toBgr_ = nullptr;
};

}  // namespace quintel
