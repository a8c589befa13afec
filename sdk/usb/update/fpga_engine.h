#pragma once

// Programming an FPGA through its SPI slave programming interface, which the camera's controller relays: the image
// is the FPGA vendor's programming data, and the engine follows that vendor's SPI programming sequence.

#include <cstdint>
#include <span>

#include "include/orvex/icam.h"
#include "sdk/base/result.h"

namespace orvex {

/// The camera's relay to the FPGA's SPI port.
class SpiRelay {
 public:
  /// Routes the SPI port to the FPGA (true) or back to the flash.
  virtual HRESULT Route(bool toFpga) = 0;
  /// The relay's status byte; `index` 1 before a command, 3 between a command and its response.
  virtual HRESULT Status(uint16_t index, uint8_t& status) = 0;
  /// Sends one frame: the command byte, then its operand.
  virtual HRESULT Send(std::span<const uint8_t> frame) = 0;
  /// Reads a response: its status byte, then its data.
  virtual HRESULT Receive(std::span<uint8_t> response) = 0;
  virtual void PauseMs(uint32_t milliseconds) = 0;

 protected:
  ~SpiRelay() = default;
};

/// Engine codes of a run; 0 when all went well.
enum class FpgaError : uint8_t {
  None = 0,
  FrameRefused = 2,
  DeviceMismatch = 6,
  Status = 7,
  Action3 = 8,
  Action45 = 10,
  Action6 = 18,
  KeyRefused = 19,
  DeviceCondition = 20,
  EnableRefused = 25,
  BadImage = 100,
  NoAction = 150,
  BadAction = 151,
};

/// Runs `action` of the programming image; the update uses action 4. The image's own header gives its size, and
/// nothing outside `image` is read. A request that the relay fails fails the run with its result.
HRESULT ProgramFpga(SpiRelay& relay, uint8_t action, std::span<const uint8_t> image, OrvexProgressCallback progress,
                    void* context);

/// CRC-16 with the polynomial 0x1021 processed bit-reflected, initial value 0.
uint16_t Crc16Kermit(std::span<const uint8_t> data);

}  // namespace orvex
