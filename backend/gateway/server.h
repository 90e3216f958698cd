#pragma once
// The HTTP front: one listening socket on the main thread that hands WebSocket
// upgrades to the realtime service and every other connection to one of a fixed set
// of HTTP threads. An HTTP thread reads its connections' requests (the common ones
// itself, the rest with Qt HttpServer) and answers each where it was read, on the thread's own database connection, so a
// request never waits for another thread.
#include <QAbstractHttpServer>
#include <QList>
#include <QTcpServer>
#include <QThread>
#include <QWebSocketServer>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "backend/gateway/body_budget.h"
#include "backend/gateway/gateway.h"
#include "backend/gateway/request_stream.h"

class QTcpSocket;

namespace kestrio::gateway {

class Realtime;

HttpResponse routeRequest(Gateway& gw, const HttpRequest& req);
// The largest body a path takes, known before the body is read: the guest order's, a
// function's, and the gateway's own for everything else.
qsizetype requestBodyBound(const GatewayConfig& cfg, const std::string& path);
QByteArray serializeResponse(const HttpResponse& r, bool head);

// Lives on one HTTP thread; adopt() runs there.
class HttpServer : public QAbstractHttpServer {
  Q_OBJECT
 public:
  explicit HttpServer(Gateway& gw, QObject* parent = nullptr);
  // Takes a connection whose request head is already buffered. Its requests are read
  // by readPlainRequest until one is not in the plain form; from then on Qt HttpServer
  // reads the connection.
  void adopt(QTcpSocket* socket);

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  // Qt HttpServer takes its connections from a QTcpServer. This one never listens: it
  // offers the sockets the front door gives it from a queue of its own, so the base
  // class (which warns when a server that is not listening is asked) is never asked.
  class Handoff : public QTcpServer {
   public:
    void give(QTcpSocket* s);
    bool hasPendingConnections() const override { return !queue_.isEmpty(); }
    QTcpSocket* nextPendingConnection() override { return queue_.isEmpty() ? nullptr : queue_.takeFirst(); }

   private:
    QList<QTcpSocket*> queue_;
  };

  // A body this server reads itself as it arrives: one stated over the plain reader's
  // limit, or chunked.
  struct PendingBody {
    HttpRequest request;
    qsizetype bound = 0;
    bool chunked = false;
    long long left = 0;  // stated length: bytes still to come; chunked: of the current chunk
    enum Stage { Size, Data, DataEnd, Trailer } stage = Size;
    qsizetype trailer = 0;
    std::unique_ptr<BodyHold> hold;  // its share of the bodies in flight
  };
  // A connection left to Qt HttpServer: its requests followed as they come, and what the
  // one being read holds of the bodies in flight.
  struct QtRead {
    explicit QtRead(RequestStream::Bound bound) : stream(std::move(bound)) {}
    RequestStream stream;
    std::unique_ptr<BodyHold> hold;
  };

  void readPlain(QTcpSocket* socket);
  // Reads what has come of a pending body; true once the request was answered.
  bool readBody(QTcpSocket* socket, PendingBody& body);
  void toQt(QTcpSocket* socket);
  void answer(HttpRequest req, QTcpSocket* socket);
  // Follows what came on a connection left to Qt HttpServer; false once it was refused.
  bool watchQt(QTcpSocket* socket);
  // Answers and ends the connection without reading the rest of what it sends.
  void refuse(QTcpSocket* socket, HttpResponse r);

  Gateway& gw_;
  Handoff handoff_;
  std::unordered_map<QTcpSocket*, PendingBody> pending_;
  std::unordered_map<QTcpSocket*, std::unique_ptr<QtRead>> qtReads_;
};

// One HTTP thread: its event loop, its HttpServer and, through Gateway::connection(),
// its database connection.
class HttpThread : public QThread {
 public:
  explicit HttpThread(Gateway& gw) : gw_(gw) {}
  ~HttpThread() override;
  void startAndWait();
  HttpServer* server() const { return server_; }
  std::atomic<int> connections{0};

 protected:
  void run() override;

 private:
  Gateway& gw_;
  HttpServer* server_ = nullptr;
  std::atomic<bool> ready_{false};
};

// The listening socket. It reads each connection's request head (without consuming
// it) and hands WebSocket upgrades to the realtime service and everything else to
// the HTTP thread with the fewest connections, so both share one port and the choice
// never depends on how the bytes were split into reads.
class FrontDoor : public QTcpServer {
  Q_OBJECT
 public:
  FrontDoor(Gateway& gw, Realtime* realtime, int threads, QObject* parent = nullptr);
  ~FrontDoor() override;

 private:
  void onConnection();
  void inspect(QTcpSocket* s);
  void toHttpThread(QTcpSocket* s);

  std::vector<std::unique_ptr<HttpThread>> threads_;
  QWebSocketServer ws_;
  Realtime* realtime_;
};

}  // namespace kestrio::gateway
