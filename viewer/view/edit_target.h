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
  /// Whether the command means anything to the target. One that does not is left to the main window, which pastes a
  /// picture as a new one whatever window is in front.
  virtual bool Takes(Edit /*edit*/) const { return true; }

 protected:
  ~EditTarget() = default;
};

/// The active window when it is an edit target, or else the tool in use on its picture when that is one.
EditTarget* ActiveEditTarget(const Shell& shell);
/// The same when it takes `edit`, else none.
EditTarget* ActiveEditTarget(const Shell& shell, EditTarget::Edit edit);

}  // namespace skylarq
