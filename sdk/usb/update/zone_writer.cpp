#include "sdk/usb/update/zone_writer.h"

#include <algorithm>
#include <cmath>

namespace orvex {
namespace {

/// The network and frame-grabber cameras.
constexpr uint64_t kNetworkFlags = 0x2001E00000000000;

constexpr BlockGeometry kNetworkBlocks{1024, 1024};
constexpr BlockGeometry kBootloaderBlocks{512, 512};
constexpr uint32_t kUsbPage = 256;
constexpr BlockGeometry kUsbBlocks{4096, 4096 / kUsbPage};

constexpr uint32_t kSector = 65536;
/// A USB device numbers its sectors in 8 bits and its pages in 16.
constexpr uint64_t kLargestUsbImage = uint64_t{256} * kSector;
/// The firmware requests carry the offset of a piece in their 16-bit value.
constexpr uint32_t kLargestIicImage = 65536;

constexpr int kBlockAttempts = 5;
constexpr uint32_t kPauseMs = 10;
constexpr uint32_t kBootloaderSettleMs = 100;
constexpr uint32_t kReloadSeconds = 60;

bool FitsUsbAddressing(ICam& camera, uint64_t length) {
  return IsNetworkDevice(camera) || IsInBootloader(camera) || length <= kLargestUsbImage;
}

}  // namespace

void UpdateProgress::Add(double amount) {
  total_ += amount;
  Report();
}

void UpdateProgress::Set(double total) {
  total_ = total;
  Report();
}

void UpdateProgress::Report() const {
  if (callback_) callback_(static_cast<int>(std::min(std::trunc(total_), 100.0)), context_);
}

bool IsNetworkDevice(ICam& camera) {
  const OrvexModelDescriptor* model = camera.query_Model();
  return model && (model->flags & kNetworkFlags) != 0;
}

bool IsInBootloader(ICam& camera) { return camera.query_Name("bootloader", nullptr, 0) == 1; }

BlockGeometry GeometryOf(ICam& camera) {
  if (IsNetworkDevice(camera)) return kNetworkBlocks;
  return IsInBootloader(camera) ? kBootloaderBlocks : kUsbBlocks;
}

HRESULT EraseZone(const FlashTarget& target, unsigned zone, uint32_t length, UpdateProgress& progress, double step) {
  if (IsNetworkDevice(target.camera)) {
    RETURN_IF_FAILED(target.update.Erase(zone, 0));
    progress.Add(length * step);
    return S_OK;
  }
  // Refused before anything is erased: past 16 MiB the sector numbers would wrap onto the start of the flash.
  if (!FitsUsbAddressing(target.camera, length)) return E_INVALIDARG;
  const uint32_t sectors = length / kSector + (length % kSector != 0 ? 1 : 0);
  RETURN_IF_FAILED(target.update.Erase(zone, 0));
  for (uint32_t sector = 1; sector < sectors; ++sector) {
    target.clock.SleepMs(kPauseMs);
    RETURN_IF_FAILED(target.update.Erase(zone, sector));
    progress.Add(length * step / sectors);
  }
  return S_OK;
}

HRESULT WriteBlock(IUpdate& update, Clock& clock, bool skipVerify, bool bootloader, unsigned zone, ByteSpan data,
                   uint32_t address, uint32_t blockSize) {
  if (data.size() > blockSize) return E_INVALIDARG;
  Bytes block(blockSize, 0xFF);
  std::ranges::copy(data, block.begin());
  Bytes readBack(blockSize);
  for (int attempt = 0; attempt < kBlockAttempts; ++attempt) {
    RETURN_IF_FAILED(update.Write(zone, block.data(), blockSize, address));
    clock.SleepMs(kPauseMs);
    if (skipVerify || bootloader) return S_OK;
    std::ranges::fill(readBack, 0);
    RETURN_IF_FAILED(update.Read(zone, readBack.data(), blockSize, address));
    if (std::ranges::equal(ByteSpan(readBack).first(data.size()), data)) return S_OK;
  }
  return E_CRC;
}

HRESULT WriteZone(const FlashTarget& target, bool skipVerify, unsigned zone, ByteSpan image, UpdateProgress& progress,
                  double step) {
  if (!FitsUsbAddressing(target.camera, image.size())) return E_INVALIDARG;
  const double weight = skipVerify ? 1.0 : 0.5;
  const BlockGeometry geometry = GeometryOf(target.camera);
  const uint32_t size = geometry.blockSize;
  const size_t blocks = (image.size() + size - 1) / size;
  for (size_t i = 0; i < blocks; ++i) {
    const ByteSpan data = image.subspan(i * size, std::min<size_t>(size, image.size() - i * size));
    const bool bootloader = IsInBootloader(target.camera);
    RETURN_IF_FAILED(WriteBlock(target.update, target.clock, skipVerify, bootloader, zone, data,
                                static_cast<uint32_t>(i * geometry.addressStep), size));
    progress.Add(static_cast<double>(data.size()) * step * weight);
  }

  if (IsInBootloader(target.camera)) {
    target.clock.SleepMs(kBootloaderSettleMs);
    return S_OK;
  }
  if (skipVerify) {
    if (target.camera.set_Name("reloadflash", nullptr, 0) != 0) return S_OK;
    for (uint32_t second = 0; second < kReloadSeconds; ++second) {
      target.clock.SleepMs(1000);
      progress.Add(1.0 / kReloadSeconds);
    }
    return S_OK;
  }

  Bytes readBack(blocks * size + size);
  for (size_t i = 0; i < blocks; ++i) {
    const int read =
        target.update.Read(zone, &readBack[i * size], size, static_cast<uint32_t>(i * geometry.addressStep));
    RETURN_IF_FAILED(read);
    target.clock.SleepMs(kPauseMs);
    progress.Add(static_cast<double>(std::min<size_t>(size, image.size() - i * size)) * step * weight);
  }
  return std::ranges::equal(ByteSpan(readBack).first(image.size()), image) ? S_OK : E_CRC;
}

HRESULT WriteEnumImage(ICam& camera, ByteSpan image, UpdateProgress& progress, double step) {
  const auto length = static_cast<int>(image.size());
  RETURN_IF_FAILED(camera.set_Name("enum", image.data(), length));
  progress.Add(image.size() * step * 0.5);
  Bytes readBack(image.size());
  const HRESULT read = camera.query_Name("enum", readBack.data(), length);
  RETURN_IF_FAILED(read);
  if (read < length) return E_FAIL;
  progress.Add(image.size() * step * 0.5);
  return std::ranges::equal(readBack, image) ? S_OK : E_CRC;
}

HRESULT WriteIicImage(IUpdate& update, ByteSpan image, UpdateProgress& progress, double step) {
  // Refused before anything is written: past 64 KiB the pieces' offsets would wrap.
  if (image.size() > kLargestIicImage) return E_INVALIDARG;
  const auto length = static_cast<unsigned>(image.size());
  RETURN_IF_FAILED(update.fw_Write(length, image.data()));
  progress.Add(image.size() * step * 0.5);
  Bytes readBack(image.size());
  const HRESULT read = update.fw_Read(length, readBack.data());
  RETURN_IF_FAILED(read);
  if (static_cast<unsigned>(read) != length) return E_FAIL;
  progress.Add(image.size() * step * 0.5);
  return std::ranges::equal(readBack, image) ? S_OK : E_CRC;
}

}  // namespace orvex
