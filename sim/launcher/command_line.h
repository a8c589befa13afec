#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::sim {

extern const char* const kUsage;

struct UsbArgument {
  uint16_t productId = 0;
  bool legacy = false;
};

struct CommandLine {
  bool help = false;
  bool list = false;
  std::string order;  ///< For a simulator that is already running.
  std::vector<UsbArgument> usb;
  bool network = false;
  std::vector<std::string> gige;  ///< The products of the network cameras.
  bool gentl = false;             ///< The simulated producer module is on the search path.
  std::string scene = "slide";
  bool flawless = false;
  std::string traceFile;
  std::string nosepiece;  ///< "binary:LINK" or "text:LINK"; empty for none
  std::vector<std::string> command;
};

/// `arguments` are those after the program's name. Throws `std::invalid_argument` with a text for the user.
CommandLine ParseCommandLine(std::span<char* const> arguments);

}  // namespace orvex::sim
