/*
 * Gets an order's receipt stored behind a link and sends that link by text or e-mail. The send
 * methods build a Sender, for staff or for a guest page, and hand it to sendText or sendEmail,
 * which first obtain the link through store and then call a backend function. For staff, store
 * renders a PDF and uploads it; for a guest it asks the backend for a link. The first step that
 * fails ends the chain and its DeliveryResult comes back with that step's outcome. Nothing is kept
 * between calls, but the tasks hold the client by reference, so it must outlive them.
 */
#include "app/services/receipts/receipt_delivery_service.h"

#include <QDateTime>

#include "app/platform/supabase/supabase_client.h"
#include "app/services/receipts/pdf_receipt_service.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {

using settings::member;
namespace {

const QString kReceiptDeliveryServiceTag = QStringLiteral("ReceiptDelivery");
// May be empty; the message texts and objectPath then leave the number out. Guest receipts don't
// use this but the number in the backend's reply.
QString ticketOf(const Json& order) { return ReceiptPrinter::textOf(member(order, "daily_seq")); }

Json orderIdOf(const Json& order) {
  const QString uuid = ReceiptPrinter::textOf(member(order, "uuid"));
  // An order without a uuid gives JSON null, so the requests still carry the order_id key but
  // never an empty string as an id.
  return uuid.isEmpty() ? Json() : Json(uuid.toStdString());
}

// Store name, ticket number and link come from settings and orders: HTML text, not markup.
QString html(const QString& text) { return text.toHtmlEscaped(); }

// The link takes no part in the request. It is carried through so that a successful send returns
// the link and not the function's answer.
QCoro::Task<DeliveryResult> invoke(supabase::SupabaseClient& client, QString function, Json body, QString link) {
  // A named local, because a task made by a member function can refer back to its object; this
  // keeps the object in the coroutine frame until the await is over.
  const supabase::FunctionsClient functions = client.functions();
  QCoro::Task<supabase::ApiResult<supabase::FunctionResponse>> call = functions.invoke(function, std::move(body));
  auto answer = co_await std::move(call);
  if (!answer.ok())
    co_return DeliveryResult::failure(DeliveryOutcome::sendFailed, answer.error().toString().toStdString());
  co_return DeliveryResult::success(DeliveryOutcome::sent, std::move(link));
}

QCoro::Task<DeliveryResult> render(supabase::SupabaseClient& client, QString publicWebBase, QString storeId, Json order,
                                   ReceiptConfig config, QString logLabel) {
  // Rendering reads order and publicWebBase, so it has to come before the call below, which moves
  // both away.
  const QByteArray pdf = PdfReceiptService::generateReceipt(config, order, {}, publicWebBase);
  logd(kReceiptDeliveryServiceTag, QStringLiteral("%1: %2 bytes").arg(logLabel).arg(pdf.size()));
  QCoro::Task<DeliveryResult> stored = ReceiptDeliveryService::_uploadPdfRaw(client, std::move(publicWebBase),
                                                                             std::move(storeId), std::move(order), pdf);
  co_return co_await std::move(stored);
}

Json smsRequest(const QString& storeId, const QString& phone, const QString& body, const Json& order) {
  // The recipient goes as an array of one number, unlike the e-mail request, where "to" is a plain
  // string.
  return Json{{"type", "receipt"},
              {"store_id", storeId.toStdString()},
              {"to", Json::array({phone.toStdString()})},
              {"body", body.toStdString()},
              {"order_id", orderIdOf(order)}};
}

Json emailRequest(const QString& storeId, const QString& email, const QString& subject, const QString& htmlBody,
                  const Json& order) {
  return Json{{"type", "receipt"},
              {"store_id", storeId.toStdString()},
              {"to", email.toStdString()},
              {"subject", subject.toStdString()},
              {"html", htmlBody.toStdString()},
              {"order_id", orderIdOf(order)}};
}

}  // namespace

// Ticket "12" and store "Cafe" give "Your #12 receipt from Cafe: " and the link; with no ticket it
// reads "Your receipt from Cafe: ". This is plain text, so nothing is escaped.
QString ReceiptDeliveryService::_smsBody(const QString& ticket, const QString& storeName, const QString& link) {
  return QStringLiteral("Your") + (ticket.isEmpty() ? QString() : QStringLiteral(" #") + ticket) +
         QStringLiteral(" receipt from ") + storeName + QStringLiteral(": ") + link;
}

// Ticket "12" and store "Cafe" give "Your receipt from Cafe (#12)"; with no ticket the brackets go
// too. A subject is not HTML, so the name goes in unescaped.
QString ReceiptDeliveryService::_emailSubject(const QString& ticket, const QString& storeName) {
  return QStringLiteral("Your receipt from ") + storeName +
         (ticket.isEmpty() ? QString() : QStringLiteral(" (#") + ticket + QLatin1Char(')'));
}

QString ReceiptDeliveryService::_emailHtml(const QString& ticket, const QString& storeName, const QString& link) {
  QString out;
  out += QStringLiteral("<div style=\"font-family: sans-serif; max-width: 480px; margin: 0 auto; padding: 24px;\">\n");
  out += QStringLiteral("  <h2 style=\"color: #333;\">Thank you for visiting ") + html(storeName) +
         QStringLiteral("!</h2>\n");
  // Without a ticket a blank line takes the paragraph's place, so no bare "Order #" is shown.
  out += ticket.isEmpty()
             ? QStringLiteral("  \n")
             : QStringLiteral("  <p style=\"color: #888;\">Order #") + html(ticket) + QStringLiteral("</p>\n");
  out += QStringLiteral("  <p style=\"font-size: 16px; color: #555;\">Your receipt is ready to download:</p>\n");
  // The link stands inside a double-quoted attribute. The escaping covers quotes as well as & and
  // <, so no character of the link can end the attribute early.
  out += QStringLiteral("  <p><a href=\"") + html(link) +
         QStringLiteral("\" style=\"color: #1a73e8;\">View Receipt</a></p>\n");
  out += QStringLiteral(
      "  <p style=\"margin-top: 24px; color: #aaa; font-size: 12px;\">This link expires in 24 hours.</p>\n");
  out += QStringLiteral("</div>\n");
  return out;
}

// The time comes first and is always there; uuid and ticket follow only when they are not empty.
// Store "s1", time 1000, uuid "u7" and ticket "12" give "s1/1000_u7_12.pdf"; without uuid and
// ticket it is "s1/1000.pdf". The time is a parameter, so the result depends on the arguments
// alone.
QString ReceiptDeliveryService::objectPath(const QString& storeId, const Json& order, qint64 nowMs) {
  QStringList parts{QString::number(nowMs)};
  if (const QString uuid = ReceiptPrinter::textOf(member(order, "uuid")); !uuid.isEmpty()) parts << uuid;
  if (const QString ticket = ticketOf(order); !ticket.isEmpty()) parts << ticket;
  return storeId + QLatin1Char('/') + parts.join(QLatin1Char('_')) + QStringLiteral(".pdf");
}

QString ReceiptDeliveryService::_storeName(const ReceiptPrintContext& context) {
  return ReceiptPrinter::textOf(member(context.storeData, "name"));
}

namespace {

// The text under this key has a "{}" where the storage's error goes. _uploadPdfRaw fills it in and
// failureText takes it apart again, so both must use the same key.
const QString kNoBucket = QStringLiteral("receipt_delivery_no_bucket");

// Where a receipt's link points: a functions server apart from the project (beside a
// hosted project) answers "/receipt/…" itself; else the deployment's public base does.
QString receiptLinkBase(const supabase::SupabaseClient& client, const QString& publicWebBase) {
  const QString functions = QString::fromUtf8(client.functionsUrl());
  const QString own = QString::fromUtf8(client.baseUrl()) + QStringLiteral("/functions/v1");
  // A functions address of H/functions/v1 beside a different project base gives H, with no slash
  // at the end, as the caller adds "/receipt/" itself. An address equal to the project's own, or
  // one with another ending, falls through to the public base.
  if (functions != own && functions.endsWith(QStringLiteral("/functions/v1")))
    return functions.chopped(static_cast<qsizetype>(std::char_traits<char>::length("/functions/v1")));
  return publicWebBase;
}

}  // namespace

QString ReceiptDeliveryService::failureText(const DeliveryResult& result, const l10n::AppLocalizations& texts) {
  const QString message = QString::fromStdString(result.message());
  // Only the upload step builds its message from a localized text; the other steps carry an error
  // as they got it, so there is nothing to translate.
  if (result.outcome() != DeliveryOutcome::uploadFailed) return message;
  // The result holds the English words; the storage's error between them goes over as it is.
  const QStringList around = l10n::AppLocalizations().text(kNoBucket).split(QStringLiteral("{}"));
  // The message is taken apart only if it fits the template exactly; otherwise it is shown
  // unchanged. The length test keeps the two ends from sharing characters: with the template
  // "ab{}bc" the message "abc" passes both end tests, but its 3 characters are fewer than the 4
  // needed.
  if (around.size() != 2 || !message.startsWith(around[0]) || !message.endsWith(around[1]) ||
      message.size() < around[0].size() + around[1].size())
    return message;
  // With "No: " before and "." after, the message "No: x." has 6 characters, and 6 - 4 - 1 leaves
  // the one character "x". An error that itself contains "{}" stays whole, since the template is
  // split and not the message.
  const QString error = message.mid(around[0].size(), message.size() - around[0].size() - around[1].size());
  return texts.text(kNoBucket).replace(QStringLiteral("{}"), error);
}

QCoro::Task<DeliveryResult> ReceiptDeliveryService::_uploadPdfRaw(supabase::SupabaseClient& client,
                                                                  QString publicWebBase, QString storeId, Json order,
                                                                  QByteArray pdf) {
  // Worked out once and used for both the upload and the link. A second call would read a later
  // time and the link could name an object that was never stored.
  const QString path = objectPath(storeId, order, QDateTime::currentMSecsSinceEpoch());
  supabase::FileOptions options;
  options.contentType = QStringLiteral("application/pdf");
  options.cacheControl = QStringLiteral("3600");
  // An object already at this path is not overwritten; the upload fails instead.
  options.upsert = false;
  const supabase::StorageBucket bucket = client.storage(QStringLiteral("receipts"));
  QCoro::Task<supabase::ApiResult<Json>> upload = bucket.upload(path, pdf, options);
  auto uploaded = co_await std::move(upload);
  if (!uploaded.ok()) {
    // Worded in English whatever language the screen uses, because failureText compares the
    // message with the English template before translating it.
    co_return DeliveryResult::failure(DeliveryOutcome::uploadFailed,
                                      l10n::AppLocalizations()
                                          .text(kNoBucket)
                                          .replace(QStringLiteral("{}"), uploaded.error().toString())
                                          .toStdString());
  }
  // The outcome "sent" here means only that the PDF is stored. sendText and sendEmail test ok()
  // and then go on to the message itself.
  co_return DeliveryResult::success(DeliveryOutcome::sent,
                                    receiptLinkBase(client, publicWebBase) + QStringLiteral("/receipt/") + path);
}

namespace {

// Who the receipt is from and how it is laid out: the open store, or what a guest page names.
struct Sender {
  QString publicWebBase;
  QString storeId;
  QString storeName;
  // Read only when store renders the PDF here, so an empty one does no harm for a guest.
  ReceiptConfig config;
  QString what;  // "" or " (public)", for the log lines
  // Chooses the branch in store. staffSender fills in only the five fields before it and relies on
  // this default.
  bool guest = false;
};

// The stored receipt: its link and the ticket number the messages name.
struct Stored {
  // Also carries the failure when no receipt was stored, so it must be tested with ok() before
  // value() is taken.
  DeliveryResult link;
  QString ticket;
};

// A guest page's receipt is the backend's: laid out from the order the store took and
// numbered with the order's backend number; a guest's own copy is never filed.
QCoro::Task<Stored> backendReceipt(supabase::SupabaseClient& client, QString storeId, Json order) {
  const supabase::FunctionsClient functions = client.functions();
  QCoro::Task<supabase::ApiResult<supabase::FunctionResponse>> call = functions.invoke(
      QStringLiteral("guest-receipt"), Json{{"store_id", storeId.toStdString()}, {"order_id", orderIdOf(order)}});
  auto answer = co_await std::move(call);
  // This failure stands when the call succeeds but the reply has no link; a link replaces it
  // below.
  Stored out{DeliveryResult::failure(DeliveryOutcome::renderFailed, std::string("no receipt was laid out")), {}};
  if (!answer.ok()) {
    out.link = DeliveryResult::failure(DeliveryOutcome::renderFailed, answer.error().toString().toStdString());
    co_return out;
  }
  // Refers into answer, which stays in the coroutine frame until the return.
  const Json& reply = answer.value().json;
  if (const QString link = ReceiptPrinter::textOf(member(reply, "link")); !link.isEmpty())
    out = Stored{DeliveryResult::success(DeliveryOutcome::sent, link), ReceiptPrinter::textOf(member(reply, "ticket"))};
  co_return out;
}

// The staff's own PDF, uploaded; or the backend's for a guest page.
QCoro::Task<Stored> store(supabase::SupabaseClient& client, const Sender& sender, const Json& order) {
  // The guest branch leaves before any rendering: sender.config is empty there and the link and
  // ticket both come from the backend's reply.
  if (sender.guest) {
    QCoro::Task<Stored> laid = backendReceipt(client, sender.storeId, order);
    Stored out = co_await std::move(laid);
    co_return out;
  }
  QCoro::Task<DeliveryResult> rendering = render(client, sender.publicWebBase, sender.storeId, order, sender.config,
                                                 QStringLiteral("PDF receipt%1 generated").arg(sender.what));
  // Awaited apart from the aggregate: g++ 12 destroys a temporary built around an await twice.
  DeliveryResult link = co_await std::move(rendering);
  Stored out{std::move(link), ticketOf(order)};
  co_return out;
}

Sender staffSender(const ReceiptPrintContext& context) {
  // Five values for six fields: guest keeps its default of false. The empty text last adds nothing
  // to the log lines.
  return {context.publicWebBase, context.storeId, ReceiptDeliveryService::_storeName(context),
          PdfReceiptService::buildConfig(context), QString()};
}

// A guest page lays out nothing itself: no configuration.
Sender guestSender(QString publicWebBase, QString storeId, QString storeName) {
  // The text starts with a space because it is put straight after a word, as in "Receipt texted
  // (public) to".
  return {std::move(publicWebBase), std::move(storeId),          std::move(storeName),
          ReceiptConfig(),          QStringLiteral(" (public)"), true};
}

QCoro::Task<DeliveryResult> sendText(supabase::SupabaseClient& client, Sender sender, Json order, QString phone) {
  // store takes sender and order by reference. Both are parameters of this coroutine, so they stay
  // in its frame until the await below ends.
  QCoro::Task<Stored> storing = store(client, sender, order);
  Stored receipt = co_await std::move(storing);
  const DeliveryResult& stored = receipt.link;
  // Without a link no message goes out, and the caller sees the render or upload outcome
  // unchanged.
  if (!stored.ok()) co_return stored;
  const QString body = ReceiptDeliveryService::_smsBody(receipt.ticket, sender.storeName, stored.value());
  // A failed send leaves the stored receipt where it is. Calling again starts over at store, and
  // for staff that uploads under a new path, as the time is part of the name.
  QCoro::Task<DeliveryResult> sent =
      invoke(client, QStringLiteral("send-sms"), smsRequest(sender.storeId, phone, body, order), stored.value());
  DeliveryResult result = co_await std::move(sent);
  if (result.ok()) logi(kReceiptDeliveryServiceTag, QStringLiteral("Receipt texted%1 to ").arg(sender.what) + phone);
  co_return result;
}

// The same steps as sendText: link first, then the message, with an early return between them.
QCoro::Task<DeliveryResult> sendEmail(supabase::SupabaseClient& client, Sender sender, QString email, Json order) {
  QCoro::Task<Stored> storing = store(client, sender, order);
  Stored receipt = co_await std::move(storing);
  const DeliveryResult& stored = receipt.link;
  if (!stored.ok()) co_return stored;
  const QString ticket = receipt.ticket;
  // One ticket value serves subject and body, so the two can't name different numbers. The subject
  // takes the store name as it is, while _emailHtml escapes it.
  const Json request =
      emailRequest(sender.storeId, email, ReceiptDeliveryService::_emailSubject(ticket, sender.storeName),
                   ReceiptDeliveryService::_emailHtml(ticket, sender.storeName, stored.value()), order);
  QCoro::Task<DeliveryResult> sent = invoke(client, QStringLiteral("send-email"), request, stored.value());
  DeliveryResult result = co_await std::move(sent);
  if (result.ok()) logi(kReceiptDeliveryServiceTag, QStringLiteral("Receipt emailed%1 to ").arg(sender.what) + email);
  co_return result;
}

}  // namespace

QCoro::Task<DeliveryResult> ReceiptDeliveryService::sendTextReceipt(supabase::SupabaseClient& client,
                                                                    ReceiptPrintContext context, Json order,
                                                                    QString phone) {
  // This is not a coroutine: staffSender has read what it needs from context before sendText
  // starts, so context may end when this returns.
  return sendText(client, staffSender(context), std::move(order), std::move(phone));
}

QCoro::Task<DeliveryResult> ReceiptDeliveryService::sendEmailReceipt(supabase::SupabaseClient& client,
                                                                     ReceiptPrintContext context, QString email,
                                                                     Json order) {
  return sendEmail(client, staffSender(context), std::move(email), std::move(order));
}

QCoro::Task<DeliveryResult> ReceiptDeliveryService::sendPublicTextReceipt(supabase::SupabaseClient& client,
                                                                          QString publicWebBase, Json order,
                                                                          QString phone, QString storeId,
                                                                          QString storeName) {
  // On the guest path only the order's uuid is read: once to ask the backend for the receipt and
  // once as the message's order_id.
  return sendText(client, guestSender(std::move(publicWebBase), std::move(storeId), std::move(storeName)),
                  std::move(order), std::move(phone));
}

QCoro::Task<DeliveryResult> ReceiptDeliveryService::sendPublicEmailReceipt(supabase::SupabaseClient& client,
                                                                           QString publicWebBase, QString email,
                                                                           Json order, QString storeId,
                                                                           QString storeName) {
  // The store name given here reaches only the subject and body; the receipt request names the
  // store by its id.
  return sendEmail(client, guestSender(std::move(publicWebBase), std::move(storeId), std::move(storeName)),
                   std::move(email), std::move(order));
}

}  // namespace kestrio
