#pragma once

#include <gtest/gtest.h>

#include "common/utf.h"
#include "include/orvex/orvex.h"
#include "sdk/platform/module.h"
#include "sdk/platform/paths.h"
#include "tests/support/library_state.h"

namespace orvex {

/// Gives each test a copy of the real library in a folder of its own, where files can be put beside it.
class LoadedLibrary : public testing::Test {
 protected:
  LoadedLibrary() {
    // Not a temporary folder: Windows keeps the library's files locked until the process ends.
    std::filesystem::remove_all(file_.parent_path());
    std::filesystem::create_directories(file_.parent_path());
    std::filesystem::copy_file(built_, file_);
  }

  /// A file beside the library, named after it without its version.
  std::filesystem::path Beside(const char* extension) const {
    return std::filesystem::path(named_).replace_extension(extension);
  }

  void Load() {
    library_ = Module::Load(PathToUtf8(file_));
    if (!library_) throw std::runtime_error(library_.Error());
  }

  template <typename Function>
  Function* Export(const char* name) const {
    return reinterpret_cast<Function*>(library_.Resolve(name));
  }

  int Option(unsigned id) const {
    int value = 0;
    Export<decltype(Orvex_get_Option)>("Orvex_get_Option")(nullptr, id, &value);
    return value;
  }

  const std::filesystem::path programs_ = ExecutablePath().parent_path();
  const std::filesystem::path built_ = programs_ / ORVEX_LIBRARY_FROM_PROGRAMS;
  const std::filesystem::path file_ = programs_.parent_path() / "loaded" /
                                      testing::UnitTest::GetInstance()->current_test_info()->name() / built_.filename();
  const std::filesystem::path named_ = file_.parent_path() / ORVEX_LIBRARY_NAME;
  Module library_;
};

}  // namespace orvex
