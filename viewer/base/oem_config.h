#pragma once

#include <QMap>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace skylarq {

inline constexpr int kUiStyleCount = 11;

/// The identity and the feature switches of one edition of the viewer, read from the XML file named after the
/// executable. docs/viewer.md describes the file.
struct OemConfig {
  bool astronomy = false;
  bool networkCameras = false;
  bool gige = false;
  bool uvc = false;
  bool enumerateByName = false;
  bool rtpOverRtsp = false;
  bool analysisModule = false;
  bool nose = false;

  QString app;
  QString appDisplay;
  QString company;
  QString appTradeMark;      ///< "r", "tm" or empty
  QString companyTradeMark;  ///< likewise
  QString version;
  QString url;
  QString urlDisplay;
  QString telephone;
  QString email;
  bool showCompany = false;
  bool showAppDisplay = false;
  QMap<QString, QString> titles;  ///< by language code

  QString sdkLibrary;
  QString netCameraLibrary;
  uint32_t uvcSampleId = 0;

  int uiStyle = 0;
  int imageInterpolation = -1;
  int videoInterpolation = -1;
  int quickSaveButton = 0;
  QString cameraSidebar;
  QStringList hiddenCameraGroups;

  QString updateUrl;
  QByteArray updateKey;  ///< a raw Ed25519 public key

  /// The product's name as the user sees it, in the status bar for one.
  QString ProductName() const;
  /// The main window's title in the given language.
  QString WindowTitle(const QString& language) const;
};

/// Fills what the OEM file left empty.
void SetOemDefaults(OemConfig& config);

/// Nothing when the text is not well-formed or a name in it could not serve as a folder name.
std::optional<OemConfig> ParseOemConfig(const QByteArray& xml);
std::optional<OemConfig> ReadOemConfig(const QString& path);

/// The running edition. It is set once at start-up, before any other thread exists.
const OemConfig& Oem();
void SetOem(OemConfig config);

inline bool AstronomyMode() { return Oem().astronomy; }

/// The editions in which a command, pane or page exists.
enum class Modes { Both, Microscopy, Astronomy };

inline bool IsCurrentMode(Modes modes) {
  return modes == Modes::Both || (modes == Modes::Astronomy) == AstronomyMode();
}

}  // namespace skylarq
