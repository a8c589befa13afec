#pragma once

#include <QString>
#include <cstdint>

#include "viewer/base/settings.h"

namespace skylarq::camera {

/// A correction of the camera (dark field, flat field, fixed pattern) as its status word tells it.
struct CorrectionStatus {
  enum class State { None = 0, On = 1, Off = 2 };

  bool known = false;  ///< a state that the word names; what it does not name leaves the switch as it is
  State state = State::None;
  unsigned done = 0;   ///< frames taken so far by the capture that runs
  unsigned asked = 0;  ///< frames that it takes; none while no capture runs

  static CorrectionStatus Of(uint32_t word);
  /// "3 / 5" while a capture runs, else empty.
  QString Progress() const;
};

/// The number of frames that one capture averages, 1 to 99, under this key.
class CorrectionFrames {
 public:
  explicit CorrectionFrames(const char* key);
  /// 5 while none is stored; a stored 0 reads as 1, and a number from 100 up as 99. It is read unsigned, as the
  /// profile of earlier versions was, so a negative number is a huge one.
  int Get() const;
  void Set(int frames) const;

 private:
  Setting<qlonglong> stored_;
};

}  // namespace skylarq::camera
