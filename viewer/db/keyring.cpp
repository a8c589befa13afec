#include "viewer/db/keyring.h"

#include <qt6keychain/keychain.h>
#include <QEventLoop>

namespace skylarq {
namespace {

const QString kService = QStringLiteral("skylarq");

// Runs a job to its end; the keyring answers through the event loop, which goes on serving the window meanwhile.
void Finish(QKeychain::Job& job) {
  job.setAutoDelete(false);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

}  // namespace

std::optional<QString> ReadSecret(const QString& key) {
  QKeychain::ReadPasswordJob job(kService);
  job.setKey(key);
  Finish(job);
  if (job.error() != QKeychain::NoError) {
    return std::nullopt;
  }
  return job.textData();
}

bool WriteSecret(const QString& key, const QString& secret) {
  QKeychain::WritePasswordJob job(kService);
  job.setKey(key);
  job.setTextData(secret);
  Finish(job);
  return job.error() == QKeychain::NoError;
}

bool ForgetSecret(const QString& key) {
  QKeychain::DeletePasswordJob job(kService);
  job.setKey(key);
  Finish(job);
  return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

}  // namespace skylarq
