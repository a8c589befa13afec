// The cooler, the fan and the sensor's temperature.
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/camera/base_impl.h"

namespace orvex {
namespace {

constexpr uint16_t kDefaultFanBit = 0x8000;

HRESULT NotImplemented(const char* logName) {
  LOG_DEBUG(logName, "notimpl");
  return E_NOTIMPL;
}

}  // namespace

// A stopped camera may have been closed in between, so only a started one trusts that it still has the stored value.

HRESULT BaseImpl::get_Temperature(short* temperature) {
  if (!model_.Has(ModelFlag::Temperature)) return E_NOTIMPL;
  return temperature ? thermometer_.Read(*temperature) : E_POINTER;
}

HRESULT BaseImpl::put_Temperature(short target) { return put_TECTarget(target); }

HRESULT BaseImpl::get_TEC(int* on) {
  if (!model_.Has(ModelFlag::Tec)) return E_NOTIMPL;
  return WriteRequired(on, model_.Has(ModelFlag::TecOnOff) && pipeline_.State().tec);
}

HRESULT BaseImpl::put_TEC(int on) {
  int current = 0;
  if (FAILED(get_TEC(&current))) return NotImplemented("put_TEC");
  if (camera_.stream.IsStarted() && (on != 0) == (current != 0)) return S_FALSE;
  RETURN_IF_FAILED(camera_.session.EnsureOpen());
  return pipeline_.SetTec(on != 0);
}

HRESULT BaseImpl::get_TECTarget(int* target) {
  if (!model_.Has(ModelFlag::Tec)) return E_NOTIMPL;
  if (!target) return E_POINTER;
  const HRESULT result = model_.IsUsb() ? device_->bGetTecTarget(*target) : E_NOTIMPL;
  return result == E_NOTIMPL ? WriteRequired(target, pipeline_.State().tecTarget) : result;
}

HRESULT BaseImpl::put_TECTarget(int target) {
  if (!model_.Has(ModelFlag::Tec)) return NotImplemented("put_TECTarget");
  if (target <= kAbsoluteZero) {
    target = TecTargetRange(model_).def;
    LOG_DEBUG("put_TECTarget", "default, %d", target);
  }
  if (camera_.stream.IsStarted() && target == pipeline_.State().tecTarget) return S_FALSE;
  RETURN_IF_FAILED(camera_.session.EnsureOpen());
  return pipeline_.SetTECTarget(target);
}

HRESULT BaseImpl::get_Fan(unsigned short* speed) {
  return model_.Has(ModelFlag::Fan) ? WriteRequired(speed, pipeline_.State().fan) : E_NOTIMPL;
}

HRESULT BaseImpl::put_Fan(int speed) {
  if (!model_.Has(ModelFlag::Fan)) return NotImplemented("put_Fan");
  auto level = static_cast<uint16_t>(speed);
  if (level & kDefaultFanBit) {
    level = model_.deffanspeed;
    LOG_DEBUG("put_Fan", "default, %hu", level);
  }
  if (camera_.stream.IsStarted() && level == pipeline_.State().fan) return S_FALSE;
  RETURN_IF_FAILED(camera_.session.EnsureOpen());
  return pipeline_.SetFan(level);
}

HRESULT BaseImpl::get_FanMaxSpeed() {
  return model_.Has(ModelFlag::Fan) ? static_cast<HRESULT>(model_.maxFanSpeed) : E_NOTIMPL;
}

}  // namespace orvex
