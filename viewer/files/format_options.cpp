/*
 * Builds and runs the options dialog of a format. Both public editors go through Edit, which looks
 * the format up in kForms, lets the function found there add its controls, and then runs the
 * dialog. The controls are bound to the caller's SaveOptions and SerOptions by reference, and most
 * also name the setting that holds their default. The scope tells the dialog whether it serves one
 * save or the defaults.
 */
#include "viewer/files/format_options.h"

#include "viewer/files/options_dialog.h"
#include "viewer/files/raw_header_editor.h"
#include "viewer/formats/raw_presets.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

using namespace settings;

constexpr int kPaddedDepth = 12;  // any depth to which zero padding applies

// What a fill function needs to add its controls. It only refers to the dialog and the options, so
// these must outlive the controls.
struct Form {
  OptionsDialog& dialog;
  int sampleBits;
  SaveOptions& options;
  SerOptions& ser;

  // At a depth that needs no padding the choice stays visible but cannot be changed.
  void AddPadding(ZeroPadding& value, const Setting<ZeroPadding>& setting) const {
    dialog.AddChoice(Tr("ids_zeropadding"), {Tr("ids_hord"), Tr("ids_lord")}, value, &setting)
        ->setEnabled(NeedsZeroPadding(sampleBits));
  }
  void AddByteOrder(ByteOrder& value, const Setting<ByteOrder>& setting) const {
    dialog.AddChoice(Tr("ids_byteorder"), {Tr("ids_littleend"), Tr("ids_bigend")}, value, &setting);
  }
};

void FillJpeg(const Form& form) {
  form.dialog.AddNumber(Tr("ids_imagequality"), form.options.jpeg.quality, kJpegQuality);
  form.dialog.AddCheck(Tr("ids_progressivejpeg"), form.options.jpeg.progressive, kJpegProgressive);
}

void FillPng(const Form& form) { form.dialog.AddNumber(Tr("ids_compressionlevel"), form.options.png.level, kPngLevel); }

void FillTiff(const Form& form) {
  form.dialog.AddChoice(Tr("ids_filecompression"), {Tr("ids_none"), "LZW", "Deflate"}, form.options.tiff,
                        &kTiffCompression);
}

void FillContainer(const Form& form) {
  ContainerOptions& options = form.options.container;
  QComboBox* compression =
      form.dialog.AddChoice(Tr("ids_filecompression"), {Tr("ids_none"), Tr("ids_lossless"), "JPEG"},
                            options.compression, &kContainerCompression);
  QWidget* quality = form.dialog.AddNumber(Tr("ids_imagequality"), options.quality, kContainerQuality);
  // Compares the list index with the enum value, so the labels above must stay in the order of
  // ContainerCompression.
  const auto follow = [quality](int index) { quality->setEnabled(index == int(ContainerCompression::Jpeg)); };
  QObject::connect(compression, &QComboBox::currentIndexChanged, quality, follow);
  // The connection reports later changes only; this call sets the quality field for the choice the
  // dialog opens with.
  follow(compression->currentIndex());
}

void FillFits(const Form& form) {
  // Most astronomy programs cannot read compressed files, so the choice is shown but not offered.
  form.dialog
      .AddChoice<FitsCompression>(Tr("ids_filecompression"), {Tr("ids_none"), "GZIP", "RICE", "HCOMPRESS"},
                                  form.options.fits.compression, nullptr)
      ->setEnabled(false);
  form.AddPadding(form.options.fits.padding, kFitsPadding);
}

void FillSer(const Form& form) {
  form.AddByteOrder(form.ser.byteOrder, kSerByteOrder);
  form.AddPadding(form.ser.padding, kSerPadding);
}

void FillRaw(const Form& form) {
  RawImportSettings& raw = form.options.raw;
  form.AddByteOrder(raw.byteOrder, kRawByteOrder);
  form.AddPadding(raw.padding, kRawPadding);
  auto* editor = new RawHeaderEditor(raw.header);
  // Captures the dialog and the raw settings themselves, not `form`, which is a temporary of the
  // call in Edit and is gone before the dialog runs. The header is taken from the editor only when
  // the row is applied.
  form.dialog.AddRow({}, {.control = editor, .apply = [&dialog = form.dialog, editor, &raw](bool asDefault) {
                            raw.header = editor->Header();
                            if (asDefault) dialog.StoreDefault(kRawHeader, BuildRawPresets(raw.header));
                          }});
}

// A format has options exactly when it has an entry here, since HasFormatOptions asks this map.
const std::map<FileFormat, void (*)(const Form&)> kForms = {
    {FileFormat::Jpeg, FillJpeg}, {FileFormat::Png, FillPng},
    {FileFormat::Tiff, FillTiff}, {FileFormat::Container, FillContainer},
    {FileFormat::Fits, FillFits}, {FileFormat::Ser, FillSer},
    {FileFormat::Raw, FillRaw},
};

void Edit(QWidget* parent, FileFormat format, OptionScope scope, int sampleBits, SaveOptions& options,
          SerOptions& ser) {
  // Has to come before the lookup below, because at() throws for a format that has no entry.
  if (!HasFormatOptions(format)) return;
  OptionsDialog dialog(parent, InfoOf(format).name, scope);
  kForms.at(format)({dialog, sampleBits, options, ser});
  dialog.exec();
}

}  // namespace

bool HasFormatOptions(FileFormat format) { return kForms.contains(format); }

void EditSaveOptions(QWidget* parent, FileFormat format, int sampleBits, SaveOptions& options) {
  // Form needs a SerOptions whatever the format; this copy ends with the call, so a change in it
  // does not reach the caller.
  SerOptions ser = SerOptions::Load();
  Edit(parent, format, OptionScope::OneSave, sampleBits, options, ser);
}

// No image is at hand for defaults, so the depth passed is one that leaves the padding choice
// enabled.
void EditDefaultOptions(QWidget* parent, FileFormat format, SaveOptions& options, SerOptions& ser) {
  Edit(parent, format, OptionScope::Defaults, kPaddedDepth, options, ser);
}

}  // namespace skylarq
