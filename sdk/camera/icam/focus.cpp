// Motorised lenses, focus motors and the focuser accessory.
#include "sdk/base/log.h"
#include "sdk/camera/base_impl.h"
#include "sdk/camera/geometry_control.h"
#include "sdk/device/accessories.h"

namespace orvex {
namespace {

// The registers of the window in which the device measures sharpness. Columns are counted in fours.
constexpr uint16_t kRegWindowEnable = 0x3030;
constexpr uint16_t kRegWindowLeft = 0x3031;
constexpr uint16_t kRegWindowBottom = 0x3032;
constexpr uint16_t kRegWindowWidth = 0x3033;
constexpr uint16_t kRegWindowHeight = 0x3034;
// One register unit covers four columns, so a window 640 columns wide goes out as 160. Rows are
// sent undivided.
constexpr int32_t kColumnsPerUnit = 4;

/// Why the lens cannot be told anything now, if it cannot.
HRESULT CheckLensControl(const CameraCore& camera) {
  // Without autofocus the answer is E_NOTIMPL whatever the stream does; E_UNEXPECTED means that
  // the stream has to be started first. After S_OK the setters below dereference `autofocus()`
  // without a null check, so this test must stay their first step.
  if (!camera.session.autofocus()) return E_NOTIMPL;
  return camera.stream.IsStarted() ? S_OK : E_UNEXPECTED;
}

HRESULT SendWindow(Cam& device, const Rect& window) {
  // The division drops the remainder: a left edge at column 103 is sent as 25, which is column
  // 100. `window.top` can go to the bottom register because the caller has already mirrored the
  // rows.
  const auto left = static_cast<uint16_t>(window.left / kColumnsPerUnit);
  const auto bottom = static_cast<uint16_t>(window.top);
  const auto width = static_cast<uint16_t>(window.Width() / kColumnsPerUnit);
  const auto height = static_cast<uint16_t>(window.Height());
  LOG_DEBUG("CL_Set_AF_ROI", "%hu, %hu, %hu, %hu", left, bottom, width, height);

  RETURN_IF_FAILED(device.bWriteReg(kRegWindowEnable, 1));
  RETURN_IF_FAILED(device.bWriteReg(kRegWindowLeft, left));
  RETURN_IF_FAILED(device.bWriteReg(kRegWindowBottom, bottom));
  RETURN_IF_FAILED(device.bWriteReg(kRegWindowWidth, width));
  return device.bWriteReg(kRegWindowHeight, height);
}

}  // namespace

HRESULT BaseImpl::get_LensInfo(OrvexLensInfo* lens) {
  const Autofocus* autofocus = camera_.session.autofocus();
  if (!autofocus) return E_NOTIMPL;

  // Applications count focus positions from the near end of the travel.
  LensInfo info = autofocus->Lens();
  // The near end becomes 0 and the other positions move by the same amount: a travel of 100 to 900
  // with the lens at 350 is reported as 0 to 800 with the lens at 250. `put_AFFMPos` adds the
  // origin back.
  const int16_t origin = std::exchange(info.minFocusPos, 0);
  info.maxFocusPos = static_cast<int16_t>(info.maxFocusPos - origin);
  info.curFocusPos = static_cast<int16_t>(info.curFocusPos - origin);
  return WriteRequired(lens, info);
}

HRESULT BaseImpl::get_AFState(OrvexAfState* state) {
  const Autofocus* autofocus = camera_.session.autofocus();
  return autofocus ? WriteRequired(state, autofocus->State()) : E_NOTIMPL;
}

HRESULT BaseImpl::put_AFMode(unsigned mode, int fixedDistance, int nearLimit, int farLimit) {
  RETURN_IF_FAILED(CheckLensControl(camera_));
  if (mode >= Autofocus::kModeRest) return E_INVALIDARG;
  return camera_.session.autofocus()->AF_Set_Mode(mode, fixedDistance != 0, nearLimit, farLimit);
}

HRESULT BaseImpl::put_AFRoi(unsigned x, unsigned y, unsigned width, unsigned height) {
  RETURN_IF_FAILED(CheckLensControl(camera_));
  Autofocus& autofocus = *camera_.session.autofocus();
  // Zeros for x, y and width select the automatic window. The height is not looked at, and no
  // window register is written here.
  if ((x | y | width) == 0) {
    autofocus.UseAutomaticWindow();
    return S_OK;
  }

  const Size frame = camera_.stream.VideoSize();
  const std::optional<Rect> region = WindowInside(frame, x, y, width, height, kSmallestWindowSide);
  if (!region) return E_INVALIDARG;
  const Rect window = MirroredRows(*region, frame);
  RETURN_IF_FAILED(SendWindow(*device_, window));
  // Stored after all five register writes have succeeded, so a failed write does not replace the
  // window that is remembered.
  autofocus.SetWindow(window);
  return S_OK;
}

HRESULT BaseImpl::get_AFRoi(int* x, int* y, int* width, int* height) {
  const Autofocus* autofocus = camera_.session.autofocus();
  if (!autofocus) return E_NOTIMPL;
  // The window is kept in the device's row order, so it is mirrored again to give the application
  // the rows it passed to `put_AFRoi`.
  const Rect region = MirroredRows(autofocus->Window(), camera_.stream.VideoSize());
  WriteIfWanted(x, region.left);
  WriteIfWanted(y, region.top);
  WriteIfWanted(width, region.Width());
  WriteIfWanted(height, region.Height());
  return S_OK;
}

HRESULT BaseImpl::put_AFAperture(int aperture) {
  RETURN_IF_FAILED(CheckLensControl(camera_));
  LOG_DEBUG("AF_Set_Aperture", "%u", static_cast<unsigned>(aperture));
  camera_.session.autofocus()->RequestAperture(static_cast<uint8_t>(aperture));
  return S_OK;
}

HRESULT BaseImpl::put_AFFMPos(int position) {
  RETURN_IF_FAILED(CheckLensControl(camera_));
  LOG_DEBUG("AF_Set_FMPos", "%d", position);
  Autofocus& autofocus = *camera_.session.autofocus();
  // Undoes the shift of `get_LensInfo`: position 250 with the near end at 100 asks for 350. The
  // sum is made in 64 bits, because a position near the limit of int could overflow before the
  // range check sees it.
  const int64_t absolute = int64_t{position} + autofocus.Lens().minFocusPos;
  if (!std::in_range<int32_t>(absolute)) return E_INVALIDARG;
  autofocus.RequestFocusPosition(static_cast<int32_t>(absolute));
  return S_OK;
}

HRESULT BaseImpl::Fokar(int action, int value, int* out) {
  // Both the model flag and the interface are needed: the cast gives null for a device object that
  // does not implement `IFokar`, and that ends in E_NOTIMPL too.
  auto* focuser = model_.Has(ModelFlag::Focuser) ? dynamic_cast<IFokar*>(device_.get()) : nullptr;
  return focuser ? focuser->Fokar(action, value, out) : E_NOTIMPL;
}

HRESULT BaseImpl::get_FocusMotor(OrvexFocusMotor* motor) {
  if (!model_.Has(ModelFlag::FocusMotor)) return E_NOTIMPL;
  if (!motor) return E_POINTER;
  *motor = {};
  return device_->GetExtInfo(*motor);
}

}  // namespace orvex
