// Opening producer modules.

#include "sdk/grabber/producer.h"

#include <mutex>

#include "common/utf.h"
#include "sdk/base/immortal.h"
#include "sdk/base/log.h"
#include "sdk/grabber/description_url.h"

namespace orvex::grabber {
namespace {

using namespace gentl;

constexpr size_t kIdBuffer = 1024;
constexpr size_t kUrlBuffer = 512;

/// Each function by its exported name, and whether a producer must have it.
template <typename Function>
bool Bind(const Module& module, const char* name, Function& function, bool required) {
  module.Resolve(name, function);
  return function || !required;
}

/// Producers are never unloaded, not even at exit: their own threads may outlive their last call.
void KeepLoaded(Module library) {
  static std::mutex mutex;
  static Everlasting<std::vector<Module>> kept;
  const std::lock_guard lock(mutex);
  kept->push_back(std::move(library));
}

}  // namespace

bool bind_gentl(FunctionTable& t, const Module& m) {
  return Bind(m, "GCInitLib", t.GCInitLib, true) && Bind(m, "GCCloseLib", t.GCCloseLib, false) &&
         Bind(m, "GCGetInfo", t.GCGetInfo, true) && Bind(m, "GCReadPort", t.GCReadPort, true) &&
         Bind(m, "GCWritePort", t.GCWritePort, true) && Bind(m, "GCRegisterEvent", t.GCRegisterEvent, true) &&
         Bind(m, "GCUnregisterEvent", t.GCUnregisterEvent, true) && Bind(m, "EventGetData", t.EventGetData, true) &&
         Bind(m, "TLOpen", t.TLOpen, true) && Bind(m, "TLClose", t.TLClose, false) &&
         Bind(m, "TLGetNumInterfaces", t.TLGetNumInterfaces, true) &&
         Bind(m, "TLGetInterfaceID", t.TLGetInterfaceID, true) &&
         Bind(m, "TLGetInterfaceInfo", t.TLGetInterfaceInfo, true) &&
         Bind(m, "TLOpenInterface", t.TLOpenInterface, true) &&
         Bind(m, "TLUpdateInterfaceList", t.TLUpdateInterfaceList, true) && Bind(m, "IFClose", t.IFClose, false) &&
         Bind(m, "IFGetNumDevices", t.IFGetNumDevices, true) && Bind(m, "IFGetDeviceID", t.IFGetDeviceID, true) &&
         Bind(m, "IFUpdateDeviceList", t.IFUpdateDeviceList, true) && Bind(m, "IFOpenDevice", t.IFOpenDevice, true) &&
         Bind(m, "DevGetPort", t.DevGetPort, true) && Bind(m, "DevGetDataStreamID", t.DevGetDataStreamID, true) &&
         Bind(m, "DevOpenDataStream", t.DevOpenDataStream, true) && Bind(m, "DevClose", t.DevClose, true) &&
         Bind(m, "DSGetInfo", t.DSGetInfo, true) && Bind(m, "DSAnnounceBuffer", t.DSAnnounceBuffer, true) &&
         Bind(m, "DSStartAcquisition", t.DSStartAcquisition, true) &&
         Bind(m, "DSStopAcquisition", t.DSStopAcquisition, true) && Bind(m, "DSClose", t.DSClose, true) &&
         Bind(m, "DSQueueBuffer", t.DSQueueBuffer, true) && Bind(m, "GCGetPortURLInfo", t.GCGetPortURLInfo, true);
}

CtiModule::CtiModule(int index, std::filesystem::path path, Module library, const FunctionTable& table,
                     TL_HANDLE system, std::vector<std::shared_ptr<CtiInterface>> interfaces)
    : index_(index),
      path_(std::move(path)),
      library_(std::move(library)),
      vendor_(path_),
      table_(table),
      system_(system),
      interfaces_(std::move(interfaces)) {
  LOG_DEBUG("CtiModule", "vendor = %s", vendor_.Name());
  if (vendor_[Vendor::ActiveSilicon]) {
    if (const char* directory = std::getenv("GENICAM_CLPROTOCOL"); directory && *directory) {
      prepare_cl_protocol(PathFromUtf8(directory));
    }
  } else if (vendor_[Vendor::Magewell]) {
    for (const auto& interface : interfaces_) set_link_gencp(*interface);
  }
}

CtiModule::~CtiModule() { KeepLoaded(std::move(library_)); }

TLPort CtiModule::ReadPort(PORT_HANDLE port) const {
  return [read = table_.GCReadPort, port](uint64_t address, void* data, uint64_t* size) {
    size_t moved = *size;
    const GC_ERROR error = read(port, address, data, &moved);
    *size = moved;
    if (error < 0) LOG_DEBUG("CtiReadPort", "err = %d", error);
    return gentl_hresult(error);
  };
}

TLPort CtiModule::WritePort(PORT_HANDLE port) const {
  return [write = table_.GCWritePort, port](uint64_t address, void* data, uint64_t* size) {
    size_t moved = *size;
    const GC_ERROR error = write(port, address, data, &moved);
    *size = moved;
    if (error < 0) LOG_DEBUG("CtiWritePort", "err = %d", error);
    return gentl_hresult(error);
  };
}

std::string CtiModule::getxml(PORT_HANDLE port) const {
  char url[kUrlBuffer] = {};
  size_t size = sizeof url;
  INFO_DATATYPE type = INFO_DATATYPE_STRING;
  const GC_ERROR error = table_.GCGetPortURLInfo(port, 0, URL_INFO_URL, &type, url, &size);
  if (error < 0) {
    LOG_ERROR("getxml", "GCGetPortURLInfo, err = %d", error);
    return {};
  }
  // The producer reports the size; it may not claim more than the room it was given.
  return DescriptionFromUrl(std::string_view(url, std::min(size, sizeof url)), ReadPort(port));
}

std::shared_ptr<TLXml> CtiModule::load_xml(PORT_HANDLE port, const TLTypeMap& types) const {
  const std::string text = getxml(port);
  if (text.empty()) return nullptr;
  return std::make_shared<TLXml>(text, types);
}

void CtiModule::set_link_gencp(const CtiInterface& interface) const {
  constexpr char kFeature[] = "CLLinkConfiguration";
  if (interface.tlType != "CL") return;
  const auto map = load_xml(interface.handle, LinkFeatureTypes());
  if (!map) return;
  const TLNode* node = map->findNode(kFeature);
  if (!node) {
    LOG_DEBUG("TLWriteEnum", "notimpl, %s", kFeature);
  } else if (node->type != TLType::Enumeration) {
    LOG_DEBUG("TLWriteEnum", "invalidarg, %s", kFeature);
  } else if (const TLEnumEntry* entry = node->Entry("GenCP"); !entry) {
    LOG_DEBUG("TLWriteEnum", "invalidarg, %s, %s", kFeature, "GenCP");
  } else {
    WriteIntegral<uint32_t>(WritePort(interface.handle), *node, entry->value);
  }
}

void CtiModule::CloseAtShutdown() {
  if (!vendor_.ClosedAtShutdown()) return;
  if (table_.IFClose) {
    for (const auto& interface : interfaces_) table_.IFClose(interface->handle);
  }
  if (table_.TLClose) table_.TLClose(system_);
  if (table_.GCCloseLib) table_.GCCloseLib();
}

namespace {

/// What one producer's opening has reached, for giving it up.
struct Opening {
  Module library;
  FunctionTable table{};
  TL_HANDLE system = nullptr;
  std::vector<std::shared_ptr<CtiInterface>> interfaces;

  void GiveUp(const std::filesystem::path& path) {
    LOG_DEBUG("init", "ignore");
    if (VendorFlags(path).KeepsLoadedOnFailure()) {
      // These producers misbehave when closed after a failed start; they stay loaded for the process.
      KeepLoaded(std::move(library));
      return;
    }
    if (table.IFClose) {
      for (const auto& interface : interfaces) table.IFClose(interface->handle);
    }
    if (system && table.TLClose) table.TLClose(system);
    if (table.GCCloseLib) table.GCCloseLib();
  }
};

bool Failed(const char* function, GC_ERROR error) {
  if (error >= 0) return false;
  LOG_ERROR("init", "%s, err = %d", function, error);
  return true;
}

/// A text of the producer's, cut at its first NUL and at the room it was given.
std::string Text(const char* buffer, size_t size) { return std::string(buffer, strnlen(buffer, size)); }

}  // namespace

std::vector<std::unique_ptr<CtiModule>> OpenProducers(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::unique_ptr<CtiModule>> modules;
  for (const std::filesystem::path& path : paths) {
    const std::string shown = PathToUtf8(path);
    Opening opening;
    opening.library = Module::Load(shown);
    if (!opening.library) {
      LOG_DEBUG("init", "load failed, %s, err = %u", shown.c_str(), opening.library.ErrorCode());
      continue;
    }
    LOG_DEBUG("init", "load ok, %s", shown.c_str());
    FunctionTable& t = opening.table;
    if (!bind_gentl(t, opening.library)) {
      LOG_ERROR("init", "load fun failed");
      opening.GiveUp(path);
      continue;
    }
    if (Failed("GCInitLib", t.GCInitLib())) {
      opening.GiveUp(path);
      continue;
    }
    if (HasPrivateFlag(PrivateFlag::kDebugLines)) {
      for (const auto& [command, label] : {std::pair{TL_INFO_MODEL, "model"}, std::pair{TL_INFO_VERSION, "version"}}) {
        char text[kIdBuffer] = {};
        size_t size = sizeof text;
        INFO_DATATYPE type = INFO_DATATYPE_STRING;
        if (t.GCGetInfo(command, &type, text, &size) >= 0) {
          LOG_DEBUG("init", "%s = %s", label, Text(text, sizeof text).c_str());
        }
      }
    }
    uint32_t count = 0;
    if (Failed("TLOpen", t.TLOpen(&opening.system)) ||
        Failed("TLUpdateInterfaceList", t.TLUpdateInterfaceList(opening.system, nullptr, GENTL_INFINITE)) ||
        Failed("TLGetNumInterfaces", t.TLGetNumInterfaces(opening.system, &count))) {
      opening.GiveUp(path);
      continue;
    }
    LOG_DEBUG("init", "iface, num = %u", count);
    bool ok = count > 0;
    for (uint32_t index = 0; ok && index < count; ++index) {
      char id[kIdBuffer] = {};
      size_t size = sizeof id;
      if (Failed("TLGetInterfaceID", t.TLGetInterfaceID(opening.system, index, id, &size))) {
        ok = false;
        break;
      }
      const std::string interfaceId = Text(id, sizeof id);
      LOG_DEBUG("init", "ifaceid = %s", interfaceId.c_str());
      char tlType[kIdBuffer] = {};
      size = sizeof tlType;
      INFO_DATATYPE type = INFO_DATATYPE_STRING;
      if (Failed("TLGetInterfaceInfo", t.TLGetInterfaceInfo(opening.system, interfaceId.c_str(), INTERFACE_INFO_TLTYPE,
                                                            &type, tlType, &size))) {
        ok = false;
        break;
      }
      LOG_DEBUG("init", "tltype = %s", Text(tlType, sizeof tlType).c_str());
      IF_HANDLE handle = nullptr;
      if (Failed("TLOpenInterface", t.TLOpenInterface(opening.system, interfaceId.c_str(), &handle))) {
        ok = false;
        break;
      }
      LOG_DEBUG("init", "hIface = %p", handle);
      auto interface = std::make_shared<CtiInterface>();
      interface->handle = handle;
      interface->id = interfaceId;
      interface->tlType = Text(tlType, sizeof tlType);
      opening.interfaces.push_back(std::move(interface));
    }
    if (!ok) {
      opening.GiveUp(path);
      continue;
    }
    LOG_DEBUG("init", "ok, %u", count);
    modules.push_back(std::make_unique<CtiModule>(static_cast<int>(modules.size()), path, std::move(opening.library), t,
                                                  opening.system, std::move(opening.interfaces)));
  }
  return modules;
}

}  // namespace orvex::grabber
