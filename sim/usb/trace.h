#pragma once

#include <mutex>
#include <ostream>
#include <vector>

#include "sim/usb/usb_types.h"

namespace orvex::sim {

struct RegisterWrite {
  uint16_t address = 0;
  uint16_t value = 0;

  bool operator==(const RegisterWrite&) const = default;
};

/// "req CODE VALUE INDEX LENGTH" and "reg ADDRESS VALUE", in upper-case hexadecimal.
std::ostream& operator<<(std::ostream& out, const Request& request);
std::ostream& operator<<(std::ostream& out, const RegisterWrite& write);

/// What devices were sent, in order. Thread-safe.
class Trace {
 public:
  /// Keeps everything, for the functions below.
  Trace() = default;
  /// Keeps nothing, and writes a line to `out` for each entry as it comes.
  explicit Trace(std::ostream& out) : out_(&out) {}

  void Add(const Request& request) { Record(requests_, request); }
  void Add(const RegisterWrite& write) { Record(writes_, write); }

  std::vector<Request> Requests() const;
  /// Single writes, descrambled, and those of lists.
  std::vector<RegisterWrite> Writes() const;
  void Clear();

 private:
  template <typename Entry>
  void Record(std::vector<Entry>& entries, const Entry& entry) {
    const std::lock_guard lock(mutex_);
    if (out_ != nullptr) {
      *out_ << entry << std::endl;
    } else {
      entries.push_back(entry);
    }
  }

  mutable std::mutex mutex_;
  std::ostream* out_ = nullptr;
  std::vector<Request> requests_;
  std::vector<RegisterWrite> writes_;
};

}  // namespace orvex::sim
