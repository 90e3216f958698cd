#pragma once

#include <string>

#include "backend/gateway/http_types.h"

// Small pieces the gateway's functions and their checkout pages share.
namespace kestrio::gateway {

// {"success": false, "error": message} with the status.
HttpResponse functionFailure(int status, const std::string& message);
// The body's text at key; "" when missing or not a text.
std::string bodyText(const Json& body, const char* key);
// Lower-case hex of that many random bytes from the system's generator.
std::string randomHex(int bytes);
// The text safe inside an HTML element or a quoted attribute.
std::string htmlEscape(const std::string& text);
// A page the browser shows as it is and never keeps.
HttpResponse htmlPage(int status, const std::string& html);

}  // namespace kestrio::gateway
