/*
 * Serves the /storage/v1 HTTP routes by keeping bucket and object rows in PostgreSQL and the bytes
 * as files under the data directory. handleStorage() makes one StorageCall per request, whose
 * run() authenticates, connects, parses the body and picks a handler. Handlers query first, as the
 * caller or as service_role, and touch the matching file only after the database has agreed.
 * Uploads, moves, copies and the local sweep leave their transaction open with runAs(..., false)
 * until finish() commits it or rolls it back. Two sweeps outside the request path clear the
 * objects of deleted stores, one on the local disk and one through a project's storage API.
 */
#include "backend/gateway/storage_handler.h"

#include "backend/gateway/outbound_call.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <cstdio>
#include <map>
#include <set>

#include "backend/gateway/jwt.h"
#include "backend/gateway/multipart.h"

namespace kestrio::gateway {

namespace {

// The status goes out twice: as the HTTP status and, turned into a string, as statusCode in the
// body, so 404 also appears there as "404".
HttpResponse storageError(int status, const std::string& code, const std::string& error, const std::string& message) {
  return HttpResponse::json(
      status, Json{{"statusCode", std::to_string(status)}, {"code", code}, {"error", error}, {"message", message}});
}

// Turns a PostgreSQL failure into a storage error by its SQLSTATE. An empty SQLSTATE counts as an
// unreachable database, together with 08006, and gives 503. Only the fallback passes the
// database's own message on to the client.
HttpResponse fromPg(const PgError& e) {
  if (e.sqlstate == "23505") return storageError(409, "KeyAlreadyExists", "Duplicate", "The resource already exists");
  if (e.sqlstate == "42501")
    return storageError(403, "AccessDenied", "Unauthorized", "new row violates row-level security policy");
  // A foreign key violation is read here as an object naming a bucket that does not exist.
  // Deleting a bucket breaks the same key from the other side, so buckets() tests for 23503 itself
  // before it calls this.
  if (e.sqlstate == "23503") return storageError(404, "NoSuchBucket", "Bucket not found", "Bucket not found");
  if (e.sqlstate == "08006" || e.sqlstate.empty())
    return storageError(503, "DatabaseError", "Service Unavailable", "database unavailable");
  return storageError(400, "InvalidRequest", "Bad Request", e.message);
}

// The longest life of a signed link to an object of a private bucket.
constexpr long long kPrivateLinkMaxSeconds = 3600;

// The name becomes one directory name in filePath(), so a slash is refused and so are "." and
// "..", which the character check alone would let through. The cast is needed because std::isalnum
// is undefined for negative char values.
bool validBucket(const std::string& b) {
  if (b.empty() || b.size() > 100 || b == "." || b == "..") return false;
  for (char c : b)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

// The state of one request. It keeps references to the gateway and the request, so it must not
// outlive either. run() fills caller_, conn_ and body_ before it calls a handler, and the handlers
// rely on that without checking again.
class StorageCall {
 public:
  StorageCall(Gateway& gw, const HttpRequest& req) : gw_(gw), req_(req) {}
  HttpResponse run();

 private:
  // Runs one statement that needs no later finish(). With asService it runs as service_role
  // instead of the caller, for lookups that must not depend on the caller's policies.
  bool sql(const std::string& text, const std::vector<PgParam>& params, PgResult* out, PgError* err, bool readOnly,
           bool asService = false);
  // Joins the parts without checking them, giving for example <dataDir>/storage/avatars/u1/me.png.
  // run() puts what comes from the URL through validBucket() and normalizeObjectPath() beforehand,
  // so that the result stays below the storage directory.
  QString filePath(const std::string& bucket, const std::string& path) const {
    return QDir(gw_.config().dataDir).filePath(QString::fromStdString("storage/" + bucket + "/" + path));
  }
  HttpResponse upload(const std::string& bucket, const std::string& path, bool upsert);
  // How a download is authorised: the caller's policies, the bucket being public,
  // or a signed URL already checked.
  enum class Access { Caller, Public, Signed };
  HttpResponse download(const std::string& bucket, const std::string& path, Access access, bool head);
  HttpResponse info(const std::string& bucket, const std::string& path);
  HttpResponse list(const std::string& bucket);
  HttpResponse moveOrCopy(bool copy);
  HttpResponse remove(const std::string& bucket);
  HttpResponse sign(const std::string& bucket, const std::string& path);
  HttpResponse signedDownload(const std::string& bucket, const std::string& path);
  HttpResponse buckets(const std::vector<std::string>& parts);
  // Fills *out and returns true, or fills *err with the response to send and returns false.
  bool bucketInfo(const std::string& bucket, Json* out, HttpResponse* err);

  Gateway& gw_;
  const HttpRequest& req_;
  // Stays at its default on the open routes. Those routes query as service_role, so this value
  // must not be used there.
  Caller caller_;
  // Borrowed from the gateway in run() and not released here.
  PgConn* conn_ = nullptr;
  // The parsed JSON body, or an empty object when there is none, so handlers can call contains()
  // and value() on it directly. It stays empty for uploads, which read req_.body.
  Json body_;
};

bool StorageCall::sql(const std::string& text, const std::vector<PgParam>& params, PgResult* out, PgError* err,
                      bool readOnly, bool asService) {
  Caller service;
  service.role = "service_role";
  service.claims = Json{{"role", "service_role"}};
  service.hadJwt = true;
  std::vector<PgResult> results;
  // The final true sets this apart from the calls that pass false: those leave the transaction
  // open for a finish(), this one does not. A second runAs() with false would therefore be needed
  // to tie a file change to a statement.
  if (!gw_.runAs(*conn_, asService ? service : caller_, req_, readOnly, {{text, params}}, &results, err, true))
    return false;
  // Only one statement was sent, so its rows are in the first result. Callers that need no rows
  // pass a null out.
  if (out && !results.empty()) *out = std::move(results[0]);
  return true;
}

// Expects a path that begins with /storage/v1; that prefix is cut off by its length and not
// compared. The order matters: key and caller are checked before a connection is asked for, and
// the body is parsed before routing.
HttpResponse StorageCall::run() {
  std::string rest = req_.path.substr(std::string("/storage/v1").size());
  // Public and signed downloads are plain links (no key, no caller); everything else
  // needs the project key and a caller.
  bool open = rest.rfind("/object/public/", 0) == 0 || (rest.rfind("/object/sign/", 0) == 0 && req_.method == "GET");
  if (!open) {
    if (auto e = gw_.checkApiKey(req_)) return *e;
    // The gateway's own error response is dropped in favour of one in the storage format, so each
    // failure to resolve the caller looks the same to the client.
    if (auto e = gw_.resolveCaller(req_, &caller_))
      return storageError(403, "InvalidJWT", "Unauthorized", "invalid JWT");
  }
  PgError perr;
  conn_ = gw_.connection(&perr);
  if (!conn_) return fromPg(perr);
  // Only routes that take JSON are parsed. An object upload is also a POST, but its body is the
  // file itself and would fail here.
  if (req_.method == "POST" && !req_.body.isEmpty() &&
      (rest.rfind("/object/list/", 0) == 0 || rest == "/object/move" || rest == "/object/copy" ||
       rest.rfind("/object/sign/", 0) == 0 || rest.rfind("/bucket", 0) == 0)) {
    // The last argument turns parse exceptions off; broken JSON comes back as a discarded value,
    // which the next check refuses along with arrays and plain values.
    body_ = Json::parse(req_.body.constBegin(), req_.body.constEnd(), nullptr, false);
    if (body_.is_discarded() || !body_.is_object())
      return storageError(400, "InvalidRequest", "Bad Request", "body must be a JSON object");
  } else if (req_.method == "DELETE" && !req_.body.isEmpty()) {
    body_ = Json::parse(req_.body.constBegin(), req_.body.constEnd(), nullptr, false);
    if (body_.is_discarded() || !body_.is_object())
      return storageError(400, "InvalidRequest", "Bad Request", "body must be a JSON object");
  }
  // A null value would make value() throw in the handlers, so a request without a body gets an
  // empty object.
  if (body_.is_null()) body_ = Json::object();

  std::vector<std::string> parts;
  {
    // Starts after the leading slash, so "/object/docs/a.txt" gives "object", "docs", "a.txt". The
    // <= keeps an empty last part for a trailing slash: "/object/docs/" gives "object", "docs",
    // "". An empty rest gives no parts at all.
    size_t start = 1;
    while (start <= rest.size()) {
      size_t slash = rest.find('/', start);
      parts.push_back(rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  if (parts.empty()) return storageError(404, "NotFound", "Not Found", "Route not found");
  if (parts[0] == "bucket") return buckets(parts);
  if (parts[0] != "object") return storageError(404, "NotFound", "Not Found", "Route not found");
  // Matches only when nothing follows the word, so "object/move/a.txt" still means the object
  // a.txt in a bucket called move.
  if (parts.size() == 2 && (parts[1] == "move" || parts[1] == "copy") && req_.method == "POST")
    return moveOrCopy(parts[1] == "copy");
  // object/<kind>?/<bucket>/<path...>
  size_t at = 1;
  std::string kind;
  // These words win over bucket names in this position: a bucket called "info" is not reachable as
  // object/info/<path>, since the next part is then taken as the bucket.
  if (parts.size() > 1 && (parts[1] == "public" || parts[1] == "authenticated" || parts[1] == "info" ||
                           parts[1] == "list" || parts[1] == "sign")) {
    kind = parts[1];
    at = 2;
  }
  if (parts.size() <= at) return storageError(404, "NotFound", "Not Found", "Route not found");
  std::string bucket = parts[at];
  if (!validBucket(bucket)) return storageError(400, "InvalidBucketName", "Bad Request", "The bucket name is invalid");
  std::string raw;
  // Puts the object path together again from the parts. Empty parts at the front vanish, so raw
  // never starts with a slash; those further in survive as "a//b" and are folded by
  // normalizeObjectPath().
  for (size_t i = at + 1; i < parts.size(); ++i) raw += (raw.empty() ? "" : "/") + parts[i];
  if (kind == "list") return list(bucket);
  // A DELETE that names only the bucket is the bulk form, whose object names come in the body. It
  // must be caught before the empty path is refused as an invalid key.
  if (kind.empty() && req_.method == "DELETE" && raw.empty()) return remove(bucket);
  if (kind == "sign" && raw.empty())
    return storageError(400, "InvalidRequest", "Bad Request", "batch signing is not supported");
  std::string path = normalizeObjectPath(raw);
  if (path.empty()) return storageError(400, "InvalidKey", "Bad Request", "Invalid key: " + raw);
  // From here on path is in normal form. Signing and checking a link both build "bucket/path" from
  // it, so differences such as a doubled slash do not break the comparison.
  if (kind == "sign") return req_.method == "GET" ? signedDownload(bucket, path) : sign(bucket, path);
  if (kind == "public") return download(bucket, path, Access::Public, req_.method == "HEAD");
  if (kind == "info") return info(bucket, path);
  // POST creates and fails on an existing name unless the x-upsert header says "true" in any
  // letter case, while PUT replaces in every case.
  if (req_.method == "POST")
    return upload(bucket, path, QByteArray::fromStdString(req_.header("x-upsert")).toLower() == "true");
  if (req_.method == "PUT") return upload(bucket, path, true);
  if (req_.method == "GET" || req_.method == "HEAD")
    return download(bucket, path, Access::Caller, req_.method == "HEAD");
  if (req_.method == "DELETE") {
    // Rewrites a single delete as a bulk delete of one name, replacing whatever body was sent, so
    // remove() has one way of working. It normalizes the name a second time, which changes
    // nothing.
    body_ = Json{{"prefixes", Json::array({path})}};
    return remove(bucket);
  }
  return storageError(405, "InvalidRequest", "Method Not Allowed", "method not allowed");
}

// Reads as service_role, so a bucket's limits apply, and a missing bucket is told apart, even
// where the caller's policies hide the bucket row.
bool StorageCall::bucketInfo(const std::string& bucket, Json* out, HttpResponse* err) {
  PgResult r;
  PgError perr;
  if (!sql("SELECT json_build_object('id', id, 'public', public, 'file_size_limit', file_size_limit, "
           "'allowed_mime_types', allowed_mime_types)::text FROM storage.buckets WHERE id = $1",
           {bucket}, &r, &perr, true, true)) {
    *err = fromPg(perr);
    return false;
  }
  if (r.rows() == 0) {
    *err = storageError(404, "NoSuchBucket", "Bucket not found", "Bucket not found");
    return false;
  }
  *out = Json::parse(r.text(0, 0));
  return true;
}

// Works in a fixed order: find the bytes and their type, check the bucket's limits, write the row
// as the caller, write the file, commit. A refusal by policy or a duplicate name thus ends the
// request before anything on disk changes.
HttpResponse StorageCall::upload(const std::string& bucket, const std::string& path, bool upsert) {
  // The bytes to store: the raw body, or the file part of a form upload (the form
  // then carries the cache time as a field).
  QByteArray bytes = req_.body;
  std::string mime = req_.header("content-type");
  std::string cacheControl = req_.header("cache-control");
  std::string boundary = multipartBoundary(mime);
  if (!boundary.empty()) {
    std::vector<MultipartPart> parts;
    std::string why;
    if (!parseMultipart(req_.body, boundary, &parts, &why))
      return storageError(400, "InvalidRequest", "Bad Request", "Malformed multipart body: " + why);
    const MultipartPart* file = nullptr;
    for (const MultipartPart& p : parts) {
      // The first file part is stored and later ones are ignored. For cacheControl the last field
      // that isn't empty wins, and "600" becomes "max-age=600", in place of the request's own
      // header.
      if (p.isFile && !file) file = &p;
      if (!p.isFile && p.name == "cacheControl" && !p.data.isEmpty()) cacheControl = "max-age=" + p.data.toStdString();
    }
    if (!file) return storageError(400, "InvalidRequest", "Bad Request", "No file was found in the form");
    // Taken over here because file points into parts, which ends with this block.
    bytes = file->data;
    // A form part without a type is text, as the form standard says.
    mime = file->contentType.empty() ? "text/plain" : file->contentType;
  } else if (QByteArray::fromStdString(mime).toLower().startsWith("multipart/")) {
    return storageError(400, "InvalidRequest", "Bad Request", "Malformed multipart body: missing boundary");
  }
  Json b;
  HttpResponse err;
  if (!bucketInfo(bucket, &b, &err)) return err;
  // A null limit means no limit, and a file of exactly the limit is accepted.
  if (b["file_size_limit"].is_number() && bytes.size() > b["file_size_limit"].get<long long>())
    return storageError(413, "EntityTooLarge", "Payload too large", "The object exceeded the maximum allowed size");
  // Set before the type check, so a raw upload without a type is measured against the allowed list
  // as application/octet-stream.
  if (mime.empty()) mime = "application/octet-stream";
  // A missing or empty list allows each type. An entry matches as a prefix, so "text/plain" also
  // lets "text/plain; charset=utf-8" through. The comparison is case-sensitive.
  if (b["allowed_mime_types"].is_array() && !b["allowed_mime_types"].empty()) {
    bool allowed = false;
    for (const Json& m : b["allowed_mime_types"])
      if (m.is_string() && mime.rfind(m.get<std::string>(), 0) == 0) allowed = true;
    if (!allowed)
      return storageError(415, "InvalidMimeType", "invalid_mime_type", "mime type " + mime + " is not supported");
  }
  // download() and info() answer from this record and don't inspect the file, so the size and type
  // kept here are what clients see. The tag is the first 32 hex digits of the SHA-256 in quotes,
  // so equal bytes get an equal tag.
  Json meta = {{"size", bytes.size()},
               {"mimetype", mime},
               {"cacheControl", cacheControl.empty() ? "max-age=3600" : cacheControl},
               {"eTag", "\"" + sha256Hex(bytes).left(32).toStdString() + "\""},
               {"lastModified", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}};
  std::string text = "INSERT INTO storage.objects (bucket_id, name, metadata) VALUES ($1, $2, $3::jsonb)";
  // Without this clause an existing name raises 23505, which fromPg() reports as 409. With it the
  // row is kept, and its id and created_at with it, while the owner becomes whoever uploads now.
  if (upsert)
    text +=
        " ON CONFLICT (bucket_id, name) DO UPDATE SET metadata = EXCLUDED.metadata, updated_at = now(), owner = "
        "auth.uid()";
  text += " RETURNING id::text";
  std::vector<PgResult> results;
  PgError perr;
  // Leaves the transaction open: the row is checked and written, but counts only once the file is
  // in place.
  if (!gw_.runAs(*conn_, caller_, req_, false, {{text, {bucket, path, meta.dump()}}}, &results, &perr, false))
    return fromPg(perr);
  QString file = filePath(bucket, path);
  QDir().mkpath(QFileInfo(file).absolutePath());
  // QSaveFile writes to a temporary file and puts it under the real name in commit(), so a write
  // that breaks off leaves an earlier version of the object as it was.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    // Rolls the row back, so no row describes bytes that were not stored.
    gw_.finish(*conn_, false, &perr);
    return storageError(500, "InternalError", "Internal Server Error", "could not store the object");
  }
  if (!gw_.finish(*conn_, true, &perr)) return fromPg(perr);
  return HttpResponse::json(200, Json{{"Id", results[0].text(0, 0)}, {"Key", bucket + "/" + path}});
}

// The access value chooses the query: Caller runs under the caller's policies, while Signed and
// Public run as service_role. The latter two need their own ground for access, the token checked
// in signedDownload() or the b.public condition in the join.
HttpResponse StorageCall::download(const std::string& bucket, const std::string& path, Access access, bool head) {
  PgResult r;
  PgError perr;
  if (access != Access::Public) {
    if (!sql("SELECT metadata::text FROM storage.objects WHERE bucket_id = $1 AND name = $2", {bucket, path}, &r, &perr,
             true, access == Access::Signed))
      return fromPg(perr);
  } else {
    if (!sql("SELECT o.metadata::text FROM storage.objects o JOIN storage.buckets b ON b.id = o.bucket_id "
             "WHERE o.bucket_id = $1 AND o.name = $2 AND b.public",
             {bucket, path}, &r, &perr, true, true))
      return fromPg(perr);
  }
  // A private object the caller may not see is reported as missing.
  if (r.rows() == 0) return storageError(404, "NoSuchKey", "not_found", "Object not found");
  // Parsed without exceptions. Null or broken metadata then fails the is_object() tests below and
  // the object goes out as application/octet-stream.
  Json meta = Json::parse(r.text(0, 0), nullptr, false);
  QFile f(filePath(bucket, path));
  if (!f.open(QIODevice::ReadOnly)) return storageError(404, "NoSuchKey", "not_found", "Object not found");
  HttpResponse resp;
  resp.status = 200;
  if (!head) resp.body = f.readAll();
  std::string mime = meta.is_object() && meta.contains("mimetype") && meta["mimetype"].is_string()
                         ? meta["mimetype"].get<std::string>()
                         : "application/octet-stream";
  resp.setHeader("Content-Type", mime);
  if (meta.is_object() && meta.contains("eTag") && meta["eTag"].is_string()) resp.setHeader("ETag", meta["eTag"]);
  // "?download=x.pdf" names the saved file; a bare "?download" uses the last path segment,
  // "me.png" for "u1/me.png".
  if (req_.hasQuery("download")) {
    std::string name = req_.queryValue("download");
    if (name.empty()) name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // A quote would end the filename early and a line break would end the header, so these
    // characters are dropped from the name.
    std::string safe;
    for (char c : name)
      if (c != '"' && c != '\r' && c != '\n') safe += c;
    resp.setHeader("Content-Disposition", "attachment; filename=\"" + safe + "\"");
  }
  return resp;
}

// Runs as the caller, so a row hidden by policy gives the same 404 as a missing one. The JSON is
// built in SQL and passed on as text.
HttpResponse StorageCall::info(const std::string& bucket, const std::string& path) {
  PgResult r;
  PgError perr;
  if (!sql("SELECT json_build_object('id', id, 'name', name, 'bucket_id', bucket_id, 'owner', owner, 'version', "
           "version, "
           "'size', (metadata->>'size')::bigint, 'content_type', metadata->>'mimetype', 'cache_control', "
           "metadata->>'cacheControl', 'etag', metadata->>'eTag', 'metadata', user_metadata, 'created_at', created_at, "
           "'updated_at', updated_at, 'last_accessed_at', last_accessed_at)::text "
           "FROM storage.objects WHERE bucket_id = $1 AND name = $2",
           {bucket, path}, &r, &perr, true))
    return fromPg(perr);
  if (r.rows() == 0) return storageError(404, "NoSuchKey", "not_found", "Object not found");
  return HttpResponse::jsonText(200, r.text(0, 0));
}

// Presents flat object names as one directory level. All names under the prefix are fetched and
// folded first and paged afterwards, because limit and offset count folded entries and not rows; a
// large prefix therefore costs its full size on each page.
HttpResponse StorageCall::list(const std::string& bucket) {
  if (!body_.contains("prefix") || !body_["prefix"].is_string())
    return storageError(400, "InvalidRequest", "Bad Request", "body must have required property 'prefix'");
  std::string prefix = body_["prefix"];
  while (!prefix.empty() && prefix.front() == '/') prefix.erase(0, 1);
  // The closing slash keeps "docs" from matching "docs2/a.txt". An empty prefix stays empty and
  // lists the top of the bucket.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  long long limit = body_.value("limit", 100LL);
  long long offset = body_.value("offset", 0LL);
  std::string search = body_.value("search", std::string());
  bool desc =
      body_.contains("sortBy") && body_["sortBy"].is_object() && body_["sortBy"].value("order", "asc") == "desc";
  PgResult r;
  PgError perr;
  if (!sql("SELECT coalesce(json_agg(json_build_object('name', name, 'id', id, 'bucket_id', bucket_id, 'owner', owner, "
           "'updated_at', updated_at, 'created_at', created_at, 'last_accessed_at', last_accessed_at, 'metadata', "
           "metadata, "
           "'user_metadata', user_metadata) ORDER BY name), '[]')::text "
           "FROM storage.objects WHERE bucket_id = $1 AND starts_with(name, $2)",
           {bucket, prefix}, &r, &perr, true))
    return fromPg(perr);
  Json rows = Json::parse(r.text(0, 0));
  // Direct children as files, deeper ones folded into one folder entry each.
  std::vector<Json> entries;
  std::vector<std::string> folders;
  for (Json& row : rows) {
    // With prefix "a/", the rows a/x.txt, a/b/1 and a/b/2 leave "x.txt", "b/1" and "b/2", which
    // become the file x.txt and a single folder b.
    std::string rest = row["name"].get<std::string>().substr(prefix.size());
    size_t slash = rest.find('/');
    std::string name = slash == std::string::npos ? rest : rest.substr(0, slash);
    // The search text is compared with the start of the folded name, so it finds folders and files
    // of this level but nothing deeper inside a folder.
    if (!search.empty() && name.rfind(search, 0) != 0) continue;
    if (slash == std::string::npos) {
      row["name"] = name;
      entries.push_back(row);
    } else if (std::find(folders.begin(), folders.end(), name) == folders.end()) {
      folders.push_back(name);
      // The null id is what tells a folder from a file in the answer.
      entries.push_back(Json{{"name", name},
                             {"id", nullptr},
                             {"updated_at", nullptr},
                             {"created_at", nullptr},
                             {"last_accessed_at", nullptr},
                             {"metadata", nullptr}});
    }
  }
  // Sorts by bytes, in place of the database's own ordering, so files and folders mix by name
  // alone.
  std::stable_sort(entries.begin(), entries.end(), [desc](const Json& a, const Json& b) {
    return desc ? a["name"].get<std::string>() > b["name"].get<std::string>()
                : a["name"].get<std::string>() < b["name"].get<std::string>();
  });
  Json out = Json::array();
  // A negative offset counts as 0, and a limit of 0 or less gives an empty list.
  for (long long i = std::max(0LL, offset); i < static_cast<long long>(entries.size()) && (long long)out.size() < limit;
       ++i)
    out.push_back(entries[i]);
  return HttpResponse::json(200, out);
}

// Changes the row first and the file second, in one open transaction, so the caller's policies and
// the unique name are tested before the disk is touched. An occupied destination name comes back
// from the database as 409.
HttpResponse StorageCall::moveOrCopy(bool copy) {
  std::string bucket = body_.value("bucketId", std::string());
  // Without a destinationBucket the object stays in its own bucket.
  std::string destBucket = body_.value("destinationBucket", bucket);
  std::string src = normalizeObjectPath(body_.value("sourceKey", std::string()));
  std::string dst = normalizeObjectPath(body_.value("destinationKey", std::string()));
  if (!validBucket(bucket) || !validBucket(destBucket) || src.empty() || dst.empty())
    return storageError(400, "InvalidKey", "Bad Request", "Invalid source or destination");
  std::string text = copy ? "INSERT INTO storage.objects (bucket_id, name, metadata, user_metadata) SELECT $3, $4, "
                            "metadata, user_metadata "
                            "FROM storage.objects WHERE bucket_id = $1 AND name = $2 RETURNING id::text"
                          : "UPDATE storage.objects SET bucket_id = $3, name = $4, updated_at = now() WHERE bucket_id "
                            "= $1 AND name = $2 "
                            "RETURNING id::text";
  std::vector<PgResult> results;
  PgError perr;
  if (!gw_.runAs(*conn_, caller_, req_, false, {{text, {bucket, src, destBucket, dst}}}, &results, &perr, false))
    return fromPg(perr);
  // No row means the source is missing or not visible to the caller. The transaction is still open
  // here and has to be ended before returning.
  if (results[0].rows() == 0) {
    gw_.finish(*conn_, false, &perr);
    return storageError(404, "NoSuchKey", "not_found", "Object not found");
  }
  QString from = filePath(bucket, src), to = filePath(destBucket, dst);
  QDir().mkpath(QFileInfo(to).absolutePath());
  QFile::remove(to);
  bool ok = copy ? QFile::copy(from, to) : QFile::rename(from, to);
  if (!ok) {
    gw_.finish(*conn_, false, &perr);
    return storageError(500, "InternalError", "Internal Server Error", "could not move the object");
  }
  if (!gw_.finish(*conn_, true, &perr)) return fromPg(perr);
  if (copy) return HttpResponse::json(200, Json{{"Id", results[0].text(0, 0)}, {"Key", destBucket + "/" + dst}});
  return HttpResponse::json(
      200, Json{{"message", "Successfully moved"}, {"Id", results[0].text(0, 0)}, {"Key", destBucket + "/" + dst}});
}

// Deletes the rows as the caller and then only the files whose rows were in fact deleted. Names
// that are missing or withheld by policy are left out of the answer without an error.
HttpResponse StorageCall::remove(const std::string& bucket) {
  if (!body_.contains("prefixes") || !body_["prefixes"].is_array() || body_["prefixes"].empty())
    return storageError(400, "InvalidRequest", "Bad Request", "body must have required property 'prefixes'");
  std::vector<std::string> names;
  for (const Json& p : body_["prefixes"]) {
    if (!p.is_string()) continue;
    std::string n = normalizeObjectPath(p.get<std::string>());
    // Entries that aren't strings or don't normalize are skipped. If none is left, the array is
    // "{}", which matches no row, and the answer is an empty list.
    if (!n.empty()) names.push_back(n);
  }
  // Builds a PostgreSQL array literal to be sent as one parameter. Each name is quoted, so commas
  // and braces in it are plain text, and quotes and backslashes are escaped: a"b and c,d become
  // {"a\"b","c,d"}.
  std::string arr = "{";
  for (size_t i = 0; i < names.size(); ++i) {
    arr += i ? "," : "";
    arr += '"';
    for (char c : names[i]) {
      if (c == '"' || c == '\\') arr += '\\';
      arr += c;
    }
    arr += '"';
  }
  arr += "}";
  PgResult r;
  PgError perr;
  if (!sql("WITH d AS (DELETE FROM storage.objects WHERE bucket_id = $1 AND name = ANY($2::text[]) RETURNING *) "
           "SELECT coalesce(json_agg(json_build_object('name', name, 'id', id, 'bucket_id', bucket_id, 'owner', owner, "
           "'metadata', metadata, 'created_at', created_at, 'updated_at', updated_at)), '[]')::text FROM d",
           {bucket, arr}, &r, &perr, false))
    return fromPg(perr);
  Json deleted = Json::parse(r.text(0, 0));
  // Uses the names the DELETE returned, not those requested, so an object that kept its row keeps
  // its file.
  for (const Json& d : deleted) QFile::remove(filePath(bucket, d["name"].get<std::string>()));
  return HttpResponse::json(200, deleted);
}

// Makes a link that works without a key until it expires. The caller's right to read is tested
// here, once, because signedDownload() later reads as service_role.
HttpResponse StorageCall::sign(const std::string& bucket, const std::string& path) {
  const Json& given = body_.contains("expiresIn") ? body_["expiresIn"] : Json();
  // Only a JSON integer counts: "600" as a string, 600.5 or a missing value becomes 0 and is
  // refused by the next line.
  long long expiresIn = given.is_number_integer() ? given.get<long long>() : 0;
  if (expiresIn <= 0) return storageError(400, "InvalidRequest", "Bad Request", "expiresIn must be positive");
  Json b;
  HttpResponse err;
  if (!bucketInfo(bucket, &b, &err)) return err;
  // A link outlives every later change of who may read the object: a private bucket's
  // links last an hour at most, so a member taken off a store loses its files soon.
  if (!b.value("public", false) && expiresIn > kPrivateLinkMaxSeconds)
    return storageError(
        400, "InvalidRequest", "Bad Request",
        "expiresIn must be at most " + std::to_string(kPrivateLinkMaxSeconds) + " seconds for a private bucket");
  PgResult r;
  PgError perr;
  // Run as the caller, so nobody gets a link to an object they can't read themselves.
  if (!sql("SELECT 1 FROM storage.objects WHERE bucket_id = $1 AND name = $2", {bucket, path}, &r, &perr, true))
    return fromPg(perr);
  if (r.rows() == 0) return storageError(404, "NoSuchKey", "not_found", "Object not found");
  qint64 now = QDateTime::currentSecsSinceEpoch();
  // The url claim ties the token to one object. With expiresIn 600 and iat 1000, exp is 1600.
  Json claims = {{"url", bucket + "/" + path}, {"iat", now}, {"exp", now + expiresIn}};
  std::string token = signJwt(claims, gw_.jwtSecret()).toStdString();
  std::string encoded = QUrl::toPercentEncoding(QString::fromStdString(bucket + "/" + path), "/").toStdString();
  // The address is relative to /storage/v1, the prefix run() cuts off. Slashes stay as they are,
  // while "a b.png" turns into "a%20b.png".
  return HttpResponse::json(200, Json{{"signedURL", "/object/sign/" + encoded + "?token=" + token}});
}

HttpResponse StorageCall::signedDownload(const std::string& bucket, const std::string& path) {
  std::string why;
  Json claims = gw_.verifyToken(req_.queryValue("token"), &why);
  // A valid signature isn't enough: the token must also name this very object, or a link to one
  // file would open the others. Tokens without a url claim are refused too.
  if (claims.is_null() || !claims.contains("url") || claims["url"] != bucket + "/" + path)
    return storageError(400, "InvalidSignature", "InvalidSignature", "The signature is invalid or has expired");
  return download(bucket, path, Access::Signed, req_.method == "HEAD");
}

// Handles listing, creating, reading, changing, deleting and emptying buckets, chosen by the
// number of path parts and the method. Each statement runs as the caller, so policies decide which
// buckets can be seen or changed.
HttpResponse StorageCall::buckets(const std::vector<std::string>& parts) {
  PgResult r;
  PgError perr;
  const char* bucketJson =
      "json_build_object('id', id, 'name', name, 'owner', owner, 'public', public, 'file_size_limit', file_size_limit, "
      "'allowed_mime_types', allowed_mime_types, 'created_at', created_at, 'updated_at', updated_at)";
  if (parts.size() == 1 && req_.method == "GET") {
    if (!sql(std::string("SELECT coalesce(json_agg(") + bucketJson + " ORDER BY id), '[]')::text FROM storage.buckets",
             {}, &r, &perr, true))
      return fromPg(perr);
    return HttpResponse::jsonText(200, r.text(0, 0));
  }
  if (parts.size() == 1 && req_.method == "POST") {
    // The id is taken from "id", or from "name" if there is none. The id is the part that is
    // validated, since it names the directory.
    std::string id = body_.value("id", body_.value("name", std::string()));
    if (!validBucket(id)) return storageError(400, "InvalidBucketName", "Bad Request", "The bucket name is invalid");
    // An absent or non-numeric limit is sent as SQL NULL, which upload() treats as no limit.
    PgParam limit = body_.contains("file_size_limit") && body_["file_size_limit"].is_number()
                        ? PgParam(std::to_string(body_["file_size_limit"].get<long long>()))
                        : std::nullopt;
    if (!sql("INSERT INTO storage.buckets (id, name, public, file_size_limit, owner) VALUES ($1, $2, $3::boolean, "
             "$4::bigint, auth.uid())",
             {id, body_.value("name", id), body_.value("public", false) ? "true" : "false", limit}, nullptr, &perr,
             false))
      return fromPg(perr);
    return HttpResponse::json(200, Json{{"name", id}});
  }
  if (parts.size() < 2 || !validBucket(parts[1])) return storageError(404, "NotFound", "Not Found", "Route not found");
  std::string id = parts[1];
  if (parts.size() == 2 && req_.method == "GET") {
    if (!sql(std::string("SELECT ") + bucketJson + "::text FROM storage.buckets WHERE id = $1", {id}, &r, &perr, true))
      return fromPg(perr);
    if (r.rows() == 0) return storageError(404, "NoSuchBucket", "Bucket not found", "Bucket not found");
    return HttpResponse::jsonText(200, r.text(0, 0));
  }
  if (parts.size() == 2 && req_.method == "PUT") {
    if (!sql("UPDATE storage.buckets SET public = coalesce($2::boolean, public), updated_at = now() WHERE id = $1 "
             "RETURNING id",
             {id, body_.contains("public") ? PgParam(body_["public"].get<bool>() ? "true" : "false") : std::nullopt},
             &r, &perr, false))
      return fromPg(perr);
    if (r.rows() == 0) return storageError(404, "NoSuchBucket", "Bucket not found", "Bucket not found");
    return HttpResponse::json(200, Json{{"message", "Successfully updated"}});
  }
  if (parts.size() == 2 && req_.method == "DELETE") {
    // RETURNING makes it visible whether a row was deleted: a bucket that is missing or hidden by
    // policy raises no error and just returns no rows.
    if (!sql("DELETE FROM storage.buckets WHERE id = $1 RETURNING id", {id}, &r, &perr, false)) {
      // Objects still refer to the bucket. fromPg() would call this a missing bucket, so it is
      // answered here first.
      if (perr.sqlstate == "23503")
        return storageError(409, "InvalidRequest", "Bucket not empty", "The bucket you tried to delete is not empty");
      return fromPg(perr);
    }
    if (r.rows() == 0) return storageError(404, "NoSuchBucket", "Bucket not found", "Bucket not found");
    return HttpResponse::json(200, Json{{"message", "Successfully deleted"}});
  }
  if (parts.size() == 3 && parts[2] == "empty" && req_.method == "POST") {
    // Only the names of deleted rows come back, so objects the caller may not delete keep both row
    // and file.
    if (!sql("WITH d AS (DELETE FROM storage.objects WHERE bucket_id = $1 RETURNING name) "
             "SELECT coalesce(json_agg(name), '[]')::text FROM d",
             {id}, &r, &perr, false))
      return fromPg(perr);
    for (const Json& n : Json::parse(r.text(0, 0))) QFile::remove(filePath(id, n.get<std::string>()));
    return HttpResponse::json(200, Json{{"message", "Successfully emptied"}});
  }
  return storageError(404, "NotFound", "Not Found", "Route not found");
}

}  // namespace

// Returns the path in normal form, or an empty string if it is refused. "a//b/" becomes "a/b";
// "/a", "a/../b" and paths over 1024 bytes are refused. A result put through again comes out the
// same, so repeated calls do no harm.
std::string normalizeObjectPath(const std::string& path) {
  if (path.empty() || path.size() > 1024 || path[0] == '/') return {};
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Refused and not resolved: "." and ".." would have a meaning in the file system, where a path
    // becomes a real file name.
    if (seg == "." || seg == "..") return {};
    // The cast lets UTF-8 bytes from 0x80 up pass; where char is signed they would be negative and
    // count as control characters.
    for (char c : seg)
      if (c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return {};
    if (!seg.empty()) out += (out.empty() ? "" : "/") + seg;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

// Clears up to 50 queued stores per call on the local disk. Returns false with *error set if the
// database fails; otherwise *removed holds the number of objects whose file was to go, whether or
// not the file was still there.
bool sweepDeletedStoreObjects(Gateway& gw, int* removed, std::string* error) {
  *removed = 0;
  PgError perr;
  PgConn* conn = gw.connection(&perr);
  if (!conn) {
    *error = perr.message;
    return false;
  }
  // No client is behind this work, so it builds the service_role caller and a request of its own
  // to satisfy runAs().
  Caller service;
  service.role = "service_role";
  service.claims = Json{{"role", "service_role"}};
  service.hadJwt = true;
  HttpRequest req;
  req.method = "POST";
  req.path = "/storage/v1/deleted-stores";
  // A batch of queued stores, their objects and their queue rows go in one statement;
  // the bytes go before the commit, so a failed commit leaves the queue to try again.
  const std::string sql =
      "WITH q AS (SELECT store_id, store_id::text AS id FROM app_public.store_storage_deletions "
      "           ORDER BY deleted_at LIMIT 50 FOR UPDATE SKIP LOCKED), "
      "o AS (DELETE FROM storage.objects o USING q "
      "      WHERE starts_with(o.name, q.id || '/') OR starts_with(o.name, 'stores/' || q.id || '/') "
      "      RETURNING o.bucket_id, o.name), "
      "d AS (DELETE FROM app_public.store_storage_deletions x USING q WHERE x.store_id = q.store_id "
      "      RETURNING x.store_id) "
      "SELECT coalesce((SELECT json_agg(json_build_object('bucket', bucket_id, 'name', name)) FROM o), '[]')::text, "
      "       (SELECT count(*) FROM d)::text";
  // SKIP LOCKED lets sweeps running at the same time take different stores instead of waiting. The
  // slash after the id keeps the match to whole directories, in both layouts, "<id>/..." and
  // "stores/<id>/...".
  std::vector<PgResult> results;
  if (!gw.runAs(*conn, service, req, false, {{sql, {}}}, &results, &perr, false)) {
    *error = perr.message;
    return false;
  }
  const Json objects = Json::parse(results[0].text(0, 0), nullptr, false);
  const QDir root(QDir(gw.config().dataDir).filePath(QStringLiteral("storage")));
  if (objects.is_array())
    for (const Json& o : objects) {
      const std::string bucket = o.value("bucket", std::string());
      const std::string name = normalizeObjectPath(o.value("name", std::string()));
      // The names come from rows, so they pass the same checks as names from a URL before they
      // become a file path.
      if (!validBucket(bucket) || name.empty()) continue;
      // After a failed commit the next sweep meets files that are already gone. Removing a missing
      // file just returns false, which is ignored, so the repeat can go through.
      QFile::remove(root.filePath(QString::fromStdString(bucket + "/" + name)));
      ++*removed;
    }
  if (!gw.finish(*conn, true, &perr)) {
    *error = perr.message;
    return false;
  }
  return true;
}

// Clears a store over several calls: one asks the project to delete its objects, and a later one,
// finding none left, takes the store off the queue. It returns without waiting for the replies, so
// true means only that the requests were sent. The net manager and an event loop must live on for
// them.
bool sweepDeletedStoresThroughProject(Gateway& gw, QNetworkAccessManager& net, std::string* error) {
  PgError perr;
  PgConn* conn = gw.connection(&perr);
  PgResult r;
  // The queued stores with the objects left of each, read as the service role the
  // connection works as.
  if (!conn || !conn->exec("SELECT q.store_id::text, o.bucket_id, o.name "
                           "FROM (SELECT store_id FROM app_public.store_storage_deletions ORDER BY deleted_at LIMIT 50) q "
                           "LEFT JOIN storage.objects o ON starts_with(o.name, q.store_id::text || '/') "
                           "  OR starts_with(o.name, 'stores/' || q.store_id::text || '/')",
                           {}, &r, &perr)) {
    *error = perr.message;
    return false;
  }
  std::set<std::string> emptied;
  std::map<std::string, std::vector<std::string>> byBucket;
  for (int i = 0; i < r.rows(); ++i) {
    // The left join gives a store without objects a single row with a null bucket, so a store
    // lands either here or in byBucket, not in both. If A has two objects and B none, B leaves the
    // queue now and A's two names are sent off.
    if (r.isNull(i, 1)) {
      emptied.insert(r.text(i, 0));
      continue;
    }
    byBucket[r.text(i, 1)].push_back(r.text(i, 2));
  }
  for (const std::string& store : emptied)
    if (!conn->exec("DELETE FROM app_public.store_storage_deletions WHERE store_id = $1::uuid", {store}, nullptr,
                    &perr)) {
      *error = perr.message;
      return false;
    }
  for (const auto& [bucket, names] : byBucket) {
    if (!validBucket(bucket)) continue;
    QNetworkRequest request = projectObjectRequest(gw, bucket);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply =
        net.sendCustomRequest(request, "DELETE", QByteArray::fromStdString(Json{{"prefixes", names}}.dump()));
    // A failure is only logged: the store's queue row is still there, so a later sweep tries
    // again. The reply is freed with deleteLater() because this handler runs inside the reply's
    // own signal.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply]() {
      if (reply->error() != QNetworkReply::NoError)
        std::fprintf(stderr, "kestrio-backend: the project's storage kept a deleted store's files: %s\n",
                     qPrintable(reply->errorString()));
      reply->deleteLater();
    });
  }
  return true;
}

// Without a name the address is that of the bucket, which takes the bulk DELETE; with one it is a
// single object, percent-encoded except for its slashes.
QNetworkRequest projectObjectRequest(Gateway& gw, const std::string& bucket, const std::string& name) {
  QString url = gw.config().projectUrl + "/storage/v1/object/" + QString::fromStdString(bucket);
  if (!name.empty()) url += "/" + QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(name), "/"));
  // The braces matter: with round brackets this line would declare a function.
  QNetworkRequest request{QUrl(url)};
  const QByteArray key = projectKey("service_role", gw.jwtSecret());
  // The same service_role key serves as project key and as bearer token, the two things run() also
  // asks of a request that isn't open.
  request.setRawHeader("apikey", key);
  request.setRawHeader("Authorization", "Bearer " + key);
  // In milliseconds, so a transfer that stalls for ten seconds is aborted.
  request.setTransferTimeout(10000);
  return request;
}

// Sends one object to the project's storage and waits for the outcome. On failure *error, which
// must not be null, gets the error text and the first 200 bytes of the answer.
bool putProjectObject(Gateway& gw, const std::string& bucket, const std::string& name, const QByteArray& bytes,
                      const QString& contentType, std::string* error) {
  if (gw.config().projectUrl.isEmpty()) {
    *error = "no project address (KESTRIO_PROJECT_URL) is set up";
    return false;
  }
  QNetworkRequest request = projectObjectRequest(gw, bucket, name);
  request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  const OutboundReply got = callOutside("POST", request, bytes);
  if (!got.networkError) return true;
  *error = got.errorText.toStdString() + ": " + got.body.left(200).toStdString();
  return false;
}

// A fresh StorageCall for each request keeps the caller, body and connection of one request out of
// the next.
HttpResponse handleStorage(Gateway& gw, const HttpRequest& req) {
  StorageCall call(gw, req);
  return call.run();
}

}  // namespace kestrio::gateway
