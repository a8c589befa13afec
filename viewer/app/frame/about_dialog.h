#pragma once

#include <QDialog>

#include "viewer/app/frame/updater.h"

class QLabel;
class QVBoxLayout;

namespace skylarq {

/// The product's name, version and contacts, and the way to an update that is ready. Ctrl+C copies the main lines.
class AboutDialog : public QDialog {
 public:
  AboutDialog(QWidget* parent, Updater& updater);

 private:
  QLabel* AddLine(const QString& text);
  void AddLink();

  QVBoxLayout* lines_;
  QStringList copiedLines_;
};

}  // namespace skylarq
