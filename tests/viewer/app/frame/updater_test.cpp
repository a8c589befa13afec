/*
 * Offers installers to the updater from a local server and checks which it takes, refuses or
 * discards. Each test run makes its own Ed25519 key, whose public half goes into the OEM settings,
 * and Offer signs with the private half. The signed text is the version, a line break and the
 * installer's bytes, so a change to any of them breaks the signature.
 */
#include "viewer/app/frame/updater.h"

#include <openssl/evp.h>

#include <QSignalSpy>

#include "tests/support/interrupted_write.h"
#include "tests/viewer/app/frame/http_server.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/paths.h"

namespace skylarq {
namespace {

unsigned char* Bytes(QByteArray& array) { return reinterpret_cast<unsigned char*>(array.data()); }

class UpdaterTest : public ViewerTest {
 protected:
  UpdaterTest() {
    // An Ed25519 public key has 32 raw bytes and a signature 64. `updater` is constructed before
    // this body runs, so it cannot have read the address or key by then.
    QByteArray publicKey(32, 0);
    size_t size = 32;
    EVP_PKEY_get_raw_public_key(key_.get(), Bytes(publicKey), &size);
    UseOem({.updateUrl = server_.Url("/latest"), .updateKey = publicKey});
  }

  /// Offers `served` as `version`, with a signature of `signedText`, and lets the updater look.
  void Offer(const QString& version, const QByteArray& served, QByteArray signedText) {
    QByteArray signature(64, 0);
    size_t size = 64;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes internally, so no digest may be named, and the text is signed in a single
    // call.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
    EVP_DigestSign(context.get(), Bytes(signature), &size, Bytes(signedText), signedText.size());
    server_.Serve("/latest", QString(R"({"version": "%1", "url": "%2", "signature": "%3"})")
                                 .arg(version, server_.Serve("/installer", served), signature.toBase64())
                                 .toUtf8());
    // The spy is in place before the check starts, so even an immediate signal is caught.
    const QSignalSpy finished(&updater, &Updater::CheckFinished);
    updater.Check();
    ASSERT_TRUE(WaitFor([&] { return !finished.isEmpty(); }));
  }

  const QByteArray installer = "#!/bin/sh\n: > \"$HOME/installed\"\n";
  Updater updater;

 private:
  HttpServer server_;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                           EVP_PKEY_free};
};

TEST_F(UpdaterTest, RunsASignedNewerInstaller) {
  Offer("9.0", installer, "9.0\n" + installer);
  EXPECT_TRUE(updater.Install());
  EXPECT_TRUE(WaitFor([&] { return QFile::exists(TempPath("installed")); }));
  EXPECT_FALSE(updater.IsUpdateReady());
}

TEST_F(UpdaterTest, RefusesForgedRelabelledOldAndAlteredInstallers) {
  // In turn: altered bytes, a version other than the signed one, and a correctly signed version
  // that is too old.
  Offer("9.0", installer + "evil", "9.0\n" + installer);
  Offer("9.0", installer, "1.0\n" + installer);
  Offer("1.0", installer, "1.0\n" + installer);
  EXPECT_FALSE(updater.IsUpdateReady());

  Offer("9.0", installer, "9.0\n" + installer);
  QFile stored(SettingsFilePath(".update"));
  ASSERT_TRUE(stored.open(QIODevice::Append) && stored.write("evil") && stored.flush());
  // The file changed after the check, which readiness does not notice; Install has to verify it
  // again.
  EXPECT_TRUE(updater.IsUpdateReady());
  EXPECT_FALSE(updater.Install());
}

TEST_F(UpdaterTest, AnInstallerThatTheFullDiskCutShortIsNotReady) {
  // Smaller than a write buffer, where the last write's failure is the one easily missed.
  const QByteArray large = installer + QByteArray(8 << 10, '#');
  {
    // The disk is full only within this block, so the second offer can be stored.
    const orvex::FullDisk disk(ToStdPath(QFileInfo(SettingsFilePath(".update")).absolutePath()));
    ASSERT_TRUE(disk.IsFull());
    Offer("9.0", large, "9.0\n" + large);
  }
  EXPECT_FALSE(updater.IsUpdateReady());
  EXPECT_FALSE(QFile::exists(SettingsFilePath(".update")));

  Offer("9.0", large, "9.0\n" + large);
  EXPECT_TRUE(updater.IsUpdateReady());
}

}  // namespace
}  // namespace skylarq
