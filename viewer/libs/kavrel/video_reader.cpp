#include "viewer/libs/kavrel/video_reader.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>
#include <cmath>

#include "viewer/libs/kavrel/source.h"

namespace skylarq::kavrel {
namespace {

constexpr auto kNetworkTimeout = std::chrono::seconds(10);
constexpr double kAssumedRate = 25;
constexpr double kHighestRate = 1e5;
/// Decoding on is cheaper than going back to a key frame for a step this short.
constexpr int64_t kShortStep = 16;
/// A playlist must not lead from a file to the network, nor from the network to a file.
constexpr const char* kStreamProtocols = "rtsp,rtsps,rtp,udp,tcp,tls,http,https,rtmp,rtmps,srt,mmsh,mmst,crypto";

HRESULT OpenFailure(int error, bool isFile) {
  if (error == AVERROR(EACCES) || error == AVERROR_HTTP_UNAUTHORIZED) return ORVEX_E_ACCESSDENIED;
  if (isFile) return error == AVERROR(ENOENT) ? kFileNotFound : kInvalidFileFormat;
  if (error == AVERROR_EXIT || error == AVERROR(ETIMEDOUT)) return ORVEX_E_TIMEOUT;
  if (error == AVERROR(EINVAL) || error == AVERROR_PROTOCOL_NOT_FOUND) return ORVEX_E_INVALIDARG;
  return error == AVERROR_INVALIDDATA ? ORVEX_E_FAIL : kUnreachable;
}

}  // namespace

VideoReader::~VideoReader() {
  RestartTimeout();
  avformat_close_input(&format_);
}

HRESULT VideoReader::OpenFile(const QString& path) {
  isFile_ = true;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  return Open("file:" + QFile::encodeName(path), options);
}

HRESULT VideoReader::OpenStream(const QString& url, bool overTcp) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", kStreamProtocols, 0);
  av_dict_set(&options, "analyzeduration", "500000", 0);  // microseconds; the usual five seconds would stay as delay
  av_dict_set(&options, "overrun_nonfatal", "1", 0);
  if (overTcp) av_dict_set(&options, "rtsp_transport", "tcp", 0);
  return Open(url.toUtf8(), options);
}

HRESULT VideoReader::Open(const QByteArray& url, AVDictionary* options) {
  av_log_set_level(AV_LOG_FATAL);
  format_ = avformat_alloc_context();
  int result = AVERROR(ENOMEM);
  if (format_ && packet_) {
    format_->interrupt_callback.opaque = this;
    format_->interrupt_callback.callback = [](void* context) -> int {
      const auto& self = *static_cast<VideoReader*>(context);
      return !self.isFile_ && (self.interrupted_ || std::chrono::steady_clock::now() > self.deadline_);
    };
    RestartTimeout();
    result = avformat_open_input(&format_, url.constData(), nullptr, &options);
  }
  av_dict_free(&options);
  if (result >= 0) result = avformat_find_stream_info(format_, nullptr);
  if (result < 0) return OpenFailure(result, isFile_);

  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream_ < 0) return isFile_ ? kUnsupportedStream : ORVEX_E_FAIL;
  AVStream& stream = *format_->streams[stream_];
  decoder_ = PictureDecoder::Create(*stream.codecpar,
                                    isFile_ ? PictureDecoder::Latency::Any : PictureDecoder::Latency::Lowest);
  if (!decoder_) return isFile_ ? kUnsupportedStream : ORVEX_E_FAIL;

  size_ = {stream.codecpar->width, stream.codecpar->height};
  const double rate = av_q2d(av_guess_frame_rate(format_, &stream, nullptr));
  framesPerSecond_ = rate > 0 && rate < kHighestRate ? rate : kAssumedRate;
  ticksPerFrame_ = 1 / (av_q2d(stream.time_base) * framesPerSecond_);
  // Positions follow the time stamps, so the duration is the better measure where frames were dropped.
  if (stream.duration > 0) {
    frameCount_ = std::llround(static_cast<double>(stream.duration) / ticksPerFrame_);
  } else if (format_->duration > 0) {
    frameCount_ = std::llround(static_cast<double>(format_->duration) / AV_TIME_BASE * framesPerSecond_);
  }
  return ORVEX_S_OK;
}

void VideoReader::RestartTimeout() { deadline_ = std::chrono::steady_clock::now() + kNetworkTimeout; }

HRESULT VideoReader::Next() {
  for (int result = decoder_->Receive(); result < 0; result = decoder_->Receive()) {
    if (result == AVERROR_EOF) return ORVEX_S_FALSE;
    RestartTimeout();
    const int read = av_read_frame(format_, packet_.get());
    if (read < 0 && !isFile_) return read == AVERROR_EXIT ? ORVEX_E_TIMEOUT : kDisconnected;
    // A file that is cut short plays as far as it goes.
    if (read < 0 || packet_->stream_index == stream_) decoder_->Send(read < 0 ? nullptr : packet_.get());
    av_packet_unref(packet_.get());
  }

  const int64_t timestamp = decoder_->Timestamp();
  if (firstTimestamp_ == AV_NOPTS_VALUE && index_ < 0) firstTimestamp_ = timestamp;
  int64_t timed = 0;
  if (timestamp != AV_NOPTS_VALUE && firstTimestamp_ != AV_NOPTS_VALUE) {
    timed = std::llround((static_cast<double>(timestamp) - static_cast<double>(firstTimestamp_)) / ticksPerFrame_);
  }
  index_ = std::max(index_ + 1, timed);
  return ORVEX_S_OK;
}

/// Goes to a key frame at or before `index`. A bare stream without time stamps is read again from its first byte.
bool VideoReader::Rewind(int64_t index) {
  const int64_t timestamp = firstTimestamp_ + std::llround(static_cast<double>(index) * ticksPerFrame_);
  const int result = firstTimestamp_ == AV_NOPTS_VALUE
                         ? av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BYTE)
                         : av_seek_frame(format_, stream_, timestamp, AVSEEK_FLAG_BACKWARD);
  if (result < 0) return false;
  decoder_->Flush();
  index_ = -1;
  return true;
}

HRESULT VideoReader::Seek(int64_t index) {
  HRESULT result = index_ < 0 ? Next() : ORVEX_S_OK;
  if (index < index_ || index > index_ + kShortStep) {
    // Containers index by decoding time, so the key frame found may be shown after the wanted one.
    for (int64_t lead = 0; Rewind(std::max<int64_t>(index - lead, 0)); lead = 2 * lead + kShortStep) {
      result = Next();
      if ((result == ORVEX_S_OK && index_ <= index) || lead >= index) break;
    }
  }
  while (result == ORVEX_S_OK && index_ < index && !interrupted_) result = Next();
  return result;
}

}  // namespace skylarq::kavrel
