#pragma once
// One outside HTTP call made while a request is answered. It runs on a thread of its
// own with its own event loop, and the answering thread waits for it without running
// its loop: the connection's next request is not read, nor answered, before this one.
#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

namespace kestrio::gateway {

struct OutboundReply {
  int status = 0;  // the HTTP status; 0 when no answer came
  bool networkError = false;
  QString errorText;  // the network's or the HTTP error's text
  QByteArray body;
};

// method is "GET", "POST", "PUT" or "DELETE"; the request's own timeout bounds the wait.
OutboundReply callOutside(const QByteArray& method, const QNetworkRequest& request, const QByteArray& body = {});

}  // namespace kestrio::gateway
