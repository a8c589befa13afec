/*
 * Builds the driver for a USB model. Accessories branch off first; the code of another model is
 * looked up family by family, and the first entry that equals it makes the driver.
 */
#include "sdk/models/factory.h"

#include "sdk/base/model.h"
#include "sdk/models/families/families.h"
#include "sdk/usb/accessories/accessories.h"

namespace orvex {
namespace {

// A family is found only if it is listed here. The array holds functions, so a table is fetched
// when the search reaches it.
constexpr std::span<const DriverEntry> (*kFamilies[])() = {
    Mdl01Family, Mdl02Family, Mdl03Family, Mdl04Family, Mdl06Family, Mdl08Family, Mdl09Family, Mdl11Family, Mdl12Family,
    Mdl19Family, Mdl22Family, Mdl24Family, Mdl25Family, Mdl31Family, Mdl35Family, Mdl37Family, Mdl41Family, Mdl45Family,
    Mdl49Family, Mdl50Family, Mdl52Family, Mdl53Family, Mdl58Family, Mdl60Family, Mdl62Family, Mdl66Family,
};

}  // namespace

std::unique_ptr<Cam> MakeUsbDevice(const Model& model, std::string_view id, const Implcfg& config) {
  if (model.IsAccessory()) return MakeAccessory(model, id, config);
  for (const auto family : kFamilies) {
    for (const DriverEntry& entry : family()) {
      if (entry.modelCode == model.modelCode) return entry.make({id, model, config});
    }
  }
  return nullptr;
}

}  // namespace orvex
