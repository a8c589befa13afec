#pragma once

#include <memory>
#include <string>

namespace orvex {

/// A shared library loaded at run time, and unloaded when the last copy of its `Module` goes.
class Module {
 public:
  Module() = default;

  /// Loads by file name or path (UTF-8), with the system's search rules. On failure the result is false and
  /// `Error` and `ErrorCode` tell why.
  [[nodiscard]] static Module Load(const std::string& name);

  explicit operator bool() const { return handle_ != nullptr; }
  [[nodiscard]] const std::string& Error() const { return error_; }
  /// The system's number for the failure, where it has one.
  [[nodiscard]] unsigned ErrorCode() const { return error_code_; }

  /// Null when the symbol is missing or nothing is loaded.
  [[nodiscard]] void* Resolve(const char* symbol) const;

  /// Stores the symbol in a function pointer and tells whether it exists.
  template <typename Function>
  bool Resolve(const char* symbol, Function*& function) const {
    function = reinterpret_cast<Function*>(Resolve(symbol));
    return function != nullptr;
  }

 private:
  std::shared_ptr<void> handle_;
  std::string error_;
  unsigned error_code_ = 0;
};

}  // namespace orvex
