#include "backend/gateway/guest_site.h"

#include <QCryptographicHash>
#include <QUrl>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "backend/gateway/jwt.h"
#include "backend/gateway/pg.h"
#include "backend/gateway/outbound_call.h"
#include "backend/gateway/storage_handler.h"

namespace kestrio::gateway {

namespace {

bool underPrefix(const std::string& path, const std::string& prefix) {
  return path == prefix || (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
                            path[prefix.size()] == '/');
}

std::string contentTypeOf(const QString& name) {
  if (name.endsWith(".js") || name.endsWith(".mjs")) return "text/javascript; charset=utf-8";
  if (name.endsWith(".css")) return "text/css; charset=utf-8";
  if (name.endsWith(".json")) return "application/json";
  if (name.endsWith(".svg")) return "image/svg+xml";
  if (name.endsWith(".png")) return "image/png";
  if (name.endsWith(".webp")) return "image/webp";
  if (name.endsWith(".woff2")) return "font/woff2";
  return "application/octet-stream";
}

void secureHeaders(HttpResponse& r) {
  r.setHeader("Content-Security-Policy", kGuestSiteCsp);
  r.setHeader("X-Content-Type-Options", "nosniff");
  r.setHeader("Referrer-Policy", "no-referrer");
  r.setHeader("X-Frame-Options", "DENY");
}

HttpResponse notBuilt() {
  HttpResponse r = HttpResponse::empty(503);
  r.body = "The guest site is not built: build the target kestrio_guest_site.\n";
  r.setHeader("Content-Type", "text/plain; charset=utf-8");
  r.setHeader("Cache-Control", "no-store");
  return r;
}

bool safeFileName(const QString& name) {
  static const QRegularExpression safeName("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,199}$");
  return safeName.match(name).hasMatch() && !name.contains("..");
}

// True when the client's If-None-Match names the tag (weakly compared, as for a GET).
bool matchesTag(const std::string& ifNoneMatch, const std::string& tag) {
  const auto opaque = [](QString t) {
    t = t.trimmed();
    if (t.startsWith("W/")) t = t.mid(2);
    return t;
  };
  for (const QString& entry : QString::fromStdString(ifNoneMatch).split(',', Qt::SkipEmptyParts)) {
    const QString t = entry.trimmed();
    if (t == "*" || opaque(t) == opaque(QString::fromStdString(tag))) return true;
  }
  return false;
}

// The build's compressed copies beside an asset, best first: what the client accepts and
// the build left.
struct Coding {
  const char* name;
  const char* suffix;
};
constexpr Coding kCodings[] = {{"br", ".br"}, {"gzip", ".gz"}};

}  // namespace

std::string receiptObjectOf(const std::string& path) {
  static const std::string prefix = "/receipt/";
  if (path.rfind(prefix, 0) != 0) return {};
  const QString rest = QString::fromStdString(path.substr(prefix.size()));
  const QStringList parts = rest.split('/');
  if (parts.size() != 2) return {};
  static const QRegularExpression uuid("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
  if (!uuid.match(parts[0]).hasMatch() || !safeFileName(parts[1]) || !parts[1].endsWith(".pdf")) return {};
  return rest.toStdString();
}

HttpResponse serveReceipt(Gateway& gw, const HttpRequest& req) {
  const HttpResponse missing = HttpResponse::json(404, Json{{"message", "Not found"}});
  const std::string name = receiptObjectOf(req.path);
  if (name.empty()) return missing;
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return HttpResponse::json(503, Json{{"message", "The receipt cannot be read now"}});
  // The link is the guest's only key: it opens the one PDF it names while the e-mail's
  // "expires in 24 hours" holds, and nothing else of the bucket.
  PgResult r;
  if (!conn->exec("SELECT 1 FROM storage.objects WHERE bucket_id = 'receipts' AND name = $1 "
                  "AND created_at > now() - interval '24 hours'",
                  {name}, &r, &err))
    return HttpResponse::json(503, Json{{"message", "The receipt cannot be read now"}});
  if (r.rows() != 1) return missing;
  HttpResponse out = HttpResponse::empty(200);
  if (!gw.config().servesProject) {
    // Beside a hosted project the bytes are in the project's storage: read there as the
    // service role.
    const OutboundReply got = callOutside("GET", projectObjectRequest(gw, "receipts", name));
    if (got.status == 404 || got.status == 400) return missing;
    if (got.networkError) return HttpResponse::json(503, Json{{"message", "The receipt cannot be read now"}});
    if (req.method != "HEAD") out.body = got.body;
  } else {
    QFile f(QDir(gw.config().dataDir).filePath(QString::fromStdString("storage/receipts/" + name)));
    if (!f.open(QIODevice::ReadOnly)) return missing;
    if (req.method != "HEAD") out.body = f.readAll();
  }
  out.setHeader("Content-Type", "application/pdf");
  out.setHeader("Cache-Control", "no-store");
  out.setHeader("X-Content-Type-Options", "nosniff");
  out.setHeader("Referrer-Policy", "no-referrer");
  return out;
}

const char* const kGuestSiteCsp =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: https:; connect-src 'self'; "
    "font-src 'self'; manifest-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

bool isGuestSitePath(const std::string& path) {
  return underPrefix(path, "/scanorder") || underPrefix(path, "/tip") || underPrefix(path, "/online");
}

HttpResponse serveGuestSite(Gateway& gw, const HttpRequest& req) {
  const QString dir = gw.config().guestSiteDir;
  if (dir.isEmpty()) return notBuilt();
  if (req.path.rfind(kGuestAssetsPrefix, 0) == 0) {
    // One file name, no folders: nothing outside the assets folder can be named.
    const QString name = QString::fromStdString(req.path.substr(std::string(kGuestAssetsPrefix).size()));
    if (!safeFileName(name)) return HttpResponse::json(404, Json{{"message", "Not found"}});
    const QString path = dir + "/guest-assets/" + name;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return HttpResponse::json(404, Json{{"message", "Not found"}});
    HttpResponse r = HttpResponse::empty(200);
    // A compressed copy the build left beside the file, when the client takes its coding:
    // the same bytes once decoded, so caches keep one per Accept-Encoding.
    bool compressible = false;
    bool packedChosen = false;
    for (const Coding& c : kCodings) {
      QFile packed(path + c.suffix);
      if (!packed.exists()) continue;
      compressible = true;
      if (!packedChosen && acceptedQuality(req.header("accept-encoding"), c.name) > 0 &&
          packed.open(QIODevice::ReadOnly)) {
        r.body = packed.readAll();
        r.setHeader("Content-Encoding", c.name);
        packedChosen = true;
      }
    }
    if (!packedChosen) r.body = f.readAll();
    if (compressible) r.setHeader("Vary", "Accept-Encoding");
    r.setHeader("Content-Type", contentTypeOf(name));
    // The name carries the content's hash: a new build is a new name.
    r.setHeader("Cache-Control", "public, max-age=31536000, immutable");
    secureHeaders(r);
    return r;
  }
  QFile f(dir + "/index.html");
  if (!f.open(QIODevice::ReadOnly)) return notBuilt();
  QByteArray page = f.readAll();
  // The anonymous key is public by design; the page gets it from the backend that serves
  // it, so one build runs against any deployment.
  page.replace("__KESTRIO_ANON_KEY__", projectKey("anon", gw.jwtSecret()));
  // Receipt links a guest sends must start with the deployment's public base.
  page.replace("__KESTRIO_PUBLIC_WEB_BASE__", gw.config().publicWebBase.toHtmlEscaped().toUtf8());
  // The functions at the deployment's functions server, or (none named) this backend's own.
  const QString functions = gw.config().functionsUrl;
  page.replace("__KESTRIO_FUNCTIONS_URL__", functions.toHtmlEscaped().toUtf8());
  // The project is this backend: at the address the deployment named, else the page's own
  // origin (left empty, the page takes that).
  page.replace("__KESTRIO_PROJECT_URL__",
               gw.config().publicUrlNamed ? gw.config().publicUrl.toHtmlEscaped().toUtf8() : QByteArray());
  // The tag is the page as this backend fills it: a new build or another key is a new tag.
  const std::string tag =
      "\"" + QCryptographicHash::hash(page, QCryptographicHash::Sha256).toHex().left(32).toStdString() + "\"";
  const bool unchanged = matchesTag(req.header("if-none-match"), tag);
  HttpResponse r = HttpResponse::empty(unchanged ? 304 : 200);
  if (!unchanged) r.body = std::move(page);
  r.setHeader("Content-Type", "text/html; charset=utf-8");
  // The page names the current assets: it is asked for again on every visit, and the tag
  // lets an unchanged page answer without its body.
  r.setHeader("Cache-Control", "no-cache");
  r.setHeader("ETag", tag);
  secureHeaders(r);
  // The page may reach the functions server too, and nothing else.
  const QUrl at(functions);
  if (!functions.isEmpty() && at.isValid() && (at.scheme() == "https" || at.scheme() == "http")) {
    const std::string origin = at.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                           QUrl::RemoveUserInfo)
                                   .toString(QUrl::FullyEncoded)
                                   .toStdString();
    std::string csp = kGuestSiteCsp;
    const std::string self = "connect-src 'self'";
    if (const auto at = csp.find(self); at != std::string::npos) {
      csp.replace(at, self.size(), self + " " + origin);
      r.setHeader("Content-Security-Policy", csp);
    }
  }
  return r;
}

}  // namespace kestrio::gateway
