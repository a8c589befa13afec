#include "sdk/gige/stream/stream_engine.h"

#include <algorithm>

#include "sdk/base/options.h"
#include "sdk/gige/adapter.h"
#include "sdk/gige/stream/driver_engine.h"
#include "sdk/gige/stream/socket_engine.h"
#include "sdk/platform/flavour.h"

namespace orvex::gige {
namespace {

void LogRequest(const StreamSetup& setup) {
  const StreamRequest& request = setup.request;
  const Rect& roi = request.roi;
  const uint32_t bytes = CalcFrameSize(request.format, setup.size.width, setup.size.height) + setup.camera.extrabytes;
  LOG_DEBUG("GEng", "sid = %s, res = %hhu, format = %hhu, wait percent = %u, fbnum = %u", setup.camera.sid.c_str(),
            request.resolution, CodeOf(request.format), setup.waitPercent, static_cast<unsigned>(setup.buffers.size()));
  LOG_DEBUG("GEng", "gsize = %u, fsize = %u, pnum = %u, maxnum = %u, mem = %u, tick01ms = %u", setup.gsize(),
            setup.fsize(), (bytes + setup.dsize - 1) / setup.dsize, setup.maxnum(),
            setup.maxnum() * setup.gsize() * kBaskets, setup.tick01ms());
  LOG_DEBUG("startpkt", "mtu = %hhu, res = %hhu, bitdepth = %d", MtuClass(setup.dsize), request.resolution,
            IsDeep(request.format));
  LOG_DEBUG("startpkt", "roi, left = %d, top = %d, width = %d, height = %d", roi.left, roi.top, roi.Width(),
            roi.Height());
  for (const Rect& region : request.regions) {
    LOG_DEBUG("startpkt", "roiN, left = %d, top = %d, right = %d, bottom = %d", region.left, region.top, region.right,
              region.bottom);
  }
}

}  // namespace

uint32_t StreamSetup::fsize() const {
  const Resolution& full = camera.resolutions[request.resolution];
  return CalcFrameSize(request.format, full.width, full.height) + kLongestTrailer;
}

uint32_t StreamSetup::tick01ms() const {
  const int64_t option = Options().gvspTick01ms;
  return std::max<int64_t>(option < 0 ? -option : fsize() / dsize / (option == 0 ? 100 : option), 1);
}

bool fix_extrabytes(FrontBuffer& frame, const StreamSetup& setup, uint64_t received) {
  const Size size = frame.roiActive && frame.frameRectActive ? frame.frameRect.Extent() : setup.size;
  const uint32_t samples = CalcFrameSize(frame.format, size.width, size.height);
  if (received < samples || received - samples > kLongestTrailer || received > frame.capacity) {
    LOG_DEBUG("fix_extrabytes", "bad length, frame = %u, extrabytes = %u, recv = %u", samples, setup.camera.extrabytes,
              static_cast<unsigned>(received));
    return false;
  }
  frame.trailerLength = static_cast<uint32_t>(received - samples);
  return true;
}

GEng::GEng(StreamSetup setup) : setup_(std::move(setup)) {
  LogRequest(setup_);
  status_ = setup_.request.regions.size() > kMostStartRegions ? E_INVALIDARG : OpenSockets();
}

HRESULT GEng::OpenSockets() {
  const Endpoint camera{setup_.camera.address, setup_.camera.streamPort};
  sendSocket_ = socknew(setup_.adapter.address, true);
  if (!sendSocket_ || !sockconn(sendSocket_, {kBroadcastAddress, camera.port})) return LastSocketResult();

  std::vector<uint16_t> ports;
  while (receiveSockets_.size() < setup_.StreamCount()) {
    UdpSocket socket = socknew(setup_.adapter.address, false);
    if (!socket || !sockconn(socket, camera)) return LastSocketResult();
    LOG_DEBUG("rsock", "host = %s, camera = %s", addr_text(socket.Local()).c_str(), addr_text(camera).c_str());
    ports.push_back(socket.Local().port);
    receiveSockets_.push_back(std::move(socket));
  }
  startDatagram_ = EncodeStart(setup_.session, setup_.request, setup_.dsize, std::span(ports).subspan(1));
  return S_OK;
}

void GEng::SendStart() const { socksend(receiveSockets_.front(), startDatagram_); }

void GEng::Fail(FatalReason reason) {
  FatalReason healthy = FatalReason::None;
  if (fatal_.compare_exchange_strong(healthy, reason)) LOG_ERROR("fatal", "%u", static_cast<unsigned>(reason));
}

void GEng::LogSetting(EngineSetting setting, uint32_t value) {
  if (setting == EngineSetting::WaitPercent) LOG_DEBUG("put", "wait percent = %d", static_cast<int>(value));
  if (setting == EngineSetting::Flush) LOG_DEBUG("put", "flush");
  if (setting == EngineSetting::Pause) LOG_DEBUG("put", "pause = %d", static_cast<int>(value));
}

std::shared_ptr<GEng> StartEngine(const StreamSetup& setup) {
  // On a wired adapter the network card's filter driver may take the stream; without one that can, sockets do.
  if (ThisFlavour() == Flavour::Windows && setup.adapter.wired) {
    DriverVersion version;
    if (std::unique_ptr<FilterDriver> driver = chkdrv(OpenFilterDriver(), setup, version)) {
      return std::make_shared<GDrv>(setup, std::move(driver), version);
    }
  }
  return std::make_shared<GSock>(setup);
}

}  // namespace orvex::gige
