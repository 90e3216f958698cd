/*
 * Turns an order record into a receipt PDF and answers a guest's request for one. The request
 * handler validates the ids, reads the order and its permissions in one query, drops lines still
 * awaiting payment, lays out the PDF, stores it and returns a link. Storing means either an upload
 * to the hosted project or a local file plus a database row. Both ways mark the object's metadata
 * with the order's id, and the next request counts those marks against the per-order cap.
 */
#include "backend/gateway/guest_receipt.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <regex>

#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/ticket_json_read.h"
#include "app/domain/receipts/receipt_lines.h"
#include "backend/gateway/function_kit.h"
#include "backend/gateway/guest_orders.h"
#include "backend/gateway/storage_handler.h"
#include "receipt_pdf/receipt_pdf.h"

namespace kestrio::gateway {

// Named rather than anonymous: the gateway builds its files together, and these short
// names would meet their namesakes in the other files.
namespace guest_receipt_layout {

using ticket_read::at;

// Strings are taken as they are because dump() would wrap them in quotes. Floats go through
// QString::number so that 41.0 reads "41", where dump() would give "41.0".
QString qtext(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  if (v.is_number_float()) return QString::number(v.get<double>());
  return QString::fromStdString(v.dump());
}

// The receipt configuration a guest's receipt is laid out with: the store's name over the
// store fields the order carries, no fee list and no station.
Json guestConfig(const std::string& storeName) {
  return Json{{"store", {{"name", storeName}}}, {"fees", Json::object()}, {"station_id", ""}};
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
  // The order is a copy, so the null entries that operator[] adds for missing keys never reach the
  // caller. Anything without a details array, including the discarded value of a failed parse,
  // comes back without repricing.
  if (!order.is_object() || !order["data"].is_object() || !order["data"]["details"].is_array()) return order;
  Json kept = Json::array();
  // value() throws on a non-object, so such lines are kept before it is called. A line without
  // hold_for compares as null and is kept too.
  for (const Json& line : order["data"]["details"])
    if (!line.is_object() || line.value("hold_for", Json()) != Json("payment")) kept.push_back(line);
  // Equal sizes mean nothing was held, and the order keeps the prices it was stored with. With
  // three lines of which one is held, two remain and calcPrices runs again.
  if (kept.size() == order["data"]["details"].size()) return order;
  order["data"]["details"] = std::move(kept);
  calcPrices(order);
  return order;
}

}  // namespace

// Uses the same configuration as guestReceiptPdf, and passes over pieces that are not text or are
// empty.
std::vector<GuestReceiptText> guestReceiptTexts(const Json& order, const std::string& storeName, const QDateTime& now) {
  std::vector<GuestReceiptText> out;
  receipt_pdf::Receipt laid;
  receipt_lines::layOut(laid, layout::guestConfig(storeName), order, now);
  for (const receipt_pdf::Piece& piece : laid.pieces())
    if (piece.kind == receipt_pdf::Piece::text && !piece.content.empty())
      out.push_back({piece.content, piece.style.bold, piece.style.size});
  return out;
}

QByteArray guestReceiptPdf(const Json& order, const std::string& storeName, const QDateTime& now) {
  const std::string pdf = receipt_lines::receiptPdf(layout::guestConfig(storeName), order, now);
  // The length is passed explicitly because a PDF may contain zero bytes, at which a plain C
  // string would end.
  return QByteArray(pdf.data(), static_cast<qsizetype>(pdf.size()));
}

// A key whose text is empty adds no underscore. At 1700000000000 ms, uuid "ab-1" and daily_seq 41
// give "<store>/1700000000000_ab-1_41.pdf"; without a daily_seq the name ends in "_ab-1.pdf".
std::string guestReceiptObjectName(const std::string& storeId, qint64 ms, const Json& order) {
  std::string name = storeId + "/" + std::to_string(ms);
  for (const char* key : {"uuid", "daily_seq"})
    if (const std::string part = layout::qtext(layout::at(order, key)).toStdString(); !part.empty()) name += "_" + part;
  return name + ".pdf";
}

HttpResponse guestReceipt(Gateway& gw, const Caller& caller, const Json& body) {
  const std::string storeId = bodyText(body, "store_id");
  const std::string orderId = bodyText(body, "order_id");
  static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  static const std::regex orderName("[0-9A-Za-z-]{1,64}");
  // Both ids become part of the object name and the file path. regex_match must cover the whole
  // text, and neither pattern admits a slash or a dot.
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
  // Without a user id the membership query is skipped, member has no rows and this stays "false".
  const std::string staff = uid && member.rows() == 1 && member.text(0, 0) == "t" ? "true" : "false";
  PgResult r;
  // Column 1 is the order: the service role and store staff read it directly, the station's copy
  // before the online one, while others go through guest_receipt_order with their id, secret or
  // token. Column 4 is true only if at least one line is held for payment and no line is anything
  // else. Two held lines are refused below; one held and one free line pass, and takenLinesOnly
  // drops the held one.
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
  // Tested before the missing order, so an order held entirely for payment gets this answer even
  // when column 1 is null.
  if (r.text(0, 4) == "t") return layout::refused(409, "the order is not taken yet: its receipt follows its payment");
  if (r.isNull(0, 1)) return layout::refused(403, "no such order of yours at this store");
  // Column 5 counts receipts already stored, so with four the fifth is still made and with five
  // the request is refused. Column 6 exempts the service role and staff.
  if (r.text(0, 6) != "t" && std::stoll(r.text(0, 5)) >= layout::kMaxReceiptFilesPerOrder)
    return layout::refused(429, "too many receipts for this order");
  const Json order = takenLinesOnly(Json::parse(r.text(0, 1), nullptr, false));
  const std::string ticket = r.text(0, 2);
  QDateTime now = QDateTime::currentDateTime();
  // Converts the same instant to the store's wall clock: 19:05 UTC prints as 12:05 in a zone seven
  // hours behind. A missing or unknown zone leaves the server's local time.
  if (const QTimeZone zone(QByteArray::fromStdString(r.isNull(0, 3) ? std::string() : r.text(0, 3)));
      !r.isNull(0, 3) && zone.isValid())
    now = now.toTimeZone(zone);

  const QByteArray pdf = guestReceiptPdf(order, r.text(0, 0), now);
  // The name is built from the checked request id and the ticket from guest_order_number, not from
  // fields of the order record.
  Json named{{"uuid", orderId}};
  if (!ticket.empty()) named["daily_seq"] = ticket;
  const std::string name = guestReceiptObjectName(storeId, QDateTime::currentMSecsSinceEpoch(), named);
  // laid_by and order_uuid are what the per-order count above looks for; without them this receipt
  // would not count.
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
    // The || merge adds the two marks and keeps whatever other metadata the row already has.
    if (!conn->exec("UPDATE storage.objects SET metadata = coalesce(metadata, '{}'::jsonb) || $2::jsonb "
                    "WHERE bucket_id = 'receipts' AND name = $1",
                    {name, Json{{"laid_by", "backend"}, {"order_uuid", orderId}}.dump()}, &marked, &err))
      return layout::refused(500, "the receipt could not be stored");
    return HttpResponse::json(200, Json{{"link", base + "/receipt/" + name}, {"ticket", ticket}});
  }
  const QString file = QDir(gw.config().dataDir).filePath(QString::fromStdString("storage/receipts/" + name));
  QDir().mkpath(QFileInfo(file).absolutePath());
  // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
  // partial PDF under the final name.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit())
    return layout::refused(500, "the receipt could not be stored");
  PgResult stored;
  // The row follows the file because serveReceipt looks up the row first and then opens the file.
  // If the insert fails, the file is removed so that none stays behind without a row.
  if (!conn->exec("INSERT INTO storage.objects (bucket_id, name, metadata) VALUES ('receipts', $1, $2::jsonb)",
                  {name, meta.dump()}, &stored, &err)) {
    QFile::remove(file);
    return layout::refused(500, "the receipt could not be stored");
  }
  return HttpResponse::json(200, Json{{"link", base + "/receipt/" + name}, {"ticket", ticket}});
}

}  // namespace kestrio::gateway
