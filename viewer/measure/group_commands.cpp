#include "viewer/measure/group_commands.h"

#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/result_items.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/view/shell.h"

namespace skylarq {
namespace {

struct GroupCommand {
  const char* id;
  const char* text;
  bool (*can)(const LayerSet&);
  bool (*apply)(LayerSet&);
};

const GroupCommand kGroupCommands[] = {
    {"measure.combine", "ids_cmdcombine", [](const LayerSet& set) { return set.CanCombineSelection(); },
     [](LayerSet& set) {
       if (!set.CombineSelection()) return false;
       // The group's label takes the colour that new labels take.
       Layer& layer = *set.CurrentLayer();
       layer.ApplyGroupEdit(static_cast<int>(layer.Groups().size()) - 1,
                            {.id = ResultItemId::LabelColour, .value1 = static_cast<int32_t>(kLabelColour.Get())});
       return true;
     }},
    {"measure.uncombine", "ids_cmduncombine", [](const LayerSet& set) { return set.CanUncombineSelection(); },
     [](LayerSet& set) { return set.UncombineSelection() > 0; }},
};

}  // namespace

void RegisterGroupCommands(Shell& shell) {
  for (const GroupCommand& command : kGroupCommands) {
    shell.AddCommand({.id = command.id,
                      .text = command.text,
                      .group = "measure.order",
                      .modes = Modes::Microscopy,
                      .run =
                          [&shell, command] {
                            const DocumentPtr document = shell.ActiveDocument();
                            if (!document || !ActiveLayers(shell)) return;
                            std::shared_ptr<LayerSet> set = EditableLayers(*document);
                            if (command.apply(*set)) {
                              document->SetAnnotation(kMeasureLayers, std::move(set), PlainText(Tr(command.text)));
                            }
                          },
                      .enabled =
                          [&shell, command] {
                            const auto set = ActiveLayers(shell);
                            return set && command.can(*set);
                          }});
  }
}

}  // namespace skylarq
