#pragma once
// The common requests read straight from a connection's buffered bytes: an HTTP/1.1
// request line with a plain origin-form target, ordinary header lines and a body of a
// stated length (or none). What that reader leaves out (chunked or very large bodies,
// "Expect", folded headers, percent escapes or dot segments in the path, no Host, other
// versions) is read by Qt HttpServer instead, which then keeps the connection.
#include <QByteArray>

#include "backend/gateway/http_types.h"

namespace kestrio::gateway {

enum class PlainRead {
  Incomplete,  // a plain request so far; more bytes are needed
  Request,     // one request read
  NotPlain,    // leave it, and the rest of the connection, to Qt HttpServer
};

// Bodies above this go to Qt HttpServer, which reads them as they come.
constexpr qsizetype kPlainBodyLimit = 64 * 1024;
// A head that has not ended by then goes there too.
constexpr qsizetype kPlainHeadLimit = 16 * 1024;

// Reads the request at the start of bytes. On Request, *out holds it as the handlers
// see it (the same fields Qt HttpServer's reading gives: decoded path, decoded query
// pairs, lower-cased header names with repeats joined by ", ") and *used the bytes it
// took, head and body.
PlainRead readPlainRequest(const QByteArray& bytes, HttpRequest* out, qsizetype* used);

}  // namespace kestrio::gateway
