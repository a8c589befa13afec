#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// For the tests that run under the simulator: their target gives its path as ORVEX_SIM.

namespace orvex {

/// Has the running simulator carry out `order`, as `orvex-sim --send ORDER` does.
inline void Order(const std::string& order) { ASSERT_EQ(std::system((ORVEX_SIM " --send " + order).c_str()), 0); }

}  // namespace orvex
