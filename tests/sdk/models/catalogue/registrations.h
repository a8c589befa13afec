#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sdk/models/model_table.h"
#include "sim/camera/profile.h"

namespace orvex {

/// The product ids of the catalogue's cameras that the simulator can stand in for.
inline std::vector<uint16_t> SimulatedProducts() {
  std::vector<uint16_t> products;
  for (const Model& model : RegisteredModels()) {
    if (!model.IsAccessory() && sim::FindProfile(model.pids[0])) products.push_back(model.pids[0]);
  }
  return products;
}

/// As in "Mdl37_13D4", so that `--gtest_filter=*Mdl37*` runs one model.
inline std::string ProductName(const testing::TestParamInfo<uint16_t>& product) {
  char id[8];
  std::snprintf(id, sizeof id, "_%04X", product.param);
  return FindModelByPid(kVendorId, product.param)->modelCode + std::string(id);
}

}  // namespace orvex
