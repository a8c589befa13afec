#pragma once

// The colour pages: hue, saturation, brightness, contrast and gamma; white balance as temperature and tint or as
// three gains; black balance of a colour or a mono camera. Every slider move reaches the camera at once.

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvex::pages {

/// Camera values that the colour pages edit, each one call of the camera.
enum class ColourValue : int { Hue, Saturation, Brightness, Contrast, Gamma, TempTint, WhiteBalanceGain, BlackBalance };

class ColourPort {
 public:
  virtual bool IsOpen() const = 0;
  virtual bool IsMono() = 0;
  /// As many numbers as the value has; nothing when the read fails.
  virtual std::optional<std::vector<int>> Read(ColourValue value) = 0;
  virtual void Write(ColourValue value, std::span<const int> numbers) = 0;
  /// Balances once from the picture: white by temperature and tint, white by gains, or black.
  virtual void Once(ColourValue value) = 0;
  /// The interval of the continuous white balance in milliseconds, 0 when off.
  virtual std::optional<int> ContinuousInterval() = 0;
  virtual void SetContinuousInterval(int milliseconds) = 0;
  /// The interval last chosen, remembered across sessions.
  virtual int StoredInterval() = 0;
  virtual void StoreInterval(int milliseconds) = 0;
  /// The largest black level of the pixel format in use.
  virtual int BlackLevelMax() = 0;

 protected:
  ~ColourPort() = default;
};

/// One slider: the part of a camera value it shows.
struct SliderSpec {
  ColourValue value;
  int part;
  const char* label;
  int min, max, initial;
  bool colourOnly;
  /// The slider and the text that shows its value.
  int sliderId, valueId;
};

/// A slider as the page wants it shown.
struct SliderState {
  int min = 0, max = 0, position = 0;
  bool enabled = false;
  std::string text;
};

/// Events of the pages that concern colour.
enum ColourEvent : int { kWhiteBalanceChanged = 13, kPixelFormatChanged = 16, kBlackBalanceChanged = 23 };

constexpr int kIntervalMin = 100;
constexpr int kIntervalMax = 600000;
/// An interval the options dialog accepts, or nothing.
std::optional<int> ParseInterval(const std::string& text);

/// The largest black level: 255, or what the camera's greatest bit depth holds while high bit depth is on.
int BlackLevelMaximum(bool highBitDepth, int maxBitDepth);

/// Which of the pages: their tables differ, their logic is one. The colour page's two groups also stand alone: hue,
/// saturation and brightness, and contrast and gamma.
enum class ColourPageKind {
  Colour,
  TempTint,
  WhiteBalanceRgb,
  BlackBalanceRgb,
  BlackBalanceMono,
  HueSaturation,
  ContrastGamma
};

class ColourPage {
 public:
  ColourPage(ColourPort& port, ColourPageKind kind);

  void OnEvent(int code);
  void Move(size_t slider, int position);
  void Defaults();
  void Once();
  void CheckContinuous(bool on);
  /// The interval the options dialog starts from.
  int OptionsInterval();
  /// The options dialog ended with OK on `interval`, having started from `before`.
  void SetOptions(int before, int interval);

  ColourPageKind Kind() const { return kind_; }
  std::span<const SliderSpec> Specs() const { return specs_; }
  const std::vector<SliderState>& Sliders() const { return sliders_; }
  bool Enabled() const { return enabled_; }
  bool Continuous() const { return continuous_; }
  /// A black-balance page acts only for its kind of camera.
  bool Active();

 private:
  void ReadValues();
  void Show(size_t slider, int position);
  void WriteValue(ColourValue value);
  void SetupBlackRanges();

  ColourPort& port_;
  ColourPageKind kind_;
  std::span<const SliderSpec> specs_;
  std::vector<SliderState> sliders_;
  bool enabled_ = false;
  bool continuous_ = false;
};

}  // namespace orvex::pages
