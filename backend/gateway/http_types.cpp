#include "backend/gateway/http_types.h"

namespace kestrio::gateway {

std::string HttpRequest::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

bool HttpRequest::hasQuery(const std::string& key) const {
  for (const auto& [k, v] : query)
    if (k == key) return true;
  return false;
}

std::string HttpRequest::queryValue(const std::string& key) const {
  for (const auto& [k, v] : query)
    if (k == key) return v;
  return {};
}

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

HttpResponse postgrestError(int status, const std::string& code, const std::string& message, const std::string& details,
                            const std::string& hint) {
  Json j = Json::object();
  j["code"] = code;
  j["details"] = details.empty() ? Json() : Json(details);
  j["hint"] = hint.empty() ? Json() : Json(hint);
  j["message"] = message;
  return HttpResponse::json(status, j);
}

}  // namespace kestrio::gateway
