#include "viewer/measure/model/lua_sort.h"

#include <bit>
#include <lua.hpp>

namespace skylarq {
namespace {

constexpr unsigned kComparisonsPerCheck = 4096;
constexpr int kTable = 1;
constexpr int kComparator = 2;

/// A quicksort of the table's array part in place, by raw reads and writes as the built-in sort does, that turns to
/// a heapsort where its partitions go too deep, so that no input makes it quadratic.
class Sorter {
 public:
  Sorter(lua_State* lua, PatternBudget budget)
      : lua_(lua), budget_(budget), hasComparator_(!lua_isnoneornil(lua, kComparator)) {}

  /// Sorts the values at [low, up]; after `depth` more partitions the rest goes to the heapsort.
  void Sort(int low, int up, int depth) {
    while (low < up) {
      if (depth-- == 0) return HeapSort(low, up);
      // Orders the first, middle and last values, so that each scan below has one that stops it.
      if (LessAt(up, low)) Swap(low, up);
      if (up - low == 1) return;
      const int middle = low + (up - low) / 2;
      if (LessAt(middle, low)) {
        Swap(middle, low);
      } else if (LessAt(up, middle)) {
        Swap(middle, up);
      }
      if (up - low == 2) return;
      const int pivot = Partition(low, up, middle);
      // The smaller side first, so that the C stack grows with the logarithm of the length at most.
      if (pivot - low < up - pivot) {
        Sort(low, pivot - 1, depth);
        low = pivot + 1;
      } else {
        Sort(pivot + 1, up, depth);
        up = pivot - 1;
      }
    }
  }

 private:
  /// Whether the value at stack slot `a` comes before that at `b`; may run the script's comparator or metamethods.
  bool Less(int a, int b) {
    if (++comparisons_ % kComparisonsPerCheck == 0) budget_(lua_);
    if (!hasComparator_) return lua_lessthan(lua_, a, b) != 0;
    // The comparator may sort again, and the depth grows with each: it is looked at before every call.
    if (comparisons_ % kComparisonsPerCheck != 0) budget_(lua_);
    lua_pushvalue(lua_, kComparator);
    lua_pushvalue(lua_, a);
    lua_pushvalue(lua_, b);
    lua_call(lua_, 2, 1);
    const bool less = lua_toboolean(lua_, -1) != 0;
    lua_pop(lua_, 1);
    return less;
  }

  bool LessAt(int i, int j) {
    lua_rawgeti(lua_, kTable, i);
    lua_rawgeti(lua_, kTable, j);
    const int top = lua_gettop(lua_);
    const bool less = Less(top - 1, top);
    lua_pop(lua_, 2);
    return less;
  }

  void Swap(int i, int j) {
    lua_rawgeti(lua_, kTable, i);
    lua_rawgeti(lua_, kTable, j);
    lua_rawseti(lua_, kTable, i);
    lua_rawseti(lua_, kTable, j);
  }

  /// Splits [low, up], whose ends are ordered around `middle`, at the middle value; where that value ends up.
  int Partition(int low, int up, int middle) {
    // The pivot waits beside the last value, which is not below it, while the rest is split.
    Swap(middle, up - 1);
    lua_rawgeti(lua_, kTable, up - 1);
    const int pivot = lua_gettop(lua_);
    int i = low, j = up - 1;
    for (;;) {
      // A consistent order stops each scan at the pivot or at the first value; running past them means none.
      while (lua_rawgeti(lua_, kTable, ++i), Less(pivot + 1, pivot)) {
        if (i >= up) luaL_error(lua_, "invalid order function for sorting");
        lua_pop(lua_, 1);
      }
      while (lua_rawgeti(lua_, kTable, --j), Less(pivot, pivot + 2)) {
        if (j <= low) luaL_error(lua_, "invalid order function for sorting");
        lua_pop(lua_, 1);
      }
      if (j < i) {
        lua_pop(lua_, 2);
        break;
      }
      lua_rawseti(lua_, kTable, i);
      lua_rawseti(lua_, kTable, j);
    }
    lua_pop(lua_, 1);
    Swap(up - 1, i);
    return i;
  }

  void HeapSort(int low, int up) {
    const int count = up - low + 1;
    for (int root = count / 2 - 1; root >= 0; --root) SiftDown(low, root, count);
    for (int last = count - 1; last > 0; --last) {
      Swap(low, low + last);
      SiftDown(low, 0, last);
    }
  }

  /// Moves the value at heap place `root` (counted from `low`) down until neither child of a heap of `count` comes
  /// after it.
  void SiftDown(int low, int root, int count) {
    for (;;) {
      int child = 2 * root + 1;
      if (child >= count) return;
      if (child + 1 < count && LessAt(low + child, low + child + 1)) ++child;
      if (!LessAt(low + root, low + child)) return;
      Swap(low + root, low + child);
      root = child;
    }
  }

  lua_State* lua_;
  PatternBudget budget_;
  bool hasComparator_;
  unsigned comparisons_ = 0;
};

int SortFunction(lua_State* lua) {
  luaL_checktype(lua, kTable, LUA_TTABLE);
  const int length = static_cast<int>(lua_objlen(lua, kTable));
  if (!lua_isnoneornil(lua, kComparator)) luaL_checktype(lua, kComparator, LUA_TFUNCTION);
  lua_settop(lua, kComparator);
  luaL_checkstack(lua, 8, "table too big to sort");
  const auto budget = *static_cast<PatternBudget*>(lua_touserdata(lua, lua_upvalueindex(1)));
  Sorter sorter(lua, budget);
  const int depth = length > 1 ? 2 * std::bit_width(static_cast<unsigned>(length)) : 0;
  sorter.Sort(1, length, depth);
  return 0;
}

}  // namespace

void OpenSortFunction(lua_State* lua, PatternBudget budget) {
  lua_getfield(lua, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
  *static_cast<PatternBudget*>(lua_newuserdata(lua, sizeof(PatternBudget))) = budget;
  lua_pushcclosure(lua, SortFunction, 1);
  lua_setfield(lua, -2, "sort");
  lua_pop(lua, 1);
}

}  // namespace skylarq
