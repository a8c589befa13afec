#pragma once

#include <QByteArray>
#include <QString>

namespace skylarq {

/// A camera library bound by name at run time. It tells the prefix of its public functions through `DllPrefix`, so
/// that an OEM's renamed build can stand in for ours. Once loaded it stays, because its threads may outlive any use.
class BoundLibrary {
 public:
  /// Looks beside the program, in the "lib" folder next to the program's, then wherever the system keeps libraries.
  bool Load(const QString& fileName);
  bool IsLoaded() const { return !path_.isEmpty(); }

  /// Binds the export of exactly this name; null when there is none.
  template <typename Function>
  bool Bind(Function*& function, const QByteArray& name) const {
    function = reinterpret_cast<Function*>(Resolve(name));
    return function != nullptr;
  }

  /// Binds the public function "<prefix>_<word>".
  template <typename Function>
  bool BindPrefixed(Function*& function, const char* word) const {
    return Bind(function, prefix_ + '_' + word);
  }

 private:
  QFunctionPointer Resolve(const QByteArray& name) const;

  QString path_;
  QByteArray prefix_;
};

/// The library for network video cameras. Start-up loads it in the editions that have such cameras.
BoundLibrary& NetCameraLibrary();

}  // namespace skylarq
