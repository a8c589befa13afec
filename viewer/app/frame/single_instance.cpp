#include "viewer/app/frame/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "viewer/base/paths.h"

namespace skylarq {
namespace {

// A message is "OPEN", then each path in UTF-8 with a zero byte after it, and ends when the sender disconnects.
constexpr QByteArrayView kTag = "OPEN";
constexpr qint64 kMaxMessageBytes = 4 << 20;
constexpr int kPatienceMs = 5000;  // the running viewer may itself be just starting
constexpr int kRetryMs = 50;
/// Of the digest of the settings and the display, what the socket's name takes: enough to tell the viewers apart.
constexpr qsizetype kNameDigits = 16;

QString MakeSocketPath() {
  const QByteArray identity = SettingsStorePath().toUtf8() + qgetenv("DISPLAY") + qgetenv("WAYLAND_DISPLAY");
  const QByteArray digest = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(kNameDigits);
  return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath("skylarq-" + digest);
}

std::optional<QStringList> ParseMessage(const QByteArray& message) {
  if (!message.startsWith(kTag) || message.size() > kMaxMessageBytes) return std::nullopt;
  QList<QByteArray> fields = message.sliced(kTag.size()).split('\0');
  if (!fields.takeLast().isEmpty()) return std::nullopt;  // cut off in the middle of a path
  QStringList paths;
  for (const QByteArray& field : fields) paths << QString::fromUtf8(field);
  return paths;
}

}  // namespace

SingleInstance::SingleInstance() : socketPath_(MakeSocketPath()), lock_(socketPath_ + ".lock") {
  lock_.setStaleLockTime(0);  // only the end of its process makes a lock stale
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
}

bool SingleInstance::HandOver(const QStringList& paths) {
  for (const QDeadlineTimer patience(kPatienceMs); !patience.hasExpired(); QThread::msleep(kRetryMs)) {
    if (lock_.tryLock()) {
      QLocalServer::removeServer(socketPath_);
      server_.listen(socketPath_);
      return false;
    }
    if (lock_.error() != QLockFile::LockFailedError) return false;
    if (Send(paths)) return true;
  }
  return false;
}

bool SingleInstance::Send(const QStringList& paths) const {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(kPatienceMs)) return false;
  socket.write(kTag.toByteArray());
  for (const QString& path : paths) socket.write(path.toUtf8() + '\0');
  socket.disconnectFromServer();
  return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(kPatienceMs);
}

void SingleInstance::Accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    socket->setReadBufferSize(kMaxMessageBytes + 1);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      const std::optional<QStringList> paths = ParseMessage(socket->readAll());
      socket->deleteLater();
      if (paths) emit Received(*paths);
    });
  }
}

}  // namespace skylarq
