/*
 * Reads and writes a store's customer rows through the Supabase client, and works out check-in
 * waits and points from the store's settings. Plain edits go straight to the table, filtered by
 * store and phone, while check-ins and counter changes go through backend procedures, which do the
 * adding. One parser reads typed and stored times alike: the stored form, the displayed date and
 * the check-in wait all rest on it. Both points tenders turn dollars into a negative point count
 * and send it through the same counters call; they differ in how much of the answer they pass on.
 * Failed calls are logged as warnings and answered with an empty, null or false value.
 */
#include "app/services/payments/customer_service.h"

#include <QRegularExpression>
#include <cmath>

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/utils/biz_date.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QString kCustomerServiceTag = QStringLiteral("CustomerService");
const QString kCustomerServiceTable = QStringLiteral("customer_tb");
// The form keys written under their own names.
constexpr const char* kCustomerServiceTextKeys[] = {"name", "street", "city", "state", "zip", "email"};
// Kept apart from the text keys because a null here is written as 0, while a null text stays null.
constexpr const char* kCustomerServiceCounterKeys[] = {"point", "ticket", "checkin", "spending"};

// A date-time as typed or stored: a date alone, or with a time after "T" or a space,
// seconds and fractions optional, with or without "Z" or an offset.
struct CustomerServiceTime {
  QDateTime when;       // in the zone given, or local time
  // Decides later whether the time is taken to UTC (true) or kept as local time (false).
  bool zoned = false;
  // Held as text beside `when`, since QDateTime goes no finer than milliseconds.
  QString micros;       // the fraction's 4th to 6th digits, when given
};

// The pattern checks the shape and QDate and QTime check the ranges: "2024-13-45" matches the
// pattern but is refused as a date. A zone is also accepted straight after a date without a time.
std::optional<CustomerServiceTime> customerServiceParseTime(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const QString fraction = m.captured(7);
  // Padded on the right because the digits are a fraction: ".5" becomes "500", so 500 ms and not
  // 5.
  const int ms = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
  const QTime time = m.captured(4).isEmpty() ? QTime(0, 0)
                                             : QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                                     m.captured(6).isEmpty() ? 0 : m.captured(6).toInt(), ms);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  CustomerServiceTime out;
  // ".1234" gives 123 ms and micros "400"; digits after the sixth are dropped.
  out.micros = fraction.size() > 3 ? fraction.mid(3, 3).leftJustified(3, QLatin1Char('0')) : QString();
  const QString zone = m.captured(8);
  if (zone.isEmpty()) {
    out.when = QDateTime(date, time);
  } else {
    int offset = 0;
    if (zone != QStringLiteral("Z") && zone != QStringLiteral("z")) {
      QString digits = zone.mid(1);
      digits.remove(QLatin1Char(':'));
      // Seconds east of UTC: "-05:30" has the digits "0530", so (5 x 60 + 30) x 60 = 19800,
      // negated to -19800. With "+02" the minutes part is empty and reads as 0.
      offset = (digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt()) * 60 * (zone.startsWith('-') ? -1 : 1);
    }
    out.when = QDateTime(date, time, Qt::OffsetFromUTC, offset);
    out.zoned = true;
  }
  if (!out.when.isValid()) return std::nullopt;
  return out;
}

// The text ends in the milliseconds, so the micros can follow directly (".123" and "456" make
// ".123456"). No zone is written; the caller must append one after this.
QString customerServiceIso(const QDateTime& when, const QString& micros) {
  return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + micros;
}

// The stored time as an instant; invalid when it is no time.
QDateTime customerServiceInstant(const Json& value) {
  if (!value.is_string()) return {};
  const auto parsed = customerServiceParseTime(QString::fromStdString(value.get<std::string>()));
  return parsed ? parsed->when : QDateTime();
}

// Only null is replaced; a counter given as text is passed on as it is.
Json customerServiceCounter(const Json& value) { return value.is_null() ? Json(0) : value; }

// Absent and null both give "", and a value that is not text is given as its JSON, so a number
// 90210 reads "90210". The key is checked before it is indexed because the record is const and
// cannot grow a missing entry.
std::string customerServiceText(const Json& record, const char* key) {
  if (!record.is_object() || !record.contains(key) || record[key].is_null()) return {};
  return record[key].is_string() ? record[key].get<std::string>() : record[key].dump();
}

// A number as the page prints it: an integer as digits, a decimal in its shortest form
// with at least one decimal.
std::string customerServiceNumberText(const Json& value) {
  if (value.is_null()) return "0";
  // Text is shown unchanged, so "12.50" keeps its last zero.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
  if (value.is_number_float()) {
    std::string text = value.dump();
    // Text with an exponent is left alone, as ".0" after it would no longer be a number.
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
  }
  return value.dump();
}

// Decimals lose their fraction toward zero (7.9 gives 7, -7.9 gives -7); what is not a number goes
// to safeInt with 0 as its default.
std::int64_t customerServiceWhole(const Json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) return static_cast<std::int64_t>(std::trunc(value.get<double>()));
  return safeInt(value, 0);
}

}  // namespace

// 5 points per dollar and 2.99 dollars make 14.95, so 14 points. The tolerance takes the sign of
// the product, so a negative amount gives the exact opposite of the positive one.
std::int64_t pointsForAmount(std::int64_t pointsPerDollar, double amount) {
  const double points = static_cast<double>(pointsPerDollar) * amount;
  // A small tolerance keeps 12.30 x 10 at 123, not 122.99999.
  return static_cast<std::int64_t>(std::trunc(points + (points >= 0 ? 1e-9 : -1e-9)));
}

// With a zone, "2024-05-01T18:30:00+02:00" becomes "2024-05-01T16:30:00.000Z". The micros can be
// carried over untouched, because offsets are whole minutes and never shift the fraction.
std::optional<std::string> normaliseLastVisit(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const auto parsed = customerServiceParseTime(QString::fromStdString(text));
  if (!parsed) return std::nullopt;
  if (parsed->zoned) return (customerServiceIso(parsed->when.toUTC(), parsed->micros) + QLatin1Char('Z')).toStdString();
  // A time typed without a zone is the station's local time; the offset keeps it so on
  // a backend that runs in another zone.
  const QString offset = parsed->when.toOffsetFromUtc(parsed->when.offsetFromUtc()).toString(Qt::ISODate).right(6);
  // The last six characters are an offset such as "-05:00" when the text ends in one. If it ends
  // in "Z" they start with a digit instead, and the zone is then written as "Z".
  const QString zone = offset.startsWith('+') || offset.startsWith('-') ? offset : QStringLiteral("Z");
  return (customerServiceIso(parsed->when, parsed->micros) + zone).toStdString();
}

// With a frequency of 3 and a last visit 25 hours ago, one full period has passed and 2 days
// remain; at 72 hours the wait is over. `remaining` may be null and is written only when a message
// is returned.
std::optional<std::string> checkInTooSoon(const QDateTime& lastVisit, const QDateTime& now, std::int64_t frequency,
                                          std::int64_t* remaining) {
  // Zero or less switches the wait off.
  if (frequency <= 0) return std::nullopt;
  // Complete 24-hour periods, not calendar days.
  const std::int64_t elapsed = lastVisit.secsTo(now) / 86400;
  if (elapsed >= frequency) return std::nullopt;
  const std::int64_t days = frequency - elapsed;
  if (remaining) *remaining = days;
  return "Please wait " + std::to_string(days) + " more day" + (days == 1 ? "" : "s") + " before checking in again";
}

CustomerService::CustomerService(QString storeId, const StoreContext& context, supabase::SupabaseClient& client)
    : storeId_(std::move(storeId)), context_(&context), client_(client) {}

// Leaves `context_` null, which `setting` answers with null, so the callers' defaults apply.
CustomerService::CustomerService(QString storeId, supabase::SupabaseClient& client)
    : storeId_(std::move(storeId)), client_(client) {}

// Any document name other than "workflow" reads the customer document. Callers must cope with
// null, the answer when there is no context.
Json CustomerService::setting(const char* document, const char* key) const {
  if (!context_) return Json();
  const SettingSession& doc = std::string(document) == "workflow"
                                  ? static_cast<const SettingSession&>(context_->documents().workflow())
                                  : static_cast<const SettingSession&>(context_->documents().customer());
  return doc.curr({"data", key});
}

std::int64_t CustomerService::pointsPerDollar() const {
  const Json rate = setting("customer", "point2dollar");
  // Null, a boolean or a list counts as no setting; text is let through because safeInt reads it,
  // with the same default of 10.
  if (!rate.is_number() && !rate.is_string()) return 10;
  return safeInt(rate, 10);
}

// A store without customers and a failed call both give an empty list; only the warning tells them
// apart.
QCoro::Task<std::vector<Json>> CustomerService::getAll() {
  auto query = client_.from(kCustomerServiceTable);
  query.select()
      .eq(QStringLiteral("store_id"), storeId_.toStdString())
      .order(QStringLiteral("last_visit"), supabase::OrderOptions{false, false, {}});
  auto reply = co_await query.execute();
  if (!reply.ok() || !reply->data.is_array()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to fetch customers: %1")
                                  .arg(reply.ok() ? QStringLiteral("not a list") : reply.error().toString()));
    co_return std::vector<Json>{};
  }
  std::vector<Json> rows;
  rows.reserve(reply->data.size());
  // Entries that are not objects are dropped, so callers can read fields from each row without
  // checking it.
  for (const Json& row : reply->data)
    if (row.is_object()) rows.push_back(row);
  co_return rows;
}

QCoro::Task<Json> CustomerService::getByPhone(std::string phone) {
  auto query = client_.from(kCustomerServiceTable);
  // Two asked for, so a second row shows as the failure it is.
  query.select().eq(QStringLiteral("store_id"), storeId_.toStdString()).eq(QStringLiteral("phone"), phone).limit(2);
  auto reply = co_await query.execute();
  // Two rows for one phone are refused rather than the first being picked, as the caller could not
  // know which customer it got.
  if (!reply.ok() || !reply->data.is_array() || reply->data.size() > 1) {
    logw(kCustomerServiceTag,
         QStringLiteral("Failed to fetch customer by phone: %1")
             .arg(!reply.ok() ? reply.error().toString()
                              : (reply->data.is_array() ? QStringLiteral("more than one customer with that phone")
                                                        : QStringLiteral("not a list"))));
    co_return Json(nullptr);
  }
  const Json& rows = reply->data;
  // No row is an ordinary answer for a new phone, so it is not logged.
  if (rows.empty() || !rows.front().is_object()) co_return Json(nullptr);
  co_return rows.front();
}

// Writes the full set of columns: texts the form lacks go in as null and counters as 0, unlike
// `update`, which leaves such columns out.
QCoro::Task<bool> CustomerService::add(Json form) {
  // Reading a key with a default works on objects only, so anything else is treated as an empty
  // form.
  if (!form.is_object()) form = Json::object();
  Json row = Json::object();
  row["store_id"] = storeId_.toStdString();
  row["phone"] = form.value("phone", Json());
  row["name"] = form.value("name", Json());
  for (const char* key : kCustomerServiceCounterKeys) row[key] = customerServiceCounter(form.value(key, Json()));
  for (const char* key : {"street", "city", "state", "zip"}) row[key] = form.value(key, Json());
  // "pvt" wins over "pvt_msg" whenever it is present, even as null.
  row["pvt_msg"] = form.contains("pvt") ? form["pvt"] : form.value("pvt_msg", Json());
  row["email"] = form.value("email", Json());
  const std::string visit = customerServiceText(form, "last_visit");
  const auto normalised = normaliseLastVisit(visit);
  // A date that cannot be read does not stop the insert: it is logged and the column is stored as
  // null. An empty one is stored as null without a warning.
  if (!visit.empty() && !normalised) logw(kCustomerServiceTag, QStringLiteral("Invalid date format: %1").arg(QString::fromStdString(visit)));
  row["last_visit"] = normalised ? Json(*normalised) : Json(nullptr);
  row["source"] = form.value("source", Json());
  auto query = client_.from(kCustomerServiceTable);
  query.insert(std::move(row));
  auto reply = co_await query.execute();
  if (!reply.ok()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to add customer: %1").arg(reply.error().toString()));
    co_return false;
  }
  co_return true;
}

// Answers true only if a row was really changed, which it learns from the rows the update sends
// back.
QCoro::Task<bool> CustomerService::update(std::string phone, Json form) {
  Json values = Json::object();
  if (!form.is_object()) form = Json::object();
  // Keys the form lacks keep their columns: the order-completion step and the points
  // tender pass partial maps.
  for (const char* key : kCustomerServiceTextKeys)
    if (form.contains(key)) values[key] = form[key];
  for (const char* key : kCustomerServiceCounterKeys)
    if (form.contains(key)) values[key] = customerServiceCounter(form[key]);
  if (form.contains("pvt")) values["pvt_msg"] = form["pvt"];
  else if (form.contains("pvt_msg")) values["pvt_msg"] = form["pvt_msg"];
  const std::string visit = customerServiceText(form, "last_visit");
  // An empty or unreadable last visit leaves the stored one in place, so this path cannot clear
  // the column.
  if (!visit.empty()) {
    if (const auto normalised = normaliseLastVisit(visit)) values["last_visit"] = *normalised;
    else logw(kCustomerServiceTag, QStringLiteral("Invalid date format for last_visit: %1").arg(QString::fromStdString(visit)));
  }
  // Set on each update, so even a form without a known key sends a change.
  values["updated_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
  auto query = client_.from(kCustomerServiceTable);
  // An update that matches no row is no error to PostgREST. Asking for the phone column back makes
  // the changed rows visible, and an empty list then means that the store has no such phone.
  query.update(std::move(values))
      .eq(QStringLiteral("store_id"), storeId_.toStdString())
      .eq(QStringLiteral("phone"), phone)
      .select(QStringLiteral("phone"));
  auto reply = co_await query.execute();
  if (!reply.ok() || !reply->data.is_array() || reply->data.empty()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to update customer: %1")
                                  .arg(reply.ok() ? QStringLiteral("no customer with that phone") : reply.error().toString()));
    co_return false;
  }
  co_return true;
}

// The reply's rows are not looked at, so deleting a phone that has no row also answers true.
QCoro::Task<bool> CustomerService::delete_(std::string phone) {
  auto query = client_.from(kCustomerServiceTable);
  query.delete_().eq(QStringLiteral("store_id"), storeId_.toStdString()).eq(QStringLiteral("phone"), phone);
  auto reply = co_await query.execute();
  if (!reply.ok()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to delete customer: %1").arg(reply.error().toString()));
    co_return false;
  }
  co_return true;
}

// Looks the customer up, refuses within the wait, and only then calls the procedure that records
// the visit. The answer's shape tells the cases apart: "error" for too soon, "points_awarded" for
// a known customer, neither for an unknown one, and null for a failure.
QCoro::Task<Json> CustomerService::checkIn(std::string phone) {
  // Read once, so the business date and the wait are judged at the same moment.
  const QDateTime now = now_ ? now_() : QDateTime::currentDateTime();
  const std::string bizDate = y_m_d(context_ ? context_->documents().workflow().curr({"data"}) : Json::object(), now);
  // Never below 0, so a negative setting cannot make a check-in take points away.
  const std::int64_t award = std::max<std::int64_t>(0, safeInt(setting("customer", "click2point"), 10));
  const std::int64_t frequency = safeInt(setting("customer", "frequency"), 1);

  const Json record = co_await getByPhone(phone);
  const bool known = record.is_object();
  if (known && frequency > 0 && record.contains("last_visit") && !record["last_visit"].is_null()) {
    const QDateTime last = customerServiceInstant(record["last_visit"]);
    // A stored time that cannot be read is logged and the check-in goes on as if there were no
    // wait, rather than locking the customer out.
    if (!last.isValid()) {
      logw(kCustomerServiceTag, QStringLiteral("Error parsing last_visit date: %1")
                                    .arg(QString::fromStdString(record["last_visit"].dump())));
    } else {
      std::int64_t remaining = 0;
      // Returns before the procedure is called, so a refused check-in records no visit and gives
      // no points.
      if (const auto message = checkInTooSoon(last, now, frequency, &remaining))
        co_return Json{{"error", "too_soon"}, {"message", *message}, {"days_remaining", remaining}, {"phone", phone}};
    }
  }

  // An unknown phone is still sent, so that its visit is counted, but with 0 points.
  Json args{{"p_store_id", storeId_.toStdString()},
            {"p_phone", phone},
            {"p_y_m_d", bizDate},
            {"p_points", known ? award : 0}};
  auto reply = co_await client_.rpc(QStringLiteral("vip_checkin"), std::move(args)).execute();
  if (!reply.ok()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to check in VIP: %1").arg(reply.error().toString()));
    co_return Json(nullptr);
  }
  const Json& data = reply->data;
  // Takes a list of rows or a bare object. An empty list becomes an empty object, so visits and
  // points then read as 0.
  const Json answer = data.is_array() ? (data.empty() ? Json::object() : data.front()) : data;
  if (!answer.is_object()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to check in VIP: %1").arg(QStringLiteral("unexpected reply")));
    co_return Json(nullptr);
  }
  const std::int64_t visits = customerServiceWhole(answer.value("check_ins", Json(0)));
  // For a known customer the award is added below: 40 points here and an award of 10 are answered
  // as 50.
  const std::int64_t points = customerServiceWhole(answer.value("points", Json(0)));
  if (!known) co_return Json{{"phone", phone}, {"check_ins", visits}, {"points", points}};
  // The procedure wrote the award with the visit; its points are the balance before it.
  co_return Json{{"phone", phone}, {"check_ins", visits}, {"points", points + award}, {"points_awarded", award}};
}

// Three outcomes: false with null when the call failed or no row came back, true with null when
// the backend refused, and true with the row when the counters were changed.
QCoro::Task<std::pair<bool, Json>> CustomerService::countersCall(std::string phone, CustomerCounters counters) {
  Json args{{"p_store_id", storeId_.toStdString()}, {"p_phone", std::move(phone)},
            {"p_checkin", counters.checkin},         {"p_point", counters.point},
            {"p_ticket", counters.ticket},           {"p_spending", counters.spending}};
  // Without a reference the argument is left out altogether, not sent as null.
  if (counters.reference) args["p_ref_number"] = *counters.reference;
  auto reply = co_await client_.rpc(QStringLiteral("customer_add_counters"), std::move(args)).execute();
  if (!reply.ok()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to update customer counters: %1").arg(reply.error().toString()));
    co_return std::pair<bool, Json>{false, Json(nullptr)};
  }
  const Json& rows = reply->data;
  if (!rows.is_array() || rows.empty() || !rows.front().is_object()) co_return std::pair<bool, Json>{false, Json(nullptr)};
  // Only a boolean true counts as success; the text "true" or a missing field is a refusal.
  if (rows.front().value("success", Json(false)) != Json(true)) co_return std::pair<bool, Json>{true, Json(nullptr)};
  co_return std::pair<bool, Json>{true, rows.front()};
}

// Drops the `answered` half, so a refusal and a failed call look the same here; a caller that must
// tell them apart needs `spendPoints`.
QCoro::Task<Json> CustomerService::addCounters(std::string phone, CustomerCounters counters) {
  co_return (co_await countersCall(std::move(phone), std::move(counters))).second;
}

// At 10 points per dollar, 12.30 dollars is sent as -123 points. The caller can see a refusal
// (`answered`, no points) apart from a call without an answer, where the spend may or may not have
// been made; repeating it under the same reference settles that.
QCoro::Task<CustomerService::PointsSpend> CustomerService::spendPoints(std::string phone, double amount,
                                                                       std::string reference) {
  CustomerCounters spend;
  spend.point = -pointsForAmount(pointsPerDollar(), amount);
  spend.reference = std::move(reference);
  const auto [answered, row] = co_await countersCall(std::move(phone), spend);
  PointsSpend out;
  out.answered = answered;
  // A refusal comes with a null row, so the points stay unset.
  if (row.is_object() && row.value("point", Json()).is_number_integer()) out.points = row["point"].get<std::int64_t>();
  co_return out;
}

// The same spend as `spendPoints`, with a refusal and a failed call folded into one empty result.
// Without a reference nothing marks a repeat, so calling again can spend the points twice.
QCoro::Task<std::optional<std::int64_t>> CustomerService::redeemPoints(std::string phone, double amount,
                                                                       std::optional<std::string> reference) {
  const std::int64_t needed = pointsForAmount(pointsPerDollar(), amount);
  CustomerCounters spend;
  spend.point = -needed;
  spend.reference = std::move(reference);
  const Json row = co_await addCounters(std::move(phone), spend);
  if (!row.is_object() || !row.value("point", Json()).is_number_integer()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to redeem points: %1").arg(QStringLiteral("not redeemed")));
    co_return std::nullopt;
  }
  co_return row["point"].get<std::int64_t>();
}

// "2024-05-01T22:30:00-05:00" is 03:30 UTC on the next day and shows as "2024-05-02". A time
// without a zone keeps its own date, and text that is no time is returned as it stands, so the
// page still shows what is stored.
std::string CustomerService::formatLastVisit(const Json& value) {
  if (value.is_null()) return {};
  const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
  const auto parsed = customerServiceParseTime(QString::fromStdString(text));
  if (!parsed) return text;
  // A stored UTC time shows its UTC date.
  const QDateTime when = parsed->zoned ? parsed->when.toUTC() : parsed->when;
  return when.date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// Takes any JSON: with something other than an object, each field falls to its empty value. The
// note is renamed on the way, from the column "pvt_msg" to the form's "pvt", which `add` and
// `update` read back.
Json CustomerService::formatForUI(const Json& record) {
  Json out = Json::object();
  out["phone"] = customerServiceText(record, "phone");
  out["name"] = customerServiceText(record, "name");
  for (const char* key : {"point", "ticket", "checkin"}) {
    const Json v = record.is_object() ? record.value(key, Json()) : Json();
    // A number passes unchanged, decimals included; null or a missing key becomes 0.
    out[key] = v.is_number() ? v : Json(customerServiceWhole(v));
  }
  // Given as text, unlike the counters above, so that 12.0 still reads "12.0" on the page.
  out["spending"] = customerServiceNumberText(record.is_object() ? record.value("spending", Json()) : Json());
  for (const char* key : {"street", "city", "state", "zip"}) out[key] = customerServiceText(record, key);
  out["pvt"] = customerServiceText(record, "pvt_msg");
  out["email"] = customerServiceText(record, "email");
  out["last_visit"] = formatLastVisit(record.is_object() ? record.value("last_visit", Json()) : Json());
  out["source"] = customerServiceText(record, "source");
  return out;
}

}  // namespace kestrio
