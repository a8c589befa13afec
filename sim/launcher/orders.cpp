/*
 * Carries orders from a `--send` process to the running simulator over a Unix socket. OrderDesk
 * listens and publishes the socket's path in the environment, where SendOrder finds it; each
 * connection carries one order and one answer, either "done" or the text of the error.
 */
#include "sim/launcher/orders.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <stdexcept>

namespace orvex::sim {
namespace {

constexpr const char* kSocketVariable = "ORVEX_SIM_SOCKET";
constexpr std::string_view kDone = "done";
constexpr size_t kLongestMessage = 8192;

// SOCK_SEQPACKET keeps message boundaries, so one receive gets one whole order without a length or
// an end mark.
int NewSocket() { return socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0); }

/// Binds or connects.
void Join(const Descriptor& socket, const std::string& path, int (*call)(int, const sockaddr*, socklen_t)) {
  sockaddr_un address{.sun_family = AF_UNIX};
  // An equal length is refused too, which leaves room for the closing zero.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("too long for a socket: " + path);
  path.copy(address.sun_path, path.size());
  Checked(call(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), path);
}

void Send(const Descriptor& socket, std::string_view text) {
  // If the other side has gone, MSG_NOSIGNAL keeps SIGPIPE from ending the process.
  send(socket.Get(), text.data(), text.size(), MSG_NOSIGNAL);
}

std::string Receive(const Descriptor& socket) {
  std::string text(kLongestMessage, '\0');
  text.resize(Checked(recv(socket.Get(), text.data(), text.size(), 0), "receiving an order"));
  return text;
}

}  // namespace

OrderDesk::OrderDesk(const std::string& folder) : socket_(NewSocket(), "socket") {
  const std::string path = folder + "/orders";
  Join(socket_, path, bind);
  Checked(listen(socket_.Get(), SOMAXCONN), path);
  // Processes started after this inherit the path, so the desk must exist before the command is
  // spawned.
  setenv(kSocketVariable, path.c_str(), 1);
}

void OrderDesk::Serve(const std::function<void(const std::string&)>& obey) {
  const Descriptor sender(accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC), "accept");
  try {
    obey(Receive(sender));
    Send(sender, kDone);
  } catch (const std::exception& problem) {
    // A refused order goes back to its sender as text and does not end the simulator.
    Send(sender, problem.what());
  }
}

void SendOrder(const std::string& order) {
  const char* path = std::getenv(kSocketVariable);
  if (path == nullptr) throw std::runtime_error("--send works only in a command that orvex-sim runs");
  const Descriptor desk(NewSocket(), "socket");
  Join(desk, path, connect);
  Send(desk, order);
  const std::string answer = Receive(desk);
  // An empty answer means that the connection closed without a reply.
  if (answer != kDone) throw std::runtime_error(answer.empty() ? "the simulator has ended" : answer);
}

}  // namespace orvex::sim
