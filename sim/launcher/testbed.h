#pragma once

#include <umockdev.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace orvex::sim {

struct Unreference {
  void operator()(gpointer object) const { g_object_unref(object); }
};

/// One reference to a GObject.
template <typename T>
using Ref = std::unique_ptr<T, Unreference>;

/// Calls `call(GError**)`, and throws what it reports.
template <typename Call>
auto OrThrow(Call call) {
  GError* error = nullptr;
  auto result = call(&error);
  if (error == nullptr) return result;
  const std::unique_ptr<GError, decltype(&g_error_free)> owner(error, g_error_free);
  throw std::runtime_error(error->message);
}

/// The folder that holds a testbed's /sys and /dev.
inline std::string RootOf(UMockdevTestbed* testbed) {
  const std::unique_ptr<gchar, decltype(&g_free)> root(umockdev_testbed_get_root_dir(testbed), g_free);
  return root.get();
}

}  // namespace orvex::sim
