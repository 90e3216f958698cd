#include "backend/gateway/guest_receipt.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>

#include "app/domain/orders/guest_order_pricing.h"
#include "app/domain/orders/order_kinds.h"
#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/ticket_json_read.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "backend/gateway/function_kit.h"
#include "backend/gateway/guest_orders.h"
#include "backend/gateway/storage_handler.h"
#include "receipt_pdf/receipt_pdf.h"

namespace kestrio::gateway {

// Named rather than anonymous: the gateway builds its files together, and these short
// names would meet their namesakes in the other files.
namespace guest_receipt_layout {

using ticket_read::at;

using receipt_pdf::kBold;
using receipt_pdf::kHeader;
using receipt_pdf::kMedium;
using receipt_pdf::kNormal;
using receipt_pdf::Style;

QString qtext(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  if (v.is_number_float()) return QString::number(v.get<double>());
  return QString::fromStdString(v.dump());
}

// Every text of the order as the PDF shows it: every script kept, a stored control
// character as "?".
QString clean(const Json& v) { return withoutControls(qtext(v)).trimmed(); }

std::int64_t cents(const Json& v) { return recordMoneyToCents(v); }
QString money(std::int64_t c) {
  return (c < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + QString::fromStdString(centsToMoneyText(std::llabs(c)));
}

QString quantity(const Json& count) {
  const double value = count.is_null() ? 1 : parseDouble(qtext(count).toStdString()).value_or(1);
  const double r = std::round(value);
  if (std::abs(value - r) < 0.001) return QString::number(static_cast<long long>(r));
  QString out = QString::number(value, 'f', 2);
  while (out.endsWith(QLatin1Char('0'))) out.chop(1);
  if (out.endsWith(QLatin1Char('.'))) out.chop(1);
  return out;
}

bool voided(const Json& entry) {
  const QString s = qtext(at(entry, "status")).toUpper();
  return s == "VOID" || s == "DELETE" || s == "TO_VOID" || s == "TO_DELETE";
}

QString kindLabel(const QString& kind) {
  static const std::pair<const char*, const char*> labels[] = {
      {"pickup", "Pickup"}, {"delivery", "Delivery"}, {"dinein", "Dine In"}, {"togo", "Togo"}};
  for (const auto& [key, label] : labels)
    if (kind == QLatin1String(key)) return QString::fromLatin1(label);
  return kind.isEmpty() ? QStringLiteral("Order") : kind.left(1).toUpper() + kind.mid(1);
}

// The stations' receipt writer, in the texts of this file.
class Layout {
 public:
  void gap(double h) { receipt_->gap(h); }
  void centered(const QString& text, const Style& s) { receipt_->centred(text.toStdString(), s); }
  void left(const QString& text, const Style& s) { receipt_->left(text.toStdString(), s); }
  void sum(const QString& label, const QString& value, const Style& s = kNormal) {
    receipt_->pair(label.toStdString(), value.toStdString(), s);
  }
  void rule(double thickness) { receipt_->rule(thickness); }
  void row(double indent, double qtyBox, const QString& qty, const QString& label, const QString& price) {
    receipt_->row(indent, qtyBox, qty.toStdString(), label.toStdString(), price.toStdString(), false, false);
  }

  const receipt_pdf::Receipt& receipt() const { return *receipt_; }

 private:
  std::unique_ptr<receipt_pdf::Receipt> receipt_ = std::make_unique<receipt_pdf::Receipt>();
};

// The order's receipt, in the blocks of the stations' PDF receipt, with the figures the
// backend priced: subtotal, each fee row, tax, service charge, tip, total, paid, due.
Layout layOut(const Json& order, const std::string& storeName, const QDateTime& now) {
  Layout out;
  const Json& data = at(order, "data");
  const Json& block = at(data, "order");
  const Json& customer = at(data, "customer");
  const Json& store = at(data, "store");

  out.centered(withoutControls(QString::fromStdString(storeName)), kHeader);
  if (const QString phone = clean(at(store, "phone")); !phone.isEmpty()) out.centered("Tel: " + phone, kNormal);
  const auto joined = [&](std::initializer_list<const char*> keys) {
    QStringList parts;
    for (const char* k : keys)
      if (const QString p = clean(at(store, k)); !p.isEmpty()) parts << p;
    return parts.join(QLatin1Char(' '));
  };
  if (const QString street = joined({"addr1", "addr2"}); !street.isEmpty()) out.centered(street, kNormal);
  if (const QString place = joined({"city", "state", "zip"}); !place.isEmpty()) out.centered(place, kNormal);
  out.gap(4);

  const QString kind = clean(at(order, "kind"));
  const QString seq = clean(at(order, "daily_seq"));
  const bool numbered = !seq.isEmpty() && seq != "-1" && seq != "0";
  out.centered(numbered ? kindLabel(kind) + " # " + seq : kindLabel(kind), kHeader);
  out.gap(2);

  const std::int64_t grand = cents(at(block, "grand_total"));
  const std::int64_t remaining = cents(at(block, "remaining"));
  // Paid is what the approved sales took, as the cards were charged.
  const kestrio::guest_order::GuestPaidFigures paidFigures = kestrio::guest_order::guestPaidFigures(order);
  const std::int64_t paid = paidFigures.paidCents;
  const std::int64_t due = std::max<std::int64_t>(0, remaining);
  out.centered(due == 0 && grand > 0 ? QStringLiteral("PAID") : QStringLiteral("UNPAID"), kMedium);
  out.gap(2);

  const QString phone = clean(at(customer, "phone"));
  const QString name = clean(at(customer, "name"));
  if (!phone.isEmpty()) out.centered(phone, kBold);
  if (!name.isEmpty()) out.centered(name, kNormal);
  if (const QString note = clean(at(customer, "cust_msg")); !note.isEmpty()) {
    out.gap(2);
    out.centered("Note: " + note, kBold);
  }
  const QString serviceKind = qtext(at(order, "service_kind")).toUpper();
  if (namesServiceTime(serviceKind.toStdString(), kind.toStdString())) {
    QString when = QStringLiteral("ASAP");
    if (serviceKind != QLatin1String("ASAP")) {
      const QDateTime t = QDateTime::fromString(qtext(at(order, "service_time")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      when = t.isValid() ? "Scheduled: " + t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("Scheduled");
    }
    out.centered(when, kBold);
  }
  if (kind == QLatin1String("delivery")) {
    QStringList parts;
    for (const char* key : {"addr1", "addr2", "city"})
      if (const QString p = clean(at(customer, key)); !p.isEmpty()) parts << p;
    const QString stateZip = (clean(at(customer, "state")) + ' ' + clean(at(customer, "zip"))).trimmed();
    if (!stateZip.isEmpty()) parts << stateZip;
    if (!parts.isEmpty()) out.centered(parts.join(QStringLiteral(", ")), kNormal);
  }
  out.gap(4);
  out.sum(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QString());
  out.rule(0.5);

  int items = 0;
  for (const Json& line : at(data, "details")) {
    if (!line.is_object() || voided(line)) continue;
    const QString lineKind = qtext(at(line, "kind"));
    if (lineKind == QLatin1String("SEPARATOR")) continue;
    QString label = (lineKind == QLatin1String("NOTE") ? QStringLiteral("[Note] ") : QString()) + clean(at(line, "name"));
    if (at(line, "togo") == Json(true)) label += QStringLiteral(" [togo]");
    const std::int64_t unit = cents(at(line, "unit_price"));
    if (lineKind != QLatin1String("NOTE")) items += std::max(1, static_cast<int>(std::lround(
                                                        parseDouble(qtext(at(line, "count")).toStdString()).value_or(1))));
    out.row(0, 20, quantity(at(line, "count")), label,
            lineKind == QLatin1String("NOTE") ? QString() : QString::fromStdString(centsToMoneyText(unit)));
    const Json& mods = at(line, "mods").is_array() && !at(line, "mods").empty() ? at(line, "mods") : at(line, "subs");
    for (const Json& entry : mods) {
      if (!entry.is_object()) continue;
      const Json& mod = at(entry, "node").is_object() ? entry["node"] : entry;
      if (voided(mod)) continue;
      const Json& prices = at(at(mod, "prices"), "unit_price");
      const std::int64_t price = cents(at(prices, "price").is_null() ? at(mod, "unit_price") : at(prices, "price"));
      const Json& count = at(mod, "count");
      const bool several = parseDouble(qtext(count).toStdString()).value_or(1) > 1;
      out.row(24, 16, several ? quantity(count) : QString(), clean(at(mod, "name")),
              price > 0 ? QString::fromStdString(centsToMoneyText(price)) : QString());
    }
  }
  out.rule(0.5);

  out.sum(items >= 1 ? QStringLiteral("[ %1 ] Subtotal").arg(items) : QStringLiteral("Subtotal"),
          money(cents(at(block, "sub_total"))));
  const std::int64_t discount = std::llabs(cents(at(at(block, "disc"), "total"))) + std::llabs(cents(at(block, "food_disc")));
  if (discount != 0) out.sum(QStringLiteral("Discount"), "-" + money(discount));
  const Json& feeRows = at(at(block, "fee"), "data");
  if (feeRows.is_object())
    for (const auto& [key, row] : feeRows.items()) {
      const std::int64_t amount = cents(at(row, "amount"));
      if (!row.is_object() || amount == 0) continue;
      const QString label = clean(at(row, "name"));
      out.sum(label.isEmpty() ? QStringLiteral("Fee") : label, money(amount));
    }
  if (const std::int64_t tax = cents(at(at(block, "tax"), "total")); tax != 0) out.sum(QStringLiteral("Tax"), money(tax));
  const std::int64_t tip = cents(at(at(at(at(block, "grat"), "data"), "tip"), "amount"));
  const std::int64_t service = cents(at(at(block, "grat"), "total")) - tip;
  if (service != 0) out.sum(QStringLiteral("Service Charge"), money(service));
  if (tip != 0) out.sum(QStringLiteral("Tip"), money(tip));
  const std::int64_t cd = cents(at(block, "cd_dollar"));
  if (at(block, "enable_cd") == Json(true) && cd > 0) {
    out.rule(0.3);
    const QString cdLabel = clean(at(block, "cd_text"));
    out.sum(cdLabel.isEmpty() ? QStringLiteral("Cash Discount") : cdLabel, money(cd));
    out.sum(QStringLiteral("Pay by Cash"), money(cents(at(block, "pay_by_cash"))), kBold);
    out.sum(QStringLiteral("Pay by Credit"), money(cents(at(block, "pay_by_credit"))), kBold);
  }
  out.sum(QStringLiteral("Grand Total"), money(grand), kMedium);
  out.rule(1);
  out.sum(QStringLiteral("Paid"), money(paid));
  if (paidFigures.surchargeCents > 0) {
    const QString name = clean(at(block, "cd_text"));
    out.sum("  incl. " + (name.isEmpty() ? QStringLiteral("Card Surcharge") : name), money(paidFigures.surchargeCents));
  }
  if (due > 0) out.sum(QStringLiteral("Amount Due"), money(due), kBold);
  bool listed = false;
  for (const Json& pay : at(data, "pay")) {
    const QString status = qtext(at(pay, "status")).toUpper();
    if (!pay.is_object() || status != QLatin1String("APPROVED") || at(pay, "voided") == Json(true)) continue;
    if (!listed) out.left(QStringLiteral("Payments:"), kNormal), listed = true;
    QString method = clean(at(pay, "method"));
    if (const QString last4 = clean(at(pay, "last4")); !last4.isEmpty()) method += " ****" + last4;
    out.sum("  " + method, money(cents(at(pay, "amount"))));
  }
  out.gap(8);
  out.centered(QStringLiteral("Thank You Very Much!"), kNormal);
  out.gap(8);
  return out;
}

HttpResponse refused(int status, const std::string& message) {
  return HttpResponse::json(status, Json{{"error", message}});
}

// Receipts the backend lays out for one order: enough to send the three messages again.
constexpr int kMaxReceiptFilesPerOrder = 5;

}  // namespace guest_receipt_layout

namespace layout = guest_receipt_layout;

namespace {

// The receipt of the rounds the store took: lines still held for a checkout are left off
// and the order priced without them.
Json takenLinesOnly(Json order) {
  if (!order.is_object() || !order["data"].is_object() || !order["data"]["details"].is_array()) return order;
  Json kept = Json::array();
  for (const Json& line : order["data"]["details"])
    if (!line.is_object() || line.value("hold_for", Json()) != Json("payment")) kept.push_back(line);
  if (kept.size() == order["data"]["details"].size()) return order;
  order["data"]["details"] = std::move(kept);
  calcPrices(order);
  return order;
}

}  // namespace

std::vector<GuestReceiptText> guestReceiptTexts(const Json& order, const std::string& storeName, const QDateTime& now) {
  std::vector<GuestReceiptText> out;
  const layout::Layout laid = layout::layOut(order, storeName, now);
  for (const receipt_pdf::Piece& piece : laid.receipt().pieces())
    if (piece.kind == receipt_pdf::Piece::text && !piece.content.empty())
      out.push_back({piece.content, piece.style.bold, piece.style.size});
  return out;
}

QByteArray guestReceiptPdf(const Json& order, const std::string& storeName, const QDateTime& now) {
  const std::string pdf = layout::layOut(order, storeName, now).receipt().pdf();
  return QByteArray(pdf.data(), static_cast<qsizetype>(pdf.size()));
}

std::string guestReceiptObjectName(const std::string& storeId, qint64 ms, const Json& order) {
  std::string name = storeId + "/" + std::to_string(ms);
  for (const char* key : {"uuid", "daily_seq"})
    if (const std::string part = layout::qtext(layout::at(order, key)).toStdString(); !part.empty())
      name += "_" + part;
  return name + ".pdf";
}

HttpResponse guestReceipt(Gateway& gw, const Caller& caller, const Json& body) {
  const std::string storeId = bodyText(body, "store_id");
  const std::string orderId = bodyText(body, "order_id");
  static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  static const std::regex orderName("[0-9A-Za-z-]{1,64}");
  if (!std::regex_match(storeId, uuid) || !std::regex_match(orderId, orderName))
    return layout::refused(400, "\"store_id\" and \"order_id\" are required");
  const std::string base = receiptLinkBase(gw.config()).toStdString();
  if (base.empty()) return layout::refused(503, "receipts cannot be linked: no public web address is set up");
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return layout::refused(503, "database unavailable");
  // Read with the gateway's own rights: a guest reads neither the store's copy of the
  // order nor its settings row.
  const std::optional<std::string> uid = guestUserId(caller);
  const auto optional = [&](const char* key) {
    const std::string v = bodyText(body, key);
    return v.empty() || caller.role == "service_role" ? PgParam() : PgParam(v);
  };
  // The store's own people send any of its orders' receipts, as often as they are asked.
  PgResult member;
  if (uid && !conn->exec("SELECT app_public.user_reaches_store($1::uuid, $2::uuid)", {*uid, storeId}, &member, &err))
    return layout::refused(503, "database unavailable");
  const std::string staff = uid && member.rows() == 1 && member.text(0, 0) == "t" ? "true" : "false";
  PgResult r;
  if (!conn->exec(
          "SELECT app_public.guest_store_name($1), "
          "CASE WHEN $6 OR $7 "
          "     THEN (SELECT coalesce(s.data, g.data) FROM app_public.online_order_tb g "
          "                   LEFT JOIN app_public.order_tb s ON s.id = g.uuid "
          "                   WHERE g.uuid = $2 AND g.store_id::text = $1) "
          "     ELSE app_public.guest_receipt_order($1, $2, $3::uuid, $4, $5) END::text, "
          "app_public.guest_order_number($2), "
          "(SELECT settings ->> 'store_timezone' FROM app_public.online_settings WHERE store_id = $1), "
          "EXISTS (SELECT 1 FROM app_public.online_order_tb g, jsonb_array_elements(g.data #> '{data,details}') l "
          "        WHERE g.uuid = $2 AND jsonb_typeof(g.data #> '{data,details}') = 'array' "
          "          AND l ->> 'hold_for' = 'payment') "
          "AND NOT EXISTS (SELECT 1 FROM app_public.online_order_tb g, "
          "                jsonb_array_elements(g.data #> '{data,details}') l "
          "        WHERE g.uuid = $2 AND jsonb_typeof(g.data #> '{data,details}') = 'array' "
          "          AND l ->> 'hold_for' IS DISTINCT FROM 'payment'), "
          "(SELECT count(*) FROM storage.objects WHERE bucket_id = 'receipts' AND metadata ->> 'laid_by' = 'backend' "
          "   AND metadata ->> 'order_uuid' = $2), "
          "$6 OR $7",
          {storeId, orderId, uid ? PgParam(*uid) : PgParam(), optional("order_secret"), optional("table_token"),
           std::string(caller.role == "service_role" ? "true" : "false"), staff},
          &r, &err) ||
      r.rows() != 1)
    return layout::refused(503, "database unavailable");
  if (r.isNull(0, 0)) return layout::refused(403, "no such store");
  if (r.text(0, 4) == "t") return layout::refused(409, "the order is not taken yet: its receipt follows its payment");
  if (r.isNull(0, 1)) return layout::refused(403, "no such order of yours at this store");
  if (r.text(0, 6) != "t" && std::stoll(r.text(0, 5)) >= layout::kMaxReceiptFilesPerOrder) return layout::refused(429, "too many receipts for this order");
  const Json order = takenLinesOnly(Json::parse(r.text(0, 1), nullptr, false));
  const std::string ticket = r.text(0, 2);
  QDateTime now = QDateTime::currentDateTime();
  if (const QTimeZone zone(QByteArray::fromStdString(r.isNull(0, 3) ? std::string() : r.text(0, 3)));
      !r.isNull(0, 3) && zone.isValid())
    now = now.toTimeZone(zone);

  const QByteArray pdf = guestReceiptPdf(order, r.text(0, 0), now);
  Json named{{"uuid", orderId}};
  if (!ticket.empty()) named["daily_seq"] = ticket;
  const std::string name = guestReceiptObjectName(storeId, QDateTime::currentMSecsSinceEpoch(), named);
  const Json meta{{"size", pdf.size()},
                  {"mimetype", "application/pdf"},
                  {"cacheControl", "max-age=3600"},
                  {"laid_by", "backend"},
                  {"order_uuid", orderId}};
  if (!gw.config().servesProject) {
    // Beside a hosted project the file goes into the project's bucket, where the link
    // (this server's /receipt/ path) reads it; the storage service writes the object's
    // row, which is then marked as laid out here for the per-order cap.
    std::string why;
    if (!putProjectObject(gw, "receipts", name, pdf, QStringLiteral("application/pdf"), &why)) {
      std::fprintf(stderr, "kestrio-backend: the project's storage refused a guest receipt: %s\n", why.c_str());
      return layout::refused(502, "the receipt could not be stored");
    }
    PgResult marked;
    if (!conn->exec("UPDATE storage.objects SET metadata = coalesce(metadata, '{}'::jsonb) || $2::jsonb "
                    "WHERE bucket_id = 'receipts' AND name = $1",
                    {name, Json{{"laid_by", "backend"}, {"order_uuid", orderId}}.dump()}, &marked, &err))
      return layout::refused(500, "the receipt could not be stored");
    return HttpResponse::json(200, Json{{"link", base + "/receipt/" + name}, {"ticket", ticket}});
  }
  const QString file = QDir(gw.config().dataDir).filePath(QString::fromStdString("storage/receipts/" + name));
  QDir().mkpath(QFileInfo(file).absolutePath());
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit())
    return layout::refused(500, "the receipt could not be stored");
  PgResult stored;
  if (!conn->exec("INSERT INTO storage.objects (bucket_id, name, metadata) VALUES ('receipts', $1, $2::jsonb)",
                  {name, meta.dump()}, &stored, &err)) {
    QFile::remove(file);
    return layout::refused(500, "the receipt could not be stored");
  }
  return HttpResponse::json(200, Json{{"link", base + "/receipt/" + name}, {"ticket", ticket}});
}

}  // namespace kestrio::gateway
