#pragma once
// /functions/v1/<name>: a registry of local functions standing in for the hosted
// edge functions. "send-sms" and "send-email" write to the developer outbox.
#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

HttpResponse handleFunctions(Gateway& gw, const HttpRequest& req);

}  // namespace kestrio::gateway
