/*
 * Fills the shell with the commands that process the active picture, each as a text key, a group,
 * a function to run and a test for whether it is offered. One-click commands hand a fixed work to
 * `ApplyProcess`, which makes the result one undo step. Dialog commands open a `ProcessDialog`,
 * which previews its work on a crop of the picture and applies it on OK. Auto-correction and
 * balance are registered by hand, because their work depends on stored values or on the selection
 * at the moment they run. The work may run on another thread, so these lambdas capture copies of
 * their values.
 */
#include "viewer/process/process.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <cmath>

#include "viewer/libs/pixwerk/filters.h"
#include "viewer/libs/pixwerk/tables.h"
#include "viewer/process/auto_correction.h"
#include "viewer/process/curves_dialog.h"
#include "viewer/process/levels_dialog.h"
#include "viewer/process/preview.h"
#include "viewer/process/value_dialog.h"
#include "viewer/view/shell.h"

namespace skylarq {
namespace {

using pixwerk::Area;

constexpr const char* kAdjustGroup = "process.adjust";
constexpr const char* kFilterGroup = "process.filter";

// Describes a command that needs no values from the user. `id`, `text` and `group` are kept as
// bare pointers and `text` is read again at each run, so they must point to strings that last,
// such as literals.
struct OneClick {
  const char* id;
  const char* text;
  const char* group;
  ProcessWork work;
  // Follows the command's name in the undo step; empty leaves the name alone.
  QString values{};
  /// Not offered on grey pictures, where it would only add a step that changes nothing.
  bool colourOnly = false;
};

/// Grey levels alone, unlike a picture in colours or in colours of a palette.
bool IsGreyPicture(const ImageDib& image) { return image.Form() == ImageForm::DeepGrey || IsGrey8Dib(image); }

// Copies `command` into the run function, since callers pass temporaries and the command runs long
// after this returns.
void AddOneClick(Shell& shell, const OneClick& command) {
  shell.AddCommand({.id = command.id,
                    .text = command.text,
                    .group = command.group,
                    .run =
                        [&shell, command] {
                          // Asked anew at each run, because the active window may be another by
                          // then; with no editable window the command does nothing.
                          if (ImageWindow* window = EditableWindow(shell))
                            ApplyProcess(*window, command.work, StepLabel(command.text, command.values));
                        },
                    .enabled =
                        [&shell, colourOnly = command.colourOnly] {
                          const ImageWindow* window = EditableWindow(shell);
                          // `EditableWindow` returns only windows that have a document with an
                          // image, so the null test must come first and nothing more needs testing
                          // before the dereference.
                          return window && !(colourOnly && IsGreyPicture(*window->Document()->Image()));
                        }});
}

/// A command that opens its dialog over the active window; the dialog goes when it closes.
void AddDialog(Shell& shell, const char* id, const char* text, const char* group,
               std::function<ProcessDialog*(ImageWindow&)> make) {
  shell.AddCommand({.id = id,
                    .text = text,
                    .group = group,
                    .run =
                        [&shell, make = std::move(make)] {
                          if (ImageWindow* window = EditableWindow(shell)) {
                            ProcessDialog* dialog = make(*window);
                            dialog->setAttribute(Qt::WA_DeleteOnClose);
                            // `open()` returns at once, so the dialog outlives this call and must
                            // be on the heap; the picture stays in sight for the preview
                            // meanwhile.
                            dialog->open();
                          }
                        },
                    .enabled = [&shell] { return EditableWindow(shell) != nullptr; }});
}

// Copies `spec` into the factory, so each opening builds a new dialog from the same description.
// The title's text key doubles as the command's text.
void AddValueDialog(Shell& shell, const char* id, const char* group, const ValueDialog::Spec& spec) {
  AddDialog(shell, id, spec.title, group, [spec](ImageWindow& window) { return new ValueDialog(window, spec); });
}

/// How far a Gaussian of `sigma` reaches, as the library sizes it for deep images: half its width each way.
int GaussianReach(double sigma) { return static_cast<int>(std::ceil(pixwerk::kDeepGaussianSigmas / 2 * sigma)) + 1; }

// `ApplyProcess` gives a work the entire image, so the one-click filters state no margin. Sharpen
// and flatten also run on the preview's crop and must tell how far they read past it; with too
// small a margin the preview's edges would differ from the result of OK.
void AddFilters(Shell& shell) {
  // As constants, these two can be used in the lambda without being captured.
  constexpr int kSmoothSize = 5;
  constexpr double kSmoothSigma = 1;
  AddOneClick(shell, {"process.smooth", "ids_cmdsmooth", kFilterGroup, [](const ImageDib& image, const Area& area) {
                        return pixwerk::Smooth(image, kSmoothSize, kSmoothSigma, area);
                      }});
  for (const auto& [id, text, size] :
       {std::tuple{"process.median3", "ids_cmdmedian3", 3}, std::tuple{"process.median5", "ids_cmdmedian5", 5}})
    AddOneClick(shell, {id, text, kFilterGroup, [size](const ImageDib& image, const Area& area) {
                          return pixwerk::Median(image, size, area);
                        }});
  AddValueDialog(shell, "process.sharpen", kFilterGroup,
                 {.title = "ids_cmdsharpen",
                  .fields = {{"ids_sharpenamount", 0, 10, 1, 1}, {"ids_sharpenradius", 0.5, 20, 1, 1}},
                  .work =
                      [](const ValueDialog::NumberList& values, const ImageWindow&) {
                        // The indices follow the order of `fields`, and `margin` below reads the
                        // radius by the same index, so reordering the fields means changing both.
                        return [amount = values[0], sigma = values[1]](const ImageDib& image, const Area& area) {
                          return pixwerk::Sharpen(image, amount, sigma, area);
                        };
                      },
                  .margin = [](const ValueDialog::NumberList& values) { return GaussianReach(values[1]); }});
  AddOneClick(shell, {"process.edges", "ids_cmdedges", kFilterGroup,
                      [](const ImageDib& image, const Area& area) { return pixwerk::Edges(image, area); }});
  struct Morph {
    const char* id;
    const char* text;
    pixwerk::Morphology operation;
    int size;
  };
  // No `values` are given for these commands, so the text key alone tells the undo step of one
  // size from that of another; each row needs its own.
  static constexpr Morph kMorphs[] = {
      {"process.erode3", "ids_cmderode3", pixwerk::Morphology::Erode, 3},
      {"process.erode5", "ids_cmderode5", pixwerk::Morphology::Erode, 5},
      {"process.erode7", "ids_cmderode7", pixwerk::Morphology::Erode, 7},
      {"process.dilate3", "ids_cmddilate3", pixwerk::Morphology::Dilate, 3},
      {"process.dilate5", "ids_cmddilate5", pixwerk::Morphology::Dilate, 5},
      {"process.dilate7", "ids_cmddilate7", pixwerk::Morphology::Dilate, 7},
      {"process.open3", "ids_cmdopen3", pixwerk::Morphology::Open, 3},
      {"process.open5", "ids_cmdopen5", pixwerk::Morphology::Open, 5},
      {"process.open7", "ids_cmdopen7", pixwerk::Morphology::Open, 7},
      {"process.close3", "ids_cmdclose3", pixwerk::Morphology::Close, 3},
      {"process.close5", "ids_cmdclose5", pixwerk::Morphology::Close, 5},
      {"process.close7", "ids_cmdclose7", pixwerk::Morphology::Close, 7},
  };
  for (const Morph& morph : kMorphs)
    AddOneClick(shell, {morph.id, morph.text, kFilterGroup, [morph](const ImageDib& image, const Area& area) {
                          // The qualified name is needed: here plain `Morph` is the local struct.
                          return pixwerk::Morph(image, morph.operation, morph.size, area);
                        }});
  AddValueDialog(shell, "process.flatten", kFilterGroup,
                 {.title = "ids_cmdflatten",
                  .fields = {{"ids_flattenradius", 1, 1000, 50}},
                  .work = [](const ValueDialog::NumberList& values, const ImageWindow& window) -> ProcessWork {
                    // The level kept is that of the whole area, which the preview's part alone would not give.
                    const DocumentPtr& document = window.Document();
                    // An empty work makes the preview show the picture as it is, and
                    // `ApplyProcess` return false.
                    if (!document || !document->Image()) return ProcessWork();
                    // Measured once, when the work is made, over the selection or else the whole
                    // image. Each preview crop then uses the same level as the final result.
                    const cv::Scalar level = pixwerk::AreaMean(*document->Image(), WorkArea(window));
                    return [radius = static_cast<int>(values[0]), level](const ImageDib& image, const Area& area) {
                      return pixwerk::FlattenBackground(image, radius, area, level);
                    };
                  },
                  // Three boxes, each reaching a third of the radius but at least a pixel: never past the radius and a
                  // pixel a box.
                  .margin =
                      [](const ValueDialog::NumberList& values) {
                        constexpr int kFlattenBoxes = 3;
                        // A radius of 50 gives 53. At radius 1 the three boxes reach a pixel each,
                        // 3 in all, within the margin of 4.
                        return static_cast<int>(values[0]) + kFlattenBoxes;
                      }});
}

// Most of this is tables, which map each sample without reading its neighbours, so brightness
// states no margin.
void AddAdjustments(Shell& shell) {
  AddValueDialog(shell, "process.brightness", kAdjustGroup,
                 {.title = "ids_cmdbrightness",
                  .fields = {{"ids_adjbrightness", -100, 100, 0},
                             {"ids_adjcontrast", -100, 100, 0},
                             {"ids_adjgamma", 0.1, 10, 1, 2}},
                  .work = [](const ValueDialog::NumberList& values, const ImageWindow&) {
                    const pixwerk::BrightnessContrast adjustment{static_cast<int>(values[0]),
                                                                 static_cast<int>(values[1]), values[2]};
                    // The tables are made when an image arrives, not when the values change: their
                    // form depends on its sample bits, and the preview may pass a converted copy
                    // where OK passes the document's own image.
                    return TableWork([adjustment](const ImageDib& image) {
                      return pixwerk::BrightnessContrastTables(image.SampleBits(), adjustment);
                    });
                  }});
  AddDialog(shell, "process.levels", "ids_cmdlevels", kAdjustGroup,
            [](ImageWindow& window) { return new LevelsDialog(window); });
  AddDialog(shell, "process.curves", "ids_cmdcurves", kAdjustGroup,
            [](ImageWindow& window) { return new CurvesDialog(window); });
  AddDialog(shell, "process.autocorrection", "ids_cmdautocorrection", kAdjustGroup,
            [](ImageWindow& window) { return new AutoCorrectionDialog(window); });
  // Not an `AddOneClick`, which would fix the work and label at registration. Here the stored clip
  // is read at each run, for both the work and the undo step's name.
  shell.AddCommand({.id = "process.autocorrect",
                    .text = "ids_cmdautocorrect",
                    .group = kAdjustGroup,
                    .run =
                        [&shell] {
                          if (ImageWindow* window = EditableWindow(shell))
                            ApplyProcess(*window, AutoCorrectionWork(StoredAutoClip()),
                                         StepLabel("ids_cmdautocorrect", AutoClipValues(StoredAutoClip())));
                        },
                    .enabled = [&shell] { return EditableWindow(shell) != nullptr; }});
  shell.AddCommand({.id = "process.balance",
                    .text = "ids_cmdbalance",
                    .group = kAdjustGroup,
                    .run =
                        [&shell] {
                          ImageWindow* window = EditableWindow(shell);
                          if (!window) return;
                          // The selection is the sample; the whole image takes its gains.
                          const QRect sample = window->Selection();
                          // `WorkOn::WholeImage` is needed because the default would limit the
                          // work to the selection. The work gets the uncropped image, so `sample`
                          // still lies at the right place in it.
                          ApplyProcess(
                              *window,
                              [sample](const ImageDib& image, const Area&) {
                                return pixwerk::ApplyTables(image, pixwerk::BalanceTables(image, sample));
                              },
                              StepLabel("ids_cmdbalance"), WorkOn::WholeImage);
                        },
                    .enabled =
                        [&shell] {
                          const ImageWindow* window = EditableWindow(shell);
                          // Without a selection there is no sample to measure, and the gains need
                          // three channels to balance against each other.
                          return window && !window->Selection().isEmpty() &&
                                 window->Document()->Image()->Channels() == 3;
                        }});
  AddOneClick(shell, {"process.invert", "ids_cmdinvert", kAdjustGroup,
                      TableWork([](const ImageDib& image) { return pixwerk::InvertTables(image.SampleBits()); })});
  // Named fields let `values` keep its default while `colourOnly`, which comes after it, is set.
  AddOneClick(shell, {.id = "process.grey",
                      .text = "ids_cmdgrey",
                      .group = kAdjustGroup,
                      .work = [](const ImageDib& image, const Area& area) { return pixwerk::ToGrey(image, area); },
                      .colourOnly = true});
}

}  // namespace

// The commands keep a reference to `shell`, so none may run once it is gone.
void RegisterProcess(Shell& shell) {
  AddAdjustments(shell);
  AddFilters(shell);
}

}  // namespace skylarq
