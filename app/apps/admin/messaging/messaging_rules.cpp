/*
 * Turns stored rows and templates into what the messaging page shows, and the page's input into
 * request bodies. The functions keep no state between calls apart from constant patterns, and the
 * time of a test send is passed in, so results depend on the arguments alone. Absent or null
 * fields lead to empty text or a fallback instead of an error, mostly by way of one shared text
 * reader.
 */
#include "app/apps/admin/messaging/messaging_rules.h"

#include <QDateTime>
#include <QRegularExpression>

namespace kestrio::messaging {
namespace {

// Strings come back without quotes and other values as their JSON text, so a cost of 5 reads "5".
// Absent, null and a map that is no object all give empty text, which callers take as "use the
// fallback".
QString messagingText(const Json& map, const char* key) {
  if (!map.is_object() || !map.contains(key) || map[key].is_null()) return {};
  return map[key].is_string() ? QString::fromStdString(map[key].get<std::string>())
                              : QString::fromStdString(map[key].dump());
}

}  // namespace

std::vector<Json> emailPrices(const Json& rows) {
  std::vector<Json> out;
  if (!rows.is_array()) return out;
  for (const Json& row : rows)
    if (row.is_object() && messagingText(row, "category") == QStringLiteral("EMAIL")) out.push_back(row);
  return out;
}

QString priceTitle(const Json& price) {
  const QString label = messagingText(price, "label");
  return label.isEmpty() ? messagingText(price, "id") : label;
}

QString priceBadge(const Json& price, const l10n::AppLocalizations& texts) {
  const QString cost = messagingText(price, "points_cost");
  return texts.text(QStringLiteral("wallet_points_amount"))
      .replace(QStringLiteral("{}"), cost.isEmpty() ? QStringLiteral("0") : cost);
}

std::vector<std::pair<std::string, Json>> templatesOf(const std::vector<std::pair<std::string, Json>>& all,
                                                      const std::string& channel) {
  std::vector<std::pair<std::string, Json>> out;
  // The object check comes first because value() throws on anything else. A missing channel reads
  // as null and so equals no channel name.
  for (const auto& [id, templ] : all)
    if (templ.is_object() && templ.value("channel", Json()) == Json(channel)) out.emplace_back(id, templ);
  return out;
}

QString templatePreview(const QString& body) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  static const QRegularExpression space(QStringLiteral("\\s+"));
  QString text = body;
  // Tags go before the folding, so spaces that stood on both sides of a tag meet and become one.
  text.remove(tag);
  text.replace(space, QStringLiteral(" "));
  return text.trimmed();
}

// The text "true" or the number 1 does not count as on.
bool templateActive(const Json& templ) { return templ.is_object() && templ.value("is_active", Json()) == Json(true); }

Json editedTemplate(Json templ, const QString& subject, const QString& body) {
  if (!templ.is_object()) templ = Json::object();
  const Json channel = templ.value("channel", Json());
  // A template without a channel is edited as an e-mail and keeps its subject, although
  // templatesOf lists it under neither channel.
  const bool email = channel.is_null() || channel == Json("email");
  templ["subject"] = email ? Json(subject.toStdString()) : Json(nullptr);
  templ["body"] = body.toStdString();
  return templ;
}

Json testEmailRequest(const std::string& storeId, const std::string& operation, const QString& recipient,
                      qint64 nowMs) {
  Json body = Json::object();
  body["type"] = "order_operation";
  body["store_id"] = storeId;
  body["to"] = recipient.trimmed().toStdString();
  // The millisecond time tells one test's order id from the next.
  body["order_id"] = "test_" + std::to_string(nowMs);
  body["operation"] = QString::fromStdString(operation).toUpper().toStdString();
  body["order_data"] = Json{{"daily_seq", 999},
                            {"grand_total", 12.5},
                            {"reason", "Test — sent from admin panel"},
                            {"store_name", "Test Store"}};
  return body;
}

Json testSmsRequest(const std::string& storeId, const std::string& operation, const QString& phone) {
  Json body = Json::object();
  body["store_id"] = storeId;
  // The recipient goes in a list here, whereas the e-mail request takes a plain string.
  body["to"] = Json::array({phone.trimmed().toStdString()});
  body["body"] =
      "Test " + QString::fromStdString(operation).toUpper().toStdString() + " notification — Order #999, $12.50";
  body["type"] = "receipt";
  return body;
}

QString testReplyText(const Json& reply, const QString& sent, const l10n::AppLocalizations& texts) {
  // Only a boolean true is success; a null reply falls through to the unknown-error text.
  if (reply.is_object() && reply.value("success", Json()) == Json(true)) return sent;
  const QString error = messagingText(reply, "error");
  return texts.text(QStringLiteral("messaging_send_failed"))
      .replace(QStringLiteral("{}"), error.isEmpty() ? texts.text(QStringLiteral("messaging_unknown_error")) : error);
}

QString logTime(const Json& createdAt) {
  if (!createdAt.is_string()) return {};
  // The database's own form too: a space before the time, "+00" as the offset.
  static const QRegularExpression shortOffset(QStringLiteral("([+-]\\d{2})(\\d{2})?$"));
  QString text = QString::fromStdString(createdAt.get<std::string>()).trimmed();
  if (text.size() > 10 && text[10] == QLatin1Char(' ')) text[10] = QLatin1Char('T');
  const QRegularExpressionMatch offset = shortOffset.match(text);
  // Completes the offset for Qt's parser: "+00" becomes "+00:00" and "+0530" becomes "+05:30",
  // while "+05:30" does not match and stays. The length check protects a bare date such as
  // "2024-05-01", whose "-01" looks like an offset.
  if (offset.hasMatch() && text.size() > 16)
    text = text.left(offset.capturedStart()) + offset.captured(1) + QLatin1Char(':') +
           (offset.captured(2).isEmpty() ? QStringLiteral("00") : offset.captured(2));
  QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!when.isValid()) return {};
  // A time with an offset shows in UTC; one without is shown as written.
  if (when.timeSpec() != Qt::LocalTime) when = when.toUTC();
  return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace kestrio::messaging
