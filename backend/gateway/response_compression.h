#pragma once
// Answers of the program's own data (REST rows, procedure results) sent gzipped to a
// client that takes gzip: a phone on a restaurant's network waits for every byte.
#include "backend/gateway/http_types.h"

namespace kestrio::gateway {

// Gzips `r`'s body in place when the request takes gzip and the answer is worth it (text
// or JSON, 1 KB or more, not coded already); says so in Content-Encoding and Vary.
void compressForClient(const HttpRequest& req, HttpResponse& r);

// The gzip form of `data` (RFC 1952); empty when zlib fails.
QByteArray gzip(const QByteArray& data);

}  // namespace kestrio::gateway
