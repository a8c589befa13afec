#pragma once

#include <QWidget>
#include <functional>

#include "viewer/base/settings.h"

class QComboBox;
class QLineEdit;

namespace skylarq {

class PathEdit;

/// The one editor of where captures go and what they are called, with the sample of the next name: "Base:", "Sub:",
/// "Name Format:", "File Prefix:", "File Type:" and "Sample:". Every page that writes files holds one.
class OutputLocation : public QWidget {
  Q_OBJECT

 public:
  struct Binding {
    const Setting<QString>* folder = nullptr;
    const Setting<int>* subfolder = nullptr;
    bool targetFolders = true;  ///< the eight kinds with the target, or the three date kinds
    std::function<int()> nameStyle;
    std::function<void(int)> setNameStyle;
    std::function<QString()> prefix;
    std::function<void(const QString&)> setPrefix;
    QStringList types{};  ///< as the list shows them
    std::function<int()> type;
    std::function<void(int)> setType;
    std::function<QString(int type)> extension;
  };

  OutputLocation(Binding binding, QWidget* parent = nullptr);

  QString Sample() const;

 private:
  void UpdateSample();
  void CommitFolder();
  void CommitPrefix();

  Binding binding_;
  PathEdit* folder_;
  QComboBox* subfolder_;
  QComboBox* nameStyle_;
  QLineEdit* prefix_;
  QComboBox* type_;
  QLineEdit* sample_;
};

/// Makes a typed folder absolute and checks that it can be written, telling the user why not. Empty when it fails.
QString CheckOutputDirectory(const QString& text);

void AddCapturePages(class Shell& shell);

}  // namespace skylarq
