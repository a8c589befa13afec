// What it costs an application to pull a frame that is waiting, against one memcpy of the same bytes.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "sdk/camera/base_impl.h"

namespace orvex::bench {
namespace {

constexpr ResolutionRecord kResolution{5440, 3648};
constexpr int kQueueLength = 3;
constexpr int kRounds = 15;

/// A camera with an endless supply of frames. It writes each one, as a transfer would.
class InstantDevice final : public Cam {
 public:
  using Cam::Cam;
  HRESULT OpenUSB() override { return S_OK; }
  int GrabRaw(FrontBuffer& frame, Size size, Event& /*stop*/) override {
    std::memset(frame.data, 1, size.Area() * static_cast<size_t>(BytesPerPixel(frame.format)));
    return kGrabFrameOnly;
  }
};

Model MakeModel() {
  Model model;
  model.name = ORVEX_TEXT("Instant");
  model.Add(ModelFlag::Mono | ModelFlag::Raw8 | ModelFlag::Raw12);
  model.resolutionTable = &kResolution;
  model.previewCount = 1;
  model.expoMin = model.expoMax = model.expoDefault = 1000;
  finalize_model(model, false);
  return model;
}

void Must(HRESULT result) {
  if (FAILED(result)) throw std::runtime_error("the camera refused a call");
}

/// Waits until every buffer holds a frame, and then stops the supply, so that nothing else uses the memory bus.
void FillAndPause(OrvexHandle camera, int frames) {
  Orvex_Pause(camera, 0);
  for (int waiting = 0; waiting < frames; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    Must(Orvex_get_Option(camera, ORVEX_OPTION_BACKEND_QUEUED, &waiting));
  }
  Must(Orvex_Pause(camera, 1));
}

template <typename Work>
double SecondsOfOne(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double>& values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

Result MeasureRawPull(bool deep) {
  const Model model = MakeModel();
  auto cfg = std::make_unique<Implcfg>(model);
  auto device = std::make_unique<InstantDevice>(&model, cfg.get());
  BaseImpl object(model, std::move(cfg), std::move(device));
  object.FirstOpen();
  const auto camera = reinterpret_cast<OrvexHandle>(static_cast<ICam*>(&object));
  Must(Orvex_put_Option(camera, ORVEX_OPTION_RAW, 1));
  Must(Orvex_put_Option(camera, ORVEX_OPTION_BITDEPTH, deep));
  Must(Orvex_put_Option(camera, ORVEX_OPTION_FRONTEND_DEQUE_LENGTH, kQueueLength));
  Must(Orvex_put_Option(camera, ORVEX_OPTION_BACKEND_DEQUE_LENGTH, kQueueLength));
  Must(Orvex_StartPullModeWithCallback(camera, nullptr, nullptr));

  // The peer reads from as many buffers as the camera has, and the two take turns, so that both meet the same caches.
  constexpr int kFrames = 2 * kQueueLength;
  const size_t bytes = size_t{kResolution.width} * kResolution.height * (deep ? 2 : 1);
  const std::vector sources(kFrames, std::vector<uint8_t>(bytes, 1));
  std::vector<uint8_t> image(bytes);
  std::vector<double> pulls;
  std::vector<double> copies;
  for (int round = 0; round < kRounds; ++round) {
    FillAndPause(camera, kFrames);
    for (const std::vector<uint8_t>& source : sources) {
      copies.push_back(SecondsOfOne([&] { std::memcpy(image.data(), source.data(), bytes); }));
      pulls.push_back(SecondsOfOne([&] { Must(Orvex_PullImageV4(camera, image.data(), 0, 0, 0, nullptr)); }));
    }
  }

  const double gigabytes = static_cast<double>(bytes) / 1e9;
  return {.ours = gigabytes / Median(pulls),
          .peer = gigabytes / Median(copies),
          .unit = "GB/s",
          .peerName = "memcpy",
          .goal = 1 / 1.2};
}

const Case kRaw8("pull/raw8", [] { return MeasureRawPull(false); });
const Case kRaw12("pull/raw12", [] { return MeasureRawPull(true); });

}  // namespace
}  // namespace orvex::bench
