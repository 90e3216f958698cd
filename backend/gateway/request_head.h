#pragma once
// The common requests read straight from a connection's buffered bytes: an HTTP/1.1
// request line with a plain origin-form target, ordinary header lines and a body of a
// stated length (or none). What that reader leaves out (chunked or very large bodies,
// "Expect", "Upgrade", bare line feeds, percent escapes or dot segments in the path, no
// Host, HTTP/1.0) is read head first by readRequestHead and then body as it comes.
#include <QByteArray>

#include "backend/gateway/http_types.h"

namespace kestrio::gateway {

enum class PlainRead {
  Incomplete,  // a plain request so far; more bytes are needed
  Request,     // one request read
  NotPlain,    // leave it to the other reader (readRequestHead, then its body as it comes)
};

// Bodies above this are read as they come.
constexpr qsizetype kPlainBodyLimit = 64 * 1024;
// A head that has not ended by then is refused (431).
constexpr qsizetype kPlainHeadLimit = 16 * 1024;

// Reads the request at the start of bytes. On Request, *out holds it as the handlers
// see it (the same fields the other reader gives: decoded path, decoded query pairs,
// lower-cased header names with repeats joined by ", ") and *used the bytes it
// took, head and body.
PlainRead readPlainRequest(const QByteArray& bytes, HttpRequest* out, qsizetype* used);

}  // namespace kestrio::gateway

namespace kestrio::gateway {

// What a head says of its body, read before any of the body is: the route's bound is
// asked of it first, and the bodies the plain reader leaves (a stated length over its
// limit, a chunked body) the server then reads itself, counting as it goes.
struct RequestHead {
  qsizetype size = 0;      // the head's bytes, blank line included
  HttpRequest request;     // method, decoded path and query, headers; no body
  long long length = 0;    // the stated Content-Length (capped, never negative); 0 when none
  bool chunked = false;
  bool expectsContinue = false;
  bool malformed = false;  // no request line, or framing not guessed at: lengths that differ, a length beside chunked, another coding
};

enum class HeadRead {
  Incomplete,  // the head has not ended yet
  Head,        // *out holds it
  TooLong,     // no end within kPlainHeadLimit
};

// Reads the head at the start of bytes, in any form HTTP/1.x allows (bare line feeds,
// escapes in the target, absolute targets); a request line that is not one is malformed.
HeadRead readRequestHead(const QByteArray& bytes, RequestHead* out);

}  // namespace kestrio::gateway
