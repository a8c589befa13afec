#pragma once

#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

namespace skylarq {

/// A web server on loopback. Paths that it was given nothing for get a 404 page.
class HttpServer : public QTcpServer {
 public:
  HttpServer() {
    qputenv("no_proxy", "*");
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* socket = nextPendingConnection();
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const QString path = socket->readAll().split(' ').value(1);
        socket->write(responses_.value(path, Response("404 Not Found", "<html>Sorry</html>", 18)));
      });
    });
  }

  /// Returns the URL. With `missingBytes` the transfer stalls before its end.
  QString Serve(const QString& path, const QByteArray& body, qsizetype missingBytes = 0) {
    responses_[path] = Response("200 OK", body, body.size() + missingBytes);
    return Url(path);
  }

  QString Url(const QString& path) const { return QString("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }

 private:
  static QByteArray Response(const QByteArray& status, const QByteArray& body, qsizetype length) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n" + body;
  }

  QMap<QString, QByteArray> responses_;
};

}  // namespace skylarq
