#pragma once
// Marketing campaigns through "send-email" (`type` "marketing") and "send-sms" (no
// `type`, with `names` and `store_id`): one outbox message per recipient with its
// placeholders filled, and one message-log row per recipient sharing the campaign's id.
#include <optional>
#include <string>

#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

// Whether the body of that function ("send-sms" or "send-email") is a campaign.
bool isCampaignSend(const std::string& function, const Json& body);

// Sends the campaign for a caller the functions' sender rule has let through; answers
// {success, sent, failed}, or an error.
HttpResponse sendCampaign(Gateway& gw, const std::string& function, const Json& body);

// "{{customer_name}}", "{{store_name}}" and "{{coupon_code}}" filled in; with html every
// value is escaped, so a customer's name cannot add markup. Other braces stay as written.
std::string fillCampaignText(const std::string& text, const std::string& customerName, const std::string& storeName,
                             const std::string& couponCode, bool html);

}  // namespace kestrio::gateway
