// The device lists of the producers, and their refresh.

#include "sdk/grabber/manager.h"

#include <cstdlib>

#include "sdk/base/log.h"
#include "sdk/device/cam.h"
#include "sdk/grabber/grabber_device.h"
#include "sdk/grabber/refresh_loop.h"
#include "sdk/models/model_table.h"

namespace orvex::grabber {
namespace {

using namespace gentl;

constexpr size_t kDeviceIdBuffer = 256;
constexpr int32_t kDeviceAccessControl = 3;
constexpr uint32_t kCxpControlPacketSize = 128;
/// Longer index texts name no module.
constexpr size_t kMostIndexDigits = 7;

const TLTypeMap* DeviceModuleTypes(const VendorFlags& vendor) {
  if (vendor[Vendor::Matrox]) return nullptr;
  if (vendor[Vendor::Magewell]) return &ClGrabberFeatureTypes();
  if (vendor[Vendor::Dalsa]) return &DeviceFeatureTypes();
  return &GrabberFeatureTypes();
}

/// The camera's record in the model table: one of the same code, else a new one that copies what the description
/// holds, since the description goes with the device record.
const Model* SlotOf(const TLCamXml& camera) {
  if (const Model* model = FindModelByCode(camera.modelName())) return model;
  return AddRuntimeModel(camera.model(), false);
}

bool SameSerial(const CtiCam& camera, std::string_view text) { return camera.camera->deviceId() == text; }
bool SameName(const CtiCam& camera, std::string_view text) {
  return !camera.camera->userId().empty() && camera.camera->userId() == text;
}

}  // namespace

void set_connection_config(const CtiModule& module, const TLCamXml& camera, PORT_HANDLE port) {
  const TLNode* node = camera.findNode("ConnectionConfig");
  if (!node || node->entries.size() < 2) return;
  uint32_t value = 0, byDefault = 0;
  if (FAILED(TLReadIntegral(module.ReadPort(port), &camera, "ConnectionConfig", value))) return;
  if (FAILED(TLReadIntegral(module.ReadPort(port), &camera, "ConnectionConfigDefault", byDefault))) return;
  LOG_DEBUG("ConnectionConfig", "val = 0x%08x, default = 0x%08x", value, byDefault);
  if (value == byDefault) return;
  const HRESULT hr = TLWriteIntegral<uint32_t>(module.WritePort(port), &camera, "ConnectionConfig", byDefault);
  LOG_DEBUG("ConnectionConfig", "hr = 0x%08x", static_cast<unsigned>(hr));
}

std::string CameraKey(int moduleIndex, std::string_view deviceId) {
  return "^" + std::to_string(static_cast<uint8_t>(moduleIndex)) + "^" + std::string(deviceId);
}

int cti_index(std::string_view camId) {
  if (!camId.starts_with('^')) return -1;
  const size_t second = camId.find('^', 1);
  if (second == std::string_view::npos || second - 1 > kMostIndexDigits) return -1;
  return std::atoi(std::string(camId.substr(1, second - 1)).c_str());
}

CtiMngr::CtiMngr(std::vector<std::filesystem::path> paths, std::function<void()> notify, Clock& clock, Start start)
    : paths_(std::move(paths)), notify_(std::move(notify)), clock_(clock) {
  if (start == Start::Thread) thread_ = std::thread([this] { run(); });
}

CtiMngr::~CtiMngr() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  for (size_t i = 0; i < modules_.size(); ++i) {
    LOG_DEBUG("~CtiModule");
    {
      const std::lock_guard lock(devices_[i]->mutex);
      devices_[i]->cameras.clear();
    }
    modules_[i]->CloseAtShutdown();
  }
}

void CtiMngr::init() {
  modules_ = OpenProducers(paths_);
  for (size_t i = 0; i < modules_.size(); ++i) devices_.push_back(std::make_unique<CtiDevices>());
  ready_ = true;
  LOG_DEBUG("init", "vec = %zu", modules_.size());
}

void CtiMngr::run() {
  init();
  if (modules_.empty()) return;
  const auto pass = [this] {
    bool changed = false;
    for (size_t i = 0; i < modules_.size(); ++i) changed |= loopiface(i);
    return changed;
  };
  RunRefresh(running_, clock_, pass, notify_);
}

bool CtiMngr::loopiface(size_t index) {
  CtiModule& module = *modules_[index];
  CtiDevices& devices = *devices_[index];
  const FunctionTable& f = module.functions();
  const int32_t generation = devices.generation.load();
  const int32_t mark = generation + 1;
  bool changed = false;
  for (const auto& interface : module.interfaces()) {
    // Camera Link interfaces are scanned once; an interface with a device in use is not disturbed at all.
    const bool later = generation != 0 && generation != -1;
    const bool scan =
        !(later && interface->tlType == "CL") && interface->lock.lock_slot(CtiLock::kWholeSlot, false, clock_);
    if (!scan) {
      const std::lock_guard lock(devices.mutex);
      for (auto& [key, camera] : devices.cameras) {
        if (camera->interface == interface.get()) camera->generation = mark;
      }
      continue;
    }
    uint32_t count = 0;
    if (const GC_ERROR error = f.IFUpdateDeviceList(interface->handle, nullptr, GENTL_INFINITE); error < 0) {
      LOG_ERROR("loopiface", "IFUpdateDeviceList, err = %d", error);
    } else if (const GC_ERROR countError = f.IFGetNumDevices(interface->handle, &count); countError < 0) {
      LOG_ERROR("loopiface", "IFGetNumDevices, err = %d", countError);
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        char id[kDeviceIdBuffer] = {};
        size_t size = sizeof id;
        if (const GC_ERROR idError = f.IFGetDeviceID(interface->handle, i, id, &size); idError < 0) {
          LOG_ERROR("loopiface", "IFGetDeviceID, err = %d", idError);
          continue;
        }
        changed |= newcam(index, *interface, std::string(id, strnlen(id, sizeof id)), mark);
      }
    }
    interface->lock.unlock_slot(CtiLock::kWholeSlot);
  }
  devices.generation = mark;
  const std::lock_guard lock(devices.mutex);
  changed |= std::erase_if(devices.cameras, [&](const auto& entry) { return entry.second->generation < mark; }) > 0;
  return changed;
}

bool CtiMngr::newcam(size_t index, CtiInterface& interface, const std::string& deviceId, int32_t mark) {
  CtiModule& module = *modules_[index];
  CtiDevices& devices = *devices_[index];
  const FunctionTable& f = module.functions();
  const std::string key = CameraKey(module.index(), deviceId);
  {
    const std::lock_guard lock(devices.mutex);
    if (const auto found = devices.cameras.find(key); found != devices.cameras.end()) {
      found->second->generation = mark;
      return false;
    }
  }
  std::shared_ptr<CtiCam> made;
  DEV_HANDLE device = nullptr;
  if (const GC_ERROR error = f.IFOpenDevice(interface.handle, deviceId.c_str(), kDeviceAccessControl, &device);
      error < 0) {
    LOG_ERROR("newcam", "IFOpenDevice, err = %d", error);
  } else {
    std::shared_ptr<TLXml> deviceModule;
    if (const TLTypeMap* types = DeviceModuleTypes(module.vendor())) {
      deviceModule = module.load_xml(device, *types);
      if (deviceModule && FAILED(deviceModule->status())) deviceModule.reset();
    }
    if (deviceModule && module.vendor()[Vendor::Magewell] && interface.tlType == "CXP") {
      TLWriteIntegral<uint32_t>(module.WritePort(device), deviceModule.get(), "CxpCtrlPktPayloadSize",
                                kCxpControlPacketSize);
    }
    PORT_HANDLE remote = nullptr;
    if (const GC_ERROR portError = f.DevGetPort(device, &remote); portError < 0) {
      LOG_ERROR("newcam", "DevGetPort, err = %d", portError);
    } else if (remote) {
      const std::string text = module.getxml(remote);
      auto camera = text.empty() ? nullptr : std::make_shared<TLCamXml>(text, module.ReadPort(remote));
      // A camera of another maker describes itself without our features; it stays a placeholder.
      const Model* model = camera && SUCCEEDED(camera->status()) ? SlotOf(*camera) : nullptr;
      if (model) {
        made = std::make_shared<CtiCam>();
        made->key = key;
        made->number = interface.nextNumber++;
        made->interface = &interface;
        made->generation = mark;
        made->model = model;
        made->module = &module;
        made->camera = std::move(camera);
        made->deviceModule = std::move(deviceModule);
        LOG_DEBUG("CtiCam", "id = %s", key.c_str());
        const VendorFlags& vendor = module.vendor();
        if (!vendor[Vendor::Magewell] && !vendor[Vendor::Dalsa]) set_connection_config(module, *made->camera, device);
      } else {
        LOG_DEBUG("newcam", "not ours, %s", key.c_str());
      }
    }
    f.DevClose(device);
  }
  const std::lock_guard lock(devices.mutex);
  if (made) return devices.cameras.try_emplace(key, std::move(made)).second;
  auto placeholder = std::make_shared<CtiCamBase>();
  placeholder->key = key;
  placeholder->number = interface.nextNumber++;
  placeholder->interface = &interface;
  devices.cameras.try_emplace(key, std::move(placeholder));
  return false;
}

CameraIdentity CtiMngr::IdentityOf(const CtiCam& camera) {
  return {.model = camera.model,
          .id = camera.key,
          .displayName = camera.model->displayName,
          .userName = camera.camera->userId(),
          .serialNumber = camera.camera->deviceId()};
}

std::vector<CameraIdentity> CtiMngr::List() {
  std::vector<CameraIdentity> list;
  if (!ready_) return list;
  for (const auto& devices : devices_) {
    const int32_t generation = devices->generation.load();
    const std::lock_guard lock(devices->mutex);
    for (const auto& [key, record] : devices->cameras) {
      const auto* camera = dynamic_cast<const CtiCam*>(record.get());
      if (camera && camera->generation >= generation) list.push_back(IdentityOf(*camera));
    }
  }
  return list;
}

std::shared_ptr<CtiCam> CtiMngr::find_by(bool (*match)(const CtiCam&, std::string_view), std::string_view text) {
  const std::lock_guard lock(mutex_);
  for (const auto& devices : devices_) {
    const std::lock_guard mapLock(devices->mutex);
    for (const auto& [key, record] : devices->cameras) {
      auto camera = std::dynamic_pointer_cast<CtiCam>(record);
      if (camera && match(*camera, text)) return camera;
    }
  }
  return nullptr;
}

std::shared_ptr<CtiCam> CtiMngr::cticam_find(std::string_view camId) {
  if (!ready_) return nullptr;
  if (camId.starts_with('^')) {
    const int index = cti_index(camId);
    if (index < 0 || static_cast<size_t>(index) >= devices_.size()) return nullptr;
    CtiDevices& devices = *devices_[static_cast<size_t>(index)];
    const std::lock_guard lock(devices.mutex);
    const auto found = devices.cameras.find(camId);
    return found == devices.cameras.end() ? nullptr : std::dynamic_pointer_cast<CtiCam>(found->second);
  }
  if (camId.starts_with("sn:")) return find_by(SameSerial, camId.substr(3));
  if (camId.starts_with("name:")) return find_by(SameName, camId.substr(5));
  return nullptr;
}

std::optional<CameraIdentity> CtiMngr::Find(std::string_view camId) {
  const std::shared_ptr<CtiCam> camera = cticam_find(camId);
  if (!camera) return std::nullopt;
  return IdentityOf(*camera);
}

HRESULT CtiMngr::replug(std::string_view camId) {
  constexpr auto kPowerOffTime = std::chrono::milliseconds(30);
  const std::string key(camId);
  const int index = cti_index(camId);
  if (!ready_ || index < 0 || static_cast<size_t>(index) >= modules_.size()) return E_INVALIDARG;
  const CtiModule& module = *modules_[static_cast<size_t>(index)];
  if (!module.vendor()[Vendor::Magewell]) {
    LOG_ERROR("replug", "notimpl, %s", key.c_str());
    return E_NOTIMPL;
  }
  CtiInterface* interface = nullptr;
  {
    CtiDevices& devices = *devices_[static_cast<size_t>(index)];
    const std::lock_guard lock(devices.mutex);
    const auto found = devices.cameras.find(key);
    if (found == devices.cameras.end()) return E_INVALIDARG;
    interface = found->second->interface;
  }
  const auto link = module.load_xml(interface->handle, LinkFeatureTypes());
  if (!link) return E_INVALIDARG;
  if (!interface->lock.lock_slot(CtiLock::kWholeSlot, true, clock_)) {
    LOG_ERROR("replug", "timeout, %s", key.c_str());
    return RPC_E_TIMEOUT;
  }
  const TLPort write = module.WritePort(interface->handle);
  HRESULT hr = TLWriteCommand(write, link.get(), "CxpPoCxpTurnOff");
  if (SUCCEEDED(hr)) {
    clock_.Sleep(kPowerOffTime);
    hr = TLWriteCommand(write, link.get(), "CxpPoCxpAuto");
  }
  interface->lock.unlock_slot(CtiLock::kWholeSlot);
  LOG_DEBUG("replug", "%s, hr = 0x%08x", key.c_str(), static_cast<unsigned>(hr));
  return hr;
}

std::unique_ptr<Cam> CtiMngr::MakeDevice(const CameraIdentity& camera, const Implcfg& config) {
  std::shared_ptr<CtiCam> device = cticam_find(camera.id);
  if (!device || device->model != camera.model) return nullptr;
  LOG_DEBUG("new_cticam", "sn = %s, model = %s", device->camera->deviceId().c_str(), camera.displayName.c_str());
  return std::make_unique<CtiImpl>(std::move(device), *camera.model, config, clock_);
}

}  // namespace orvex::grabber
