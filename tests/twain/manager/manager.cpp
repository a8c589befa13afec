// Counts what a source tells its manager (transfer ready, close requested), for the test host to read.

#include <atomic>
#include <cstdint>

#include "twain/protocol.h"

namespace {

std::atomic<unsigned> transferReady{0};
std::atomic<unsigned> closeRequested{0};

}  // namespace

extern "C" __declspec(dllexport) uint16_t WINAPI
    DSM_Entry(orvex::twain::Identity* /*origin*/, orvex::twain::Identity* /*dest*/, uint32_t dg, uint16_t dat,
              uint16_t msg, void* /*data*/) {
  using namespace orvex::twain;
  if (dg != kDgControl || dat != kDatNull) return kRcFailure;
  if (msg == kMsgXferReady) ++transferReady;
  if (msg == kMsgCloseDsReq) ++closeRequested;
  return kRcSuccess;
}

extern "C" __declspec(dllexport) unsigned StandInNotices(uint16_t msg) {
  return msg == orvex::twain::kMsgXferReady ? transferReady.load() : closeRequested.load();
}
