#include "backend/gateway/guest_orders.h"

#include <QDateTime>
#include <algorithm>
#include <regex>

#include "app/utils/money.h"

#include "app/domain/orders/guest_order_pricing.h"
#include "app/domain/orders/guest_order_rules.h"
#include "backend/gateway/http_types.h"

namespace kestrio::gateway {

namespace {

std::string guestOrderText(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

PgParam guestOrderParam(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::nullopt;
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// Refused as a raised exception is: the clients show the message.
HttpResponse guestOrderRefusal(const std::string& message) { return postgrestError(400, "P0001", message); }

void guestOrderTrustedCharges(Json& order, const Json& settingsIn, const Json& orderTemplate, bool web);

// One guest submission inside a transaction the caller opened: the database's merge,
// then the pricing. The merged and priced order, or the refusal.
struct GuestPriced {
  std::optional<HttpResponse> refused;
  Json order;
  bool web = false;
};

GuestPriced mergeAndPrice(PgConn& conn, const Caller& caller, const std::string& uuid, const std::string& storeId,
                          const PgParam& tableId, const std::string& status, const Json& data,
                          const PgParam& tableToken) {
  GuestPriced out;
  PgResult r;
  PgError err;
  const std::optional<std::string> uid = guestUserId(caller);
  if (!conn.exec("SELECT app_public.guest_order_merge($1::uuid, $2, $3, $4, $5, $6::jsonb, $7)::text",
                 {uid, uuid, storeId, tableId, status, data.dump(), tableToken}, &r, &err) ||
      r.rows() != 1) {
    out.refused = pgErrorResponse(err, caller.hadJwt);
    return out;
  }
  Json merged = Json::parse(r.text(0, 0), nullptr, false);
  if (!merged.is_object() || !merged["order"].is_object()) {
    out.refused = postgrestError(500, "XX000", "the guest order could not be read back");
    return out;
  }
  out.order = std::move(merged["order"]);
  std::vector<std::string> fresh;
  for (const Json& id : merged["new_lines"]) fresh.push_back(id.get<std::string>());
  out.web = !tableId || tableId->empty();
  if (merged.value("has_station", false) == false && merged.value("has_guest", false) == false)
    guestOrderTrustedCharges(out.order, merged["settings"], merged["order_template"], out.web);
  const std::string refusal =
      guest_order::priceGuestOrder(out.order, fresh, merged["menu"], QDateTime::currentDateTime());
  if (!refusal.empty()) out.refused = guestOrderRefusal(refusal);
  return out;
}

// The rows of one charge block of the store's order template.
Json guestOrderTemplateRows(const Json& orderTemplate, const char* block) {
  if (!orderTemplate.is_object() || !orderTemplate.contains("data") || !orderTemplate["data"].is_object()) return Json::object();
  const Json& order = orderTemplate["data"].value("order", Json());
  if (!order.is_object() || !order.contains(block) || !order[block].is_object()) return Json::object();
  const Json& rows = order[block].value("data", Json());
  return rows.is_object() ? rows : Json::object();
}

// A new order's charges as the store publishes them, whatever the device wrote: the rows
// of the store's order template, the online fee rows and cash discount of web orders from
// the settings, the delivery fee one of the store's own, the fixed online fee, a tip of
// zero or more, and no other row.
void guestOrderTrustedCharges(Json& order, const Json& settingsIn, const Json& orderTemplate, bool web) {
  const Json settings = settingsIn.is_object() ? settingsIn : Json::object();
  if (!order["data"].is_object()) order["data"] = Json::object();
  if (!order["data"]["order"].is_object()) order["data"]["order"] = Json::object();
  Json& block = order["data"]["order"];
  const std::string kind = order.value("kind", Json()).is_string() ? order["kind"].get<std::string>() : std::string();

  Json sentFees = block.value("fee", Json());
  const Json sentRows = sentFees.is_object() && sentFees["data"].is_object() ? sentFees["data"] : Json::object();
  Json rows = guestOrderTemplateRows(orderTemplate, "fee");
  const auto row = [](const char* name, const std::string& value) {
    return Json{{"value", value}, {"name", name}, {"kind", "$"}};
  };
  if (sentRows.contains("delivery")) {
    // By distance the guest's device picks one of the store's tiers; any other figure is not taken.
    std::string fee = "0.00";
    if (kind == "delivery") {
      const Json sent = sentRows["delivery"].value("value", Json());
      const long long sentCents = recordMoneyToCents(sent);
      std::vector<long long> allowed;
      const Json tiers = settings.value("delivery_fees", Json());
      if (tiers.is_array())
        for (const Json& t : tiers) allowed.push_back(recordMoneyToCents(t));
      allowed.push_back(recordMoneyToCents(settings.value("online_delivery_fee", Json())));
      fee = std::find(allowed.begin(), allowed.end(), sentCents) != allowed.end() && sentCents >= 0
                ? centsToMoneyText(sentCents)
                : guest_order::deliveryFeeText(settings.value("delivery_fees", Json()),
                                               settings.value("online_delivery_fee", Json()));
    }
    rows["delivery"] = row("Delivery Fee", fee);
  }
  if (sentRows.contains("online")) {
    const Json online = settings.value("online_fee", Json());
    rows["online"] = row("Online Fee", online.is_null() ? std::string("0.00") : centsToMoneyText(recordMoneyToCents(online)));
  }
  if (sentFees.is_object() || !rows.empty()) {
    if (!sentFees.is_object()) sentFees = Json::object();
    sentFees["data"] = rows;
    block["fee"] = sentFees;
  }
  Json grat = block.value("grat", Json());
  Json kept = guestOrderTemplateRows(orderTemplate, "grat");
  const Json sentGrat = grat.is_object() && grat["data"].is_object() ? grat["data"] : Json::object();
  if (sentGrat.contains("tip") && sentGrat["tip"].is_object()) {
    const long long cents = std::max<long long>(0, recordMoneyToCents(sentGrat["tip"].value("value", Json())));
    const std::string tip = centsToMoneyText(cents);
    kept["tip"] = Json{{"name", "Tip"}, {"value", tip}, {"amount", tip}, {"kind", "$"}};
  }
  if (grat.is_object() || !kept.empty()) {
    if (!grat.is_object()) grat = Json::object();
    grat["data"] = kept;
    block["grat"] = grat;
  }
  for (const char* key : {"enable_cd", "cd2", "is_cd2", "cd_rate", "cd_rate_v", "cd_text"}) block.erase(key);
  if (web)
    guest_order::mergeOnlineFees(order, settings.value("online_fees", Json()), settings.value("online_cd", Json()));
}

// Pending hosted checkouts say what the backend would charge: the amount due.
void guestOrderSetPending(Json& order, const std::string& amountDue) {
  if (!order["data"].is_object() || !order["data"]["pay"].is_array()) return;
  for (Json& p : order["data"]["pay"]) {
    if (!p.is_object() || p.value("kind", Json()) != Json("codepay_hosted")) continue;
    const Json status = p.value("status", Json());
    if (!status.is_string()) continue;
    std::string upper = status.get<std::string>();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != "PENDING") continue;
    p["amount"] = amountDue;
    p["total"] = amountDue;
  }
}

}  // namespace

std::optional<std::string> guestUserId(const Caller& caller) {
  if (caller.role == "anon") return std::nullopt;
  const Json& sub = caller.claims.is_object() ? caller.claims.value("sub", Json()) : Json();
  static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  if (!sub.is_string() || !std::regex_match(sub.get<std::string>(), uuid)) return std::nullopt;
  return sub.get<std::string>();
}

HttpResponse submitGuestOrder(Gateway& gw, const Caller& caller, const Json& args) {
  if (!args.is_object()) return postgrestError(400, "PGRST102", "Empty or invalid json");
  const std::string uuid = guestOrderText(args, "p_uuid");
  const std::string storeId = guestOrderText(args, "p_store_id");
  const std::string status = guestOrderText(args, "p_status");
  const Json data = args.contains("p_data") ? args["p_data"] : Json();
  const PgParam tableId = guestOrderParam(args, "p_table_id");
  const PgParam tableToken = guestOrderParam(args, "p_table_token");
  if (!data.is_object()) return postgrestError(400, "22023", "a guest order needs an id and its data");

  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return pgErrorResponse(err, caller.hadJwt);
  if (!conn->exec("BEGIN ISOLATION LEVEL READ COMMITTED", &err)) return pgErrorResponse(err, caller.hadJwt);
  const auto rollback = [conn] {
    if (conn->ok()) conn->exec("ROLLBACK");
  };
  GuestPriced priced = mergeAndPrice(*conn, caller, uuid, storeId, tableId, status, data, tableToken);
  if (priced.refused) {
    rollback();
    return *priced.refused;
  }
  const guest_order::GuestOrderFigures figures = guest_order::guestOrderFigures(priced.order);
  guestOrderSetPending(priced.order, figures.amountDue);
  PgResult stored;
  if (!conn->exec("SELECT app_public.guest_order_store($1::uuid, $2, $3, $4, $5, $6::jsonb, $7, $8)::text",
                  {guestUserId(caller), uuid, storeId, tableId, status, priced.order.dump(),
                   guestOrderParam(args, "p_customer_phone"), guestOrderParam(args, "p_customer_name")},
                  &stored, &err) ||
      stored.rows() != 1) {
    rollback();
    return pgErrorResponse(err, caller.hadJwt);
  }
  if (!conn->exec("COMMIT", &err)) return pgErrorResponse(err, caller.hadJwt);
  Json reply = Json::parse(stored.text(0, 0), nullptr, false);
  if (!reply.is_object()) reply = Json{{"uuid", uuid}, {"status", status}};
  reply["grand_total"] = figures.grandTotal;
  reply["amount_due"] = figures.amountDue;
  return HttpResponse::json(200, reply);
}

GuestAmountDue guestAmountDue(Gateway& gw, const Caller& caller, const std::string& storeId,
                              const std::string& orderId, const Json& order, const std::string& tableToken) {
  GuestAmountDue due;
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) {
    due.refused = pgErrorResponse(err, caller.hadJwt);
    return due;
  }
  PgParam tableId;
  Json data = Json::object();
  if (order.is_object()) {
    data = order;
    if (order.contains("table_id") && order["table_id"].is_string()) tableId = order["table_id"].get<std::string>();
  } else {
    PgResult row;
    if (!conn->exec("SELECT table_id FROM app_public.online_order_tb WHERE uuid = $1 AND store_id::text = $2",
                    {orderId, storeId}, &row, &err)) {
      due.refused = pgErrorResponse(err, caller.hadJwt);
      return due;
    }
    if (row.rows() != 1) {
      due.refused = HttpResponse::json(404, Json{{"success", false}, {"error", "no such order"}});
      return due;
    }
    if (!row.isNull(0, 0)) tableId = row.text(0, 0);
  }
  // A dry run: the same checks and pricing as a submission, then nothing kept.
  if (!conn->exec("BEGIN ISOLATION LEVEL READ COMMITTED", &err)) {
    due.refused = pgErrorResponse(err, caller.hadJwt);
    return due;
  }
  GuestPriced priced = mergeAndPrice(*conn, caller, orderId, storeId, tableId, "submitted", data,
                                     tableToken.empty() ? PgParam() : PgParam(tableToken));
  if (conn->ok()) conn->exec("ROLLBACK");
  if (priced.refused) {
    // The card functions answer as functions do: {"success": false, "error": ...}.
    const Json body = Json::parse(priced.refused->body.constBegin(), priced.refused->body.constEnd(), nullptr, false);
    const std::string message = body.is_object() && body.contains("message") && body["message"].is_string()
                                    ? body["message"].get<std::string>()
                                    : std::string("the order could not be priced");
    due.refused = HttpResponse::json(priced.refused->status == 400 ? 409 : priced.refused->status,
                                     Json{{"success", false}, {"error", message}});
    return due;
  }
  const guest_order::GuestOrderFigures figures = guest_order::guestOrderFigures(priced.order);
  due.cents = figures.amountDueCents;
  due.text = figures.amountDue;
  return due;
}

}  // namespace kestrio::gateway
