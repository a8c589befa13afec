#pragma once

#include <QObject>
#include <memory>

#include "viewer/base/jobs.h"

namespace skylarq {

/// Fetches a newer version in the background, for the about box to offer. It does nothing unless the OEM file gives
/// an address and a public key, and never starts an installer that the key has not signed.
///
/// The address serves JSON: {"version": "4.13.1", "url": "...", "signature": "<Base64>"}. The signature is Ed25519
/// over the version, a line feed and the installer, so that an old installer cannot be passed off as a new one.
class Updater : public QObject {
  Q_OBJECT

 public:
  ~Updater() override;

  void Check();
  bool IsUpdateReady() const;
  /// Checks the stored installer again and starts it.
  bool Install();

 signals:
  void CheckFinished();

 private:
  const std::shared_ptr<JobControl> progress_ = std::make_shared<JobControl>();
};

}  // namespace skylarq
