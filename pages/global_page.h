#pragma once

// The global page: source-wide choices that need no camera.

#include <array>
#include <string>

#include "pages/control_table.h"

namespace orvex::pages {

/// The source-wide values the global page edits.
class GlobalPort {
 public:
  virtual bool SwapRedBlue() const = 0;
  /// From now on, for every later image.
  virtual void SetSwapRedBlue(bool on) = 0;
  /// The host program's file name; empty when unknown.
  virtual std::wstring HostName() const = 0;
  virtual bool ReadBool(const std::wstring& name, bool fallback) const = 0;
  virtual void WriteBool(const std::wstring& name, bool value) = 0;

 protected:
  ~GlobalPort() = default;
};

constexpr int kIdSwapRedBlue = 1468;
constexpr int kIdWhiteBalanceRgb = 1469;

extern const std::array<ControlSpec, 2> kGlobalPageControls;

class GlobalPage {
 public:
  explicit GlobalPage(GlobalPort& port) : port_(port) {}

  bool SwapRedBlue() const { return port_.SwapRedBlue(); }
  bool WhiteBalanceRgb() const { return port_.ReadBool(L"AwbRGB", false); }
  /// The exchange is remembered for this host program, when it has a name.
  void CheckSwapRedBlue(bool on);
  /// Takes effect when a camera is opened next.
  void CheckWhiteBalanceRgb(bool on) { port_.WriteBool(L"AwbRGB", on); }

 private:
  GlobalPort& port_;
};

}  // namespace orvex::pages
