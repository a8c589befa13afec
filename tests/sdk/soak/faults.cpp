// Every vendor request that a camera is sent, failed in turn: once while it opens, once while it streams.

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/sdk/soak/modes.h"
#include "tests/sdk/soak/process.h"
#include "tests/sdk/soak/stream_counts.h"
#include "tests/support/usb/simulated_bus.h"

namespace orvex::soak {
namespace {

using namespace std::chrono_literals;
using sim::RequestFault;

constexpr auto kPatience = 10s;

constexpr std::array<std::pair<RequestFault, const char*>, 3> kFaults{{
    {RequestFault::Stall, "stall"},
    {RequestFault::Timeout, "time-out"},
    {RequestFault::Short, "short reply"},
}};

/// Fails the `nth` request from now, and watches whether the host sends the same request again.
class Injector {
 public:
  Injector(sim::UsbCamera& device, int nth, RequestFault fault) : device_(device) {
    device.FailRequests([this, nth, fault](const sim::Request& request) mutable {
      const std::lock_guard lock(mutex_);
      ++seen_;
      // A request without data has no reply to cut short, so the next one that has takes the fault.
      if (seen_ == nth && fault == RequestFault::Short && request.length == 0) ++nth;
      if (seen_ == nth) {
        failed_ = request;
        during_ = current_;
        return fault;
      }
      if (failed_ && request == *failed_) retried_ = true;
      return RequestFault::None;
    });
  }
  Injector(const Injector&) = delete;
  Injector& operator=(const Injector&) = delete;
  ~Injector() { device_.FailRequests(nullptr); }

  /// Names the call that the requests from now on belong to.
  void Calling(const char* call) {
    const std::lock_guard lock(mutex_);
    current_ = call;
  }

  int Seen() const {
    const std::lock_guard lock(mutex_);
    return seen_;
  }
  bool Failed() const {
    const std::lock_guard lock(mutex_);
    return failed_.has_value();
  }
  bool Retried() const {
    const std::lock_guard lock(mutex_);
    return retried_;
  }
  /// The failed request, as code, value and index.
  std::string FailedText() const {
    const std::lock_guard lock(mutex_);
    if (!failed_) return "none";
    char text[48];
    std::snprintf(text, sizeof text, "%s %02x %04x %04x", failed_->in ? "in" : "out", failed_->code, failed_->value,
                  failed_->index);
    return text;
  }
  /// The call during which the request failed; null for the library's own threads.
  const char* During() const {
    const std::lock_guard lock(mutex_);
    return during_;
  }

 private:
  sim::UsbCamera& device_;
  mutable std::mutex mutex_;
  int seen_ = 0;
  std::optional<sim::Request> failed_;
  const char* current_ = nullptr;
  const char* during_ = nullptr;
  bool retried_ = false;
};

/// The events with which a stream says that it stopped.
constexpr std::array kStops{ORVEX_EVENT_ERROR, ORVEX_EVENT_DISCONNECTED, ORVEX_EVENT_NO_FRAME_TIMEOUT};

/// Whether frames arrive, or the stream says why not.
bool StreamsOrSaysWhy(StreamCounts& counts) {
  const uint64_t before = counts.frames;
  const int stops = counts.events;
  return Eventually([&] { return counts.frames >= before + kFramesOfAStream || counts.events > stops; }, kPatience);
}

struct Call {
  const char* name;
  HRESULT (*make)(OrvexHandle camera);
};

/// Changes that an application makes while the camera streams, each with its requests.
constexpr std::array<Call, 8> kScript{{
    {"exposure", [](OrvexHandle c) { return Orvex_put_ExpoTime(c, 5000); }},
    {"gain", [](OrvexHandle c) { return Orvex_put_ExpoAGain(c, 200); }},
    {"horizontal flip", [](OrvexHandle c) { return Orvex_put_HFlip(c, 1); }},
    {"vertical flip", [](OrvexHandle c) { return Orvex_put_VFlip(c, 1); }},
    {"region", [](OrvexHandle c) { return Orvex_put_Roi(c, 16, 16, 128, 96); }},
    {"depth", [](OrvexHandle c) { return Orvex_put_Option(c, ORVEX_OPTION_BITDEPTH, 1); }},
    {"whole frame", [](OrvexHandle c) { return Orvex_put_Roi(c, 0, 0, 0, 0); }},
    {"eight bits", [](OrvexHandle c) { return Orvex_put_Option(c, ORVEX_OPTION_BITDEPTH, 0); }},
}};

/// What became of one failed request.
enum class Outcome { Refused, Retried, Ignored, Background, NotReached, FalseSuccess, Silent, Count };
constexpr std::array<const char*, static_cast<size_t>(Outcome::Count)> kOutcomeNames{
    "reported as a failure",        "retried with success", "tolerated (the camera works)",
    "on the library's own threads", "not reached",          "SUCCESS REPORTED FOR A FAILURE",
    "STREAM STOPPED SILENTLY"};

class Tally {
 public:
  /// How many failures of each bad outcome are named.
  static constexpr size_t kExamples = 3;

  void Add(Outcome outcome, const std::string& what) {
    ++counts_[static_cast<size_t>(outcome)];
    if ((outcome == Outcome::FalseSuccess || outcome == Outcome::Silent || outcome == Outcome::Ignored) &&
        examples_[outcome].size() < kExamples)
      examples_[outcome].push_back(what);
  }
  bool Print(int injected) const {
    std::printf("    %d failures injected:", injected);
    for (size_t outcome = 0; outcome < counts_.size(); ++outcome) {
      if (counts_[outcome] != 0) std::printf(" %s %d;", kOutcomeNames[outcome], counts_[outcome]);
    }
    std::printf("\n");
    for (const auto& [outcome, list] : examples_) {
      for (const std::string& what : list)
        std::printf("      %s: %s\n", kOutcomeNames[static_cast<size_t>(outcome)], what.c_str());
    }
    return counts_[static_cast<size_t>(Outcome::FalseSuccess)] == 0 &&
           counts_[static_cast<size_t>(Outcome::Silent)] == 0;
  }

 private:
  std::array<int, static_cast<size_t>(Outcome::Count)> counts_{};
  std::map<Outcome, std::vector<std::string>> examples_;
};

/// The `nth` of `count` requests to fail out of `requests`: all in turn, or a sample spread over them.
int Chosen(int nth, int count, int requests) { return count == requests ? nth : 1 + (nth - 1) * requests / count; }

bool FailDuringOpen(sim::UsbCamera& device, const std::string& id, int limit, Watchdog& watchdog) {
  int requests = 0;
  {
    const Injector counter(device, 0, RequestFault::None);
    Orvex_Close(OpenId(id));
    requests = counter.Seen();
  }
  const int count = limit > 0 ? std::min(limit, requests) : requests;
  std::printf("  opening: %d requests, %d failed in turn\n", requests, count);
  bool good = true;
  for (const auto& [fault, faultName] : kFaults) {
    Tally tally;
    for (int n = 1; n <= count; ++n) {
      const int nth = Chosen(n, count, requests);
      watchdog.Beat("opening with a failed request");
      Injector injector(device, nth, fault);
      const OrvexHandle camera = OpenId(id);
      const auto what = [&] { return "request " + std::to_string(nth) + " (" + injector.FailedText() + ")"; };
      if (camera == nullptr) {
        tally.Add(Outcome::Refused, what());
        continue;
      }
      // A camera that failed to open still gives a handle, which keeps the failure in its open result and gives it
      // to every call that needs the device.
      int openResult = S_OK;
      Orvex_get_Option(camera, ORVEX_OPTION_OPEN_RESULT, &openResult);
      StreamCounts counts{.counted = kStops};
      Orvex_put_AutoExpoEnable(camera, 0);
      const HRESULT started = StartCounting(camera, counts);
      const bool streams =
          SUCCEEDED(started) && Eventually([&] { return counts.frames >= kFramesOfAStream; }, kPatience);
      Orvex_Close(camera);
      if (!injector.Failed()) {
        tally.Add(Outcome::NotReached, what());
      } else if (FAILED(started)) {
        tally.Add(Outcome::Refused, what());
      } else if (!streams) {
        char text[64];
        std::snprintf(text, sizeof text, ": open result %08x, start %08x", static_cast<unsigned>(openResult),
                      static_cast<unsigned>(started));
        tally.Add(Outcome::FalseSuccess, what() + text);
      } else {
        tally.Add(injector.Retried() ? Outcome::Retried : Outcome::Ignored, what());
      }
    }
    std::printf("  opening, each request a %s:\n", faultName);
    good = tally.Print(count) && good;
  }
  return good;
}

/// Opens and streams the camera, then fails the `nth` request from the first change on (none for 0) and makes the
/// changes of the script. Returns the number of requests from the first change to the close.
int StreamAndFail(sim::UsbCamera& device, const std::string& id, int nth, RequestFault fault, Tally* tally,
                  Watchdog& watchdog) {
  StreamCounts counts{.counted = kStops};
  watchdog.Beat("opening to stream");
  const OrvexHandle camera = OpenId(id);
  if (camera == nullptr) {
    if (tally) tally->Add(Outcome::FalseSuccess, "the camera does not open again");
    return 0;
  }
  Orvex_put_AutoExpoEnable(camera, 0);
  StartCounting(camera, counts);
  // A camera that does not stream is caught after the changes, as one that stopped.
  static_cast<void>(Eventually([&] { return counts.frames >= kFramesOfAStream; }, kPatience));

  std::optional<Injector> injector;
  injector.emplace(device, nth, fault);
  std::array<HRESULT, kScript.size()> results{};
  int failedCall = -1;
  for (size_t call = 0; call < kScript.size(); ++call) {
    watchdog.Beat(kScript[call].name);
    injector->Calling(kScript[call].name);
    results[call] = kScript[call].make(camera);
    injector->Calling(nullptr);
    if (failedCall < 0 && injector->Failed() && injector->During() == kScript[call].name)
      failedCall = static_cast<int>(call);
  }
  watchdog.Beat("streaming after the changes");
  const bool alive = StreamsOrSaysWhy(counts);
  watchdog.Beat("closing");
  Orvex_Close(camera);
  const int requests = injector->Seen();
  const bool failed = injector->Failed();
  const bool retried = injector->Retried();
  if (tally == nullptr) return requests;

  const std::string what = (failedCall >= 0 ? kScript[static_cast<size_t>(failedCall)].name : "a stream thread") +
                           std::string(" (") + injector->FailedText() + ")";
  injector.reset();
  if (!failed) {
    tally->Add(Outcome::NotReached, what);
  } else if (!alive) {
    char result[48];
    std::snprintf(result, sizeof result, ", the call gave %08x",
                  failedCall >= 0 ? static_cast<unsigned>(results[static_cast<size_t>(failedCall)]) : 0U);
    tally->Add(Outcome::Silent, what + result);
  } else if (failedCall < 0) {
    tally->Add(Outcome::Background, what);
  } else if (FAILED(results[static_cast<size_t>(failedCall)])) {
    tally->Add(Outcome::Refused, what);
  } else {
    tally->Add(retried ? Outcome::Retried : Outcome::FalseSuccess, what);
  }
  return requests;
}

bool FailWhileStreaming(sim::UsbCamera& device, const std::string& id, int limit, Watchdog& watchdog) {
  const int requests = StreamAndFail(device, id, 0, RequestFault::None, nullptr, watchdog);
  const int count = limit > 0 ? std::min(limit, requests) : requests;
  std::printf("  streaming: %d requests from the first change to the close, %d failed in turn\n", requests, count);
  bool good = true;
  for (const auto& [fault, faultName] : kFaults) {
    Tally tally;
    for (int nth = 1; nth <= count; ++nth) {
      StreamAndFail(device, id, Chosen(nth, count, requests), fault, &tally, watchdog);
    }
    std::printf("  streaming, each request a %s:\n", faultName);
    good = tally.Print(count) && good;
  }
  return good;
}

}  // namespace

bool RunRequestFaults(int limit) {
  std::printf("== every request failed in turn\n");
  SimulatedBus bus;
  Watchdog watchdog(kPatience * 3);
  sim::UsbCamera& device = bus.Attach(kMonoCamera, {.pace = 4ms});
  const std::string id = bus.IdOf(device);
  const auto begun = std::chrono::steady_clock::now();
  bool good = FailDuringOpen(device, id, limit, watchdog);
  good = FailWhileStreaming(device, id, limit, watchdog) && good;
  std::printf("  %.1f s\n  %s: no crash, no hang%s\n", SecondsSince(begun), good ? "PASS" : "FAIL",
              good ? ", no success reported for a failure" : "");
  return good;
}

}  // namespace orvex::soak
