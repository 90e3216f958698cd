#pragma once
// A loopback HTTP/1.1 server for client tests: records each request and answers it
// with whatever the test's handler returns. One request per connection.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <functional>

namespace kestrio::supabase::testing {

struct RecordedRequest {
  QByteArray method;
  QByteArray target;                     // path and query, as sent
  QMap<QByteArray, QByteArray> headers;  // names lower-cased
  QByteArray body;

  QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
};

struct FakeResponse {
  int status = 200;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"}};
  int delayMs = 0;  // answer this long after the request, so replies can overtake each other
  qsizetype announcedLength = -1;  // a Content-Length other than the body's: the body is cut short
};

class FakeHttpServer : public QObject {
 public:
  using Handler = std::function<FakeResponse(const RecordedRequest&)>;

  explicit FakeHttpServer(Handler handler);
  QString url() const;  // "http://127.0.0.1:<port>"
  const QList<RecordedRequest>& requests() const { return requests_; }
  int countPath(const QByteArray& path) const;
  void setHandler(Handler handler) { handler_ = std::move(handler); }

 private:
  QTcpServer server_;
  Handler handler_;
  QList<RecordedRequest> requests_;

  void onConnection();
};

}  // namespace kestrio::supabase::testing
