// The POSIX flavours start differently, each in its own folder, and end alike.

#include "sdk/core/library.h"

#include "sdk/base/log.h"
#include "sdk/core/hot_plug.h"
#include "sdk/core/transports.h"

namespace orvex {

void FiniDll() {
  HotPlug(nullptr, nullptr);
  StopTransports();
  CloseLogFile();
}

}  // namespace orvex
