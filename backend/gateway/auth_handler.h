#pragma once
// /auth/v1: one-time codes by e-mail and SMS delivered to the developer outbox,
// verification, refresh-token rotation, sign-out and the current user, shaped as
// the hosted Auth service answers.
#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

HttpResponse handleAuth(Gateway& gw, const HttpRequest& req);

}  // namespace kestrio::gateway
