#pragma once
// The store's Instagram posting on the gateway: the local stand-ins of the Facebook
// login page and of the login's callback, publishing a gallery picture and
// disconnecting. Nothing leaves the machine, and no answer or log line holds a token.
#include <optional>
#include <string>

#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

// "instagram-auth-callback": the browser's redirect with `code` and `state`; answers a
// page for the person in the browser.
HttpResponse instagramAuthCallback(Gateway& gw, const HttpRequest& req);
// "instagram-publish" and "instagram-disconnect" for a signed-in caller.
HttpResponse instagramPublish(Gateway& gw, const HttpRequest& req, const Caller& caller, const Json& body);
HttpResponse instagramDisconnect(Gateway& gw, const HttpRequest& req, const Caller& caller, const Json& body);
// "/v21.0/dialog/oauth": the local login page; its Allow sends the browser on to this
// gateway's callback only.
HttpResponse handleInstagramLoginPage(Gateway& gw, const HttpRequest& req);

// Whether the address is a picture of the store's gallery folder on this gateway.
bool isStoreGalleryUrl(const std::string& url, const std::string& publicUrl, const std::string& storeId);

}  // namespace kestrio::gateway
