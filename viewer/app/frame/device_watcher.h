#pragma once

#include <QFileSystemWatcher>
#include <QTimer>
#include <array>

namespace skylarq {

/// Notices USB and video devices coming and going, by their files below `/dev`.
class DeviceWatcher : public QObject {
  Q_OBJECT

 public:
  explicit DeviceWatcher(QString deviceFolder = "/dev");

 signals:
  /// Comes several times after each change, because a new device needs a while before it can be opened.
  void Changed();

 private:
  QStringList ListDevices();
  void Compare();

  const QString folder_;
  QFileSystemWatcher watcher_;
  QStringList devices_;
  std::array<QTimer, 3> timers_;
};

}  // namespace skylarq
