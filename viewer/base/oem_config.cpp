/*
 * Turns the XML text of an edition into an `OemConfig` and holds the one that is running. Parsing
 * goes from the root's attributes to its child elements, then fills in defaults, and only then
 * checks the names that become folders. The running configuration starts out with the defaults, so
 * it can be read before `SetOem` replaces it.
 */
#include "viewer/base/oem_config.h"

#include <QFile>
#include <QXmlStreamReader>
#include <array>

#include "viewer/base/paths.h"

namespace skylarq {
namespace {

constexpr auto kDefaultRelease = "4.12";
constexpr auto kBuildNumber = "30594.20260120";

// The position is the value stored in `uiStyle`, so "blue" is 3. Names must be lower case here, as
// the text looked up is lowered first.
constexpr std::array<const char*, kUiStyleCount> kUiStyleNames = {
    "default", "win7", "vs2008", "blue", "black", "aqua", "silver", "vs2005", "office2003", "officexp", "vs97"};

/// Typed access to the attributes of one element.
class Attributes {
 public:
  // The reader must stand on a start element, whose attributes are taken.
  explicit Attributes(const QXmlStreamReader& xml) : values_(xml.attributes()) {}

  // A missing attribute reads the same as an empty one.
  QString Text(const char* name) const { return values_.value(QLatin1String(name)).toString().trimmed(); }

  bool Flag(const char* name) const { return Text(name) == "1" || Text(name).toLower() == "true"; }

  // A number outside the range is not clamped but replaced: with a range of 0 to 2 and a fallback
  // of 0, "3" gives 0.
  int Number(const char* name, int minimum, int maximum, int fallback) const {
    bool ok = false;
    const int number = Text(name).toInt(&ok);
    return ok && number >= minimum && number <= maximum ? number : fallback;
  }

 private:
  QXmlStreamAttributes values_;
};

// An unknown or missing name gives 0, the default style.
int UiStyleByName(const QString& name) {
  const auto found = std::ranges::find(kUiStyleNames, name.toLower(), [](const char* text) { return QString(text); });
  return found == kUiStyleNames.end() ? 0 : static_cast<int>(found - kUiStyleNames.begin());
}

void ApplyRoot(const Attributes& root, OemConfig& config) {
  config.astronomy = root.Flag("ascom");
  config.networkCameras = root.Flag("quintel");
  config.gige = root.Flag("gige");
  config.uvc = root.Flag("uvc");
  config.enumerateByName = root.Flag("enumname");
  config.rtpOverRtsp = root.Flag("rtpoverrtsp");
}

// Assigns each of its fields whether or not the attribute is there, so a second `oem` element also
// clears what the first one set and it leaves out.
void ApplyOemSettings(const Attributes& oem, OemConfig& config) {
  config.app = oem.Text("app");
  config.appDisplay = oem.Text("appdisplay");
  config.company = oem.Text("company");
  config.appTradeMark = oem.Text("apptmr");
  config.companyTradeMark = oem.Text("companytmr");
  config.version = oem.Text("ver");
  config.url = oem.Text("url");
  config.urlDisplay = oem.Text("display");
  config.telephone = oem.Text("tel");
  config.email = oem.Text("email");
  config.showCompany = oem.Flag("showcompanyonmainwindow");
  config.showAppDisplay = oem.Flag("showappdisplayonmainwindow");
  config.sdkLibrary = oem.Text("nuvolux");
  config.netCameraLibrary = oem.Text("quintel");
  // Read as hexadecimal: "1F" gives 31, and text that is no number gives 0.
  config.uvcSampleId = oem.Text("uvcsam").toUInt(nullptr, 16);
  config.analysisModule = oem.Flag("analysismodule");
  config.nose = oem.Flag("nose");
  config.uiStyle = UiStyleByName(oem.Text("uistyle"));
  config.imageInterpolation = oem.Number("imageinterp", -1, 4, -1);
  config.videoInterpolation = oem.Number("videointerp", -1, 4, -1);
  config.quickSaveButton = oem.Number("quicksave", 0, 2, 0);
  config.cameraSidebar = oem.Text("camerasidebar");
}

void ApplyOemExtra(const Attributes& extra, OemConfig& config) {
  config.updateUrl = extra.Text("updateurl");
  config.updateKey = QByteArray::fromBase64(extra.Text("updatekey").toLatin1());
}

// Expects the reader inside the root. Each pass has to leave it at the end of the child it
// handled, as `readNextStartElement` stops at the end of the element it is in.
void ApplyOemElements(QXmlStreamReader& xml, OemConfig& config) {
  while (xml.readNextStartElement()) {
    const Attributes element(xml);
    if (xml.name() == u"camerapane") {
      for (; xml.readNextStartElement(); xml.skipCurrentElement()) {
        if (const QString group = Attributes(xml).Text("e"); !group.isEmpty()) config.hiddenCameraGroups << group;
      }
      // The inner loop has already consumed the end of `camerapane`; skipping once more would
      // swallow the rest of the root.
      continue;
    }
    if (xml.name() == u"oem") {
      ApplyOemSettings(element, config);
    } else if (xml.name() == u"extra") {
      ApplyOemExtra(element, config);
    } else if (xml.name() == u"title") {
      config.titles.insert(element.Text("lang"), element.Text("text"));
    } else if (xml.name() == u"uvc" && !config.astronomy) {
      // The element switches this on besides the root's attribute, but not in an astronomy
      // edition, so `ApplyRoot` must have run before.
      config.uvc = true;
    }
    xml.skipCurrentElement();
  }
}

OemConfig& RunningEdition() {
  static OemConfig config = [] {
    OemConfig defaults;
    SetOemDefaults(defaults);
    return defaults;
  }();
  return config;
}

}  // namespace

QString OemConfig::ProductName() const {
  if (showAppDisplay && !appDisplay.isEmpty()) return appDisplay;
  return showCompany ? company + ' ' + app : app;
}

QString OemConfig::WindowTitle(const QString& language) const {
  const QString title = titles.value(language);
  // A language without a title, or with an empty one, gets the product name.
  return title.isEmpty() ? ProductName() : title;
}

// `astronomy` must be set by now, as it picks the default name. Call this once for each
// configuration: the build number is appended every time, so "5.0" becomes "5.0.30594.20260120".
void SetOemDefaults(OemConfig& config) {
  const auto fill = [](QString& text, const QString& fallback) {
    if (text.isEmpty()) text = fallback;
  };
  fill(config.app, config.astronomy ? "Astrelle" : "Skylarq");
  fill(config.company, "Morvane");
  fill(config.version, kDefaultRelease);
  config.version += QString(".") + kBuildNumber;
  fill(config.urlDisplay, config.url);
  fill(config.sdkLibrary, "liborvex.so");
  fill(config.netCameraLibrary, "libquintel.so");
}

std::optional<OemConfig> ParseOemConfig(const QByteArray& text) {
  QXmlStreamReader xml(text);
  if (!xml.readNextStartElement()) return std::nullopt;
  OemConfig config;
  ApplyRoot(Attributes(xml), config);
  // This stops at the end of the root; reading on from there brings out errors in what follows it,
  // such as a second root.
  ApplyOemElements(xml, config);
  while (!xml.atEnd()) xml.readNext();
  // Runs before the check of the names, so that an empty one is replaced rather than refused.
  SetOemDefaults(config);
  // Both names become folder names, so neither may lead anywhere else.
  if (xml.hasError() || !IsPlainFileName(config.app) || !IsPlainFileName(config.company)) return std::nullopt;
  return config;
}

std::optional<OemConfig> ReadOemConfig(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return ParseOemConfig(file.readAll());
}

const OemConfig& Oem() { return RunningEdition(); }

void SetOem(OemConfig config) { RunningEdition() = std::move(config); }

}  // namespace skylarq
