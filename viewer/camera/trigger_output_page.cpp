#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <array>

#include "viewer/base/oem_config.h"
#include "viewer/camera/trigger_pages.h"
#include "viewer/capture/capture.h"
#include "viewer/capture/output_pages.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {

TriggerOutput StoredTriggerOutput(bool raw) {
  if (raw) return TriggerOutput::Disk;
  const auto output = static_cast<TriggerOutput>(kTriggerOutput.Get());
  return output == TriggerOutput::NewWindow && !kTriggerNewWindow.Get() ? TriggerOutput::Video : output;
}

unsigned TriggerFirstNumberOf() {
  return kTriggerNumbered.Get() ? static_cast<unsigned>(kTriggerFirstNumber.Get()) : 1U;
}

namespace {

constexpr unsigned kEightBits = 8;

/// What becomes of triggered frames, and where and under which names they are saved.
class OutputPage final : public TriggerPage {
 public:
  explicit OutputPage(const TriggerSheetSetup& setup)
      : setup_(setup),
        folder_(AstronomyMode() ? settings::kAstroFolder : settings::kAutoFolder),
        subfolder_(AstronomyMode() ? settings::kAstroSubfolder : settings::kDateSubfolder),
        extensions_(RawInFits() ? QStringList{"fit"}
                    : setup.raw ? RawTypes()
                                : ImageTypes()),
        names_(CaptureNameSettings::Load()) {
    auto* layout = new QVBoxLayout(this);
    constexpr std::array kModes{"ids_triggershowvideo", "ids_triggernewwindow", "ids_triggersavedisk"};
    for (size_t mode = 0; mode < kModes.size(); ++mode) {
      auto* radio = new QRadioButton(Tr(kModes[mode]));
      modes_.addButton(radio, static_cast<int>(mode));
      layout->addWidget(radio);
    }
    modes_.button(static_cast<int>(TriggerOutput::NewWindow))->setVisible(kTriggerNewWindow.Get());
    modes_.button(static_cast<int>(StoredTriggerOutput(setup.raw)))->setChecked(true);

    // The names are the page's own until Apply; the folder fields write their settings, which Cancel puts back.
    OutputLocation::Binding binding =
        StillBinding(folder_, subfolder_, AstronomyMode(),
                     setup.raw ? settings::kCaptureRawFormat : settings::kCaptureFormat, extensions_);
    style_ = names_.nameStyle;
    prefix_ = names_.prefix;
    type_ = static_cast<int>(extensions_.indexOf(setup.raw ? names_.rawFormat : names_.imageFormat));
    binding.nameStyle = [this] { return style_; };
    binding.setNameStyle = [this](int style) {
      style_ = style;
      UpdateEnable();
    };
    binding.prefix = [this] { return prefix_; };
    binding.setPrefix = [this](const QString& prefix) { prefix_ = prefix; };
    binding.type = [this] { return type_; };
    binding.setType = [this](int type) { type_ = type; };
    if (RawInFits()) {
      // The one entry is the only choice, which changes no stored type.
      type_ = 0;
      binding.type = [] { return 0; };
      binding.setType = [](int) {};
    }
    if (DeepFrames()) {
      // Deep colour is saved where it fits, as the capture names it: in FITS in the astronomy edition, else in
      // PNG when that is the choice and in TIFF otherwise.
      binding.extension = [this](int type) {
        const QString chosen = extensions_.value(type, extensions_.front());
        return AstronomyMode() ? QStringLiteral("fit") : chosen == "png" ? chosen : QStringLiteral("tif");
      };
    }
    binding.firstNumber = [this] { return numbered_->isChecked() ? static_cast<unsigned>(start_->value()) : 1U; };
    numbered_ = new QCheckBox(Tr("ids_sequencestart"));
    numbered_->setChecked(kTriggerNumbered.Get());
    start_ = NumberBox(0, std::numeric_limits<int>::max(), kTriggerFirstNumber.Get());
    location_ = new OutputLocation(std::move(binding));
    auto* numbering = new QHBoxLayout;
    numbering->addWidget(numbered_);
    numbering->addWidget(start_);
    numbering->addStretch();
    layout->addWidget(location_);
    layout->addLayout(numbering);
    layout->addStretch();
    connect(numbered_, &QCheckBox::toggled, location_, &OutputLocation::UpdateSample);
    connect(start_, &QSpinBox::valueChanged, location_, &OutputLocation::UpdateSample);
    connect(&modes_, &QButtonGroup::idClicked, this, &OutputPage::UpdateEnable);
    Remember();
    UpdateEnable();
    WatchFields();
  }

  ~OutputPage() override {
    // Cancel: the folder fields go back to what was last applied.
    RestoreFolders();
  }

  bool Apply() override {
    const auto output = static_cast<TriggerOutput>(modes_.checkedId());
    // Frames that are only shown need no folder: one that cannot be written, in fields that are disabled then, must
    // not keep the user from choosing them.
    const bool saves = setup_.raw || output == TriggerOutput::Disk;
    // The first number as typed: one beyond the largest is refused, not kept short of its last digit.
    if (style_ == kRunningNumberStyle && numbered_->isChecked() && start_->isEnabled() &&
        !TakesTypedNumber(*start_, Tr("ids_outofrange"))) {
      return false;
    }
    std::optional<QString> prefix = prefix_;
    if (saves) {
      if (location_->CheckedFolder().isEmpty()) return false;
      prefix = location_->CheckedPrefix();
      if (!prefix) return false;
    }
    if (style_ == kRunningNumberStyle) {
      kTriggerNumbered.Set(numbered_->isChecked());
      if (numbered_->isChecked()) kTriggerFirstNumber.Set(start_->value());
    }
    kTriggerOutput.Set(static_cast<int>(output));
    if (saves) {
      CaptureNameSettings names = CaptureNameSettings::Load();
      names.prefix = *prefix;
      names.nameStyle = style_;
      if (!RawInFits()) {
        (setup_.raw ? names.rawFormat : names.imageFormat) = extensions_.value(type_, extensions_.front());
      }
      names.Save();
      Remember();
    } else {
      // Frames that are only shown keep the folder where it was.
      RestoreFolders();
    }
    setup_.outputChanged();
    return true;
  }

 private:
  /// The astronomy edition keeps raw frames in FITS, whatever is chosen for other stills.
  bool RawInFits() const { return setup_.raw && AstronomyMode(); }
  /// Frames come in deep colour: the format asks for it and the camera sends more than 8 bits.
  bool DeepFrames() const {
    unsigned fourCc = 0;
    unsigned bits = 0;
    return !setup_.raw && setup_.session.GetCaptureFormat() == kavrel::CaptureFormat::Rgb48 &&
           setup_.camera.get_RawFormat(&fourCc, &bits) >= 0 && bits > kEightBits;
  }

  void Remember() {
    folderApplied_ = folder_.Get();
    subfolderApplied_ = subfolder_.Get();
  }

  /// Writes only what differs, so that a profile without these values stays without them.
  void RestoreFolders() const {
    if (folder_.Get() != folderApplied_) folder_.Set(folderApplied_);
    if (subfolder_.Get() != subfolderApplied_) subfolder_.Set(subfolderApplied_);
  }

  void UpdateEnable() {
    const bool disk = setup_.raw || modes_.checkedId() == static_cast<int>(TriggerOutput::Disk);
    for (QAbstractButton* radio : modes_.buttons()) radio->setEnabled(!setup_.raw);
    location_->setEnabled(disk);
    numbered_->setEnabled(disk && style_ == kRunningNumberStyle);
    start_->setEnabled(disk && style_ == kRunningNumberStyle);
  }

  const TriggerSheetSetup& setup_;
  const Setting<QString>& folder_;
  const Setting<int>& subfolder_;
  const QStringList extensions_;
  const CaptureNameSettings names_;
  QString folderApplied_;
  int subfolderApplied_ = 0;
  int style_ = 0;
  QString prefix_;
  int type_ = 0;
  QButtonGroup modes_;
  OutputLocation* location_;
  QCheckBox* numbered_;
  QSpinBox* start_;
};

}  // namespace

TriggerPage* MakeOutputPage(const TriggerSheetSetup& setup) { return new OutputPage(setup); }

}  // namespace skylarq::camera
