#pragma once

#include <QString>
#include <vector>

namespace skylarq {

class ImageDocument;
class LayerSet;
class Mobj;
class Shell;

/// The record of measurements that leave. While it is on, the rows of objects deleted from the results or the
/// picture, and of every object of a picture that closes, are appended to one CSV file: a line for each object
/// without the row number and the name, and no header. A new file starts with the byte-order mark when the setting
/// asks for one; a file that has lines already keeps whatever it started with.
class CsvAppend {
 public:
  /// Follows every window the shell opens from now on, and outlives them.
  explicit CsvAppend(Shell& shell);

  bool IsOn() const { return !path_.isEmpty(); }
  const QString& Path() const { return path_; }
  void Start(const QString& path) { path_ = path; }
  void Stop() { path_.clear(); }

  /// Appends the lines of the objects, in the units they are shown in. A file that cannot be written is reported;
  /// the mode stays on. False then, and when the mode is off.
  bool Append(const std::vector<const Mobj*>& objects) const;
  /// Every object of the set, layer by layer and each layer in its order.
  bool AppendAll(const LayerSet& set) const;
  /// Whether objects about to be removed may go. While the record is on, nothing is lost and nothing is asked: their
  /// lines are appended. Otherwise the user is asked when `ask` says so.
  bool AgreeToRemove(const std::vector<const Mobj*>& objects, bool ask) const;

 private:
  void Closing(const ImageDocument& document) const;

  Shell& shell_;
  QString path_;
};

/// The command "measure.csvappend", which asks for the file and switches the mode on, or switches it off.
void RegisterCsvAppend(Shell& shell);

}  // namespace skylarq
