#pragma once

#include "viewer/libs/kavrel/source.h"

namespace skylarq::kavrel {

/// Opens the video file `info.id`. It plays at its own rate, and waits at its end.
OpenResult OpenVideoFile(const DeviceInfo& info);

/// Opens the network stream at the URL `info.id`. `overTcp` carries RTP inside the RTSP connection.
OpenResult OpenVideoStream(const DeviceInfo& info, bool overTcp);

}  // namespace skylarq::kavrel
