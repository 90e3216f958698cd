#pragma once
// The requests of a connection Qt HttpServer reads, followed from its bytes as they come:
// where each head ends and how much body it brings. Each request's head is read before
// its body, so its own route's bound (not the largest of any route) is asked of it before
// Qt HttpServer has buffered a byte of the body.
#include <QByteArray>
#include <functional>
#include <string>

#include "backend/gateway/request_head.h"

namespace kestrio::gateway {

class RequestStream {
 public:
  enum class Verdict {
    Fine,         // within bounds so far
    TooLarge,     // the request's body is past its route's bound
    HeadTooLong,  // no end of a head within kPlainHeadLimit
    Malformed,    // framing not guessed at
  };
  // The bound of a route's body, by its decoded path.
  using Bound = std::function<qsizetype(const std::string& path)>;
  explicit RequestStream(Bound bound) : bound_(std::move(bound)) {}

  // The bytes that arrived next on the connection.
  Verdict feed(const QByteArray& bytes);
  // The current request's head, once read (its path names the bound that refused it).
  const RequestHead& head() const { return head_; }
  // Body bytes of the current request seen so far: what its reader holds for it.
  long long bodySeen() const { return bodySeen_; }
  // Whether a head has been read and its body is not yet whole.
  bool readingBody() const { return stage_ != Stage::Head; }

 private:
  enum class Stage { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };
  Verdict next(QByteArray& bytes);

  Bound bound_;
  Stage stage_ = Stage::Head;
  QByteArray pending_;  // a head, or a line of the chunked framing, not yet whole
  RequestHead head_;
  long long left_ = 0;  // of a stated body or of the current chunk
  long long bodySeen_ = 0;
  qsizetype trailer_ = 0;
};

}  // namespace kestrio::gateway
