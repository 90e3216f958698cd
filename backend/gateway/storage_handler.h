#pragma once
// /storage/v1: buckets and objects. Metadata rows live in storage.objects and are
// read and written as the caller's role, so per-bucket policies decide; the bytes
// live under <data dir>/storage/<bucket>/<path> after the path has been checked.
#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

HttpResponse handleStorage(Gateway& gw, const HttpRequest& req);
// A relative object path with no "..", ".", empty, absolute, backslash or NUL parts;
// repeated slashes collapse. Empty when the path is refused.
std::string normalizeObjectPath(const std::string& path);

}  // namespace kestrio::gateway
