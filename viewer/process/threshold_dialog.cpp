/*
 * Picks the pixels of a picture that lie in a range of levels, shows them tinted red in the
 * preview, and on OK makes a mask or blackens the rest. The panel holds the range, and its Changed
 * signal leads to ValuesChanged. MakeWork copies the range into a function; `applying_`, set only
 * while the base class's done runs on an accepted dialog, decides whether that function tints or
 * gives the result.
 */
#include "viewer/process/threshold_dialog.h"

#include <QComboBox>
#include <QSpinBox>

#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/process/threshold_panel.h"
#include "viewer/widgets/label_column.h"

namespace skylarq {
namespace {

/// What the pixels inside the range become, in the order of the list.
constexpr std::array<const char*, 2> kOutputs{"ids_thresholdmask", "ids_thresholdblacken"};

/// The tinted copy is 8-bit colour, blue first.
constexpr int kOutBits = 8;
constexpr int kOutChannels = 3;
constexpr int kRed = 2;
constexpr int kOutTop = (1 << kOutBits) - 1;

template <typename Sample>
void Tint(const ImageDib& image, const ImageDib& mask, ImageDib& out) {
  const int channels = image.Channels();
  // Brings deeper samples down to their top eight bits: 12-bit samples shift by 4, so 4095 becomes
  // 255.
  const int shift = image.SampleBits() - kOutBits;
  for (int y = 0; y < image.Height(); ++y) {
    const Sample* in = image.Row<Sample>(y);
    const uint8_t* inside = mask.Row(y);
    uint8_t* to = out.Row(y);
    for (int x = 0; x < image.Width(); ++x, in += channels, to += kOutChannels) {
      // A grey picture gives its one sample to all three channels. A matching grey of 200 becomes
      // blue 100, green 100 and red 228; one outside stays 200 in each.
      for (int c = 0; c < kOutChannels; ++c) {
        // Held at 255, since bits above the stated depth would otherwise wrap when cut to a byte.
        const int sample = std::min<int>(in[channels == 1 ? 0 : c] >> shift, kOutTop);
        // Half the picture under half of pure red, so that the matches show and their detail stays.
        to[c] = static_cast<uint8_t>(inside[x] ? (c == kRed ? (sample + kOutTop + 1) / 2 : sample / 2) : sample);
      }
    }
  }
}

}  // namespace

ImageDib TintMatches(const ImageDib& image, const ImageDib& mask) {
  // Picture and mask are walked row by row in step, so a mask of another size gives a null image
  // instead of reading past its rows.
  if (image.IsNull() || mask.IsNull() || mask.Size() != image.Size()) return {};
  ImageDib out = ImageDib::Create(image.Width(), image.Height(), {kOutChannels * kOutBits});
  if (out.IsNull()) return {};
  // DeepGrey is read as 16-bit words whatever depth it states; the wrong sample type would step
  // through the row at the wrong width.
  if (image.SampleBits() > kOutBits || image.Form() == ImageForm::DeepGrey) {
    Tint<uint16_t>(image, mask, out);
  } else {
    Tint<uint8_t>(image, mask, out);
  }
  return out;
}

ThresholdDialog::ThresholdDialog(ImageWindow& window) : ProcessDialog(window, "ids_cmdthreshold") {
  setObjectName("thresholddialog");
  // The mask, and what it keeps, cover the whole picture, so the preview does too.
  Preview().SetWorkOn(WorkOn::WholeImage);
  panel_ = new ThresholdPanel(window.Document()->Image(), this, ThresholdPanel::BeyondRange::LeftToOk);
  output_ = new QComboBox(this);
  output_->setObjectName("thresholdoutput");
  for (const char* text : kOutputs) output_->addItem(Tr(text));
  Form().addRow(panel_);
  Form().addRow(Tr("ids_thresholdoutput"), output_);
  AlignLabels(FormLabels(Form()) + panel_->Labels());
  // The panel was made to leave numbers beyond the range as typed, so its boxes are handed to the
  // dialog's own check.
  for (QSpinBox* box : panel_->findChildren<QSpinBox*>()) CheckNumber(*box);
  // The list of outputs is not connected, because the preview shows the same tint for either one.
  connect(panel_, &ThresholdPanel::Changed, this, &ThresholdDialog::ValuesChanged);
  // The panel chose its first range in its constructor, before the signal was connected, so the
  // dialog learns of it here.
  ValuesChanged();
}

ThresholdDialog::Output ThresholdDialog::CurrentOutput() const {
  return output_->currentIndex() == 1 ? Output::BlackenOutside : Output::Mask;
}

void ThresholdDialog::SetOutput(Output output) { output_->setCurrentIndex(output == Output::BlackenOutside ? 1 : 0); }

ProcessWork ThresholdDialog::MakeWork() const {
  const bool colour = panel_->CurrentMode() == ThresholdPanel::Mode::Colour;
  const pixwerk::GreyRange grey = panel_->Grey();
  const pixwerk::ColourRange range = panel_->Colour();
  // Mode and ranges are captured by value, so the work reads no widgets when it runs.
  const auto mask = [colour, grey, range](const ImageDib& image) {
    return colour ? pixwerk::ThresholdMask(image, range) : pixwerk::ThresholdMask(image, grey);
  };
  if (!applying_) {
    return [mask](const ImageDib& image, const pixwerk::Area&) { return TintMatches(image, mask(image)); };
  }
  if (CurrentOutput() == Output::Mask)
    return [mask](const ImageDib& image, const pixwerk::Area&) { return mask(image); };
  return [mask](const ImageDib& image, const pixwerk::Area&) { return pixwerk::KeepMasked(image, mask(image)); };
}

QString ThresholdDialog::Values() const { return panel_->Describe(); }

void ThresholdDialog::done(int result) {
  // Set before the base class's call, so that work made during it is the result and not the tint.
  // Cleared afterwards, so that any later preview is tinted again.
  applying_ = result == Accepted;
  ProcessDialog::done(result);
  applying_ = false;
}

}  // namespace skylarq
