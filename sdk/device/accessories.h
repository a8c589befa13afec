#pragma once

#include "sdk/base/result.h"

namespace orvex {

/// An accessory that keeps its settings in its own EEPROM.
class IStoredRecord {
 public:
  /// Whether a valid stored record was loaded when the device was opened.
  virtual bool RecordLoaded() const = 0;

 protected:
  ~IStoredRecord() = default;
};

/// A filter wheel. Its `Cam` derives from this as well.
class IFILTERWHEEL {
 public:
  static constexpr int kMoving = -1;

  /// -1 finds the home position; otherwise the low byte is the slot and bit 8 the direction.
  virtual HRESULT SetPosition(int value) = 0;
  /// The slot, `kMoving`, or a failure below that.
  virtual int GetPosition() = 0;
  /// Sets the number of slots and stores it in the wheel.
  virtual HRESULT SetSlot(int count) = 0;
  virtual int GetSlotCount() = 0;

 protected:
  ~IFILTERWHEEL() = default;
};

/// A focuser. Its `Cam` derives from this as well.
class IFokar {
 public:
  /// Carries out one ORVEX_FOKAR_* action.
  virtual HRESULT Fokar(int action, int value, int* out) = 0;

 protected:
  ~IFokar() = default;
};

}  // namespace orvex
