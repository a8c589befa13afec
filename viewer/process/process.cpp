#include "viewer/process/process.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <cmath>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/filters.h"
#include "viewer/libs/pixwerk/tables.h"
#include "viewer/process/preview.h"
#include "viewer/view/shell.h"

namespace skylarq {
namespace {

using pixwerk::Area;

constexpr const char* kAdjustGroup = "process.adjust";
constexpr const char* kFilterGroup = "process.filter";

/// The active window when its picture may be processed: a still that is not raw.
ImageWindow* EditableWindow(const Shell& shell) {
  auto* window = shell.ActiveWindowAs<ImageWindow>();
  if (!window || !window->Document() || !window->Document()->CanEdit()) return nullptr;
  const SharedImage& image = window->Document()->Image();
  return image && image->Form() != ImageForm::Raw ? window : nullptr;
}

ProcessWork TableWork(std::function<pixwerk::Tables(const ImageDib&)> tables) {
  return [tables = std::move(tables)](const ImageDib& image, const Area& area) {
    return pixwerk::ApplyTables(image, tables(image), area);
  };
}

struct OneClick {
  const char* id;
  const char* text;
  const char* group;
  ProcessWork work;
  QString values{};
};

void AddOneClick(Shell& shell, OneClick command) {
  shell.AddCommand({.id = command.id,
                    .text = command.text,
                    .group = command.group,
                    .run =
                        [&shell, command] {
                          if (ImageWindow* window = EditableWindow(shell))
                            ApplyProcess(*window, command.work, StepLabel(command.text, command.values));
                        },
                    .enabled = [&shell] { return EditableWindow(shell) != nullptr; }});
}

void AddFilters(Shell& shell) {
  AddOneClick(shell, {"process.smooth", "ids_cmdsmooth", kFilterGroup,
                      [](const ImageDib& image, const Area& area) { return pixwerk::Smooth(image, 5, 1.0, area); }});
  for (const auto& [id, text, size] :
       {std::tuple{"process.median3", "ids_cmdmedian3", 3}, std::tuple{"process.median5", "ids_cmdmedian5", 5}})
    AddOneClick(shell, {id, text, kFilterGroup, [size](const ImageDib& image, const Area& area) {
                          return pixwerk::Median(image, size, area);
                        }});
  AddOneClick(shell, {"process.edges", "ids_cmdedges", kFilterGroup,
                      [](const ImageDib& image, const Area& area) { return pixwerk::Edges(image, area); }});
  struct Morph {
    const char* id;
    const char* text;
    pixwerk::Morphology operation;
    int size;
  };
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
                          return pixwerk::Morph(image, morph.operation, morph.size, area);
                        }});
}

void AddAdjustments(Shell& shell) {
  AddOneClick(shell, {"process.invert", "ids_cmdinvert", kAdjustGroup,
                      TableWork([](const ImageDib& image) { return pixwerk::InvertTables(image.SampleBits()); })});
  AddOneClick(shell, {"process.grey", "ids_cmdgrey", kAdjustGroup,
                      [](const ImageDib& image, const Area& area) { return pixwerk::ToGrey(image, area); }});
}

}  // namespace

void RegisterProcess(Shell& shell) {
  AddAdjustments(shell);
  AddFilters(shell);
}

}  // namespace skylarq
