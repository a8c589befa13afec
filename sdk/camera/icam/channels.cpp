// What a device carries besides images: EEPROM, flash, LEDs, UART, pipes, IO lines and the stored configuration.
#include <cstdlib>
#include <string_view>

#include "common/utf.h"
#include "sdk/base/log.h"
#include "sdk/camera/base_impl.h"
#include "sdk/camera/io_lines.h"
#include "sdk/camera/stored_settings.h"

namespace orvex {
namespace {

constexpr uint32_t kFlashActionBits = 0x00FFFFFF;
constexpr uint8_t kVendorRequestIn = 1;

/// Carries out a transfer in the application area or, for an address marked as absolute, anywhere.
template <typename Transfer>
HRESULT TransferEeprom(const DeviceSession& session, const char* logName, unsigned address, unsigned length,
                       Transfer transfer) {
  const EepromArea area = address & ORVEX_EEPROM_ABSOLUTE ? EepromArea::Whole : EepromArea::Application;
  const uint32_t offset = address & ~ORVEX_EEPROM_ABSOLUTE;
  const HRESULT result = transfer(area, offset);
  LOG_DEBUG(logName, "addr = 0x%04x, bufferlen = %u, hr = %d", session.EepromAddress(area, offset), length, result);
  return result;
}

HRESULT CheckReservedArea(const Model& model, unsigned address, const void* data, unsigned length) {
  constexpr auto kSize = static_cast<uint64_t>(EepromArea::Application) - static_cast<uint64_t>(EepromArea::Reserved);
  if (!data) return E_POINTER;
  return model.IsUsb() && uint64_t{address} + length > kSize ? E_INVALIDARG : S_OK;
}

/// Opens the device for a transfer of `length` bytes at `data`.
HRESULT OpenForPipe(DeviceSession& session, const void* data, unsigned length) {
  if (!data) return E_POINTER;
  return length == 0 ? E_INVALIDARG : session.EnsureOpen();
}

/// Opens the device for its UART. On a camera with IO lines that is part of them, and `io` is set.
HRESULT OpenForUart(CameraCore& camera, const void* data, unsigned length, CIo*& io) {
  if (!data) return E_POINTER;
  if (length > UINT16_MAX) return E_INVALIDARG;
  RETURN_IF_FAILED(camera.session.EnsureOpen());
  if (camera.model.ioLineCount == 0) return S_OK;
  io = camera.device.Io();
  return io && camera.device.Supports(Capability::Uart) ? S_OK : E_NOTIMPL;
}

}  // namespace

HRESULT BaseImpl::read_EEPROM(unsigned address, void* buffer, unsigned length) {
  if (!buffer) return E_POINTER;
  return TransferEeprom(camera_.session, "read_EEPROM", address, length, [&](EepromArea area, uint32_t offset) {
    return camera_.session.ReadEeprom(area, offset, BytesAt(buffer, length));
  });
}

HRESULT BaseImpl::write_EEPROM(unsigned address, const void* data, unsigned length) {
  if (!data) return E_POINTER;
  return TransferEeprom(camera_.session, "write_EEPROM", address, length, [&](EepromArea area, uint32_t offset) {
    return camera_.session.WriteEeprom(area, offset, BytesAt(data, length));
  });
}

HRESULT BaseImpl::RdEEPROM(unsigned address, void* buffer, unsigned length) {
  RETURN_IF_FAILED(CheckReservedArea(model_, address, buffer, length));
  return camera_.session.ReadEeprom(EepromArea::Reserved, address, BytesAt(buffer, length));
}

HRESULT BaseImpl::WrEEPROM(unsigned address, const void* data, unsigned length) {
  RETURN_IF_FAILED(CheckReservedArea(model_, address, data, length));
  return camera_.session.WriteEeprom(EepromArea::Reserved, address, BytesAt(data, length));
}

HRESULT BaseImpl::read_DeviceData() {
  const int size = device_->bEEPROMSize();
  const auto taken = static_cast<int>(camera_.session.EepromAddress(EepromArea::Application, 0));
  return size < 0 ? size : std::max(size - taken, 0);
}

HRESULT BaseImpl::rwc_Flash(unsigned action, unsigned address, unsigned length, void* buffer) {
  const auto what = static_cast<FlashAction>(action & kFlashActionBits);
  const bool movesData = what == FlashAction::Read || what == FlashAction::Write;
  if (what > FlashAction::Erase || (movesData && !buffer)) return E_INVALIDARG;
  if ((movesData || what == FlashAction::Erase) && length == 0) return E_INVALIDARG;
  RETURN_IF_FAILED(camera_.session.EnsureOpen());
  return device_->bRwcFlash(action, address, length, buffer);
}

HRESULT BaseImpl::put_LEDState(unsigned short led, unsigned short state, unsigned short period) {
  RETURN_IF_FAILED(camera_.session.EnsureOpen());
  return device_->bSetLEDState(led, state, period);
}

HRESULT BaseImpl::read_UART(void* buffer, unsigned length) {
  CIo* io = nullptr;
  RETURN_IF_FAILED(OpenForUart(camera_, buffer, length, io));
  return io ? io->UartRead(BytesAt(buffer, length)) : device_->bReadUART(BytesAt(buffer, length));
}

HRESULT BaseImpl::write_UART(const void* data, unsigned length) {
  CIo* io = nullptr;
  RETURN_IF_FAILED(OpenForUart(camera_, data, length, io));
  return io ? io->UartWrite(BytesAt(data, length)) : device_->bWriteUART(BytesAt(data, length));
}

HRESULT BaseImpl::read_Pipe(unsigned pipe, void* buffer, unsigned length) {
  RETURN_IF_FAILED(OpenForPipe(camera_.session, buffer, length));
  return device_->bReadPipe(pipe, BytesAt(buffer, length), camera_.stream.stopEvent());
}

HRESULT BaseImpl::write_Pipe(unsigned pipe, const void* data, unsigned length) {
  RETURN_IF_FAILED(OpenForPipe(camera_.session, data, length));
  return device_->bWritePipe(pipe, BytesAt(data, length));
}

HRESULT BaseImpl::feed_Pipe(unsigned pipe) {
  if (!model_.IsUsb()) return E_NOTIMPL;
  RETURN_IF_FAILED(camera_.session.EnsureOpen());
  return device_->bFeedPipe(pipe);
}

HRESULT BaseImpl::IoControl(unsigned line, unsigned type, int value, int* out) {
  return ControlIoLine(camera_, line, type, static_cast<uint32_t>(value), out);
}

HRESULT BaseImpl::VenReq(uint8_t scramble, uint8_t request, uint8_t direction, uint16_t index, uint16_t value,
                         void* data, unsigned length, unsigned* transferred) {
  if (!model_.IsUsb()) return E_NOTIMPL;
  if (length != 0 && !data) return E_POINTER;
  if (length > UINT16_MAX) return E_INVALIDARG;

  const VenReqSetup setup{.in = direction == kVendorRequestIn, .request = request, .value = value, .index = index};
  const int moved = device_->RawVenReq(setup, scramble != 0, BytesAt(data, length));
  if (moved < 0) return moved;
  WriteIfWanted(transferred, moved);
  return S_OK;
}

HRESULT BaseImpl::get_CfgInt(const char* key, int* value) {
  if (!key || !value) return E_POINTER;
  return cfg_->tryGetInt(key, *value) ? S_OK : E_NOTIMPL;
}

HRESULT BaseImpl::put_CfgInt(const char* key, int value) {
  if (!key) return E_POINTER;
  cfg_->putInt(key, value);
  return S_OK;
}

HRESULT BaseImpl::export_Cfg(const char* destination) {
  if (!cfg_->HasTree()) return E_NOTIMPL;
  if (!destination) return E_POINTER;
  const std::string_view text = destination;
  if (text.empty()) return E_INVALIDARG;

  RecordSizes(camera_);
  if (text.starts_with('*')) return cfg_->dump_to_eeprom(camera_.session.ConfigEeprom());
  if (!text.starts_with("0x") && !text.starts_with("0X")) return cfg_->dump_to_file(PathFromUtf8(text));

  const unsigned long long address = std::strtoull(destination, nullptr, 16);
  if (address >= Implcfg::kConfiguredAddress) return E_INVALIDARG;
  return cfg_->dump_to_eeprom(camera_.session.ConfigEeprom(), static_cast<uint32_t>(address));
}

}  // namespace orvex
