// Prints the udev rules that let the user at the machine, and the plugdev group, open every USB product of the
// catalogue, so that the installed rules can never miss a camera that the library knows.

#include <cstdio>
#include <set>

#include "sdk/models/model_table.h"

int main() {
  using namespace orvex;
  std::puts("# The USB devices that the orvex library drives. Made from its catalogue of products when it was built.");
  std::set<uint16_t> written;
  for (const Model& model : RegisteredModels()) {
    for (const uint16_t pid : model.pids) {
      if (pid == 0 || !written.insert(pid).second) continue;
      const uint16_t vendor = pid == kBootProductId ? kBootVendorId : kVendorId;
      std::printf(
          "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"%04x\", ATTR{idProduct}==\"%04x\", MODE=\"0660\", GROUP=\"plugdev\", "
          "TAG+=\"uaccess\"  # %s\n",
          vendor, pid, model.displayName);
    }
  }
  return std::ferror(stdout) ? 1 : 0;
}
