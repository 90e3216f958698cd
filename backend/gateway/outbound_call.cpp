/*
 * Turns Qt's asynchronous HTTP into one blocking call by running the request and its event loop on
 * a short-lived thread. The lambda works on the caller's variables by reference, which holds
 * because the thread is waited for before returning.
 */
#include "backend/gateway/outbound_call.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

namespace kestrio::gateway {

OutboundReply callOutside(const QByteArray& method, const QNetworkRequest& request, const QByteArray& body) {
  OutboundReply out;
  std::unique_ptr<QThread> worker(QThread::create([&]() {
    QNetworkAccessManager net;
    QNetworkReply* reply = net.sendCustomRequest(request, method, body);
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    if (!reply->isFinished()) wait.exec();
    // Without an HTTP answer the attribute is invalid and toInt gives 0. A 404 sets both the
    // status and networkError.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.networkError = reply->error() != QNetworkReply::NoError;
    if (out.networkError) out.errorText = reply->errorString();
    out.body = reply->readAll();
    delete reply;
  }));
  worker->start();
  worker->wait();
  return out;
}

}  // namespace kestrio::gateway
