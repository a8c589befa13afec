// The camera's own pseudo colour: a built-in colour map, or a gradient between two colours of the user's.

#include <QFormLayout>
#include <QHBoxLayout>
#include <cctype>

#include "common/colour_maps.h"
#include "include/orvex/options.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/color_button.h"
#include "viewer/widgets/colour_strip.h"

namespace skylarq::camera {
namespace {

/// The values of the map option besides the maps' own numbers.
constexpr int kOff = 0;
constexpr int kGradient = -1;
/// What a gradient starts and ends at until the user chooses: red, then orange.
constexpr uint32_t kDefaultStart = 0x0000FF;
constexpr uint32_t kDefaultEnd = 0x4080FF;

/// A map's name in the user's language, whose key is made of the name with a lower-case first letter.
QString MapText(std::string name) {
  if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  constexpr const char* kKeyPrefix = "ids_";
  return Tr((kKeyPrefix + ("ps" + name)).c_str());
}

class PseudoColourGroup final : public CameraGroup {
 public:
  explicit PseudoColourGroup(const GroupContext& context)
      : camera_(*context.sdk),
        map_(Combo()),
        start_(new ColorButton(FromColorRef(kDefaultStart))),
        end_(new ColorButton(FromColorRef(kDefaultEnd))),
        strip_(new ColourStrip) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    map_->addItem(Tr("ids_dis"), kOff);
    map_->addItem(Tr("ids_custom"), kGradient);
    const std::vector<std::string> names = orvex::GetColormapNames();
    for (size_t i = 0; i < names.size(); ++i) map_->addItem(MapText(names[i]), static_cast<int>(i + 1));
    form->addRow(Tr("ids_pseudomap"), map_);
    auto* colours = new QHBoxLayout;
    colours->addWidget(start_);
    colours->addWidget(end_);
    colours->addStretch(1);
    form->addRow(Tr("ids_pseudocolours"), colours);
    form->addRow(strip_);
    connect(map_, &QComboBox::activated, this, [this] {
      const int map = map_->currentData().toInt();
      if (map == kGradient) SendColours();
      camera_.put_Option(ORVEX_OPTION_PSEUDO_COLOR_ENABLE, map);
      Refresh();
    });
    // A colour chosen goes alone: the other end stays as the camera has it.
    for (const auto& [button, option] :
         {std::pair{start_, ORVEX_OPTION_PSEUDO_COLOR_START}, std::pair{end_, ORVEX_OPTION_PSEUDO_COLOR_END}}) {
      button->MarkAutomatic();
      connect(button, &ColorButton::ColorChosen, this, [this, button, option] {
        SendColour(option, *button);
        Refresh();
      });
    }
    Refresh();
  }

  void Refresh() override {
    uint32_t start = kDefaultStart, end = kDefaultEnd;
    if (int value = 0; camera_.get_Option(ORVEX_OPTION_PSEUDO_COLOR_START, &value) >= 0) start = value;
    if (int value = 0; camera_.get_Option(ORVEX_OPTION_PSEUDO_COLOR_END, &value) >= 0) end = value;
    start_->SetColor(FromColorRef(start));
    end_->SetColor(FromColorRef(end));
    int map = kOff;
    camera_.get_Option(ORVEX_OPTION_PSEUDO_COLOR_ENABLE, &map);
    const QSignalBlocker blocker(map_);
    map_->setCurrentIndex(std::max(map_->findData(map), 0));
    start_->setEnabled(map == kGradient);
    end_->setEnabled(map == kGradient);
    if (map == kGradient) {
      strip_->SetGradient(start_->Color(), end_->Color());
    } else if (const auto palette = orvex::BuildColorMapLut<uint8_t>(map, 8)) {
      std::vector<QRgb> table;
      for (size_t i = 0; i < (*palette)[0].size(); ++i)
        table.push_back(qRgb((*palette)[0][i], (*palette)[1][i], (*palette)[2][i]));
      strip_->SetTable(std::move(table));
    } else {
      strip_->SetTable({});
    }
  }

 private:
  void SendColour(unsigned option, const ColorButton& button) {
    camera_.put_Option(option, static_cast<int>(ToColorRef(button.Color())));
  }

  void SendColours() {
    SendColour(ORVEX_OPTION_PSEUDO_COLOR_START, *start_);
    SendColour(ORVEX_OPTION_PSEUDO_COLOR_END, *end_);
  }

  orvex::ICam& camera_;
  QComboBox* map_;
  ColorButton* start_;
  ColorButton* end_;
  ColourStrip* strip_;
};

}  // namespace

CameraGroup* MakePseudoColourGroup(const GroupContext& context) { return new PseudoColourGroup(context); }

}  // namespace skylarq::camera
