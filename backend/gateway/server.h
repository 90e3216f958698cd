#pragma once
// The HTTP front: one listening socket on the main thread that hands WebSocket
// upgrades to the realtime service and every other connection to one of a fixed set
// of HTTP threads. An HTTP thread reads its connections' requests and answers each where
// it was read, on the thread's own database connection, so a request never waits for
// another thread.
#include <QList>
#include <QTcpServer>
#include <QThread>
#include <QWebSocketServer>
#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "backend/gateway/body_budget.h"
#include "backend/gateway/gateway.h"
#include "backend/gateway/request_head.h"

class QTcpSocket;
class QTimer;

namespace kestrio::gateway {

class Realtime;

HttpResponse routeRequest(Gateway& gw, const HttpRequest& req);
// The largest body a path takes, known before the body is read: the guest order's, a
// function's, and the gateway's own for everything else.
qsizetype requestBodyBound(const GatewayConfig& cfg, const std::string& path);
QByteArray serializeResponse(const HttpResponse& r, bool head);
// At the start of a server: the open-file limit raised to its hard limit (each connection
// holds a file), and large buffers mapped on their own, so memory a request body held goes
// back to the system with it.
void prepareServerProcess();

// Lives on one HTTP thread; adopt() runs there. Every request of its connections is read
// here: the common ones by readPlainRequest, the rest head first and then their body as
// it comes, so no request is buffered past its route's bound, and each connection is held
// to the deadlines of the settings (a request that comes too slowly, an idle connection).
class HttpServer : public QObject {
  Q_OBJECT
 public:
  explicit HttpServer(Gateway& gw, QObject* parent = nullptr);
  // Takes a connection whose request head is already buffered.
  void adopt(QTcpSocket* socket);

 private:
  // A body this server reads as it arrives: one whose request the plain reader left.
  struct PendingBody {
    HttpRequest request;
    qsizetype bound = 0;
    bool chunked = false;
    long long left = 0;  // stated length: bytes still to come; chunked: of the current chunk
    enum Stage { Size, Data, DataEnd, Trailer } stage = Size;
    qsizetype trailer = 0;
    std::unique_ptr<BodyHold> hold;  // its share of the bodies in flight
  };
  // A connection's reading and its clock.
  struct Conn {
    std::unique_ptr<PendingBody> body;
    QTimer* timer = nullptr;
    bool idle = true;     // what the timer is counting: the wait for a request, or a request's bytes
    long long taken = 0;  // bytes read off the connection so far
    long long mark = 0;   // bytes that had come when the current window began
    bool refused = false;
  };

  void readPlain(QTcpSocket* socket);
  // Reads what has come of a pending body; true once the request was answered.
  bool readBody(QTcpSocket* socket, Conn& conn);
  // A head the plain reader left: its body read here, or the request refused.
  void startBody(QTcpSocket* socket, Conn& conn, RequestHead head);
  void answer(HttpRequest req, QTcpSocket* socket);
  // Answers and ends the connection without reading the rest of what it sends.
  void refuse(QTcpSocket* socket, HttpResponse r);
  // After what came was read: the idle wait, or a window for the request begun.
  void arm(QTcpSocket* socket, Conn& conn);
  void onTimer(QTcpSocket* socket);

  Gateway& gw_;
  std::unordered_map<QTcpSocket*, Conn> conns_;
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

  Gateway& gw_;
  std::vector<std::unique_ptr<HttpThread>> threads_;
  std::map<std::string, int> perAddress_;  // open connections by addressBucket
  QWebSocketServer ws_;
  Realtime* realtime_;
};

}  // namespace kestrio::gateway
