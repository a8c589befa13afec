#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvex {

/// While it lives, the permissions of files hold for this thread as they do for a user: the administrator, as whom
/// tests may run, opens any file whatever its permissions say. `Holds` tells whether they do.
class FilePermissionsHold {
 public:
  FilePermissionsHold() {
    if (geteuid() != 0) {
      holds_ = true;
      return;
    }
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct kept[2] = {saved_[0], saved_[1]};
    kept[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    changed_ = holds_ = syscall(SYS_capset, &header_, kept) == 0;
  }
  ~FilePermissionsHold() {
    if (changed_) syscall(SYS_capset, &header_, saved_);
  }
  FilePermissionsHold(const FilePermissionsHold&) = delete;
  FilePermissionsHold& operator=(const FilePermissionsHold&) = delete;

  bool Holds() const { return holds_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};  // this thread
  __user_cap_data_struct saved_[2]{};
  bool holds_ = false;
  bool changed_ = false;
};

}  // namespace orvex
