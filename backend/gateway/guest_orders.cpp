#include "backend/gateway/guest_orders.h"
#include "backend/gateway/guest_quote_window.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>

#include "app/domain/orders/guest_order_pricing.h"
#include "app/domain/orders/guest_order_rules.h"
#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/order_temp.h"
#include "app/utils/biz_date.h"
#include "app/utils/money.h"
#include "backend/gateway/function_kit.h"
#include "backend/gateway/http_types.h"
#include "backend/gateway/places_proxy.h"
#include "backend/gateway/planted_fault.h"

namespace kestrio::gateway {

namespace {

// Texts a guest sees when the backend refuses the request itself.
constexpr const char* kTooLong = "a text is too long: please shorten it";
constexpr const char* kBadRequest = "the order could not be read: please review your cart";
constexpr const char* kKindNotOffered = "this service is not offered: please choose another";
constexpr const char* kTimeNotOffered = "this time is not available: please choose another";
constexpr const char* kAddressNeeded = "please enter the delivery address";
constexpr const char* kAddressUnknown = "the delivery address could not be found";
constexpr const char* kOutsideArea = "the address is outside the delivery area";
constexpr const char* kNoDeliveryFees = "delivery fees are not published: please choose pickup";
constexpr const char* kPayFirst = "please pay to place your order";
constexpr const char* kTooManyLines = "at most 50 items can be sent at once";
constexpr const char* kBadTip = "the tip is not valid";
constexpr const char* kUnprintable = "a text holds characters that cannot be printed: please remove them";

constexpr std::size_t kMaxRoundLines = 50;
constexpr std::size_t kMaxRequestLines = 350;  // a table's whole order comes back each round
constexpr std::size_t kMaxPayments = 20;
constexpr long long kMaxTipCents = 100000;

const Json& at(const Json& map, const char* key) {
  static const Json none;
  if (!map.is_object()) return none;
  auto it = map.find(key);
  return it == map.end() ? none : *it;
}

std::string textOf(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  return v.dump();
}

std::string argText(const Json& args, const char* key) {
  const Json& v = at(args, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

PgParam argParam(const Json& args, const char* key) {
  const Json& v = at(args, key);
  if (!v.is_string() || v.get<std::string>().empty()) return std::nullopt;
  return v.get<std::string>();
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

HttpResponse refusal(const std::string& message) { return postgrestError(400, "P0001", message); }

// The choices of one guest request, each checked; nothing else of the request is read.
struct GuestRequest {
  std::string uuid, storeId, status;
  PgParam tableId, tableToken, orderSecret;
  bool web = true;
  std::vector<Json> lines;  // {id, item_id, cat_id, sub_price_id, count, subs [{id, count}], note, unit_price}
  std::vector<std::string> lineIds;
  std::string kind;
  bool asap = true;
  std::string serviceTime;
  Json address = Json::object();  // addr1, addr2, city, state, zip
  std::optional<long long> tipCents;
  std::string name, phone, email, note;
  std::vector<std::string> chargeIds, pendingIds;
  // What the device says a card record holds: checked against the charge, never taken.
  std::map<std::string, std::vector<long long>> namedCents;
  // The delivery distance the backend measured before the transaction (none: not found).
  std::optional<double> meters;
  // The delivery fees of the store's own fee document, read with the distance: a Tax & Fee
  // save holds without a publish.
  Json storeFees = Json::object();
};

// Whether a text holds a C0 or C1 control character or DEL: the kitchen's printers and
// the receipts would take it as a command. Text that is not UTF-8 counts as such too.
// A note may hold line feeds: the kitchen ticket prints each of its lines by itself.
bool holdsControl(const std::string& text, bool lineFeeds = false) {
  const QString q = QString::fromStdString(text);
  if (q.toStdString() != text) return true;
  for (const QChar c : q) {
    const char16_t u = c.unicode();
    if (lineFeeds && u == '\n') continue;
    if (u < 0x20 || (u >= 0x7f && u < 0xa0)) return true;
  }
  return false;
}

// A note as the guest typed it in a text box: CR LF and CR become LF, a TAB a space.
std::string typedNote(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c == '\t' ? ' ' : c;
    }
  }
  return out;
}

// A bounded text of the request: none when absent, the refusal when not text, too long
// or holding a control character.
std::optional<std::string> boundedText(const Json& v, std::size_t max, std::string& problem, bool note = false) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) {
    problem = kBadRequest;
    return std::nullopt;
  }
  const std::string text = note ? typedNote(v.get<std::string>()) : v.get<std::string>();
  if (static_cast<std::size_t>(QString::fromStdString(text).size()) > max) {
    problem = kTooLong;
    return std::nullopt;
  }
  if (holdsControl(text, note) && !plantedFault("texts")) {
    problem = kUnprintable;
    return std::nullopt;
  }
  return text;
}

// A line's choices: which line, which item and size, which modifiers how often, how many,
// the guest's note, and the price the guest was shown (checked, never taken).
std::string readLine(const Json& sent, GuestRequest& req) {
  // A line that cannot be read is refused, never skipped: the guest would pay for less
  // than the cart shows.
  if (!sent.is_object()) return kBadRequest;
  std::string problem;
  const std::optional<std::string> id = boundedText(at(sent, "id"), 64, problem);
  if (!problem.empty()) return problem;
  if (!id || id->empty()) return kBadRequest;
  Json line = Json::object();
  line["id"] = *id;
  for (const char* key : {"item_id", "cat_id", "sub_price_id"}) {
    const Json& v = at(sent, key);
    if (v.is_null()) continue;
    if (!v.is_string() && !v.is_number_integer()) return guest_order::kNotOnMenu;
    const std::string text = textOf(v);
    if (text.size() > 128) return guest_order::kNotOnMenu;
    line[key] = text;
  }
  if (sent.contains("count")) line["count"] = sent["count"];
  if (sent.contains("unit_price")) line["unit_price"] = sent["unit_price"];
  const Json& note = at(sent, "note");
  if (note.is_string()) {
    const std::string typed = typedNote(note.get<std::string>());
    if (holdsControl(typed, true) && !plantedFault("texts")) return kUnprintable;
    line["note"] = typed;
  } else if (!note.is_null()) {
    line["note"] = note;
  }
  Json subs = Json::array();
  const Json& sentSubs = at(sent, "subs");
  if (!sentSubs.is_null() && !sentSubs.is_array()) return guest_order::kNotOnMenu;
  if (sentSubs.is_array()) {
    if (sentSubs.size() > 60) return guest_order::kOverLimit;
    for (const Json& mod : sentSubs) {
      if (!mod.is_object()) return guest_order::kNotOnMenu;
      // A note the backend itself wrote comes back with the line: not a modifier.
      if (textOf(at(mod, "kind")) == "NOTE") continue;
      Json m{{"id", textOf(at(mod, "id"))}};
      if (mod.contains("count")) m["count"] = mod["count"];
      for (const char* key : {"prices", "unit_price"})
        if (mod.contains(key)) m[key] = mod[key];
      subs.push_back(std::move(m));
    }
  }
  line["subs"] = std::move(subs);
  req.lineIds.push_back(*id);
  req.lines.push_back(std::move(line));
  return {};
}

// The request's choices; the refusal, or "".
std::string readRequest(const Json& args, GuestRequest& req) {
  req.uuid = argText(args, "p_uuid");
  req.storeId = argText(args, "p_store_id");
  req.status = argText(args, "p_status");
  req.tableId = argParam(args, "p_table_id");
  req.tableToken = argParam(args, "p_table_token");
  req.orderSecret = argParam(args, "p_order_secret");
  req.web = !req.tableId;
  const Json& data = at(args, "p_data");
  if (!data.is_object() || req.uuid.empty() || req.uuid.size() > 64) return "a guest order needs an id and its data";
  const Json& inner = at(data, "data");
  const Json& details = at(inner, "details");
  if (details.is_array()) {
    if (details.size() > kMaxRequestLines) return kTooManyLines;
    for (const Json& l : details)
      if (std::string problem = readLine(l, req); !problem.empty()) return problem;
  } else if (!details.is_null()) {
    return kBadRequest;
  }

  std::string problem;
  const std::optional<std::string> kind = boundedText(at(data, "kind"), 32, problem);
  if (!problem.empty()) return kKindNotOffered;
  req.kind = kind.value_or("");
  const std::optional<std::string> serviceKind = boundedText(at(data, "service_kind"), 32, problem);
  const std::optional<std::string> serviceTime = boundedText(at(data, "service_time"), 40, problem);
  if (!problem.empty()) return kTimeNotOffered;
  req.asap = serviceKind.value_or("ASAP") != "SCHEDULED";
  if (!req.asap) req.serviceTime = serviceTime.value_or("");

  const Json& customer = at(inner, "customer");
  if (!customer.is_null() && !customer.is_object()) return kBadRequest;
  const auto take = [&](const char* key, std::size_t max, std::string& into, bool note = false) {
    if (const std::optional<std::string> v = boundedText(at(customer, key), max, problem, note)) into = trimmed(*v);
  };
  take("name", 100, req.name);
  take("phone", 32, req.phone);
  take("email", 254, req.email);
  take("cust_msg", 500, req.note, true);
  for (const char* key : {"addr1", "addr2", "city", "state", "zip"}) {
    std::string value;
    take(key, 120, value);
    req.address[key] = value;
  }
  if (!problem.empty()) return problem;

  const Json& tip = at(at(at(at(inner, "order"), "grat"), "data"), "tip");
  if (tip.is_object()) {
    const Json& value = tip.contains("value") ? tip["value"] : at(tip, "amount");
    if (!value.is_null()) {
      if (!value.is_number() && !value.is_string()) return kBadTip;
      const std::string text = textOf(value);
      char* end = nullptr;
      const double d = std::strtod(text.c_str(), &end);
      if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(d)) return kBadTip;
      // A tip is zero or more: a negative one is none.
      const long long cents = std::max<long long>(0, dollarsToCents(std::min(d, 1e9)));
      if (cents > kMaxTipCents) return kBadTip;
      req.tipCents = cents;
    }
  }

  const Json& pays = at(inner, "pay");
  if (pays.is_array()) {
    if (pays.size() > kMaxPayments) return "a payment record is not accepted from a guest";
    for (const Json& p : pays) {
      if (!p.is_object()) return "a payment record is not accepted from a guest";
      const std::string id = textOf(at(p, "id"));
      if (id.empty() || id.size() > 64) return "a payment record is not accepted from a guest";
      const bool pending = textOf(at(p, "kind")) == "codepay_hosted" && upper(textOf(at(p, "status"))) == "PENDING";
      (pending ? req.pendingIds : req.chargeIds).push_back(id);
      if (!pending)
        for (const char* key : {"amount", "total"})
          if (p.contains(key) && !p[key].is_null()) req.namedCents[id].push_back(recordMoneyToCents(p[key]));
    }
  } else if (!pays.is_null()) {
    return "a payment record is not accepted from a guest";
  }
  return {};
}

PgParam arrayParam(const std::vector<std::string>& items) {
  Json a = Json::array();
  for (const std::string& s : items) a.push_back(s);
  return a.dump();
}

// A charge the order names that was taken out of use (its page reported it unplaced, or
// the sweep did): the guest's page is told so, apart from a forged record, and lets the
// order go with the store's refund.
constexpr const char* kChargeReportedUnplaced = "this payment was reported unplaced: the store will refund it";

bool namesUnplacedCharge(PgConn& conn, const GuestRequest& req, const HttpResponse& refused) {
  if (req.chargeIds.empty() || refused.status != 403) return false;
  const Json body = Json::parse(refused.body.constBegin(), refused.body.constEnd(), nullptr, false);
  if (!body.is_object() || body.value("message", Json()) != Json("a payment record is not accepted from a guest"))
    return false;
  PgResult r;
  return conn.exec(
             "SELECT EXISTS (SELECT 1 FROM app_public.online_card_charges WHERE order_uuid = $1 AND kind = 'order' "
             "AND used_by IS NULL AND unplaced_at IS NOT NULL "
             "AND payment_id IN (SELECT jsonb_array_elements_text($2::jsonb)))",
             {req.uuid, arrayParam(req.chargeIds)}, &r, nullptr) &&
         r.rows() == 1 && r.text(0, 0) == "t";
}

// What the intake answered.
struct Taken {
  Json base;  // null for a new order
  std::vector<std::string> newLines;
  Json charges, pending, menu, settings, orderTemplate, fees, workflow;
  bool hasStation = false, owner = false, hasOwner = false;
  bool empty = false;        // the round brings no line and no payment
  bool counterLink = false;  // the request carries the counter link's token
  bool cardGateway = false;  // the store's card gateway is configured
  std::string guestStatus;
};

std::optional<HttpResponse> take(PgConn& conn, const Caller& caller, const GuestRequest& req, bool quote, Taken& out) {
  PgResult r;
  PgError err;
  if (!conn.exec(
          "SELECT app_public.guest_order_take($1::uuid, $2, $3, $4, $5, "
          "ARRAY(SELECT jsonb_array_elements_text($6::jsonb)), ARRAY(SELECT jsonb_array_elements_text($7::jsonb)), "
          "ARRAY(SELECT jsonb_array_elements_text($8::jsonb)), $9, $10, $11::boolean, $12)::text",
          {guestUserId(caller), req.uuid, req.storeId, req.tableId, req.status, arrayParam(req.lineIds),
           arrayParam(req.chargeIds), arrayParam(req.pendingIds), req.tableToken, req.orderSecret,
           std::string(quote ? "true" : "false"), caller.address.empty() ? PgParam() : PgParam(caller.address)},
          &r, &err) ||
      r.rows() != 1) {
    // An order the station closed or voided is the guest's conflict, not the server's fault.
    if (err.sqlstate == "55000") return postgrestError(409, err.sqlstate, err.message);
    return pgErrorResponse(err, caller.hadJwt);
  }
  Json t = Json::parse(r.text(0, 0), nullptr, false);
  if (!t.is_object()) return postgrestError(500, "XX000", "the guest order could not be read back");
  out.base = t["base"];
  for (const Json& id : t["new_lines"]) out.newLines.push_back(id.get<std::string>());
  out.charges = t["charges"];
  out.pending = t["pending"];
  out.menu = t["menu"];
  out.settings = t["settings"].is_object() ? t["settings"] : Json::object();
  out.orderTemplate = t["order_template"];
  out.fees = t["fees"].is_object() ? t["fees"] : Json::object();
  out.workflow = t["workflow"].is_object() ? t["workflow"] : Json::object();
  out.hasStation = t.value("has_station", false);
  out.owner = t.value("owner", false);
  out.hasOwner = t.value("has_owner", false);
  out.empty = t.value("empty", false);
  out.cardGateway = t["card_gateway"] == Json(true);
  out.guestStatus = textOf(t["guest_status"]);
  return std::nullopt;
}

bool settingOn(const Json& settings, const char* key, bool fallback) {
  const Json& v = at(settings, key);
  return v.is_null() ? fallback : v == Json(true);
}

// Minutes of the day of "H:mm".
std::optional<int> minutesOf(const Json& v, int fallbackHour) {
  const QString text = QString::fromStdString(textOf(v)).trimmed();
  if (text.isEmpty()) return std::nullopt;
  const QStringList parts = text.split(u':');
  bool ok = false;
  int h = parts.value(0).toInt(&ok);
  if (!ok) h = fallbackHour;
  int m = parts.size() > 1 ? parts[1].toInt(&ok) : 0;
  if (!ok) m = 0;
  return h * 60 + m;
}

// The store's clock: the zone its station published with the online settings, else the
// gateway's own. Business day, number series, ASAP time and slots all read it.
QDateTime storeNow(const Json& settings) {
  const QDateTime now = QDateTime::currentDateTime();
  const QByteArray id = QByteArray::fromStdString(trimmed(textOf(at(settings, "store_timezone"))));
  const QTimeZone zone(id);
  return id.isEmpty() || !zone.isValid() || plantedFault("day") ? now : now.toTimeZone(zone);
}

// Whole minutes of a setting given as a number or a text holding one, at most a day; the
// fallback else.
int settingMinutes(const Json& settings, const char* key, int fallback) {
  const Json& v = at(settings, key);
  bool ok = v.is_number();
  double n = ok ? v.get<double>() : QString::fromStdString(textOf(v)).trimmed().toInt(&ok);
  if (!ok || !std::isfinite(n)) return fallback;
  return static_cast<int>(std::clamp(n, 0.0, 1440.0));
}

constexpr const char* kWeekdays[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};

// A day the published hours mark closed: today's entry is there and not enabled. No
// hours, or none for today, is an open day, as the time step reads them.
bool closedToday(const QDateTime& now, const Json& hours) {
  const Json& today = hours.is_object() ? at(hours, kWeekdays[now.date().dayOfWeek() - 1]) : Json();
  return today.is_object() && at(today, "enabled") != Json(true);
}

// A chosen time: today on the store's clock, not before now plus the lead time, inside
// one of today's published ranges (08:00-22:00 without hours), as the time step offers
// them.
bool slotOffered(const QDateTime& slot, const QDateTime& now, const Json& hours, int leadMinutes) {
  if (!slot.isValid() || slot.date() != now.date()) return false;
  const int minute = slot.time().hour() * 60 + slot.time().minute();
  const int current = now.time().hour() * 60 + now.time().minute();
  if (minute < current + leadMinutes) return false;
  const Json& today = hours.is_object() ? at(hours, kWeekdays[now.date().dayOfWeek() - 1]) : Json();
  if (!today.is_object()) return minute >= 480 && minute < 1320;
  if (at(today, "enabled") != Json(true) || !at(today, "slots").is_array()) return false;
  for (const Json& range : today["slots"]) {
    const std::optional<int> open = minutesOf(at(range, "open"), 0);
    const std::optional<int> close = minutesOf(at(range, "close"), 23);
    if (open && close && minute >= *open && minute < *close) return true;
  }
  return false;
}

// The two ends of a delivery as the distance service reads them; empty when either is
// incomplete.
std::pair<std::string, std::string> deliveryEnds(const Json& settings, const Json& address) {
  const auto s = [&](const char* key) { return trimmed(textOf(at(settings, key))); };
  const auto a = [&](const char* key) { return trimmed(textOf(at(address, key))); };
  if (a("addr1").empty() || a("city").empty() || a("state").empty()) return {};
  if (s("store_addr1").empty() || s("store_city").empty()) return {};
  return {s("store_addr1") + ", " + s("store_city") + ", " + s("store_state") + " " + s("store_zip"),
          a("addr1") + ", " + a("city") + ", " + a("state") + " " + a("zip")};
}

// The delivery fee for the distance the backend measured itself; a refusal when the
// address cannot be measured or lies beyond the store's radius.
std::string deliveryFee(const Json& settings, const GuestRequest& req, std::string& fee) {
  const auto a = [&](const char* key) { return trimmed(textOf(at(req.address, key))); };
  if (a("addr1").empty() || a("city").empty() || a("state").empty()) return kAddressNeeded;
  if (trimmed(textOf(at(settings, "store_addr1"))).empty() || trimmed(textOf(at(settings, "store_city"))).empty())
    return kAddressUnknown;
  if (!req.meters) return kAddressUnknown;
  Json fees = settings;
  for (const auto& [key, value] : req.storeFees.items()) fees[key] = value;
  // Without a fee table nor a flat fee published a delivery would go for nothing.
  const Json& tiers = at(fees, "delivery_fees");
  if (!(tiers.is_array() && !tiers.empty()) && trimmed(textOf(at(fees, "online_delivery_fee"))).empty())
    return kNoDeliveryFees;
  const double miles = *req.meters / 1609.344;
  const Json& radius = at(fees, "store_radius");
  if (!radius.is_null()) {
    bool ok = false;
    const double r = QString::fromStdString(textOf(radius)).trimmed().toDouble(&ok);
    if (ok && miles > r) return kOutsideArea;
  }
  fee = guest_order::deliveryFeeByDistance(
      miles, at(fees, "delivery_fees"),
      at(fees, "by_distance").is_array() ? fees["by_distance"] : Json::array(),
      fees.contains("online_delivery_fee") ? fees["online_delivery_fee"] : Json("0.00"));
  return {};
}

// The store card of web orders, from the published settings.
Json storeCard(const Json& settings) {
  Json card{{"name", textOf(at(settings, "store_name"))}, {"phone", textOf(at(settings, "store_phone"))}};
  for (const char* key : {"addr1", "addr2", "city", "state", "zip"})
    card[key] = textOf(at(settings, ("store_" + std::string(key)).c_str()));
  if (at(settings, "store_hours").is_object()) card["hours"] = settings["store_hours"];
  if (at(settings, "store_gallery").is_array()) card["store_gallery"] = settings["store_gallery"];
  return card;
}

// A new order as the store's own data makes it: the published template's order block
// whole, the settings the stations write into their own orders, the channel's source,
// type and kind, the store's business day, and of the guest only what item 1 of a request
// holds. The refusal, or "".
std::string newOrder(const GuestRequest& req, const Taken& t, const QDateTime& now, Json& order) {
  OrderTemplateInput in;
  in.storeId = req.storeId;
  in.fees = t.fees;
  in.workflow = t.workflow;
  if (!in.workflow.contains("day_start") && t.settings.contains("day_start"))
    in.workflow["day_start"] = t.settings["day_start"];
  in.now = now;
  order = orderTemplate(in);
  const Json& published = at(at(t.orderTemplate, "data"), "order");
  if (published.is_object() && !published.empty()) order["data"]["order"] = published;
  if (at(t.orderTemplate, "tax_info").is_object()) order["tax_info"] = t.orderTemplate["tax_info"];
  order["uuid"] = req.uuid;
  order["store_id"] = req.storeId;
  order["table_id"] = req.tableId.value_or("");
  order["station"] = "";
  order["cashier"] = nullptr;
  order["daily_seq"] = -1;
  order["y_m_d"] = y_m_d(in.workflow, now);
  order["data"]["settings"] = orderSettings(t.fees, t.workflow);
  order["ui_flags"] = Json{{"insert_item", at(t.workflow, "insert_item") == Json(true)},
                           {"group_items", at(t.workflow, "group_items") == Json(true)}};
  // Adding a key to an ordered map moves the values in it: each level is looked up again.
  for (const auto& [key, value] : {std::pair<const char*, const std::string&>{"name", req.name},
                                   {"phone", req.phone},
                                   {"email", req.email},
                                   {"cust_msg", req.note}})
    order["data"]["customer"][key] = value;

  const std::string local = localTimeText(now);
  order["service_time"] = local;
  order["service_kind"] = "ASAP";
  // The scan-and-order page: at a table, or at the counter (no table, dine-in) when the
  // store lets guests scan its code and the request carries the counter link's token. A
  // web page's "dinein" is no web kind.
  if (!req.web || req.kind == "dinein") {
    if (req.web && (at(t.settings, "enable_qr_scanning") == Json(false) || !t.counterLink)) return kKindNotOffered;
    order["source"] = "scanorder";
    order["type"] = "instore";
    order["kind"] = "dinein";
    if (req.tableId) {
      order["data"]["order"]["table"] = *req.tableId;
      order["data"]["order"]["table_id"] = *req.tableId;
    }
    return {};
  }
  order["source"] = "onlineorder";
  order["type"] = "online";
  const std::string& kind = req.kind;
  if ((kind != "pickup" && kind != "delivery") ||
      !settingOn(t.settings, kind == "pickup" ? "online_pickup_enabled" : "online_delivery_enabled", true))
    return kKindNotOffered;
  const Json& hours = at(t.settings, "store_hours");
  if (req.asap && closedToday(now, hours)) return kTimeNotOffered;
  if (!req.asap) {
    QDateTime slot = QDateTime::fromString(QString::fromStdString(req.serviceTime), Qt::ISODateWithMs);
    if (!slot.isValid())
      slot = QDateTime::fromString(QString::fromStdString(req.serviceTime), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A slot is a time of the store's day as its clock shows it; a text with an offset
    // names another clock.
    if (slot.isValid() && slot.timeSpec() != Qt::LocalTime) return kTimeNotOffered;
    if (slot.isValid()) slot = QDateTime(slot.date(), slot.time(), now.timeZone());
    if (!slotOffered(slot, now, hours, settingMinutes(t.settings, "online_lead_time_minutes", 30)))
      return kTimeNotOffered;
    order["service_time"] = localTimeText(slot);
    order["service_kind"] = "SCHEDULED";
  }
  std::string fee = "0.00";
  if (kind == "delivery") {
    if (std::string problem = deliveryFee(t.settings, req, fee); !problem.empty()) return problem;
    for (const char* key : {"addr1", "addr2", "city", "state", "zip"})
      order["data"]["customer"][key] = req.address[key];
  }
  // The web draft's rows: the published online fees and cash discount, the kind's
  // delivery fee and the fixed online fee.
  const Json onlineFees = at(t.settings, "online_fees");
  if (onlineFees.is_array() && !plantedFault("total")) {
    Json& rows = order["data"]["order"]["fee"]["data"];
    if (!rows.is_object()) rows = Json::object();
    const Json accepted = guest_order::acceptedOnlineFees(onlineFees);
    for (const auto& [key, row] : accepted.items()) rows[key] = row;
  }
  guest_order::applyCashDiscount(order, at(t.settings, "online_cd"));
  guest_order::applyOrderKind(order, kind, fee, t.settings.contains("online_fee") ? t.settings["online_fee"] : Json());
  if (!textOf(at(t.settings, "store_name")).empty()) order["data"]["store"] = storeCard(t.settings);
  return {};
}

// The backend's record of an approved card charge: from the charge row alone, with the
// part of it above the cash price as `cd`.
Json chargeRecord(const std::string& orderId, const Json& charge, long long cdCents, const QDateTime& now) {
  Json p = payTemplate(orderId, guestPayContext(), now);
  const std::string amount = textOf(at(charge, "amount"));
  p["id"] = textOf(at(charge, "id"));
  p["kind"] = "magensa_manual";
  p["method"] = "CREDIT";
  p["mode"] = "CREDIT";
  p["action"] = "SALE";
  p["status"] = "APPROVED";
  p["amount"] = amount;
  p["total"] = amount;
  p["tender"] = amount;
  p["cd"] = centsToMoneyText(cdCents);
  p["gateway"] = "magensa";
  p["gw_kind"] = "MAGENSA";
  p["gw_action"] = "SALE";
  p["gw_status"] = "APPROVED";
  p["last4"] = textOf(at(charge, "last4"));
  p["trans_id"] = textOf(at(charge, "transaction_id"));
  p["ext_info"] = Json{{"auth_code", textOf(at(charge, "approval_code"))}};
  return p;
}

// A pending hosted checkout the backend settles; its amount is set once the order is priced.
Json pendingRecord(const std::string& orderId, const std::string& id, const QDateTime& now) {
  Json p = payTemplate(orderId, guestPayContext(), now);
  p["id"] = id;
  p["kind"] = "codepay_hosted";
  p["method"] = "CREDIT";
  p["mode"] = "CREDIT";
  p["gateway"] = "codepay";
  p["status"] = "PENDING";
  return p;
}

std::string tipAmount(const Json& order) {
  return textOf(at(at(at(at(at(at(order, "data"), "order"), "grat"), "data"), "tip"), "amount"));
}

// Card money of the order the store was told to refund (paid above its total): carried on
// the order being priced under this key, read by every figure of it, never stored.
constexpr const char kRefundNoticed[] = "guest_refund_noticed_cents";

long long refundNoticedOf(const Json& order) {
  const Json& v = at(order, kRefundNoticed);
  return v.is_number_integer() ? v.get<long long>() : 0;
}

guest_order::GuestOrderFigures figuresOf(const Json& order) {
  return guest_order::guestOrderFigures(order, plantedFault("noticed") ? 0 : refundNoticedOf(order));
}

bool isOpenCheckout(const Json& p) {
  return p.is_object() && textOf(at(p, "kind")) == "codepay_hosted" && upper(textOf(at(p, "status"))) == "PENDING";
}

// A pending checkout's own part of the tip: what its guest added to the order's tip when
// it was made, paid with its amount and added to the order's tip once approved. A record
// from before parts were kept proposed the order's whole tip.
long long tipPartCents(const Json& order, const Json& p) {
  if (p.contains("tip_part")) return std::max<long long>(0, recordMoneyToCents(p["tip_part"]));
  if (p.contains("proposed_tip"))
    return std::max<long long>(0, recordMoneyToCents(p["proposed_tip"]) - recordMoneyToCents(tipAmount(order)));
  return 0;
}

// A hosted checkout declined or abandoned: its guest may open it again for its lines.
bool isDeclinedCheckout(const Json& p) {
  return p.is_object() && textOf(at(p, "kind")) == "codepay_hosted" && upper(textOf(at(p, "status"))) == "DECLINED";
}

bool heldForPayment(const Json& line) {
  return line.is_object() && textOf(at(line, "hold_for")) == "payment" && textOf(at(line, "status")) == "HOLD";
}

// The ids of the lines held for one checkout.
std::vector<std::string> heldLineIds(const Json& order, const std::string& pendingId) {
  std::vector<std::string> ids;
  for (const Json& line : at(at(order, "data"), "details"))
    if (heldForPayment(line) && textOf(at(line, "hold_payment")) == pendingId) ids.push_back(textOf(at(line, "id")));
  return ids;
}

// The figures of the order as one payer pays it: a line held for a checkout is that
// checkout's alone. Without a checkout of its own (`pendingId` empty) the payer pays what
// no checkout holds; a checkout pays its own held lines, and what no checkout holds only
// while no other checkout of the order is open (a checkout holding no line, made after the
// order was placed, pays all of that).
guest_order::GuestOrderFigures payerFigures(const Json& order, const std::string& pendingId) {
  // Held lines of other checkouts dropped (every held line with `all`); a held line that
  // names no checkout is the payer's without one.
  // A pending checkout's part of the tip is in its own amount alone.
  std::string proposed;
  if (!pendingId.empty())
    for (const Json& p : at(at(order, "data"), "pay"))
      if (isOpenCheckout(p) && textOf(at(p, "id")) == pendingId)
        if (const long long part = tipPartCents(order, p); part > 0)
          proposed = centsToMoneyText(recordMoneyToCents(tipAmount(order)) + part);
  const auto without = [&](const std::string& keep, bool all) {
    Json copy = order;
    Json kept = Json::array();
    bool dropped = false;
    if (!all && !proposed.empty()) {
      guest_order::applyTip(copy, proposed);
      dropped = true;
    }
    for (const Json& line : at(at(order, "data"), "details")) {
      if (heldForPayment(line) && (all || textOf(at(line, "hold_payment")) != keep)) {
        dropped = true;
        continue;
      }
      kept.push_back(line);
    }
    if (!dropped) return figuresOf(order);
    if (kept.size() != at(at(order, "data"), "details").size()) copy["data"]["details"] = std::move(kept);
    calcPrices(copy);
    return figuresOf(copy);
  };
  guest_order::GuestOrderFigures own = without(pendingId, false);
  if (pendingId.empty() || heldLineIds(order, pendingId).empty()) return own;
  bool otherOpen = false;
  for (const Json& p : at(at(order, "data"), "pay"))
    otherOpen = otherOpen || (isOpenCheckout(p) && textOf(at(p, "id")) != pendingId);
  if (!otherOpen) return own;
  const guest_order::GuestOrderFigures shared = without("", true);
  own.amountDueCents = std::max<long long>(0, own.amountDueCents - shared.amountDueCents);
  own.cdCents = std::clamp<long long>(own.cdCents - shared.cdCents, 0, own.amountDueCents);
  own.cashDueCents = own.amountDueCents - own.cdCents;
  own.amountDue = centsToMoneyText(own.amountDueCents);
  return own;
}

void setPendingAmounts(Json& order) {
  if (!order["data"]["pay"].is_array()) return;
  std::vector<std::pair<std::size_t, std::string>> amounts;
  for (std::size_t i = 0; i < order["data"]["pay"].size(); ++i)
    if (isOpenCheckout(order["data"]["pay"][i]))
      amounts.emplace_back(i, payerFigures(order, textOf(at(order["data"]["pay"][i], "id"))).amountDue);
  for (const auto& [i, amount] : amounts) {
    order["data"]["pay"][i]["amount"] = amount;
    order["data"]["pay"][i]["total"] = amount;
  }
}

bool approvedSale(const Json& p) {
  return p.is_object() && upper(textOf(at(p, "status"))) == "APPROVED" &&
         (textOf(at(p, "action")).empty() || upper(textOf(at(p, "action"))) == "SALE");
}

// What the refund notices filed for the order take back of its approved sales: a notice
// counts up to its sale's amount, and a notice of a charge the order never took counts nothing.
std::optional<long long> refundNoticedCents(PgConn& conn, const std::string& orderUuid, const Json& order) {
  PgResult r;
  if (!conn.exec("SELECT payment_id, round(amount * 100)::bigint FROM app_public.guest_charge_notices "
                 "WHERE order_uuid = $1",
                 {orderUuid}, &r, nullptr))
    return std::nullopt;
  std::map<std::string, long long> noticed;
  for (int i = 0; i < r.rows(); ++i) noticed[r.text(i, 0)] = std::atoll(r.text(i, 1).c_str());
  long long sum = 0;
  for (const Json& p : at(at(order, "data"), "pay")) {
    if (!approvedSale(p) || at(p, "voided") == Json(true)) continue;
    const auto it = noticed.find(textOf(at(p, "id")));
    if (it != noticed.end()) sum += std::clamp<long long>(it->second, 0, recordMoneyToCents(at(p, "amount")));
  }
  return sum;
}

// The tip the approved payments of an order carry: what was paid as tip stays paid, and
// no later round sets the tip below it.
long long paidTipCents(const Json& order) {
  long long sum = 0;
  for (const Json& p : at(at(order, "data"), "pay"))
    if (approvedSale(p)) sum += recordMoneyToCents(at(p, "tip"));
  return sum;
}

// A payer without a checkout of its own while another's is open: that checkout's amount
// carries the tip the order held before this round (beyond what approved payments paid of
// it), so this payer's due leaves that tip to it rather than asking it a second time; a tip
// this round raises is this payer's.
guest_order::GuestOrderFigures figuresBesideOpenCheckouts(const Json& order, long long storedTipCents) {
  const guest_order::GuestOrderFigures own = payerFigures(order, "");
  bool open = false;
  for (const Json& p : at(at(order, "data"), "pay")) open = open || isOpenCheckout(p);
  const long long tip = recordMoneyToCents(tipAmount(order));
  const long long carried = std::min(tip, storedTipCents) - paidTipCents(order);
  if (!open || carried <= 0) return own;
  Json copy = order;
  guest_order::applyTip(copy, centsToMoneyText(tip - carried));
  calcPrices(copy);
  const guest_order::GuestOrderFigures left = payerFigures(copy, "");
  return left.amountDueCents < own.amountDueCents ? left : own;
}

// The new charge records (from `firstNew` on) carry the part of the tip they paid: what the
// payer's approved money now covers of the tip, beyond what earlier records carry. Money
// counts against the food first.
void assignChargeTips(Json& order, std::size_t firstNew, long long paidBefore) {
  calcPrices(order);
  const long long tip = recordMoneyToCents(tipAmount(order));
  const long long left = payerFigures(order, "").cashDueCents;
  long long owed = std::clamp<long long>(tip - left, 0, tip) - paidBefore;
  Json& pays = order["data"]["pay"];
  for (std::size_t i = firstNew; i < pays.size(); ++i) {
    const long long part = std::clamp<long long>(owed, 0, recordMoneyToCents(at(pays[i], "amount")));
    pays[i]["tip"] = centsToMoneyText(part);
    owed -= part;
  }
}

// The tip part of a pending checkout, once it settles: added to the order's tip with its
// approval (its record carrying that part, as its card paid it), dropped with its decline.
// Two checkouts open at once each add their own part.
void settleProposedTip(Json& order, const std::string& paymentId, bool approved) {
  Json& pays = order["data"]["pay"];
  if (!pays.is_array()) return;
  for (Json& p : pays) {
    if (!p.is_object() || textOf(at(p, "id")) != paymentId || (!p.contains("tip_part") && !p.contains("proposed_tip")))
      continue;
    const long long part = tipPartCents(order, p);
    p.erase("tip_part");
    p.erase("proposed_tip");
    if (!approved) return;
    if (part > 0)
      guest_order::applyTip(order, centsToMoneyText(recordMoneyToCents(tipAmount(order)) + part));
    p["tip"] = centsToMoneyText(part);
    return;
  }
}

enum class Purpose { submit, quote, charge };

// One guest order built and priced inside a transaction the caller opened.
struct Built {
  std::optional<HttpResponse> refused;
  Json order;
  std::set<std::string> fresh;
  guest_order::GuestOrderFigures figures;  // the caller's, as its card would pay
  bool empty = false;                      // nothing to store
  std::string status;                      // the stored status, for a round that brings nothing
  std::string reopenedCheckout;            // an open checkout this round added held lines to
  long long unplacedCents = 0;             // what approvals no round took yet pay of this order
  long long baseDueCents = 0;              // the payer's due of the order as stored, before this round
  bool besideCheckout = false;             // another guest's open checkout pays what is stored
  std::vector<std::string> newLines;       // the lines this round adds
  // This round's charges, each with the part of it above the order's grand total.
  std::vector<std::pair<std::string, long long>> excess;
  std::vector<std::string> newPending;  // pending records this round adds, its caller their opener
};

constexpr const char* kOthersCheckout = "this checkout belongs to another guest";

// Whether this caller opened the order's pending record: its account, or for a web order
// without one its placer (known by the order's secret), as nobody.
bool checkoutOpenedByCaller(PgConn& conn, const Caller& caller, const std::string& orderUuid,
                            const std::string& paymentId) {
  const std::optional<std::string> uid = guestUserId(caller);
  PgResult r;
  return conn.exec("SELECT app_public.guest_checkout_opener_ok($1, $2, $3::uuid)",
                   {orderUuid, paymentId, uid ? PgParam(*uid) : PgParam()}, &r, nullptr) &&
         r.rows() == 1 && r.text(0, 0) == "t";
}

// Once placed an order stays "submitted": a round held for its checkout holds its lines,
// not the order, and the other guests still read the order open.
std::string keptStatus(const std::string& stored, const std::string& asked) {
  return stored == "submitted" && !plantedFault("open") ? stored : asked;
}

// An approved charge no round took yet: its payer is placing it.
struct UnplacedCharge {
  long long cents = 0;
  std::optional<long long> storedCents;              // the part that paid what the order held then
  std::optional<std::vector<std::string>> lineIds;  // the new lines it priced; none: a charge from before
};

std::optional<std::vector<UnplacedCharge>> unplacedCharges(PgConn& conn, const std::string& orderUuid) {
  PgResult r;
  if (!conn.exec("SELECT app_public.guest_order_unplaced_charges($1)::text", {orderUuid}, &r, nullptr) ||
      r.rows() != 1)
    return std::nullopt;
  const Json rows = Json::parse(r.text(0, 0), nullptr, false);
  std::vector<UnplacedCharge> out;
  for (const Json& row : rows.is_array() ? rows : Json::array()) {
    UnplacedCharge c;
    c.cents = at(row, "cents").is_number_integer() ? row["cents"].get<long long>() : 0;
    if (at(row, "stored_cents").is_number_integer()) c.storedCents = row["stored_cents"].get<long long>();
    if (at(row, "line_ids").is_array()) {
      c.lineIds.emplace();
      for (const Json& id : row["line_ids"]) c.lineIds->push_back(textOf(id));
    }
    out.push_back(std::move(c));
  }
  return out;
}

// What the unplaced charges pay of `order`: a charge whose lines the order holds all of it
// (a page whose reply was lost asks that same charge again under its id); another only the
// part that paid what its order held when it was made: the lines it priced are another
// round's, not yet in this payer's order.
long long unplacedPaying(const Json& order, const std::vector<UnplacedCharge>& charges) {
  std::set<std::string> lines;
  for (const Json& line : at(at(order, "data"), "details")) lines.insert(textOf(at(line, "id")));
  long long sum = 0;
  for (const UnplacedCharge& c : charges) {
    const bool held = !c.lineIds || std::all_of(c.lineIds->begin(), c.lineIds->end(),
                                                 [&](const std::string& id) { return lines.count(id) > 0; });
    sum += held || plantedFault("unplacedLines") ? c.cents : std::clamp<long long>(c.storedCents.value_or(0), 0, c.cents);
  }
  return sum;
}

// What a payer still pays once the approvals no round took yet are counted: their payers
// are placing them, and that money is not asked twice.
guest_order::GuestOrderFigures lessUnplaced(guest_order::GuestOrderFigures f, long long unplacedCents) {
  if (unplacedCents <= 0) return f;
  f.amountDueCents = std::max<long long>(0, f.amountDueCents - unplacedCents);
  f.cdCents = std::clamp<long long>(f.cdCents, 0, f.amountDueCents);
  f.cashDueCents = f.amountDueCents - f.cdCents;
  f.amountDue = centsToMoneyText(f.amountDueCents);
  return f;
}

// The charges a round brings beyond the order's grand total, the last of them first: the
// excess of each, for the store to refund.
std::vector<std::pair<std::string, long long>> chargesAboveTotal(const Json& order, const Json& charges) {
  std::vector<std::pair<std::string, long long>> out;
  long long over = -recordMoneyToCents(at(at(at(order, "data"), "order"), "remaining")) - refundNoticedOf(order);
  for (auto it = charges.rbegin(); it != charges.rend() && over > 0; ++it) {
    const long long part = std::min<long long>(over, recordMoneyToCents(at(*it, "amount")));
    out.emplace_back(textOf(at(*it, "id")), part);
    over -= part;
  }
  return out;
}

Built build(PgConn& conn, const Caller& caller, const GuestRequest& req, Purpose purpose, bool cardFunctions) {
  Built out;
  Taken t;
  if (auto refused = take(conn, caller, req, purpose == Purpose::quote, t)) {
    out.refused = refused;
    return out;
  }
  // Read with the order's rows locked by the intake, so a round placed meanwhile is either
  // in the order or still among these. The quote counts them as the charge does, so a
  // quote and a charge never disagree.
  const std::optional<std::vector<UnplacedCharge>> unplaced = unplacedCharges(conn, req.uuid);
  if (!unplaced) {
    out.refused = postgrestError(503, "08006", "could not read the order's charges");
    return out;
  }
  out.newLines = t.newLines;
  const QDateTime now = storeNow(t.settings);
  Json& order = out.order;
  const bool fresh = t.base.is_null();
  if (fresh && req.web && req.kind == "dinein") {
    PgResult ok;
    t.counterLink =
        conn.exec("SELECT app_public.guest_counter_token_ok($1, $2)", {req.storeId, req.tableToken}, &ok, nullptr) &&
        ok.rows() == 1 && ok.text(0, 0) == "t";
  }
  if (fresh) {
    if (std::string problem = newOrder(req, t, now, order); !problem.empty()) {
      out.refused = refusal(problem);
      return out;
    }
  } else {
    order = t.base;
    if (!order.is_object()) order = Json::object();
    if (!order["data"].is_object()) order["data"] = Json::object();
    if (!order["data"]["details"].is_array()) order["data"]["details"] = Json::array();
    if (!order["data"]["pay"].is_array()) order["data"]["pay"] = Json::array();
    // Only this pricing sets it: a stored copy that carries one (a station's write) is not read.
    order.erase(kRefundNoticed);
    const std::optional<long long> noticed = refundNoticedCents(conn, req.uuid, order);
    if (!noticed) {
      out.refused = postgrestError(503, "08006", "could not read the order's refund notices");
      return out;
    }
    if (*noticed > 0) order[kRefundNoticed] = *noticed;
    // What this payer owed of the order as it stood: the part of a charge made now that
    // pays lines already stored.
    Json stored = order;
    calcPrices(stored);
    out.baseDueCents = lessUnplaced(figuresBesideOpenCheckouts(stored, recordMoneyToCents(tipAmount(stored))),
                                    unplacedPaying(stored, *unplaced))
                           .amountDueCents;
  }
  const long long storedTip = fresh ? 0 : recordMoneyToCents(tipAmount(order));
  // The tip the approved payments already carry, before this round adds to the order.
  const long long coveredTip = fresh || plantedFault("tip") ? 0 : paidTipCents(order);
  out.fresh.insert(t.newLines.begin(), t.newLines.end());
  // The checkout this caller's lines wait for: the one the request adds, else the last open
  // one of the order the request names that this caller opened, or its own declined one it
  // is about to open again (its lines then wait for that one, which prices them). Another
  // guest's checkout the request echoes is not the caller's to add lines to.
  std::string ownPending = t.pending.empty() ? std::string() : t.pending[0].get<std::string>();
  std::string othersPending;
  if (ownPending.empty())
    for (const std::string& id : req.pendingIds)
      for (const Json& p : order["data"]["pay"])
        if ((isOpenCheckout(p) || isDeclinedCheckout(p)) && textOf(at(p, "id")) == id)
          (checkoutOpenedByCaller(conn, caller, req.uuid, id) ? ownPending : othersPending) = id;
  const bool hold = req.status == "pending_payment";
  if (hold && ownPending.empty() && !othersPending.empty() && !t.newLines.empty()) {
    out.refused = postgrestError(403, "42501", kOthersCheckout);
    return out;
  }
  for (const Json& id : t.pending) out.newPending.push_back(id.get<std::string>());

  // A note sent with a round, by any guest, goes with that round's lines to the kitchen,
  // unless the order already holds it. The placing round's note follows its lines: the
  // kitchen routes a note with the item line before it.
  std::string noteId;
  Json noteLine;
  if (!out.fresh.empty() && !req.note.empty() && !plantedFault("notes")) {
    bool known = !fresh && textOf(at(at(order["data"], "customer"), "cust_msg")) == req.note;
    for (const Json& l : order["data"]["details"])
      known = known || (textOf(at(l, "kind")) == "NOTE" && textOf(at(l, "name")) == req.note);
    if (!known) {
      noteLine = detailTemplate(req.uuid, now);
      noteLine["id"] = req.uuid.substr(0, 8) + "-note-" + randomHex(6);
      noteLine["uuid"] = noteLine["id"];
      noteLine["kind"] = "NOTE";
      noteLine["name"] = req.note;
      noteLine["unit_price"] = "0.00";
      noteLine["submitted"] = true;
      noteLine["submitted_at"] = localTimeText(now);
      noteId = noteLine["id"].get<std::string>();
    }
  }
  if (!fresh && !noteId.empty()) order["data"]["details"].push_back(noteLine);
  for (const Json& line : req.lines)
    if (out.fresh.count(line["id"].get<std::string>())) order["data"]["details"].push_back(line);
  if (fresh && !noteId.empty()) order["data"]["details"].push_back(noteLine);
  if (std::string problem = guest_order::priceGuestOrder(order, t.newLines, t.menu, now); !problem.empty()) {
    out.refused = refusal(problem);
    return out;
  }
  if (!noteId.empty()) out.fresh.insert(noteId);
  // Lines of a hosted checkout still open wait for it, and for it alone: never cooked unpaid.
  bool heldNew = false;
  for (Json& line : order["data"]["details"]) {
    if (!line.is_object() || !out.fresh.count(textOf(at(line, "id")))) continue;
    line["uuid"] = line["id"];
    line["submitted"] = true;
    line["submitted_at"] = localTimeText(now);
    if (hold) {
      line["status"] = "HOLD";
      line["hold_for"] = "payment";
      line["hold_payment"] = ownPending;
      line.erase("hold_till");
      heldNew = true;
    }
  }
  if (heldNew && !ownPending.empty() && t.pending.empty()) out.reopenedCheckout = ownPending;

  // The tip is the owner's, or at a table the guest's whose own payment carries it (a
  // quote and a charge's dry run price the round as that payment would); a round never
  // lowers the part of the tip the approved payments already cover.
  // At a table a round whose only payment is a new pending checkout proposes its tip for
  // that checkout alone: a checkout not yet paid sets no tip the next guest would pay.
  const bool proposesTip =
      req.tableId && purpose == Purpose::submit && t.charges.empty() && !t.pending.empty() && !plantedFault("tipGuest");
  const bool pays = !t.charges.empty() || !t.pending.empty() || purpose != Purpose::submit;
  std::string tipPart;
  if (req.tipCents && proposesTip) {
    if (const long long part = std::max(*req.tipCents, coveredTip) - recordMoneyToCents(tipAmount(order)); part > 0)
      tipPart = centsToMoneyText(part);
  } else if (req.tipCents && (fresh || t.owner || (req.tableId && pays))) {
    long long tip = std::max(*req.tipCents, coveredTip);
    // The part of the tip another open checkout proposes is in that checkout's amount and
    // joins the order's tip once it is approved: a round beside it leaves that part to it.
    if (!hold && !plantedFault("besideCheckoutTip")) {
      long long proposed = 0;
      for (const Json& p : order["data"]["pay"])
        if (isOpenCheckout(p) && textOf(at(p, "id")) != ownPending) proposed += tipPartCents(order, p);
      if (tip > storedTip) tip = std::max({coveredTip, storedTip, tip - proposed});
    }
    guest_order::applyTip(order, centsToMoneyText(tip));
  }
  // New charges: each record carries the part of its amount above the cash price.
  calcPrices(order);
  long long cdLeft = payerFigures(order, "").cdCents;
  const std::size_t firstCharge = order["data"]["pay"].size();
  for (const Json& charge : t.charges) {
    // A device that names another amount than the charge's is confused or forging.
    const long long cents = recordMoneyToCents(at(charge, "amount"));
    const auto named = req.namedCents.find(textOf(at(charge, "id")));
    if (named != req.namedCents.end())
      for (long long n : named->second)
        if (n != cents) {
          out.refused = postgrestError(403, "42501", "a payment record is not accepted from a guest");
          return out;
        }
    const long long cd = std::clamp<long long>(cdLeft, 0, cents);
    cdLeft -= cd;
    order["data"]["pay"].push_back(chargeRecord(req.uuid, charge, cd, now));
  }
  if (!t.charges.empty()) assignChargeTips(order, firstCharge, coveredTip);
  for (const Json& id : t.pending) {
    order["data"]["pay"].push_back(pendingRecord(req.uuid, id.get<std::string>(), now));
    if (!tipPart.empty()) order["data"]["pay"].back()["tip_part"] = tipPart;
  }
  if (!out.fresh.empty()) {
    order["status"] = keptStatus(t.guestStatus, req.status);
    order["submitted_at"] = localTimeText(now);
  }
  order["processed"] = false;
  order["uuid"] = req.uuid;
  order["store_id"] = req.storeId;
  calcPrices(order);
  out.figures = hold ? payerFigures(order, ownPending) : figuresBesideOpenCheckouts(order, storedTip);
  setPendingAmounts(order);
  out.empty = t.empty;
  out.status = t.guestStatus;

  // Pay first: at such a store new lines are taken only once paid, or held for the
  // checkout. A table pays first only where a card can be taken: the store's card gateway
  // set up and the deployment's card functions on; elsewhere the round is placed unpaid.
  const bool scanPage = textOf(at(order, "source")) == "scanorder";
  const bool payFirst = scanPage ? at(t.settings, "pay_before_order") == Json(true) &&
                                       settingOn(t.settings, "credit_pay", true) && t.cardGateway && cardFunctions
                                 : at(t.settings, "cash_pay") == Json(false);
  // The round's own charges are in the figures already; an unplaced charge counts as it
  // pays this order (all of it once its lines are the round's), before the pay-first check.
  out.unplacedCents = unplacedPaying(order, *unplaced);
  if (!plantedFault("overpaid")) out.figures = lessUnplaced(out.figures, out.unplacedCents);
  // While one hosted checkout is open it pays what no checkout holds, as its session was
  // made for it: a payer beside it, not its own guest, pays only what this round adds. A
  // pending record whose session is not made (or made again) yet pays nothing so far.
  if (!hold && !fresh && !plantedFault("besideCheckout")) {
    std::vector<std::string> open;
    for (const Json& p : order["data"]["pay"])
      if (isOpenCheckout(p)) open.push_back(textOf(at(p, "id")));
    PgResult session;
    if (open.size() == 1 && open[0] != ownPending &&
        !conn.exec("SELECT 1 FROM app_public.hosted_checkouts WHERE order_uuid = $1 AND payment_id = $2 "
                   "AND status = 'PENDING'",
                   {req.uuid, open[0]}, &session, nullptr)) {
      out.refused = postgrestError(503, "08006", "could not read the order's checkouts");
      return out;
    }
    if (open.size() == 1 && open[0] != ownPending && session.rows() == 1) {
      out.figures = lessUnplaced(out.figures, out.baseDueCents);
      out.besideCheckout = true;
    }
  }
  // The model's planted fault: the pay-first check leaves out the round's own charges.
  long long ownCharges = 0;
  if (plantedFault("paidPlaced"))
    for (const Json& charge : t.charges) ownCharges += recordMoneyToCents(at(charge, "amount"));
  if (purpose == Purpose::submit && payFirst && req.status == "submitted" && !out.fresh.empty() &&
      out.figures.amountDueCents + ownCharges > 0 && !plantedFault("kitchen"))
    out.refused = refusal(kPayFirst);
  if (purpose == Purpose::submit) out.excess = chargesAboveTotal(order, t.charges);
  return out;
}

// The figures a guest's pages show, as the contract of the quote names them; the amount
// due is what this caller's card pays.
Json quoteFigures(const Json& order, const std::set<std::string>& fresh, const guest_order::GuestOrderFigures& due) {
  const Json& block = at(at(order, "data"), "order");
  const auto money = [](const Json& v) { return centsToMoneyText(recordMoneyToCents(v)); };
  Json lines = Json::array();
  for (const Json& line : at(at(order, "data"), "details")) {
    if (!line.is_object() || textOf(at(line, "kind")) == "NOTE") continue;
    const std::string id = textOf(at(line, "id"));
    const std::string count = textOf(at(line, "count"));
    lines.push_back(Json{{"id", id},
                         {"name", textOf(at(line, "name"))},
                         {"count", std::atoi(count.c_str())},
                         {"price", money(at(line, "unit_price"))},
                         {"total", money(at(line, "sub_total"))},
                         {"new", fresh.count(id) > 0}});
  }
  Json fees = Json::array();
  const Json& feeRows = at(at(block, "fee"), "data");
  if (feeRows.is_object())
    for (const auto& [key, row] : feeRows.items()) {
      if (!row.is_object() || recordMoneyToCents(at(row, "amount")) == 0) continue;
      fees.push_back(Json{{"key", key}, {"name", textOf(at(row, "name"))}, {"amount", money(at(row, "amount"))}});
    }
  const long long tip = recordMoneyToCents(at(at(at(at(block, "grat"), "data"), "tip"), "amount"));
  const long long gratTotal = recordMoneyToCents(at(at(block, "grat"), "total"));
  const long long grand = recordMoneyToCents(at(block, "grand_total"));
  // Paid is what the approved sales took, surcharge included: the guest's card statement.
  const guest_order::GuestPaidFigures paid = guest_order::guestPaidFigures(order);
  const long long discount =
      recordMoneyToCents(at(at(block, "disc"), "total")) + recordMoneyToCents(at(block, "food_disc"));
  Json figures{{"uuid", textOf(at(order, "uuid"))},
               {"lines", lines},
               {"subtotal", money(at(block, "sub_total"))},
               {"discount", centsToMoneyText(std::llabs(discount))},
               {"fees", fees},
               {"service_charge", centsToMoneyText(gratTotal - tip)},
               {"tax", money(at(at(block, "tax"), "total"))},
               {"tip", centsToMoneyText(tip)},
               {"grand_total", centsToMoneyText(grand)},
               {"paid", centsToMoneyText(paid.paidCents)},
               {"amount_due", plantedFault("due") ? centsToMoneyText(due.cashDueCents) : due.amountDue}};
  // What the cards paid above the cash price, named as the store names it.
  if (paid.surchargeCents > 0)
    figures["surcharge_paid"] =
        Json{{"name", textOf(at(block, "cd_text"))}, {"amount", centsToMoneyText(paid.surchargeCents)}};
  // Under the online cash discount a card pays the surcharge on top: named as the store names it.
  if (due.cdCents > 0)
    figures["card_surcharge"] = Json{{"name", textOf(at(block, "cd_text"))}, {"amount", centsToMoneyText(due.cdCents)}};
  return figures;
}

// Refusals of the request itself come before any database work.
std::optional<HttpResponse> readOrRefuse(const Json& args, GuestRequest& req) {
  if (!args.is_object()) return postgrestError(400, "PGRST102", "Empty or invalid json");
  if (std::string problem = readRequest(args, req); !problem.empty()) {
    if (problem == "a guest order needs an id and its data") return postgrestError(400, "22023", problem);
    if (problem == "a payment record is not accepted from a guest") return postgrestError(403, "42501", problem);
    return refusal(problem);
  }
  // At most one round's worth of new lines: more than that is refused before the merge.
  std::set<std::string> distinct(req.lineIds.begin(), req.lineIds.end());
  if (distinct.size() > kMaxRequestLines) return refusal(kTooManyLines);
  return std::nullopt;
}

// A new delivery order's distance, measured once per order and address: a later quote or
// round of the same order asks the backend's own record of it. Outside the transaction,
// so a quote's measure is kept too.
std::optional<HttpResponse> measureDelivery(PgConn& conn, const Caller& caller, GuestRequest& req) {
  if (!req.web || req.kind != "delivery") return std::nullopt;
  PgResult r;
  PgError err;
  if (!conn.exec("SELECT EXISTS (SELECT 1 FROM app_public.online_order_tb WHERE uuid = $1), "
                 "(SELECT settings::text FROM app_public.online_settings WHERE store_id = $2), "
                 "(SELECT (payload -> 'data' -> 'data')::text FROM app_public.store_settings "
                 "WHERE store_id::text = $2 AND id = 'fees')",
                 {req.uuid, req.storeId}, &r, &err) ||
      r.rows() != 1)
    return pgErrorResponse(err, caller.hadJwt);
  if (!r.isNull(0, 2)) req.storeFees = guest_order::publishedDeliveryFees(Json::parse(r.text(0, 2), nullptr, false));
  if (r.text(0, 0) == "t" || r.isNull(0, 1)) return std::nullopt;
  const Json settings = Json::parse(r.text(0, 1), nullptr, false);
  const auto [origin, destination] = deliveryEnds(settings, req.address);
  if (origin.empty()) return std::nullopt;
  const std::string key = origin + " | " + destination;
  PgResult known;
  if (!conn.exec("SELECT meters FROM app_public.guest_order_distances WHERE order_uuid = $1 AND destination = $2",
                 {req.uuid, key}, &known, &err))
    return pgErrorResponse(err, caller.hadJwt);
  if (known.rows() == 1) {
    if (!known.isNull(0, 0)) req.meters = std::atof(known.text(0, 0).c_str());
    return std::nullopt;
  }
  const PlacesReply reply = placesProxy(Json{{"action", "distance"}, {"origin", origin}, {"destination", destination}});
  const Json& routes = reply.body.is_array() ? reply.body : at(reply.body, "routes");
  if (reply.status == 200 && routes.is_array() && !routes.empty() && at(routes[0], "distanceMeters").is_number())
    req.meters = routes[0]["distanceMeters"].get<double>();
  // A service that did not answer is asked again next time; an address it does not know is not.
  if (reply.status == 200 || req.meters)
    conn.exec(
        "INSERT INTO app_public.guest_order_distances (order_uuid, destination, meters) "
        "VALUES ($1, $2, $3::double precision) ON CONFLICT DO NOTHING",
        {req.uuid, key, req.meters ? PgParam(std::to_string(*req.meters)) : PgParam()}, nullptr, &err);
  return std::nullopt;
}

// The order as it is stored: without what only its pricing here reads.
Json storedForm(Json order) {
  order.erase(kRefundNoticed);
  return order;
}

bool cardFunctionsOn(Gateway& gw) { return gw.config().localPayments; }

// A secret a page made for the order it places: long and random enough to stand for its
// placer, as the backend's own would.
bool placerSecret(const std::optional<std::string>& secret) {
  static const std::regex shape("[0-9A-Za-z_-]{32,128}");
  return secret && std::regex_match(*secret, shape);
}

HttpResponse runGuestOrder(Gateway& gw, const Caller& caller, const Json& args, Purpose purpose) {
  GuestRequest req;
  if (auto refused = readOrRefuse(args, req)) return *refused;
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return pgErrorResponse(err, caller.hadJwt);
  // A quote stores nothing, yet it prices and measures: each caller and each order has a window.
  if (purpose == Purpose::quote)
    if (auto refused = takeQuoteWindow(*conn, caller, req.uuid, req.storeId, req.tableId)) return *refused;
  if (auto refused = measureDelivery(*conn, caller, req)) return *refused;
  if (!conn->exec("BEGIN ISOLATION LEVEL READ COMMITTED", &err)) return pgErrorResponse(err, caller.hadJwt);
  const auto rollback = [conn] {
    if (conn->ok()) conn->exec("ROLLBACK");
  };
  // The intake takes the card functions' lock of the order too: a charge priced meanwhile
  // sees this round's charges taken.
  if (!conn->exec("SELECT app_public.guest_order_pay_lock($1)", {req.uuid}, nullptr, &err)) {
    rollback();
    return pgErrorResponse(err, caller.hadJwt);
  }
  Built built = build(*conn, caller, req, purpose, cardFunctionsOn(gw));
  if (built.refused) {
    rollback();
    if (namesUnplacedCharge(*conn, req, *built.refused)) return postgrestError(403, "42501", kChargeReportedUnplaced);
    return *built.refused;
  }
  Json figures = quoteFigures(built.order, built.fresh, built.figures);
  if (purpose == Purpose::quote) {
    rollback();
    return HttpResponse::json(200, figures);
  }
  // A round that brings nothing changes nothing: the order as it stands.
  if (built.empty) {
    rollback();
    Json reply{{"uuid", req.uuid}, {"status", built.status}};
    const Json& seq = at(built.order, "daily_seq");
    if (seq.is_number_integer() && seq.get<long long>() > 0) reply["daily_seq"] = seq;
    for (auto& [key, value] : figures.items()) reply[key] = value;
    return HttpResponse::json(200, reply);
  }
  // The row's name and phone: the store keeps them for the first guest or the owner only.
  PgResult stored;
  if (!conn->exec("SELECT app_public.guest_order_store($1::uuid, $2, $3, $4, $5, $6::jsonb, $7, $8)::text",
                  {guestUserId(caller), req.uuid, req.storeId, req.tableId, keptStatus(built.status, req.status),
                   storedForm(built.order).dump(), req.phone.empty() ? PgParam() : PgParam(req.phone),
                   req.name.empty() ? PgParam() : PgParam(req.name)},
                  &stored, &err) ||
      stored.rows() != 1) {
    rollback();
    return pgErrorResponse(err, caller.hadJwt);
  }
  // Each pending record this round adds is its caller's checkout.
  for (const std::string& id : built.newPending)
    if (!conn->exec("SELECT app_public.guest_checkout_opener_file($1, $2, $3::uuid)",
                    {req.uuid, id, guestUserId(caller)}, nullptr, &err)) {
      rollback();
      return pgErrorResponse(err, caller.hadJwt);
    }
  // Money above the grand total still arrived (a late placement, a race with the station):
  // the store refunds the excess and its station hears of it.
  for (const auto& [paymentId, cents] : built.excess)
    if (!conn->exec("SELECT app_public.guest_order_excess_notice($1::uuid, $2, $3, $4::numeric)",
                    {req.storeId, req.uuid, paymentId, centsToMoneyText(cents)}, nullptr, &err)) {
      rollback();
      return pgErrorResponse(err, caller.hadJwt);
    }
  // A checkout made before this round added lines to it priced less: it is made again.
  if (!built.reopenedCheckout.empty() &&
      !conn->exec("DELETE FROM app_public.hosted_checkouts WHERE store_id = $1::uuid AND payment_id = $2 "
                  "AND order_uuid = $3 AND status = 'PENDING'",
                  {req.storeId, built.reopenedCheckout, req.uuid}, nullptr, &err)) {
    rollback();
    return pgErrorResponse(err, caller.hadJwt);
  }
  Json reply = Json::parse(stored.text(0, 0), nullptr, false);
  if (!reply.is_object()) reply = Json{{"uuid", req.uuid}, {"status", req.status}};
  // The round that placed the order keeps the secret its page made, so a page whose reply
  // was lost sends the same round again with it; a later round's secret only has to match.
  if (reply.contains("order_secret") && placerSecret(req.orderSecret)) {
    if (!conn->exec("UPDATE app_public.online_order_tb SET order_secret = $2 WHERE uuid = $1",
                    {req.uuid, *req.orderSecret}, nullptr, &err)) {
      rollback();
      return pgErrorResponse(err, caller.hadJwt);
    }
    reply["order_secret"] = *req.orderSecret;
  }
  if (!conn->exec("COMMIT", &err)) return pgErrorResponse(err, caller.hadJwt);
  for (auto& [key, value] : figures.items()) reply[key] = value;
  return HttpResponse::json(200, reply);
}

// An approved checkout that proposed no tip of its own carries the part of the order's tip
// its money covers, as a card charge's record does: money counts against the food first.
void settledTipCovered(Json& order, const std::string& paymentId) {
  calcPrices(order);
  const long long tip = recordMoneyToCents(tipAmount(order));
  const long long left = payerFigures(order, "").cashDueCents;
  Json& pays = order["data"]["pay"];
  if (!pays.is_array()) return;
  long long before = 0;
  for (const Json& p : pays)
    if (approvedSale(p) && textOf(at(p, "id")) != paymentId) before += recordMoneyToCents(at(p, "tip"));
  for (Json& p : pays)
    if (p.is_object() && textOf(at(p, "id")) == paymentId && approvedSale(p))
      p["tip"] = centsToMoneyText(
          std::clamp<long long>(std::clamp<long long>(tip - left, 0, tip) - before, 0, recordMoneyToCents(at(p, "amount"))));
}

// Both copies of a guest order priced again, inside the caller's transaction, with the
// settled checkout's proposed tip applied or dropped.
bool repriceStoredOrder(PgConn& conn, const std::string& orderUuid, const std::string& paymentId, bool approved) {
  for (const char* table : {"online_order_tb", "order_tb"}) {
    const std::string key = std::string(table) == "order_tb" ? "id" : "uuid";
    PgResult row;
    if (!conn.exec("SELECT data::text FROM app_public." + std::string(table) + " WHERE " + key + " = $1 FOR UPDATE",
                   {orderUuid}, &row, nullptr))
      return false;
    if (row.rows() != 1 || row.isNull(0, 0)) continue;
    Json data = Json::parse(row.text(0, 0), nullptr, false);
    if (!data.is_object()) continue;
    if (data["data"].is_object()) {
      const bool parted = std::any_of(data["data"]["pay"].begin(), data["data"]["pay"].end(), [&](const Json& p) {
        return p.is_object() && textOf(at(p, "id")) == paymentId && (p.contains("tip_part") || p.contains("proposed_tip"));
      });
      settleProposedTip(data, paymentId, approved);
      if (approved && !parted && !plantedFault("settledTip")) settledTipCovered(data, paymentId);
    }
    calcPrices(data);
    if (!conn.exec("UPDATE app_public." + std::string(table) + " SET data = $2::jsonb WHERE " + key + " = $1",
                   {orderUuid, data.dump()}, nullptr, nullptr))
      return false;
  }
  return true;
}

// An approval settled into an order other money had paid meanwhile: the part above the
// grand total, less what was filed for refund already, is the store's to refund, its
// station told.
bool noticeSettledExcess(PgConn& conn, const Json& settled) {
  const std::string uuid = textOf(at(settled, "order_uuid"));
  PgResult row;
  if (!conn.exec("SELECT data::text FROM app_public.order_tb WHERE id = $1", {uuid}, &row, nullptr)) return false;
  if (row.rows() != 1 || row.isNull(0, 0)) return true;
  const Json order = Json::parse(row.text(0, 0), nullptr, false);
  if (!order.is_object()) return true;
  const std::optional<long long> noticed = refundNoticedCents(conn, uuid, order);
  if (!noticed) return false;
  const long long over = -recordMoneyToCents(at(at(at(order, "data"), "order"), "remaining")) - *noticed;
  if (over <= 0) return true;
  const long long excess = std::min<long long>(over, recordMoneyToCents(at(settled, "amount")));
  return conn.exec("SELECT app_public.guest_order_excess_notice($1::uuid, $2, $3, $4::numeric)",
                   {textOf(at(settled, "store_id")), uuid, textOf(at(settled, "payment_id")), centsToMoneyText(excess)},
                   nullptr, nullptr);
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
  return runGuestOrder(gw, caller, args, Purpose::submit);
}

HttpResponse quoteGuestOrder(Gateway& gw, const Caller& caller, const Json& args) {
  return runGuestOrder(gw, caller, args, Purpose::quote);
}

GuestAmountDue guestAmountDue(Gateway& gw, const Caller& caller, const std::string& storeId, const std::string& orderId,
                              const Json& order, const std::string& tableToken, const std::string& pendingId,
                              const std::string& orderSecret) {
  GuestAmountDue due;
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) {
    due.refused = pgErrorResponse(err, caller.hadJwt);
    return due;
  }
  Json args{{"p_uuid", orderId}, {"p_store_id", storeId}, {"p_status", "submitted"}, {"p_data", Json::object()}};
  if (!tableToken.empty()) args["p_table_token"] = tableToken;
  if (order.is_object()) {
    args["p_data"] = order;
    if (order.contains("table_id") && order["table_id"].is_string()) args["p_table_id"] = order["table_id"];
  } else {
    PgResult row;
    // The checkout of a pending record the order holds: the record's id is the placer's
    // proof, as the order's secret would be.
    if (!conn->exec(
            "SELECT table_id, order_secret FROM app_public.online_order_tb WHERE uuid = $1 AND store_id::text = $2",
            {orderId, storeId}, &row, &err)) {
      due.refused = pgErrorResponse(err, caller.hadJwt);
      return due;
    }
    if (row.rows() != 1) {
      due.refused = HttpResponse::json(404, Json{{"success", false}, {"error", "no such order"}});
      return due;
    }
    if (!row.isNull(0, 0)) args["p_table_id"] = row.text(0, 0);
    if (!pendingId.empty() && !row.isNull(0, 1)) args["p_order_secret"] = row.text(0, 1);
  }
  if (!orderSecret.empty() && !args.contains("p_order_secret")) args["p_order_secret"] = orderSecret;
  // The card functions answer as functions do: {"success": false, "error": ...}.
  const auto asFunction = [](const HttpResponse& r) {
    const Json body = Json::parse(r.body.constBegin(), r.body.constEnd(), nullptr, false);
    const std::string message = body.is_object() && body.contains("message") && body["message"].is_string()
                                    ? body["message"].get<std::string>()
                                    : std::string("the order could not be priced");
    return HttpResponse::json(r.status == 400 ? 409 : r.status, Json{{"success", false}, {"error", message}});
  };
  GuestRequest req;
  if (auto refused = readOrRefuse(args, req)) {
    due.refused = asFunction(*refused);
    return due;
  }
  // A dry run counts as a quote, and measures only an order the backend holds or quoted.
  const bool known = heldOrQuoted(*conn, req.uuid);
  if (auto refused = takeQuoteWindow(*conn, caller, req.uuid, req.storeId, req.tableId)) {
    due.refused = asFunction(*refused);
    return due;
  }
  if (auto refused = known ? measureDelivery(*conn, caller, req) : std::nullopt) {
    due.refused = asFunction(*refused);
    return due;
  }
  // A dry run inside the caller's locked transaction: the same checks and pricing as a
  // submission, then nothing kept.
  if (!conn->exec("SAVEPOINT guest_amount_due", &err)) {
    due.refused = pgErrorResponse(err, caller.hadJwt);
    return due;
  }
  Built built = build(*conn, caller, req, Purpose::charge, cardFunctionsOn(gw));
  if (conn->ok()) conn->exec("ROLLBACK TO SAVEPOINT guest_amount_due");
  if (built.refused) {
    due.refused = asFunction(*built.refused);
    return due;
  }
  // A checkout pays its own held lines; a charge made before its round pays what no
  // checkout holds.
  const guest_order::GuestOrderFigures figures =
      pendingId.empty() ? built.figures : lessUnplaced(payerFigures(built.order, pendingId), built.unplacedCents);
  due.cents = figures.amountDueCents;
  due.text = figures.amountDue;
  due.cdText = centsToMoneyText(figures.cdCents);
  if (!pendingId.empty()) due.lineIds = heldLineIds(built.order, pendingId);
  // A charge keeps the new lines it priced and the part of it that pays what is stored.
  if (pendingId.empty()) {
    due.newLineIds = built.newLines;
    due.storedCents = built.besideCheckout ? 0 : std::clamp<long long>(built.baseDueCents, 0, due.cents);
  }
  return due;
}

std::optional<std::string> settleGuestCheckout(Gateway& gw, const std::string& session, bool approved, bool* refunded,
                                               bool* refused) {
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn || !conn->exec("BEGIN ISOLATION LEVEL READ COMMITTED", &err)) return std::nullopt;
  PgResult r;
  if (!conn->exec("SELECT app_public.settle_hosted_checkout($1, $2::boolean)::text",
                  {session, std::string(approved ? "true" : "false")}, &r, &err) ||
      r.rows() != 1) {
    if (conn->ok()) conn->exec("ROLLBACK");
    return std::nullopt;
  }
  const Json settled = Json::parse(r.text(0, 0), nullptr, false);
  // An approval the order no longer owed was settled as a decline: nothing was charged.
  const bool paid = approved && at(settled, "refused") != Json(true);
  // The approved payment and the lines it released change what the order still owes.
  if (settled.is_object() && settled.value("settled", false) &&
      (!repriceStoredOrder(*conn, textOf(at(settled, "order_uuid")), textOf(at(settled, "payment_id")), paid) ||
       (paid && !noticeSettledExcess(*conn, settled)))) {
    if (conn->ok()) conn->exec("ROLLBACK");
    return std::nullopt;
  }
  if (!conn->exec("COMMIT", &err)) return std::nullopt;
  if (refunded) *refunded = settled.is_object() && at(settled, "refund") == Json(true);
  if (refused) *refused = settled.is_object() && at(settled, "refused") == Json(true);
  return settled.is_object() ? textOf(at(settled, "status")) : std::string();
}

}  // namespace kestrio::gateway
