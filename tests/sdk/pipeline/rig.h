/*
 * Gives the pipeline tests a processing control that runs without hardware, along with the raw
 * pictures to feed it. A test builds a Rig, which wires a PlBase to a FakeDevice and a virtual
 * clock, opens and starts it, then passes pictures through Process, Condition or Grab. What the
 * control sends to the device ends up in the map `sent`, and what it announces through its hooks
 * ends up in `events` and `exposureNews`, so a test can check both sides. Opening has to come
 * before starting, and the Start functions see to that themselves.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/byte_io.h"
#include "sdk/base/implcfg.h"
#include "sdk/base/log.h"
#include "sdk/device/cam.h"
#include "sdk/kernels/image_view.h"
#include "sdk/pipeline/pl_base.h"

namespace orvex {

/// Several bands high, and of a width whose rows need padding.
inline constexpr Size kFrame{70, 86};
inline constexpr Size kSmallFrame{34, 42};

/// An RGGB camera of 8 and 12 bits with two resolutions, and no colour correction of its own.
inline Model TestModel(ModelFlag extra = ModelFlag::None) {
  // Static, so that the table outlives this call even where the model only refers to it.
  static constexpr ResolutionRecord kResolutions[] = {{kFrame.width, kFrame.height},
                                                      {kSmallFrame.width, kSmallFrame.height}};
  Model model;
  model.flags = Bits(ModelFlag::Cmos | ModelFlag::Raw8 | ModelFlag::Raw12 | extra);
  model.resolutionTable = kResolutions;
  model.previewCount = 2;
  model.bayer = model.IsMono() ? kBayerNone : kBayerRggb;
  model.gainMax = 1000;
  model.expoMin = 100;
  model.expoMax = 2'000'000;
  model.expoDefault = 10'000;
  // Runs last, once the flags, the resolutions and the limits it may look at are filled in.
  finalize_model(model, false);
  return model;
}

/// A device that remembers the last values it was sent, by operation.
class FakeDevice : public Cam {
 public:
  using Cam::Cam;
  using Values = std::vector<int64_t>;

  Capabilities bQueryCaps() const override { return capabilities; }
  // Rounds down to whole lines: with a lineTime of 30, a time of 100 becomes 90. The default of 1
  // changes nothing, and 0 is not allowed because it divides.
  uint32_t bActualExpoTime(uint32_t time) override { return time / lineTime * lineTime; }
  uint32_t bGetMaxFrameRate() override { return 600; }
  std::vector<uint8_t> bLaneList() override { return lanes; }
  std::vector<int16_t> bIspOffset() override { return ispOffsets; }
  std::vector<PixelFormat> bPixelFormatList() override { return extraFormats; }

  HRESULT bSetExpoTime(uint32_t time) override { return Note("time", {time}); }
  HRESULT bSetExpoGain(uint16_t gain) override { return Note("gain", {gain}); }
  HRESULT bSetCG(uint8_t mode) override { return Note("cg", {mode}); }
  HRESULT bSetSequencerExpoGain(uint16_t step, uint16_t gain) override { return Note("stepGain", {step, gain}); }
  HRESULT bSetAEMode(uint8_t mode) override { return Note("aeMode", {mode}); }
  HRESULT bSetAETarget(uint16_t target) override { return Note("aeTarget", {target}); }
  HRESULT bSetBlackLevel(uint16_t level) override { return Note("black", {level}); }
  HRESULT bSetFan(uint16_t speed) override { return Note("fan", {speed}); }
  HRESULT bSetTec(bool on) override { return Note("tec", {on}); }
  HRESULT bSetTecTarget(int32_t target) override { return Note("tecTarget", {target}); }
  HRESULT bSetHighFullwell(bool on) override { return Note("fullwell", {on}); }
  HRESULT bSetDenoise(uint8_t level) override { return Note("denoise", {level}); }
  HRESULT bSetLane(uint8_t count) override { return Note("lane", {count}); }
  HRESULT bSetHdrKb(uint16_t k, uint16_t b) override { return Note("hdr", {k, b}); }
  HRESULT bSetBandwidth(uint8_t percent, bool) override { return Note("bandwidth", {percent}); }
  HRESULT bSetPixelFormat(bool deep) override { return Note("deep", {deep}); }
  HRESULT bSetSequencerNumber(uint16_t count) override { return Note("steps", {count}); }
  // Each step gets a key of its own, such as "step2", because one shared key would keep only the
  // step sent last.
  HRESULT bSetSequencerExpoTime(uint16_t step, uint32_t time) override {
    return Note("step" + std::to_string(step), {time});
  }
  HRESULT bSetTimedTriggerNum(uint16_t count) override { return Note("triggers", {count}); }
  // The index of the trigger is not recorded, so a later trigger replaces an earlier one.
  HRESULT bSetTimedTrigger(uint16_t, const TriggerTime& t) override {
    return Note("trigger", {t.yearSince2000, t.month, t.day, t.hour, t.minute, t.second, t.millisecond});
  }
  HRESULT bIspSetWB(std::span<const int32_t, 3> gains) override { return Note("ispWb", {gains.begin(), gains.end()}); }
  HRESULT bIspSetBB(std::span<const uint16_t, 3> levels) override {
    return Note("ispBb", {levels.begin(), levels.end()});
  }
  HRESULT bIspSetGamma(std::span<const uint16_t> table, uint8_t) override {
    return Note("ispGamma", {table.begin(), table.end()});
  }
  HRESULT bIspSetAERect(const IspWindow& w) override { return Note("ispAeRect", {w.x, w.width, w.y, w.height}); }

  // Replaces the content of the block with the whole stored area and returns its length in bytes,
  // 0 if nothing was written.
  int bReadDefectBlock(Bytes& block) override { return static_cast<int>((block = defectArea).size()); }
  int bWriteDefect(ByteSpan block) override {
    defectArea.assign(block.begin(), block.end());
    return S_OK;
  }
  int GrabRaw(FrontBuffer& frame, Size, Event&) override {
    // Copies the whole of nextFrame and ignores the requested size, so the buffer must hold at
    // least that many bytes.
    std::ranges::copy(nextFrame, frame.data);
    return kGrabFrame;
  }

  Capabilities capabilities;
  uint32_t lineTime = 1;
  std::vector<uint8_t> lanes;
  std::vector<int16_t> ispOffsets;
  std::vector<PixelFormat> extraFormats;
  Bytes defectArea;
  Bytes nextFrame;
  // What every noted setter returns. Set it to a failure code to see how the control copes with a
  // device that refuses.
  HRESULT answer = S_OK;
  std::map<std::string, Values> sent;

 private:
  // Stores the values before it answers, so an operation that fails shows up in `sent` as well.
  // Only the last call of each name is kept; a test that wants to see what is sent from some point
  // on clears the map first.
  HRESULT Note(const std::string& operation, Values values) {
    const auto lock = Lock();
    sent[operation] = std::move(values);
    return answer;
  }
};

/// Samples with the rows of a bitmap, or without padding.
template <Sample T>
struct Picture {
  Size size;
  int channels = 1;
  bool padded = false;
  // Sized from the stride of a view without data, so the members above must be declared, and thus
  // initialised, before this one. All samples start at zero, the padding included.
  std::vector<T> samples = std::vector<T>(static_cast<size_t>(View(nullptr).stride * size.height));

  // Made anew on each call, so it points into this picture even after a copy or a move.
  ImageView<T> View() { return View(samples.data()); }
  T At(int x, int y, int channel = 0) { return View().At(x, y, channel); }
  // Compares the padding at the end of the rows too, not just the visible samples.
  bool operator==(const Picture&) const = default;

 private:
  ImageView<T> View(T* data) const {
    return (padded ? ImageView<T>::Padded : ImageView<T>::Packed)(data, size.width, size.height, channels);
  }
};

// GoogleTest finds this by argument-dependent lookup and uses it to print pictures in failed
// assertions.
template <Sample T>
void PrintTo(const Picture<T>& picture, std::ostream* out) {
  *out << picture.size.width << " x " << picture.size.height << " " << testing::PrintToString(picture.samples);
}

// Builds a packed picture of one channel by asking `sample` for each position. The result is cast
// to T, so a value that T cannot hold is cut.
template <Sample T = uint8_t>
Picture<T> Draw(const std::function<int(int x, int y)>& sample, Size size = kFrame) {
  Picture<T> raw{size};
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) raw.View().At(x, y) = static_cast<T>(sample(x, y));
  }
  return raw;
}

// Follows the RGGB layout: (0, 0) is red, (1, 0) and (0, 1) are green, (1, 1) is blue.
template <Sample T = uint8_t>
Picture<T> Card(int red, int green, int blue, Size size = kFrame) {
  return Draw<T>([=](int x, int y) { return x % 2 != y % 2 ? green : x % 2 == 0 ? red : blue; }, size);
}

template <Sample T = uint8_t>
Picture<T> Flat(int level, Size size = kFrame) {
  return Card<T>(level, level, level, size);
}

// The seed is fixed, so the same depth and size give the same picture in every run.
template <Sample T = uint8_t>
Picture<T> Noise(int bitDepth = 8, Size size = kFrame) {
  std::minstd_rand random(7);
  return Draw<T>([&](int, int) { return static_cast<int>(random() >> 7 & MaxSample(bitDepth)); }, size);
}

/// A processing control on a fake device, driven as the camera object drives it.
class Rig {
 public:
  explicit Rig(const Model& description = TestModel(), const std::string& parameters = {})
      : model(description), cfg(model, parameters) {
    // Both hooks write to members of this rig, which is why `control` is declared after them and
    // destroyed before them.
    ChangePrivateFlags(PrivateFlag::kSimd, 0);
    control.InstallHooks({.event = [this](uint32_t event) { events.push_back(event); },
                          .exposure = [this] { ++exposureNews; },
                          .chrome = {}});
  }

  PlBase* operator->() { return &control; }

  Rig& Open() {
    // The exchange marks the rig as open and tells whether it was already, so the two opening
    // steps run once however often Start is called.
    if (std::exchange(opened_, true)) return *this;
    control.PlbFirstOpen1();
    control.PlbFirstOpen2();
    return *this;
  }

  // May be called again to set the pipeline up anew, for instance after a preset was loaded.
  Rig& Start() {
    Open();
    control.InitPipeLineStep1(control.GetResIndex());
    control.InitPipeLineStep2();
    return *this;
  }

  // Format and colour mode are put between opening and starting, so that the pipeline is set up
  // for them.
  Rig& Start(PixelFormat format, RgbMode mode) {
    Open();
    control.PutPixelFormat(format, false);
    control.SetRGB(mode);
    return Start();
  }

  /// A blank image that fits the output of a frame of `size`.
  template <Sample Out>
  Picture<Out> Blank(Size size) const {
    // A quarter turn exchanges the sides: a frame of 70 x 86 comes out as 86 x 70.
    if (control.IsRotated90()) std::swap(size.width, size.height);
    return {size, Components(control.State().rgbMode), true};
  }

  // Takes the raw picture by value, since the stages may work in place and the caller's picture
  // should stay as it was. Other fields of `frame`, such as the trailer length, are passed on.
  template <Sample Out = uint8_t, Sample T>
  Picture<Out> Process(Picture<T> raw, VideoFrame frame = {}) {
    Picture<Out> image = Blank<Out>(raw.size);
    frame.raw = raw.samples.data();
    frame.out = image.samples.data();
    EXPECT_TRUE(control.ProcessVideo(frame));
    return image;
  }

  /// What the stages before demosaicing make of a frame.
  template <Sample T>
  Picture<T> Condition(Picture<T> raw, VideoFrame frame = {}) {
    // No output is set, so the result is what the control leaves in the raw samples themselves.
    frame.raw = raw.samples.data();
    EXPECT_TRUE(control.ProcessVideo(frame));
    return raw;
  }

  /// The steps of the grab thread. The last `trailerLength` bytes of `raw` are its trailer.
  template <Sample T>
  FrontBuffer Grab(Picture<T>& raw, uint32_t trailerLength = 0) {
    FrontBuffer frame;
    // The returned buffer points into `raw`, which must therefore outlive it and must not be
    // resized meanwhile.
    frame.buffer = reinterpret_cast<uint8_t*>(raw.samples.data());
    control.InitFrameInfo(frame);
    // Set after InitFrameInfo, so that the value given here is the one that DoAutoExposure sees.
    frame.trailerLength = trailerLength;
    control.DoAutoExposure(frame);
    return frame;
  }

  int EventCount(uint32_t event) const { return static_cast<int>(std::ranges::count(events, event)); }

  Model model;
  Implcfg cfg;
  FakeDevice device{&model, &cfg};
  VirtualClock clock;
  std::vector<uint32_t> events;
  std::atomic<int> exposureNews = 0;
  PlBase control{model, cfg, device, clock};

 private:
  bool opened_ = false;
};

/// Appends a trailer of `length` bytes with 64-bit values at the given offsets.
inline void AppendTrailer(Picture<uint8_t>& raw, size_t length, const std::map<size_t, uint64_t>& values) {
  // Eight spare bytes let a value near the end be stored whole before the surplus is cut off. With
  // a length of 2136, a value at 2129 fills bytes 2129 to 2136, and the last of them is dropped.
  // Offsets must not exceed the length. They are stored in rising order, so where two values
  // overlap the one at the higher offset wins.
  Bytes trailer(length + sizeof(uint64_t));
  for (const auto& [offset, value] : values) StoreLe(&trailer.at(offset), value);
  raw.samples.insert(raw.samples.end(), trailer.begin(), trailer.end() - sizeof(uint64_t));
}

}  // namespace orvex
