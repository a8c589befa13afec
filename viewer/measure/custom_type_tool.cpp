#include "viewer/measure/custom_type_tool.h"

#include <QMenu>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/definition_dialogs.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/select_tool.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/shell.h"
#include "viewer/view/tool.h"

namespace skylarq {
namespace {

constexpr const char* kCustomToolId = "measure.custom";

/// The tools whose ids are not the lower-case names of their types.
struct StepTool {
  MeaType type;
  const char* tool;
};
constexpr StepTool kStepTools[] = {{MeaType::Rect2, "rect"}, {MeaType::Ellipse2P, "ellipse"}};

QString StepToolId(MeaType type) {
  const auto found = std::ranges::find(kStepTools, type, &StepTool::type);
  return found != std::end(kStepTools) ? QString(found->tool) : QString(MeaTypeJsonName(type)).toLower();
}

/// Draws the steps of the chosen custom type one after the other with their own tools. Each step's tool hands its
/// object to the document as it always does; this tool then puts it into the type's open group, and the group is
/// finished and selected with the last step. A right press with nothing half drawn gives up the measurement under
/// way, and with none under way the type itself.
class CustomTypeTool final : public Overlay, public EditTarget {
 public:
  explicit CustomTypeTool(ToolContext& context)
      : shell_(context.shell), context_(context), canvas_(context.canvas), document_(context.document) {
    // The step's tool is there from the start, for the Edit commands.
    Prepare();
  }

  // The Edit commands act on the objects as they do with the step's own tool.
  bool CanEdit(Edit edit) const override {
    const auto* target = dynamic_cast<const EditTarget*>(tool_.get());
    return target && target->CanEdit(edit);
  }
  void RunEdit(Edit edit) override {
    if (!Prepare()) return;
    if (auto* target = dynamic_cast<EditTarget*>(tool_.get())) target->RunEdit(edit);
  }

  void Paint(QPainter& painter, const PaintContext& context) override {
    if (tool_) tool_->Paint(painter, context);
  }

  bool Press(const PointerEvent& event) override {
    if (!Prepare()) return false;
    if (event.button == Qt::RightButton) return RightPress(event);
    return Forward([&] { return tool_->Press(event); });
  }
  void Drag(const PointerEvent& event) override {
    if (Prepare()) Forward([&] { return (tool_->Drag(event), true); });
  }
  void Release(const PointerEvent& event) override {
    if (Prepare()) Forward([&] { return (tool_->Release(event), true); });
  }
  bool DoubleClick(const PointerEvent& event) override {
    return Prepare() && Forward([&] { return tool_->DoubleClick(event); });
  }
  std::optional<QCursor> Hover(const PointerEvent& event) override {
    if (!Prepare()) return std::nullopt;
    std::optional<QCursor> cursor;
    Forward([&] { return (cursor = tool_->Hover(event), true); });
    return cursor;
  }
  bool KeyPress(const QKeyEvent& event) override {
    if (!Prepare()) return false;
    if (event.key() == Qt::Key_Delete && !Drawing()) return (GiveUpMeasurementOrType(), true);
    return Forward([&] { return tool_->KeyPress(event); });
  }

  void Cancel() override {
    // The steps' own hand-overs to the document come back here as a change of the document: they end nothing.
    if (handingOver_) return;
    if (tool_) tool_->Cancel();
    // An undo or a redo may have taken away or brought back a measurement under way: go on where it stands.
    step_ = StepOfOpenMeasurement();
    MakeStepTool();
  }

 private:
  const CustomMeaType* Type() const {
    return shell_.Service<DefinitionStore>().Get().FindCustomType(shell_.Service<CustomTypeChoice>().typeId);
  }
  std::shared_ptr<LayerSetOverlay> Layers() const { return canvas_.FindOverlay<LayerSetOverlay>(); }
  bool Drawing() const {
    const auto layers = Layers();
    return layers && layers->IsEditing();
  }

  /// The tool of the current step, made anew when the type or the step changed.
  bool Prepare() {
    const CustomMeaType* type = Type();
    if (!type || type->steps.empty()) return false;
    // A type given fewer steps while it was drawn goes on where the measurement under way stands, or starts again.
    if (type->id != typeId_ || step_ >= std::ssize(type->steps)) {
      typeId_ = type->id;
      step_ = StepOfOpenMeasurement();
      tool_.reset();
    }
    if (!tool_ || toolType_ != type->steps[step_]) MakeStepTool();
    return tool_ != nullptr;
  }

  /// The step that the current layer's measurement under way has reached; 0 when there is none of this type, or it
  /// has as many objects as the type has steps, or more.
  int StepOfOpenMeasurement() const {
    const CustomMeaType* type = Type();
    const auto set = document_.AnnotationAs<LayerSet>(kMeasureLayers);
    const ObjectGroup* open = set && set->CurrentLayer() ? set->CurrentLayer()->OpenCustomMeasurement() : nullptr;
    if (!type || !open || open->typeName != type->id || open->members.size() >= type->steps.size()) return 0;
    return static_cast<int>(open->members.size());
  }

  void MakeStepTool() {
    tool_.reset();
    const CustomMeaType* type = Type();
    if (!type || step_ >= std::ssize(type->steps)) return;
    toolType_ = type->steps[step_];
    const QString id = StepToolId(toolType_);
    const auto& tools = shell_.Tools();
    const auto found = std::ranges::find(tools, id, &Tool::id);
    if (found != tools.end() && found->make) tool_ = found->make(context_);
  }

  /// Commits the edited layers, as this tool's own change that ends nothing.
  void HandOver(LayerSetOverlay& layers, const QString& undoLabel) {
    const QScopedValueRollback handingOver(handingOver_, true);
    layers.Commit(undoLabel);
  }

  /// Hands an event to the step's tool and takes what it finished.
  bool Forward(const std::function<bool()>& event) {
    const auto before = document_.AnnotationAs<LayerSet>(kMeasureLayers);
    const bool wasDrawing = Drawing();
    bool taken = false;
    {
      const QScopedValueRollback handingOver(handingOver_, true);
      taken = event();
    }
    const auto after = document_.AnnotationAs<LayerSet>(kMeasureLayers);
    if (after != before && !Drawing() && after && !after->Selection().empty()) {
      // Only an object that the step's tool has just made is a step: not one it moved, pasted or edited.
      const ObjectHandle made = after->Selection().back();
      const Mobj* object = after->Find(made);
      if (object && object->GetMeaType() == toolType_ && !(before && before->Find(made))) TakeStepObject(made);
    } else if (wasDrawing && !Drawing() && after == before) {
      // The step's tool dropped what it was drawing: the measurement under way goes with it.
      GiveUp();
    }
    return taken;
  }

  void TakeStepObject(ObjectHandle object) {
    const CustomMeaType* type = Type();
    const auto layers = Layers();
    if (!type || !layers) return;
    LayerSet& set = layers->Edit();
    Layer* layer = set.CurrentLayer();
    if (!layer || layer->IndexOf(object) < 0) return layers->Abort();
    // A measurement of this type left open with as many objects as the type now has steps is whole: the object begins
    // one of its own. One with more is none of the type any longer: it gives way to the new one, its objects stay.
    if (const ObjectGroup* open = layer->OpenCustomMeasurement();
        step_ == 0 && open && open->typeName == type->id && open->members.size() == type->steps.size()) {
      layer->FinishCustomMeasurement();
    }
    if (!layer->AddCustomMeasurement(object, *type)) return layers->Abort();
    ++step_;
    if (step_ >= std::ssize(type->steps)) {
      step_ = 0;
      layer->FinishCustomMeasurement();
      set.SelectGroup(*layer, static_cast<int>(layer->Groups().size()) - 1);
    }
    HandOver(*layers, type->name);
    MakeStepTool();
  }

  bool RightPress(const PointerEvent& event) {
    if (Drawing()) {
      if (Forward([&] { return tool_->Press(event); })) return true;
      tool_->Cancel();
      GiveUp();
      return true;
    }
    GiveUpMeasurementOrType();
    return true;
  }

  /// With nothing half drawn: the measurement under way goes, and with none under way the type itself.
  void GiveUpMeasurementOrType() {
    if (HasOpenMeasurement()) return GiveUp();
    shell_.Service<CustomTypeChoice>().typeId.clear();
    shell_.ChooseTool(kSelectToolId);
  }

  bool HasOpenMeasurement() const {
    const auto set = document_.AnnotationAs<LayerSet>(kMeasureLayers);
    return set && set->CurrentLayer() && set->CurrentLayer()->OpenCustomMeasurement();
  }

  /// Removes the measurement under way, in one undo step, and starts the type again.
  void GiveUp() {
    step_ = 0;
    const auto layers = Layers();
    if (layers && HasOpenMeasurement()) {
      LayerSet& set = layers->Edit();
      set.AbortCreatingObject();
      set.DiscardOpenCustomMeasurement();
      HandOver(*layers, Tr("ids_customdiscard"));
    }
    MakeStepTool();
  }

  Shell& shell_;
  ToolContext context_;
  ImageCanvas& canvas_;
  ImageDocument& document_;
  std::string typeId_;
  int step_ = 0;
  MeaType toolType_ = MeaType::None;
  std::unique_ptr<Overlay> tool_;
  bool handingOver_ = false;
};

/// The dialogs that edit the definitions, after the types.
struct EditRow {
  const char* text;
  bool (*edit)(QWidget* parent, DefinitionStore& store);
};
constexpr EditRow kEdits[] = {
    {"ids_cmdcustomtypes", EditCustomTypes},
    {"ids_cmdcolumntypes", EditColumnTypes},
    {"ids_cmdrowtypes", EditRowTypes},
    {"ids_cmdscriptcolumn", AddScriptColumn},
};

void AddEditActions(Shell& shell, QMenu& menu) {
  menu.addSeparator();
  for (const EditRow& row : kEdits) {
    menu.addAction(Tr(row.text), [&shell, edit = row.edit] {
      // Opened after the menu has closed, so that the dialog is not a child of a menu being torn down.
      QTimer::singleShot(0, shell.MainWindow(),
                         [&shell, edit] { edit(shell.MainWindow(), shell.Service<DefinitionStore>()); });
    });
  }
}

void FillCustomTypeMenu(Shell& shell, QMenu& menu) {
  const Definitions& definitions = shell.Service<DefinitionStore>().Get();
  if (definitions.customTypes.empty()) {
    menu.addAction(Tr("ids_none"))->setEnabled(false);
    return AddEditActions(shell, menu);
  }
  CustomTypeChoice& choice = shell.Service<CustomTypeChoice>();
  // A type is drawn on a picture: without one, the types are listed but not offered.
  const bool offered = shell.ActiveDocument() != nullptr;
  int number = 0;
  for (const CustomMeaType& type : definitions.customTypes) {
    QAction* action = menu.addAction(EscapeMnemonics(type.name), [&shell, &choice, id = type.id] {
      choice.typeId = id;
      shell.ChooseTool(kCustomToolId);
    });
    action->setObjectName(QString("measure.custom.%1").arg(number++));
    action->setCheckable(true);
    action->setEnabled(offered);
    action->setChecked(offered && shell.ActiveTool() == kCustomToolId && choice.typeId == type.id);
  }
  AddEditActions(shell, menu);
}

}  // namespace

void RegisterCustomTypeTool(Shell& shell) {
  // A type deleted while it is being drawn takes its tool with it, and its measurements in the open pictures, the
  // live video's among them, are dissolved into their objects. Those of types never known here, in pictures made
  // elsewhere, stay as they were read.
  auto known = std::make_shared<std::vector<CustomMeaType>>(shell.Service<DefinitionStore>().Get().customTypes);
  QObject::connect(&shell.Service<DefinitionStore>(), &DefinitionStore::Changed, shell.MainWindow(), [&shell, known] {
    const Definitions& definitions = shell.Service<DefinitionStore>().Get();
    CustomTypeChoice& choice = shell.Service<CustomTypeChoice>();
    if (!choice.typeId.empty() && !definitions.FindCustomType(choice.typeId)) {
      choice.typeId.clear();
      if (shell.ActiveTool() == kCustomToolId) shell.ChooseTool(kSelectToolId);
    }
    std::vector<std::string> gone;
    for (const CustomMeaType& type : std::exchange(*known, definitions.customTypes)) {
      if (definitions.FindCustomType(type.id)) continue;
      gone.push_back(type.id);
      gone.push_back(type.name.toStdString());
    }
    if (gone.empty()) return;
    QList<DocumentPtr> documents;
    for (const DocumentWindow* window : shell.Windows()) {
      if (window->Document() && !documents.contains(window->Document())) documents << window->Document();
    }
    for (const DocumentPtr& document : documents) {
      if (!document->AnnotationAs<LayerSet>(kMeasureLayers)) continue;
      std::shared_ptr<LayerSet> set = EditableLayers(*document);
      if (set->DropGroupsOfTypes(gone) > 0) {
        document->SetAnnotation(kMeasureLayers, std::move(set), PlainText(Tr("ids_customtypes")));
      }
    }
  });
  shell.AddTool({.id = kCustomToolId,
                 .text = "ids_menucustom",
                 .make = [](ToolContext& context) -> std::unique_ptr<Overlay> {
                   return std::make_unique<CustomTypeTool>(context);
                 },
                 .offered = false});
  shell.AddCommand(
      {.id = "measure.custom", .text = "ids_menucustom", .group = kMeasureToolGroup, .populate = [&shell](QMenu& menu) {
         FillCustomTypeMenu(shell, menu);
       }});
}

}  // namespace skylarq
