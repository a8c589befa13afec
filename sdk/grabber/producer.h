#pragma once

// Loading producer modules and opening their system and interface modules.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/gentl_types.h"
#include "sdk/grabber/feature_access.h"
#include "sdk/grabber/producer_rules.h"
#include "sdk/grabber/register_map.h"
#include "sdk/grabber/slot_lock.h"
#include "sdk/platform/module.h"

namespace orvex::grabber {

/// Binds every function of `module` in table order. False at the first required one that is missing.
bool bind_gentl(gentl::FunctionTable& table, const Module& module);

/// One opened interface of a producer.
struct CtiInterface {
  gentl::IF_HANDLE handle = nullptr;
  std::string id;
  std::string tlType;
  CtiLock lock;
  /// The number of the next device record; never reused.
  std::atomic<int32_t> nextNumber{0};
};

/// A producer that opened, with its interfaces.
class CtiModule {
 public:
  CtiModule(int index, std::filesystem::path path, Module library, const gentl::FunctionTable& table,
            gentl::TL_HANDLE system, std::vector<std::shared_ptr<CtiInterface>> interfaces);
  ~CtiModule();
  CtiModule(const CtiModule&) = delete;
  CtiModule& operator=(const CtiModule&) = delete;

  [[nodiscard]] int index() const { return index_; }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] const VendorFlags& vendor() const { return vendor_; }
  [[nodiscard]] const char* vendor_name() const { return vendor_.Name(); }
  [[nodiscard]] const gentl::FunctionTable& functions() const { return table_; }
  [[nodiscard]] gentl::TL_HANDLE system() const { return system_; }
  [[nodiscard]] const std::vector<std::shared_ptr<CtiInterface>>& interfaces() const { return interfaces_; }

  /// The description of a port, or empty.
  [[nodiscard]] std::string getxml(gentl::PORT_HANDLE port) const;
  [[nodiscard]] std::shared_ptr<TLXml> load_xml(gentl::PORT_HANDLE port, const TLTypeMap& types) const;
  /// The read and write ports of a producer port handle.
  [[nodiscard]] TLPort ReadPort(gentl::PORT_HANDLE port) const;
  [[nodiscard]] TLPort WritePort(gentl::PORT_HANDLE port) const;

  /// Closes what the vendor lets be closed at shutdown; the library stays loaded.
  void CloseAtShutdown();

 private:
  void set_link_gencp(const CtiInterface& interface) const;

  int index_;
  std::filesystem::path path_;
  Module library_;
  VendorFlags vendor_;
  gentl::FunctionTable table_;
  gentl::TL_HANDLE system_;
  std::vector<std::shared_ptr<CtiInterface>> interfaces_;
};

/// Opens each producer of `paths` in order; one that fails anywhere is logged and given up.
std::vector<std::unique_ptr<CtiModule>> OpenProducers(const std::vector<std::filesystem::path>& paths);

}  // namespace orvex::grabber
