#include "sim/launcher/nosepiece.h"

#include <fcntl.h>
#include <termios.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace orvex::sim {
namespace {

constexpr size_t kFrame = 10;
constexpr uint8_t kHead0 = 0x5A;
constexpr uint8_t kHead1 = 0xA5;
constexpr uint8_t kQuery = 0x84;
constexpr uint8_t kMove = 0x83;
constexpr size_t kCommandAt = 3;
constexpr size_t kArgumentAt = 8;
constexpr size_t kSumFrom = 2;
constexpr int kPositions = 9;
constexpr size_t kChunk = 256;
/// The binary report of the position: its head, its length and command, "OK", then the position.
constexpr std::array<uint8_t, 6> kReportHead{kHead0, kHead1, 0x03, 0x82, 'O', 'K'};

// The text protocol: a query alone, a move with the position after a blank; answered "R" while turning.
constexpr std::string_view kTextQuery = "WJTN";
constexpr std::string_view kTextMove = "WJTN ";
constexpr std::string_view kTextTurning = "R\r";

constexpr std::string_view kTurnOrder = "turn ";
/// Enough of the frame head's first byte to fill several frames, none of them whole.
constexpr size_t kJunkBytes = 300;

/// The additive checksum over the bytes between the head and the sum.
uint8_t Sum(const std::string& frame) {
  uint8_t sum = 0;
  for (size_t i = kSumFrom; i + 1 < kFrame; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(frame[i]));
  return sum;
}

}  // namespace

SerialNosepiece::SerialNosepiece(const std::string& spec) {
  const size_t colon = spec.find(':');
  const std::string protocol = spec.substr(0, colon);
  if (colon == std::string::npos || (protocol != "binary" && protocol != "text") || colon + 1 == spec.size()) {
    throw std::invalid_argument("--nosepiece takes binary:LINK or text:LINK");
  }
  binary_ = protocol == "binary";
  link_ = spec.substr(colon + 1);
  Plug();
}

SerialNosepiece::~SerialNosepiece() { Unplug(); }

void SerialNosepiece::Plug() {
  if (master_) return;
  master_ = std::make_unique<Descriptor>(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK), "posix_openpt");
  Checked(grantpt(master_->Get()), "grantpt");
  Checked(unlockpt(master_->Get()), "unlockpt");
  const char* name = ptsname(master_->Get());
  if (name == nullptr) throw std::runtime_error("the pseudo-terminal has no name");
  slave_ = std::make_unique<Descriptor>(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC), name);
  // Bytes as they are: a carriage return must stay one.
  termios raw{};
  Checked(tcgetattr(slave_->Get(), &raw), "tcgetattr");
  cfmakeraw(&raw);
  Checked(tcsetattr(slave_->Get(), TCSANOW, &raw), "tcsetattr");
  std::remove(link_.c_str());
  Checked(symlink(name, link_.c_str()), link_);
  received_.clear();
}

void SerialNosepiece::Unplug() {
  std::remove(link_.c_str());
  slave_.reset();
  master_.reset();
}

void SerialNosepiece::Send(std::string_view bytes) {
  if (master_) (void)write(master_->Get(), bytes.data(), bytes.size());
}

void SerialNosepiece::Report() {
  if (binary_) {
    std::string report(kReportHead.begin(), kReportHead.end());
    report.push_back(static_cast<char>(position_));
    Send(report);
  } else {
    Send(std::to_string(position_) + "\r");
  }
}

void SerialNosepiece::Serve() {
  if (!master_) return;
  std::array<char, kChunk> chunk{};
  const ssize_t count = read(master_->Get(), chunk.data(), chunk.size());
  if (count <= 0) return;
  received_.append(chunk.data(), static_cast<size_t>(count));
  if (binary_) {
    for (size_t at; (at = received_.find(static_cast<char>(kHead0))) != std::string::npos;) {
      received_.erase(0, at);
      if (received_.size() < kFrame) return;
      const std::string frame = received_.substr(0, kFrame);
      received_.erase(0, kFrame);
      // A frame that fails its checksum or its head is ignored, as a device does.
      if (static_cast<uint8_t>(frame[1]) != kHead1 || static_cast<uint8_t>(frame[kFrame - 1]) != Sum(frame)) continue;
      const auto command = static_cast<uint8_t>(frame[kCommandAt]);
      const int argument = static_cast<uint8_t>(frame[kArgumentAt]);
      if (command == kMove && argument >= 1 && argument <= kPositions) position_ = argument;
      if (command == kMove || command == kQuery) Report();
    }
    received_.clear();
  } else {
    for (size_t end; (end = received_.find('\r')) != std::string::npos;) {
      const std::string line = received_.substr(0, end);
      received_.erase(0, end + 1);
      if (line == kTextQuery) {
        if (turns_ > 0) {
          --turns_;
          Send(kTextTurning);
        } else {
          Report();
        }
      } else if (line.size() == kTextMove.size() + 1 && line.starts_with(kTextMove) && line.back() >= '1' &&
                 line.back() - '0' <= kPositions) {
        position_ = line.back() - '0';
        // It takes one more question to find it there.
        turns_ = 1;
        Send(kTextTurning);
      }
    }
  }
}

void SerialNosepiece::Obey(const std::string& order) {
  if (order.starts_with(kTurnOrder)) {
    const int position = std::atoi(order.c_str() + kTurnOrder.size());
    if (position < 1 || position > kPositions) throw std::invalid_argument("a nosepiece turns to 1 to 9");
    position_ = position;
    if (binary_) Report();  // the other protocol is asked
  } else if (order == "unplug") {
    Unplug();
  } else if (order == "plug") {
    Plug();
  } else if (order == "junk") {
    Send(std::string(kJunkBytes, static_cast<char>(kHead0)));
  } else {
    throw std::invalid_argument("unknown nosepiece order '" + order + "'");
  }
}

}  // namespace orvex::sim
