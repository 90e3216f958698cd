#include "backend/gateway/guest_site.h"

#include <QFile>
#include <QRegularExpression>

#include "backend/gateway/jwt.h"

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

}  // namespace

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
    static const QRegularExpression safeName("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,199}$");
    const QString name = QString::fromStdString(req.path.substr(std::string(kGuestAssetsPrefix).size()));
    if (!safeName.match(name).hasMatch() || name.contains("..")) return HttpResponse::json(404, Json{{"message", "Not found"}});
    QFile f(dir + "/guest-assets/" + name);
    if (!f.open(QIODevice::ReadOnly)) return HttpResponse::json(404, Json{{"message", "Not found"}});
    HttpResponse r = HttpResponse::empty(200);
    r.body = f.readAll();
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
  HttpResponse r = HttpResponse::empty(200);
  r.body = std::move(page);
  r.setHeader("Content-Type", "text/html; charset=utf-8");
  // The page names the current assets: it is asked for again on every visit.
  r.setHeader("Cache-Control", "no-cache");
  secureHeaders(r);
  return r;
}

}  // namespace kestrio::gateway
