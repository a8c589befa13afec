#pragma once

namespace skylarq {

class Shell;

/// A window or a picture's tool whose Edit commands mean something else than they do for a picture, such as the
/// browser's files or measured objects. The
/// commands of the Edit menu and their keys ask the active window first.
class EditTarget {
 public:
  enum class Edit { Cut, Copy, Paste, Delete, SelectAll, SelectNone };

  virtual bool CanEdit(Edit edit) const = 0;
  virtual void RunEdit(Edit edit) = 0;

 protected:
  ~EditTarget() = default;
};

/// The active window when it is an edit target, or else the tool in use on its picture when that is one.
EditTarget* ActiveEditTarget(const Shell& shell);

}  // namespace skylarq
