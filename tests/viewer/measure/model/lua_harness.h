#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>
#include <memory>

namespace skylarq {

/// A Lua state with the standard libraries and a test's harness, in which our replacements of built-in functions run
/// beside the built-in ones, without a budget.
class LuaHarnessTest : public testing::Test {
 protected:
  explicit LuaHarnessTest(const char* harness) {
    luaL_openlibs(lua_.get());
    EXPECT_EQ(luaL_dostring(lua_.get(), harness), 0) << lua_tostring(lua_.get(), -1);
  }

  static void Unlimited(lua_State*) {}

  struct Closer {
    void operator()(lua_State* lua) const { lua_close(lua); }
  };
  std::unique_ptr<lua_State, Closer> lua_{luaL_newstate()};
};

}  // namespace skylarq
