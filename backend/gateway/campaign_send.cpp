#include "backend/gateway/campaign_send.h"

#include <algorithm>

#include <vector>

#include "backend/gateway/function_kit.h"
#include "backend/gateway/rest_query.h"

namespace kestrio::gateway {

namespace {

// A campaign is one request: a larger list is a script, not a store's customers.
constexpr size_t kCampaignMaxRecipients = 5000;
constexpr size_t kCampaignMaxSmsLength = 1600;

// The entry of a parallel list, "" when the list is shorter or the entry not a text.
std::string campaignEntry(const Json& body, const char* key, size_t i) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_array() || i >= it->size() || !(*it)[i].is_string()) return {};
  return (*it)[i].get<std::string>();
}

// A subject is one line: a name's line breaks become blanks.
std::string campaignOneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return text;
}

// A recipient the outbox can hold: an address with "@" and no blanks, or a phone with
// at least one digit and only the characters phones are written with.
bool campaignAddressOk(const std::string& channel, const std::string& to) {
  if (to.empty() || to.size() > 254) return false;
  if (channel == "email") {
    const size_t at = to.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= to.size()) return false;
    for (unsigned char c : to)
      if (c <= 0x20 || c == '<' || c == '>' || c == ',' || c == ';') return false;
    return true;
  }
  bool digit = false;
  for (char c : to) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '+' && c != '-' && c != ' ' && c != '(' && c != ')' && c != '.')
      return false;
  }
  return digit;
}

}  // namespace

bool isCampaignSend(const std::string& function, const Json& body) {
  if (!body.is_object()) return false;
  if (function == "send-email") return bodyText(body, "type") == "marketing";
  if (function == "send-sms")
    return !body.contains("type") && body.contains("names") && body["names"].is_array() &&
           !bodyText(body, "store_id").empty();
  return false;
}

std::string fillCampaignText(const std::string& text, const std::string& customerName, const std::string& storeName,
                             const std::string& couponCode, bool html) {
  const std::pair<const char*, const std::string*> values[] = {
      {"{{customer_name}}", &customerName}, {"{{store_name}}", &storeName}, {"{{coupon_code}}", &couponCode}};
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    bool matched = false;
    if (text.compare(at, 2, "{{") == 0) {
      for (const auto& [name, value] : values) {
        const size_t length = std::char_traits<char>::length(name);
        if (text.compare(at, length, name) == 0) {
          out += html ? htmlEscape(*value) : *value;
          at += length;
          matched = true;
          break;
        }
      }
    }
    if (!matched) out += text[at++];
  }
  return out;
}

HttpResponse sendCampaign(Gateway& gw, const std::string& function, const Json& body) {
  const bool email = function == "send-email";
  const std::string channel = email ? "email" : "sms";
  const std::string storeId = bodyText(body, "store_id");
  if (storeId.empty()) return functionFailure(400, "\"store_id\" is required");
  auto to = body.find("to");
  if (to == body.end() || !to->is_array() || to->empty()) return functionFailure(400, "\"to\" must list the recipients");
  if (to->size() > kCampaignMaxRecipients) return functionFailure(400, "too many recipients");
  const std::string subject = email ? bodyText(body, "subject") : std::string();
  const std::string message = bodyText(body, email ? "html" : "body");
  if (message.empty() || (email && subject.empty()))
    return functionFailure(400, email ? "\"subject\" and \"html\" are required" : "\"body\" is required");
  const std::string storeName = bodyText(body, "store_name");
  // The sender's key for this campaign: a send retried after a lost answer is answered
  // again from what the first one did.
  const std::string key = bodyText(body, "campaign_key");
  if (key.size() > 100) return functionFailure(400, "\"campaign_key\" is too long");

  const bool outboxOn = gw.config().devOutbox;
  const MessageDelivery& provider = gw.config().delivery;
  if (!outboxOn && !(email ? provider.email() : provider.sms())) return functionFailure(503, kNoMessageProvider);
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return functionFailure(503, "database unavailable");

  // The coupon must be the organisation's and valid in this store; the caller's
  // membership of the store was checked before.
  std::string couponId = bodyText(body, "coupon_id");
  std::string couponCode;
  if (!couponId.empty()) {
    PgResult r;
    if (!conn->exec("SELECT c.code FROM app_public.coupon_tb c JOIN app_public.stores s ON s.org_id = c.org_id "
                    "WHERE c.id::text = $1 AND c.org_id::text = $2 AND s.id::text = $3 "
                    "AND (c.org_wide OR c.store_id = s.id)",
                    {couponId, bodyText(body, "org_id"), storeId}, &r, &err))
      return functionFailure(503, "database unavailable");
    if (r.rows() != 1) return functionFailure(400, "no such coupon of this store");
    couponCode = r.text(0, 0);
  }

  std::vector<std::string> sentTo, sentSubjects, sentBodies, logTo, logStatus;
  std::vector<size_t> sentAt;  // each sent message's place in the log
  for (size_t i = 0; i < to->size(); ++i) {
    const std::string recipient = (*to)[i].is_string() ? (*to)[i].get<std::string>() : std::string();
    const std::string name = campaignEntry(body, "names", i);
    const std::string filled = fillCampaignText(message, name, storeName, couponCode, email);
    const bool ok = campaignAddressOk(channel, recipient) && (email || filled.size() <= kCampaignMaxSmsLength);
    logTo.push_back(recipient);
    logStatus.push_back(ok ? "sent" : "failed");
    if (!ok) continue;
    sentAt.push_back(logStatus.size() - 1);
    sentTo.push_back(recipient);
    sentSubjects.push_back(campaignOneLine(fillCampaignText(subject, name, storeName, couponCode, false)));
    sentBodies.push_back(filled);
  }

  // The messages and their log rows go together or not at all.
  const PgParam outboxSubjects = email ? PgParam(pgArrayLiteral(sentSubjects)) : PgParam();
  PgResult outbox, log, stores, debit, claim, kept;
  bool noStore = false, repeated = false;
  // What the send answers, once a provider has said which messages it took.
  const auto sentCount = [&] { return static_cast<int>(std::count(logStatus.begin(), logStatus.end(), "sent")); };
  const auto answer = [&] {
    const int sent = sentCount();
    return Json{{"success", true}, {"sent", sent}, {"failed", static_cast<int>(logTo.size()) - sent}};
  };
  // A priced campaign is charged to the store's wallet per message sent, in one debit
  // whose id the campaign's rows share; a free one keeps a key of its own.
  const std::string service = email ? "email_campaign" : "sms_campaign";
  const auto debitNote = [&] {
    return std::string(email ? "Email" : "SMS") + " campaign to " + std::to_string(sentCount()) + " recipients";
  };
  const bool written =
      conn->exec("BEGIN", &err) &&
      conn->exec("SELECT 1 FROM app_public.stores WHERE id::text = $1", {storeId}, &stores, &err) &&
      !(noStore = stores.rows() != 1) &&
      // A second send of one key waits here for the first to commit, then sends nothing.
      (key.empty() ||
       (conn->exec("INSERT INTO app_public.campaign_sends (store_id, key, channel) VALUES ($1::uuid, $2, $3) "
                   "ON CONFLICT DO NOTHING RETURNING 1",
                   {storeId, key, channel}, &claim, &err) &&
        !(repeated = claim.rows() != 1))) &&
      // Beside a hosted project each message goes to the provider as its outbox row would
      // be queued; one the provider refuses is logged failed.
      (outboxOn || [&] {
        for (size_t i = 0; i < sentTo.size(); ++i) {
          const Delivered d = email ? deliverEmail(provider, sentTo[i], sentSubjects[i], sentBodies[i])
                                    : deliverSms(provider, sentTo[i], sentBodies[i]);
          if (!d.ok) logStatus[sentAt[i]] = "failed";
        }
        return true;
      }()) &&
      // What was sent is charged, once the providers have said: a refused message costs
      // nothing. Still under the campaign's key, so a retry is charged no second time.
      conn->exec("SELECT d.id::text, CASE WHEN d.id IS NULL THEN 0 ELSE p.points_cost END "
                 "FROM (SELECT app_public.wallet_debit_points($1::uuid, $2, $3::integer, $4) AS id) d "
                 "LEFT JOIN app_public.service_pricing p ON p.id = $2",
                 {storeId, service, std::to_string(sentCount()), debitNote()}, &debit, &err) &&
      debit.rows() == 1 &&
      (!outboxOn || conn->exec("INSERT INTO dev.outbox (channel, recipient, subject, body, store_id) "
                 "SELECT $1, t.recipient, s.subject, b.body, $5 "
                 "FROM unnest($2::text[]) WITH ORDINALITY AS t(recipient, n) "
                 "JOIN unnest($4::text[]) WITH ORDINALITY AS b(body, n) USING (n) "
                 "LEFT JOIN unnest($3::text[]) WITH ORDINALITY AS s(subject, n) USING (n) ORDER BY n",
                 {channel, pgArrayLiteral(sentTo), outboxSubjects, pgArrayLiteral(sentBodies), storeId}, &outbox,
                 &err)) &&
      conn->exec("INSERT INTO app_public.email_log (store_id, status, email_type, recipient, points_used, "
                 "wallet_tx_id, channel, subject, metadata) "
                 "SELECT $1::uuid, st.status, 'marketing', t.recipient, "
                 "CASE WHEN st.status = 'sent' THEN $7::integer ELSE 0 END, w.id, $4, $5, "
                 "jsonb_strip_nulls(jsonb_build_object('coupon_id', $6::text)) "
                 "FROM (SELECT coalesce($8::uuid, gen_random_uuid()) AS id) w, "
                 "unnest($2::text[]) WITH ORDINALITY AS t(recipient, n) "
                 "JOIN unnest($3::text[]) WITH ORDINALITY AS st(status, n) USING (n) ORDER BY n",
                 {storeId, pgArrayLiteral(logTo), pgArrayLiteral(logStatus), channel,
                  email ? PgParam(subject) : PgParam(), couponId.empty() ? PgParam() : PgParam(couponId),
                  debit.text(0, 1), debit.isNull(0, 0) ? PgParam() : PgParam(debit.text(0, 0))},
                 &log, &err) &&
      (key.empty() || conn->exec("UPDATE app_public.campaign_sends SET result = $3 "
                                 "WHERE store_id = $1::uuid AND key = $2",
                                 {storeId, key, answer().dump()}, nullptr, &err)) &&
      conn->exec("COMMIT", &err);
  if (!written) {
    if (conn->ok()) conn->exec("ROLLBACK");
    if (noStore) return functionFailure(400, "no such store");
    if (repeated) {
      if (conn->exec("SELECT result FROM app_public.campaign_sends WHERE store_id = $1::uuid AND key = $2 "
                     "AND result IS NOT NULL",
                     {storeId, key}, &kept, &err) &&
          kept.rows() == 1)
        return HttpResponse::json(200, Json::parse(kept.text(0, 0)));
    }
    return functionFailure(500, "could not queue the campaign");
  }
  return HttpResponse::json(200, answer());
}

}  // namespace kestrio::gateway
