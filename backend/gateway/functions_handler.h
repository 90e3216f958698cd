#pragma once
// /functions/v1/<name>: a registry of local functions standing in for the hosted
// edge functions. "send-sms" and "send-email" write to the developer outbox.
#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

HttpResponse handleFunctions(Gateway& gw, const HttpRequest& req);

// The e-mail the program writes for a receipt, word for word: a guest's receipt e-mail is
// taken only in this form (the station and the guest site write it from the shared case
// table the gateway's test runs too).
std::string receiptEmailHtml(const std::string& ticket, const std::string& store, const std::string& link);

}  // namespace kestrio::gateway
