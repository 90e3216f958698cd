#pragma once
// One HTTP exchange as the client sees it: what to send, and what came back.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>

namespace kestrio::supabase {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

inline void addHeader(HeaderList& headers, QByteArray name, QByteArray value) {
  headers.append(qMakePair(std::move(name), std::move(value)));
}

struct HttpRequestSpec {
  enum class Auth {
    session,  // bearer = the signed-in user's access token, else the anon key
    apiKey,   // bearer = the anon key (auth endpoints, public reads)
    none,     // no Authorization header
  };
  QByteArray method = "GET";
  QByteArray url;  // fully percent-encoded
  HeaderList headers;
  QByteArray body;
  Auth auth = Auth::session;
  std::chrono::milliseconds timeout{0};  // 0: the client's default
};

struct HttpResponse {
  int status = 0;
  HeaderList headers;
  QByteArray body;

  // Case-insensitive header lookup; empty when absent.
  QByteArray header(const QByteArray& name) const;
  bool isSuccess() const { return status >= 200 && status < 300; }
};

}  // namespace kestrio::supabase
