// The exports that give service tools direct access to a device.

#include <cstdlib>
#include <span>

#include "sdk/api/forward.h"
#include "sdk/core/accessories.h"
#include "sdk/core/firmware.h"

using namespace orvex;

extern "C" {

HRESULT DllVenReq(OrvexHandle h, unsigned char scramble, unsigned char request, unsigned char direction,
                  unsigned short index, unsigned short value, void* data, unsigned length,
                  unsigned* transferred) noexcept {
  return Forward(&ICam::VenReq, h, scramble, request, direction, index, value, data, length, transferred);
}

HRESULT DllRwcFlash(OrvexHandle h, unsigned action, unsigned address, unsigned length, void* buffer) noexcept {
  LOG_API("DllRwcFlash", "%p, 0x%08x, 0x%08x, %u, %p", h, action, address, length, buffer);
  return Forward(&ICam::rwc_Flash, h, action, address, length, buffer);
}

HRESULT DllWriteFlashBlock(OrvexHandle h, int noVerify, unsigned zone, const void* data, unsigned length,
                           unsigned address, unsigned blockSize) noexcept {
  if (!h || length > blockSize) return E_INVALIDARG;
  if (!data) return E_POINTER;
  const std::span block(static_cast<const uint8_t*>(data), length);
  return WriteFlashBlock(*CameraOf(h), {.zone = zone, .address = address, .blockSize = blockSize, .verify = !noVerify},
                         block);
}

HRESULT DllRdEEPROM(OrvexHandle h, unsigned address, void* buffer, unsigned length) noexcept {
  return Forward(&ICam::RdEEPROM, h, address, buffer, length);
}

HRESULT DllWrEEPROM(OrvexHandle h, unsigned address, const void* data, unsigned length) noexcept {
  return Forward(&ICam::WrEEPROM, h, address, data, length);
}

HRESULT DllSetHwEvent(OrvexHandle h, unsigned type, int enable) noexcept {
  return Forward(&ICam::SetHwEvent, h, type, enable);
}

HRESULT ExtReadDefect(OrvexHandle h, OrvexDefectTables** tables) noexcept {
  return tables ? Forward(&ICam::ReadDefect, h, tables) : E_INVALIDARG;
}

void ExtFreeDefect(OrvexDefectTables* tables) noexcept {
  if (!tables) return;
  for (OrvexDefectList* list : std::span(&tables->lists[0], tables->count)) std::free(list);
  std::free(tables);
}

HRESULT ExtWriteDefect(OrvexHandle h, const OrvexDefectTables* tables, unsigned length) noexcept {
  LOG_API("ExtWriteDefect", "%p, %p, %u", h, tables, length);
  return Forward(&ICam::WriteDefect, h, tables, length);
}

HRESULT DllResetDefect(OrvexHandle h) noexcept { return Forward(&ICam::ResetDefect, h); }

const char* DllLensName(unsigned lensId) noexcept { return LensName(static_cast<uint16_t>(lensId)); }

int DllST4Connect(int connect) noexcept {
  if (connect) return ConnectGuider();
  DisconnectGuider();
  return 1;
}

int DllST4PlusGuide(unsigned direction, unsigned durationMs) noexcept { return SendGuidePulse(direction, durationMs); }
int DllST4PlusGuideState() noexcept { return IsGuidePulseRunning(); }

}  // extern "C"
