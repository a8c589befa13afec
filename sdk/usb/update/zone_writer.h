#pragma once

// Writing images into a device's flash zones, with read-back, through the camera object's update interface.

#include "common/byte_io.h"
#include "include/orvex/icam.h"
#include "sdk/base/result.h"
#include "sdk/platform/clock.h"

namespace orvex {

/// The running percentage of an update, and whom to tell.
class UpdateProgress {
 public:
  UpdateProgress(OrvexProgressCallback callback, void* context) : callback_(callback), context_(context) {}

  /// Adds to the total and reports it.
  void Add(double amount);
  /// Sets the total and reports it.
  void Set(double total);
  double Total() const { return total_; }

 private:
  void Report() const;

  double total_ = 0;
  OrvexProgressCallback callback_;
  void* context_;
};

/// What one update writes to, and by which clock it waits.
struct FlashTarget {
  ICam& camera;
  IUpdate& update;
  Clock& clock;
};

/// How a device's flash is written: by its kind, decided afresh at every call.
struct BlockGeometry {
  uint32_t blockSize;
  uint32_t addressStep;  ///< Per block; a page number on USB devices.
};
bool IsNetworkDevice(ICam& camera);
bool IsInBootloader(ICam& camera);
BlockGeometry GeometryOf(ICam& camera);

HRESULT EraseZone(const FlashTarget& target, unsigned zone, uint32_t length, UpdateProgress& progress, double step);
HRESULT WriteZone(const FlashTarget& target, bool skipVerify, unsigned zone, ByteSpan image, UpdateProgress& progress,
                  double step);
/// `data` is no longer than `blockSize`.
HRESULT WriteBlock(IUpdate& update, Clock& clock, bool skipVerify, bool bootloader, unsigned zone, ByteSpan data,
                   uint32_t address, uint32_t blockSize);
/// The controller image of a network camera, through the named value "enum".
HRESULT WriteEnumImage(ICam& camera, ByteSpan image, UpdateProgress& progress, double step);
/// The controller image, through the controller's firmware requests.
HRESULT WriteIicImage(IUpdate& update, ByteSpan image, UpdateProgress& progress, double step);

}  // namespace orvex
