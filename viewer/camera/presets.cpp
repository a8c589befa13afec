#include "viewer/camera/presets.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <array>

#include "viewer/base/paths.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

using orvex::PresetStatus;

constexpr int Code(PresetStatus status) { return static_cast<int>(status); }

/// The SDK writes a store back whenever the camera stops, and answers the option that does so only when it has one.
bool HasStore(orvex::ICam& camera) {
  int writesBack = 0;
  return camera.get_Option(ORVEX_OPTION_DUMP_CFG, &writesBack) != ORVEX_E_NOTIMPL;
}

/// One file for each model and white-balance mode, as the SDK's file stores keep one list for each.
QString KeptPresetsFile(const std::u16string& owner) {
  const QString name = StripRefusedCharacters(QString::fromStdU16String(owner));
  return name.isEmpty() ? QString() : QDir(UserDataFolder()).filePath(name + QStringLiteral(".pgt"));
}

}  // namespace

std::optional<QString> SetPresetFileAside(const QString& path) {
  // Moving a folder would only hide what it holds, and take nothing out of the way of the presets. It stays, as does a
  // file that cannot be moved, and so each is told of once a run rather than at every reading of the list.
  const bool folder = QFileInfo(path).isDir();
  if (!folder) {
    const QString aside = path + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (QFile::rename(path, aside)) return Tr("ids_presetsetaside", QDir::toNativeSeparators(aside));
  }
  static QSet<QString> told;
  if (told.contains(path)) return std::nullopt;
  told.insert(path);
  return Tr(folder ? "ids_presetfolder" : "ids_presetnotsetaside", QDir::toNativeSeparators(path));
}

bool SetPresetFileAsideBeforeWrite(const QString& path, const std::function<bool()>& reads,
                                   std::optional<QString>& told) {
  // A folder in its way fails the write, which says so.
  if (!QFileInfo(path).isFile() || reads()) return true;
  told = SetPresetFileAside(path);
  if (!QFileInfo::exists(path)) return true;
  // Each save that is not kept is told of.
  told = Tr("ids_presetnotsetaside", QDir::toNativeSeparators(path));
  return false;
}

PresetList::PresetList(orvex::ICam& camera) : store_(orvex::Query<orvex::IPreset>(camera)) {
  if (!store_) return;
  std::array<char16_t, ORVEX_MAX_TEXT> owner{};
  store_->get_Name(owner.data());
  // Bounded by the field, whatever the camera left in it.
  owner_.assign(owner.data(), std::char_traits<char16_t>::length(owner.data()) < owner.size()
                                  ? std::char_traits<char16_t>::length(owner.data())
                                  : owner.size());
  if (!HasStore(camera)) keptFile_ = KeptPresetsFile(owner_);
  Reload();
  // A camera opened again has forgotten what the file keeps. A damaged file is moved aside for the user to see to,
  // since the next change would write over it; a folder in its place is told of.
  if (!records_.empty() || keptFile_.isEmpty() || !QFileInfo::exists(keptFile_)) return;
  std::vector<orvex::PresetRecord> kept;
  if (orvex::PresetImportFile(ToStdPath(keptFile_), owner_, kept) != PresetStatus::Ok) {
    if (const std::optional<QString> warning = SetPresetFileAside(keptFile_)) ShowWarning(*warning);
    return;
  }
  if (kept.empty()) return;
  store_->put_All(kept.data(), static_cast<int>(kept.size()));
  Reload();
}

void PresetList::Reload() {
  records_.clear();
  if (!store_) return;
  const int count = std::max(store_->get_Count(), 0);
  records_.resize(count);
  for (int index = 0; index < count; ++index) store_->get_Record(index, &records_[index]);
}

QStringList PresetList::Names() const {
  QStringList names;
  for (const orvex::PresetRecord& record : records_) {
    const std::u16string_view name = record.Name();
    names << QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
  }
  return names;
}

int PresetList::Save(const QString& name) {
  if (!store_) return Code(PresetStatus::Failed);
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return Code(PresetStatus::EmptyName);
  if (Names().contains(trimmed)) return Code(PresetStatus::DuplicateName);
  const std::u16string text = trimmed.left(orvex::IPreset::kMaxNameLength).toStdU16String();
  const int result = store_->SaveAs(text.c_str());
  Reload();
  return Keep(result);
}

int PresetList::Load(int index) {
  if (!store_ || index < orvex::IPreset::kDefaults || index >= static_cast<int>(records_.size())) {
    return Code(PresetStatus::Failed);
  }
  return store_->Load(index);
}

int PresetList::Overwrite(int index) {
  if (!store_ || index < 0 || index >= static_cast<int>(records_.size())) return Code(PresetStatus::Failed);
  const int result = store_->Overwrite(index);
  Reload();
  return Keep(result);
}

int PresetList::Remove(int index) {
  if (index < 0 || index >= static_cast<int>(records_.size())) return Code(PresetStatus::Failed);
  records_.erase(records_.begin() + index);
  return Code(PresetStatus::Ok);
}

int PresetList::Rename(int index, const QString& name) {
  if (index < 0 || index >= static_cast<int>(records_.size())) return Code(PresetStatus::Failed);
  const QString trimmed = name.trimmed().left(orvex::IPreset::kMaxNameLength);
  if (trimmed.isEmpty()) return Code(PresetStatus::EmptyName);
  const QStringList names = Names();
  for (int other = 0; other < names.size(); ++other) {
    if (other != index && names[other] == trimmed) return Code(PresetStatus::DuplicateName);
  }
  records_[static_cast<size_t>(index)].SetName(trimmed.toStdU16String());
  return Code(PresetStatus::Ok);
}

int PresetList::Swap(int from, int to) {
  const auto count = static_cast<int>(records_.size());
  if (from < 0 || to < 0 || from >= count || to >= count) return Code(PresetStatus::Failed);
  std::swap(records_[from], records_[to]);
  return Code(PresetStatus::Ok);
}

int PresetList::Import(const QString& path) { return Code(orvex::PresetImportFile(ToStdPath(path), owner_, records_)); }

int PresetList::Export(const QString& path) const {
  return Code(orvex::PresetExportFile(ToStdPath(path), owner_, records_));
}

int PresetList::Commit() {
  if (!store_) return Code(PresetStatus::Failed);
  const int result = store_->put_All(records_.empty() ? nullptr : records_.data(), static_cast<int>(records_.size()));
  // A refused list stays as the user made it, for another try.
  if (result < 0) return result;
  Reload();
  return Keep(Code(PresetStatus::Ok));
}

int PresetList::Keep(int result) const {
  if (result < 0 || keptFile_.isEmpty()) return result;
  // A file there that does not read, as one that could not be moved aside when the list was read, may hold what the
  // user can still recover: it goes aside now, or stays as it is.
  std::optional<QString> told;
  const bool free = SetPresetFileAsideBeforeWrite(
      keptFile_,
      [this] {
        std::vector<orvex::PresetRecord> kept;
        return orvex::PresetImportFile(ToStdPath(keptFile_), owner_, kept) == PresetStatus::Ok;
      },
      told);
  if (told) ShowWarning(*told);
  if (!free) return result;
  if (records_.empty() && (!QFile::exists(keptFile_) || QFile::remove(keptFile_))) return result;
  // A file that cannot go is emptied instead, so that what the user removed stays removed. The camera holds the list
  // either way: the change itself went well, and only its keeping is in question.
  if (orvex::PresetExportFile(ToStdPath(keptFile_), owner_, records_) != PresetStatus::Ok) {
    ShowWarning(Tr("ids_presetnotkept", QDir::toNativeSeparators(keptFile_)));
  }
  return result;
}

QString PresetList::ErrorText(int status) {
  switch (static_cast<PresetStatus>(status)) {
    case PresetStatus::Ok: return {};
    case PresetStatus::EmptyName: return Tr("ids_errnullname");
    case PresetStatus::DuplicateName: return Tr("ids_errsamename");
    case PresetStatus::CannotOpen: return Tr("ids_erropenfile");
    case PresetStatus::BadFormat: return Tr("ids_errfileformat");
    case PresetStatus::OtherModel: return Tr("ids_errmsgproduct");
    case PresetStatus::OtherUsbVariant: return Tr("ids_errusb");
    case PresetStatus::OtherWhiteBalance: return Tr("ids_errmode");
    case PresetStatus::Failed: break;
  }
  return status >= 0 ? QString() : Tr("ids_errgeneric");
}

}  // namespace skylarq::camera
