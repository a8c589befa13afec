#pragma once

#include <QString>
#include <chrono>
#include <memory>

namespace skylarq::kavrel {

/// A Video4Linux device file. Controls may be read and written while it streams.
class V4l2Device {
 public:
  /// Null, with `errno` set, when the file cannot be opened.
  static std::unique_ptr<V4l2Device> Open(const QString& path);
  virtual ~V4l2Device() = default;

  /// 0, or the `errno` of the failure.
  virtual int Ioctl(unsigned long request, void* argument) = 0;
  /// Maps one of the driver's buffers for as long as the result is kept; null on failure.
  virtual std::shared_ptr<const uint8_t> Map(uint32_t offset, size_t length) = 0;
  /// False when the time passed with neither a frame nor an error to fetch.
  virtual bool WaitForFrame(std::chrono::milliseconds limit) = 0;
};

}  // namespace skylarq::kavrel
