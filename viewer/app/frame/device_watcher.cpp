/*
 * Keeps a list of the video and USB entries below a device folder and, when a folder change alters
 * it, starts three timers that each emit Changed.
 */
#include "viewer/app/frame/device_watcher.h"

#include <QDir>

namespace skylarq {
namespace {

constexpr std::array kDelaysMs = {300, 600, 1200};

}  // namespace

// The order of the members matters: ListDevices runs in the initialiser list and needs folder_ and
// watcher_ to exist before devices_.
DeviceWatcher::DeviceWatcher(QString deviceFolder) : folder_(std::move(deviceFolder)), devices_(ListDevices()) {
  for (size_t i = 0; i < timers_.size(); ++i) {
    timers_[i].setSingleShot(true);
    timers_[i].setInterval(kDelaysMs[i]);
    connect(&timers_[i], &QTimer::timeout, this, &DeviceWatcher::Changed);
  }
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DeviceWatcher::Compare);
}

QStringList DeviceWatcher::ListDevices() {
  QStringList devices;
  const auto list = [&](const QString& path, const QString& pattern) {
    if (QFileInfo::exists(path) && !watcher_.directories().contains(path)) watcher_.addPath(path);
    QStringList entries = QDir(path).entryList({pattern}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (QString& entry : entries) entry.prepend(path + '/');
    devices << entries;
    return entries;
  };
  list(folder_, "video*");
  for (const QString& bus : list(folder_ + "/bus/usb", "*")) list(bus, "*");
  return devices;
}

void DeviceWatcher::Compare() {
  // A device that was replugged quickly has a new number, so the lists differ even then.
  const QStringList devices = ListDevices();
  if (std::exchange(devices_, devices) == devices) return;
  // Starting a running timer begins its delay anew, so changes less than 300 ms apart end in one
  // set of signals.
  for (QTimer& timer : timers_) timer.start();
}

}  // namespace skylarq
