// Four cameras at once, while another thread changes what shapes their frames or spoils blocks of them.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "include/orvex/helpers.h"
#include "tests/sdk/soak/modes.h"
#include "tests/sdk/soak/process.h"
#include "tests/sdk/soak/sequence_gaps.h"
#include "tests/support/usb/simulated_bus.h"

namespace orvex::soak {
namespace {

using namespace std::chrono_literals;

/// Each simulated frame takes this long, so that four cameras make about a thousand frames a second.
constexpr auto kPace = 4ms;
/// While blocks are spoilt the pipelines must keep up, or the stream would never stand still long enough to be counted.
constexpr auto kSpoiltPace = 20ms;
/// Between two spoilt blocks, of any camera: one frame in about twenty is spoilt.
constexpr auto kSpoilPause = 100ms;

struct FrameSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const FrameSize&) const = default;
};

enum class What { Exposure, Gain, Region, Resolution, Depth, HFlip, VFlip, Count };
constexpr std::array<const char*, static_cast<size_t>(What::Count)> kWhatNames{
    "exposure", "gain", "region", "resolution", "depth", "horizontal flip", "vertical flip"};

/// The faults with which a frame's block is spoilt, as the simulator's orders name them.
constexpr std::array<std::pair<sim::BlockFault, const char*>, 3> kBlockFaults{{
    {sim::BlockFault::Stall, "stall"},
    {sim::BlockFault::Short, "short"},
    {sim::BlockFault::Stray, "stray"},
}};
/// How long the frames that a stream holds may take to come out of it.
constexpr auto kSettling = 10s;

/// One camera, and what its frames must be.
class Streamer {
 public:
  /// Without `device` the camera is in another process, and only the sequence numbers tell what it produced.
  Streamer(OrvexHandle handle, sim::UsbCamera* device) : device_(device), handle_(handle) {
    if (handle_ == nullptr) return;
    if (device_ != nullptr) firstFrame_ = device_->FrameCount();
    Orvex_put_AutoExpoEnable(handle_, 0);
    resolutions_ = Orvex_get_ResolutionNumber(handle_);
    Orvex_put_eSize(handle_, static_cast<unsigned>(resolutions_ - 1));
    Allow();
  }
  Streamer(const Streamer&) = delete;
  Streamer& operator=(const Streamer&) = delete;
  ~Streamer() { Close(); }

  bool IsOpen() const { return handle_ != nullptr; }

  HRESULT Start() {
    deliveredAtStart_ = delivered_;
    return Orvex_StartPushModeV4(handle_, &Streamer::OnFrame, this, nullptr, nullptr);
  }

  /// Spoils the next block that the camera sends, with a fault picked at random.
  void Spoil(std::mt19937& random) {
    const size_t fault = random() % kBlockFaults.size();
    device_->FailBlock(1, kBlockFaults[fault].first);
    ++spoilt_[fault];
  }

  /// Waits until no frame is on its way through the stream, and holds what the stream and its frames then tell. A
  /// pushed frame that was grabbed is dropped only when the callbacks fall behind, which the stream reports as an
  /// overflow, once a spell however many frames it costs; so without such a report every frame that the stream
  /// grabbed in this run must have been delivered, and with one no more can have been. The frames missing from the
  /// sequence numbers are then those that the camera began and no grab completed, or that a reported overflow
  /// dropped, and the stream's own figure of the latest gap must be the one that the frames show. False when they do
  /// not agree.
  bool AwaitBalance() {
    return Eventually([&] { return Balances(); }, kSettling);
  }

  /// The spoilt blocks, and what the stream and its frames told when they balanced, or at the last look. Once balanced,
  /// the frames missing from the sequence numbers are those that the camera began and no grab completed.
  std::string SpoiltText() const {
    const std::lock_guard lock(mutex_);
    std::string text = "    spoilt blocks:";
    for (size_t fault = 0; fault < kBlockFaults.size(); ++fault)
      text += " " + std::string(kBlockFaults[fault].second) + " " + std::to_string(spoilt_[fault]);
    const Balance& b = balance_.value_or(lastLook_);
    char figures[320];
    std::snprintf(figures, sizeof figures,
                  "\n    %s: grabbed %llu, delivered %llu (overflows reported %llu); missing from the sequence numbers "
                  "%llu; latest gap %u frames by the stream's figure, %u by the sequence numbers\n",
                  balance_ ? "balanced" : "NOT BALANCED", (unsigned long long)b.grabbed,
                  (unsigned long long)b.delivered, (unsigned long long)b.dropped, (unsigned long long)b.lostOnTheWay,
                  b.streamLastGap, b.framesLastGap);
    return text + figures;
  }

  /// Makes one random change; false when a valid setting is refused.
  bool Change(std::mt19937& random) {
    const auto what = static_cast<What>(random() % static_cast<unsigned>(What::Count));
    const auto pick = [&](int low, int high) { return low + static_cast<int>(random() % (high - low + 1)); };
    HRESULT result = S_OK;
    switch (what) {
      case What::Exposure: result = Orvex_put_ExpoTime(handle_, static_cast<unsigned>(pick(100, 20'000))); break;
      case What::Gain: result = Orvex_put_ExpoAGain(handle_, static_cast<unsigned short>(pick(100, 300))); break;
      case What::HFlip: result = Orvex_put_HFlip(handle_, pick(0, 1)); break;
      case What::VFlip: result = Orvex_put_VFlip(handle_, pick(0, 1)); break;
      case What::Resolution:
        // The resolution is chosen while the camera is stopped, as an application must.
        Reshape(
            [&] {
              Orvex_Stop(handle_);
              const HRESULT chosen = Orvex_put_eSize(handle_, static_cast<unsigned>(pick(0, resolutions_ - 1)));
              const HRESULT started = Start();
              return FAILED(chosen) ? chosen : started;
            },
            result);
        break;
      case What::Depth:
        Reshape([&] { return Orvex_put_Option(handle_, ORVEX_OPTION_BITDEPTH, pick(0, 1)); }, result);
        break;
      case What::Region: {
        int width = 0;
        int height = 0;
        Orvex_get_Size(handle_, &width, &height);
        constexpr int kSmallest = 16;
        const auto even = [](int value) { return static_cast<unsigned>(value & ~1); };
        const int w = pick(kSmallest, width);
        const int h = pick(kSmallest, height);
        const bool whole = random() % 4 == 0;
        Reshape(
            [&] {
              return whole ? Orvex_put_Roi(handle_, 0, 0, 0, 0)
                           : Orvex_put_Roi(handle_, even(pick(0, width - w)), even(pick(0, height - h)), even(w),
                                           even(h));
            },
            result);
        break;
      }
      case What::Count: break;
    }
    ++changes_;
    if (FAILED(result)) {
      ++refused_[static_cast<size_t>(what)];
      lastRefusal_[static_cast<size_t>(what)] = result;
    }
    return SUCCEEDED(result);
  }

  void Close() {
    if (handle_ == nullptr) return;
    Orvex_Stop(handle_);
    NoteDrops();
    if (device_ != nullptr) {
      produced_ = device_->FrameCount() - firstFrame_;
    } else {
      const std::lock_guard lock(mutex_);
      produced_ = gaps_.Span();
    }
    Orvex_Close(std::exchange(handle_, nullptr));
  }

  uint64_t Delivered() const { return delivered_; }

  /// Puts the camera at its largest frame, so that memory can be compared between samples whatever was set before.
  void Settle() {
    HRESULT result = S_OK;
    Reshape(
        [&] {
          Orvex_Stop(handle_);
          Orvex_put_Roi(handle_, 0, 0, 0, 0);
          Orvex_put_eSize(handle_, 0);
          Orvex_put_Option(handle_, ORVEX_OPTION_BITDEPTH, 1);
          return Start();
        },
        result);
  }
  std::string Refusals() const {
    std::string text;
    for (size_t what = 0; what < refused_.size(); ++what) {
      if (refused_[what] == 0) continue;
      char code[16];
      std::snprintf(code, sizeof code, "%08x", static_cast<unsigned>(lastRefusal_[what]));
      text += " " + std::string(kWhatNames[what]) + " " + std::to_string(refused_[what]) + " (" + code + ")";
    }
    return text.empty() ? " none" : text;
  }

  struct Figures {
    uint64_t produced = 0, delivered = 0, reportedDrops = 0, flushedAtRestart = 0, unreportedGaps = 0;
    uint64_t wrongSize = 0, backwards = 0, changes = 0;
    uint64_t grabRetries = 0, grabErrors = 0, blockRetries = 0;
  };
  Figures Result() {
    const std::lock_guard lock(mutex_);
    const uint64_t wrong = std::ranges::count_if(suspects_, [&](const FrameSize& size) { return !IsAllowed(size); });
    // Once the counts balanced, the gaps until then were frames that no grab completed, told by the sequence numbers
    // and the stream's figure of them; only the drops reported since may explain those that came after.
    const uint64_t told = balance_ ? balance_->lostOnTheWay + runDrops_.total - balance_->dropped : runDrops_.total;
    return {produced_,
            delivered_,
            runDrops_.total,
            gaps_.Flushed(),
            gaps_.Unexplained() > told ? gaps_.Unexplained() - told : 0,
            wrong,
            gaps_.Backwards(),
            changes_,
            grabRetries_.total,
            grabErrors_.total,
            blockRetries_.total};
  }

 private:
  static constexpr size_t kRecentSizes = 4;

  /// A change that may restart the stream, with the frames in flight. The sizes that frames may have are those of the
  /// settings since the last frame before the change.
  template <typename Apply>
  void Reshape(Apply apply, HRESULT& result) {
    NoteDrops();
    gaps_.BeginChange();
    result = apply();
    Allow();
    gaps_.EndChange();
  }

  /// Overflow counters begin again at each start; this adds what the current run has reported since the last call.
  /// The stream's own counters of frames it gave up on are kept beside them, to tell where a gap came from.
  void NoteDrops() {
    int front = 0;
    int back = 0;
    OrvexFrameStats stats{};
    const bool counted = SUCCEEDED(DllReadPtr(handle_, "stat", 0, &stats));
    if (FAILED(Orvex_get_Option(handle_, ORVEX_OPTION_FRONTEND_OVERFLOW, &front)) ||
        FAILED(Orvex_get_Option(handle_, ORVEX_OPTION_BACKEND_OVERFLOW, &back)))
      return;
    const std::lock_guard lock(mutex_);
    runDrops_.Add(static_cast<uint64_t>(front) + static_cast<uint64_t>(back));
    if (!counted) return;
    grabRetries_.Add(stats.retries);
    grabErrors_.Add(stats.errors);
    blockRetries_.Add(stats.transfer[0]);
  }

  void Allow() {
    int width = 0;
    int height = 0;
    Orvex_get_FinalSize(handle_, &width, &height);
    const std::lock_guard lock(mutex_);
    allowed_.push_back({static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
    if (allowed_.size() > kRecentSizes) allowed_.pop_front();
    // A frame that came between the change and this call may already have the new size.
    std::erase_if(suspects_, [&](const FrameSize& size) { return size == allowed_.back(); });
  }

  bool IsAllowed(const FrameSize& size) const { return std::ranges::find(allowed_, size) != allowed_.end(); }

  /// One look at the counts of this run, which agree only while no frame is on its way through the stream.
  bool Balances() {
    NoteDrops();
    const uint64_t before = delivered_;
    OrvexFrameStats stats{};
    if (FAILED(DllReadPtr(handle_, "stat", 0, &stats))) return false;
    const std::lock_guard lock(mutex_);
    lastLook_ = {stats.grabbed,  delivered_ - deliveredAtStart_, runDrops_.total, gaps_.Unexplained(), stats.lost,
                 gaps_.LastGap()};
    const bool allDelivered =
        lastLook_.dropped == 0 ? lastLook_.grabbed == lastLook_.delivered : lastLook_.grabbed >= lastLook_.delivered;
    const bool balanced = delivered_ == before && allDelivered && lastLook_.streamLastGap == lastLook_.framesLastGap;
    if (balanced) balance_ = lastLook_;
    return balanced;
  }

  static void OnFrame(const void* /*image*/, const OrvexFrameInfoExt* info, int still, void* context) {
    auto& self = *static_cast<Streamer*>(context);
    if (still != 0) return;
    const std::lock_guard lock(self.mutex_);
    ++self.delivered_;
    const FrameSize size{info->width, info->height};
    if (!self.IsAllowed(size)) self.suspects_.push_back(size);
    if ((info->flag & ORVEX_FRAMEINFO_SEQ) != 0) self.gaps_.Frame(info->seq);
  }

  sim::UsbCamera* const device_;
  OrvexHandle handle_ = nullptr;
  int resolutions_ = 1;
  uint32_t firstFrame_ = 0;
  uint64_t produced_ = 0;
  uint64_t changes_ = 0;
  std::array<uint64_t, static_cast<size_t>(What::Count)> refused_{};
  std::array<HRESULT, static_cast<size_t>(What::Count)> lastRefusal_{};

  mutable std::mutex mutex_;
  std::deque<FrameSize> allowed_;
  std::vector<FrameSize> suspects_;
  std::atomic<uint64_t> delivered_ = 0;
  /// A counter that the library may set back to zero, summed over its runs.
  struct RunningCount {
    uint64_t total = 0;
    uint64_t run = 0;
    void Add(uint64_t now) {
      if (now < run) run = 0;
      total += now - run;
      run = now;
    }
  };
  RunningCount runDrops_, grabRetries_, grabErrors_, blockRetries_;
  SequenceGaps gaps_;

  struct Balance {
    uint64_t grabbed = 0, delivered = 0, dropped = 0, lostOnTheWay = 0;
    uint32_t streamLastGap = 0, framesLastGap = 0;
  };
  uint64_t deliveredAtStart_ = 0;
  std::array<uint64_t, kBlockFaults.size()> spoilt_{};
  Balance lastLook_;
  std::optional<Balance> balance_;
};

}  // namespace

bool RunStreams(const StreamLoad& load) {
  constexpr std::array kProducts{kColourCamera, kMonoCamera, kColourCamera, kIspCamera};
  constexpr int kSamples = 20;
  std::printf("== four cameras %s, %llu frames, %s%s%s\n",
              load.external ? "in the simulator's process" : "in this process",
              static_cast<unsigned long long>(load.frames), load.changes ? "with setting changes" : "without changes",
              load.spoilBlocks ? ", with spoilt blocks" : "", load.perBlock ? ", read block by block" : "");
  auto bus = load.external
                 ? nullptr
                 : std::make_unique<SimulatedBus>(load.perBlock ? GrabPolicy::PerBlock : GrabPolicy::WholeFrame);
  Watchdog watchdog(60s);
  TrimHeap();
  const Footprint before = Footprint::Now();
  const auto start = std::chrono::steady_clock::now();

  std::vector<std::unique_ptr<Streamer>> cameras;
  for (unsigned index = 0; index < kProducts.size(); ++index) {
    watchdog.Beat("opening a camera");
    sim::UsbCamera* const device =
        bus ? &bus->Attach(kProducts[index], {.pace = load.spoilBlocks ? kSpoiltPace : kPace}) : nullptr;
    const OrvexHandle handle = device ? OpenId(bus->IdOf(*device)) : Orvex_OpenByIndex(index);
    auto& camera = *cameras.emplace_back(std::make_unique<Streamer>(handle, device));
    if (!camera.IsOpen() || FAILED(camera.Start())) {
      std::printf("FAIL: camera %u does not stream\n", index);
      return false;
    }
  }
  const auto delivered = [&] {
    uint64_t sum = 0;
    for (const auto& camera : cameras) sum += camera->Delivered();
    return sum;
  };

  std::atomic<bool> done = false;
  std::atomic<uint64_t> refused = 0;
  std::mutex changing;  // Held by the changer while it changes, and by a sample while it measures.
  std::thread changer([&] {
    std::mt19937 random(41);
    while ((load.changes || load.spoilBlocks) && !done) {
      {
        const std::lock_guard lock(changing);
        Streamer& camera = *cameras[random() % cameras.size()];
        if (load.spoilBlocks) camera.Spoil(random);
        if (load.changes && !camera.Change(random)) ++refused;
      }
      std::this_thread::sleep_for(load.spoilBlocks ? kSpoilPause : 5ms);
    }
  });
  // Buffers follow the settings, so each sample that is judged is taken with every camera at its largest frame.
  const auto measure = [&] {
    const std::lock_guard lock(changing);
    if (load.changes && load.judgeFlat) {
      for (const auto& camera : cameras) camera->Settle();
      const uint64_t settled = delivered();
      // A camera slow to settle is sampled as it is.
      static_cast<void>(Eventually([&] { return delivered() >= settled + kFramesOfAStream * cameras.size(); }, 10s));
    }
    return Footprint::Now();
  };

  double peak = 0;
  double low = 1e12;
  // Frames that came while a sample settled the cameras count as progress too: on a loaded machine a sample can take
  // longer than the next one's share of frames.
  uint64_t last = 0;
  for (int sample = 1; sample <= kSamples; ++sample) {
    const uint64_t target = load.frames * sample / kSamples;
    for (uint64_t now = delivered();; now = delivered()) {
      if (now != last) watchdog.Beat("streaming");
      last = now;
      if (now >= target) break;
      std::this_thread::sleep_for(50ms);
    }
    const Footprint during = measure();
    std::printf("  %7llu frames, %6.1f s: %.1f MiB resident\n", static_cast<unsigned long long>(last),
                SecondsSince(start), during.residentMiB);
    // The first sample comes while pools and caches still fill.
    if (sample == 1) continue;
    peak = std::max(peak, during.residentMiB);
    low = std::min(low, during.residentMiB);
  }
  done = true;
  changer.join();
  const double seconds = SecondsSince(start);
  bool balanced = true;
  if (load.spoilBlocks) {
    // The last block spoilt goes with the next frame or two; frames spoilt after the look would go unexplained.
    const uint64_t spoiltUntil = delivered();
    static_cast<void>(Eventually([&] { return delivered() >= spoiltUntil + kFramesOfAStream * cameras.size(); }, 10s));
    for (const auto& camera : cameras) {
      watchdog.Beat("balancing a camera");
      balanced = camera->AwaitBalance() && balanced;
    }
  }

  Streamer::Figures sum;
  for (const auto& camera : cameras) {
    watchdog.Beat("closing a camera");
    camera->Close();
    const Streamer::Figures f = camera->Result();
    std::printf(
        "  camera: produced %llu, delivered %llu, dropped and reported %llu, flushed by a restart %llu, "
        "unreported gaps %llu, wrong size %llu, out of order %llu, changes %llu\n",
        (unsigned long long)f.produced, (unsigned long long)f.delivered, (unsigned long long)f.reportedDrops,
        (unsigned long long)f.flushedAtRestart, (unsigned long long)f.unreportedGaps, (unsigned long long)f.wrongSize,
        (unsigned long long)f.backwards, (unsigned long long)f.changes);
    std::printf("    refused:%s\n", camera->Refusals().c_str());
    if (load.spoilBlocks) std::printf("%s", camera->SpoiltText().c_str());
    std::printf("    the stream's own count: grabs that came to nothing %llu, failed %llu, frames begun again %llu\n",
                (unsigned long long)f.grabRetries, (unsigned long long)f.grabErrors,
                (unsigned long long)f.blockRetries);
    sum.delivered += f.delivered;
    sum.unreportedGaps += f.unreportedGaps;
    sum.wrongSize += f.wrongSize;
    sum.backwards += f.backwards;
  }
  const Footprint afterClose = Footprint::Now();
  cameras.clear();
  bus.reset();
  const Footprint unplugged = Footprint::Now();
  TrimHeap();
  const Footprint afterTrim = Footprint::Now();

  std::printf("  %llu frames in %.1f s (%.0f a second), %llu settings refused\n",
              static_cast<unsigned long long>(sum.delivered), seconds, static_cast<double>(sum.delivered) / seconds,
              static_cast<unsigned long long>(refused.load()));
  std::printf(
      "  before: %s\n  during: %.1f to %.1f MiB resident\n  closed: %s\n  simulator gone: %s\n  heap trimmed: %s\n",
      before.Text().c_str(), low, peak, afterClose.Text().c_str(), unplugged.Text().c_str(), afterTrim.Text().c_str());
  constexpr double kFlatMiB = 32;  // The spread of samples taken at the same settings.
  constexpr double kNearMiB = 32;  // The library's code and tables, paged in once, stay.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's allocator holds freed memory back on purpose, so what stays resident says nothing of the library.
  constexpr bool kJudgesMemory = false;
#else
  constexpr bool kJudgesMemory = true;
#endif
  const bool flat = !kJudgesMemory || !load.judgeFlat || peak - low <= kFlatMiB;
  const bool back = !kJudgesMemory || afterClose.residentMiB - before.residentMiB <= kNearMiB;
  const bool frames = sum.unreportedGaps == 0 && sum.wrongSize == 0 && sum.backwards == 0 && balanced;
  if (!load.external) {
    // The simulated cameras share the heap: their frames stay allocated until they go, and what glibc keeps of the
    // heap after them is theirs, so only a run against the simulator's own process judges the library's memory.
    std::printf("  %s: every frame checked; memory is judged with the cameras in the simulator's process\n",
                frames ? "PASS" : "FAIL");
    return frames;
  }
  std::printf("  %s: frames %s, memory %s while streaming (%.1f to %.1f MiB) and %s after closing\n",
              frames && flat && back ? "PASS" : "FAIL", frames ? "checked" : "WRONG", flat ? "flat" : "GROWING", low,
              peak, back ? "back near its start" : "NOT RETURNED");
  return frames && flat && back;
}

}  // namespace orvex::soak
