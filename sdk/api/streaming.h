#pragma once

#include "include/orvex/orvex.h"

namespace orvex {

/// Who is told of frames and events. Every start export fills in its own few members.
struct Listeners {
  OrvexDataCallback dataV1 = nullptr;
  OrvexDataCallbackV2 dataV2 = nullptr;
  OrvexDataCallbackV4 dataV4 = nullptr;
  void* dataContext = nullptr;
  OrvexEventCallback event = nullptr;
  OrvexEventCallbackExt eventExt = nullptr;
  void* eventContext = nullptr;
  void* window = nullptr;
  unsigned message = 0;
};

HRESULT StartCamera(OrvexHandle h, const Listeners& listeners);

}  // namespace orvex
