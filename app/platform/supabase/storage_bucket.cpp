/*
 * Builds the HTTP requests for the objects of one bucket under /storage/v1/object and turns the
 * answers into ApiResult values. A request goes out through client_->send; jsonAnswer then sorts
 * the outcome into transport error, storage error, undecodable body or JSON, while download hands
 * back the raw bytes. The coroutines take their arguments by value, so these outlive a suspension.
 * They still read client_ and bucket_ through this object, so the bucket and its client must
 * outlive a running task.
 */
#include "app/platform/supabase/storage_bucket.h"

#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/url_encoding.h"

namespace kestrio::supabase {
namespace {

QByteArray dump(const Json& json) { return QByteArray::fromStdString(json.dump()); }

HttpRequestSpec jsonRequest(QByteArray method, QByteArray url, const Json& body) {
  HttpRequestSpec request;
  request.method = std::move(method);
  request.url = std::move(url);
  addHeader(request.headers, "Content-Type", "application/json");
  request.body = dump(body);
  return request;
}

ApiResult<Json> jsonAnswer(const ApiResult<HttpResponse>& response) {
  if (!response.ok()) return response.error();
  if (!response->isSuccess()) return storageError(response.value());
  const QByteArray& body = response->body;
  // A blank body on a success status becomes JSON null rather than a decode error, so a method
  // that needs a certain shape checks it itself, as list and createSignedUrl do.
  if (body.trimmed().isEmpty()) return Json();
  // The final false turns exceptions off: malformed text yields a discarded value, tested next,
  // instead of a throw.
  Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
  if (json.is_discarded()) {
    return SupabaseError::make(SupabaseError::Kind::decode, QStringLiteral("the answer is not JSON"), response->status);
  }
  return json;
}

}  // namespace

StorageBucket::StorageBucket(SupabaseClient* client, QString bucket) : client_(client), bucket_(std::move(bucket)) {}

// A null or empty route adds no segment: "" gives object/bucket/path, "sign" gives
// object/sign/bucket/path. With an empty path the URL ends at the bucket, without a trailing
// slash.
QByteArray StorageBucket::objectUrl(const char* route, const QString& path) const {
  QByteArray url = client_->baseUrl() + "/storage/v1/object/";
  if (route && *route) url += QByteArray(route) + '/';
  url += encodePathSegment(bucket_);
  QByteArray encodedPath = encodeObjectPath(path);
  if (!encodedPath.isEmpty()) url += '/' + encodedPath;
  return url;
}

QCoro::Task<ApiResult<Json>> StorageBucket::upload(QString path, QByteArray bytes, FileOptions options) const {
  HttpRequestSpec request;
  request.method = "POST";
  request.url = objectUrl("", path);
  addHeader(request.headers, "Content-Type", options.contentType.toUtf8());
  addHeader(request.headers, "Cache-Control", "max-age=" + options.cacheControl.toUtf8());
  addHeader(request.headers, "x-upsert", options.upsert ? "true" : "false");
  request.body = std::move(bytes);
  co_return jsonAnswer(co_await client_->send(std::move(request)));
}

QCoro::Task<ApiResult<QByteArray>> StorageBucket::download(QString path) const {
  HttpRequestSpec request;
  request.url = objectUrl("", path);
  ApiResult<HttpResponse> response = co_await client_->send(std::move(request));
  if (!response.ok()) co_return response.error();
  if (!response->isSuccess()) co_return storageError(response.value());
  co_return response->body;
}

QCoro::Task<ApiResult<Json>> StorageBucket::list(QString prefix, ListOptions options) const {
  Json body = Json::object();
  // Inside JSON the path is normalised but not percent-encoded; escapes belong to URLs and would
  // here become part of the name.
  body["prefix"] = normaliseObjectPath(prefix).toStdString();
  body["limit"] = options.limit;
  body["offset"] = options.offset;
  body["sortBy"] = {{"column", options.sortColumn.toStdString()}, {"order", options.ascending ? "asc" : "desc"}};
  body["search"] = options.search.toStdString();
  QByteArray url = client_->baseUrl() + "/storage/v1/object/list/" + encodePathSegment(bucket_);
  ApiResult<Json> answer = jsonAnswer(co_await client_->send(jsonRequest("POST", url, body)));
  // Null from a blank body fails this test too, so a successful result holds an array.
  if (answer.ok() && !answer->is_array()) {
    co_return SupabaseError::make(SupabaseError::Kind::decode, QStringLiteral("the listing is not a list"));
  }
  co_return answer;
}

QCoro::Task<ApiResult<Done>> StorageBucket::move(QString from, QString to) const {
  Json body = Json::object();
  body["bucketId"] = bucket_.toStdString();
  body["sourceKey"] = normaliseObjectPath(from).toStdString();
  body["destinationKey"] = normaliseObjectPath(to).toStdString();
  ApiResult<Json> answer =
      jsonAnswer(co_await client_->send(jsonRequest("POST", client_->baseUrl() + "/storage/v1/object/move", body)));
  if (!answer.ok()) co_return answer.error();
  co_return Done{};
}

QCoro::Task<ApiResult<Json>> StorageBucket::remove(QStringList paths) const {
  Json prefixes = Json::array();
  for (const QString& path : paths) prefixes.push_back(normaliseObjectPath(path).toStdString());
  // With nothing to remove, the empty answer is given without a request.
  if (prefixes.empty()) co_return Json::array();
  Json body = Json::object();
  body["prefixes"] = std::move(prefixes);
  QByteArray url = client_->baseUrl() + "/storage/v1/object/" + encodePathSegment(bucket_);
  co_return jsonAnswer(co_await client_->send(jsonRequest("DELETE", url, body)));
}

QCoro::Task<ApiResult<QString>> StorageBucket::createSignedUrl(QString path, int expiresIn) const {
  Json body = Json::object();
  body["expiresIn"] = expiresIn;
  ApiResult<Json> answer = jsonAnswer(co_await client_->send(jsonRequest("POST", objectUrl("sign", path), body)));
  if (!answer.ok()) co_return answer.error();
  const Json& json = answer.value();
  // The order matters: a const lookup of an absent key is undefined behaviour, so the object test
  // and contains come before the lookup.
  if (!json.is_object() || !json.contains("signedURL") || !json["signedURL"].is_string()) {
    co_return SupabaseError::make(SupabaseError::Kind::decode, QStringLiteral("no signedURL in the answer"));
  }
  QString relative = QString::fromStdString(json["signedURL"].get<std::string>());
  // An absolute address is returned unchanged. Otherwise "object/sign/b/a" first gains a leading
  // slash and is then put after the base URL and /storage/v1.
  if (relative.startsWith(QLatin1String("http://")) || relative.startsWith(QLatin1String("https://")))
    co_return relative;
  if (!relative.startsWith(QLatin1Char('/'))) relative.prepend(QLatin1Char('/'));
  co_return QString::fromUtf8(client_->baseUrl()) + QStringLiteral("/storage/v1") + relative;
}

QString StorageBucket::publicUrl(const QString& path) const { return QString::fromUtf8(objectUrl("public", path)); }

}  // namespace kestrio::supabase
