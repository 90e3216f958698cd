/*
 * Reads the requests at the start of a connection's buffered bytes in two ways. readPlainRequest
 * makes one strict pass over head and body together and gives up with NotPlain at the first thing
 * outside its narrow grammar. readRequestHead takes the head alone, tolerates far more, and marks
 * framing it cannot settle as malformed instead of refusing it outright. Neither removes anything
 * from the buffer, and both write their outputs on success alone, so after Incomplete the caller
 * can add bytes and call again from the start.
 */
#include "backend/gateway/request_head.h"

#include <QUrl>
#include <climits>
#include <string_view>

namespace kestrio::gateway {

namespace {

bool requestHeadAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Path bytes taken as they are: nothing a URL parser could decode or normalise.
bool requestHeadPathByte(char c) { return requestHeadAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/'; }

bool requestHeadHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The token characters HTTP allows in a header name. A space is not among them, so "Host :" fails
// here, where trimming would have hidden the difference.
bool requestHeadNameByte(char c) {
  return requestHeadAlnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The result is a view into the same bytes as v, so it lives no longer than the buffer behind it.
std::string_view requestHeadTrimmed(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

bool requestHeadKnownMethod(std::string_view m) {
  return m == "GET" || m == "HEAD" || m == "POST" || m == "PATCH" || m == "PUT" || m == "DELETE" || m == "OPTIONS";
}

}  // namespace

// Checks run from cheap to costly, and nothing is copied out until the whole request has passed.
// Incomplete therefore means that what has arrived still fits the plain grammar as far as it could
// be checked.
PlainRead readPlainRequest(const QByteArray& bytes, HttpRequest* out, qsizetype* used) {
  const qsizetype end = bytes.indexOf("\r\n\r\n");
  // Lines ended by a bare line feed are left to the other reader, which takes them.
  const qsizetype scanned = end < 0 ? bytes.size() : end;
  // Runs before the missing end is looked at: a head with bare line feeds may never bring
  // "\r\n\r\n", and waiting for one would stall it. The test for i == 0 keeps bytes[i - 1] inside
  // the buffer.
  for (qsizetype i = bytes.indexOf('\n'); i >= 0 && i < scanned; i = bytes.indexOf('\n', i + 1))
    if (i == 0 || bytes[i - 1] != '\r') return PlainRead::NotPlain;
  if (end < 0) return bytes.size() >= kPlainHeadLimit ? PlainRead::NotPlain : PlainRead::Incomplete;
  if (end + 4 > kPlainHeadLimit) return PlainRead::NotPlain;
  const std::string_view head(bytes.constData(), static_cast<size_t>(end));

  // The request line: METHOD SP origin-form SP HTTP/1.1.
  const size_t lineEnd = std::min(head.find("\r\n"), head.size());
  const std::string_view line = head.substr(0, lineEnd);
  const size_t sp1 = line.find(' ');
  // Without a first space sp2 becomes npos as well, so the one test below covers both missing
  // spaces. Everything after the second space is compared with "HTTP/1.1", which turns away a
  // third space too.
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.substr(sp2 + 1) != "HTTP/1.1") return PlainRead::NotPlain;
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  if (!requestHeadKnownMethod(method) || target.empty() || target.front() != '/') return PlainRead::NotPlain;
  const size_t mark = target.find('?');
  const std::string_view path = target.substr(0, mark);
  const std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
  for (char c : path)
    if (!requestHeadPathByte(c)) return PlainRead::NotPlain;
  // Refuses empty segments and segments that begin with a dot: "/a/../b" and "/a/.b" both go to
  // the other reader, while "/a.b" stays here.
  if (path.find("//") != std::string_view::npos || path.find("/.") != std::string_view::npos)
    return PlainRead::NotPlain;
  for (size_t i = 0; i < query.size(); ++i) {
    const char c = query[i];
    // Bytes from 0x80 up are caught whether char is signed or not: as negative numbers they fall
    // under the first test, as positive ones under the second.
    if (c <= 0x20 || c >= 0x7f || c == '#') return PlainRead::NotPlain;
    if (c == '%' && (i + 2 >= query.size() || !requestHeadHex(query[i + 1]) || !requestHeadHex(query[i + 2])))
      return PlainRead::NotPlain;
  }

  // Header lines, none folded.
  HttpRequest req;
  long long length = 0;
  bool lengthSeen = false;
  // With no header lines lineEnd equals head.size(), so at starts past the end and the loop does
  // not run.
  size_t at = lineEnd + 2;
  while (at < head.size()) {
    size_t next = head.find("\r\n", at);
    if (next == std::string_view::npos) next = head.size();
    const std::string_view h = head.substr(at, next - at);
    at = next + 2;
    const size_t colon = h.find(':');
    if (colon == 0 || colon == std::string_view::npos) return PlainRead::NotPlain;
    std::string name(h.substr(0, colon));
    for (char& c : name) {
      // Also what stops a folded line that holds a colon: it begins with a space or tab, and
      // neither is a name byte.
      if (!requestHeadNameByte(c)) return PlainRead::NotPlain;
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::string_view value = requestHeadTrimmed(h.substr(colon + 1));
    // The c >= 0 test lets bytes from 0x80 up through where char is signed; control characters
    // other than tab are refused.
    for (char c : value)
      if ((c >= 0 && c < 0x20 && c != '\t') || c == 0x7f) return PlainRead::NotPlain;
    if (name == "transfer-encoding" || name == "expect" || name == "upgrade") return PlainRead::NotPlain;
    if (name == "content-length") {
      // Nine digits at most, so std::stoll below can neither overflow nor throw. A second
      // Content-Length is refused even when it repeats the first.
      if (lengthSeen || value.empty() || value.size() > 9) return PlainRead::NotPlain;
      for (char c : value)
        if (c < '0' || c > '9') return PlainRead::NotPlain;
      length = std::stoll(std::string(value));
      if (length > kPlainBodyLimit) return PlainRead::NotPlain;
      lengthSeen = true;
    }
    auto it = req.headers.find(name);
    if (it == req.headers.end())
      req.headers.emplace(std::move(name), std::string(value));
    else
      it->second.append(", ").append(value);
  }
  // Without a Host there is no URL to build; the other reader takes it.
  if (!req.headers.count("host")) return PlainRead::NotPlain;
  // Bytes past total belong to the next request and are no error. With the blank line at 100 and a
  // length of 20, total is 124.
  const qsizetype total = end + 4 + static_cast<qsizetype>(length);
  if (bytes.size() < total) return PlainRead::Incomplete;

  req.method = std::string(method);
  req.path = std::string(path);
  req.query = decodeQueryString(QByteArray(query.data(), static_cast<qsizetype>(query.size())));
  req.body = bytes.mid(end + 4, static_cast<qsizetype>(length));
  *out = std::move(req);
  *used = total;
  return PlainRead::Request;
}

// The head ends at whichever blank line comes first, in CRLF or bare line feed form; blank
// remembers its width, so that size points at the first body byte. Header lines are still read
// after the request line proved malformed.
HeadRead readRequestHead(const QByteArray& bytes, RequestHead* out) {
  const qsizetype crlf = bytes.indexOf("\r\n\r\n"), lf = bytes.indexOf("\n\n");
  qsizetype end = -1, blank = 0;
  if (crlf >= 0 && (lf < 0 || crlf < lf)) {
    end = crlf;
    blank = 4;
  } else if (lf >= 0) {
    end = lf;
    blank = 2;
  }
  if (end < 0) return bytes.size() >= kPlainHeadLimit ? HeadRead::TooLong : HeadRead::Incomplete;
  if (end + blank > kPlainHeadLimit) return HeadRead::TooLong;
  RequestHead head;
  head.size = end + blank;
  const QList<QByteArray> lines = bytes.left(end).split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  // METHOD SP target SP HTTP/1.x, or nothing this server reads.
  if (requestLine.size() != 3 || requestLine[0].isEmpty() || requestLine[1].isEmpty() ||
      !requestLine[2].startsWith("HTTP/1."))
    head.malformed = true;
  // value() gives an empty array past the end of the list, so a short request line cannot index
  // out of range here.
  head.request.method = requestLine.value(0).toStdString();
  const QUrl url = QUrl::fromEncoded(requestLine.value(1));
  head.request.path = url.path(QUrl::FullyDecoded).toStdString();
  head.request.query = decodeQueryString(url.query(QUrl::FullyEncoded).toLatin1());
  bool lengthSeen = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const std::string name = line.left(colon).trimmed().toLower().toStdString();
    const std::string value = line.mid(colon + 1).trimmed().toStdString();
    auto it = head.request.headers.find(name);
    if (it == head.request.headers.end())
      head.request.headers.emplace(name, value);
    else
      it->second.append(", ").append(value);
    if (name == "content-length") {
      long long n = 0;
      bool digits = !value.empty();
      for (char c : value) {
        if (c < '0' || c > '9') digits = false;
        // Stops at LLONG_MAX instead of overflowing: up to (LLONG_MAX - 9) / 10 one more digit
        // still fits. "12" goes 0, 1, 12.
        n = n > (LLONG_MAX - 9) / 10 ? LLONG_MAX : n * 10 + (c - '0');
      }
      // Equal repeats are accepted: 5 and 5 pass, 5 and 6 make the head malformed.
      if (!digits || (lengthSeen && n != head.length)) head.malformed = true;
      head.length = digits ? n : 0;
      lengthSeen = true;
    } else if (name == "transfer-encoding") {
      // Exactly one "chunked" is understood; "gzip, chunked" or a second Transfer-Encoding line
      // makes the head malformed.
      if (QByteArray::fromStdString(value).toLower() == "chunked" && !head.chunked)
        head.chunked = true;
      else
        head.malformed = true;
    } else if (name == "expect") {
      head.expectsContinue = QByteArray::fromStdString(value).toLower() == "100-continue";
    }
  }
  // Waits for the end of the loop because the two headers can come in either order.
  if (head.chunked && lengthSeen) head.malformed = true;
  *out = std::move(head);
  return HeadRead::Head;
}

}  // namespace kestrio::gateway
