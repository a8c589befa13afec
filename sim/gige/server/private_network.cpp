#include "sim/gige/server/private_network.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace orvex::sim {
namespace {

constexpr const char* kEnteredVariable = "ORVEX_SIM_ENTERED_NETWORK";

// The SDK skips what sysfs calls virtual, so that folder is hidden. The local route lets a camera have any address.
constexpr const char* kSetUp = R"(set -e
PATH=$PATH:/usr/sbin:/sbin
mount -t tmpfs none /sys/devices/virtual/net
ip link set lo up
ip link add orvex0 type veth peer name orvex1
ip address add 10.66.0.1/24 dev orvex0
ip link set orvex1 up
ip link set orvex0 up
ip route add local 10.66.0.0/24 dev lo
exec "$0" "$@"
)";

}  // namespace

void EnterPrivateNetwork(char** arguments) {
  // The process id outlasts an exec, and tells this program from another one that it has started.
  const std::string self = std::to_string(getpid());
  if (const char* entered = std::getenv(kEnteredVariable); entered != nullptr && entered == self) return;
  setenv(kEnteredVariable, self.c_str(), 1);

  const std::string program = std::filesystem::read_symlink("/proc/self/exe");
  std::vector<const char*> command{"unshare", "-Urnm", "sh", "-c", kSetUp, program.c_str()};
  while (*++arguments != nullptr) command.push_back(*arguments);
  command.push_back(nullptr);
  execvp(command.front(), const_cast<char**>(command.data()));
  throw std::system_error(errno, std::generic_category(), "unshare");
}

}  // namespace orvex::sim
