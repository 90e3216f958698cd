#include "backend/gateway/test/http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace kestrio::backend::testing {

Json Reply::json() const { return Json::parse(body.toStdString(), nullptr, false); }

QByteArray Reply::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

Reply request(const QString& base, const QByteArray& method, const QString& path, const QByteArray& body,
              const Headers& headers, int timeoutMs) {
  static QNetworkAccessManager* nam = new QNetworkAccessManager(QCoreApplication::instance());
  QNetworkRequest req(QUrl(base + path, QUrl::StrictMode));
  req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  for (const auto& [k, v] : headers) req.setRawHeader(k, v);
  if (!body.isEmpty() && !req.hasRawHeader("Content-Type")) req.setRawHeader("Content-Type", "application/json");
  QNetworkReply* reply = nam->sendCustomRequest(req, method, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  Reply r;
  if (!reply->isFinished()) {
    reply->abort();
    r.status = -1;
  } else {
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    r.headers = reply->rawHeaderPairs();
  }
  reply->deleteLater();
  return r;
}

Reply requestFrom(const QString& source, const QString& base, const QByteArray& method, const QString& path,
                  const QByteArray& body, const Headers& headers, int timeoutMs) {
  const QUrl url(base);
  QTcpSocket socket;
  Reply r;
  r.status = -1;
  if (!socket.bind(QHostAddress(source))) return r;
  socket.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
  if (!socket.waitForConnected(timeoutMs)) return r;
  QByteArray head = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: " + url.host().toUtf8() + ':' +
                    QByteArray::number(url.port(80)) + "\r\nConnection: close\r\n";
  bool typed = false;
  for (const auto& [k, v] : headers) {
    head += k + ": " + v + "\r\n";
    typed = typed || k.compare("Content-Type", Qt::CaseInsensitive) == 0;
  }
  if (!body.isEmpty() && !typed) head += "Content-Type: application/json\r\n";
  head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
  socket.write(head + body);
  QByteArray in;
  QElapsedTimer clock;
  clock.start();
  // Until the server closes, or the body its head announced is in.
  const auto whole = [&in] {
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (end < 0) return false;
    const QByteArray head = in.left(end).toLower();
    if (head.contains("transfer-encoding: chunked")) return in.endsWith("\r\n0\r\n\r\n");
    const qsizetype at = head.indexOf("content-length:");
    if (at < 0) return false;
    const qsizetype eol = head.indexOf("\r\n", at);
    return in.size() - end - 4 >= head.mid(at + 15, eol < 0 ? -1 : eol - at - 15).trimmed().toLongLong();
  };
  while (!whole() && socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs) {
    if (socket.waitForReadyRead(100)) in += socket.readAll();
  }
  in += socket.readAll();
  const qsizetype end = in.indexOf("\r\n\r\n");
  if (end < 0) return r;
  const QList<QByteArray> lines = in.left(end).split('\n');
  const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
  r.status = status.value(1).toInt();
  bool chunked = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon < 0) continue;
    const QByteArray name = lines[i].left(colon).trimmed(), value = lines[i].mid(colon + 1).trimmed();
    r.headers.append({name, value});
    chunked = chunked || (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 && value.contains("chunked"));
  }
  QByteArray rest = in.mid(end + 4);
  if (!chunked) {
    r.body = rest;
    return r;
  }
  for (qsizetype at = 0; at < rest.size();) {
    const qsizetype eol = rest.indexOf("\r\n", at);
    if (eol < 0) break;
    bool ok = false;
    const qsizetype size = rest.mid(at, eol - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
    if (!ok || size == 0) break;
    r.body += rest.mid(eol + 2, size);
    at = eol + 2 + size + 2;
  }
  return r;
}

WsClient::WsClient(const QString& url) : ws_(std::make_unique<QWebSocket>()) {
  QObject::connect(ws_.get(), &QWebSocket::textMessageReceived,
                   [this](const QString& text) { inbox_.push_back(Json::parse(text.toStdString(), nullptr, false)); });
  QEventLoop loop;
  QObject::connect(ws_.get(), &QWebSocket::connected, &loop, &QEventLoop::quit);
  QObject::connect(ws_.get(), &QWebSocket::disconnected, &loop, &QEventLoop::quit);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  ws_->open(QUrl(url));
  loop.exec();
}

WsClient::~WsClient() { close(); }

bool WsClient::connected() const { return ws_ && ws_->state() == QAbstractSocket::ConnectedState; }

void WsClient::send(const Json& msg) { ws_->sendTextMessage(QString::fromStdString(msg.dump())); }

Json WsClient::waitFor(const std::function<bool(const Json&)>& pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (true) {
    for (size_t i = 0; i < inbox_.size(); ++i) {
      if (pred(inbox_[i])) {
        Json m = inbox_[i];
        inbox_.erase(inbox_.begin() + static_cast<long>(i));
        return m;
      }
    }
    if (t.elapsed() > timeoutMs) return Json();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents();
  }
}

std::vector<Json> WsClient::drain(int settleMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < settleMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  std::vector<Json> out;
  out.swap(inbox_);
  return out;
}

void WsClient::abort() {
  if (ws_) ws_->abort();
}

void WsClient::close() {
  if (ws_ && ws_->state() == QAbstractSocket::ConnectedState) {
    QEventLoop loop;
    QObject::connect(ws_.get(), &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    ws_->close();
    loop.exec();
  }
}

}  // namespace kestrio::backend::testing
