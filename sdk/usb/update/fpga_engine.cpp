#include "sdk/usb/update/fpga_engine.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/byte_io.h"

namespace orvex {
namespace {

// Header fields of the programming image.
constexpr size_t kHeaderSizeAt = 24;
constexpr size_t kImageSizeAt = 25;
constexpr size_t kIdcodeAt = 37;
constexpr size_t kIdcodeMaskAt = 41;
constexpr size_t kLastAction3ComponentAt = 53;
constexpr size_t kFrameComponentsAt = 55;
constexpr size_t kAction3ComponentsAt = 57;
constexpr uint32_t kHeaderBytesBeforeCheck = 56;
constexpr size_t kLookupEntry = 9;
constexpr std::string_view kFamilyTags[] = {"G4M-", "G5M-", "RTG4", "Acte", "Desi"};

// Block ids.
constexpr uint8_t kComponentSizes = 5;
constexpr uint8_t kKeyBlock1 = 6;
constexpr uint8_t kKeyBlock2 = 7;
constexpr uint8_t kFrameData = 8;
constexpr uint8_t kAction3Data = 9;
constexpr uint32_t kComponentBits = 22;

// SPI commands.
constexpr uint8_t kReadIdcode = 0x0F;
constexpr uint8_t kEnable = 0x0B;
constexpr uint8_t kExit = 0x0C;
constexpr uint8_t kRelease = 0x23;
constexpr uint8_t kKeyCheck1 = 0xA8;
constexpr uint8_t kKeyCheck2 = 0xAA;
constexpr uint8_t kFrameInit = 0xAE;
constexpr uint8_t kDesignInfoPrepare = 0xB8;
constexpr uint8_t kDeviceCondition = 0xBC;
constexpr uint8_t kFrameStatus = 0xD8;
constexpr uint8_t kKeyFirstHalf = 0xEB;
constexpr uint8_t kKeySecondHalf = 0xEC;
constexpr uint8_t kFrame = 0xEE;
constexpr uint8_t kDesignInfo = 0xF2;

constexpr uint32_t kManufacturerMask = 0xFFF;
constexpr uint32_t kManufacturer = 0x1CF;
constexpr uint32_t kDeviceMask = 0x0FFF0FFF;
constexpr uint32_t kDevice = 0x0F8101CF;
constexpr std::array<uint8_t, 4> kEnableOperand{0x01, 0x00, 0x00, 0x29};

constexpr uint16_t kBeforeCommand = 1;
constexpr uint16_t kBeforeResponse = 3;
constexpr uint8_t kStatusTimeout = 0x99;
constexpr uint8_t kStatusBusyBits = 0x0C;
constexpr uint32_t kExitPauseMs = 10;

class Engine {
 public:
  Engine(SpiRelay& relay, std::span<const uint8_t> image, OrvexProgressCallback progress, void* context)
      : relay_(relay), image_(image), progress_(progress), context_(context) {}

  HRESULT Program(uint8_t action);

 private:
  uint32_t Read(size_t offset, size_t count) const;
  uint32_t ReadHeader(size_t offset, size_t count) {
    blockOffset_ = 0;
    blockId_ = 0;
    return Read(offset, count);
  }
  /// The block's offset, or none.
  std::optional<uint32_t> Block(uint8_t id);

  void Note(HRESULT result) {
    if (FAILED(result) && SUCCEEDED(requestFailure_)) requestFailure_ = result;
  }
  void StatusRead(uint16_t index);
  void Command(size_t bits);
  void Transfer(size_t outBits, size_t inBits);
  bool SendBlock(uint8_t id, uint32_t bitIndex);
  void Clear() {
    out_.fill(0);
    in_.fill(0);
  }

  FpgaError RunAction(uint8_t action);
  bool CheckImage();
  void EnterProgramming();
  void ReadDesignInfo();
  bool SendKey(uint8_t block, uint8_t check);
  void SendComponents(uint8_t block, uint32_t first, uint32_t last);
  void Fail(FpgaError code) {
    if (error_ == FpgaError::None) error_ = code;
  }

  SpiRelay& relay_;
  std::span<const uint8_t> image_;
  OrvexProgressCallback progress_;
  void* context_;

  uint32_t blockOffset_ = 0;
  uint8_t blockId_ = 0;
  uint32_t imageSize_ = kHeaderBytesBeforeCheck;
  uint32_t idcode_ = 0;
  uint8_t opcode_ = 0;
  std::array<uint8_t, 16> out_{};
  std::array<uint8_t, 16> in_{};
  std::array<uint8_t, 16> designInfo_{};
  FpgaError error_ = FpgaError::None;
  bool programming_ = false;
  bool actionRun_ = false;
  HRESULT requestFailure_ = S_OK;
};

uint32_t Engine::Read(size_t offset, size_t count) const {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = offset + i;
    if (at >= imageSize_ || at >= image_.size()) break;
    value |= uint32_t{image_[at]} << (8 * i);
  }
  return value;
}

std::optional<uint32_t> Engine::Block(uint8_t id) {
  if (id != blockId_) {
    blockOffset_ = 0;
    blockId_ = 0;
    const uint32_t header = Read(kHeaderSizeAt, 1);
    imageSize_ = Read(kImageSizeAt, 4);
    const uint32_t entries = header == 0 ? 0 : Read(header - 1, 1);
    for (uint32_t k = 0; k < entries; ++k) {
      const size_t entry = header + kLookupEntry * k;
      if (Read(entry, 1) == id) {
        blockOffset_ = Read(entry + 1, 4);
        blockId_ = id;
        break;
      }
    }
  }
  if (blockId_ != id || blockOffset_ == 0) return std::nullopt;
  return blockOffset_;
}

void Engine::StatusRead(uint16_t index) {
  uint8_t status = 0;
  const HRESULT result = relay_.Status(index, status);
  Note(result);
  if (FAILED(result)) return;
  if (status == kStatusTimeout || (status & kStatusBusyBits) != 0) Fail(FpgaError::Status);
}

void Engine::Command(size_t bits) {
  StatusRead(kBeforeCommand);
  std::array<uint8_t, 17> frame{};
  frame[0] = opcode_;
  std::copy_n(out_.begin(), bits / 8, frame.begin() + 1);
  Note(relay_.Send(std::span(frame).first(1 + bits / 8)));
}

void Engine::Transfer(size_t outBits, size_t inBits) {
  Command(outBits);
  StatusRead(kBeforeResponse);
  Clear();
  std::array<uint8_t, 17> response{};
  const HRESULT result = relay_.Receive(std::span(response).first(1 + inBits / 8));
  Note(result);
  opcode_ = response[0];
  std::copy_n(response.begin() + 1, inBits / 8, in_.begin());
}

bool Engine::SendBlock(uint8_t id, uint32_t bitIndex) {
  const std::optional<uint32_t> offset = Block(id);
  const size_t start = offset ? *offset + bitIndex / 8 : 0;
  // Frames that would come from outside the image are not sent.
  if (!offset || start + 16 > std::min<size_t>(imageSize_, image_.size())) return false;
  StatusRead(kBeforeCommand);
  std::array<uint8_t, 17> frame{};
  frame[0] = opcode_;
  std::copy_n(image_.begin() + static_cast<ptrdiff_t>(start), 16, frame.begin() + 1);
  Note(relay_.Send(frame));
  return true;
}

bool Engine::CheckImage() {
  if (image_.size() < kHeaderBytesBeforeCheck) return false;
  const std::string_view tag(reinterpret_cast<const char*>(image_.data()), 4);
  if (std::ranges::find(kFamilyTags, tag) == std::end(kFamilyTags)) return false;
  imageSize_ = ReadHeader(kImageSizeAt, 4);
  if (imageSize_ < 2 || imageSize_ > image_.size()) return false;
  return Crc16Kermit(image_.first(imageSize_ - 2)) == Read(imageSize_ - 2, 2);
}

void Engine::ReadDesignInfo() {
  Clear();
  opcode_ = kDesignInfoPrepare;
  Command(0);
  Clear();
  opcode_ = kDesignInfo;
  out_[0] = 0;
  Transfer(128, 128);
  designInfo_ = in_;
}

bool Engine::SendKey(uint8_t block, uint8_t check) {
  opcode_ = kKeyFirstHalf;
  if (!SendBlock(block, 0)) return false;
  opcode_ = kKeySecondHalf;
  if (!SendBlock(block, 128)) return false;
  if (error_ != FpgaError::None) return false;
  Clear();
  opcode_ = check;
  Transfer(0, 8);
  return error_ == FpgaError::None && (in_[0] & 3) == 1;
}

void Engine::EnterProgramming() {
  ReadDesignInfo();
  if (error_ != FpgaError::None) return;
  constexpr uint8_t kKeyFlags = 7;
  if ((designInfo_[kKeyFlags] & 0x02) != 0 && Block(kKeyBlock1)) {
    if (!SendKey(kKeyBlock1, kKeyCheck1)) return Fail(FpgaError::KeyRefused);
  }
  if ((designInfo_[kKeyFlags] & 0x04) != 0 && Block(kKeyBlock2)) {
    if (!SendKey(kKeyBlock2, kKeyCheck2)) return Fail(FpgaError::KeyRefused);
  }
  programming_ = true;
  std::ranges::copy(kEnableOperand, out_.begin());
  opcode_ = kEnable;
  Transfer(32, 32);
  if ((in_[0] & 1) != 0) Fail(FpgaError::EnableRefused);
}

void Engine::SendComponents(uint8_t block, uint32_t first, uint32_t last) {
  const std::optional<uint32_t> sizes = Block(kComponentSizes);
  if (!sizes) return Fail(FpgaError::FrameRefused);
  const uint32_t sizesOffset = *sizes;
  uint32_t bitIndex = 0;
  for (uint32_t c = first; c <= last; ++c) {
    const uint32_t bit = kComponentBits * (c - 1);
    Block(kComponentSizes);
    const uint32_t frames = (Read(sizesOffset + bit / 8, 4) >> (bit % 8)) & ((1U << kComponentBits) - 1);
    uint32_t lastPercent = 0;
    for (uint32_t f = 1; f <= frames; ++f) {
      const uint32_t percent = static_cast<uint32_t>(uint64_t{f} * 99 / frames);
      if (percent != lastPercent && progress_) progress_(static_cast<int>(percent), context_);
      lastPercent = percent;
      opcode_ = kFrame;
      if (!SendBlock(block, bitIndex)) return Fail(FpgaError::FrameRefused);
      if (error_ != FpgaError::None || FAILED(requestFailure_)) {
        Clear();
        opcode_ = kFrameStatus;
        Transfer(0, 64);
        if ((in_[0] & 0x04) != 0) error_ = FpgaError::FrameRefused;
        return;
      }
      bitIndex += 128;
    }
  }
}

FpgaError Engine::RunAction(uint8_t action) {
  programming_ = false;
  if (action < 1 || action > 7) return error_ = FpgaError::BadAction;
  if (error_ == FpgaError::None) {
    if (!CheckImage()) {
      error_ = FpgaError::BadImage;
    } else if ((idcode_ & ReadHeader(kIdcodeMaskAt, 4)) != (ReadHeader(kIdcodeAt, 4) & ReadHeader(kIdcodeMaskAt, 4))) {
      error_ = FpgaError::DeviceMismatch;
    } else if (action >= 3) {
      actionRun_ = true;
      EnterProgramming();
      if (action == 7) {
        if (error_ == FpgaError::None && (designInfo_[1] & 0x04) != 0) error_ = FpgaError::DeviceCondition;
        if (error_ == FpgaError::None) {
          Clear();
          opcode_ = kDeviceCondition;
          out_[0] = 1;
          Transfer(16, 16);
          if (in_[1] == 0x40) error_ = FpgaError::DeviceCondition;
        }
      } else if (error_ == FpgaError::None) {
        Clear();
        opcode_ = kFrameInit;
        out_[0] = action == 5 ? 2 : action == 6 ? 0 : 1;
        Command(8);
        if (error_ == FpgaError::None && SUCCEEDED(requestFailure_)) {
          const bool third = action == 3;
          const uint32_t lastComponent =
              third ? ReadHeader(kLastAction3ComponentAt, 2) : ReadHeader(kFrameComponentsAt, 2);
          const uint32_t firstComponent = third ? lastComponent - ReadHeader(kAction3ComponentsAt, 2) + 1 : 1;
          SendComponents(third ? kAction3Data : kFrameData, firstComponent, lastComponent);
          if (error_ != FpgaError::None || FAILED(requestFailure_)) {
            error_ = third ? FpgaError::Action3 : action == 6 ? FpgaError::Action6 : FpgaError::Action45;
          }
        }
      }
    }
  }
  if (programming_) {
    Clear();
    opcode_ = kExit;
    Command(0);
    relay_.PauseMs(kExitPauseMs);
  }
  for (int i = 0; i < 2; ++i) {
    Clear();
    opcode_ = kRelease;
    Command(0);
  }
  return error_;
}

HRESULT Engine::Program(uint8_t action) {
  RETURN_IF_FAILED(relay_.Route(true));
  opcode_ = kReadIdcode;
  Transfer(0, 32);
  idcode_ = LoadLe<uint32_t>(in_.data());
  if ((idcode_ & kManufacturerMask) == kManufacturer && error_ == FpgaError::None &&
      (idcode_ & kDeviceMask) == kDevice) {
    RunAction(action);
  }
  const FpgaError code = actionRun_ ? error_ : FpgaError::NoAction;
  // A request that went wrong fails the run, whatever the device said afterwards.
  if (FAILED(requestFailure_)) return requestFailure_;
  if (code == FpgaError::None) return relay_.Route(false);
  return code == FpgaError::Status ? RPC_E_TIMEOUT : E_FAIL;
}

}  // namespace

uint16_t Crc16Kermit(std::span<const uint8_t> data) {
  uint16_t crc = 0;
  for (const uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
  }
  return crc;
}

HRESULT ProgramFpga(SpiRelay& relay, uint8_t action, std::span<const uint8_t> image, OrvexProgressCallback progress,
                    void* context) {
  return Engine(relay, image, progress, context).Program(action);
}

}  // namespace orvex
