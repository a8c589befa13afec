/*
 * Builds the preference rows for live focus stacking and live stitching and adds them to the given
 * options, each with the modes it applies to. A row reads and writes its setting directly through
 * its callbacks or the setting handed to it, so no copy of the values is held here.
 */
#include "viewer/compose/live_settings.h"

#include <QStringList>
#include <utility>

#include "viewer/compose/live_inset.h"
#include "viewer/view/misc_options.h"

namespace skylarq {
namespace {

// Whether the camera's automatic exposure pauses while each runs; the camera's dialogs read them.
inline const Setting<int> kEdfPausesAuto{"Edf/DisableAutoExpo", 1};
inline const Setting<int> kStitchPausesAuto{"Stitch/DisableAutoExpo", 1};
inline const Setting<int> kEdfCalibration{"Edf/Res", 1};
inline const Setting<int> kStitchCalibration{"Stitch/Res", 1};

// Both callbacks hold `setting` by reference, so it must outlive the option; the namespace-scope
// settings passed here do. Any non-zero value reads as on, but switching writes only 1 or 0.
MiscOption SwitchOption(const char* group, const char* caption, const Setting<int>& setting) {
  return CheckOption(
      group, caption, [&setting] { return setting.Get() != 0; }, [&setting](bool on) { setting.Set(on ? 1 : 0); });
}

/// The inset's widths, by their size codes.
QStringList InsetSizeTexts() {
  // A text's position in the list is its size code, so the order must follow the codes: 0 gives
  // "40%" and 6 gives "10%". In the pattern only %1 is replaced; the last % stays as the percent
  // sign.
  QStringList texts;
  for (int code = 0; code < LiveInset::kSizeCodes; ++code)
    texts << QStringLiteral("%1%").arg(LiveInset::WidthPercent(code));
  return texts;
}

}  // namespace

void AddLiveCompositionOptions(MiscOptions& options) {
  const std::pair<MiscOption, Modes> rows[] = {
      {SwitchOption("ids_edf", "ids_edfexpdis", kEdfPausesAuto), Modes::Microscopy},
      {SwitchOption("ids_edf", "ids_edfres", kEdfCalibration), Modes::Microscopy},
      {ChoiceOption("ids_edf", "ids_edfmethod", kFocusMethod, {"ids_edfc", "ids_edfw", "ids_edfs"}), Modes::Microscopy},
      {ChoiceOption(
           "ids_edf", "ids_edfsize", InsetSizeTexts(),
           [] {
             // A stored code outside 0 to 6 has no entry in the list, so the row shows the
             // setting's default instead. Reading leaves the stored value as it is; it changes
             // only when a choice is set.
             const int code = kInsetSize.Get();
             return code >= 0 && code < LiveInset::kSizeCodes ? code : kInsetSize.Default();
           },
           [](int code) { kInsetSize.Set(code); }),
       Modes::Microscopy},
      {SwitchOption("ids_stitch", "ids_stitchexpdis", kStitchPausesAuto), Modes::Both},
      {SwitchOption("ids_stitch", "ids_stitchres", kStitchCalibration), Modes::Both},
      {SwitchOption("ids_stitch", "ids_stitchautocrop", kStitchAutoCrop), Modes::Both},
      {ChoiceOption("ids_stitch", "ids_precs", kLivePrecision,
                    {"ids_lower", "ids_low", "ids_stitchmedium", "ids_high", "ids_higher"}, 0, "ids_stitchpre"),
       Modes::Both},
      {ChoiceOption("ids_stitch", "ids_threshold", kLiveThreshold,
                    {"ids_smaller", "ids_small", "ids_stitchmedium", "ids_large", "ids_larger"}, 0, "ids_stitchthr"),
       Modes::Both},
      {ChoiceOption("ids_stitch", "ids_lbkclr", kLiveBackground, {"ids_black", "ids_white", "ids_gray"}), Modes::Both},
      {ChoiceOption("ids_stitch", "ids_stitchscroll", kFollowFrame, "ids_pasi", "ids_aggr"), Modes::Both},
  };
  // The table is const, so each option is copied before its modes are filled in, and the copy is
  // then moved into `options`. Rows are added in table order.
  for (const auto& [row, modes] : rows) {
    MiscOption option = row;
    option.modes = modes;
    options.Add(std::move(option));
  }
}

}  // namespace skylarq
