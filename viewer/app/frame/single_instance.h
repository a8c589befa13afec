#pragma once

#include <QLocalServer>
#include <QLockFile>

namespace skylarq {

/// Keeps one viewer running for each edition, user and display. Later ones hand their files to it and end.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  SingleInstance();

  /// True when another viewer runs and has taken the paths. Otherwise this one becomes the running viewer.
  bool HandOver(const QStringList& paths);

  /// Where the running viewer listens.
  const QString& SocketPath() const { return socketPath_; }

 signals:
  /// Another instance was started, with these files or with none.
  void Received(const QStringList& paths);

 private:
  bool Send(const QStringList& paths) const;
  void Accept();

  const QString socketPath_;
  QLockFile lock_;
  QLocalServer server_;
};

}  // namespace skylarq
