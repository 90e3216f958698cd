#pragma once
// The HTTP front: parses requests with Qt HttpServer, answers each on a worker
// thread with its own database connection, and hands WebSocket upgrades to the
// realtime service.
#include <QAbstractHttpServer>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QThreadPool>
#include <QWebSocketServer>
#include <map>

#include "backend/gateway/gateway.h"

class QTcpSocket;

namespace kestrio::gateway {

class Realtime;
class HttpServer;

HttpResponse routeRequest(Gateway& gw, const HttpRequest& req);

class HttpServer : public QAbstractHttpServer {
  Q_OBJECT
 public:
  HttpServer(Gateway& gw, Realtime* realtime, int threads, QObject* parent = nullptr);
  ~HttpServer() override;

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  // Answers leave in the order the requests came, even when workers finish out of order.
  struct SocketQueue {
    quint64 next = 0;
    quint64 nextToWrite = 0;
    std::map<quint64, std::pair<QByteArray, bool>> ready;  // bytes, close after
  };
  void deliver(QPointer<QTcpSocket> socket, quint64 seq, QByteArray bytes, bool close);

  Gateway& gw_;
  Realtime* realtime_;
  QThreadPool pool_;
  QHash<QTcpSocket*, SocketQueue> queues_;
};

QByteArray serializeResponse(const HttpResponse& r, bool head);

// The listening socket. It reads each connection's request head (without consuming
// it) and hands WebSocket upgrades to the realtime service and everything else to
// the HTTP server, so both share one port and the choice never depends on how the
// bytes were split into reads.
class FrontDoor : public QTcpServer {
  Q_OBJECT
 public:
  FrontDoor(HttpServer& http, Realtime* realtime, QObject* parent = nullptr);

 private:
  class Handoff : public QTcpServer {
   public:
    void give(QTcpSocket* s) {
      addPendingConnection(s);
      emit newConnection();
    }
  };
  void onConnection();
  void inspect(QTcpSocket* s);

  Handoff handoff_;
  QWebSocketServer ws_;
  Realtime* realtime_;
};

}  // namespace kestrio::gateway
