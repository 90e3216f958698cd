#include "backend/gateway/response_compression.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace kestrio::gateway {

namespace {

constexpr qsizetype kWorthCompressing = 1024;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

const std::string* headerOf(const HttpResponse& r, const std::string& lowerName) {
  for (const auto& [k, v] : r.headers)
    if (lower(k) == lowerName) return &v;
  return nullptr;
}

bool isText(const std::string& type) {
  const std::string t = lower(type);
  return t.rfind("application/json", 0) == 0 || t.rfind("application/vnd.pgrst", 0) == 0 ||
         t.rfind("text/", 0) == 0 || t.rfind("application/javascript", 0) == 0;
}

}  // namespace

QByteArray gzip(const QByteArray& data) {
  z_stream z{};
  // 15 window bits plus 16: a gzip header and trailer instead of zlib's. The fastest
  // level: every REST answer passes here, and JSON packs nearly as well at it.
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  const uLong written = z.total_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return {};
  out.truncate(static_cast<qsizetype>(written));
  return out;
}

void compressForClient(const HttpRequest& req, HttpResponse& r) {
  if (r.body.size() < kWorthCompressing || r.status == 204 || r.status == 304) return;
  // A coded body is left alone, and so is a tagged one: its tag names those bytes. A page
  // of rows (206 counting rows) is packed; a byte range would name the bytes as sent.
  if (headerOf(r, "content-encoding") || headerOf(r, "etag")) return;
  if (const std::string* range = headerOf(r, "content-range"); range && lower(*range).rfind("bytes", 0) == 0) return;
  const std::string* type = headerOf(r, "content-type");
  if (!type || !isText(*type)) return;
  // The answer depends on the request's coding from here on, taken or not.
  if (const std::string* vary = headerOf(r, "vary")) {
    if (lower(*vary).find("accept-encoding") == std::string::npos) r.setHeader("Vary", *vary + ", Accept-Encoding");
  } else {
    r.setHeader("Vary", "Accept-Encoding");
  }
  if (acceptedQuality(req.header("accept-encoding"), QStringLiteral("gzip")) <= 0) return;
  QByteArray packed = gzip(r.body);
  if (packed.isEmpty() || packed.size() >= r.body.size()) return;
  r.body = std::move(packed);
  r.setHeader("Content-Encoding", "gzip");
}

}  // namespace kestrio::gateway
