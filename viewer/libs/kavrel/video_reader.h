#pragma once

#include <atomic>
#include <chrono>

#include "include/orvex/orvex.h"
#include "viewer/libs/kavrel/picture_decoder.h"

struct AVFormatContext;

namespace skylarq::kavrel {

/// Reads the pictures of a video file or a network stream one after the other. For one thread at a time.
class VideoReader {
 public:
  VideoReader() = default;
  VideoReader(const VideoReader&) = delete;
  VideoReader& operator=(const VideoReader&) = delete;
  ~VideoReader();

  /// A failure is one of the codes that `VideoFailure` explains.
  HRESULT OpenFile(const QString& path);
  HRESULT OpenStream(const QString& url, bool overTcp);

  QSize Size() const { return size_; }
  double FramesPerSecond() const { return framesPerSecond_; }
  /// An estimate where the file does not say; 0 when there is none.
  int64_t FrameCount() const { return frameCount_; }

  /// Makes the next picture the current one. ORVEX_S_FALSE at the end, where the last one stays current.
  HRESULT Next();
  /// The same for the picture with this index, or the last one if there are fewer.
  HRESULT Seek(int64_t index);
  int64_t Index() const { return index_; }
  SharedImage Image() { return decoder_->Image(); }

  /// While set, whatever waits for the network gives up. Safe on any thread.
  void SetInterrupted(bool interrupted) { interrupted_ = interrupted; }

 private:
  HRESULT Open(const QByteArray& url, AVDictionary* options);
  void RestartTimeout();
  bool Rewind(int64_t index);

  AVFormatContext* format_ = nullptr;
  std::unique_ptr<PictureDecoder> decoder_;
  Packet packet_{av_packet_alloc()};
  bool isFile_ = false;
  int stream_ = -1;
  QSize size_{0, 0};
  double framesPerSecond_ = 0;
  int64_t frameCount_ = 0;

  int64_t index_ = -1;
  int64_t firstTimestamp_ = AV_NOPTS_VALUE;
  double ticksPerFrame_ = 1;

  std::atomic<bool> interrupted_ = false;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace skylarq::kavrel
