#include "sdk/core/library.h"

namespace {

/// As a static object it ends before any other that its start-up has created.
struct Lifetime {
  Lifetime() { orvex::InitDll(); }
  ~Lifetime() { orvex::FiniDll(); }
} const lifetime;

}  // namespace
