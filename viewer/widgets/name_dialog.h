#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;

namespace skylarq {

struct NameRequest {
  QString title{};  ///< empty: "Name"
  QString label{};  ///< empty: "Name:"
  QString name{};
  int maxLength = 255;
  bool required = true;
  /// OK is disabled while this refuses the name.
  std::function<bool(const QString&)> validator{};
  /// Asked on OK. A text, such as "That name is taken", is shown and keeps the dialog open.
  std::function<QString(const QString&)> objection{};
  /// The objection is shown as a warning, or as a notice where that is how the list tells it.
  bool objectionIsNotice = false;
  /// The objection is shown as an error, as where a typed value of a given kind is refused.
  bool objectionIsError = false;
  /// Asked on OK once the name passes: keeps what the name is for. False, when the user has been told why it could
  /// not be kept, leaves the dialog open with the name, for OK again or Cancel.
  std::function<bool(const QString&)> keep{};
};

/// Asks for a name. White space at its ends does not count.
class NameDialog : public QDialog {
 public:
  NameDialog(QWidget* parent, NameRequest request);

  QString Name() const;
  void accept() override;

 private:
  bool IsAcceptable() const;

  NameRequest request_;
  QLineEdit* edit_;
};

/// Nothing when the user cancels.
std::optional<QString> AskName(QWidget* parent, NameRequest request);

}  // namespace skylarq
