#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace orvex::sim {

/// Passes on the result of a system call, or throws when it failed.
template <typename Result>
Result Checked(Result result, const std::string& what) {
  if (result < 0) throw std::system_error(errno, std::generic_category(), what);
  return result;
}

/// An open file descriptor.
class Descriptor {
 public:
  /// Takes the result of the call that opened it, and throws when that failed.
  Descriptor(int descriptor, const std::string& what) : descriptor_(Checked(descriptor, what)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(descriptor_); }

  int Get() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace orvex::sim
