#pragma once

#include <QString>
#include <system_error>

namespace skylarq {

enum class FileError {
  None,
  System,         ///< the operating system refused: no such file, no permission, no space
  UnknownFormat,  ///< not a kind of file that the viewer knows
  Damaged,        ///< cut short or inconsistent
  Unsupported,    ///< a sound file of a variant that is not read, or an image that the format cannot hold
  TooLarge,
  LastFrame,   ///< a sequence cannot lose its only frame
  Unexpected,  ///< the code that read or wrote it threw what it has no words for
};

/// How reading or writing a file ended. It is true for success.
struct [[nodiscard]] FileStatus {
  FileError error = FileError::None;
  std::error_code code{};  ///< for `FileError::System`
  QString detail{};        ///< what a decoder had to say, untranslated

  /// Success for an empty code.
  static FileStatus FromCode(std::error_code code);
  /// The failure that `errno` names now.
  static FileStatus FromErrno();
  /// The failure that the exception being handled stands for. Only within a `catch`.
  static FileStatus FromCurrentException();

  explicit operator bool() const { return error == FileError::None; }
  /// The reason, as a sentence for the user.
  QString Text() const;
};

}  // namespace skylarq
