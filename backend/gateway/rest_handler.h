#pragma once
// /rest/v1: tables and views, and /rest/v1/rpc procedures, answered as PostgREST does.
#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

HttpResponse handleRest(Gateway& gw, const HttpRequest& req);

}  // namespace kestrio::gateway
