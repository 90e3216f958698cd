#pragma once
// The guest site: the built pages a phone's browser opens from a table's QR code, a
// receipt's tip link or the store's ordering link. One page serves every such path;
// its hashed assets live under one folder and never change under their name.
#include <QString>
#include <string>

#include "backend/gateway/gateway.h"
#include "backend/gateway/http_types.h"

namespace kestrio::gateway {

// True for the paths the site's single page answers: "/scanorder", "/tip", "/online"
// and anything below them.
bool isGuestSitePath(const std::string& path);
// The folder of the hashed assets, as the page links them.
inline constexpr const char* kGuestAssetsPrefix = "/guest-assets/";

// The page (with the project's anonymous key in it, the only key a guest page holds)
// or one asset of the built site in siteDir; 404 for an unknown asset, 503 when the site
// was not built.
HttpResponse serveGuestSite(Gateway& gw, const HttpRequest& req);

// A receipt link "/receipt/<store id>/<file>.pdf": the object's name in the "receipts"
// bucket ("<store id>/<file>.pdf"), empty for any other path. The store is a uuid and the
// file one plain name, as the stations and the guest pages name them.
std::string receiptObjectOf(const std::string& path);
// The receipt's PDF while it is within its 24 hours, else 404.
HttpResponse serveReceipt(Gateway& gw, const HttpRequest& req);

// The policy every answer of the site carries: scripts, styles and connections from
// this origin only, pictures from here or https.
extern const char* const kGuestSiteCsp;

}  // namespace kestrio::gateway
