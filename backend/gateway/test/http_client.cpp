#include "backend/gateway/test/http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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
