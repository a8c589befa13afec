/*
 * Turns the words after the program's name into a CommandLine, or throws with a message for the
 * user. ParseCommandLine walks the words once from left to right: an option with a value takes the
 * next word too, while `--` and `--send` take all that remain. Product ids go through ParseUsb,
 * which turns down an id that neither a camera profile nor an accessory has. Whether there is
 * anything to do is checked only after the loop, so the order of the options before `--` does not
 * matter there.
 */
#include "sim/launcher/command_line.h"

#include <charconv>
#include <stdexcept>

#include "sim/accessories/accessories.h"
#include "sim/camera/profile.h"

namespace orvex::sim {

const char* const kUsage = R"(usage: orvex-sim [OPTION]... -- COMMAND [ARG]...
       orvex-sim --send ORDER
       orvex-sim --list

Runs COMMAND with simulated devices attached, and returns its exit status.

  --usb PID[,legacy]  attach the camera or accessory with this product id (hexadecimal); may be repeated.
                      With ",legacy" it speaks the older protocol.
  --gige [PRODUCT]    attach a network camera: colour (the default), mono, quad (four streams), lens, rich or io
                      (exposure signal and low power); may be repeated. COMMAND then runs on a private network, and sees no other.
  --network           that private network, even without a camera
  --gentl             put a producer module with one frame-grabber camera on the producer search path
  --scene SCENE       slide (the default), stars, chart, flat, dark, or an image file
  --flawless          no noise, drift, vignetting or hot pixels
  --trace FILE        write down every vendor request and register write
  --nosepiece binary:LINK|text:LINK
                      attach a motorised nosepiece on a pseudo-terminal that LINK points to, speaking frames of
                      ten bytes or text commands
  --list              list the product ids that can be attached

COMMAND and its children can give orders with --send. Devices count from 0, USB first, and without N all
are meant. stall, short and stray spoil the next block of a frame and refuse stalls the next request, for USB
cameras; lossy (5 % lost, doubled and late) and clean are for network ones. stage puts the scene under every camera
X and Y pixels from where it started, and focus sets the height that is sharp, in steps of the slide's relief: it is
tilted one step from the middle to either side, and its cells stand above it.

  unplug [N]    plug [N]    pulse [N]    stall [N]    short [N]    stray [N]    refuse [N]    lossy [N]    clean [N]
  scene SCENE   stage X Y   focus Z

From outside, SIGUSR1 unplugs every device and SIGUSR2 plugs them in again.

The nosepiece takes orders of its own: turn it to N (from 1), unplug it, plug it in, or have it send junk.

  nosepiece turn N    nosepiece unplug    nosepiece plug    nosepiece junk
)";

namespace {

UsbArgument ParseUsb(std::string_view text) {
  UsbArgument argument;
  // from_chars takes no "0x" in base 16: it would read the 0 and stop at the x.
  const std::string_view digits = text.starts_with("0x") ? text.substr(2) : text;
  // Stops at the first character that is no hexadecimal digit, so "1a2b,legacy" gives 0x1a2b and
  // leaves ",legacy" as the rest. No digits at all, or a value above 0xFFFF, sets `error`.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), argument.productId, 16);
  const std::string_view rest = digits.substr(end - digits.data());
  argument.legacy = rest == ",legacy";
  // The lookups come last, so they only see an id that was parsed in full. The accessory is made
  // just to learn whether there is one, and dropped at once.
  if (error != std::errc() || (!rest.empty() && !argument.legacy) ||
      (FindProfile(argument.productId) == nullptr && !MakeAccessory(argument.productId))) {
    throw std::invalid_argument("no simulated device has the product id '" + std::string(text) + "'; see --list");
  }
  return argument;
}

}  // namespace

CommandLine ParseCommandLine(std::span<char* const> arguments) {
  CommandLine line;
  for (auto next = arguments.begin(); next != arguments.end();) {
    const std::string option = *next++;
    // Moves `next` past the word it returns, so call it once for each option. A word that starts
    // with a dash is taken as a value too.
    const auto value = [&] {
      if (next == arguments.end()) throw std::invalid_argument(option + " needs a value");
      return *next++;
    };
    if (option == "--") {
      // The exchange hands over the old position as the start of the command and moves `next` to
      // the end, which ends the loop. The command's own options are thus never read as the
      // simulator's.
      line.command.assign(std::exchange(next, arguments.end()), arguments.end());
    } else if (option == "--usb") {
      line.usb.push_back(ParseUsb(value()));
    } else if (option == "--scene") {
      line.scene = value();
    } else if (option == "--flawless") {
      line.flawless = true;
    } else if (option == "--nosepiece") {
      line.nosepiece = value();
    } else if (option == "--trace") {
      line.traceFile = value();
    } else if (option == "--send") {
      line.order = value();
      while (next != arguments.end()) line.order.append(" ").append(*next++);
    } else if (option == "--list") {
      line.list = true;
    } else if (option == "--help" || option == "-h") {
      line.help = true;
    } else if (option == "--gige") {
      // The product is optional: in `--gige mono` it is the next word, but in `--gige -- app` the
      // dash leaves `--` for the next round and the camera is "colour".
      line.gige.push_back(next != arguments.end() && **next != '-' ? *next++ : "colour");
      line.network = true;
    } else if (option == "--network") {
      line.network = true;
    } else if (option == "--gentl") {
      line.gentl = true;
    } else {
      throw std::invalid_argument("unknown option '" + option + "'; see --help");
    }
  }
  // Help, the list and an order for a running simulator need no command; anything else does, and a
  // bare `--` with nothing after it fails here.
  if (!line.help && !line.list && line.order.empty() && line.command.empty()) {
    throw std::invalid_argument("no command to run; see --help");
  }
  return line;
}

}  // namespace orvex::sim
