#include "backend/gateway/function_kit.h"

#include <QRandomGenerator>

namespace kestrio::gateway {

HttpResponse functionFailure(int status, const std::string& message) {
  return HttpResponse::json(status, Json{{"success", false}, {"error", message}});
}

std::string bodyText(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string randomHex(int bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    const quint32 b = QRandomGenerator::system()->bounded(256u);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string htmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

HttpResponse htmlPage(int status, const std::string& html) {
  HttpResponse r;
  r.status = status;
  r.body = QByteArray::fromStdString(html);
  r.setHeader("Content-Type", "text/html; charset=utf-8");
  r.setHeader("Cache-Control", "no-store");
  return r;
}

}  // namespace kestrio::gateway
