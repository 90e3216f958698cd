/*
 * Gives the gateway's handlers their request lookups, response builders and parsing of query
 * strings and Accept-Encoding. Lookups answer an empty string for something absent. JSON answers
 * all end in jsonText, which sets status, body and content type; postgrestError reaches it through
 * json. decodeQueryString splits the raw text before decoding each piece, so an escaped separator
 * stays inside its value.
 */
#include "backend/gateway/http_types.h"

#include <QStringList>
#include <algorithm>

namespace kestrio::gateway {

std::string HttpRequest::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

// Tells a key sent without a value from one not sent at all; queryValue gives an empty string for
// both.
bool HttpRequest::hasQuery(const std::string& key) const {
  for (const auto& [k, v] : query)
    if (k == key) return true;
  return false;
}

// The first of repeated keys wins: "a=1&a=2" gives "1" for a.
std::string HttpRequest::queryValue(const std::string& key) const {
  for (const auto& [k, v] : query)
    if (k == key) return v;
  return {};
}

// Replaces the value of a header already set, else appends it. Names compare case-sensitively, so
// callers must keep to one spelling.
void HttpResponse::setHeader(const std::string& name, const std::string& value) {
  for (auto& [k, v] : headers) {
    if (k == name) {
      v = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

HttpResponse HttpResponse::json(int status, const Json& body) { return jsonText(status, body.dump()); }

HttpResponse HttpResponse::jsonText(int status, const std::string& body) {
  HttpResponse r;
  r.status = status;
  r.body = QByteArray::fromStdString(body);
  r.setHeader("Content-Type", "application/json; charset=utf-8");
  return r;
}

HttpResponse HttpResponse::empty(int status) {
  HttpResponse r;
  r.status = status;
  return r;
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An escape needs two hex digits after the percent sign: "%41" is 4 * 16 + 1 = 65, "A", while
// "%zz" or a final "%4" passes through unchanged.
std::string decodeFormComponent(const QByteArray& raw) {
  std::string out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

std::vector<std::pair<std::string, std::string>> decodeQueryString(const QByteArray& encoded) {
  std::vector<std::pair<std::string, std::string>> out;
  qsizetype start = 0;
  // After a trailing "&" start equals the size; that last piece is empty and skipped, like the one
  // inside "&&".
  while (start <= encoded.size()) {
    qsizetype amp = encoded.indexOf('&', start);
    qsizetype end = amp < 0 ? encoded.size() : amp;
    QByteArray pair = encoded.mid(start, end - start);
    if (!pair.isEmpty()) {
      qsizetype eq = pair.indexOf('=');
      if (eq < 0)
        out.emplace_back(decodeFormComponent(pair), std::string());
      else
        out.emplace_back(decodeFormComponent(pair.left(eq)), decodeFormComponent(pair.mid(eq + 1)));
    }
    if (amp < 0) break;
    start = amp + 1;
  }
  return out;
}

HttpResponse postgrestError(int status, const std::string& code, const std::string& message, const std::string& details,
                            const std::string& hint) {
  Json j = Json::object();
  j["code"] = code;
  j["details"] = details.empty() ? Json() : Json(details);
  j["hint"] = hint.empty() ? Json() : Json(hint);
  j["message"] = message;
  return HttpResponse::json(status, j);
}

// coding must be lower-case, since the header's names are lowered before comparing. "gzip;q=0.5,
// *;q=0.1" gives 0.5 for gzip and 0.1 for br.
double acceptedQuality(const std::string& acceptEncoding, const QString& coding) {
  double star = 0;
  bool named = false;
  double quality = 0;
  for (const QString& entry : QString::fromStdString(acceptEncoding).split(',', Qt::SkipEmptyParts)) {
    const QStringList parts = entry.split(';');
    const QString name = parts.first().trimmed().toLower();
    double q = 1;
    for (int i = 1; i < parts.size(); ++i) {
      const QString param = parts[i].trimmed();
      if (!param.startsWith("q=", Qt::CaseInsensitive)) continue;
      bool ok = false;
      q = param.mid(2).trimmed().toDouble(&ok);
      if (!ok || q < 0) q = 0;
    }
    if (name == coding) {
      named = true;
      quality = std::max(quality, q);
    } else if (name == "*") {
      star = q;
    }
  }
  // A coding named with q=0 stays refused even where "*" would accept it.
  return named ? quality : star;
}

}  // namespace kestrio::gateway
