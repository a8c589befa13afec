// orvex-sim: runs a program with simulated devices attached.

#include <poll.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "sim/accessories/accessories.h"
#include "sim/gige/server/private_network.h"
#include "sim/launcher/command_line.h"
#include "sim/launcher/nosepiece.h"
#include "sim/launcher/orders.h"
#include "sim/launcher/rig.h"

namespace orvex::sim {
namespace {

// As a shell reports them.
constexpr int kExitOwnFailure = 125;
constexpr int kExitCannotRun = 126;
constexpr int kExitNotFound = 127;
constexpr int kExitSignalBase = 128;

constexpr const char* kPreload = "libumockdev-preload.so.0";
constexpr const char* kOwnPreload = "liborvex-sim-preload.so";
constexpr const char* kOwnPreloadFolder = "../lib/orvex-sim";
/// Beside the simulator, where the build puts the simulated producer module.
constexpr const char* kProducerFolder = "gentl";
constexpr const char* kProducerSearchPath = "GENICAM_GENTL64_PATH";

void ListProducts() {
  for (const CameraProfile& profile : AllProfiles()) {
    const SensorMode& sensor = profile.family->modes.front();
    std::printf("%04x (USB 2.0: %04x)  %s  %d x %d  %s\n", profile.productId, profile.slowProductId,
                std::string(profile.name).c_str(), sensor.width, sensor.height,
                profile.filter != nullptr ? "colour" : "monochrome");
  }
  for (const AccessoryProduct& accessory : AccessoryProducts()) {
    std::printf("%04x  %s\n", accessory.productId, accessory.name);
  }
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void PrependToEnvironment(const char* name, const std::string& item) {
  const std::string rest = Environment(name);
  setenv(name, (rest.empty() ? item : item + ":" + rest).c_str(), 1);
}

/// Announcing a device reads it back through the mocked /sys, so the simulator needs the preload library as much as
/// the command does. Returns only when that is loaded.
void RestartWithPreload(char** arguments) {
  if (Environment("LD_PRELOAD").find(kOwnPreload) != std::string::npos) return;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  PrependToEnvironment("LD_PRELOAD", kPreload);
  // Found through the search path, since LD_PRELOAD cannot hold a path with a blank in it.
  PrependToEnvironment("LD_LIBRARY_PATH", (program.parent_path() / kOwnPreloadFolder).lexically_normal());
  PrependToEnvironment("LD_PRELOAD", kOwnPreload);
  // An instrumented program would refuse to start behind a preloaded library.
  PrependToEnvironment("ASAN_OPTIONS", "verify_asan_link_order=0");
  Checked(execv(program.c_str(), arguments), "restarting");
}

/// Blocks the signals that the simulator acts on. Must come before any thread starts, since threads inherit it.
sigset_t BlockSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int number : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&signals, number);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGCHLD, SIG_DFL);  // If it were inherited as ignored, the command's status would be lost.
  return signals;
}

/// Starts the command with no signal blocked. 0, or an `errno` value.
int Spawn(std::vector<std::string> command, pid_t& child) {
  std::vector<char*> arguments;
  arguments.reserve(command.size() + 1);
  for (std::string& word : command) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t brokenPipe = none;  // GLib ignores it on our behalf.
  sigaddset(&brokenPipe, SIGPIPE);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &brokenPipe);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int error = posix_spawnp(&child, arguments[0], nullptr, &attributes, arguments.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return error;
}

/// The command's exit status, once the signal says that it has ended.
std::optional<int> HandleSignal(const Descriptor& signals, pid_t child, Rig& rig) {
  signalfd_siginfo signal{};
  Checked(read(signals.Get(), &signal, sizeof signal), "reading a signal");
  if (signal.ssi_signo == SIGCHLD) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) != child) return std::nullopt;
    return WIFSIGNALED(status) ? kExitSignalBase + WTERMSIG(status) : WEXITSTATUS(status);
  }
  if (signal.ssi_signo == SIGUSR1 || signal.ssi_signo == SIGUSR2) {
    rig.Obey(signal.ssi_signo == SIGUSR1 ? "unplug" : "plug");
  } else if (signal.ssi_code != SI_KERNEL) {  // What the terminal sends has reached the command already.
    kill(child, static_cast<int>(signal.ssi_signo));
  }
  return std::nullopt;
}

int RunCommand(const CommandLine& line) {
  const sigset_t blocked = BlockSignals();
  const Descriptor signals(signalfd(-1, &blocked, SFD_CLOEXEC), "signalfd");
  Rig rig(line);
  OrderDesk desk(rig.Folder());
  std::unique_ptr<SerialNosepiece> nosepiece;
  if (!line.nosepiece.empty()) nosepiece = std::make_unique<SerialNosepiece>(line.nosepiece);
  constexpr std::string_view kNosepieceOrder = "nosepiece ";
  const auto obey = [&](const std::string& order) {
    if (!order.starts_with(kNosepieceOrder)) return rig.Obey(order);
    if (!nosepiece) throw std::invalid_argument("there is no nosepiece; see --nosepiece");
    nosepiece->Obey(order.substr(kNosepieceOrder.size()));
  };

  pid_t child = 0;
  if (const int error = Spawn(line.command, child)) {
    std::cerr << "orvex-sim: " << line.command.front() << ": " << std::strerror(error) << '\n';
    return error == ENOENT ? kExitNotFound : kExitCannotRun;
  }
  for (;;) {
    std::array waiting{pollfd{signals.Get(), POLLIN}, pollfd{desk.Doorbell(), POLLIN}, pollfd{rig.Doorbell(), POLLIN},
                       pollfd{nosepiece ? nosepiece->Doorbell() : -1, POLLIN}};
    if (poll(waiting.data(), waiting.size(), -1) < 0) continue;
    if (waiting[1].revents != 0) desk.Serve(obey);
    if (waiting[2].revents != 0) rig.UpdatePorts();
    if (waiting[3].revents != 0) nosepiece->Serve();
    if (waiting[0].revents == 0) continue;
    if (const auto status = HandleSignal(signals, child, rig)) return *status;
  }
}

int Main(int count, char** arguments) {
  const CommandLine line = ParseCommandLine({arguments + 1, arguments + count});
  if (line.help) {
    std::cout << kUsage;
  } else if (line.list) {
    ListProducts();
  } else if (!line.order.empty()) {
    SendOrder(line.order);
  } else {
    if (line.network) EnterPrivateNetwork(arguments);
    if (line.gentl && Environment("LD_PRELOAD").find(kOwnPreload) == std::string::npos) {
      const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
      PrependToEnvironment(kProducerSearchPath, program.parent_path() / kProducerFolder);
    }
    RestartWithPreload(arguments);
    return RunCommand(line);
  }
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace orvex::sim

int main(int count, char** arguments) {
  try {
    return orvex::sim::Main(count, arguments);
  } catch (const std::exception& problem) {
    std::cerr << "orvex-sim: " << problem.what() << '\n';
    return orvex::sim::kExitOwnFailure;
  }
}
