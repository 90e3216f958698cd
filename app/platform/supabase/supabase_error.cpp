/*
 * Turns a failed HTTP reply into a SupabaseError. The four service readers start from the same
 * base, kind http plus the reply's status, then parse the body and pick code and message from the
 * fields that service may use. When no message field has text, the raw body stands in, and after
 * that the status. The remaining functions format an error and decide whether a retry makes sense.
 */
#include "app/platform/supabase/supabase_error.h"

#include "app/platform/supabase/http_types.h"
#include "kestrio/json.h"

namespace kestrio::supabase {
namespace {

// Parses without throwing: the last argument turns exceptions off, and a body that fails to parse,
// an empty one included, becomes a null Json. Callers can then test is_object() alone.
Json parseBody(const QByteArray& body) {
  Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
  return json.is_discarded() ? Json() : json;
}

// A text field, or a number written as text; empty for null and absent.
QString textField(const Json& json, const char* key) {
  if (!json.is_object()) return {};
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number() || it->is_boolean()) return QString::fromStdString(it->dump());
  // An object or array comes back as its JSON text, so {"error":{"a":1}} gives {"a":1}.
  return QString::fromStdString(it->dump());
}

// Key order is priority. An empty string counts as absent, so {"message":"","error":"x"} yields
// "x" in restError.
QString firstOf(const Json& json, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    QString value = textField(json, key);
    if (!value.isEmpty()) return value;
  }
  return {};
}

SupabaseError httpError(const HttpResponse& response) {
  SupabaseError error;
  error.kind = SupabaseError::Kind::http;
  error.status = response.status;
  return error;
}

// A body that is not JSON still says something (a proxy's page, a plain text).
QString plainMessage(const HttpResponse& response) {
  // Cuts by bytes before decoding, so a long proxy page does not become the whole message.
  QString text = QString::fromUtf8(response.body.left(300)).trimmed();
  return text.isEmpty() ? QStringLiteral("HTTP %1").arg(response.status) : text;
}

}  // namespace

SupabaseError SupabaseError::make(Kind kind, QString message, int status, QString code) {
  SupabaseError error;
  error.kind = kind;
  error.status = status;
  error.code = std::move(code);
  error.message = std::move(message);
  return error;
}

const char* kindName(SupabaseError::Kind kind) {
  switch (kind) {
    case SupabaseError::Kind::network:
      return "network";
    case SupabaseError::Kind::timeout:
      return "timeout";
    case SupabaseError::Kind::http:
      return "http";
    case SupabaseError::Kind::relay:
      return "relay";
    case SupabaseError::Kind::decode:
      return "decode";
    case SupabaseError::Kind::noSession:
      return "no-session";
    case SupabaseError::Kind::invalidRequest:
      return "invalid-request";
  }
  return "unknown";
}

QString SupabaseError::toString() const {
  QString head = QString::fromLatin1(kindName(kind));
  if (status) head += QStringLiteral(" %1").arg(status);
  if (!code.isEmpty()) head += QLatin1Char(' ') + code;
  return head + QStringLiteral(": ") + message;
}

bool SupabaseError::isRetryable() const {
  if (kind == Kind::network || kind == Kind::timeout) return true;
  // The status alone is not enough, nor is the kind: a relay error with 502 can be retried, one
  // that arrived with 200 cannot.
  return (kind == Kind::http || kind == Kind::relay) && (status == 502 || status == 503 || status == 504);
}

SupabaseError restError(const HttpResponse& response) {
  SupabaseError error = httpError(response);
  Json body = parseBody(response.body);
  if (!body.is_object()) {
    error.message = plainMessage(response);
    return error;
  }
  error.code = textField(body, "code");
  error.message = firstOf(body, {"message", "msg", "error"});
  error.details = textField(body, "details");
  error.hint = textField(body, "hint");
  if (error.message.isEmpty()) error.message = plainMessage(response);
  return error;
}

SupabaseError authError(const HttpResponse& response) {
  SupabaseError error = httpError(response);
  Json body = parseBody(response.body);
  // New shape: "code" is the text code; legacy: "code" is the status and "error_code" the code.
  QString code;
  // textField would turn a legacy numeric 422 into "422" and hide "error_code", so a number is
  // skipped here. contains() comes first because operator[] on a mutable Json inserts a missing
  // key.
  if (body.is_object() && body.contains("code") && body["code"].is_string()) code = textField(body, "code");
  if (code.isEmpty()) code = textField(body, "error_code");
  if (code.isEmpty()) code = QString::fromUtf8(response.header("x-sb-error-code"));
  if (code.isEmpty()) code = textField(body, "error");  // OAuth-style "invalid_grant"
  error.code = code;
  error.message = firstOf(body, {"msg", "message", "error_description", "error"});
  if (error.message.isEmpty()) error.message = plainMessage(response);
  return error;
}

SupabaseError storageError(const HttpResponse& response) {
  SupabaseError error = httpError(response);
  Json body = parseBody(response.body);
  if (!body.is_object()) {
    error.message = plainMessage(response);
    return error;
  }
  // "error" can fill both fields: {"error":"Duplicate"} with no message gives "Duplicate" as code
  // and as message.
  error.code = firstOf(body, {"code", "error"});
  error.message = firstOf(body, {"message", "error"});
  if (error.message.isEmpty()) error.message = plainMessage(response);
  return error;
}

SupabaseError functionsError(const HttpResponse& response) {
  SupabaseError error = httpError(response);
  // The flag changes the kind alone; the status stays as received, and isRetryable() reads it.
  if (response.header("x-relay-error").trimmed().toLower() == "true") error.kind = SupabaseError::Kind::relay;
  error.code = QString::fromUtf8(response.header("sb-error-code"));
  Json body = parseBody(response.body);
  if (body.is_object()) {
    // A numeric code such as 401 is left out, so the code stays empty.
    if (error.code.isEmpty() && body.contains("code") && body["code"].is_string()) error.code = textField(body, "code");
    error.message = firstOf(body, {"message", "error", "msg"});
  }
  if (error.message.isEmpty()) error.message = plainMessage(response);
  error.details = QString::fromUtf8(response.body);
  return error;
}

// First match wins, in any letter case. An absent header and an empty one both give empty bytes,
// which lets authError move on to its next source.
QByteArray HttpResponse::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

}  // namespace kestrio::supabase
