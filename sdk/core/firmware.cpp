#include "sdk/core/firmware.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/base/result.h"
#include "sdk/core/enumeration.h"
#include "sdk/core/open.h"
#include "sdk/usb/update/firmware_file.h"
#include "sdk/usb/update/zone_writer.h"
#include "sdk/usb/usb_backend.h"
#include "sdk/usb/usb_id.h"

namespace orvex {
namespace {

/// Models whose controller firmware is rewritten through their boot loader.
constexpr uint64_t kBootloaderPathFlags = 0x0C00000000000000;
constexpr unsigned kSensorZone = 0;
constexpr unsigned kFlashZone = 255;
constexpr unsigned kFpgaFlash = 1;
constexpr unsigned kControllerFlash = 0;
constexpr uint8_t kFpgaProgramAction = 4;
/// The longest id, with its parameter, that an update opens.
constexpr size_t kLongestOpenId = 263;

// The stages' shares of the percentage.
constexpr double kSensorShare = 10;
constexpr double kSensorWriteShare = 5;
constexpr double kFpgaShare = 68;
constexpr double kFpgaEraseShare = 10;
constexpr double kFpgaWriteShare = 58;
constexpr double kControllerShare = 20;

constexpr uint32_t kPauseMs = 10;
constexpr uint32_t kReloadPauseMs = 2000;
constexpr uint32_t kEnumerationPollMs = 1000;
constexpr uint64_t kReenumerationMs = 10000;

struct Led {
  uint16_t state;
  uint16_t periodMs;
};
constexpr Led kLedOff{0, 0};
constexpr Led kLedErasing{2, 1500};
constexpr Led kLedWriting{2, 500};

struct CloseCamera {
  void operator()(ICam* camera) const { camera->Close(); }
};
using CameraPtr = std::unique_ptr<ICam, CloseCamera>;

Clock& UpdateClock() { return CurrentUsbBackend()->GetClock(); }

CameraPtr OpenForUpdate(std::string_view camId) {
  const std::string id = std::string(camId) + ";updatefw=";
  if (id.size() > kLongestOpenId) return nullptr;
  LOG_API("Api_Open", "%s", id.c_str());
  return CameraPtr(OpenImpl(id));
}

/// The device's open result, when it can be read and is a failure.
std::optional<HRESULT> FailedOpen(ICam& camera) {
  int status = 0;
  if (SUCCEEDED(camera.get_Option(ORVEX_OPTION_OPEN_RESULT, &status)) && status < 0) return status;
  return std::nullopt;
}

bool IsBootloaderPathModel(ICam& camera) {
  const OrvexModelDescriptor* model = camera.query_Model();
  return model && (model->flags & kBootloaderPathFlags) != 0;
}

bool CheckModel(ICam& camera, const FwPackage& package) {
  char name[ORVEX_MAX_TEXT] = {};
  ISerialNumber* serial = Query<ISerialNumber>(camera);
  if (serial) serial->get_DisplayName(name);
  std::string plain = name;
  std::erase(plain, ' ');
  for (const std::string_view suffix : {"(USB2.0)", "(USB3.0)"}) {
    for (size_t at; (at = plain.find(suffix)) != std::string::npos;) plain.erase(at, suffix.size());
  }
  return std::ranges::any_of(package.models, [&](const std::string& model) { return model == "*" || model == plain; });
}

bool CheckHardware(ICam& camera, const FwPackage& package) {
  if (package.hwMinMajor == 0 && package.hwMinMinor == 0 && package.hwMaxMajor == 0 && package.hwMaxMinor == 0) {
    return true;
  }
  IVersion* version = Query<IVersion>(camera);
  char text[64] = {};
  if (!version || FAILED(version->get_HwVersion(text))) return false;
  unsigned major = 0;
  unsigned minor = 0;
  if (std::sscanf(text, "%u.%u", &major, &minor) != 2) return false;
  const std::pair found{major, minor};
  return std::pair{package.hwMinMajor, package.hwMinMinor} <= found &&
         found <= std::pair{package.hwMaxMajor, package.hwMaxMinor};
}

/// The ids of the boot loaders that are listed now.
std::set<std::string> ListedBootloaders() {
  std::set<std::string> ids;
  for (const CameraIdentity& device : EnumTopHalf()) {
    const std::optional<UsbId> id = ParseUsbId(device.id);
    if (id && id->vid == kBootVendorId && id->pid == kBootProductId) ids.insert(device.id);
  }
  return ids;
}

class Session {
 public:
  Session(CameraPtr camera, std::string_view id, const FwPackage& package, OrvexProgressCallback callback,
          void* context)
      : camera_(std::move(camera)),
        id_(id),
        package_(package),
        progress_(callback, context),
        callback_(callback),
        context_(context),
        clock_(UpdateClock()) {}

  HRESULT Run();

 private:
  HRESULT RunStages();
  HRESULT SensorStage();
  HRESULT FpgaStage();
  HRESULT ControllerStage(bool& written);
  HRESULT EnterBootloader(double share);
  HRESULT LeaveBootloader(double share);
  void MoveShare(double& remaining, double slice);
  void SetLed(Led led) {
    if (ledTarget_) ledTarget_->put_LEDState(0, led.state, led.periodMs);
  }
  FlashTarget Target() { return {*camera_, *update_, clock_}; }

  CameraPtr camera_;
  std::string id_;  ///< Of `camera_`: the boot loader's once the camera has switched to it.
  const FwPackage& package_;
  UpdateProgress progress_;
  OrvexProgressCallback callback_;
  void* context_;
  Clock& clock_;
  IUpdate* update_ = nullptr;
  ICam* ledTarget_ = nullptr;
  bool inBootloader_ = false;
  bool fpgaFlashed_ = false;
};

HRESULT Session::Run() {
  update_ = Query<IUpdate>(*camera_);
  if (!update_) return E_NOINTERFACE;
  inBootloader_ = IsInBootloader(*camera_);
  if (!IsBootloaderPathModel(*camera_) && !inBootloader_) ledTarget_ = camera_.get();
  const HRESULT result = RunStages();
  // The camera that the LED belongs to may be gone by now, for a boot loader; then there is none to switch off.
  if (camera_.get() == ledTarget_) SetLed(kLedOff);
  return result;
}

HRESULT Session::RunStages() {
  RETURN_IF_FAILED(SensorStage());
  RETURN_IF_FAILED(FpgaStage());
  bool controllerWritten = false;
  RETURN_IF_FAILED(ControllerStage(controllerWritten));
  // The images are in place. A device that misses the reload or the reset loads them at its next start; one that has
  // just left its boot loader is gone and cannot be reset.
  if (fpgaFlashed_) {
    clock_.SleepMs(kPauseMs);
    update_->Reboot();
    clock_.SleepMs(kReloadPauseMs);
  }
  if (controllerWritten) {
    clock_.SleepMs(kPauseMs);
    update_->DeviceReset();
  }
  if (progress_.Total() < 100) progress_.Set(100);
  return S_OK;
}

HRESULT Session::SensorStage() {
  const FwImage& image = package_.sensor;
  if (image.length == 0 || inBootloader_) {
    progress_.Set(kSensorShare);
    return S_OK;
  }
  const double step = kSensorShare / image.length;
  RETURN_IF_FAILED(EraseZone(Target(), kSensorZone, image.length, progress_, step));
  clock_.SleepMs(kPauseMs);
  return WriteZone(Target(), false, kSensorZone, package_.Image(image), progress_,
                   kSensorWriteShare * 2 / image.length);
}

HRESULT Session::FpgaStage() {
  const FwImage& image = package_.fpga;
  if (image.length == 0 || inBootloader_) {
    progress_.Add(kFpgaShare);
    return S_OK;
  }
  if (package_.mpfSpi) {
    // The engine takes the image's size from its header, which must stay inside the file.
    constexpr size_t kImageSizeAt = 25;
    const ByteSpan bytes = package_.Image(image);
    if (bytes.size() < kImageSizeAt + 4 || LoadLe<uint32_t>(&bytes[kImageSizeAt]) > bytes.size()) return E_FAIL;
    SetLed(kLedWriting);
    return update_->ProgramFpga(kFpgaProgramAction, bytes.data(), callback_, context_);
  }
  RETURN_IF_FAILED(update_->FpgaMode(kFpgaFlash));
  SetLed(kLedErasing);
  RETURN_IF_FAILED(EraseZone(Target(), kFlashZone, image.length, progress_, kFpgaEraseShare / image.length));
  clock_.SleepMs(kPauseMs);
  SetLed(kLedWriting);
  RETURN_IF_FAILED(
      WriteZone(Target(), package_.spi, kFlashZone, package_.Image(image), progress_, kFpgaWriteShare / image.length));
  RETURN_IF_FAILED(update_->FpgaMode(kControllerFlash));
  fpgaFlashed_ = true;
  return S_OK;
}

HRESULT Session::ControllerStage(bool& written) {
  const FwImage& image = package_.firmware;
  if (image.length == 0) {
    progress_.Add(kControllerShare);
    return S_OK;
  }
  const double step = kControllerShare / (2.0 * image.length);
  const ByteSpan bytes = package_.Image(image);
  if (package_.gige) {
    SetLed(kLedWriting);
    RETURN_IF_FAILED(WriteEnumImage(*camera_, bytes, progress_, step));
  } else if (package_.iic) {
    RETURN_IF_FAILED(WriteIicImage(*update_, bytes, progress_, step));
  } else {
    const double share = image.length * step * 0.5;
    if (!IsBootloaderPathModel(*camera_) && !inBootloader_) {
      RETURN_IF_FAILED(update_->FpgaMode(kControllerFlash));
      clock_.SleepMs(kPauseMs);
      RETURN_IF_FAILED(EraseZone(Target(), kFlashZone, image.length, progress_, step));
      clock_.SleepMs(kPauseMs);
    } else {
      RETURN_IF_FAILED(EnterBootloader(share));
    }
    SetLed(kLedWriting);
    RETURN_IF_FAILED(WriteZone(Target(), false, kFlashZone, bytes, progress_, step));
    if (IsInBootloader(*camera_)) RETURN_IF_FAILED(LeaveBootloader(share));
  }
  written = true;
  return S_OK;
}

void Session::MoveShare(double& remaining, double slice) {
  if (remaining <= slice) return;
  remaining -= slice;
  progress_.Add(slice);
}

HRESULT Session::EnterBootloader(double share) {
  if (IsInBootloader(*camera_)) {
    progress_.Add(share);
    return S_OK;
  }
  // A boot loader that is listed already belongs to another device.
  const std::set<std::string> others = ListedBootloaders();
  RETURN_IF_FAILED(camera_->set_Name("bootloader", nullptr, 0));
  if (camera_.get() == ledTarget_) ledTarget_ = nullptr;
  camera_.reset();
  update_ = nullptr;

  const double slice = share / 10;
  double remaining = share;
  const uint64_t started = clock_.NowMs();
  HRESULT result = S_OK;
  while (!camera_ && clock_.NowMs() - started <= kReenumerationMs) {
    clock_.SleepMs(kEnumerationPollMs);
    MoveShare(remaining, slice);
    for (const std::string& id : ListedBootloaders()) {
      if (others.contains(id)) continue;
      clock_.SleepMs(kEnumerationPollMs);
      camera_ = OpenForUpdate(id);
      id_ = id;
      if (camera_) {
        if (const std::optional<HRESULT> failed = FailedOpen(*camera_)) result = *failed;
      }
      break;
    }
    if (FAILED(result)) break;
  }
  if (remaining > 0) progress_.Add(remaining);
  if (FAILED(result)) return result;
  if (!camera_) return RPC_E_TIMEOUT;
  update_ = Query<IUpdate>(*camera_);
  return update_ ? S_OK : E_NOINTERFACE;
}

HRESULT Session::LeaveBootloader(double share) {
  RETURN_IF_FAILED(camera_->set_Name("rebootloader", nullptr, 0));
  const double slice = share / 10;
  double remaining = share;
  const uint64_t started = clock_.NowMs();
  for (;;) {
    clock_.SleepMs(kEnumerationPollMs);
    MoveShare(remaining, slice);
    // Another camera's boot loader may stay listed; only this one has to go.
    if (!ListedBootloaders().contains(id_)) break;
    if (clock_.NowMs() - started >= kReenumerationMs) return RPC_E_TIMEOUT;
  }
  clock_.SleepMs(kEnumerationPollMs);
  if (remaining > 0) progress_.Add(remaining);
  return S_OK;
}

}  // namespace

HRESULT DoUpdate(std::string_view camId, const std::filesystem::path& file, OrvexProgressCallback progress,
                 void* context) {
  FwPackage package;
  if (!ReadFwFile(file, package)) return E_INVALIDARG;
  CameraPtr camera = OpenForUpdate(camId);
  if (!camera) return E_INVALIDARG;
  if (const std::optional<HRESULT> failed = FailedOpen(*camera)) return *failed;
  if (!CheckModel(*camera, package)) return E_INVALIDARG;
  if (!IsInBootloader(*camera) && !CheckHardware(*camera, package)) return E_INVALIDARG;
  return Session(std::move(camera), camId, package, progress, context).Run();
}

HRESULT WriteFlashBlock(ICam& camera, const FlashBlockTarget& target, std::span<const uint8_t> block) {
  if (block.size() > target.blockSize) return E_INVALIDARG;
  IUpdate* update = Query<IUpdate>(camera);
  if (!update) return E_NOINTERFACE;
  return WriteBlock(*update, UpdateClock(), !target.verify, IsInBootloader(camera), target.zone, block, target.address,
                    target.blockSize);
}

}  // namespace orvex
