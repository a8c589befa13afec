/*
 * Looks for a newer version, keeps its installer on disk and starts it on request. Check compares
 * versions and downloads in a background job, whose result is then recorded as a version and
 * signature in the settings. IsUpdateReady needs that record and the installer file together, and
 * Install verifies the two against each other before it runs anything.
 */
#include "viewer/app/frame/updater.h"

#include <openssl/evp.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QVersionNumber>
#include <optional>

#include "common/file_io.h"
#include "viewer/app/frame/download.h"
#include "viewer/base/oem_config.h"
#include "viewer/base/paths.h"
#include "viewer/base/settings.h"

namespace skylarq {
namespace {

// Version and signature describe one installer, so they are set and reset together.
const Setting<QString> kReadyVersion{"Update/Version"};
const Setting<QByteArray> kReadySignature{"Update/Signature"};

struct UpdateRecord {
  QString version;
  QByteArray signature;  // Base64
};

QString InstallerPath() { return SettingsFilePath(".update"); }

bool IsEnabled() { return !Oem().updateUrl.isEmpty() && !Oem().updateKey.isEmpty(); }

// Compares number by number, so 4.10.0 is newer than 4.9.2, which a comparison of text would deny.
// Equal versions are not newer, and text without a leading number never is.
bool IsNewer(const QString& version, const QString& than) {
  return QVersionNumber::fromString(version) > QVersionNumber::fromString(than);
}

bool IsSigned(const UpdateRecord& update, const QByteArray& installer, const QByteArray& publicKey) {
  const auto bytes = [](const QByteArray& array) { return reinterpret_cast<const unsigned char*>(array.constData()); };
  const auto size = [](const QByteArray& array) { return static_cast<size_t>(array.size()); };
  const QByteArray message = update.version.toUtf8() + '\n' + installer;
  const QByteArray signature = QByteArray::fromBase64(update.signature);
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), size(publicKey)), EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 takes no separate digest, hence the null arguments and the one call over the whole
  // message. A key of the wrong length leaves `key` null and fails here. Only 1 means a match;
  // OpenSSL reports errors with other values, some negative, so a test for nonzero would accept
  // them.
  return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), bytes(signature), size(signature), bytes(message), size(message)) == 1;
}

std::optional<UpdateRecord> Fetch(const OemConfig& oem, const QString& newestKnown, const QString& path,
                                  JobControl& progress) {
  // Anything but a JSON object yields an empty version, which the next check turns down.
  const QJsonObject offer = QJsonDocument::fromJson(DownloadUrl(oem.updateUrl, progress).data).object();
  const UpdateRecord update{offer["version"].toString(), offer["signature"].toString().toLatin1()};
  if (!IsNewer(update.version, newestKnown)) return std::nullopt;

  const QByteArray installer = DownloadUrl(offer["url"].toString(), progress).data;
  // Checked before the write, so a rejected download leaves the installer already stored at `path`
  // as it was.
  if (!IsSigned(update, installer, oem.updateKey)) return std::nullopt;
  // Every write is checked up to the last: an installer cut short by a full disk is no update that is ready.
  const orvex::ByteSpan bytes(reinterpret_cast<const uint8_t*>(installer.constData()),
                              static_cast<size_t>(installer.size()));
  return orvex::WriteFileAtomically(ToStdPath(path), bytes) ? std::nullopt : std::optional(update);
}

}  // namespace

// The job shares ownership of the control, so it can still read the cancellation after this object
// has gone.
Updater::~Updater() { progress_->Cancel(); }

void Updater::Check() {
  if (!IsEnabled()) return;
  // With 4.12.0 running and 4.13.1 stored, an offer of 4.13.1 is not fetched again, but 4.14.0 is.
  const QString newestKnown = IsUpdateReady() ? kReadyVersion.Get() : Oem().version;
  RunInBackground(
      this,
      [oem = Oem(), newestKnown, path = InstallerPath(), progress = progress_] {
        return Fetch(oem, newestKnown, path, *progress);
      },
      [this](const std::optional<UpdateRecord>& update) {
        if (update) {
          kReadyVersion.Set(update->version);
          kReadySignature.Set(update->signature);
        }
        // Sent with or without an update, and after the settings are written, so that a listener
        // can ask IsUpdateReady.
        emit CheckFinished();
      });
}

bool Updater::IsUpdateReady() const {
  // Once the recorded version is the one running, it is no longer newer and the record stops
  // counting.
  return IsEnabled() && IsNewer(kReadyVersion.Get(), Oem().version) && QFile::exists(InstallerPath());
}

bool Updater::Install() {
  if (!IsUpdateReady()) return false;
  QFile installer(InstallerPath());
  const bool isIntact = installer.open(QIODevice::ReadOnly) &&
                        IsSigned({kReadyVersion.Get(), kReadySignature.Get()}, installer.readAll(), Oem().updateKey);
  const bool started = isIntact && installer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
                       QProcess::startDetached(InstallerPath(), {});
  // Without the file IsUpdateReady turns false, so a later Check can fetch the same version again.
  // An intact installer that failed to start stays for another try.
  if (!isIntact) installer.remove();
  if (started) {
    kReadyVersion.Reset();
    kReadySignature.Reset();
  }
  return started;
}

}  // namespace skylarq
