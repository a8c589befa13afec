// A tiny camera whose every frame is ordered by the test, for what needs exact timing or a feature that no simulated
// product has. It sits behind the real camera object and pipeline.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/camera/base_impl.h"
#include "tests/support/eventually.h"

namespace orvex {

inline constexpr unsigned kPatienceMs = std::chrono::milliseconds(kPatience).count();

/// The sides of the preview are no multiples of four, so that rows need padding either way round.
inline constexpr ResolutionRecord kScriptedResolutions[] = {{64, 48}, {34, 18}};
inline constexpr int kPreviewWidth = 34;
inline constexpr int kPreviewHeight = 18;

/// What the sensor sees, at 8 bits.
constexpr uint8_t SceneAt(int x, int y) { return static_cast<uint8_t>(x + 3 * y); }

/// A list that threads add to.
template <typename T>
class Journal {
 public:
  void Add(T entry) {
    const std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<T> All() const {
    const std::lock_guard lock(mutex_);
    return entries_;
  }
  int Count(const T& entry) const { return static_cast<int>(std::ranges::count(All(), entry)); }
  [[nodiscard]] bool Await(const T& entry, int count = 1) const {
    return Eventually([&] { return Count(entry) >= count; });
  }
  [[nodiscard]] bool AwaitSize(size_t size) const {
    return Eventually([&] { return All().size() >= size; });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<T> entries_;
};

class ScriptedDevice : public Cam {
 public:
  static constexpr int kEndless = 1 << 30;

  using Cam::Cam;

  HRESULT OpenUSB() override { return S_OK; }
  Capabilities bQueryCaps() const override { return caps; }
  HRESULT bSetExpoTime(uint32_t) override { return S_OK; }
  HRESULT bSetExpoGain(uint16_t) override { return S_OK; }

  HRESULT SwitchResolution(uint8_t resolution, bool still, bool /*raw*/) override {
    Host().SetResolutionIndex(resolution);
    calls.Add(still ? "to still" : "to video");
    return S_OK;
  }

  int GrabRaw(FrontBuffer& frame, Size size, Event& stop) override {
    std::atomic<int>& supply = frame.isStill ? stills : frames;
    while (supply <= 0) {
      if (const int result = nextResult.exchange(kGrabFrame); result != kGrabFrame) return result;
      if (stop.WaitFor(std::chrono::milliseconds(1))) return kGrabNothing;
    }
    --supply;
    Expose(frame, size);
    return kGrabFrame;
  }

  void Expose(FrontBuffer& frame, Size size) {
    for (int i = 0; i < size.width * size.height; ++i) {
      const uint8_t value = SceneAt(i % size.width, i / size.width);
      if (frame.format == PixelFormat::Raw12Pack) {
        // Two samples in three bytes; the low four bits of each are 0.
        uint8_t* group = frame.data + i / 2 * 3;
        if (i % 2 == 0) group[0] = static_cast<uint8_t>(value << 4);
        group[1 + i % 2] = i % 2 == 0 ? value >> 4 : value;
      } else if (IsDeep(frame.format)) {
        reinterpret_cast<uint16_t*>(frame.data)[i] = static_cast<uint16_t>(value << 4);
      } else {
        frame.data[i] = value;
      }
    }
    frame.info.flag |= ORVEX_FRAMEINFO_SEQ;
    frame.info.seq = sent++;
  }

  std::atomic<int> frames = 0;  ///< Video frames still to send.
  std::atomic<int> stills = kEndless;
  std::atomic<int> nextResult = kGrabFrame;  ///< Anything else ends the next read that finds no frame.
  std::atomic<uint32_t> sent = 0;
  Capabilities caps;
  Journal<std::string> calls;
};

inline Model ScriptedModel(ModelFlag flags) {
  Model model;
  model.name = ORVEX_TEXT("Scripted");
  model.displayName = "Scripted";
  model.Add(ModelFlag::Cmos | ModelFlag::Raw8 | flags);
  model.resolutionTable = kScriptedResolutions;
  model.previewCount = model.stillCount = std::size(kScriptedResolutions);
  model.defres = 1;
  model.bayer = model.IsMono() ? kBayerNone : kBayerRggb;
  model.expoMin = 10;
  model.expoMax = 30'000;
  model.expoDefault = 1000;
  model.gainMax = 500;
  return model;
}

template <typename Device = ScriptedDevice>
class ScriptedCamera {
 public:
  explicit ScriptedCamera(ModelFlag flags = ModelFlag::Mono) : ScriptedCamera(ScriptedModel(flags)) {}

  explicit ScriptedCamera(const Model& model, const std::string& parameters = {}) : model_(model) {
    finalize_model(model_, false);
    auto cfg = std::make_unique<Implcfg>(model_, parameters);
    auto made = std::make_unique<Device>(&model_, cfg.get());
    device = made.get();
    object_ = std::make_unique<BaseImpl>(model_, std::move(cfg), std::move(made), clock);
    object_->FirstOpen();
    object_->put_AutoExpoEnable(0);
  }

  operator OrvexHandle() const { return reinterpret_cast<OrvexHandle>(static_cast<ICam*>(object_.get())); }
  BaseImpl* operator->() const { return object_.get(); }
  ICam& operator*() const { return *object_; }

  HRESULT Put(unsigned option, int value) { return Orvex_put_Option(*this, option, value); }
  int Get(unsigned option) {
    int value = 0;
    EXPECT_EQ(Orvex_get_Option(*this, option, &value), S_OK) << "option " << option;
    return value;
  }

  static void NoteEvent(unsigned event, void* self) { static_cast<ScriptedCamera*>(self)->events.Add(event); }
  HRESULT Start() { return Orvex_StartPullModeWithCallback(*this, NoteEvent, this); }

  /// Waits for a frame at the output mode's own depth, without padding.
  HRESULT Pull(bool still = false) {
    return Orvex_WaitImageV4(*this, kPatienceMs, image.data(), still, 0, ORVEX_PITCH_PACKED, &info);
  }

  Device* device = nullptr;
  VirtualClock clock;
  Journal<unsigned> events;
  std::vector<uint8_t> image = std::vector<uint8_t>(64 * 48 * 8);
  OrvexFrameInfoV4 info{};

 private:
  Model model_;
  std::unique_ptr<BaseImpl> object_;
};

}  // namespace orvex
