/*
 * Turns error codes, errno and exceptions into one kind of status, and a status into a sentence
 * for the user. Whatever has a system code goes through `FromCode`, where an empty code means
 * success. `Text` puts a decoder's untranslated detail in brackets behind the translated reason.
 */
#include "viewer/libs/pixora/file_status.h"

#include <cerrno>
#include <new>

#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

QString Reason(const FileStatus& status) {
  switch (status.error) {
    case FileError::None: return {};
    case FileError::UnknownFormat: return Tr("ids_fileunknown");
    case FileError::Damaged: return Tr("ids_filedamaged");
    case FileError::Unsupported: return Tr("ids_fileunsupported");
    case FileError::TooLarge: return Tr("ids_filetoolarge");
    case FileError::LastFrame: return Tr("ids_filelastframe");
    case FileError::Unexpected: return Tr("ids_fileunexpected");
    case FileError::System: break;
  }
  if (status.code == std::errc::no_space_on_device) return Tr("ids_filenospace");
  if (status.code == std::errc::permission_denied) return Tr("ids_filedenied");
  return QString::fromStdString(status.code.message()) + '.';
}

}  // namespace

FileStatus FileStatus::FromCode(std::error_code code) { return {code ? FileError::System : FileError::None, code}; }

// A zero code would read as success, so EIO takes its place when `errno` names nothing.
FileStatus FileStatus::FromErrno() { return FromCode({errno != 0 ? errno : EIO, std::generic_category()}); }

FileStatus FileStatus::FromCurrentException() {
  try {
    // Throws the current exception again to sort it by type; with none being handled, this ends
    // the program.
    throw;
  } catch (const std::bad_alloc&) {
    return {FileError::TooLarge};
  } catch (const std::system_error& failure) {  // also what `std::filesystem` throws
    // Through `FromCode` an exception with an empty code would become a success.
    return failure.code() ? FromCode(failure.code()) : FileStatus{FileError::Unexpected};
  } catch (...) {
    return {FileError::Unexpected};
  }
}

QString FileStatus::Text() const { return detail.isEmpty() ? Reason(*this) : Reason(*this) + " (" + detail + ')'; }

}  // namespace skylarq
