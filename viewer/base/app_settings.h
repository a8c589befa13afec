#pragma once

#include "viewer/base/oem_config.h"
#include "viewer/base/settings.h"

/// The settings of the shell, and those that several features read. A feature's own rows stand in its folder.
namespace skylarq::settings {

// Appearance and start-up.
inline const Setting<int> kUiStyle{"Settings/UIStyle", 0, 0, kUiStyleCount - 1};  // read with UiStyle()
inline const Setting<QString> kLanguageName{"Settings/LanguageName", "auto"};
inline const Setting<bool> kSplashWindow{"Settings/SplashWnd", true};
inline const Setting<bool> kStartupCameraPane{"Settings/StartupCameraPane", true};
inline const Setting<bool> kFullScreenToolbar{"Settings/FullScreenToolbar", true};
inline const Setting<bool> kFullScreenFitWindow{"Settings/FullScreenFitWindow", false};

// Files.
inline const Setting<int> kMaxRecentFiles{"Settings/MaxRecentFiles", 4, 0, 16};
inline const Setting<bool> kClearRecentFiles{"Settings/ClearRecentFiles", false};
inline const Setting<bool> kSaveCurrentDirectory{"Settings/SaveCurrentDirectory", true};
inline const Setting<QString> kCurrentDirectory{"Settings/CurrentDirectory"};
/// Whether a captured still comes to the front. The key is spelt as it always was.
inline const Setting<bool> kFocusNewCapture{"Settings/FousNew", true};

// Views.
inline const Setting<bool> kCtrlZoom{"Settings/CtrlZoom", true};
inline const Setting<bool> kCentigrade{"Settings/Centigrade", true};
inline const Setting<int> kImageInterpolation{"Settings/imageInterp", -1, -1, 4};  // read with ImageInterpolation()
inline const Setting<int> kVideoInterpolation{"Settings/videoInterp", -1, -1, 4};  // read with VideoInterpolation()

// Cameras.
inline const Setting<bool> kRealTime{"Settings/RealTime", true};
inline const Setting<bool> kRgbGain{"Settings/RGBGain", false};  // read with UsesRgbGain()
inline const Setting<int> kFrontEndDepth{"Settings/FrontEnd", 4, 2, 1024};
inline const Setting<int> kBackEndDepth{"Settings/BackEnd", 3, 2, 1024};
inline const Setting<int> kMaxGamma{"Settings/MaxGamma", 180, 180, 400};
inline const Setting<bool> kFanFollowsCooler{"Settings/TecFan", true};
inline const Setting<bool> kLimitCoolerTarget{"Settings/TEC", false};
inline const Setting<int> kMinCoolerTarget{"Settings/TECMIN", -50, -100, 0};  // degrees Celsius

// Astronomy.
/// What `kTarget` and `kImageType` hold when nothing is chosen.
inline const QString kNotApplicable = "NA";
inline const Setting<QString> kTarget{"Settings/Target", kNotApplicable};
inline const Setting<QString> kImageType{"Settings/ImageType", "Light Frame"};

inline int UiStyle() { return kUiStyle.GetOr(Oem().uiStyle); }
inline int ImageInterpolation() { return kImageInterpolation.GetOr(Oem().imageInterpolation); }
inline int VideoInterpolation() { return kVideoInterpolation.GetOr(Oem().videoInterpolation); }
inline bool UsesRgbGain() { return AstronomyMode() || kRgbGain.Get(); }

}  // namespace skylarq::settings
